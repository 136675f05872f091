// The pieces of the HTML pages a visitor reads: the style sheet's colours,
// the files' ids and the markup around a file's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "listing/charts.h"
#include "listing/fileanchors.h"
#include "listing/html.h"
#include "listing/pagestyle.h"
#include "listing/searchindex.h"
#include "listing/site.h"
#include "store/textfile.h"

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// Relative luminance of "#rrggbb" (WCAG 2).
double luminance(std::string_view colour) {
  double channel[3] = {0, 0, 0};
  for (int i = 0; i < 3 && colour.size() >= 7; ++i) {
    const double c = (hexDigit(colour[1 + 2 * i]) * 16 + hexDigit(colour[2 + 2 * i])) / 255.0;
    channel[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  }
  return 0.2126 * channel[0] + 0.7152 * channel[1] + 0.0722 * channel[2];
}

// The contrast ratio of two "#rrggbb" colours as WCAG 2 defines it (1 to 21).
double contrastRatio(std::string_view colourA, std::string_view colourB) {
  const double a = luminance(colourA);
  const double b = luminance(colourB);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST(PageStyle, ContrastRatiosAreWcags) {
  EXPECT_NEAR(contrastRatio("#000000", "#ffffff"), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio("#ffffff", "#ffffff"), 1.0, 1e-9);
  // Known figures: #767676 is the lightest grey with 4.5:1 on white.
  EXPECT_NEAR(contrastRatio("#767676", "#FFFFFF"), 4.54, 0.01);
  EXPECT_NEAR(contrastRatio("#777777", "#ffffff"), 4.48, 0.01);
}

// Every text colour of both schemes reads at 4.5:1 (WCAG AA) on its
// background, the bars (no text) at 3:1, and the sheet uses each scheme.
TEST(PageStyle, BothSchemesMeetAaContrast) {
  const auto& schemes = listing::pageColourSchemes();
  ASSERT_EQ(schemes.size(), 2u);
  const std::string css(listing::pageStyle());
  for (const listing::PageColours& c : schemes) {
    SCOPED_TRACE(c.name);
    for (const char* text : {c.text, c.link, c.visited, c.muted}) {
      EXPECT_GE(contrastRatio(text, c.background), 4.5) << text << " on " << c.background;
      EXPECT_NE(css.find(text), std::string::npos) << text;
    }
    EXPECT_GE(contrastRatio(c.bar, c.background), 3.0);
    EXPECT_NE(css.find(c.background), std::string::npos);
  }
  EXPECT_NE(css.find("@media (prefers-color-scheme:light)"), std::string::npos);
  // Nothing from elsewhere: no font, image or import by address.
  EXPECT_EQ(css.find("url("), std::string::npos);
  EXPECT_EQ(css.find("@import"), std::string::npos);
}

TEST(FileIds, SafeFromTheNameAndUniqueInTheirPage) {
  struct Case {
    std::string name, site, page;
  };
  const std::vector<Case> cases = {
      {"CHESS.ZIP", "file-CHESS.ZIP", "file-GAMES/CHESS.ZIP"},
      {"A B#\"<", "file-A~20B~23~22~3C", "file-GAMES/A~20B~23~22~3C"},
      {"DOC~1.TXT", "file-DOC~7E1.TXT", "file-GAMES/DOC~7E1.TXT"},
      {"R\x82SUM\xC9", "file-R~82SUM~C9", "file-GAMES/R~82SUM~C9"},
      {"a/b-c_d", "file-a~2Fb-c_d", "file-GAMES/a~2Fb-c_d"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listing::siteFileId(c.name), c.site);
    EXPECT_EQ(listing::pageFileId("area-GAMES", c.name), c.page);
  }
  listing::FileIds ids;
  EXPECT_EQ(listing::uniqueFileId(ids, "file-A"), "file-A");
  EXPECT_EQ(listing::uniqueFileId(ids, "file-A"), "file-A/2");
  EXPECT_EQ(listing::uniqueFileId(ids, "file-A/2"), "file-A/2/2");
  EXPECT_EQ(listing::uniqueFileId(ids, "file-A"), "file-A/3");
  EXPECT_EQ(ids.used, 4u);
  // Many names: each its own id, and each again its "/2".
  listing::FileIds many;
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(listing::uniqueFileId(many, "file-" + std::to_string(i)), "file-" + std::to_string(i));
  for (int i = 0; i < 5000; i += 7) ASSERT_EQ(listing::uniqueFileId(many, "file-" + std::to_string(i)), "file-" + std::to_string(i) + "/2");
  EXPECT_LE(many.used * 10, many.slots.size() * 9);
  // In name order a name met again follows itself: nothing else is kept.
  listing::FileIds ordered;
  listing::clearFileIds(ordered, true);
  const std::vector<std::string> given = {"file-A", "file-A", "file-A", "file-B", "file-C", "file-C"};
  std::vector<std::string> made;
  for (const std::string& id : given) made.push_back(listing::uniqueFileId(ordered, id));
  EXPECT_EQ(made, (std::vector<std::string>{"file-A", "file-A/2", "file-A/3", "file-B", "file-C", "file-C/2"}));
  EXPECT_TRUE(ordered.slots.empty());
  // Made in place into a string kept from file to file.
  listing::FileIds inPlace;
  listing::clearFileIds(inPlace, true);
  std::string id = "stale text";
  for (const char* name : {"B.ZIP", "B.ZIP", "C"}) {
    listing::makeSiteFileId(id, name);
    listing::makeUniqueFileId(inPlace, id);
    made.push_back(id);
  }
  EXPECT_EQ(std::vector<std::string>(made.end() - 3, made.end()), (std::vector<std::string>{"file-B.ZIP", "file-B.ZIP/2", "file-C"}));
}

std::string markupOf(std::string_view text, size_t column) {
  store::TextWriter w;
  store::memoryTextWrite(w, "test");
  store::setTextEncoding(w, store::TextEncoding::Html, true);
  listing::writeFileMarkup(w, "file-X", text, column);
  store::closeTextWrite(w);
  return w.memory;
}

TEST(FileMarkup, NameColumnsDescriptionAndIndentsApart) {
  EXPECT_EQ(markupOf("A.ZIP  10k  desc <b>\r\n      more\r\nflush\r\n", 12),
            "<span class=\"f\" id=\"file-X\"><span class=\"n\">A.ZIP  10k  </span><span class=\"d\">desc &lt;b&gt;\n"
            "<span class=\"i\">      </span>more\n"
            "flush\n</span></span>");
  // A line without a description, and a column the line does not reach.
  EXPECT_EQ(markupOf("A.ZIP  10k\r\n", 12),
            "<span class=\"f\" id=\"file-X\"><span class=\"n\">A.ZIP  10k</span><span class=\"d\">\n</span></span>");
  // An indent wider than any line's is written whole too.
  const std::string wide(100, ' ');
  EXPECT_EQ(markupOf("A  d\r\n" + wide + "x\r\n", 3),
            "<span class=\"f\" id=\"file-X\"><span class=\"n\">A  </span><span class=\"d\">d\n<span class=\"i\">" + wide +
                "</span>x\n</span></span>");
  // Zero bytes (the stores' filler) are not written.
  EXPECT_EQ(markupOf(std::string("A\0B  d\r\n", 8), 5),
            "<span class=\"f\" id=\"file-X\"><span class=\"n\">AB  </span><span class=\"d\">d\n</span></span>");
}

TEST(FileMarkup, DescriptionColumnFromTheLinesEnd) {
  EXPECT_EQ(listing::descriptionColumnOf("A.ZIP  10k  desc", "desc"), 12u);
  EXPECT_EQ(listing::descriptionColumnOf("A.ZIP  10k  ", ""), 12u);
  EXPECT_EQ(listing::descriptionColumnOf("A.ZIP  10k  desc", "other"), 0u);
  EXPECT_EQ(listing::descriptionColumnOf("d", "desc"), 0u);
}

listing::IndexedFile indexedFile(std::string_view name, std::string_view description) {
  listing::IndexedFile file;
  listing::makeIndexedFile(file, name, description);
  return file;
}

std::string searchRow(size_t page, const listing::IndexedFile& file, const std::string& id) {
  std::string row = "before ";  // appended to what is there
  listing::appendSearchRow(row, page, file, id);
  EXPECT_EQ(row.substr(0, 7), "before ");
  return row.substr(7);
}

std::string azItem(const std::string& pageFile, const std::string& id, const listing::IndexedFile& file, std::string_view nl) {
  std::string item;
  listing::appendAzItem(item, pageFile, id, file, nl);
  return item;
}

TEST(SearchIndex, ALineAFileWithItsPageAndAnIdOnlyWhereNeeded) {
  // The first line only (a zero ends it), tabs as blanks, CP437 as UTF-8,
  // the id only where it is not "file-" and the name.
  EXPECT_EQ(searchRow(0, indexedFile("CHESS.ZIP", "Chess\tmaster"), "file-CHESS.ZIP"), "0\tCHESS.ZIP\tChess master\n");
  // Made again into the same strings, a file keeps nothing of the last.
  listing::IndexedFile reused;
  listing::makeIndexedFile(reused, "LONGER.NAME", "a longer description");
  listing::makeIndexedFile(reused, "A", "");
  EXPECT_EQ(searchRow(3, reused, "file-A"), "3\tA\t\n");
  EXPECT_EQ(searchRow(12, indexedFile("CHESS.ZIP", std::string("first\0second", 12)), "file-CHESS.ZIP/2"),
            "12\tCHESS.ZIP\tfirst\tfile-CHESS.ZIP/2\n");
  EXPECT_EQ(searchRow(1, indexedFile("A B.ZIP", ""), listing::siteFileId("A B.ZIP")), "1\tA B.ZIP\t\tfile-A~20B.ZIP\n");
  EXPECT_EQ(searchRow(1, indexedFile("R\x82SUM\xC9", "\x82t\xE9"), listing::siteFileId("R\x82SUM\xC9")),
            "1\tR\xC3\xA9SUM\xE2\x95\x94\t\xC3\xA9t\xCE\x98\tfile-R~82SUM~C9\n");
  EXPECT_EQ(listing::searchPagesLine({"games.html", "r-sum.html"}, {"GAMES", "R\x82SUM"}),
            "games.html\tGAMES\tr-sum.html\tR\xC3\xA9SUM\n");
}

TEST(AzPages, ALetterPageAFirstLetterItemsEscapedAndLinked) {
  const std::vector<std::string> names = listing::azPageNames();
  ASSERT_EQ(names.size(), 27u);
  EXPECT_EQ(names[0], "a-z-a.html");
  EXPECT_EQ(names[25], "a-z-z.html");
  EXPECT_EQ(names[26], "a-z-0.html");
  for (const std::string& n : names) EXPECT_TRUE(listing::isSitePageName(n)) << n << " would not be removed when stale";
  struct Case {
    const char* name;
    size_t page;
  };
  for (const Case& c : std::vector<Case>{{"ZZ.ZIP", 25}, {"apple", 0}, {"1ST.ZIP", 26}, {"_X", 26}, {"\x82", 26}, {"", 26}}) {
    EXPECT_EQ(listing::azPageIndex(c.name), c.page) << c.name;
  }
  EXPECT_EQ(listing::azPageLabel(2), "C");
  EXPECT_EQ(listing::azPageLabel(26), "0-9 and others");
  EXPECT_EQ(listing::azAreaStart("r-d.html", "R&D", "\n"), "<h2><a href=\"r-d.html\">R&amp;D</a></h2>\n<ul class=\"az\">\n");
  // Escaped wherever the character falls, in a long text as in a short one.
  for (size_t at : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 39u}) {
    std::string text(40, 'x');
    text[at] = '"';
    std::string want = text;
    want.replace(at, 1, "&quot;");
    EXPECT_EQ(listing::escapedHtml(text), want) << at;
  }
  EXPECT_EQ(listing::escapedHtml(std::string(33, '&')).size(), 33u * 5);
  EXPECT_EQ(azItem("r-d.html", "file-A~20B", indexedFile("A B", "<b>\"bold\"</b>\r\nnext"), "\r\n"),
            "<li><a href=\"r-d.html#file-A~20B\">A B</a> &lt;b&gt;&quot;bold&quot;&lt;/b&gt;  next</li>\r\n");
  EXPECT_EQ(listing::azLinks({"a-z-c.html", "a-z-0.html"}, "\n"),
            "<nav class=\"az\" aria-label=\"Files A to Z\">Files A-Z: <a href=\"a-z-c.html\">C</a> <a href=\"a-z-0.html\">others</a></nav>\n");
}

TEST(BoardCharts, AreasAndMonthsFromTheCounts) {
  std::vector<listing::ChartBar> areas = {{"A", 5}, {"B", 50}, {"C", 1}, {"D", 20}};
  EXPECT_EQ(listing::areaBars(areas, 4).size(), 4u);
  const auto top = listing::areaBars(areas, 3);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].label, "B");
  EXPECT_EQ(top[1].label, "D");
  EXPECT_EQ(top[2].label, "other areas");
  EXPECT_EQ(top[2].value, 6);

  const std::map<int32_t, int64_t> byMonth = {{199001, 9}, {199211, 3}, {199302, 4}};
  const auto months = listing::lastMonths(byMonth);
  ASSERT_EQ(months.size(), 24u);
  EXPECT_EQ(months.front().label, "1991-03");
  EXPECT_EQ(months.back().label, "1993-02");
  EXPECT_EQ(months.back().value, 4);
  EXPECT_EQ(months[20].label, "1992-11");
  EXPECT_EQ(months[20].value, 3);
  int64_t sum = 0;
  for (const auto& m : months) sum += m.value;
  EXPECT_EQ(sum, 7) << "the file of 1990 is older than the 24 months";
  EXPECT_TRUE(listing::lastMonths({}).empty());

  const std::string svg = listing::barChartSvg("c", "Files <each> area", {{"R&D", 10}, {"B", 5}, {"E", 0}});
  EXPECT_NE(svg.find("<title>Files &lt;each&gt; area</title><desc>R&amp;D: 10, B: 5, E: 0</desc>"), std::string::npos)
      << svg;
  EXPECT_NE(svg.find("role=\"img\""), std::string::npos);
  // Bars in proportion: the largest is the whole width, half is half.
  EXPECT_NE(svg.find("width=\"190\" height=\"14\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("width=\"95\" height=\"14\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("width=\"0\" height=\"14\""), std::string::npos) << svg;
  const std::string columns = listing::monthChartSvg("m", "Months", months);
  size_t rects = 0;
  for (size_t at = columns.find("<rect"); at != std::string::npos; at = columns.find("<rect", at + 1)) ++rects;
  EXPECT_EQ(rects, 24u);
  EXPECT_NE(columns.find(">1992</text>"), std::string::npos) << "each January has its year";
}

}  // namespace
