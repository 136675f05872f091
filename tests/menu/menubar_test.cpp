/*
 * Checks how the menu's fixed parts are drawn: the item bar on row 24, the syntax line on row 5
 * and the ten pages between them. Most tests first fill the image with dots, so that a cell the
 * drawing code skipped differs from one it cleared. They then draw and compare text and colours by
 * row and column, both counted from 1. Pages go through the fixture's show, which carries the
 * number of the last page from call to call, because showPage needs it to draw the old item normal
 * and to skip a page already up.
 */
#include "menu/menubar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen_fixture.h"
#include "settings/settingtable.h"

using namespace testsupport;

namespace {

class MenuBar : public ScreenTest {
 protected:
  int shownPage = 0;
  // showPage takes the page now on screen and returns the one shown afterwards. Storing that
  // result is what makes a second call with the same number leave the screen alone.
  void show(int n) { shownPage = menu::showPage(shownPage, n); }
};

TEST_F(MenuBar, TenItemsFromColumn5To75WithBlankAndHotKeyInAccent) {
  fillScreenImage('.', 0x07);
  menu::drawMenuBar();
  EXPECT_EQ(screenText(24), ".... Help  Commands  Toggles  Output  Load  X-Config  Save  Run  DOS  Quit .....");
  // The eleventh entry is one past the end of the bar, so that starts[n] closes the last item too.
  // For Help, n is 1: columns 5 and 6 are accent and 7 to 10 menu text. For Quit, n is 10, and its
  // text runs to column 75.
  const int starts[] = {5, 11, 21, 30, 38, 44, 54, 60, 65, 70, 76};
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(menu::menuItemColumn(n), starts[n - 1]);
    EXPECT_TRUE(attrSpan(24, starts[n - 1], starts[n - 1] + 1, kAccent));
    EXPECT_TRUE(attrSpan(24, starts[n - 1] + 2, starts[n] - 1, kMenuText));
  }
  EXPECT_EQ(screenLine(23), std::string(80, '.'));
  EXPECT_EQ(screenLine(25), std::string(80, '.'));
}

TEST_F(MenuBar, HighlightIsTheWholeItemInBarColour) {
  menu::drawMenuBar();
  menu::highlightMenuItem(6);
  EXPECT_EQ(screenText(24, 44, 53), " X-Config ");
  EXPECT_TRUE(attrSpan(24, 44, 53, kBar));
  // Columns 43 and 54 are the neighbours on either side of X-Config, and their normal colours show
  // that the highlight does not spill over.
  EXPECT_EQ(screenAttr(43, 24), kMenuText);
  EXPECT_EQ(screenAttr(54, 24), kAccent);
  EXPECT_EQ(screen::state.window.top, 1) << "left on the full screen";
  EXPECT_EQ(screen::state.window.bottom, 25);
}

TEST_F(MenuBar, SyntaxLineInItsTwoColoursAndTheThreeRowsBelowCleared) {
  fillScreenImage('.', 0x07);
  screen::fullScreen();
  screen::gotoXY(1, 5);
  menu::drawSyntaxLine();
  EXPECT_EQ(screenText(5), std::string(15, ' ') + "Syntax: QUILLORY [COMMANDS] [TOGGLES] [OUTPUT]" + std::string(19, ' '));
  struct Span {
    int from, to;
    uint8_t attr;
  } spans[] = {{1, 23, kAccent},  {24, 31, kMenuText}, {32, 33, kAccent}, {34, 41, kMenuText},
               {42, 44, kAccent}, {45, 51, kMenuText}, {52, 54, kAccent}, {55, 60, kMenuText},
               {61, 80, kAccent}};
  for (const Span& s : spans) EXPECT_TRUE(attrSpan(5, s.from, s.to, s.attr)) << s.from;
  for (int row = 6; row <= 8; ++row) {
    EXPECT_EQ(screenLine(row), "") << row;
    EXPECT_TRUE(attrSpan(row, 1, 80, kAccent)) << row;
  }
  // Dots left on rows 4 and 9 show that the clearing stops at rows 6 to 8.
  EXPECT_EQ(screenText(4, 1, 3), "...");
  EXPECT_EQ(screenText(9, 1, 3), "...");
  EXPECT_EQ(screen::state.window.top, 1);
}

// Where each page's first and last lines land; the pages that fill the work
// window end without a line end, so nothing scrolls away.
struct PageCase {
  int item;
  const char* title;
  const char* firstLine;
  // The screen row of lastLine, not a count of lines: pages start on row 9, and the rows after
  // this one down to 23 must be blank.
  int lastRow;
  const char* lastLine;
};
const std::vector<PageCase> kPages = {
    {1, "HELP ", "    You may navigate this menu with your cursor keys, space-bar, the high-", 21,
     "    Quit....... Quits Quillory."},
    {2, "COMMANDS ", "    [access]   Minimum access.", 22,
     "            Y year(s)  M month(s)  D day(s)  \"x\" number of.."},
    {3, "TOGGLES ", "        The following switches toggle default or config file settings:", 22,
     "   -W,/W    Write (save) runtime config."},
    {4, "OUTPUT ", "    There are three ways to create an allfiles list with Quillory.", 23,
     "    list will display on-screen upon Quillory completion."},
    {5, "LOAD ", "    Quillory will support up to 91 configuration files.", 19,
     "                altering the loaded configuration."},
    {6, "CONFIG ", "    X-CONFIG will change the runtime settings of Quillory.", 12,
     "    you use the SAVE command after you have edited the configuration."},
    {7, "SAVE ", "    SAVE will save the current settings to your choice of configuration", 10,
     "    file names - be careful there is not overwrite protection!"},
    {8, "RUN ", "    Sweet and simple - select this option to run Quillory now!", 12,
     "    Quillory with at least one command-line parameter"},
    {9, "DOS ", "    DOS will allow you to drop to DOS without loosing any runtime settings.", 13,
     "    before saving any changes."},
    {10, "QUIT ", "    This option will quit Quillory and return you to DOS", 9,
     "    This option will quit Quillory and return you to DOS"},
};

TEST_F(MenuBar, EveryPageUnderItsTitleFromRow9) {
  menu::drawMenuBar();
  int previous = 0;
  for (const PageCase& p : kPages) {
    SCOPED_TRACE(p.title);
    fillScreenImage('.', 0x07);
    menu::drawMenuBar();
    // The refill above wiped the highlight left by the last pass. It is put back so that showPage
    // has an old item to return to normal, which the accent check at the end of the loop looks
    // for.
    if (previous) menu::highlightMenuItem(previous);
    show(p.item);
    std::string title = p.title;
    // Title and rule together fill columns 4 to 76, which is 73 cells. "HELP " takes 5 of them, so
    // its rule is 68 characters long, from column 9.
    std::string rule(73 - title.size(), '\xC4');
    EXPECT_EQ(screenText(7, 4, 76), title + rule);
    EXPECT_TRUE(attrSpan(7, 4, 3 + static_cast<int>(title.size()), kValue));
    EXPECT_TRUE(attrSpan(7, 4 + static_cast<int>(title.size()), 76, kFrame));
    EXPECT_EQ(screenLine(9), p.firstLine);
    EXPECT_EQ(screenLine(p.lastRow), p.lastLine);
    // The dots came from the fill, so a blank row here means the page cleared the whole work
    // window and not just the rows it writes.
    for (int row = p.lastRow + 1; row <= 23; ++row) EXPECT_EQ(screenLine(row), "") << row;
    EXPECT_TRUE(attrSpan(9, 1, 80, kNormal));
    EXPECT_TRUE(attrSpan(23, 1, 80, kNormal));
    EXPECT_EQ(screenText(6, 1, 80), std::string(80, '.')) << "row 6 is not the page's";
    EXPECT_EQ(screenText(8, 1, 80), std::string(80, '.')) << "nor is the prompt line";
    int column = menu::menuItemColumn(p.item);
    EXPECT_TRUE(attrSpan(24, column, column + 1, kBar)) << "the page's item is highlighted";
    if (previous) {
      int pc = menu::menuItemColumn(previous);
      EXPECT_EQ(screenAttr(pc, 24), kAccent) << "the page shown before is drawn normal again";
    }
    EXPECT_EQ(shownPage, p.item);
    previous = p.item;
  }
}

TEST_F(MenuBar, HelpPageWordForWord) {
  show(1);
  const char* expected[] = {
      "    You may navigate this menu with your cursor keys, space-bar, the high-",
      "    lighted Hot-Keys, and your <Enter> key.  Hitting  <Enter> or the Hot-key ",
      "    of the active command will execute that command if there is action to take.",
      "",
      "    Action Screens:",
      "",
      "    Load....... Allows loading and manipulation of up to 91 config files.",
      "    X-Config... Shows you Quillory configuration, and allows editing of.",
      "    Save....... Saves current config to specified filename.",
      "    Run........ Executes Quillory and create an allfiles listing with your",
      "                current configuration.",
      "    DOS........ Allows dropping to DOS, and re-entering Quillory.",
      "    Quit....... Quits Quillory.",
  };
  for (int i = 0; i < 13; ++i) {
    std::string want = expected[i];
    // The row is cut to the width of the expected text, so blanks at the end of a line are
    // compared as well.
    EXPECT_EQ(screenText(9 + i, 1, static_cast<int>(want.size())), want) << 9 + i;
  }
  EXPECT_EQ(screenText(10, 80, 80), " ") << "the trailing blank of row 10 is written, not dropped";
}

// The page's heading, then a line per toggle in the table's order: the
// letter both ways and its text from the table (whose texts are pinned
// with the table).
TEST_F(MenuBar, TogglesPageWordForWord) {
  show(3);
  std::vector<std::string> expected = {
      "        The following switches toggle default or config file settings:",
      "",
  };
  for (const settings::Setting& s : settings::settingTable()) {
    // Settings without a toggle letter have no line on this page. The letter W gives "   -W,/W
    // " followed by the table's text.
    if (s.toggle) expected.push_back(std::string("   -") + s.toggle + ",/" + s.toggle + "    " + s.togglesPage);
  }
  // Two heading rows and twelve toggles make 14, which fills rows 9 to 22. The assertion stops the
  // test on any other count, as the loop below would read past the end of a shorter list.
  ASSERT_EQ(expected.size(), 14u);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(screenLine(9 + i), expected[static_cast<size_t>(i)]) << 9 + i;
  EXPECT_EQ(screenLine(23), "");
}

TEST_F(MenuBar, ThePageAlreadyShownIsNotDrawnAgain) {
  menu::drawMenuBar();
  show(3);
  fillScreenImage('.', 0x07);
  // The version is read after the fill, so that only drawing done by the second show could change
  // it.
  uint32_t version = platform::screenImage.version;
  show(3);
  EXPECT_EQ(platform::screenImage.version, version);
  EXPECT_EQ(screenLine(9), std::string(80, '.'));
}

}  // namespace
