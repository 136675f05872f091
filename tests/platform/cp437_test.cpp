#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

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

namespace {

struct LinesCase {
  const char* what;
  std::vector<std::string> lines;
  size_t maxLen;
  std::vector<std::string> expected;
  int firstUnmapped;
};

TEST(Cp437, SysopFilesInUtf8AreReadAsCp437) {
  const std::vector<LinesCase> cases = {
      {"dash, accents, box drawing", {"a — é", "┌─┐ Ü"}, 255, {"a - \x82", "\xDA\xC4\xBF \x9A"}, 0},
      {"typographic quotes and dashes", {"“it’s” – ok"}, 255, {"\"it's\" - ok"}, 0},
      {"plain ASCII unchanged", {"%N  |", ""}, 255, {"%N  |", ""}, 0},
      {"CP437 bytes stay (not UTF-8)", {"\xC4\xC4\xC4", "\xC9\xCD\xBB"}, 255, {"\xC4\xC4\xC4", "\xC9\xCD\xBB"}, 0},
      {"one invalid line keeps the whole file CP437", {"é", "\xE9t\xE9"}, 255, {"\xC3\xA9", "\xE9t\xE9"}, 0},
      {"no CP437 form: ? and its line", {"ok é", "euro € and 😀"}, 255, {"ok \x82", "euro ? and ?"}, 2},
      {"byte-order mark dropped", {"\xEF\xBB\xBFHi é"}, 255, {"Hi \x82"}, 0},
      {"cut counts characters", {"ééééé"}, 3, {"\x82\x82\x82"}, 0},
      {"CP437 cut counts bytes", {"\xC4\xC4\xC4\xC4"}, 2, {"\xC4\xC4"}, 0},
  };
  for (const LinesCase& c : cases) {
    std::vector<std::string> lines = c.lines;
    EXPECT_EQ(linesToCp437(lines, c.maxLen, 1000), c.firstUnmapped) << c.what;
    EXPECT_EQ(lines, c.expected) << c.what;
  }
}

TEST(Cp437, LineCutByTheByteLimitInsideACharacterIsStillUtf8) {
  // "é" is C3 A9: a raw limit of 3 bytes cuts the second one in half.
  std::vector<std::string> lines = {"a\xC3\xA9\xC3", "\xC3\xA9"};
  EXPECT_EQ(linesToCp437(lines, 255, 4), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"a\x82", "\x82"}));
  // Cut short anywhere else, the sequence is no UTF-8.
  std::vector<std::string> broken = {"\xC3", "\xC3\xA9"};
  linesToCp437(broken, 255, 4);
  EXPECT_EQ(broken[1], "\xC3\xA9");
}

TEST(Cp437, Utf8ValidityRejectsOverlongFormsAndSurrogates) {
  EXPECT_TRUE(isValidUtf8("a\xC3\xA9\xE2\x94\x80\xF0\x9F\x98\x80"));
  for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xC3"}) {
    EXPECT_FALSE(isValidUtf8(bad)) << bad;
  }
}

TEST(Cp437, OneUtf8SequenceIsDecodedOrRefused) {
  struct Case {
    std::string_view text;
    size_t length;  // 0: refused
    char32_t c;     // when decoded
    bool cut;
    const char* what;
  } cases[] = {
      {"A", 1, U'A', false, "ASCII"},
      {"\xC3\xA9", 2, U'\u00E9', false, "two bytes"},
      {"\xE2\x94\x80", 3, U'\u2500', false, "three bytes"},
      {"\xF0\x9F\x98\x80", 4, U'\U0001F600', false, "four bytes"},
      {"\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF', false, "the last character"},
      {"\xED\x9F\xBF", 3, U'\uD7FF', false, "just below the surrogates"},
      {"\xEE\x80\x80", 3, U'\uE000', false, "just above the surrogates"},
      {"\xED\xA0\x80", 0, 0, false, "the first surrogate"},
      {"\xED\xBF\xBF", 0, 0, false, "the last surrogate"},
      {"\xC0\xAF", 0, 0, false, "overlong, two bytes"},
      {"\xE0\x80\xAF", 0, 0, false, "overlong, three bytes"},
      {"\xF0\x8F\xBF\xBF", 0, 0, false, "overlong, four bytes"},
      {"\xF4\x90\x80\x80", 0, 0, false, "past U+10FFFF"},
      {"\xF8\x88\x80\x80\x80", 0, 0, false, "a five-byte lead"},
      {"\x80", 0, 0, false, "a lone continuation byte"},
      {"\xC3" "A", 0, 0, false, "a missing continuation byte"},
      {"\xE2\x94", 0, 0, true, "cut by the end of the text"},
  };
  for (const Case& t : cases) {
    char32_t c = 0;
    bool cut = !t.cut;
    EXPECT_EQ(utf8SequenceAt(t.text, 0, c, cut), t.length) << t.what;
    if (t.length) {
      EXPECT_EQ(c, t.c) << t.what;
    }
    EXPECT_EQ(cut, t.cut) << t.what;
  }
  // Inside a text: the sequence at the given index.
  char32_t c = 0;
  bool cut = false;
  EXPECT_EQ(utf8SequenceAt("ab\xC3\xA9", 2, c, cut), 2u);
  EXPECT_EQ(c, U'\u00E9');
}

TEST(Cp437, GlyphTableAgreesWithTheCodePoints) {
  EXPECT_EQ(cp437GlyphUtf8(0), "");
  for (int b = 1; b < 256; ++b) {
    std::string expected;
    appendUtf8(expected, cp437ToUnicode(static_cast<uint8_t>(b)));
    EXPECT_EQ(cp437GlyphUtf8(static_cast<uint8_t>(b)), expected) << b;
  }
}

}  // namespace

TEST(Cp437, PrintableRunStopsAtTheFirstByteThatNeedsWork) {
  // Every position of the stopping byte, in texts long enough for the
  // eight-byte steps, with printable bytes on both sides.
  for (char stopper : {'\x1F', '\x00', '\x7F', '\x80', '\xC4', '\xFF', '<', '"'}) {
    for (size_t at = 0; at < 40; ++at) {
      std::string text(40, 'a');
      text[at] = stopper;
      if (at + 1 < text.size()) text[at + 1] = '\x01';  // a second one after it
      const std::string_view stops = (stopper == '<' || stopper == '"') ? std::string_view("<\"") : "";
      EXPECT_EQ(printableRun(text.data(), text.data() + text.size(), stops), at)
          << "byte " << int(static_cast<unsigned char>(stopper)) << " at " << at;
    }
  }
  const std::string plain = " ~!}abcXYZ0123456789 ~!}abcXYZ";
  EXPECT_EQ(printableRun(plain.data(), plain.data() + plain.size(), "<>&"), plain.size());
}

TEST(Cp437, CopyPrintableRunCopiesWhatPrintableRunFinds) {
  // Runs ending at every position of a 16-byte block and beyond, with and
  // without stop characters, against the scan alone.
  std::mt19937 rng(7);
  const char pool[] = "abc XYZ<>&\r\n\x01\x7F\xB3\xC4~ 0123456789";
  for (int round = 0; round < 2000; ++round) {
    std::string text(static_cast<size_t>(rng() % 70), ' ');
    for (char& c : text) c = pool[rng() % (sizeof pool - 1)];
    for (std::string_view stops : {std::string_view(), std::string_view("<>&")}) {
      std::string out(text.size() + 16, '\0');
      const char* p = text.data();
      const size_t expected = platform::printableRun(p, p + text.size(), stops);
      const size_t got = platform::copyPrintableRun(p, p + text.size(), stops, out.data());
      ASSERT_EQ(got, expected) << round;
      ASSERT_EQ(out.substr(0, got), text.substr(0, got)) << round;
    }
  }
}

// Every length and every place: a control byte anywhere is found, bytes
// from 0x20 up (the high half too) are none.
TEST(Cp437, ControlByteIsFoundWhereverItStands) {
  for (size_t length = 0; length <= 70; ++length) {
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(0x20 + (i * 37) % 0xE0);
    EXPECT_FALSE(platform::holdsControlByte(text)) << length;
    for (size_t at = 0; at < length; ++at) {
      for (char control : {'\0', '\t', '\r', '\x1F'}) {
        std::string with = text;
        with[at] = control;
        EXPECT_TRUE(platform::holdsControlByte(with)) << length << " at " << at << " byte " << int(control);
      }
    }
  }
}
