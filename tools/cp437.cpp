#include "tools/cp437.h"

#include "platform/cp437.h"

namespace tools {
namespace {

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 if invalid.
size_t decodeUtf8(const std::string& text, size_t i, char32_t& out) {
  auto b = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  uint8_t lead = b(i);
  size_t len = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (len == 0 || i + len > text.size()) return 0;
  char32_t c = lead & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b(i + k) & 0x3F);
  }
  if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF))) return 0;
  out = c;
  return len;
}

}  // namespace

// The upper half comes from the program's own code page table; bytes below
// 128 stand for themselves in a host description.
char32_t cp437ToUnicode(uint8_t byte) { return byte < 128 ? byte : platform::cp437ToUnicode(byte); }

int unicodeToCp437(char32_t c) {
  if (c < 128) return static_cast<int>(c);
  int byte = platform::unicodeToCp437(c);
  return byte >= 128 ? byte : -1;
}

std::string utf8ToCp437(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    size_t len = static_cast<uint8_t>(text[i]) >= 0x80 ? decodeUtf8(text, i, c) : 0;
    int mapped = len ? unicodeToCp437(c) : -1;
    if (mapped >= 0) {
      out.push_back(static_cast<char>(mapped));
      i += len;
    } else {
      out.push_back(text[i]);
      ++i;
    }
  }
  return out;
}

}  // namespace tools
