// The pieces of the HTML pages a visitor reads: the style sheet's colours,
// the files' ids and the markup around a file's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/fileanchors.h"
#include "listing/pagestyle.h"
#include "store/textfile.h"

namespace {

TEST(PageStyle, ContrastRatiosAreWcags) {
  EXPECT_NEAR(listing::contrastRatio("#000000", "#ffffff"), 21.0, 1e-9);
  EXPECT_NEAR(listing::contrastRatio("#ffffff", "#ffffff"), 1.0, 1e-9);
  // Known figures: #767676 is the lightest grey with 4.5:1 on white.
  EXPECT_NEAR(listing::contrastRatio("#767676", "#FFFFFF"), 4.54, 0.01);
  EXPECT_NEAR(listing::contrastRatio("#777777", "#ffffff"), 4.48, 0.01);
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
      EXPECT_GE(listing::contrastRatio(text, c.background), 4.5) << text << " on " << c.background;
      EXPECT_NE(css.find(text), std::string::npos) << text;
    }
    EXPECT_GE(listing::contrastRatio(c.bar, c.background), 3.0);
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
  EXPECT_EQ(ids.given.size(), 4u);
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

}  // namespace
