/*
 * Byte-wise string helpers that return their result and leave the caller's text unchanged; only
 * centerText cuts to 255 bytes.
 */
#include "store/text.h"

#include "platform/ascii.h"

namespace store {
namespace {
constexpr size_t kMaxText = 255;

std::string cut(std::string s) {
  if (s.size() > kMaxText) s.resize(kMaxText);
  return s;
}
}  // namespace

std::string centerText(const std::string& text) {
  // 17 bytes get 39 - 8 = 31 blanks; from 80 bytes on the count is negative and must become 0
  // before the cast.
  int blanks = 39 - static_cast<int>(text.size() / 2);
  if (blanks < 0) blanks = 0;
  return cut(std::string(static_cast<size_t>(blanks), ' ') + text);
}

std::string upperCase(std::string text) {
  for (char& c : text) c = platform::upperAscii(c);
  return text;
}

std::string trimLeft(const std::string& text) {
  // An all-blank text keeps its last blank, and an empty one never enters the loop.
  size_t i = 0;
  while (text.size() - i > 1 && static_cast<unsigned char>(text[i]) <= 32) ++i;
  return text.substr(i);
}

std::string padLeft(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string padRight(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

}  // namespace store
