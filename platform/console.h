// The console: the 80 x 25 screen image and its terminal backend.
//
// The drawing code (screen/) writes cells into screenImage, the way a
// DOS program writes video memory. The backend shows that image on the
// user's terminal with ncursesw, opened on /dev/tty with newterm so that
// standard output stays free for the listing. Without a usable terminal the
// console is headless: the image is still kept, nothing is shown.
//
// Drawing never sets the pace of a run: the terminal is brought up to date
// at most every kRefreshIntervalMs unless a refresh is forced, and it is
// forced before every step that may wait (a key read, a retry pause,
// writing the listing to standard output, closing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
// The smallest terminal used: 80 x 24 shows rows 1-24 of the screen.
constexpr int kMinimumRows = 24;
constexpr int kRefreshIntervalMs = 50;

enum class CursorStyle : uint8_t { Underline, Block };

struct ScreenImage {
  uint8_t chars[kScreenRows][kScreenColumns] = {};  // CP437 bytes
  uint8_t attrs[kScreenRows][kScreenColumns] = {};  // DOS text attributes
  int cursorColumn = 1;  // absolute, 1-based
  int cursorRow = 1;
  bool cursorVisible = true;
  CursorStyle cursorStyle = CursorStyle::Underline;
  uint32_t version = 0;  // bumped on every change
};
extern ScreenImage screenImage;

// Fills the image with blanks in `attribute` and homes its cursor.
void clearScreenImage(uint8_t attribute);
inline void touchScreenImage() { ++screenImage.version; }

enum class ConsoleMode { Batch, Interactive };

// Test seams: where the terminal is, its type, and a replacement keyboard.
struct ConsoleHooks {
  const char* ttyPath = "/dev/tty";
  const char* termType = nullptr;          // null: $TERM
  int (*readKey)(int timeoutMs) = nullptr;  // a DOS key byte or -1; replaces the terminal's keys
  int width = 0, height = 0;               // a terminal size for consoleSize (0: the real one)
};
extern ConsoleHooks consoleHooks;
void resetConsoleHooks();

// Opens the terminal. False means headless: no /dev/tty, TERM unusable, no
// cursor addressing, or a terminal smaller than 80 x 24 (it shows rows
// 1-24 of the screen). While it is open, message lines are deferred;
// SIGINT, SIGTERM and SIGHUP restore the terminal before the program dies,
// and so does exit(). On a terminal without an alternate screen the screen
// is cleared when it is given back.
bool consoleOpen(ConsoleMode mode);
bool consoleActive();

// Why the last consoleOpen found no terminal it could use: too small (and
// its size), or else none at all.
struct ConsoleRefusal {
  bool tooSmall = false;
  int width = 0, height = 0;
};
const ConsoleRefusal& consoleRefusal();

// The terminal's size in cells: the screen's 80 x 25 when headless, the
// hooks' size when a test sets one.
void consoleSize(int& width, int& height);

// A page of the terminal's own size, for what uses all of a terminal
// larger than the screen (the listing viewer): rows of CP437 text, each in
// one attribute. The screen image is drawn whole again on the next
// refresh. The last page is kept for tests, also when headless.
struct TextPage {
  int width = 0, height = 0;
  std::vector<std::string> text;  // one per row
  std::vector<uint8_t> attrs;     // one per row
};
void consoleShowPage(const TextPage& page);
const TextPage& consoleLastPage();

// A terminal capability without its padding marks ("$<2>"), for bytes
// written without tputs (in a signal handler).
std::string withoutPadding(const std::string& capability);

// Brings the terminal up to date with screenImage: at once when `force`,
// else only when kRefreshIntervalMs have passed since the last drawing.
void consoleRefresh(bool force);
// Run before the terminal is drawn: brings screenImage up to date with
// drawing that was put off.
extern void (*consoleBeforeDraw)();

// Called before any step that may wait (the retry pause): the terminal
// shows the final state.
void consoleFlushBeforeWait();

// Restores the terminal (cursor shape, modes, screen) and writes the
// deferred message lines to standard error. Safe to call more than once.
void consoleClose();

// Gives the terminal back for a child program: the screen released, the
// terminal in its normal mode (cursor shown, echo and line editing on), then
// cleared with `message` at the top left. consoleResume takes it again and
// draws the whole image. Both do nothing without a terminal.
void consoleSuspend(const char* message);
void consoleResume();
// The terminal's descriptor, or -1 when headless.
int consoleTerminalDescriptor();

// Waits up to timeoutMs for a key: -1 when none came, else a DOS key byte.
// A key without a character code gives 0 and the next call its scan code.
// Keys come from consoleHooks.readKey when set, else from the terminal;
// headless without a hook it only waits.
int consoleReadKey(int timeoutMs);

// True when consoleReadKey can deliver keys (a terminal or a test hook).
bool consoleHasKeyboard();

// Number of times the terminal was actually redrawn (tests of the
// throttle).
long consoleDrawCount();

// Rings the terminal's bell (a refused key); counted, for tests.
void consoleBell();
long consoleBellCount();

// The terminal colour number (curses numbering) of a DOS colour 0..7.
int terminalColourOfDos(int dosColour);

}  // namespace platform
