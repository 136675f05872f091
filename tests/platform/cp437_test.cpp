#include <gtest/gtest.h>

#include "platform/cp437.h"

using namespace platform;

TEST(Cp437, EveryByteHasItsOwnGlyph) {
  EXPECT_EQ(cp437ToUnicode(0xE1), U'\u00DF');
  EXPECT_EQ(cp437ToUnicode(0xC4), U'\u2500');
  EXPECT_EQ(cp437ToUnicode(0x01), U'\u263A');
  EXPECT_EQ(cp437ToUnicode(0x1B), U'\u2190');
  EXPECT_EQ(cp437ToUnicode(0x7F), U'\u2302');
  EXPECT_EQ(cp437ToUnicode(0xFF), U'\u00A0');
  EXPECT_EQ(cp437ToUnicode('A'), U'A');
  // No two bytes share a glyph, and the reverse map finds each byte again.
  for (int b = 1; b < 256; ++b) {
    char32_t c = cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_EQ(unicodeToCp437(c), b) << "byte " << b;
  }
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), -1);  // the euro sign is not in the code page
}

TEST(Cp437, ListingTextKeepsLineEndsAndDefusesControlBytes) {
  EXPECT_EQ(cp437ToUtf8(std::string("A\xC4\xC4\xE1\r\n", 6)), "A\u2500\u2500\u00DF\r\n");
  // ESC becomes its arrow glyph, so a description cannot drive the terminal.
  EXPECT_EQ(cp437ToUtf8(std::string("\x1B[2J\tx\0y", 8)), "\u2190[2J\txy");
  EXPECT_EQ(cp437ToUtf8(std::string("\x07\x08", 2)), "\u2022\u25D8");
}
