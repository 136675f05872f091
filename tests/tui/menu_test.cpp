// The set-up menu of the real program in a real terminal emulator: open
// it, walk the bar, save a file set, shell out and back, run, view, quit.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/runprog.h"
#include "support/tempdir.h"
#include "support/tmux_session.h"

using testsupport::shellQuote;
using testsupport::TmuxSession;

namespace {

const char kHost[] =
    "dospaths C:\\BBS\nconfig nodes=1\n"
    "area UPLOADS title=\"New uploads\"\n"
    "file PKZ204G.EXE size=200k date=93-02-01 dl=5 desc=\"PKZIP 2.04g\"\n"
    "  edf \"The archiver everybody uses, in its self-extracting form.\"\n"
    "area GAMES title=\"Games\"\n"
    "file CHESS.ZIP size=90k date=93-03-01 dl=2 desc=\"Chess\"\n";

// The environment and working directory of a run on the session's host.
std::string programCommand(TmuxSession& s, const std::string& params) {
  std::string d = s.dir();
  return "cd " + shellQuote(d + "work") + " && env VUZIZ='C:\\BBS' QUILLORY_DRIVES=" + shellQuote("C=" + d + "host") +
         " QUILLORY_HOME=" + shellQuote(d + "home/") + " COMSPEC=" + shellQuote(d + "shell.sh") +
         " TERM=tmux-256color LC_ALL=C.UTF-8 " + shellQuote(QUILLORY_BINARY) + " " + params;
}

void prepare(TmuxSession& s) {
  for (const char* sub : {"host", "home", "work"}) mkdir((s.dir() + sub).c_str(), 0755);
  testsupport::buildHost(kHost, s.dir() + "host/");
  // The DOS shell's interpreter: records whether it has the terminal and
  // in which mode, then returns.
  std::string shell = s.dir() + "shell.sh";
  testsupport::writeFile(shell,
                         "#!/bin/sh\n"
                         "if [ -t 0 ] && [ -t 1 ]; then r=terminal; else r=none; fi\n"
                         "echo $r > \"$0.ran\"\n"
                         "stty -a >> \"$0.ran\"\n"
                         "echo \"args $#\" >> \"$0.ran\"\n");
  chmod(shell.c_str(), 0755);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Waits (30 s at most) until the file holds a line (another process writes it).
std::string waitForLine(const std::string& path) {
  std::string text;
  for (int i = 0; i < 600 && !has(text, "\n"); ++i) {
    text = testsupport::readFile(path);
    if (!has(text, "\n")) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return text;
}

bool wholeListing(const std::string& listing) { return has(listing, "PKZ204G.EXE") && has(listing, "CHESS.ZIP"); }

TEST(TuiMenu, WalkSaveShellRunAndQuit) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s;
  prepare(s);
  std::string after = "; echo \"QUIT-RC=$?\"; stty -a > " + shellQuote(s.dir() + "stty-after") + "; exec sleep 60";
  ASSERT_TRUE(s.start("sh -c " + shellQuote(programCommand(s, "@OUT.TXT ?") + after)));

  ASSERT_TRUE(s.waitFor("Syntax: QUILLORY [COMMANDS] [TOGGLES] [OUTPUT]")) << s.capture();
  std::string opened = s.capture();
  EXPECT_TRUE(has(opened, "   HELP \u2500\u2500\u2500")) << opened;
  EXPECT_TRUE(has(opened, "     Help  Commands  Toggles  Output  Load  X-Config  Save  Run  DOS  Quit")) << opened;

  // A resized terminal is drawn again from the screen as the program has it.
  s.resize(60, 20);
  ASSERT_TRUE(s.waitForGone("X-Config  Save  Run")) << s.capture();
  s.resize(80, 25);
  ASSERT_TRUE(s.waitFor("     Help  Commands  Toggles  Output  Load  X-Config  Save  Run  DOS  Quit")) << s.capture();
  EXPECT_TRUE(has(s.capture(), "Syntax: QUILLORY [COMMANDS] [TOGGLES] [OUTPUT]"));
  EXPECT_TRUE(has(s.capture(), "    Quit....... Quits Quillory."));

  s.sendKeys("Right Right");
  ASSERT_TRUE(s.waitFor("   TOGGLES \u2500")) << s.capture();
  s.sendKeys("Space");
  ASSERT_TRUE(s.waitFor("   OUTPUT \u2500")) << s.capture();
  s.sendKeys("Left");
  ASSERT_TRUE(s.waitFor("   TOGGLES \u2500")) << s.capture();

  s.sendText("s");
  ASSERT_TRUE(s.waitFor("   SAVE \u2500")) << s.capture();
  s.sendText("s");
  ASSERT_TRUE(s.waitFor("Please enter fileset name to save:")) << s.capture();
  s.sendText("nightly");
  ASSERT_TRUE(s.waitFor("Please enter fileset name to save:  NIGHTLY")) << s.capture();
  EXPECT_TRUE(has(s.capture(), "\u2500 INS"));
  s.sendKeys("Enter");
  ASSERT_TRUE(s.waitForGone("Please enter fileset name")) << s.capture();
  EXPECT_EQ(testsupport::readFile(s.dir() + "home/NIGHTLY.CFG").size(), 465u);

  s.sendText("dd");
  ASSERT_TRUE(s.waitFor("   DOS \u2500")) << s.capture();
  ASSERT_TRUE(s.waitFor("DOS will allow you to drop to DOS")) << s.capture();
  std::string ran = testsupport::readFile(s.dir() + "shell.sh.ran");
  EXPECT_EQ(ran.rfind("terminal\n", 0), 0u) << ran;
  EXPECT_TRUE(has(ran, " icanon") && has(ran, " echo ") && !has(ran, "-icanon")) << "normal mode for the shell\n"
                                                                                 << ran;
  EXPECT_TRUE(has(ran, "args 0")) << ran;
  std::string back = s.capture();
  EXPECT_TRUE(has(back, "Quillory v0.99.9")) << back;
  EXPECT_TRUE(has(back, "Syntax: QUILLORY")) << back;

  s.sendText("r");
  ASSERT_TRUE(s.waitFor("   RUN \u2500")) << s.capture();
  s.sendText("r");
  ASSERT_TRUE(s.waitFor("   HELP \u2500")) << s.capture();
  std::string first = testsupport::readFile(s.dir() + "work/OUT.TXT");
  EXPECT_TRUE(has(first, "PKZ204G.EXE") && has(first, "CHESS.ZIP")) << first;
  // A second run makes the same listing again, nothing of the first in it.
  s.sendText("r");
  ASSERT_TRUE(s.waitFor("   RUN \u2500")) << s.capture();
  s.sendText("r");
  ASSERT_TRUE(s.waitFor("   HELP \u2500")) << s.capture();
  EXPECT_EQ(testsupport::readFile(s.dir() + "work/OUT.TXT"), first);

  s.sendText("qq");
  ASSERT_TRUE(s.waitFor("QUIT-RC=0")) << s.capture();
  std::string ttyAfter;
  for (int i = 0; i < 600 && !has(ttyAfter, "susp"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ttyAfter = testsupport::readFile(s.dir() + "stty-after");
  }
  EXPECT_TRUE(has(ttyAfter, " icanon") && has(ttyAfter, " echo ") && has(ttyAfter, " ixon") &&
              has(ttyAfter, "susp = ^Z"))
      << "the terminal is given back as it was\n"
      << ttyAfter;
  EXPECT_EQ(testsupport::namesStartingWith(s.dir() + "work", "DAZOZU.TMP"), std::vector<std::string>{});
}

TEST(TuiMenu, AListingForTheTerminalIsShownInTheViewer) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s;
  prepare(s);
  ASSERT_TRUE(s.start("sh -c " + shellQuote(programCommand(s, "?") + "; echo \"QUIT-RC=$?\"; exec sleep 60")));
  ASSERT_TRUE(s.waitFor("Syntax: QUILLORY")) << s.capture();
  s.sendText("rr");
  ASSERT_TRUE(s.waitFor("Esc Enter Q: menu")) << s.capture();
  std::string view = s.capture();
  EXPECT_TRUE(has(view, "PKZ204G.EXE")) << view;
  EXPECT_TRUE(has(view, "Quillory v0.99.9\u00DF")) << "the program line, CP437 0xE1 shown as its glyph\n" << view;
  s.sendKeys("End");
  s.sendKeys("Escape");
  ASSERT_TRUE(s.waitFor("   HELP \u2500")) << s.capture();
  EXPECT_FALSE(has(s.capture(), "PKZ204G.EXE"));
  s.sendText("q");
  s.sendText("q");
  ASSERT_TRUE(s.waitFor("QUIT-RC=0")) << s.capture();
}

TEST(TuiMenu, CtrlCInTheMenuEndsTheProgramWithTheTemporariesRemoved) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s;
  prepare(s);
  // An interactive shell runs the program as a job of its own, so Ctrl-C
  // reaches the program, not the shell.
  ASSERT_TRUE(s.start("env PS1='$ ' bash --norc --noprofile -i"));
  s.sendText(programCommand(s, "/GAMES -UTILS @OUT.TXT ?"));
  s.sendKeys("Enter");
  ASSERT_TRUE(s.waitFor("Syntax: QUILLORY")) << s.capture();
  s.sendText("r");
  ASSERT_TRUE(s.waitFor("   RUN \u2500")) << s.capture();
  s.sendText("r");
  ASSERT_TRUE(s.waitFor("   HELP \u2500")) << s.capture();
  // The run made the include and exclude temporaries; they outlive the pass.
  ASSERT_EQ(testsupport::namesStartingWith(s.dir() + "home", "QuilLINC.TMP.QTMP-").size(), 1u);
  ASSERT_EQ(testsupport::namesStartingWith(s.dir() + "home", "QuilLEXC.TMP.QTMP-").size(), 1u);
  s.sendKeys("C-c");
  s.sendText("echo \"RC=$?\"; stty -a > " + shellQuote(s.dir() + "stty-after"));
  s.sendKeys("Enter");
  ASSERT_TRUE(s.waitFor("RC=130")) << s.capture();
  EXPECT_EQ(testsupport::namesStartingWith(s.dir() + "home", "QuilL"), std::vector<std::string>{});
  std::string ttyAfter;
  for (int i = 0; i < 600 && !has(ttyAfter, "susp"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ttyAfter = testsupport::readFile(s.dir() + "stty-after");
  }
  EXPECT_TRUE(has(ttyAfter, " icanon") && has(ttyAfter, " echo ") && has(ttyAfter, "susp = ^Z")) << ttyAfter;
}

// The menu open and idle, its command-line lists made: a nightly run in
// the same program and current directories (cron's) runs to its end at
// once, and so does one typed in the menu's DOS shell.
TEST(TuiMenu, RunsBesideTheOpenMenuDoNotWaitForIt) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s;
  prepare(s);
  testsupport::writeFile(s.dir() + "shell.sh", "#!/bin/sh\n" + shellQuote(QUILLORY_BINARY) +
                                                   " 255 @SHELL.TXT\necho \"rc=$?\" > \"$0.ran\"\n");
  ASSERT_TRUE(s.start("sh -c " + shellQuote(programCommand(s, "/GAMES /UPLOADS -UTILS @OUT.TXT ?") +
                                            "; echo \"QUIT-RC=$?\"; exec sleep 60")));
  ASSERT_TRUE(s.waitFor("Syntax: QUILLORY")) << s.capture();
  ASSERT_FALSE(testsupport::namesStartingWith(s.dir() + "home", "QuilLINC.TMP").empty());

  const std::string d = s.dir();
  testsupport::ProgramResult cron = testsupport::runProgram(
      {QUILLORY_BINARY, "255", "@CRON.TXT"},
      {{"VUZIZ", "C:\\BBS"}, {"QUILLORY_DRIVES", "C=" + d + "host"}, {"QUILLORY_HOME", d + "home/"}}, d + "work", -1,
      20);
  EXPECT_FALSE(cron.timedOut) << "the nightly run waited for the menu";
  EXPECT_EQ(cron.exitCode, 0) << cron.err;
  EXPECT_TRUE(wholeListing(testsupport::readFile(d + "work/CRON.TXT")));

  s.sendText("dd");
  EXPECT_EQ(waitForLine(d + "shell.sh.ran"), "rc=0\n") << s.capture();
  EXPECT_TRUE(wholeListing(testsupport::readFile(d + "work/SHELL.TXT")));
  ASSERT_TRUE(s.waitFor("Syntax: QUILLORY")) << s.capture();
  // The menu's own run still has its lists.
  s.sendText("rr");
  ASSERT_TRUE(s.waitFor("   HELP \u2500")) << s.capture();
  std::string own = testsupport::readFile(d + "work/OUT.TXT");
  EXPECT_TRUE(wholeListing(own)) << own;
  s.sendText("qq");
  ASSERT_TRUE(s.waitFor("QUIT-RC=0")) << s.capture();
  EXPECT_EQ(testsupport::namesStartingWith(d + "home", "QuilL"), std::vector<std::string>{});
}

}  // namespace
