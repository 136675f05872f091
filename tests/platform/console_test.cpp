// The terminal backend on a pseudo-terminal: when it goes headless, what it
// writes, how it decodes keys, how it throttles and how it gives the
// terminal back.
#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/messages.h"
#include "platform/services.h"
#include "platform/video.h"
#include "screen/screen.h"

using namespace platform;

namespace {

// A pseudo-terminal of a given size whose output is collected by a thread.
class Pty {
 public:
  Pty(int cols, int rows) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // An early return leaves slave_ at -1 and starts no reader thread, so ok() is false and the
    // destructor has no thread to join.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slaveName_ = ptsname(master_);
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    // The size is set before the console opens this terminal, since consoleOpen decides by it
    // whether to go headless.
    ioctl(master_, TIOCSWINSZ, &ws);
    // Kept open so the master never sees a hang-up between console sessions.
    slave_ = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
    // Started last: readLoop uses master_, stop_, mutex_ and output_, and by the constructor's
    // body all of these are initialised.
    reader_ = std::thread([this] { readLoop(); });
  }
  // The reader is joined before the descriptors are closed, because it polls and reads master_
  // until it sees stop_. Its 20 ms poll timeout keeps the join short even on a silent terminal.
  ~Pty() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  const char* slavePath() const { return slaveName_.c_str(); }
  // Bytes written to the master arrive on the slave side as typed input; this is how the tests
  // press keys.
  void send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
  // Returns a copy made under the lock, so a caller can search it while readLoop goes on
  // appending.
  std::string output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  // Lets a later waitFor match only new bytes. Without it, a sequence that was sent earlier would
  // satisfy the wait at once.
  void clearOutput() {
    std::lock_guard<std::mutex> lock(mutex_);
    output_.clear();
  }
  // Writes `bytes` from the program's side of the terminal, as a program
  // would: once the programs that wrote there have ended, all they wrote
  // comes before them.
  void writeAsProgram(const std::string& bytes) { (void)!write(slave_, bytes.data(), bytes.size()); }
  // Waits for `needle` to appear in the output; half a minute at most, so a
  // fault fails the test rather than hanging it.
  bool waitFor(const std::string& needle) {
    for (int i = 0; i < 3000; ++i) {
      if (output().find(needle) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  void readLoop() {
    char buf[4096];
    while (!stop_) {
      struct pollfd p {master_, POLLIN, 0};
      // The timeout brings the loop back to its stop_ check when nothing arrives.
      if (poll(&p, 1, 20) <= 0) continue;
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) {
        // A failed or empty read does not end the loop; the pause keeps it from spinning if the
        // condition lasts.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      // Held only for the append, not during poll or read, so output() and clearOutput() never
      // wait for the terminal to speak.
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buf, static_cast<size_t>(n));
    }
  }
  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
  std::thread reader_;
  // Atomic because the test's thread sets it while the reader thread tests it without the mutex.
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
};

// Gives each test the default services, hooks, video state and screen model, with no console open
// until the test opens one. Tests that need a terminal call useTerminal before consoleOpen.
class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    // By convention these two override the size a terminal reports, which would defeat the sizes
    // given to Pty.
    unsetenv("LINES");
    unsetenv("COLUMNS");
    // The tests expect glyphs as UTF-8 bytes, so the character type must be a UTF-8 one. LC_ALL
    // outranks LC_CTYPE, so when it is set this assignment would have no effect and is left out.
    if (!getenv("LC_ALL")) setenv("LC_CTYPE", "C.UTF-8", 1);
    resetServices();
    resetConsoleHooks();
    resetVideo();
    screen::resetScreen();
  }
  void TearDown() override {
    // Also closes a console that a failed ASSERT left open in the middle of a test, before the
    // hooks go back to their defaults.
    consoleClose();
    resetConsoleHooks();
    resetServices();
  }
  void useTerminal(Pty& pty, const char* type = "xterm-256color") {
    ASSERT_TRUE(pty.ok());
    consoleHooks.ttyPath = pty.slavePath();
    consoleHooks.termType = type;
  }
};

TEST_F(Console, HeadlessWithoutAUsableTerminal) {
  consoleHooks.ttyPath = "/nonexistent/tty";
  EXPECT_FALSE(consoleOpen(ConsoleMode::Batch));
  consoleHooks.ttyPath = "/dev/null";  // not a terminal
  EXPECT_FALSE(consoleOpen(ConsoleMode::Interactive));
  EXPECT_FALSE(consoleActive());
  EXPECT_FALSE(consoleHasKeyboard());

  Pty pty(80, 25);
  useTerminal(pty, "no-such-terminal-type");
  EXPECT_FALSE(consoleOpen(ConsoleMode::Batch));
  useTerminal(pty, "dumb");  // no cursor addressing
  EXPECT_FALSE(consoleOpen(ConsoleMode::Batch));
  EXPECT_FALSE(consoleActive());

  // Headless, messages are not held back.
  testing::internal::CaptureStderr();
  writeMessageLine("headless message");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "headless message\n");
}

TEST_F(Console, BothModesNeedAtLeast80By24) {
  const struct {
    int cols, rows;
    ConsoleMode mode;
    bool active;
  } cases[] = {
      {79, 25, ConsoleMode::Batch, false},       {80, 23, ConsoleMode::Batch, false},
      {80, 24, ConsoleMode::Batch, true},        {80, 25, ConsoleMode::Batch, true},
      {132, 50, ConsoleMode::Batch, true},       {79, 25, ConsoleMode::Interactive, false},
      {80, 23, ConsoleMode::Interactive, false}, {80, 24, ConsoleMode::Interactive, true},
      {80, 25, ConsoleMode::Interactive, true},
  };
  // The cases share one process, so 80x24 straight after the refused 80x23 also shows that a
  // successful open leaves no earlier refusal standing.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    Pty pty(c.cols, c.rows);
    useTerminal(pty);
    EXPECT_EQ(consoleOpen(c.mode), c.active);
    EXPECT_EQ(consoleActive(), c.active);
    // A refusal for the size names the size found.
    EXPECT_EQ(consoleRefusal().tooSmall, !c.active);
    if (!c.active) {
      EXPECT_EQ(consoleRefusal().width, c.cols);
      EXPECT_EQ(consoleRefusal().height, c.rows);
    }
    consoleClose();
    EXPECT_FALSE(consoleActive());
  }
  consoleHooks.ttyPath = "/nonexistent/tty";
  EXPECT_FALSE(consoleOpen(ConsoleMode::Interactive));
  EXPECT_FALSE(consoleRefusal().tooSmall) << "no terminal at all is no size";
}

// A mark is a complete "$<...>", with or without the * and / flags; it is removed wherever it
// stands and the text around it closes up, so "a$<2>b$<3>c" gives "abc". An unfinished "$<" or a
// plain "$5" stays as it is.
TEST(ConsolePadding, MarksAreTakenOutOfTerminalStrings) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"}, {"\x1b[m$<2>", "\x1b[m"}, {"$<5*/>\x1b[K", "\x1b[K"},
      {"a$<2>b$<3>c", "abc"},               {"$5 and $<", "$5 and $<"},      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(withoutPadding(c.in), c.out) << c.in;
}

TEST_F(Console, MessagesWaitUntilTheScreenIsReleased) {
  Pty pty(80, 25);
  useTerminal(pty);
  ASSERT_TRUE(consoleOpen(ConsoleMode::Batch));
  testing::internal::CaptureStderr();
  writeMessageLine("READ Error 5 on file X");
  std::string during = testing::internal::GetCapturedStderr();
  EXPECT_EQ(during, "");
  // A second capture around consoleClose alone shows that closing is what releases the message:
  // the first capture, around the write, had to be empty.
  testing::internal::CaptureStderr();
  consoleClose();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "READ Error 5 on file X\n");
  EXPECT_EQ(pty.output().find("READ Error"), std::string::npos);
}

TEST_F(Console, DrawsGlyphsColoursAndCursorShapes) {
  Pty pty(80, 25);
  useTerminal(pty);
  ASSERT_TRUE(consoleOpen(ConsoleMode::Batch));
  screen::setAttribute(0x1E);  // yellow on blue
  screen::gotoXY(10, 3);
  // The last three bytes are code page 437: 0xE1, 0xC4 and 0x01 must come out as a sharp s, a
  // horizontal line and a smiling face. 0x01 is drawn as a glyph and not sent as a control byte.
  screen::writeText("Quillory v0.99.9\xE1\xC4\x01");
  screen::showCursor();
  setCursorShape(blockCursor);
  consoleRefresh(true);
  EXPECT_TRUE(pty.waitFor("Quillory v0.99.9\u00DF\u2500\u263A"));
  std::string out = pty.output();
  // 0x1E holds background 1 in its high nibble and foreground 14 = 8 + 6 in its low one. DOS 6 is
  // ANSI 3, and the bright range starts at 90, hence 93; DOS 1 is ANSI 4, and backgrounds start at
  // 40, hence 44.
  EXPECT_NE(out.find("\x1b[93m"), std::string::npos) << "bright yellow (DOS 14) as ANSI 3 + 8";
  EXPECT_NE(out.find("\x1b[44m"), std::string::npos) << "blue background (DOS 1) as ANSI 4";
  EXPECT_TRUE(pty.waitFor("\x1b[2 q"));  // block
  pty.clearOutput();
  setCursorShape(normalCursor);
  consoleRefresh(true);
  EXPECT_TRUE(pty.waitFor("\x1b[4 q"));  // underline
  // Needed because the block shape was sent above with the same bytes that are awaited after the
  // close; the old ones would match.
  pty.clearOutput();
  consoleClose();
  EXPECT_TRUE(pty.waitFor("\x1b[2 q"));       // the terminal's own shape back (Se)
  EXPECT_TRUE(pty.waitFor("\x1b[?1049l"));    // out of the alternate screen
}

TEST_F(Console, KeysArriveAsDosKeyBytes) {
  Pty pty(80, 25);
  useTerminal(pty);
  ASSERT_TRUE(consoleOpen(ConsoleMode::Interactive));
  // An extended key is read as two values, 0 and then its scan code; -2 in `second` marks a key
  // that gives one value only. Home appears in three encodings that must all give 0, 71, and the
  // UTF-8 pair C3 9F must come back as the single byte 0xE1.
  const struct {
    const char* bytes;
    int first, second;
  } cases[] = {
      {"\x1bOA", 0, 72},  {"\x1bOB", 0, 80},  {"\x1bOD", 0, 75},  {"\x1bOC", 0, 77},  {"\x1bOH", 0, 71},
      {"\x1bOF", 0, 79},  {"\x1b[1~", 0, 71}, {"\x1b[4~", 0, 79}, {"\x1b[H", 0, 71},  {"\x1b[F", 0, 79},
      {"\x1b[5~", 0, 73}, {"\x1b[6~", 0, 81}, {"\x1b[2~", 0, 82}, {"\x1b[3~", 0, 83}, {"\x1bOP", 0, 59},
      {"\x1bOQ", 0, 60},  {"\x1bOR", 0, 61},  {"\x1bOS", 0, 62},  {"a", 'a', -2},     {"\r", 13, -2},
      {"\x7f", 8, -2},    {"\x11", 17, -2},   {"\xc3\x9f", 0xE1, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    pty.send(c.bytes);
    EXPECT_EQ(consoleReadKey(2000), c.first);
    if (c.second != -2) {
      // A timeout of 0 demands that the scan code is already waiting once the leading 0 has been
      // handed out.
      EXPECT_EQ(consoleReadKey(0), c.second);
    }
  }
  pty.send("\x1b");  // a lone Esc, after the short escape delay
  EXPECT_EQ(consoleReadKey(2000), 27);
  auto start = std::chrono::steady_clock::now();
  // With no key pending the call returns -1 when its time is up. The check below asks for 80 ms of
  // the 100, leaving room for timer granularity.
  EXPECT_EQ(consoleReadKey(100), -1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80)) << "the wait blocks";
}

// The clock for the throttling test, moved by hand so that no result depends on how fast the
// machine runs.
uint64_t fakeNow = 1000;
uint64_t fakeMonotonicMs() { return fakeNow; }

TEST_F(Console, RefreshIsThrottledButForcedBeforeWaits) {
  Pty pty(80, 25);
  useTerminal(pty);
  // Put in place before consoleOpen, so the opening and the refreshes that follow read the same
  // clock.
  services.coarseMonotonicMs = fakeMonotonicMs;
  fakeNow = 1000;
  ASSERT_TRUE(consoleOpen(ConsoleMode::Batch));
  long draws = consoleDrawCount();
  screen::writeText("one");
  consoleRefresh(false);
  EXPECT_EQ(consoleDrawCount(), draws) << "within the interval: the model changes, the terminal waits";
  // One millisecond short of the interval must still hold the drawing back; the single step after
  // it reaches the interval exactly, and that is enough to draw.
  fakeNow += kRefreshIntervalMs - 1;
  consoleRefresh(false);
  EXPECT_EQ(consoleDrawCount(), draws);
  fakeNow += 1;
  consoleRefresh(false);
  EXPECT_EQ(consoleDrawCount(), draws + 1);
  consoleRefresh(true);
  EXPECT_EQ(consoleDrawCount(), draws + 1) << "nothing changed, nothing drawn";
  screen::writeText("two");
  // The clock has not moved since the last draw, so an ordinary refresh would be held back here;
  // the flush has to ignore the interval.
  consoleFlushBeforeWait();
  EXPECT_EQ(consoleDrawCount(), draws + 2) << "the last state is shown before a wait";
  EXPECT_TRUE(pty.waitFor("two"));
}

TEST_F(Console, HeadlessKeepsTheModelAndDrawsNothing) {
  consoleHooks.ttyPath = "/nonexistent/tty";
  ASSERT_FALSE(consoleOpen(ConsoleMode::Batch));
  long draws = consoleDrawCount();
  screen::writeText("kept");
  consoleRefresh(true);
  EXPECT_EQ(consoleDrawCount(), draws);
  // The text is in the model although the draw count stayed the same, so code that reads the
  // screen image works without a terminal.
  EXPECT_EQ(screenImage.chars[0][0], 'k');
}

TEST_F(Console, FatalSignalGivesTheTerminalBack) {
#ifdef QUILLORY_SANITIZED
  // The sanitizer runtime intercepts the fatal signal in the forked child and
  // can hang it there; the normal build runs this test.
  GTEST_SKIP() << "not under the sanitizers";
#endif
  Pty pty(80, 25);
  ASSERT_TRUE(pty.ok());
  int errPipe[2];
  ASSERT_EQ(pipe(errPipe), 0);
  std::string slave = pty.slavePath();
  // The signal handler ends its process, so the console is opened in a child. Only the forking
  // thread exists there; the parent's reader thread goes on collecting what the child writes to
  // the terminal.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(errPipe[1], STDERR_FILENO);
    close(errPipe[0]);
    consoleHooks.ttyPath = slave.c_str();
    consoleHooks.termType = "xterm-256color";
    // Exit codes 10 and 11 tell a failed open from a signal that did not end the process. _exit
    // leaves without running the parent's test cleanup in the child.
    if (!consoleOpen(ConsoleMode::Batch)) _exit(10);
    setCursorShape(blockCursor);
    setCursorVisible(true);
    consoleRefresh(true);
    writeMessageLine("held back until the screen is gone");
    raise(SIGTERM);
    _exit(11);
  }
  // The read loop below ends at end of file, which comes only when every write end is closed, this
  // copy included.
  close(errPipe[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The handler ends the process with 128 + the signal.
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  std::string err;
  char buf[256];
  ssize_t n;
  while ((n = read(errPipe[0], buf, sizeof buf)) > 0) err.append(buf, static_cast<size_t>(n));
  close(errPipe[0]);
  EXPECT_EQ(err, "held back until the screen is gone\n");
  EXPECT_TRUE(pty.waitFor("\x1b[?1049l"));
  std::string out = pty.output();
  // The block shape and the terminal's own shape (Se) are the same bytes here, so one match proves
  // nothing: the first is the cursor set by the child, and a second must follow it.
  size_t block = out.find("\x1b[2 q");
  ASSERT_NE(block, std::string::npos);
  EXPECT_NE(out.find("\x1b[2 q", block + 1), std::string::npos) << "Se sent on the way out";
}

// A terminal without an alternate screen keeps what was drawn: the screen is
// cleared on the way out, by Quit and by a signal alike, and the bytes the
// signal handler writes carry no padding marks ("$<2>" shows as text). With
// an alternate screen the clearing comes before leaving it, so the screen
// given back is untouched.
TEST_F(Console, TheScreenIsClearedOnTheWayOutWithoutPaddingMarks) {
#ifdef QUILLORY_SANITIZED
  GTEST_SKIP() << "not under the sanitizers (a fatal signal in a forked child)";
#endif
  const struct {
    const char* term;
    bool alternateScreen;
  } cases[] = {{"vt100", false}, {"linux", false}, {"xterm-256color", true}};
  const std::string clear = "\x1b[H\x1b[J";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    for (bool bySignal : {false, true}) {
      SCOPED_TRACE(bySignal ? "signal" : "close");
      Pty pty(80, 25);
      ASSERT_TRUE(pty.ok());
      std::string slave = pty.slavePath();
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        consoleHooks.ttyPath = slave.c_str();
        consoleHooks.termType = c.term;
        if (!consoleOpen(ConsoleMode::Interactive)) _exit(10);
        screen::gotoXY(1, 1);
        screen::writeText("MENU TEXT");
        consoleRefresh(true);
        // Should the signal fail to end the child, it would go on to close normally and exit with
        // 0, which the status check for the signal case rejects.
        if (bySignal) raise(SIGINT);
        consoleClose();
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), bySignal ? 128 + SIGINT : 0);
      // The child has ended; what it wrote may still be on its way through
      // the reader. A mark written after it arrives last.
      const std::string ended = "[the child has ended]";
      pty.writeAsProgram(ended);
      ASSERT_TRUE(pty.waitFor(ended));
      std::string out = pty.output();
      // With the mark cut off, the output ends in the child's own last bytes, which the comparison
      // at the end of the string relies on.
      out.erase(out.rfind(ended));
      size_t drawn = out.find("MENU TEXT");
      ASSERT_NE(drawn, std::string::npos) << out;
      // The last clearing counts, since an earlier one may belong to the opening of the screen.
      size_t cleared = out.rfind(clear);
      ASSERT_NE(cleared, std::string::npos) << out;
      EXPECT_GT(cleared, drawn);
      if (bySignal) {
        EXPECT_EQ(out.find("$<", drawn), std::string::npos) << out.substr(drawn);
      }
      size_t leave = out.find("\x1b[?1049l", drawn);
      if (c.alternateScreen) {
        ASSERT_NE(leave, std::string::npos);
        EXPECT_LT(cleared, leave) << "cleared while still on the alternate screen";
      } else {
        EXPECT_EQ(out.substr(out.size() - clear.size()), clear) << "cleared last, the prompt at the top";
      }
    }
  }
}

// The terminal's modes as the slave side has them.
struct termios slaveModes(const Pty& pty) {
  // Modes belong to the terminal and not to a descriptor, so a fresh one sees what the console has
  // set. O_NOCTTY keeps the terminal from becoming the test's controlling one.
  struct termios t {};
  int fd = open(pty.slavePath(), O_RDWR | O_NOCTTY);
  tcgetattr(fd, &t);
  close(fd);
  return t;
}

TEST_F(Console, LentToAChildInItsNormalModeAndTakenBackWhole) {
  Pty pty(80, 25);
  useTerminal(pty);
  // Taken before the console opens, as the reference for what suspending and closing must restore.
  struct termios before = slaveModes(pty);
  ASSERT_TRUE(consoleOpen(ConsoleMode::Interactive));
  struct termios open = slaveModes(pty);
  EXPECT_FALSE(open.c_lflag & ICANON);
  EXPECT_FALSE(open.c_lflag & ECHO);
  EXPECT_TRUE(open.c_lflag & ISIG) << "Ctrl-C still ends the program";
  EXPECT_EQ(open.c_cc[VSUSP], _POSIX_VDISABLE) << "Ctrl-Z is a key of the line editor";
  EXPECT_FALSE(open.c_iflag & IXON) << "so are Ctrl-S and Ctrl-Q";
  screen::writeText("menu text");
  consoleRefresh(true);
  ASSERT_GE(consoleTerminalDescriptor(), 0);

  pty.clearOutput();
  consoleSuspend("Type \"exit\" to return to Quillory.\r\n");
  ASSERT_TRUE(pty.waitFor("Type \"exit\" to return to Quillory."));
  struct termios lent = slaveModes(pty);
  EXPECT_TRUE(lent.c_lflag & ICANON);
  EXPECT_TRUE(lent.c_lflag & ECHO);
  EXPECT_EQ(lent.c_cc[VSUSP], before.c_cc[VSUSP]);
  EXPECT_EQ(lent.c_iflag & IXON, before.c_iflag & IXON);
  long draws = consoleDrawCount();
  // The model still takes text while the terminal is lent; it has to show up after the resume.
  screen::writeText(" more");
  consoleRefresh(true);
  EXPECT_EQ(consoleDrawCount(), draws) << "nothing is drawn over the child";

  pty.clearOutput();
  consoleResume();
  // The output was cleared just before, so finding both pieces joined means the old text was sent
  // again, not only the added " more".
  ASSERT_TRUE(pty.waitFor("menu text more")) << "the whole image is drawn again";
  struct termios back = slaveModes(pty);
  EXPECT_FALSE(back.c_lflag & ICANON);
  EXPECT_EQ(back.c_cc[VSUSP], _POSIX_VDISABLE);
  consoleClose();
  struct termios closed = slaveModes(pty);
  EXPECT_TRUE(closed.c_lflag & ICANON);
  EXPECT_EQ(closed.c_cc[VSUSP], before.c_cc[VSUSP]);
}

TEST(ConsoleColours, DosOrderBecomesAnsiOrder) {
  // The two orders swap the red and blue bits, bit 0 and bit 2: 1 becomes 4, 3 becomes 6, and
  // back. Colours with both bits equal, 0, 2, 5 and 7, keep their number.
  const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(terminalColourOfDos(c), expected[c]) << "DOS colour " << c;
}

}  // namespace
