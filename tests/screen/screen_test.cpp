/*
 * Drives the text console's cursor, window, colour and drawing calls and compares the resulting
 * characters and attributes, over 25 rows of 80 columns, with worked-out cells. The calls share
 * one current window, cursor and attribute in `state`, so a test first sets these to known values
 * and then checks what a call changed and what it left alone. Positions passed to gotoXY count
 * from 1 inside the window, while the image helpers count over the whole screen. The key tests
 * replace or script the keyboard source, so that waitKey can be followed poll by poll.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/exit.h"
#include "platform/messages.h"
#include "screen/screen_fixture.h"
#include "support/exit_code.h"
#include "support/scripted_keys.h"

using namespace screen;
using namespace testsupport;

namespace {

class ConsoleModel : public ScreenTest {};

TEST_F(ConsoleModel, PaletteTakesHostEntriesAndNeverLetsTheBarBlink) {
  const UiPalette& p = state.palette;
  EXPECT_EQ(p.normalColor, kNormal);
  EXPECT_EQ(p.barColor, 0x61);  // background 14, foreground 1: 0xE1 less the blink bit
  EXPECT_EQ(p.valueColor, kValue);
  EXPECT_EQ(p.frameColor, kFrame);
  EXPECT_EQ(p.accentColor, kAccent);
  EXPECT_EQ(p.warningColor, kWarning);
  EXPECT_EQ(p.indicatorColor, kIndicator);
  EXPECT_EQ(p.menuTextColor, kMenuText);
  useColor(ColorRole::menuText);
  EXPECT_EQ(state.currentAttribute, kMenuText);
}

TEST_F(ConsoleModel, WindowCoordinatesAreRelativeAndOutsidePositionsAreIgnored) {
  // The window is 10 columns by 3 rows, and setting it puts the cursor in its top left corner. A
  // position inside it maps to the screen as left + x - 1 and top + y - 1, so (3, 2) below is
  // column 13, row 7.
  setWindow(11, 6, 20, 8);
  EXPECT_EQ(imageCursorColumn(), 11);
  EXPECT_EQ(imageCursorRow(), 6);
  gotoXY(3, 2);
  EXPECT_EQ(cursorColumn(), 3);
  EXPECT_EQ(cursorRow(), 2);
  EXPECT_EQ(imageCursorColumn(), 13);
  EXPECT_EQ(imageCursorRow(), 7);
  // Column 11, row 4 and column 0 are each just one step outside, so they test the exact limits.
  // An ignored call leaves both coordinates alone and does not clamp them to the edge.
  gotoXY(11, 1);  // beyond the right edge
  gotoXY(1, 4);   // below the bottom
  gotoXY(0, 1);
  EXPECT_EQ(cursorColumn(), 3);
  EXPECT_EQ(cursorRow(), 2);
  // Left 30 is greater than right 20, so the earlier window has to stay in force.
  setWindow(30, 5, 20, 8);  // not a window: ignored
  EXPECT_EQ(state.window.left, 11);
}

TEST_F(ConsoleModel, TextWrapsAtTheWindowEdgeAndScrollsOnlyTheWindow) {
  fillScreenImage('.', 0x07);
  setWindow(11, 6, 15, 7);  // 5 x 2
  setAttribute(0x2A);
  // Eight characters in a window five wide: A to E fill the first row, F to H start the second,
  // and the cursor waits in column 4. The dots after H show that writing clears nothing ahead of
  // it.
  writeText("ABCDEFGH");
  EXPECT_EQ(screenText(6, 11, 15), "ABCDE");
  EXPECT_EQ(screenText(7, 11, 15), "FGH..");
  EXPECT_EQ(cursorColumn(), 4);
  EXPECT_EQ(cursorRow(), 2);
  writeText("IJK");  // fills the bottom row, then scrolls
  EXPECT_EQ(screenText(6, 11, 15), "FGHIJ");
  EXPECT_EQ(screenText(7, 11, 15), "K    ");
  // The row that scrolls in takes the current attribute 0x2A, also in the four cells after K that
  // no text was written to.
  EXPECT_TRUE(attrSpan(7, 11, 15, 0x2A));
  EXPECT_EQ(cursorColumn(), 2);
  EXPECT_EQ(cursorRow(), 2);
  // Nothing outside the window moved.
  EXPECT_EQ(screenText(5, 1, 80), std::string(80, '.'));
  // The window's own rows are checked on both sides, columns 1 to 10 and 16 to 80, because a
  // scroll that moved whole rows would show there first.
  EXPECT_EQ(screenText(6, 1, 10), std::string(10, '.'));
  EXPECT_EQ(screenText(6, 16, 80), std::string(65, '.'));
  EXPECT_EQ(screenText(8, 1, 80), std::string(80, '.'));
}

TEST_F(ConsoleModel, LineEndOnTheBottomRowScrolls) {
  setWindow(1, 1, 80, 2);
  writeLine("first");
  // The line end after "second" happens on row 2, the last of the window, so "first" is pushed out
  // and "second" moves up to row 1. The cursor is left at the start of an empty bottom row.
  writeLine("second");
  EXPECT_EQ(screenLine(1), "second");
  EXPECT_EQ(screenLine(2), "");
  EXPECT_EQ(cursorColumn(), 1);
  EXPECT_EQ(cursorRow(), 2);
}

TEST_F(ConsoleModel, ClearingUsesTheCurrentAttribute) {
  fillScreenImage('x', 0x07);
  setWindow(5, 3, 9, 4);
  // In this window, columns 5 to 9 of rows 3 and 4, position (3, 2) is screen column 7 on row 4.
  // Clearing to the line end therefore blanks columns 7 to 9 and must stop before the x in column
  // 10.
  gotoXY(3, 2);
  setAttribute(0x4E);
  clearToLineEnd();
  EXPECT_EQ(screenText(4, 5, 10), "xx   x");
  EXPECT_TRUE(attrSpan(4, 7, 9, 0x4E));
  EXPECT_EQ(cursorColumn(), 3);
  clearWindow();
  EXPECT_EQ(screenText(3, 4, 10), "x     x");
  EXPECT_TRUE(attrSpan(3, 5, 9, 0x4E));
  // Clearing the window moves the cursor to its corner, whereas clearing to the line end left it
  // where it was.
  EXPECT_EQ(cursorColumn(), 1);
  EXPECT_EQ(cursorRow(), 1);
}

TEST_F(ConsoleModel, ClippedWritesNeverLeaveTheRow) {
  setWindow(1, 1, 80, 25);
  gotoXY(75, 25);
  // From column 75 only six cells remain, so A to F are written and true reports that text was
  // cut. The cursor stays on column 80, since stepping past it in the last row would scroll the
  // screen.
  EXPECT_TRUE(writeClipped("ABCDEFGHIJ"));
  EXPECT_EQ(screenText(25, 75, 80), "ABCDEF");
  EXPECT_EQ(cursorColumn(), 80);
  EXPECT_EQ(cursorRow(), 25);
  EXPECT_EQ(screenLine(24), "");  // no scroll
  gotoXY(1, 1);
  EXPECT_FALSE(writeClipped("abc"));
  EXPECT_EQ(cursorColumn(), 4);
}

// One row of the region table: a call, the window it must leave behind and its effect on cells and
// colour. The calls are lambdas without captures, which is what lets them convert to a plain
// function pointer.
struct RegionCase {
  const char* name;
  void (*call)();
  Window window;
  bool clears;
  // False means that the caller's current attribute must survive the call.
  bool setsNormal;
};

TEST_F(ConsoleModel, RegionsSetTheirWindowColourAndClearing) {
  const RegionCase cases[] = {
      {"fullScreen", [] { fullScreen(); }, {1, 1, 80, 25}, false, false},
      {"lowerArea(false)", [] { lowerArea(false); }, {1, 5, 80, 25}, false, true},
      {"lowerArea(true)", [] { lowerArea(true); }, {1, 5, 80, 25}, true, true},
      {"workWindow(false)", [] { workWindow(false); }, {1, 9, 80, 23}, false, true},
      {"workWindow(true)", [] { workWindow(true); }, {1, 9, 80, 23}, true, true},
      {"promptLine", [] { promptLine(); }, {1, 8, 80, 8}, true, true},
      {"titleLine", [] { titleLine(); }, {1, 7, 80, 7}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Window, cursor, attribute and cells all start with values that no region sets, so anything a
    // call forgets to change shows up as a difference.
    fillScreenImage('#', 0x70);
    setWindow(30, 12, 40, 14);
    gotoXY(4, 2);
    setAttribute(0x5D);
    c.call();
    EXPECT_EQ(state.window.left, c.window.left);
    EXPECT_EQ(state.window.top, c.window.top);
    EXPECT_EQ(state.window.right, c.window.right);
    EXPECT_EQ(state.window.bottom, c.window.bottom);
    // The cursor goes to the window's corner even for the regions that clear nothing.
    EXPECT_EQ(imageCursorColumn(), c.window.left);
    EXPECT_EQ(imageCursorRow(), c.window.top);
    EXPECT_EQ(state.currentAttribute, c.setsNormal ? kNormal : 0x5D);
    for (int r = 1; r <= 25; ++r) {
      bool inside = r >= c.window.top && r <= c.window.bottom;
      if (inside && c.clears) {
        EXPECT_EQ(screenText(r), std::string(80, ' ')) << "row " << r;
        EXPECT_TRUE(attrSpan(r, 1, 80, kNormal));
      } else {
        EXPECT_EQ(screenText(r), std::string(80, '#')) << "row " << r;
      }
    }
  }
}

TEST_F(ConsoleModel, SectionTitleRuleEndsInColumn76) {
  // The title starts in column 4 and the rule fills up to column 76, so the rule is 73 less the
  // title's length: "HELP " has 5 characters and gets 68. The last two titles test a rule of one
  // cell and of none.
  const struct {
    std::string title;
    int rule;
  } cases[] = {{"HELP ", 68}, {"COMMANDS ", 64}, {std::string(72, 'T'), 1}, {std::string(73, 'T'), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    resetScreen();
    const uint8_t host[8] = {kNormal, 0xE1, kValue, kFrame, kAccent, kWarning, kIndicator, kMenuText};
    setPaletteFromHost(host);
    gotoXY(1, 7);
    drawSectionTitle(c.title);
    int end = 4 + static_cast<int>(c.title.size()) - 1;
    EXPECT_EQ(screenText(7, 4, end), c.title);
    EXPECT_TRUE(attrSpan(7, 4, end, kValue));
    // With no rule the range would run from column 77 back to 76, so there is nothing to compare.
    if (c.rule > 0) {
      EXPECT_EQ(screenText(7, end + 1, 76), std::string(c.rule, '\xC4'));
      EXPECT_TRUE(attrSpan(7, end + 1, 76, kFrame));
    }
    EXPECT_EQ(screenText(7, 1, 3), "   ");
    if (end + c.rule < 80) {
      EXPECT_EQ(screenText(7, end + c.rule + 1, 80), std::string(80 - end - c.rule, ' '));
    }
    // Title and rule together end in column 76 in each case, which puts the cursor in column 77.
    // The frame colour stays current even when the rule is empty.
    EXPECT_EQ(cursorColumn(), end + c.rule + 1);
    EXPECT_EQ(state.currentAttribute, kFrame);
  }
}

TEST_F(ConsoleModel, WorkWindowClearLeavesBannerAndMenuBar) {
  fillScreenImage('M', 0x31);
  workWindow(true);
  EXPECT_EQ(imageCursorColumn(), 1);
  EXPECT_EQ(imageCursorRow(), 9);
  for (int r = 9; r <= 23; ++r) EXPECT_TRUE(attrSpan(r, 1, 80, kNormal));
  for (int r = 1; r <= 8; ++r) EXPECT_EQ(screenText(r), std::string(80, 'M'));
  EXPECT_EQ(screenText(24), std::string(80, 'M'));
}

TEST_F(ConsoleModel, OpenSectionDrawsTheTitleOnRow7AndEntersTheWorkWindow) {
  openSection("LOAD ");
  EXPECT_EQ(screenText(7, 4, 8), "LOAD ");
  EXPECT_EQ(screenText(7, 9, 76), std::string(68, '\xC4'));
  EXPECT_EQ(state.window.top, 9);
  EXPECT_EQ(state.window.bottom, 23);
  // A section title by itself leaves the frame colour current; after opening a section, text must
  // start in the normal colour.
  EXPECT_EQ(state.currentAttribute, kNormal);
}

TEST_F(ConsoleModel, CentreCursorUsesHalfTheLength) {
  gotoXY(1, 5);
  centreCursor("Syntax: QUILLORY [COMMANDS] [TOGGLES] [OUTPUT]");
  // The text has 46 characters, and 39 less half of that is column 16. For "abc" half of 3 rounds
  // down to 1, which gives column 38. Only the column changes, not the row.
  EXPECT_EQ(cursorColumn(), 16);
  EXPECT_EQ(cursorRow(), 5);
  centreCursor("abc");
  EXPECT_EQ(cursorColumn(), 38);
}

TEST_F(ConsoleModel, PromptLineColoursTheKeyNames) {
  const std::string text = "    <Enter> Load  <F1> Add  <F2> Delete  <F3> Rename  <F4> Edit";
  drawPromptLine(text);
  EXPECT_EQ(screenLine(8), text);
  for (size_t i = 0; i < text.size(); ++i) {
    int col = static_cast<int>(i) + 1;
    uint8_t want = kNormal;
    if (text[i] == '<' || text[i] == '>') {
      want = kAccent;
    } else {
      // A character is inside a group when the nearest '<' at or before it comes later than the
      // nearest '>'. For the E of Enter there is a '<' at index 4 and no '>' yet; for the L of
      // Load the '>' at index 10 is nearer, so it is plain text.
      size_t open = text.rfind('<', i);
      size_t close = text.rfind('>', i);
      if (open != std::string::npos && (close == std::string::npos || close < open)) want = kMenuText;
    }
    EXPECT_EQ(screenAttr(col, 8), want) << "column " << col;
  }
  // An unclosed group runs to the end.
  drawPromptLine("a<bc");
  EXPECT_EQ(screenAttr(1, 8), kNormal);
  EXPECT_EQ(screenAttr(2, 8), kAccent);
  EXPECT_EQ(screenAttr(3, 8), kMenuText);
  EXPECT_EQ(screenAttr(4, 8), kMenuText);
  EXPECT_TRUE(attrSpan(8, 5, 80, kNormal));  // the cleared rest of the line
}

// Its tests concern how waitKey polls its key source, apart from anything drawn.
class KeyWait : public ScreenTest {};

std::vector<int> scriptedKeys;
std::vector<int> timeoutsSeen;
// Stands in for the keyboard: it records the timeout asked for and hands out the next scripted
// value. The value -1 means that no key came in time, and an empty script goes on answering so.
int scriptedReadKey(int timeoutMs) {
  timeoutsSeen.push_back(timeoutMs);
  if (scriptedKeys.empty()) return -1;
  int k = scriptedKeys.front();
  scriptedKeys.erase(scriptedKeys.begin());
  return k;
}

TEST_F(KeyWait, BlocksWithATimeoutUntilAKeyArrives) {
  // The first waitKey has to poll past two timeouts. The 0 after them is a key value like the
  // others and must be returned, not taken for a missing key. That makes three polls, and one each
  // for 72 and 'q' brings the total to five.
  scriptedKeys = {-1, -1, 0, 72, 'q'};
  timeoutsSeen.clear();
  platform::consoleHooks.readKey = scriptedReadKey;
  EXPECT_EQ(waitKey(), 0);
  EXPECT_EQ(waitKey(), 72);
  EXPECT_EQ(waitKey(), 'q');
  ASSERT_EQ(timeoutsSeen.size(), 5u);
  for (int t : timeoutsSeen) EXPECT_GT(t, 0);  // every poll blocks: no spinning
}

TEST_F(KeyWait, WithoutAnyKeyboardTheProgramStops) {
  platform::setMessageCapture(true);
  // Waiting for ever would hang a run that has no terminal, so waitKey ends the program with code
  // 64 instead. The captured message has to mention the terminal.
  EXPECT_EQ(testsupport::exitCodeOf([] { waitKey(); }), 64) << "waitKey returned without a keyboard";
  EXPECT_NE(platform::takeCapturedMessages().find("terminal"), std::string::npos);
  platform::setMessageCapture(false);
}

TEST_F(ConsoleModel, CursorVisibilityGoesToTheImage) {
  hideCursor();
  EXPECT_FALSE(platform::screenImage.cursorVisible);
  showCursor();
  EXPECT_TRUE(platform::screenImage.cursorVisible);
}

// What was done stays on the prompt line until the next key, which is
// still read as that key; the row is then put back, unless it was drawn
// over meanwhile. Window, cursor and colour are as they were.
TEST_F(ConsoleModel, ADoneLineStaysOnThePromptLineUntilTheNextKey) {
  struct Case {
    const char* what;
    bool drawnOver;
  };
  for (const Case c : {Case{"kept", false}, Case{"drawn over", true}}) {
    SCOPED_TRACE(c.what);
    resetScreen();
    const uint8_t host[8] = {kNormal, 0xE1, kValue, kFrame, kAccent, kWarning, kIndicator, kMenuText};
    setPaletteFromHost(host);
    drawPromptLine("    <Enter> Load  <F1> Add");
    // Window, colour and cursor are given values of their own, so that a message which failed to
    // put them back would show. Row 3 of this window is screen row 11.
    setWindow(1, 9, 80, 23);
    useColor(ColorRole::value);
    gotoXY(5, 3);
    const std::string under = screenText(8);
    sayUntilNextKey("Saved DAILY.CFG");
    EXPECT_EQ(screenLine(8), " Saved DAILY.CFG");
    EXPECT_TRUE(attrSpan(8, 1, 80, kNormal));
    EXPECT_EQ(state.window.top, 9);
    EXPECT_EQ(state.currentAttribute, kValue);
    EXPECT_EQ(imageCursorColumn(), 5);
    EXPECT_EQ(imageCursorRow(), 11);
    if (c.drawnOver) drawPromptLine("Another line");
    // The message must not swallow the key that ends it: 'x' both restores the row and is
    // returned. The 0 and 59 are kept for the two later calls.
    scriptKeys({'x', 0, 59});
    EXPECT_EQ(waitKey(), 'x');
    if (c.drawnOver) {
      EXPECT_EQ(screenLine(8), "Another line");
    } else {
      EXPECT_EQ(screenText(8), under);
      EXPECT_EQ(screenAttr(5, 8), kAccent) << "the key line's own colours are back";
      EXPECT_EQ(screenAttr(6, 8), kMenuText);
    }
    // One key puts it back once: what is drawn later stays.
    drawPromptLine("Later");
    EXPECT_EQ(waitKey(), 0);
    EXPECT_EQ(waitKey(), 59);
    EXPECT_EQ(screenLine(8), "Later");
  }
}

}  // namespace
