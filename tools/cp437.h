// Code page 437, the character set of the host's texts, against Unicode:
// host descriptions are written in UTF-8 and stored in CP437.
#pragma once

#include <cstdint>
#include <string>

namespace tools {

// The Unicode character of a CP437 byte 128..255 (bytes below 128 are
// ASCII and map to themselves).
char32_t cp437ToUnicode(uint8_t byte);

// The CP437 byte of a Unicode character, or -1 when CP437 has none.
int unicodeToCp437(char32_t c);

// Converts UTF-8 text to CP437. A byte that does not begin a valid UTF-8
// sequence of a character CP437 has is kept as it is, so text that is
// already CP437 passes through.
std::string utf8ToCp437(const std::string& text);

}  // namespace tools
