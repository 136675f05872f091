// The writer's encodings: CP437 text given in pieces comes out as UTF-8,
// escaped HTML or with LF line ends, whatever the pieces' boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/textfile.h"

namespace {

using store::TextEncoding;

// Runs the pieces through a writer in memory and returns the result. The encoding is set before
// the first piece, and the text is read only after closing, because a CR or TAB at the very end is
// settled only when no further byte can come.
std::string written(TextEncoding encoding, bool lf, const std::vector<std::string>& pieces) {
  store::TextWriter w;
  store::memoryTextWrite(w, "memory");
  store::setTextEncoding(w, encoding, lf);
  for (const std::string& p : pieces) store::writeText(w, p);
  store::closeTextWrite(w);
  return w.memory;
}

struct EncodingCase {
  const char* what;
  TextEncoding encoding;
  bool lf;
  std::vector<std::string> pieces;
  std::string expected;
};

TEST(TextWriter, EncodingsOfLineEndsControlBytesAndMarkup) {
  using E = TextEncoding;
  // In UTF-8 and HTML a CR has to wait for the next byte: an LF completes a line end, anything
  // else turns the CR into its glyph, so "c\r\r\n" becomes c♪ and one line end. A zero right after
  // a CR or TAB marks it as a glyph, and other zeros vanish. Strings with zeros are given with a
  // length, since a plain literal would stop at the first one.
  const std::vector<EncodingCase> cases = {
      {"cp437 with crlf: unchanged", E::Cp437, false, {"a\r", "\nb\r\xC4\n\t<"}, "a\r\nb\r\xC4\n\t<"},
      {"cp437 with lf: only pairs change", E::Cp437, true, {"a\r", "\nb\rc\nd\r\n"}, "a\nb\rc\nd\n"},
      {"utf-8 box drawing and accents", E::Utf8, false, {"\xC4\xB3\x82\xE1\r\n"}, "─│éß\r\n"},
      {"utf-8 DOS glyphs; TAB stays", E::Utf8, false, {"\x01\x1B\x7F\t\r\n"}, "☺←⌂\t\r\n"},
      {"utf-8 lone CR and LF as glyphs", E::Utf8, true, {"a\rb\nc\r\r\n"}, "a♪b◙c♪\n"},
      {"utf-8 pair split across pieces", E::Utf8, true, {"x\r", "", "\ny"}, "x\ny"},
      {"utf-8 CR at the very end", E::Utf8, false, {"x\r"}, "x♪"},
      {"utf-8 zero bytes dropped", E::Utf8, false, {std::string("a\0b", 3)}, "ab"},
      {"utf-8 leaves markup alone", E::Utf8, false, {"<a & b>"}, "<a & b>"},
      {"html escapes markup", E::Html, false, {"<script>&amp;\"'\r\n"}, "&lt;script&gt;&amp;amp;\"'\r\n"},
      {"html converts like utf-8", E::Html, true, {"\xC9\xCD\xBB\r\n"}, "╔═╗\n"},
      // Stored text carries a zero after its CR and TAB: glyphs, never a
      // line end or a tab.
      {"utf-8 marked CR LF: two glyphs", E::Utf8, false, {std::string("one\r\0\nFAKE\r\n", 13)}, "one♪◙FAKE\r\n"},
      {"utf-8 marked CR LF with lf ends", E::Utf8, true, {std::string("a\r\0\nb\r\n", 8)}, "a♪◙b\n"},
      {"utf-8 marked CR at the end of a piece", E::Utf8, false, {"a\r", std::string("\0\nb", 3)}, "a♪◙b"},
      {"utf-8 marked TAB: its glyph; a plain TAB stays", E::Utf8, false, {std::string("a\t\0b\tc", 6)}, "a○b\tc"},
      {"utf-8 TAB and its mark in two pieces", E::Utf8, false, {"a\t", std::string("\0b", 2)}, "a○b"},
      {"utf-8 TAB ending the text stays a tab", E::Utf8, false, {"a\t"}, "a\t"},
      {"html marked CR LF and TAB", E::Html, false, {std::string("<\r\0\n\t\0&", 7)}, "&lt;♪◙○&amp;"},
  };
  for (const EncodingCase& c : cases) {
    EXPECT_EQ(written(c.encoding, c.lf, c.pieces), c.expected) << c.what;
  }
}

TEST(TextWriter, PieceBoundariesDoNotChangeTheResult) {
  std::string text;
  // 37 and 256 share no factor, so the byte runs through all 256 values every 256 steps, and 3000
  // steps cover each of them several times.
  for (int i = 0; i < 3000; ++i) text += static_cast<char>((i * 37) % 256);
  text += "\r\n<&>\r\r\n\n";
  // Adds CR and TAB with their zero marks, so that the cuts below also fall between a control byte
  // and its mark.
  text += std::string("one\r\0\nx\t\0y\t\r\n\t", 15);
  for (TextEncoding e : {TextEncoding::Cp437, TextEncoding::Utf8, TextEncoding::Html}) {
    const std::string whole = written(e, true, {text});
    // Step 1 puts each byte in a piece of its own and thereby tries each possible boundary; the
    // larger steps mix split and whole sequences.
    for (size_t step : {1u, 2u, 3u, 7u, 64u}) {
      std::vector<std::string> pieces;
      for (size_t p = 0; p < text.size(); p += step) pieces.push_back(text.substr(p, step));
      EXPECT_EQ(written(e, true, pieces), whole) << "step " << step;
    }
  }
}

TEST(TextWriter, StoredTextIsMarkedOnlyForUtf8AndHtml) {
  const std::string stored("a\r\nb\tc\0d", 9);
  std::string out = "x";
  // The leading "x" shows that text is appended, not replaced. With marking on, CR and TAB each
  // gain a zero and the text's own zeros are dropped, so a zero in the output can only be a mark.
  store::appendStoredText(out, stored, true);
  EXPECT_EQ(out, std::string("xa\r\0\nb\t\0cd", 10));
  out = "x";
  store::appendStoredText(out, stored, false);
  EXPECT_EQ(out, "x" + stored);
  out.clear();
  store::appendStoredText(out, "plain", true);
  EXPECT_EQ(out, "plain");
}

TEST(TextWriter, RawMarkupPassesUnescapedAndEndsAHeldCr) {
  store::TextWriter w;
  store::memoryTextWrite(w, "memory");
  store::setTextEncoding(w, TextEncoding::Html, false);
  store::writeText(w, "a<\r");
  // The CR from the piece before is still waiting here. Raw output has to settle it first as ♪, or
  // the glyph would come after the tag; the LF that follows then stands alone and becomes ◙.
  store::writeRaw(w, "<b>");
  store::writeText(w, "\n");
  store::closeTextWrite(w);
  EXPECT_EQ(w.memory, "a&lt;♪<b>◙");
}

}  // namespace
