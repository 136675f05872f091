// The pieces of the listing's other forms: the option values, the HTML
// page's anchors and the JSON document's strings and dates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/feed.h"
#include "listing/html.h"
#include "listing/json.h"
#include "listing/output.h"

namespace {

using listing::ListingForm;

// Values are matched without regard to case, and UTF-8 is taken with or without its hyphen. One
// unknown or empty value refuses the set, and the utf8, lf and expected columns of those rows are
// not compared.
TEST(OutputFormat, OptionValues) {
  struct Case {
    const char *charset, *newline, *form;
    bool ok;
    bool utf8, lf;
    ListingForm expected;
  };
  const std::vector<Case> cases = {
      {"cp437", "crlf", "text", true, false, false, ListingForm::Text},
      {"UTF-8", "LF", "Text", true, true, true, ListingForm::Text},
      {"utf8", "crlf", "html", true, true, false, ListingForm::Html},
      {"cp437", "lf", "JSON", true, false, true, ListingForm::Json},
      {"latin1", "crlf", "text", false, false, false, ListingForm::Text},
      {"cp437", "cr", "text", false, false, false, ListingForm::Text},
      {"cp437", "crlf", "xml", false, false, false, ListingForm::Text},
      {"", "crlf", "text", false, false, false, ListingForm::Text},
  };
  for (const Case& c : cases) {
    listing::OutputFormat f;
    std::string error;
    const bool ok = listing::parseOutputFormat(c.charset, c.newline, c.form, f, error);
    EXPECT_EQ(ok, c.ok) << c.charset << " " << c.newline << " " << c.form;
    if (!ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(f.utf8, c.utf8) << c.charset;
    EXPECT_EQ(f.lfLineEnds, c.lf) << c.newline;
    EXPECT_EQ(f.form, c.expected) << c.form;
  }
  listing::OutputFormat f;
  std::string error;
  listing::parseOutputFormat("cp437", "crlf", "xml", f, error);
  // The message has to quote the refused value, so that the user sees which of the three options
  // it came from.
  EXPECT_NE(error.find("\"xml\""), std::string::npos) << error;
}

TEST(HtmlPage, AnchorIdsAreValidFragmentsAndUnique) {
  EXPECT_EQ(listing::anchorFor("UPLOADS"), "area-UPLOADS");
  // The blank, the punctuation and the byte above 0x7F become a dot and two hex digits: the blank
  // is .20, # is .23 and 0x82 is .82.
  EXPECT_EQ(listing::anchorFor("A B#\"<\x82"), "area-A.20B.23.22.3C.82");
  listing::HtmlPage page;
  hostdata::FileArea a;
  a.name = "GAMES";
  hostdata::FileArea b;
  b.name = "GAMES-2";
  listing::noteAreaText(page, a, 1, 10);
  listing::noteAreaText(page, b, 1, 10);
  // The second GAMES cannot become area-GAMES-2, as the area really named GAMES-2 holds that id
  // already, so the count goes on to 3. Its offset is 20 because two areas of 10 bytes come before
  // it.
  listing::noteAreaText(page, a, 1, 10);  // an include list named it twice
  listing::noteAreaText(page, a, 0, 0);   // nothing in the listing: no anchor
  ASSERT_EQ(page.areas.size(), 3u);
  EXPECT_EQ(page.areas[0].anchor, "area-GAMES");
  EXPECT_EQ(page.areas[1].anchor, "area-GAMES-2");
  EXPECT_EQ(page.areas[2].anchor, "area-GAMES-3");
  EXPECT_EQ(page.areas[2].bodyOffset, 20u);
}

// The body given in pieces of any size gets each anchor at its offset.
TEST(HtmlPage, AnchorsLandAtTheirOffsetsWhateverThePieces) {
  const std::string body = "first area\r\nsecond\r\nthird area text\r\n";
  auto page = [] {
    listing::HtmlPage p;
    hostdata::FileArea a;
    // The byte counts are those of the body's three lines with their CR LF, so the areas begin at
    // offsets 0, 12 and 20.
    for (auto [name, bytes] : {std::pair<const char*, uint64_t>{"A", 12}, {"B", 8}, {"C", 17}}) {
      a.name = name;
      listing::noteAreaText(p, a, 1, bytes);
    }
    return p;
  };
  const std::string expected =
      "<a id=\"area-A\"></a>first area\r\n<a id=\"area-B\"></a>second\r\n<a id=\"area-C\"></a>third area text\r\n";
  // Steps run from single bytes, which split CR from LF, to the whole 37 bytes, where one call has
  // to place three anchors.
  for (size_t step = 1; step <= body.size(); ++step) {
    listing::HtmlPage p = page();
    store::TextWriter w;
    store::memoryTextWrite(w, "memory");
    store::setTextEncoding(w, store::TextEncoding::Html, false);
    for (size_t at = 0; at < body.size(); at += step) listing::writePageBody(w, p, body.substr(at, step));
    store::closeTextWrite(w);
    EXPECT_EQ(w.memory, expected) << "pieces of " << step;
  }
}

// The last check gives the length 7 because its text holds a NUL, at which a conversion from a C
// string would stop. That byte is dropped from the result, while the tab becomes \t.
TEST(JsonDocument, StringsAreEscapedUtf8) {
  EXPECT_EQ(listing::jsonString("plain"), "\"plain\"");
  EXPECT_EQ(listing::jsonString("say \"hi\" \\ now"), "\"say \\\"hi\\\" \\\\ now\"");
  EXPECT_EQ(listing::jsonString("\xC9\xCD\xBB \x82\xE1"), "\"╔═╗ éß\"");
  // Control bytes are no JSON control characters: their DOS glyphs.
  EXPECT_EQ(listing::jsonString(std::string("\x01\r\n\x1B\t\0x", 7)), "\"☺♪◙←\\tx\"");
}

// Quotes stay as they are, which element text allows, and the tab passes unchanged where the JSON
// form escapes it.
TEST(AtomFeed, TextIsEscapedUtf8) {
  struct Case {
    std::string cp437;
    std::string xml;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"a & b < c > d", "a &amp; b &lt; c &gt; d"},
      {"&&<<", "&amp;&amp;&lt;&lt;"},
      {"say \"hi\" it's", "say \"hi\" it's"},
      {"\xC9\xCD\xBB \x82\xE1", "╔═╗ éß"},
      {std::string("\x01\r\n\x1B\t\0x", 7), "☺♪◙←\tx"},
      {"a long run of plain text before the <tag> & after it", "a long run of plain text before the &lt;tag&gt; &amp; after it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    std::string out = "kept:";
    listing::appendXmlText(out, c.cp437);
    EXPECT_EQ(out, "kept:" + c.xml);
  }
}

// The stored bytes are year, month and day. Year 93 means 1993, while 0, 5 and 69 fall in the
// 2000s. The day is checked against month and leap year, so 29 February holds for 2000 and gives
// null for 1993.
TEST(JsonDocument, FileDatesInIso8601OrNull) {
  struct Case {
    uint8_t stored[3];
    const char* expected;
  };
  const std::vector<Case> cases = {
      {{93, 12, 31}, "\"1993-12-31\""}, {{5, 1, 5}, "\"2005-01-05\""},   {{0, 2, 29}, "\"2000-02-29\""},
      {{93, 2, 29}, "null"},            {{93, 13, 1}, "null"},           {{93, 4, 31}, "null"},
      {{93, 0, 10}, "null"},            {{93, 1, 0}, "null"},            {{69, 6, 30}, "\"2069-06-30\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listing::jsonFileDate(c.stored), c.expected)
        << int(c.stored[0]) << "-" << int(c.stored[1]) << "-" << int(c.stored[2]);
  }
}

}  // namespace
