// Code page 437 on a Unicode terminal.
//
// Every byte has a glyph, the control range included (0x01..0x1F and 0x7F
// show their DOS pictures), so one cell always holds one character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The glyph of a CP437 byte. 0x00 gives U+0000 (shown as a blank).
char32_t cp437ToUnicode(uint8_t byte);

// The CP437 byte of a Unicode character, or -1 when the code page has none.
// U+0000..U+007F map to themselves.
int unicodeToCp437(char32_t c);

// Appends the UTF-8 form of `c`.
void appendUtf8(std::string& out, char32_t c);

// A CP437 text (a listing) in UTF-8 for a terminal: CR, LF and TAB stay
// control characters, zero bytes (store filler) are dropped, every other
// byte becomes its glyph, so nothing in the text reaches the terminal as a
// control sequence.
std::string cp437ToUtf8(std::string_view text);

}  // namespace platform
