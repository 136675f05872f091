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
  EXPECT_FALSE(testsupport::fileExistsOnDisk(s.dir() + "work/DAZOZU.TMP"));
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

// A Run that fails (its output directory does not exist) shows what it
// reported, waits for a key and gives the menu back with the settings as
// they stood, unsaved X-Config changes included; the batch exit code is
// not the menu's.
TEST(TuiMenu, AFailedRunReturnsToTheMenuWithTheSettings) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s;
  prepare(s);
  ASSERT_TRUE(s.start("sh -c " + shellQuote(programCommand(s, "@NODIR/OUT.TXT ?") +
                                            "; echo \"QUIT-RC=$?\"; exec sleep 60")));
  ASSERT_TRUE(s.waitFor("Syntax: QUILLORY")) << s.capture();
  // X-Config, In/Exclude Limiters, access level 77.
  s.type("x");
  ASSERT_TRUE(s.waitFor("   CONFIG \u2500")) << s.capture();
  s.type("x");
  ASSERT_TRUE(s.waitFor("   List Format Options")) << s.capture();
  s.keys({"End", "Up", "Enter"});
  ASSERT_TRUE(s.waitFor("Maximum Access Level...  255")) << s.capture();
  s.type("77");
  s.keys({"Enter", "Escape"});
  ASSERT_TRUE(s.waitFor("   List Format Options")) << s.capture();
  s.keys({"Escape"});
  ASSERT_TRUE(s.waitFor("   CONFIG \u2500")) << s.capture();

  s.type("r");
  ASSERT_TRUE(s.waitFor("   RUN \u2500")) << s.capture();
  s.type("r");
  ASSERT_TRUE(s.waitFor("Runtime error 3 creating NODIR/OUT.TXT")) << s.capture();
  std::string failed = s.capture();
  EXPECT_TRUE(has(failed, "NODIR/OUT.TXT: No such file or directory")) << failed;
  EXPECT_TRUE(has(failed, "Press a key")) << failed;
  s.keys({"Space"});
  ASSERT_TRUE(s.waitFor("Syntax: QUILLORY")) << s.capture();

  s.type("s");
  ASSERT_TRUE(s.waitFor("   SAVE \u2500")) << s.capture();
  s.type("s");
  ASSERT_TRUE(s.waitFor("Please enter fileset name to save:")) << s.capture();
  s.type("kept");
  s.keys({"Enter"});
  ASSERT_TRUE(s.waitForGone("Please enter fileset name")) << s.capture();
  const std::string kept = testsupport::readFile(s.dir() + "home/KEPT.CFG");
  ASSERT_EQ(kept.size(), 465u);
  EXPECT_EQ(static_cast<unsigned char>(kept[311]), 77) << "the X-Config change outlived the failed run";
  s.type("q");
  s.type("q");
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
  ASSERT_TRUE(testsupport::fileExistsOnDisk(s.dir() + "home/QuilLINC.TMP"));
  s.sendKeys("C-c");
  s.sendText("echo \"RC=$?\"; stty -a > " + shellQuote(s.dir() + "stty-after"));
  s.sendKeys("Enter");
  ASSERT_TRUE(s.waitFor("RC=130")) << s.capture();
  EXPECT_FALSE(testsupport::fileExistsOnDisk(s.dir() + "home/QuilLINC.TMP"));
  EXPECT_FALSE(testsupport::fileExistsOnDisk(s.dir() + "home/QuilLEXC.TMP"));
  std::string ttyAfter;
  for (int i = 0; i < 600 && !has(ttyAfter, "susp"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ttyAfter = testsupport::readFile(s.dir() + "stty-after");
  }
  EXPECT_TRUE(has(ttyAfter, " icanon") && has(ttyAfter, " echo ") && has(ttyAfter, "susp = ^Z")) << ttyAfter;
}

}  // namespace
