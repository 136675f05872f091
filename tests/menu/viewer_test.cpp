#include "menu/viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "screen/screen_fixture.h"
#include "support/exit_code.h"
#include "support/scripted_keys.h"
#include "support/tempdir.h"

using namespace testsupport;

namespace {

constexpr int kEnter = 13, kEsc = 27;

std::string lineText(int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "LINE %03d \xB3", n);
  return buf;
}

class Viewer : public ScreenTest {
 protected:
  // A listing of `lines` numbered lines with CR LF ends.
  std::string makeListing(int lines, bool lastLineEnd = true) {
    std::string text;
    for (int n = 1; n <= lines; ++n) {
      text += lineText(n);
      if (n < lines || lastLineEnd) text += "\r\n";
    }
    std::string path = dir.path + "listing.txt";
    writeFile(path, text);
    return path;
  }
  // The number of the listing line shown on screen row 1 while the viewer
  // waits for each key (0 when row 1 shows no listing line).
  std::vector<int> topLines(const std::string& path, const std::vector<int>& keys) {
    std::vector<int> tops;
    scriptKeys(keys);
    observeKeyReads([&](int) {
      std::string row = screenText(1, 1, 10);
      tops.push_back(row.rfind("LINE ", 0) == 0 ? std::stoi(row.substr(5, 3)) : 0);
    });
    EXPECT_EQ(exitCodeOf([&] { menu::viewListing(path); }), -1) << "the viewer did not close";
    EXPECT_EQ(keysLeft(), 0);
    return tops;
  }
  TempDir dir;
};

TEST_F(Viewer, KeysScrollWithinTheListing) {
  const struct {
    const char* what;
    int lines;
    std::vector<int> keys;
    std::vector<int> tops;
  } cases[] = {
      {"Down and Up by one line", 200, {kExt, kDownKey, kExt, kDownKey, kExt, kUpKey, kEsc}, {1, 1, 2, 2, 3, 3, 2}},
      {"Up on the first line stays", 200, {kExt, kUpKey, kEsc}, {1, 1, 1}},
      {"PgDn, Space and PgUp by 24 lines", 200, {kExt, kPgDnKey, ' ', kExt, kPgUpKey, kEsc}, {1, 1, 25, 49, 49, 25}},
      {"End shows the last 24 lines, Down stays there", 200, {kExt, kEndKey, kExt, kDownKey, kEsc},
       {1, 1, 177, 177, 177}},
      {"Space past the end stops at the last page", 60, {' ', ' ', ' ', kEsc}, {1, 25, 37, 37}},
      {"Home goes back to the first line", 200, {kExt, kEndKey, kExt, kHomeKey, kEsc}, {1, 1, 177, 177, 1}},
      {"a listing shorter than the screen does not scroll", 10, {kExt, kEndKey, ' ', kEsc}, {1, 1, 1, 1}},
      {"Enter closes", 30, {kEnter}, {1}},
      {"Q closes", 30, {'Q'}, {1}},
      {"q closes", 30, {'q'}, {1}},
      {"other keys do nothing", 200, {'x', kExt, kF1Key, 9, kEsc}, {1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(topLines(makeListing(c.lines), c.keys), c.tops);
  }
}

TEST_F(Viewer, RowsShowTheLinesWithoutLineEndsAndTheKeysOnRow25) {
  std::string path = makeListing(30, false);
  std::string row24, row25, lastRows;
  bool keyRowInBarColour = false;
  scriptKeys({kExt, kEndKey, kEsc});
  observeKeyReads([&](int i) {
    if (i == 0) {
      row24 = screenText(24);
      row25 = screenText(25);
      keyRowInBarColour = attrSpan(25, 1, 80, kBar);
    }
    if (i == 2) lastRows = screenLine(24);
  });
  menu::viewListing(path);
  EXPECT_EQ(row24, lineText(24) + std::string(80 - lineText(24).size(), ' '));
  EXPECT_NE(row25.find("Esc Enter Q"), std::string::npos);
  EXPECT_NE(row25.find("Lines 1-24 of 30"), std::string::npos) << row25;
  EXPECT_TRUE(keyRowInBarColour);
  EXPECT_EQ(lastRows, lineText(30)) << "a last line without a line end is shown";
}

TEST_F(Viewer, LongLinesAreCutAtTheScreenEdge) {
  std::string path = dir.path + "long.txt";
  writeFile(path, std::string(100, 'A') + "\r\n" + std::string(81, 'B') + "\r\nshort\r\n");
  std::vector<std::string> rows;
  scriptKeys({kEsc});
  observeKeyReads([&](int) {
    for (int r = 1; r <= 4; ++r) rows.push_back(screenLine(r));
  });
  menu::viewListing(path);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], std::string(80, 'A'));
  EXPECT_EQ(rows[1], std::string(80, 'B'));
  EXPECT_EQ(rows[2], "short");
  EXPECT_EQ(rows[3], "");
}

TEST_F(Viewer, AUtf8ListingIsDrawnThroughTheCodePage) {
  std::string path = dir.path + "page.html";
  std::string rule;
  for (int i = 0; i < 90; ++i) rule += "\xE2\x94\x80";  // 90 box-drawing rules, 3 bytes each
  writeFile(path, "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 caf\xC3\xA9\n" + rule + "\n\xE2\x9C\x93 done\n");
  std::vector<std::string> rows;
  scriptKeys({kEsc});
  observeKeyReads([&](int) {
    for (int r = 1; r <= 3; ++r) rows.push_back(screenLine(r));
  });
  menu::viewListing(path, true);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "\xDA\xC4\xBF caf\x82");
  EXPECT_EQ(rows[1], std::string(80, '\xC4'));  // cut at 80 characters, not bytes
  EXPECT_EQ(rows[2], "? done");
}

TEST_F(Viewer, TheScreenIsAsBeforeWhenTheViewerCloses) {
  fillScreenImage('.', 0x1E);
  screen::workWindow(false);
  screen::gotoXY(3, 4);
  std::string path = makeListing(50);
  scriptKeys({kExt, kPgDnKey, kEsc});
  menu::viewListing(path);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(screenText(r), std::string(80, '.')) << r;
  EXPECT_EQ(screen::state.window.top, 9);
  EXPECT_EQ(screen::cursorColumn(), 3);
  EXPECT_EQ(screen::cursorRow(), 4);
}

TEST_F(Viewer, AnEmptyOrMissingListingClosesWithoutTrouble) {
  std::string empty = dir.path + "empty.txt";
  writeFile(empty, "");
  EXPECT_EQ(topLines(empty, {kExt, kEndKey, kExt, kDownKey, kEsc}), (std::vector<int>{0, 0, 0, 0, 0}));
  scriptKeys({});
  EXPECT_EQ(exitCodeOf([&] { menu::viewListing(dir.path + "missing.txt"); }), -1);
}

// The figures of the key row always show whole; the key help is
// shortened to make room for them.
TEST(ViewerKeyRow, FiguresAlwaysWhole) {
  struct Case {
    int64_t top, count;
    const char* figures;
    const char* help;
  };
  const Case cases[] = {
      {0, 0, "Empty ", " \x18\x19 PgUp PgDn Home End Space: scroll   Esc Enter Q: menu"},
      {0, 126, "Lines 1-24 of 126 ", " \x18\x19 PgUp PgDn Home End Space: scroll   Esc Enter Q: menu"},
      {12000, 12024, "Lines 12001-12024 of 12024 ", " \x18\x19 PgUp PgDn Home End Space   Esc Q: menu"},
      {9999999976, 10000000000, "Lines 9999999977-10000000000 of 10000000000 ", " \x18\x19 PgUp PgDn   Esc: menu"},
      {999999999999999976, 1000000000000000000,
       "Lines 999999999999999977-1000000000000000000 of 1000000000000000000 ", ""},
  };
  for (const Case& c : cases) {
    const std::string row = menu::viewerKeyRow(c.top, c.count);
    EXPECT_EQ(row.size(), 80u);
    const std::string figures = c.figures;
    EXPECT_EQ(row.substr(80 - figures.size()), figures) << row;
    EXPECT_EQ(row.rfind(c.help, 0), 0u) << row;
  }
}

}  // namespace
