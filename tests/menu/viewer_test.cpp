/*
 * Opens listing files in the viewer with scripted keys and looks at the screen each time the
 * viewer is about to read one. The checks on the viewer's display have to be made or copied inside
 * that observer, because closing the viewer brings the former screen back. An extended key is two
 * reads, so the same picture is observed before its 0 and before its scan code. The key row's
 * layout is also tested directly, without a file or keys.
 */
#include "menu/viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/console.h"
#include "screen/screen.h"
#include "screen/screen_fixture.h"
#include "support/exit_code.h"
#include "support/scripted_keys.h"
#include "support/tempdir.h"

using namespace testsupport;

namespace {

constexpr int kEnter = 13, kEsc = 27;

// Always three digits for the numbers used here, so the text is 10 characters long and topLines
// can take the number from offset 5. The last character lies outside ASCII and must reach the
// screen as the same byte.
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
    // Adds one entry for each int in `keys`, taken before that int is handed over.
    observeKeyReads([&](int) {
      std::string row = screenText(1, 1, 10);
      tops.push_back(row.rfind("LINE ", 0) == 0 ? std::stoi(row.substr(5, 3)) : 0);
    });
    // -1 means the viewer returned by itself; with no key left over, it was the last key that
    // closed it.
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

// The viewer takes the terminal's whole size: every row but the last shows
// listing lines (as wide as the terminal), the last row the keys. A
// terminal of 80 x 24 is drawn through the screen, a larger one as a page of
// its own.
TEST_F(Viewer, UsesTheWholeTerminal) {
  const struct {
    int width, height;
    int shown;  // listing lines on the screen
  } cases[] = {{80, 24, 23}, {80, 25, 24}, {120, 40, 39}, {100, 30, 29}};
  // Lines of 110 characters: a wider terminal shows more of each.
  std::string text;
  for (int n = 1; n <= 100; ++n) text += lineText(n) + std::string(100, 'x') + "\r\n";
  const std::string path = dir.path + "wide.txt";
  writeFile(path, text);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    platform::consoleHooks.width = c.width;
    platform::consoleHooks.height = c.height;
    // Beyond 80 x 25 in either direction the rows are read from the console's last page, otherwise
    // from the screen image.
    const bool paged = c.width > 80 || c.height > 25;
    // What the terminal shows: its rows, from the screen or the page.
    auto shownRow = [&](int row) {
      if (paged) return platform::consoleLastPage().text.at(static_cast<size_t>(row) - 1);
      return screenText(row);
    };
    std::vector<std::string> firstRows, keyRows;
    std::vector<size_t> lineWidths;
    // Reads 0 to 4 with read 1 skipped leave four entries: the start, after PgDn, the same again
    // between the bytes of End, and after End. That is why the checks below use indexes 0, 1 and
    // 3.
    scriptKeys({kExt, kPgDnKey, kExt, kEndKey, kEsc});
    observeKeyReads([&](int i) {
      if (i == 1) return;  // between the two bytes of a key
      if (paged) {
        EXPECT_EQ(platform::consoleLastPage().height, c.height);
        // Comes before shownRow, whose at() would throw on a missing row. A failure leaves only
        // this observer call; the count of firstRows then comes out short below.
        ASSERT_EQ(platform::consoleLastPage().text.size(), static_cast<size_t>(c.height));
        EXPECT_EQ(platform::consoleLastPage().attrs.back(), screen::roleAttribute(screen::ColorRole::bar));
      }
      firstRows.push_back(shownRow(1).substr(0, 8));
      keyRows.push_back(shownRow(c.height));
      lineWidths.push_back(shownRow(c.shown).find_last_not_of(' ') + 1);
    });
    menu::viewListing(path);
    const std::string last = std::to_string(c.shown);
    ASSERT_EQ(firstRows.size(), 4u);
    EXPECT_EQ(firstRows[0], "LINE 001");
    EXPECT_EQ(firstRows[1], lineText(1 + c.shown).substr(0, 8)) << "PgDn moves a whole screen";
    EXPECT_EQ(firstRows[3], lineText(101 - c.shown).substr(0, 8)) << "End shows the last lines";
    EXPECT_NE(keyRows[0].find("Lines 1-" + last + " of 100"), std::string::npos) << keyRows[0];
    EXPECT_EQ(keyRows[0].size(), static_cast<size_t>(c.width));
    EXPECT_EQ(keyRows[0].substr(keyRows[0].size() - 4), "100 ") << "the figures end on the last column";
    EXPECT_EQ(lineWidths[0], static_cast<size_t>(std::min(c.width, 110)));
  }
  // The hooks outlive the test, so the last size tried must not stay set for the next one.
  platform::consoleHooks.width = platform::consoleHooks.height = 0;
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
  // The full row is compared, so a CR drawn after the text would show up among the 70 blanks.
  EXPECT_EQ(row24, lineText(24) + std::string(80 - lineText(24).size(), ' '));
  EXPECT_NE(row25.find("Esc Enter Q"), std::string::npos);
  EXPECT_NE(row25.find("Lines 1-24 of 30"), std::string::npos) << row25;
  EXPECT_TRUE(keyRowInBarColour);
  EXPECT_EQ(lastRows, lineText(30)) << "a last line without a line end is shown";
}

TEST_F(Viewer, LongLinesAreCutAtTheScreenEdge) {
  std::string path = dir.path + "long.txt";
  // 81 is the shortest length that has to be cut. "short" on row 3 shows that the excess is
  // dropped, not wrapped onto the next row.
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
  // These lines end in LF alone. The corners, the rule and the accented letter have a byte in the
  // code page; the check mark has none and becomes a question mark.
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
  // No row begins with LINE, so each entry is 0. The extra parentheses keep the macro from
  // splitting the list at its commas.
  EXPECT_EQ(topLines(empty, {kExt, kEndKey, kExt, kDownKey, kEsc}), (std::vector<int>{0, 0, 0, 0, 0}));
  // No key is scripted, so -1 here means that a missing file returns without waiting for one,
  // while the empty file above stays open until Esc.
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
  // `top` counts from 0, the figures from 1. What the figures leave of the 80 columns decides the
  // help: 18 characters leave 62, enough for the full 56; 27 leave 53, so the 42-character form is
  // used; 44 leave 36, room for the 25-character one; 68 leave 12, and no help is expected.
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
