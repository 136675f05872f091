// Screen and window primitives: the console model every drawing operation
// relies on.
//
// The screen is 80 x 25 cells of (CP437 byte, attribute), positions are
// (column, row), 1-based. There is always one current window, given in
// absolute coordinates; the cursor is relative to it. Text wraps at the
// window's right edge and scrolls the window when it passes the bottom
// row. Every written or cleared cell takes currentAttribute. The cells live
// in platform::screenImage, which the console shows on the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace screen {

// The eight colour roles, each one attribute byte.
struct UiPalette {
  uint8_t normalColor = 0x07;
  uint8_t barColor = 0x70;
  uint8_t valueColor = 0x0F;
  uint8_t frameColor = 0x07;
  uint8_t accentColor = 0x0E;
  uint8_t warningColor = 0x0C;
  uint8_t indicatorColor = 0x0F;
  uint8_t menuTextColor = 0x07;
};

enum class ColorRole : uint8_t { normal, bar, value, frame, accent, warning, indicator, menuText };

struct Window {
  int left = 1, top = 1, right = 80, bottom = 25;
};

// The rows of the run display's two panel title lines: "Settings " (the
// panel below it to row 19) and "Status " (the status rows 21-24).
constexpr int kSettingsPanelRow = 5;
constexpr int kStatusPanelRow = 20;

struct ScreenState {
  Window window;
  int cursorX = 1;  // relative to the window
  int cursorY = 1;
  uint8_t currentAttribute = 0x07;
  uint8_t startupAttribute = 0x07;
  UiPalette palette;
};
extern ScreenState state;

// Puts back where text goes: the window, the cursor in it and the colour
// of `saved` (a state taken before drawing elsewhere, such as the prompt
// line); the palette stays.
void restoreWritingPlace(const ScreenState& saved);

// Drawing put off by its caller: the status rows a listing updates for
// every file are painted only when the screen is next used or shown. Every
// primitive below, and the console before it draws, first runs what was
// put off (settleScreen), so nobody can tell the difference. `paint` must
// draw with these primitives and depend on nothing that changes without
// them. `context` is handed to `paint`; its owner paints what it put off
// before it goes (settleDrawingOf), so nothing points at it afterwards.
extern void (*deferredDrawing)(void* context);
void deferDrawing(void (*paint)(void* context), void* context);
void runDeferredDrawing();
inline void settleScreen() {
  if (deferredDrawing) runDeferredDrawing();
}
// Runs what was put off when it was put off with `context`.
void settleDrawingOf(const void* context);

// Blank screen in attribute 7, full-screen window, default palette.
void resetScreen();

// The palette from the host's eight colour bytes (entries 1..8).
void setPaletteFromHost(const uint8_t hostColours[8]);

uint8_t roleAttribute(ColorRole role);
void useColor(ColorRole role);
void setAttribute(uint8_t attribute);  // only for startupAttribute and save/restore

// Window and cursor. An invalid window is ignored; a position outside the
// current window is ignored.
void setWindow(int left, int top, int right, int bottom);
void gotoXY(int column, int row);
int cursorColumn();
int cursorRow();

// Writing: every byte is a glyph; lineEnd() is the only line break.
void writeChar(uint8_t ch);
void writeText(std::string_view text);
void lineEnd();
void writeLine(std::string_view text);  // text, then a line end
// Writes at most as many characters as fit before the window's right edge,
// never moving to the next row. True when the text reached the edge (the
// cursor then stays on the last column, on the last character written).
bool writeClipped(std::string_view text);

void clearWindow();       // blanks, cursor home
void clearToLineEnd();    // cursor stays

// The regions.
void fullScreen();
void lowerArea(bool clear);
void workWindow(bool clear);
void promptLine();
void titleLine();

void drawSectionTitle(std::string_view title);
void openSection(std::string_view title);
void centreCursor(std::string_view text);
void drawPromptLine(std::string_view text);

void showCursor();
void hideCursor();

// What was just done, said on the prompt line (row 8) in its colours until
// the next key: that key is read and acts as always, and the row is put
// back as it was (unless something was drawn over the text meanwhile). The
// window, cursor and colour stay as they were.
void sayUntilNextKey(std::string_view text);

// Waits for a key without spinning (each wait blocks on the keyboard with a
// timeout) and returns one key byte; an extended key gives 0, then its scan
// code. With no keyboard at all the program stops (exit code 64). While the
// terminal is too small for the screen (see watchTerminalSize) the keys
// typed are dropped: nobody can see what they would act on.
uint8_t waitKey();

// The terminal's size against the screen's 80 x 24: below it, the
// terminal shows "Terminal too small" and the size it has and needs in
// place of the cut-off screen; once it is large enough again the screen is
// drawn whole as it stands. True while it is too small. The key wait calls
// it whenever no key came (a resize ends a wait at once); the menu's loop
// calls it before each key. A hang-up ends the program in the console's
// key read, whatever waits.
bool watchTerminalSize();

// The two rows the too-small terminal shows, for a terminal of
// `width` x `height`.
std::string tooSmallText(int width, int height);

}  // namespace screen
