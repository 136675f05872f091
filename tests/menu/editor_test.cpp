/*
 * Feeds scripted keystrokes to menu::editField and checks the text it returns, the way the edit
 * ended and what is left on the screen image. One test walks a table of key sequences for the text
 * logic; the others read cells, colours and the cursor. The fixture resets the global
 * menu::editor, which carries the overwrite mode and upper-casing from one edit to the next, and
 * opens the window that the coordinates refer to. Keys have to be scripted and the cursor placed
 * before editField is called.
 */
#include "menu/editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/video.h"
#include "screen/screen_fixture.h"
#include "support/exit_code.h"
#include "support/scripted_keys.h"

using namespace testsupport;

namespace {

// A Ctrl code is the letter's place in the alphabet: A is 1, Z is 26. Backspace and Enter
// therefore share their codes, 8 and 13, with Ctrl-H and Ctrl-M. Arrow, Home, End, Ins and
// function keys need two script entries instead, kExt and then the scan code.
constexpr int kCtrlA = 1, kCtrlD = 4, kCtrlF = 6, kCtrlG = 7, kBs = 8, kCtrlK = 11, kEnter = 13, kCtrlQ = 17,
              kCtrlL = 12, kCtrlS = 19, kCtrlT = 20, kCtrlU = 21, kCtrlY = 25, kCtrlZ = 26, kEsc = 27;

// Accept has no comparison of its own in the table test: such a row passes when the edit was not
// ended by Enter, Up or Down and cancelled() is false.
enum class Ends { Enter, Up, Down, Cancel, Accept };

struct KeyCase {
  const char* what;
  std::string initial;
  // Limit in characters. With 3, typing A, B, C, D gives "ABC", and with 4 an initial text of ten
  // letters is cut to "ABCD".
  int maxLen;
  // Has to end with a key that ends the edit, and with nothing after it: leftover keys fail the
  // row, and running out of keys ends the call through kKeysRanOut.
  std::vector<int> keys;
  std::string result;
  Ends ends;
  // Mode at the start of the edit. On "QUILLORY" with the cursor moved to position 2, 'A' gives
  // "QAILLORY"; in insert mode the same key is dropped, since all 8 places are taken.
  bool overwrite = false;
  bool upperCase = false;
};

// Cursor positions are checked through what typing a marker does there.
const std::vector<KeyCase> kKeyCases = {
    {"first printable key replaces the text", "QUILLORY", 8, {'A', kEnter}, "A", Ends::Enter},
    {"a movement key first keeps the text; a full field drops typing", "QUILLORY", 8, {kExt, kRightKey, 'A', kEnter},
     "QUILLORY", Ends::Enter},
    {"overwrite on a full field replaces under the cursor", "QUILLORY", 8, {kExt, kRightKey, 'A', kEnter}, "QAILLORY",
     Ends::Enter, true},
    {"overwrite as first key still replaces the text", "QUILLORY", 8, {'Z', kEnter}, "Z", Ends::Enter, true},
    {"upper-casing of a-z only", "", 8, {'a', 'z', '{', 0xE1, kEnter}, "AZ{\xE1", Ends::Enter, false, true},
    {"without upper-casing letters stay", "", 8, {'a', 'b', kEnter}, "ab", Ends::Enter},
    {"Home then insert", "ABC", 8, {kExt, kEndKey, kExt, kHomeKey, 'X', kEnter}, "XABC", Ends::Enter},
    {"End then insert", "ABC", 8, {kExt, kEndKey, 'X', kEnter}, "ABCX", Ends::Enter},
    {"Left and Ctrl-S move left, never before 1", "ABC", 8,
     {kExt, kEndKey, kExt, kLeftKey, kCtrlS, kCtrlS, kCtrlS, kCtrlS, 'X', kEnter}, "XABC", Ends::Enter},
    {"Right and Ctrl-D stop after the last character", "AB", 8, {kCtrlD, kExt, kRightKey, kCtrlD, kCtrlD, 'X', kEnter},
     "ABX", Ends::Enter},
    {"Del and Ctrl-G delete at the cursor", "ABCD", 8, {kExt, kDelKey, kCtrlG, kEnter}, "CD", Ends::Enter},
    {"Del after the last character does nothing", "AB", 8, {kExt, kEndKey, kExt, kDelKey, kEnter}, "AB", Ends::Enter},
    {"Backspace deletes left of the cursor", "ABC", 8, {kExt, kEndKey, kBs, kEnter}, "AB", Ends::Enter},
    {"Backspace at position 1 does nothing", "ABC", 8, {kBs, kEnter}, "ABC", Ends::Enter},
    {"Ctrl-A goes to the start of the word before", "ONE TWO", 10, {kExt, kEndKey, kCtrlA, 'X', kEnter}, "ONE XTWO",
     Ends::Enter},
    {"Ctrl-A twice reaches position 1", "ONE TWO", 10, {kExt, kEndKey, kCtrlA, kCtrlA, 'X', kEnter}, "XONE TWO",
     Ends::Enter},
    {"Ctrl-F goes to the next word", "ONE TWO", 10, {kCtrlF, 'X', kEnter}, "ONE XTWO", Ends::Enter},
    {"Ctrl-F on the last word goes past its end", "ONE TWO", 10, {kCtrlF, kCtrlF, 'X', kEnter}, "ONE TWOX",
     Ends::Enter},
    {"Ctrl-T on a word's first letter removes it and its blanks", "ONE TWO", 10, {kCtrlT, kEnter}, "TWO", Ends::Enter},
    {"Ctrl-T on the blank removes blank and the next word", "ONE TWO", 10,
     {kExt, kRightKey, kExt, kRightKey, kExt, kRightKey, kCtrlT, kEnter}, "ONE", Ends::Enter},
    {"Ctrl-T on a trailing blank removes only it", "AB ", 8, {kExt, kEndKey, kExt, kLeftKey, kCtrlT, kEnter}, "AB",
     Ends::Enter},
    {"Ctrl-T on a last letter keeps it", "AB", 8, {kExt, kRightKey, kCtrlT, kEnter}, "AB", Ends::Enter},
    {"Ctrl-Y empties the text", "ABC", 8, {kCtrlY, 'X', kEnter}, "X", Ends::Enter},
    {"Ctrl-U restores the initial text, cursor to 1", "ABC", 8, {kExt, kDelKey, kExt, kEndKey, kCtrlU, 'X', kEnter},
     "XABC", Ends::Enter},
    {"Ctrl-Q D goes to the end", "ABC", 8, {kCtrlQ, 'D', 'X', kEnter}, "ABCX", Ends::Enter},
    {"Ctrl-Q d (lower case) goes to the end", "ABC", 8, {kCtrlQ, 'd', 'X', kEnter}, "ABCX", Ends::Enter},
    {"Ctrl-Q Ctrl-D goes to the end", "ABC", 8, {kCtrlQ, kCtrlD, 'X', kEnter}, "ABCX", Ends::Enter},
    {"Ctrl-Q S goes to the start", "ABC", 8, {kExt, kEndKey, kCtrlQ, 's', 'X', kEnter}, "XABC", Ends::Enter},
    {"Ctrl-Q L restores and keeps the cursor", "ABCD", 8,
     {kExt, kRightKey, kExt, kRightKey, kExt, kDelKey, kCtrlQ, 'L', 'X', kEnter}, "ABXCD", Ends::Enter},
    {"Ctrl-Q L pulls the cursor back to the end", "AB", 8, {kExt, kEndKey, 'C', 'D', kCtrlQ, kCtrlL, 'X', kEnter},
     "ABX", Ends::Enter},
    {"Ctrl-Q Y deletes to the end", "ABCD", 8, {kExt, kRightKey, kCtrlQ, 'y', kEnter}, "A", Ends::Enter},
    {"Ctrl-Q with another key does nothing, and was the first key", "ABC", 8, {kCtrlQ, 'X', 'Z', kEnter}, "ZABC", Ends::Enter},
    {"Ctrl-Q with an extended key does nothing", "ABC", 8, {kCtrlQ, kExt, kUpKey, kEnter}, "ABC", Ends::Enter},
    {"Ctrl-K S accepts without a flag", "ABC", 8, {kExt, kEndKey, 'D', kCtrlK, 'S'}, "ABCD", Ends::Accept},
    {"Ctrl-K Ctrl-S accepts", "ABC", 8, {kExt, kEndKey, 'D', kCtrlK, kCtrlS}, "ABCD", Ends::Accept},
    {"Ctrl-K q cancels", "ABC", 8, {'Z', kCtrlK, 'q'}, "ABC", Ends::Cancel},
    {"Ctrl-K with another key does nothing", "ABC", 8, {kCtrlK, 'X', kEnter}, "ABC", Ends::Enter},
    {"Ctrl-Z accepts without a flag", "ABC", 8, {'Z', kCtrlZ}, "Z", Ends::Accept},
    {"Esc after changes returns the initial text", "ABC", 8, {'Z', 'Y', kEsc}, "ABC", Ends::Cancel},
    {"Up ends keeping the changes", "ABC", 8, {'Z', kExt, kUpKey}, "Z", Ends::Up},
    {"Down ends keeping the changes", "ABC", 8, {'Z', kExt, kDownKey}, "Z", Ends::Down},
    {"other control and function keys do nothing", "ABC", 8, {2, 3, 5, 31, kExt, kF1Key, kExt, kPgUpKey, kEnter},
     "ABC", Ends::Enter},
    {"a full field in insert mode takes no more", "", 3, {'A', 'B', 'C', 'D', kEnter}, "ABC", Ends::Enter},
    {"overwrite at the end of a full field ignores typing", "ABC", 3, {kExt, kEndKey, 'D', kEnter}, "ABC",
     Ends::Enter, true},
    {"an initial text longer than the field is cut", "ABCDEFGHIJ", 4, {kCtrlZ}, "ABCD", Ends::Accept},
};


class LineEditor : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // menu::editor is global and outlives a test, so an overwrite mode left on by an Ins key would
    // change the next one.
    menu::editor = menu::EditorState{};
    screen::openSection("SAVE ");
    screen::workWindow(false);
  }
};

TEST_F(LineEditor, EveryKeyOfTheTable) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.what);
    menu::editor = menu::EditorState{};
    menu::editor.overwrite = c.overwrite;
    menu::editor.upperCase = c.upperCase;
    scriptKeys(c.keys);
    screen::gotoXY(10, 3);
    const menu::EditResult got = menu::editField(c.initial, c.maxLen);
    EXPECT_EQ(got.text, c.result);
    EXPECT_EQ(keysLeft(), 0) << "the edit ended before its last key";
    // Comparing two booleans checks both directions: the expected ending must be reported and the
    // other endings must not.
    EXPECT_EQ(got.end == menu::EditEnd::enter, c.ends == Ends::Enter);
    EXPECT_EQ(got.end == menu::EditEnd::up, c.ends == Ends::Up);
    EXPECT_EQ(got.end == menu::EditEnd::down, c.ends == Ends::Down);
    EXPECT_EQ(got.cancelled(), c.ends == Ends::Cancel);
  }
}

// The field takes maxLen + 2 cells: for 8 characters, columns 39 to 48, with a blank at either end
// and the text in 40 to 47.
TEST_F(LineEditor, FieldAreaInBarColourFromTheCellAfterTheCursor) {
  // Dots in 0x07 reveal a write outside the field: columns 38 and 49 must still show them
  // afterwards.
  fillScreenImage('.', 0x07);
  screen::workWindow(false);
  screen::gotoXY(39, 3);  // screen row 11: the Save prompt's field
  scriptKeys({kEnter});
  menu::editField("QUILLORY", 8);
  EXPECT_EQ(screenText(11, 38, 49), ". QUILLORY .");
  EXPECT_TRUE(attrSpan(11, 39, 48, kBar));
  // Argument order differs between the helpers: screenAttr takes the column first, screenText and
  // attrSpan the row.
  EXPECT_EQ(screenAttr(38, 11), 0x07);
  EXPECT_EQ(screenAttr(49, 11), 0x07);
  EXPECT_EQ(screen::state.currentAttribute, kNormal);
  EXPECT_FALSE(platform::screenImage.cursorVisible);
}

TEST_F(LineEditor, TheFieldShowsTheTextAsLastDrawnWithTheCursorOnPos) {
  screen::gotoXY(39, 3);
  // Backspace shortens "ABC" to "AB", and the cell of the C has to be drawn blank. The cursor
  // belongs on position 3, column 40 + 3 - 1 = 42.
  scriptKeys({kExt, kEndKey, kBs, kCtrlZ});
  menu::editField("ABC", 8);
  EXPECT_EQ(screenText(11, 40, 48), "AB       ");
  EXPECT_EQ(imageCursorColumn(), 42);  // on pos 3, after "AB"
  EXPECT_EQ(imageCursorRow(), 11);
}

TEST_F(LineEditor, InsertAndOverwriteIndicatorAndCursorShapes) {
  screen::gotoXY(39, 3);
  // The script runs out at the key after Ins: the screen is read there.
  scriptKeys({kExt, kInsKey});
  // exitCodeOf lets the test go on after the script has run dry in mid-edit, with the screen image
  // and menu::editor as they were at that moment.
  EXPECT_EQ(exitCodeOf([] { menu::editField("ABC", 8); }), kKeysRanOut);
  EXPECT_EQ(screenText(7, 73, 76), " OVR");
  EXPECT_TRUE(attrSpan(7, 73, 76, kIndicator));
  EXPECT_EQ(platform::screenImage.cursorStyle, platform::CursorStyle::Block);
  EXPECT_TRUE(platform::screenImage.cursorVisible);
  EXPECT_EQ(imageCursorColumn(), 40) << "the indicator put the cursor back";
  EXPECT_EQ(imageCursorRow(), 11);

  scriptKeys({kExt, kInsKey});  // overwrite is kept from the last edit
  screen::workWindow(false);
  screen::gotoXY(39, 3);
  EXPECT_EQ(exitCodeOf([] { menu::editField("ABC", 8); }), kKeysRanOut);
  EXPECT_EQ(screenText(7, 73, 76), " INS");
  EXPECT_EQ(platform::screenImage.cursorStyle, platform::CursorStyle::Underline);
}

TEST_F(LineEditor, TheRuleIsPutBackWhenTheEditEnds) {
  screen::gotoXY(39, 3);
  scriptKeys({kExt, kInsKey, kEnter});
  menu::editField("ABC", 8);
  EXPECT_EQ(screenText(7, 72, 76), "\xC4\xC4\xC4\xC4\xC4");
  EXPECT_TRUE(attrSpan(7, 72, 76, kFrame));
  EXPECT_EQ(screenText(7, 77, 80), "    ");
  EXPECT_EQ(platform::screenImage.cursorStyle, platform::CursorStyle::Underline);
  EXPECT_FALSE(platform::screenImage.cursorVisible);
  EXPECT_TRUE(menu::editor.overwrite) << "the mode is kept for the next edit";
}

TEST_F(LineEditor, TheIndicatorLeavesAttributeAndCursorAlone) {
  screen::gotoXY(5, 6);
  // A colour of its own is set first, so that code putting back a fixed colour instead of the one
  // in force is noticed.
  screen::setAttribute(0x5A);
  menu::drawEditModeIndicator();
  EXPECT_EQ(screen::state.currentAttribute, 0x5A);
  EXPECT_EQ(screen::cursorColumn(), 5);
  EXPECT_EQ(screen::cursorRow(), 6);
  // The indicator sits on row 7, above the window, so drawing it must not leave a changed window
  // behind. With the top at 9, window row 3 is screen row 9 + 3 - 1 = 11, the row the other tests
  // read.
  EXPECT_EQ(screen::state.window.top, 9);
  menu::eraseEditModeIndicator();
  EXPECT_EQ(screen::state.currentAttribute, 0x5A);
  EXPECT_EQ(screen::cursorColumn(), 5);
}

}  // namespace
