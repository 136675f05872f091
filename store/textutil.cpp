/*
 * Turns byte counts into short size texts, pads and shapes strings, and answers questions about
 * files and drives through the platform layer. The size text is built in one place, formatSizeTo,
 * which the string form and both disk totals go through. The helpers keep no state, so they can be
 * called in any order.
 */
#include "store/textutil.h"

#include <charconv>
#include <cstring>

#include "platform/ascii.h"
#include "platform/files.h"

namespace store {
namespace {
constexpr size_t kMaxText = 255;

std::string cut(std::string s) {
  if (s.size() > kMaxText) s.resize(kMaxText);
  return s;
}

// Asks for drives 3 to 26, C: to Z:, and stops at the first -1, so drives after it are not
// counted. Another negative answer or a zero adds nothing but lets the scan go on.
int64_t sumDrives(int64_t (*space)(int)) {
  int64_t total = 0;
  for (int drive = 3; drive <= 26; ++drive) {
    int64_t v = space(drive);
    if (v == -1) break;
    if (v > 0) total += v;
  }
  return total;
}
}  // namespace

size_t formatSizeTo(int64_t bytes, char* out) {
  if (bytes < 0) {
    std::memcpy(out, "0.0k", 4);
    return 4;
  }
  // The unit is the largest of k, m, g whose next smaller one would show
  // more than 1,024 of it.
  using u128 = unsigned __int128;
  u128 n = static_cast<u128>(bytes);
  u128 divisor = 1024;
  char unit = 'k';
  // The test is strict: 1,048,576 bytes still show as 1024.00k, one byte more as 1.00m.
  if (n > u128(1024) * 1024) {
    unit = 'm';
    divisor = u128(1024) * 1024;
    if (n > u128(1024) * 1024 * 1024) {
      unit = 'g';
      divisor = u128(1024) * 1024 * 1024;
    }
  }
  // Hundredths, a half rounded up, in exact integer arithmetic (64-bit
  // when the figures fit, as for every real file).
  uint64_t hundredths;
  // Below 2^50 the product with 200 stays under 2^58 and fits 64 bits. For 1,536 bytes, (307,200 +
  // 1,024) / 2,048 gives 150 hundredths, written 1.50k.
  if (bytes < (int64_t(1) << 50)) {
    uint64_t d = static_cast<uint64_t>(divisor);
    hundredths = (static_cast<uint64_t>(bytes) * 200 + d) / (d * 2);
  } else {
    hundredths = static_cast<uint64_t>((n * 200 + divisor) / (divisor * 2));  // below 2^64 / 1024
  }
  uint64_t whole = hundredths / 100;
  unsigned frac = static_cast<unsigned>(hundredths % 100);
  char* o = std::to_chars(out, out + kFormatSizeRoom - 4, whole).ptr;
  *o++ = '.';
  *o++ = static_cast<char>('0' + frac / 10);
  *o++ = static_cast<char>('0' + frac % 10);
  *o++ = unit;
  return static_cast<size_t>(o - out);
}

std::string formatSize(int64_t bytes) {
  char text[kFormatSizeRoom];
  return std::string(text, formatSizeTo(bytes, text));
}

std::string centerText(const std::string& text) {
  // A text of 80 characters or more would give a negative count, which the cast below would turn
  // into a huge one.
  int blanks = 39 - static_cast<int>(text.size() / 2);
  if (blanks < 0) blanks = 0;
  return cut(std::string(static_cast<size_t>(blanks), ' ') + text);
}

std::string upperCase(std::string text) {
  for (char& c : text) c = platform::upperAscii(c);
  return text;
}

const char kProgramLine[] = "Quillory v0.99.9\xE1";
const char kProgramName[] = "Quillory";
const char kProgramVersion[] = "0.99.9";

// Three blanks give one blank. The unsigned compare keeps bytes above 127 from counting as blanks.
std::string trimLeft(const std::string& text) {
  size_t i = 0;
  while (text.size() - i > 1 && static_cast<unsigned char>(text[i]) <= 32) ++i;
  return text.substr(i);
}

bool fileExists(const std::string& path) { return !path.empty() && platform::findFile(path) == 0; }

int deleteFile(const std::string& path) {
  if (path.empty()) return 2;
  int code = platform::findFile(path);
  if (code != 0) return code;
  return platform::removeFile(path);
}

int64_t directoryBytes(const std::string& pattern) {
  // The search uses at most the first 79 characters; the rest is dropped without an error.
  std::string p = pattern.size() > 79 ? pattern.substr(0, 79) : pattern;
  return platform::patternBytes(p);
}

std::string totalDiskFree() { return formatSize(sumDrives(platform::driveFreeBytes)); }
std::string totalDiskSize() { return formatSize(sumDrives(platform::driveTotalBytes)); }

std::string padLeft(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string padRight(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

}  // namespace store
