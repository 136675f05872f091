/*
 * Edits one line of text in a field on the screen, one key at a time. A LineEditor takes its place
 * from the cursor as it opens, then passes each key to handleKey, which changes the text and
 * cursor position in an Edit and draws no part of the field. The field is redrawn afterwards from
 * that state, until a key marks the edit done and the text and the way it ended go to the caller's
 * result. The insert or overwrite mode is shared by all edits and shown in the title line.
 */
#include "menu/editor.h"

#include <algorithm>

#include "menu/menuscreen.h"

#include "platform/ascii.h"
#include "platform/video.h"
#include "screen/keys.h"
#include "screen/screen.h"

namespace menu {

// Outlives a single edit: the mode Ins switches is not reset when a field opens.
EditorState editor;

namespace {

using screen::ColorRole;
using namespace screen::keys;

// One edit in progress; pos is 1-based, 1 .. length + 1.
struct Edit {
  std::string initialText;
  std::string text;
  int maxLen = 1;
  int x0 = 1;
  int row = 1;
  int pos = 1;
  // While set, a typed character replaces the whole text; any completed key, a cursor move too,
  // clears it, so later typing edits what is there.
  bool firstKey = true;
  uint8_t commandKey = 0;  // Ctrl-Q or Ctrl-K waiting for its second key
  bool done = false;
  EditEnd end = EditEnd::accepted;
  std::string shown;  // what the field shows now, padded to maxLen + 1
};

int length(const Edit& e) { return static_cast<int>(e.text.size()); }
char at(const Edit& e, int p) { return e.text[static_cast<size_t>(p - 1)]; }
void deleteAtCursor(Edit& e) {
  if (e.pos <= length(e)) e.text.erase(static_cast<size_t>(e.pos - 1), 1);
}
// Looks at p - 1 as well, so p must be from 2 to the text's length; the word moves test their
// bounds before calling it.
bool wordStartsAt(const Edit& e, int p) { return at(e, p) != ' ' && at(e, p - 1) == ' '; }

// Draws in the current attribute and sets none. The padding to maxLen + 1 blanks cells that
// deleted characters leave behind and gives the cursor a cell after a full text. An unchanged
// field is not written again.
void drawField(Edit& e) {
  std::string padded = e.text;
  padded.resize(static_cast<size_t>(e.maxLen) + 1, ' ');
  if (padded == e.shown) return;
  screen::hideCursor();
  screen::gotoXY(e.x0, e.row);
  screen::writeClipped(padded);
  screen::showCursor();
  e.shown = padded;
}

void wordLeft(Edit& e) {
  if (e.pos <= 1) return;
  do --e.pos;
  while (e.pos > 1 && !wordStartsAt(e, e.pos));
}

void wordRight(Edit& e) {
  if (e.pos > length(e)) return;
  do ++e.pos;
  while (e.pos <= length(e) && !wordStartsAt(e, e.pos));
}

// Takes the rest of the word and the spaces after it: "one two" with the cursor on "o" becomes
// "two".
void deleteWord(Edit& e) {
  if (e.pos < length(e)) {
    deleteAtCursor(e);
    while (e.pos <= length(e) && at(e, e.pos) != ' ') deleteAtCursor(e);
  }
  while (e.pos <= length(e) && at(e, e.pos) == ' ') deleteAtCursor(e);
}

void typeCharacter(Edit& e, uint8_t c) {
  if (e.pos > e.maxLen) return;
  // Overwriting removes the old character first, which makes room in a full field; when inserting,
  // a full field drops the key. At the end of the text nothing is removed and the character is
  // appended.
  if (editor.overwrite) deleteAtCursor(e);
  if (editor.upperCase) c = static_cast<uint8_t>(platform::upperAscii(static_cast<char>(c)));
  if (e.firstKey) e.text.clear();
  if (length(e) < e.maxLen) {
    e.text.insert(static_cast<size_t>(e.pos - 1), 1, static_cast<char>(c));
    ++e.pos;
  }
}

// The second key of Ctrl-Q and Ctrl-K: a letter in either case, with or
// without Ctrl. 0 for a key that names no letter.
uint8_t secondKeyLetter(Key key) {
  if (key.extended()) return 0;
  const uint8_t k = key.code;
  // Control codes 1 to 26 map to A to Z: Ctrl-D is 4, so 'A' + 3 gives 'D'.
  if (k >= 1 && k <= 26) return static_cast<uint8_t>('A' + k - 1);
  return static_cast<uint8_t>(platform::upperAscii(static_cast<char>(k)));
}

void quickCommand(Edit& e, uint8_t letter) {
  switch (letter) {
    case 'D': e.pos = length(e) + 1; break;
    case 'S': e.pos = 1; break;
    case 'L':
      e.text = e.initialText;
      // The cursor stays where it was unless the restored text is shorter; then it moves back to
      // just after its end.
      if (e.pos > length(e) + 1) e.pos = length(e) + 1;
      break;
    case 'Y': e.text.erase(static_cast<size_t>(e.pos - 1)); break;
    default: break;
  }
}

// Ends the edit.
void finish(Edit& e, EditEnd end) {
  e.done = true;
  e.end = end;
}

void blockCommand(Edit& e, uint8_t letter) {
  switch (letter) {
    case 'S': finish(e, EditEnd::accepted); break;
    case 'Q': finish(e, EditEnd::cancelled); break;
    default: break;
  }
}

void extendedKey(Edit& e, uint8_t scan) {
  switch (scan) {
    case kHome: e.pos = 1; break;
    case kEnd: e.pos = length(e) + 1; break;
    case kLeft:
      if (e.pos > 1) --e.pos;
      break;
    case kRight:
      if (e.pos <= length(e)) ++e.pos;
      break;
    case kUp: finish(e, EditEnd::up); break;
    case kDown: finish(e, EditEnd::down); break;
    case kIns:
      editor.overwrite = !editor.overwrite;
      drawEditModeIndicator();
      break;
    case kDel: deleteAtCursor(e); break;
    default: break;
  }
}

// A key of the edit; Ctrl-Q and Ctrl-K wait for their second key.
void handleKey(Edit& e, Key k) {
  if (e.commandKey != 0) {
    const uint8_t letter = secondKeyLetter(k);
    if (e.commandKey == kCtrlQ) quickCommand(e, letter);
    if (e.commandKey == kCtrlK) blockCommand(e, letter);
    // Cleared whatever the second key was, so an unknown one is swallowed and not typed.
    e.commandKey = 0;
    return;
  }
  const uint8_t key = k.code;
  switch (key) {
    case kExtended: extendedKey(e, k.scan); break;
    case kCtrlS: extendedKey(e, kLeft); break;
    case kCtrlD: extendedKey(e, kRight); break;
    case kCtrlG: deleteAtCursor(e); break;
    case kCtrlH:
      if (e.pos > 1) {
        --e.pos;
        deleteAtCursor(e);
      }
      break;
    case kCtrlA: wordLeft(e); break;
    case kCtrlF: wordRight(e); break;
    case kCtrlT: deleteWord(e); break;
    case kCtrlY:
      e.text.clear();
      e.pos = 1;
      break;
    case kCtrlU:
      e.text = e.initialText;
      e.pos = 1;
      break;
    case kCtrlQ:
    case kCtrlK:
      e.commandKey = key;
      break;
    case kEnter: finish(e, EditEnd::enter); break;
    case kCtrlZ: finish(e, EditEnd::accepted); break;
    case kEsc: finish(e, EditEnd::cancelled); break;
    default:
      // Codes from 32 up are text, those above 127 included; unhandled control codes are ignored.
      if (key >= 32) typeCharacter(e, key);
      break;
  }
}

// Runs `draw` in the title line and puts the cursor, the work window and
// the attribute back as they were.
template <typename Draw>
void drawInTitleLine(Draw draw) {
  int column = screen::cursorColumn();
  int row = screen::cursorRow();
  // Kept because `draw` changes the colour, and the field is next drawn in whatever attribute is
  // current.
  uint8_t attribute = screen::state.currentAttribute;
  screen::titleLine();
  draw();
  screen::workWindow(false);
  screen::gotoXY(column, row);
  screen::setAttribute(attribute);
}

}  // namespace

void drawEditModeIndicator() {
  drawInTitleLine([] {
    screen::gotoXY(73, 1);
    screen::useColor(ColorRole::indicator);
    screen::writeText(editor.overwrite ? " OVR" : " INS");
    platform::setCursorShape(editor.overwrite ? platform::blockCursor : platform::normalCursor);
  });
}

void eraseEditModeIndicator() {
  drawInTitleLine([] {
    // Five cells from column 72 cover the indicator's four, 73 to 76.
    screen::gotoXY(72, 1);
    screen::useColor(ColorRole::frame);
    screen::writeText("\xC4\xC4\xC4\xC4\xC4");
  });
}

namespace {

// The line editor as a screen of the menu's loop: its result goes to
// `result` as it closes.
struct LineEditor : MenuScreen {
  Edit e;
  EditResult& result;

  LineEditor(const std::string& initial, int maxLen, EditResult& out) : result(out) {
    e.initialText = initial;
    // A limit of 0 becomes 1, and 300 becomes 255.
    e.maxLen = std::max(1, std::min(maxLen, 255));
  }

  void showCursorAt() {
    drawField(e);
    screen::gotoXY(e.x0 + e.pos - 1, e.row);
  }

  Step open() override {
    screen::showCursor();
    drawEditModeIndicator();
    e.text = e.initialText;
    if (length(e) > e.maxLen) e.text.resize(static_cast<size_t>(e.maxLen));
    screen::useColor(ColorRole::bar);
    // One column right of the cursor, leaving the blank cell before the text.
    e.x0 = screen::cursorColumn() + 1;
    e.row = screen::cursorRow();
    // The field's area reaches from one cell before the text to one after
    // the longest text.
    screen::gotoXY(e.x0 - 1, e.row);
    screen::writeClipped(std::string(static_cast<size_t>(e.maxLen) + 2, ' '));
    screen::gotoXY(e.x0, e.row);
    screen::writeClipped(e.text + " ");
    // Records what was just written, so the first drawField finds nothing to change.
    e.shown = e.text + " ";
    e.shown.resize(static_cast<size_t>(e.maxLen) + 1, ' ');
    showCursorAt();
    return Step::stayHere();
  }

  Step onKey(Key key) override {
    // Read before handleKey, which clears commandKey on the second key; this tells a prefix just
    // pressed from one just completed.
    const bool secondKey = e.commandKey != 0;
    handleKey(e, key);
    if (!secondKey && e.commandKey != 0) return Step::stayHere();  // the field stands until the second key
    e.firstKey = false;
    if (!e.done) {
      showCursorAt();
      return Step::stayHere();
    }
    screen::useColor(ColorRole::normal);
    // The caller gets the initial text as it was given, even where open() cut it to fit.
    if (e.end == EditEnd::cancelled) e.text = e.initialText;
    eraseEditModeIndicator();
    platform::setCursorShape(platform::normalCursor);
    screen::hideCursor();
    result = {e.text, e.end};
    return Step::closeThis();
  }
};

}  // namespace

// The screen keeps a reference to `result` and writes it as it closes, so `result` must outlive
// the screen.
std::unique_ptr<MenuScreen> lineEditorScreen(const std::string& initial, int maxLen, EditResult& result) {
  return std::make_unique<LineEditor>(initial, maxLen, result);
}

EditResult editField(const std::string& initial, int maxLen) {
  EditResult result;
  runScreens(lineEditorScreen(initial, maxLen, result));
  return result;
}

}  // namespace menu
