// Text helpers shared by every subsystem.
//
// Texts are byte strings in code page 437; helpers that build a text cut
// their result to 255 characters, the capacity of the stored strings.
#pragma once

#include <string>

namespace store {

// 39 - (length / 2) blanks in front of the text.
std::string centerText(const std::string& text);

// ASCII letters a..z to A..Z; every other byte stays.
std::string upperCase(std::string text);

// Removes leading characters of code 32 or below while more than one is left.
std::string trimLeft(const std::string& text);

// The text padded on the left with blanks to `width` (never cut).
std::string padLeft(const std::string& text, size_t width);
std::string padRight(const std::string& text, size_t width);

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit (either case), -1 for any other byte.
inline int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace store
