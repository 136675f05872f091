#include "tools/cp437.h"

#include "platform/cp437.h"

namespace tools {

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
    bool cut = false;
    size_t len = static_cast<uint8_t>(text[i]) >= 0x80 ? platform::utf8SequenceAt(text, i, c, cut) : 0;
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
