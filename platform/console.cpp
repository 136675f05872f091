#include "platform/console.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <fcntl.h>
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/codes.h"
#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "platform/services.h"
#include "platform/standardstreams.h"

namespace platform {

ScreenImage screenImage;
ConsoleHooks consoleHooks;

void resetConsoleHooks() { consoleHooks = ConsoleHooks{}; }

void clearScreenImage(uint8_t attribute) {
  std::memset(screenImage.chars, ' ', sizeof screenImage.chars);
  std::memset(screenImage.attrs, attribute, sizeof screenImage.attrs);
  screenImage.cursorColumn = 1;
  screenImage.cursorRow = 1;
  touchScreenImage();
}

int terminalColourOfDos(int dosColour) {
  // DOS orders blue, green, red; ANSI orders red, green, blue.
  static const int map[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                             COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return map[dosColour & 7];
}

namespace {

enum class ColourDepth { None, Eight, Sixteen };

struct ConsoleState {
  bool active = false;
  bool closing = false;
  bool suspended = false;  // the terminal is lent to a child program
  ConsoleMode mode = ConsoleMode::Batch;
  SCREEN* term = nullptr;
  FILE* tty = nullptr;
  int fd = -1;
  bool utf8 = false;
  ColourDepth depth = ColourDepth::None;
  short pairOf[8][16] = {};  // lazily allocated colour pairs, 0 = none yet
  int nextPair = 1;
  std::string cursorStyleCap;  // Ss
  std::string cursorResetCap;  // Se
  bool styleSent = false;
  CursorStyle sentStyle = CursorStyle::Underline;
  int shownVisible = -1;
  bool shadowValid = false;
  uint8_t shadowChars[kScreenRows][kScreenColumns] = {};
  uint8_t shadowAttrs[kScreenRows][kScreenColumns] = {};
  uint32_t drawnVersion = 0;
  uint64_t lastDrawMs = 0;
  bool drawnOnce = false;
  long drawCount = 0;
  int pendingScanCode = -1;
  bool atexitRegistered = false;
  // What a signal handler writes and sets to give the terminal back: made
  // before the handler may need them, since it may call nothing that
  // allocates.
  std::string signalRestoreBytes;
  struct termios shellModes {};
  bool shellModesKnown = false;
  // A terminal without an alternate screen (linux, vt100; GNU screen,
  // which ignores it unless told) keeps what was drawn after the program
  // ends: the screen is cleared on the way out. Where the alternate screen
  // works, clearing it before leaving it changes nothing one can see.
  // The menu is cleared away; a batch run's display stays as its last
  // picture there, the run's summary.
  bool alternateScreen = false;
  bool clearMenu = false;
  std::string clearBytes;  // home and clear to the end, without padding marks
  bool pageShown = false;  // the terminal shows a page, not the image
};
ConsoleState con;

ConsoleRefusal refusal;
TextPage lastPage;

bool capabilityPresent(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1); }

void writeTty(const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(con.fd, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

int putTtyByte(int c) {
  char b = static_cast<char>(c);
  return ::write(con.fd, &b, 1) == 1 ? c : EOF;
}

// Releases the terminal. Used by consoleClose and, in signal context, by the
// fatal-signal handler (ncurses' own handler does the same).
void releaseTerminal() {
  if (!con.active || con.closing) return;
  con.closing = true;
  if (!con.suspended) {
    if (con.styleSent && !con.cursorResetCap.empty()) writeTty(con.cursorResetCap);
    curs_set(1);
    if (con.clearMenu && con.alternateScreen) writeTty(con.clearBytes);
    endwin();
    // Without an alternate screen the prompt starts on an empty screen, at its top.
    if (con.clearMenu && !con.alternateScreen) writeTty(con.clearBytes);
  }
  con.active = false;
}

// In a signal handler: the precomputed bytes (cursor shape, cursor shown,
// attributes off, the normal screen back), the shell's terminal modes, and
// the message lines held back while the display was up.
void restoreTerminalInSignal() {
  if (con.fd >= 0 && !con.signalRestoreBytes.empty()) {
    (void)!::write(con.fd, con.signalRestoreBytes.data(), con.signalRestoreBytes.size());
  }
  if (con.fd >= 0 && con.shellModesKnown) tcsetattr(con.fd, TCSANOW, &con.shellModes);
  writeDeferredMessagesInSignal();
}

std::string capabilityText(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return capabilityPresent(s) ? std::string(s) : std::string();
}

void prepareSignalRestore() {
  // Written with write() alone, so the padding marks ("$<2>") that tputs
  // would turn into delays must go: a terminal shows them as text.
  const std::string rmcup = capabilityText("rmcup");
  con.alternateScreen = !capabilityText("smcup").empty() && !rmcup.empty();
  // Home and clear to the end: "clear" of some terminals also empties the
  // scroll-back, which is the user's.
  const std::string home = capabilityText("home");
  const std::string toEnd = capabilityText("ed");
  con.clearBytes = withoutPadding(!home.empty() && !toEnd.empty() ? home + toEnd : capabilityText("clear"));
  con.clearMenu = con.mode == ConsoleMode::Interactive;
  const std::string clearBefore = con.clearMenu && con.alternateScreen ? con.clearBytes : std::string();
  const std::string clearAfter = con.clearMenu && !con.alternateScreen ? con.clearBytes : std::string();
  con.signalRestoreBytes = withoutPadding(con.cursorResetCap + capabilityText("cnorm") + capabilityText("sgr0")) +
                           clearBefore + withoutPadding(rmcup) + clearAfter;
  signalTerminalRestore = restoreTerminalInSignal;
}

void closeAtExit() { consoleClose(); }

// Frees the ncurses screen and the terminal's file: the end of every open,
// complete or not. The signal handler stops using the terminal first.
void freeTerminal() {
  signalTerminalRestore = nullptr;
  if (con.term) {
    delscreen(con.term);
    con.term = nullptr;
  }
  if (con.tty) {
    std::fclose(con.tty);
    con.tty = nullptr;
  } else if (con.fd >= 0) {
    ::close(con.fd);
  }
  con.fd = -1;
}

// An open that found the terminal unusable after newterm.
void abandonTerminal() {
  if (con.term) endwin();
  freeTerminal();
}

void setUpColours() {
  con.depth = ColourDepth::None;
  std::memset(con.pairOf, 0, sizeof con.pairOf);
  con.nextPair = 1;
  if (!has_colors() || start_color() == ERR) return;
  con.depth = COLORS >= 16 ? ColourDepth::Sixteen : ColourDepth::Eight;
}

// Curses attributes and colour pair of a DOS attribute.
void cursesAttribute(uint8_t a, attr_t& attrs, short& pair) {
  int fg = a & 0x0F;
  int bg = (a >> 4) & 0x07;
  attrs = A_NORMAL;
  pair = 0;
  if (a & 0x80) attrs |= A_BLINK;
  if (con.depth == ColourDepth::None) {
    if (bg != 0) attrs |= A_REVERSE;
    if (fg >= 8) attrs |= A_BOLD;
    return;
  }
  int termFg = terminalColourOfDos(fg);
  if (fg >= 8) {
    if (con.depth == ColourDepth::Sixteen)
      termFg += 8;
    else
      attrs |= A_BOLD;
  }
  short& slot = con.pairOf[bg][fg];
  if (slot == 0 && con.nextPair < COLOR_PAIRS) {
    init_pair(static_cast<short>(con.nextPair), static_cast<short>(termFg),
              static_cast<short>(terminalColourOfDos(bg)));
    slot = static_cast<short>(con.nextPair++);
  }
  pair = slot;
}

chtype asciiFallback(uint8_t c) {
  if (c >= 0x20 && c < 0x7F) return c;
  switch (c) {
    case 0x00: return ' ';
    case 0xB3: case 0xBA: return ACS_VLINE;
    case 0xC4: case 0xCD: return ACS_HLINE;
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return ACS_ULCORNER;
    case 0xBF: case 0xBB: case 0xB7: case 0xB8: return ACS_URCORNER;
    case 0xC0: case 0xC8: case 0xD3: case 0xD4: return ACS_LLCORNER;
    case 0xD9: case 0xBC: case 0xBD: case 0xBE: return ACS_LRCORNER;
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return ACS_LTEE;
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return ACS_RTEE;
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return ACS_TTEE;
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return ACS_BTEE;
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return ACS_PLUS;
    case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return ACS_BLOCK;
    case 0xF8: return ACS_DEGREE;
    case 0xF1: return ACS_PLMINUS;
    case 0xFE: case 0xF9: case 0xFA: case 0x07: return ACS_BULLET;
    case 0x18: return ACS_UARROW;
    case 0x19: return ACS_DARROW;
    case 0x1A: case 0x10: return ACS_RARROW;
    case 0x1B: case 0x11: return ACS_LARROW;
    case 0xFF: return ' ';
    default: return '?';
  }
}

void drawCell(int row, int col, uint8_t ch, uint8_t attr) {
  attr_t attrs;
  short pair;
  cursesAttribute(attr, attrs, pair);
  if (con.utf8) {
    wchar_t wc[2] = {static_cast<wchar_t>(cp437ToUnicode(ch)), 0};
    if (wc[0] == 0) wc[0] = L' ';
    cchar_t cc;
    setcchar(&cc, wc, attrs, pair, nullptr);
    mvwadd_wch(stdscr, row, col, &cc);
  } else {
    mvwaddch(stdscr, row, col, asciiFallback(ch) | attrs | COLOR_PAIR(pair));
  }
}

void sendCursorStyle() {
  if (con.cursorStyleCap.empty()) return;
  CursorStyle want = screenImage.cursorStyle;
  if (con.styleSent && con.sentStyle == want) return;
  // DECSCUSR: 2 steady block, 4 steady underline.
  const char* seq = tiparm(con.cursorStyleCap.c_str(), want == CursorStyle::Block ? 2 : 4);
  if (seq) writeTty(seq);
  con.styleSent = true;
  con.sentStyle = want;
}

void draw() {
  if (consoleBeforeDraw) consoleBeforeDraw();
  if (con.pageShown) {
    // What a page drew beyond the image's 80 x 25 goes too.
    werase(stdscr);
    con.shadowValid = false;
    con.pageShown = false;
  }
  for (int r = 0; r < kScreenRows && r < LINES; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      uint8_t ch = screenImage.chars[r][c];
      uint8_t at = screenImage.attrs[r][c];
      if (con.shadowValid && con.shadowChars[r][c] == ch && con.shadowAttrs[r][c] == at) continue;
      drawCell(r, c, ch, at);
      con.shadowChars[r][c] = ch;
      con.shadowAttrs[r][c] = at;
    }
  }
  con.shadowValid = true;
  // On a terminal of 24 rows a cursor on row 25 stands on the last row.
  const int lastRow = LINES < kScreenRows ? LINES : kScreenRows;
  int row = screenImage.cursorRow < 1 ? 1 : (screenImage.cursorRow > lastRow ? lastRow : screenImage.cursorRow);
  int col = screenImage.cursorColumn < 1 ? 1
            : (screenImage.cursorColumn > kScreenColumns ? kScreenColumns : screenImage.cursorColumn);
  wmove(stdscr, row - 1, col - 1);
  int visible = screenImage.cursorVisible ? 1 : 0;
  if (visible != con.shownVisible) {
    curs_set(visible);
    con.shownVisible = visible;
  }
  wrefresh(stdscr);
  sendCursorStyle();
  con.drawnVersion = screenImage.version;
  con.drawnOnce = true;
  con.lastDrawMs = services.coarseMonotonicMs();
  ++con.drawCount;
}

void defineExtraKeys() {
  struct {
    const char* seq;
    int key;
  } extra[] = {{"\033[1~", KEY_HOME}, {"\033[4~", KEY_END}, {"\033[H", KEY_HOME},
               {"\033[F", KEY_END},   {"\033OH", KEY_HOME}, {"\033OF", KEY_END},
               {"\033[7~", KEY_HOME}, {"\033[8~", KEY_END}};
  for (auto& e : extra) define_key(e.seq, e.key);
}

// A curses function key as a DOS scan code (0 = none), or a plain key byte
// through `plain` (-1 = none).
int scanCodeOf(int key, int& plain) {
  plain = -1;
  switch (key) {
    case KEY_HOME: case KEY_A1: return 71;
    case KEY_UP: return 72;
    case KEY_PPAGE: case KEY_A3: return 73;
    case KEY_LEFT: return 75;
    case KEY_RIGHT: return 77;
    case KEY_END: case KEY_C1: return 79;
    case KEY_DOWN: return 80;
    case KEY_NPAGE: case KEY_C3: return 81;
    case KEY_IC: return 82;
    case KEY_DC: return 83;
    case KEY_ENTER: plain = 13; return 0;
    case KEY_BACKSPACE: plain = 8; return 0;
    default: break;
  }
  for (int n = 1; n <= 10; ++n)
    if (key == KEY_F(n)) return 58 + n;  // F1 59 .. F10 68
  return 0;
}

}  // namespace

std::string withoutPadding(const std::string& capability) {
  std::string out;
  for (size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
      size_t end = capability.find('>', i + 2);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    out += capability[i];
  }
  return out;
}

const ConsoleRefusal& consoleRefusal() { return refusal; }

void consoleSize(int& width, int& height) {
  width = kScreenColumns;
  height = kScreenRows;
  if (consoleHooks.width > 0 && consoleHooks.height > 0) {
    width = consoleHooks.width;
    height = consoleHooks.height;
  } else if (con.active && !con.suspended) {
    width = COLS;
    height = LINES;
  }
}

void consoleShowPage(const TextPage& page) {
  lastPage = page;
  if (!con.active || con.suspended || consoleHooks.readKey) return;
  werase(stdscr);
  for (int r = 0; r < page.height && r < LINES && r < static_cast<int>(page.text.size()); ++r) {
    const std::string& text = page.text[static_cast<size_t>(r)];
    const uint8_t attr = page.attrs[static_cast<size_t>(r)];
    for (int c = 0; c < page.width && c < COLS; ++c) {
      drawCell(r, c, c < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[static_cast<size_t>(c)]) : ' ',
               attr);
    }
  }
  if (con.shownVisible != 0) {
    curs_set(0);
    con.shownVisible = 0;
  }
  wrefresh(stdscr);
  // The page stands until the image changes; then the image is drawn whole:
  // the page covered it.
  con.shadowValid = false;
  con.pageShown = true;
  con.drawnVersion = screenImage.version;
  con.drawnOnce = true;
  ++con.drawCount;
}

const TextPage& consoleLastPage() { return lastPage; }

bool consoleOpen(ConsoleMode mode) {
  if (con.active) return true;
  con.mode = mode;
  con.closing = false;
  refusal = ConsoleRefusal{};
  int fd = aboveStandardStreams(
      ::open(consoleHooks.ttyPath ? consoleHooks.ttyPath : "/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (fd < 0) return false;
  if (!isatty(fd)) {
    ::close(fd);
    return false;
  }
  con.fd = fd;
  con.shellModesKnown = tcgetattr(fd, &con.shellModes) == 0;
  std::setlocale(LC_CTYPE, "");
  con.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  con.tty = fdopen(fd, "r+");
  if (!con.tty) {
    abandonTerminal();
    return false;
  }
  // Our handlers go in first, so ncurses keeps its own out of the way.
  installTerminationHandlers();
  const char* type = consoleHooks.termType;
  if (type == nullptr) {
    const char* env = std::getenv("TERM");
    if (env == nullptr || *env == '\0') {
      abandonTerminal();
      return false;
    }
  }
  con.term = newterm(type, con.tty, con.tty);
  if (!con.term) {
    abandonTerminal();
    return false;
  }
  set_term(con.term);
  bool usable = capabilityPresent(tigetstr(const_cast<char*>("cup")));
  // The menu cannot work on less, and a batch run's display would be cut.
  // A terminal of 24 rows shows rows 1-24 of the screen: the menu's row 25
  // holds nothing, the run display ends on row 24.
  if (usable && (COLS < kScreenColumns || LINES < kMinimumRows)) {
    refusal.tooSmall = true;
    refusal.width = COLS;
    refusal.height = LINES;
    usable = false;
  }
  if (!usable) {
    abandonTerminal();
    return false;
  }

  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(50);
  defineExtraKeys();
  // Ctrl-Q and Ctrl-S belong to the line editor, not to flow control, and
  // so does Ctrl-Z, not to job control. Ctrl-C still ends the program.
  struct termios t {};
  if (tcgetattr(fd, &t) == 0) {
    t.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF));
    t.c_cc[VSUSP] = _POSIX_VDISABLE;
    tcsetattr(fd, TCSANOW, &t);
    def_prog_mode();
  }
  setUpColours();
  const char* ss = tigetstr(const_cast<char*>("Ss"));
  const char* se = tigetstr(const_cast<char*>("Se"));
  con.cursorStyleCap = capabilityPresent(ss) ? ss : "";
  con.cursorResetCap = capabilityPresent(se) ? se : "";
  con.styleSent = false;
  con.shownVisible = -1;
  con.shadowValid = false;
  con.pendingScanCode = -1;
  con.active = true;
  prepareSignalRestore();
  // The message queue exists before the exit hook is registered, so it is
  // still alive when the hook writes it out.
  setMessagesDeferred(true);
  if (!con.atexitRegistered) {
    std::atexit(closeAtExit);
    con.atexitRegistered = true;
  }
  clearok(stdscr, TRUE);
  draw();
  return true;
}

bool consoleActive() { return con.active; }

void (*consoleBeforeDraw)() = nullptr;

void consoleRefresh(bool force) {
  if (!con.active || con.suspended) return;
  if (!force && con.drawnOnce &&
      services.coarseMonotonicMs() - con.lastDrawMs < static_cast<uint64_t>(kRefreshIntervalMs))
    return;
  if (consoleBeforeDraw) consoleBeforeDraw();
  bool changed = !con.drawnOnce || con.drawnVersion != screenImage.version;
  if (changed) draw();
}

void consoleFlushBeforeWait() { consoleRefresh(true); }

void consoleClose() {
  if (!con.active && !con.term) return;
  signalTerminalRestore = nullptr;  // the descriptor is about to go
  if (con.active) {
    consoleRefresh(true);
    releaseTerminal();
  }
  freeTerminal();
  con.active = false;
  con.closing = false;
  con.drawnOnce = false;
  setMessagesDeferred(false);
}

void consoleSuspend(const char* message) {
  if (!con.active || con.suspended) return;
  consoleRefresh(true);
  if (con.styleSent && !con.cursorResetCap.empty()) writeTty(con.cursorResetCap);
  con.styleSent = false;
  curs_set(1);
  endwin();
  con.suspended = true;
  // tputs, not a plain write: the capability may carry padding marks.
  const char* clear = tigetstr(const_cast<char*>("clear"));
  if (capabilityPresent(clear)) tputs(clear, LINES, putTtyByte);
  writeTty(message);
}

void consoleResume() {
  if (!con.active || !con.suspended) return;
  con.suspended = false;
  // The first refresh after endwin puts the program's terminal modes back.
  con.shadowValid = false;
  con.shownVisible = -1;
  clearok(stdscr, TRUE);
  draw();
}

int consoleTerminalDescriptor() { return con.active ? con.fd : -1; }

namespace {
bool terminalHungUp(int fd) {
  struct pollfd p {};
  p.fd = fd;
  p.events = POLLIN;
  if (::poll(&p, 1, 0) < 0) return false;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}
}  // namespace

int consoleReadKey(int timeoutMs) {
  if (con.pendingScanCode >= 0) {
    int code = con.pendingScanCode;
    con.pendingScanCode = -1;
    return code;
  }
  if (consoleHooks.readKey) {
    consoleRefresh(true);
    return consoleHooks.readKey(timeoutMs);
  }
  if (!con.active) {
    services.sleepMs(timeoutMs);
    return -1;
  }
  consoleRefresh(true);
  wtimeout(stdscr, timeoutMs);
  wint_t wch = 0;
  int r = wget_wch(stdscr, &wch);
  if (r == ERR) {
    // No key in time, or no terminal any more: a terminal that hung up
    // (its window closed while SIGHUP is ignored, as under nohup) answers
    // every read at once, and a key wait would spin for ever. The run ends
    // as a hang-up ends it.
    if (terminalHungUp(con.fd)) stopProgram(kExitSignalBase + SIGHUP);
    return -1;
  }
  if (r == KEY_CODE_YES) {
    int key = static_cast<int>(wch);
    if (key == KEY_RESIZE) {
      con.shadowValid = false;
      clearok(stdscr, TRUE);
      draw();
      return -1;
    }
    int plain;
    int scan = scanCodeOf(key, plain);
    if (plain >= 0) return plain;
    if (scan == 0) return -1;
    con.pendingScanCode = scan;
    return 0;
  }
  if (wch == 0x7F) return 8;  // the Backspace key of most terminals
  if (wch < 0x80) return static_cast<int>(wch);
  return unicodeToCp437(static_cast<char32_t>(wch));
}

bool consoleHasKeyboard() { return consoleHooks.readKey != nullptr || con.active; }

long consoleDrawCount() { return con.drawCount; }

namespace {
long bellCount = 0;
}

void consoleBell() {
  ++bellCount;
  if (con.active) ::beep();
}

long consoleBellCount() { return bellCount; }

}  // namespace platform
