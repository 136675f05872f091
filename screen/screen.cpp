/*
 * Turns window-relative writing into character and attribute cells of platform::screenImage. The
 * shared state holds the window, the cursor, the current attribute and the palette; positions
 * count from 1 and become zero-based indexes when a cell is written. A painting can be put off
 * with deferDrawing, and the public primitives call settleScreen before they read or change the
 * state, so that drawing keeps its order. waitKey closes the loop: while it waits it watches the
 * terminal's size, swallows keys while the too-small page shows, and takes away a text held by
 * sayUntilNextKey once a key arrives.
 */
#include "screen/screen.h"

#include <cstring>
#include <string>

#include "platform/codes.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "platform/video.h"

namespace screen {

ScreenState state;

namespace {

using platform::screenImage;

// The prompt line under a text of sayUntilNextKey, and the text's cells.
struct HeldPromptLine {
  // The saved cells below have meaning only while this is true.
  bool held = false;
  // The row as it was before the first held text, put back on release.
  uint8_t chars[platform::kScreenColumns], attrs[platform::kScreenColumns];
  // The row as it looked with the text on it, compared on release to find out whether something
  // else was drawn there since.
  uint8_t shownChars[platform::kScreenColumns], shownAttrs[platform::kScreenColumns];
};
HeldPromptLine heldPromptLine;
// The size the too-small page was shown for; 0 x 0 while the screen shows.
struct TooSmall {
  int width = 0, height = 0;
};
TooSmall tooSmall;

// The prompt line's row: its window, and the row a text of sayUntilNextKey
// holds.
constexpr int kPromptRow = 8;

// Syncs the image's cursor with the model (absolute position).
void placeCursor() {
  // Window edge and cursor both count from 1, hence the -1: in a window whose top is row 9, cursor
  // row 1 is screen row 9.
  screenImage.cursorColumn = state.window.left + state.cursorX - 1;
  screenImage.cursorRow = state.window.top + state.cursorY - 1;
  platform::touchScreenImage();
}

// Both edges belong to the window, so rows 9 to 23 make a height of 15.
int windowWidth() { return state.window.right - state.window.left + 1; }
int windowHeight() { return state.window.bottom - state.window.top + 1; }

// Takes absolute columns and rows counted from 1, both ends included; the blanks get the current
// attribute, so callers choose the colour first.
void fillRow(int absRow, int fromCol, int toCol) {
  for (int c = fromCol; c <= toCol; ++c) {
    screenImage.chars[absRow - 1][c - 1] = ' ';
    screenImage.attrs[absRow - 1][c - 1] = state.currentAttribute;
  }
}

// Row r counts from 1, so index r is the row below it and index r - 1 its target. Columns outside
// the window stay put, and a window of one row is simply blanked.
void scrollWindowUp() {
  const Window& w = state.window;
  int width = windowWidth();
  for (int r = w.top; r < w.bottom; ++r) {
    std::memmove(&screenImage.chars[r - 1][w.left - 1], &screenImage.chars[r][w.left - 1], width);
    std::memmove(&screenImage.attrs[r - 1][w.left - 1], &screenImage.attrs[r][w.left - 1], width);
  }
  fillRow(w.bottom, w.left, w.right);
}

void nextRow() {
  state.cursorX = 1;
  if (state.cursorY < windowHeight())
    ++state.cursorY;
  else
    scrollWindowUp();
}

// The wrap happens as soon as the last column is filled, not at the next character, so a character
// in the bottom right cell scrolls the window at once. The image's cursor is left to the caller,
// who calls placeCursor after the last character.
void putChar(uint8_t ch) {
  int col = state.window.left + state.cursorX - 1;
  int row = state.window.top + state.cursorY - 1;
  screenImage.chars[row - 1][col - 1] = ch;
  screenImage.attrs[row - 1][col - 1] = state.currentAttribute;
  if (state.cursorX < windowWidth())
    ++state.cursorX;
  else
    nextRow();
}

}  // namespace

void (*deferredDrawing)(void* context) = nullptr;

namespace {
void* deferredContext = nullptr;
}  // namespace

// A different painting still pending is run first, so it is not lost; asking again for the same
// pair leaves one painting to do. `context` must stay valid until the painting has run.
void deferDrawing(void (*paint)(void* context), void* context) {
  if (deferredDrawing && (deferredDrawing != paint || deferredContext != context)) runDeferredDrawing();
  deferredDrawing = paint;
  deferredContext = context;
  platform::consoleBeforeDraw = settleScreen;
}

// The pair is cleared before the call and not touched after it, so a painter may itself defer a
// new drawing.
void runDeferredDrawing() {
  void (*paint)(void*) = deferredDrawing;
  void* context = deferredContext;
  deferredDrawing = nullptr;  // the painting itself uses the primitives
  deferredContext = nullptr;
  if (paint) paint(context);
}

// Lets the owner of `context` have its pending painting done, for instance before the data goes
// away; another owner's painting stays pending.
void settleDrawingOf(const void* context) {
  if (deferredDrawing && deferredContext == context) runDeferredDrawing();
}

// Pending drawing is settled first, so that it is wiped with the old contents instead of appearing
// on the fresh screen. The palette goes back to its defaults too, being part of the state.
void resetScreen() {
  settleScreen();
  state = ScreenState{};
  heldPromptLine.held = false;
  tooSmall = {};
  platform::clearScreenImage(state.currentAttribute);
  placeCursor();
}

// Cells already drawn and the current attribute keep their old colours; the new ones take effect
// from the next useColor.
void setPaletteFromHost(const uint8_t hostColours[8]) {
  settleScreen();
  UiPalette& p = state.palette;
  p.normalColor = hostColours[0];
  p.barColor = static_cast<uint8_t>(hostColours[1] & 0x7F);  // never blinking
  p.valueColor = hostColours[2];
  p.frameColor = hostColours[3];
  p.accentColor = hostColours[4];
  p.warningColor = hostColours[5];
  p.indicatorColor = hostColours[6];
  p.menuTextColor = hostColours[7];
}

uint8_t roleAttribute(ColorRole role) {
  const UiPalette& p = state.palette;
  switch (role) {
    case ColorRole::normal: return p.normalColor;
    case ColorRole::bar: return p.barColor;
    case ColorRole::value: return p.valueColor;
    case ColorRole::frame: return p.frameColor;
    case ColorRole::accent: return p.accentColor;
    case ColorRole::warning: return p.warningColor;
    case ColorRole::indicator: return p.indicatorColor;
    case ColorRole::menuText: return p.menuTextColor;
  }
  return p.normalColor;
}

void useColor(ColorRole role) {
  settleScreen();
  state.currentAttribute = roleAttribute(role);
}

void setAttribute(uint8_t attribute) {
  settleScreen();
  state.currentAttribute = attribute;
}

// A window that is inverted or leaves the screen is ignored, and the old window and cursor stay. A
// valid one puts the cursor at its top left corner without changing cells or attribute.
void setWindow(int left, int top, int right, int bottom) {
  settleScreen();
  if (left < 1 || top < 1 || right > platform::kScreenColumns || bottom > platform::kScreenRows || left > right ||
      top > bottom)
    return;
  state.window = {left, top, right, bottom};
  state.cursorX = 1;
  state.cursorY = 1;
  placeCursor();
}

// Relative to the window; a position outside it leaves the cursor where it was.
void gotoXY(int column, int row) {
  settleScreen();
  if (column < 1 || row < 1 || column > windowWidth() || row > windowHeight()) return;
  state.cursorX = column;
  state.cursorY = row;
  placeCursor();
}

int cursorColumn() {
  settleScreen();
  return state.cursorX;
}
int cursorRow() {
  settleScreen();
  return state.cursorY;
}

void writeChar(uint8_t ch) {
  settleScreen();
  putChar(ch);
  placeCursor();
}

void writeText(std::string_view text) {
  settleScreen();
  // Text that ends before the window's right edge goes into the row at
  // once; only text that reaches the edge needs the wrap and scroll rules.
  if (static_cast<int>(text.size()) < windowWidth() - state.cursorX + 1) {
    // With the cursor at column 70 of 80 there is room for 11 characters: 10 take this path and
    // leave the cursor at column 80, while 11 would have to wrap.
    int col = state.window.left + state.cursorX - 1;
    int row = state.window.top + state.cursorY - 1;
    std::memcpy(&screenImage.chars[row - 1][col - 1], text.data(), text.size());
    std::memset(&screenImage.attrs[row - 1][col - 1], state.currentAttribute, text.size());
    state.cursorX += static_cast<int>(text.size());
    placeCursor();
    return;
  }
  for (char ch : text) putChar(static_cast<uint8_t>(ch));
  placeCursor();
}

void lineEnd() {
  settleScreen();
  nextRow();
  placeCursor();
}

// A text that exactly fills the row has already wrapped when nextRow runs, so an empty row follows
// it.
void writeLine(std::string_view text) {
  settleScreen();
  for (char ch : text) putChar(static_cast<uint8_t>(ch));
  nextRow();
  placeCursor();
}

// True means that the last column was filled, which includes a text that fits exactly.
bool writeClipped(std::string_view text) {
  settleScreen();
  size_t room = static_cast<size_t>(windowWidth() - state.cursorX + 1);
  if (text.size() < room) {
    writeText(text);
    return false;
  }
  // Filling the last column would move the cursor to the next row (and
  // could scroll): write the cells directly and leave the cursor on the
  // last column.
  int row = state.window.top + state.cursorY - 1;
  for (size_t i = 0; i < room; ++i) {
    int col = state.window.left + state.cursorX - 1 + static_cast<int>(i);
    screenImage.chars[row - 1][col - 1] = static_cast<uint8_t>(text[i]);
    screenImage.attrs[row - 1][col - 1] = state.currentAttribute;
  }
  state.cursorX = windowWidth();
  placeCursor();
  return true;
}

void clearWindow() {
  settleScreen();
  for (int r = state.window.top; r <= state.window.bottom; ++r) fillRow(r, state.window.left, state.window.right);
  state.cursorX = 1;
  state.cursorY = 1;
  placeCursor();
}

// The cursor does not move, so marking the image as changed is enough.
void clearToLineEnd() {
  settleScreen();
  fillRow(state.window.top + state.cursorY - 1, state.window.left + state.cursorX - 1, state.window.right);
  platform::touchScreenImage();
}

void fullScreen() { setWindow(1, 1, 80, 25); }

void lowerArea(bool clear) {
  fullScreen();
  setWindow(1, kSettingsPanelRow, 80, 25);
  useColor(ColorRole::normal);
  if (clear) clearWindow();
}

void workWindow(bool clear) {
  fullScreen();
  setWindow(1, 9, 80, 23);
  useColor(ColorRole::normal);
  if (clear) clearWindow();
}

// The window is a single row: filling its last column scrolls the text away, so what is written
// here must stop short of column 80 or go through writeClipped.
void promptLine() {
  fullScreen();
  setWindow(1, kPromptRow, 80, kPromptRow);
  useColor(ColorRole::normal);
  clearWindow();
}

void titleLine() {
  fullScreen();
  setWindow(1, 7, 80, 7);
  useColor(ColorRole::normal);
}

// The rule ends at column 76 whatever the title's length: 8 characters take columns 4 to 11, and
// 65 rule characters take 12 to 76. The length test keeps the unsigned subtraction from wrapping.
void drawSectionTitle(std::string_view title) {
  gotoXY(4, cursorRow());
  useColor(ColorRole::value);
  writeText(title);
  useColor(ColorRole::frame);
  if (title.size() <= 72) writeText(std::string(73 - title.size(), '\xC4'));
}

void openSection(std::string_view title) {
  fullScreen();
  titleLine();
  drawSectionTitle(title);
  useColor(ColorRole::normal);
  workWindow(false);
}

// Ten characters start at column 34. From 78 characters on the column would be below 1, so gotoXY
// ignores it and the cursor stays.
void centreCursor(std::string_view text) {
  gotoXY(39 - static_cast<int>(text.size() / 2), cursorRow());
}

// The brackets are drawn in the accent colour and the text between them in the menu text colour. A
// '<' inside a pair, or a '>' outside one, is drawn as ordinary text.
void drawPromptLine(std::string_view text) {
  promptLine();
  bool inside = false;
  for (char ch : text) {
    if (!inside && ch == '<') {
      useColor(ColorRole::accent);
      writeChar('<');
      inside = true;
    } else if (inside && ch == '>') {
      useColor(ColorRole::accent);
      writeChar('>');
      inside = false;
    } else {
      useColor(inside ? ColorRole::menuText : ColorRole::normal);
      writeChar(static_cast<uint8_t>(ch));
    }
  }
}

void showCursor() { platform::setCursorVisible(true); }
void hideCursor() { platform::setCursorVisible(false); }

namespace {

void releasePromptLine() {
  HeldPromptLine& h = heldPromptLine;
  if (!h.held) return;
  h.held = false;
  // Pending drawing must land before the comparison, so that it counts as drawn over the text.
  settleScreen();
  uint8_t* chars = platform::screenImage.chars[kPromptRow - 1];
  uint8_t* attrs = platform::screenImage.attrs[kPromptRow - 1];
  if (std::memcmp(chars, h.shownChars, sizeof h.shownChars) != 0 ||
      std::memcmp(attrs, h.shownAttrs, sizeof h.shownAttrs) != 0) {
    return;  // drawn over: what is there now stays
  }
  std::memcpy(chars, h.chars, sizeof h.chars);
  std::memcpy(attrs, h.attrs, sizeof h.attrs);
  platform::touchScreenImage();
}

}  // namespace

void sayUntilNextKey(std::string_view text) {
  settleScreen();
  HeldPromptLine& h = heldPromptLine;
  // A text said while another is held replaces it over the same row.
  if (!h.held) {
    // Saved for the first text only; saving again would keep that text as the row to put back.
    std::memcpy(h.chars, platform::screenImage.chars[kPromptRow - 1], sizeof h.chars);
    std::memcpy(h.attrs, platform::screenImage.attrs[kPromptRow - 1], sizeof h.attrs);
  }
  // promptLine changes the window, cursor and attribute, and the caller's must be unchanged
  // afterwards.
  const ScreenState saved = state;
  promptLine();
  gotoXY(2, 1);
  writeClipped(text);
  std::memcpy(h.shownChars, platform::screenImage.chars[kPromptRow - 1], sizeof h.shownChars);
  std::memcpy(h.shownAttrs, platform::screenImage.attrs[kPromptRow - 1], sizeof h.shownAttrs);
  h.held = true;
  restoreWritingPlace(saved);
  placeCursor();
}

// The palette is left alone, and the image's cursor is not synced: the caller follows with
// placeCursor.
void restoreWritingPlace(const ScreenState& saved) {
  state.window = saved.window;
  state.cursorX = saved.cursorX;
  state.cursorY = saved.cursorY;
  state.currentAttribute = saved.currentAttribute;
}

namespace {

// The page has the terminal's own size rather than the screen's, and leaves screenImage untouched,
// so the screen can be shown again later.
void showTooSmallPage(int width, int height) {
  platform::TextPage page;
  page.width = width;
  page.height = height;
  page.text.assign(static_cast<size_t>(height), std::string());
  page.attrs.assign(static_cast<size_t>(height), roleAttribute(ColorRole::normal));
  const std::string text = tooSmallText(width, height);
  const size_t cut = text.find('\n');
  const std::string rows[2] = {text.substr(0, cut), text.substr(cut + 1)};
  // Centres the two rows: a height of 10 gives indexes 4 and 5. With a single row only the first
  // text is shown, and a text wider than the terminal is cut.
  const int first = height >= 2 ? (height - 2) / 2 : 0;
  for (int i = 0; i < 2 && first + i < height; ++i) {
    std::string row = rows[i].substr(0, static_cast<size_t>(width));
    row.insert(0, static_cast<size_t>((width - static_cast<int>(row.size())) / 2), ' ');
    page.text[static_cast<size_t>(first + i)] = row;
    page.attrs[static_cast<size_t>(first + i)] = roleAttribute(i == 0 ? ColorRole::warning : ColorRole::normal);
  }
  platform::consoleShowPage(page);
}

}  // namespace

// The line break separates the two rows that showTooSmallPage splits.
std::string tooSmallText(int width, int height) {
  return "Terminal too small: " + std::to_string(width) + " x " + std::to_string(height) + "\nThe menu needs " +
         std::to_string(platform::kScreenColumns) + " x " + std::to_string(platform::kMinimumRows);
}

bool watchTerminalSize() {
  int width = 0, height = 0;
  platform::consoleSize(width, height);
  const bool small = width < platform::kScreenColumns || height < platform::kMinimumRows;
  if (small) {
    // Shown again at every new size: the console draws the screen itself
    // after a resize.
    if (width != tooSmall.width || height != tooSmall.height) showTooSmallPage(width, height);
    // A width other than 0 also tells waitKey that the page is covering the screen.
    tooSmall = {width, height};
  } else if (tooSmall.width != 0) {
    tooSmall = {};
    // The page covered the screen: it is drawn whole at the next refresh.
    settleScreen();
    platform::touchScreenImage();
  }
  return small;
}

uint8_t waitKey() {
  if (!platform::consoleHasKeyboard()) {
    platform::writeMessageLine("Quillory needs a terminal for the set-up menu.");
    platform::stopProgram(platform::kExitUsage);
  }
  for (;;) {
    // The read blocks for up to a second: the time slice goes back to the
    // system while no key is pending.
    int key = platform::consoleReadKey(1000);
    // Negative means no key came within the second; this is when the size is checked.
    if (key < 0) {
      watchTerminalSize();
    } else if (tooSmall.width != 0) {
      if (key == 0) platform::consoleReadKey(0);  // its scan code goes too
    } else {
      // An extended key takes two calls, and the held text already goes at its first byte, the 0.
      releasePromptLine();
      return static_cast<uint8_t>(key);
    }
  }
}

}  // namespace screen
