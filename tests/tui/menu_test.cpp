// The set-up menu of the real program in a real terminal emulator: open
// it, walk the bar, save a file set, shell out and back, run, view, quit.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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
std::string programCommand(TmuxSession& s, const std::string& params, const std::string& term = "tmux-256color") {
  std::string d = s.dir();
  return "cd " + shellQuote(d + "work") + " && env VUZIZ='C:\\BBS' QUILLORY_DRIVES=" + shellQuote("C=" + d + "host") +
         " QUILLORY_HOME=" + shellQuote(d + "home/") + " COMSPEC=" + shellQuote(d + "shell.sh") + " TERM=" + term +
         " LC_ALL=C.UTF-8 " + shellQuote(QUILLORY_BINARY) + " " + params;
}

void prepare(TmuxSession& s, const std::string& host = kHost) {
  for (const char* sub : {"host", "home", "work"}) mkdir((s.dir() + sub).c_str(), 0755);
  testsupport::buildHost(host, s.dir() + "host/");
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

// Row `n` (1-based) of a pane's capture, trailing blanks off.
std::string paneRow(const std::string& capture, int n) {
  size_t at = 0;
  for (int i = 1; i < n && at != std::string::npos; ++i) {
    at = capture.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return {};
  std::string row = capture.substr(at, capture.find('\n', at) - at);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// 88986223 as "88,986,223".
std::string grouped(uintmax_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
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
  // What Save did stays on row 8 until the next key.
  ASSERT_TRUE(s.waitFor("Saved NIGHTLY.CFG")) << s.capture();
  EXPECT_EQ(paneRow(s.capture(), 8), " Saved NIGHTLY.CFG; masks missing: NIGHTLY.MSK/.HDR/.FTN/.DIZ");

  s.sendText("dd");
  ASSERT_TRUE(s.waitFor("   DOS \u2500")) << s.capture();
  EXPECT_FALSE(has(s.capture(), "Saved NIGHTLY.CFG")) << "gone with the next key";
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
  // What the Run did, on row 8 of the menu it came back to.
  ASSERT_TRUE(s.waitFor(" bytes to OUT.TXT in ")) << s.capture();
  const std::string said = paneRow(s.capture(), 8);
  const std::string wrote = " Wrote " + grouped(first.size()) + " bytes to OUT.TXT in ";
  EXPECT_EQ(said.substr(0, wrote.size()), wrote) << said;
  EXPECT_EQ(said.substr(said.size() - 2), " s") << said;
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
  ASSERT_TRUE(s.waitFor(" bytes on the screen in ")) << s.capture();
  EXPECT_EQ(paneRow(s.capture(), 8).rfind(" Showed ", 0), 0u) << s.capture();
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

// Started with standard output closed, the menu still works on the
// terminal: a Run that would list to standard output says it is closed and
// the menu goes on; no file takes the closed output's place.
TEST(TuiMenu, ARunForAClosedStandardOutputIsRefusedAndTheMenuGoesOn) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s;
  prepare(s);
  const std::string config = testsupport::readFile(s.dir() + "host/BBS/CONFIG.SL2");
  ASSERT_TRUE(s.start("sh -c " + shellQuote("(" + programCommand(s, "?") + ") >&- 2>" + shellQuote(s.dir() + "err") +
                                            "; echo \"QUIT-RC=$?\"; exec sleep 60")));
  ASSERT_TRUE(s.waitFor("Syntax: QUILLORY")) << s.capture();
  s.type("r");
  ASSERT_TRUE(s.waitFor("   RUN \u2500")) << s.capture();
  s.type("r");
  ASSERT_TRUE(s.waitFor("standard output is closed")) << s.capture();
  const std::string refused = s.capture();
  EXPECT_TRUE(has(refused, "Runtime error 101 writing standard output")) << refused;
  EXPECT_TRUE(has(refused, "Press a key")) << refused;
  s.keys({"Space"});
  ASSERT_TRUE(s.waitFor("Syntax: QUILLORY")) << s.capture();
  s.type("q");
  s.type("q");
  ASSERT_TRUE(s.waitFor("QUIT-RC=0")) << s.capture();
  EXPECT_EQ(testsupport::readFile(s.dir() + "host/BBS/CONFIG.SL2"), config);
  EXPECT_TRUE(std::filesystem::is_empty(s.dir() + "work")) << "a file took the closed output's place";
}

// A Run that warned (an area whose database cannot be opened) is not taken
// for a clean one: the warning is on the screen, wrapped whole, before the
// menu comes back, and it still reaches standard error when the menu ends.
TEST(TuiMenu, ARunThatWarnedShowsItsWarningsBeforeTheMenuComesBack) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s;
  prepare(s);
  ASSERT_EQ(unlink((s.dir() + "host/BBS/DATA/GAMES.SL2").c_str()), 0);
  ASSERT_TRUE(s.start("sh -c " + shellQuote(programCommand(s, "@OUT.TXT ?") + " 2> " +
                                            shellQuote(s.dir() + "stderr") +
                                            "; echo \"QUIT-RC=$?\"; exec sleep 60")));
  ASSERT_TRUE(s.waitFor("Syntax: QUILLORY")) << s.capture();
  s.type("r");
  ASSERT_TRUE(s.waitFor("   RUN \u2500")) << s.capture();
  s.type("r");
  ASSERT_TRUE(s.waitFor("with these warnings.  Press a key.")) << s.capture();
  // The rows of a wrapped line start in column 2: joined again they give
  // the line whole.
  std::string shown = s.capture();
  for (size_t at = shown.find("\n "); at != std::string::npos; at = shown.find("\n ", at)) shown.erase(at, 2);
  EXPECT_TRUE(has(shown, "Quillory: warning: area GAMES skipped: its database " + s.dir() +
                             "host/BBS/DATA/GAMES.SL2 could not be opened (No such file or directory)"))
      << shown;
  EXPECT_TRUE(testsupport::fileExistsOnDisk(s.dir() + "work/OUT.TXT"));
  s.keys({"Space"});
  ASSERT_TRUE(s.waitFor("   HELP \u2500")) << s.capture();
  s.type("q");
  s.type("q");
  ASSERT_TRUE(s.waitFor("QUIT-RC=0")) << s.capture();
  EXPECT_TRUE(has(testsupport::readFile(s.dir() + "stderr"), "Quillory: warning: area GAMES skipped"));

  // What --verbose says is no warning: a clean Run comes straight back.
  TmuxSession v;
  prepare(v);
  ASSERT_EQ(unlink((v.dir() + "host/BBS/DATA/GAMES.SL2").c_str()), 0);
  ASSERT_TRUE(v.start("sh -c " + shellQuote(programCommand(v, "-v -GAMES @OUT.TXT ?") + " 2> " +
                                            shellQuote(v.dir() + "stderr") +
                                            "; echo \"QUIT-RC=$?\"; exec sleep 60")));
  ASSERT_TRUE(v.waitFor("Syntax: QUILLORY")) << v.capture();
  v.type("r");
  ASSERT_TRUE(v.waitFor("   RUN \u2500")) << v.capture();
  v.type("r");
  ASSERT_TRUE(v.waitFor("   HELP \u2500")) << v.capture();
  EXPECT_FALSE(has(v.capture(), "Press a key")) << v.capture();
  v.type("q");
  v.type("q");
  ASSERT_TRUE(v.waitFor("QUIT-RC=0")) << v.capture();
  EXPECT_TRUE(has(testsupport::readFile(v.dir() + "stderr"), "Quillory: GAMES: excluded on the command line"));
}

// --strict in the menu: a Run that warned while listing wrote its listing;
// the menu goes on, and the exit code at Quit says that warnings came.
TEST(TuiMenu, StrictLetsTheMenuGoOnAfterARunThatWarned) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s;
  prepare(s);
  ASSERT_EQ(unlink((s.dir() + "host/BBS/DATA/GAMES.SL2").c_str()), 0);
  ASSERT_TRUE(s.start("sh -c " + shellQuote(programCommand(s, "--strict @OUT.TXT ?") + " 2> " +
                                            shellQuote(s.dir() + "stderr") +
                                            "; echo \"QUIT-RC=$?\"; exec sleep 60")));
  ASSERT_TRUE(s.waitFor("Syntax: QUILLORY")) << s.capture();
  for (int run = 0; run < 2; ++run) {
    s.type("r");
    ASSERT_TRUE(s.waitFor("   RUN \u2500")) << s.capture();
    s.type("r");
    ASSERT_TRUE(s.waitFor("with these warnings.  Press a key.")) << s.capture();
    s.keys({"Space"});
    ASSERT_TRUE(s.waitFor("   HELP \u2500")) << s.capture();
  }
  EXPECT_TRUE(testsupport::fileExistsOnDisk(s.dir() + "work/OUT.TXT"));
  s.type("q");
  s.type("q");
  ASSERT_TRUE(s.waitFor("QUIT-RC=65")) << s.capture();
  const std::string err = testsupport::readFile(s.dir() + "stderr");
  EXPECT_TRUE(has(err, "Quillory: --strict: 2 warnings; the listing was written, exit code 65")) << err;
  EXPECT_FALSE(has(err, "nothing was written")) << err;
}

// The list files named on the command line are the ones X-Config's area
// pages show; once marked there, the next Run lists what the pages show,
// not the copies the command line made at start.
TEST(TuiMenu, ListFilesRewrittenInXConfigAreWhatTheNextRunUses) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s;
  prepare(s);
  testsupport::writeFile(s.dir() + "work/IN.LST", "UPLOADS\r\n");
  testsupport::writeFile(s.dir() + "work/OUT.LST", "UPLOADS\r\n");
  ASSERT_TRUE(s.start("sh -c " + shellQuote(programCommand(s, "/@IN.LST -@OUT.LST @OUT.TXT ?") +
                                            "; echo \"QUIT-RC=$?\"; exec sleep 60")));
  ASSERT_TRUE(s.waitFor("Syntax: QUILLORY")) << s.capture();
  auto runOnce = [&s] {
    std::filesystem::remove(s.dir() + "work/OUT.TXT");
    s.type("r");
    EXPECT_TRUE(s.waitFor("   RUN \u2500")) << s.capture();
    s.type("r");
    EXPECT_TRUE(s.waitFor("   HELP \u2500")) << s.capture();
    return testsupport::readFile(s.dir() + "work/OUT.TXT");
  };
  std::string first = runOnce();
  EXPECT_FALSE(has(first, "PKZ204G.EXE")) << "UPLOADS is both included and excluded";
  EXPECT_FALSE(has(first, "CHESS.ZIP"));

  s.type("x");
  ASSERT_TRUE(s.waitFor("   CONFIG \u2500")) << s.capture();
  s.type("x");
  ASSERT_TRUE(s.waitFor("   List Format Options")) << s.capture();
  s.keys({"Down", "Enter"});
  ASSERT_TRUE(s.waitFor("Include list: IN.LST")) << s.capture();
  s.keys({"Space"});  // GAMES (listed first, by name) marked
  ASSERT_TRUE(s.waitFor("* GAMES")) << s.capture();
  s.keys({"Escape"});
  ASSERT_TRUE(s.waitFor("   List Format Options")) << s.capture();
  s.keys({"Down", "Enter"});
  ASSERT_TRUE(s.waitFor("Exclude list: OUT.LST")) << s.capture();
  s.keys({"Down", "Space"});  // UPLOADS unmarked
  ASSERT_TRUE(s.waitForGone("* UPLOADS")) << s.capture();
  s.keys({"Escape"});
  ASSERT_TRUE(s.waitFor("   List Format Options")) << s.capture();
  s.keys({"Escape"});
  ASSERT_TRUE(s.waitFor("   CONFIG \u2500")) << s.capture();
  EXPECT_EQ(testsupport::readFile(s.dir() + "work/IN.LST"), "UPLOADS\r\nGAMES\r\n");
  EXPECT_EQ(testsupport::readFile(s.dir() + "work/OUT.LST"), "");

  const std::string second = runOnce();
  EXPECT_TRUE(has(second, "PKZ204G.EXE")) << second;
  EXPECT_TRUE(has(second, "CHESS.ZIP")) << second;
  EXPECT_LT(second.find("PKZ204G.EXE"), second.find("CHESS.ZIP")) << "in the include list's order";
  // And so on for every later Run.
  EXPECT_EQ(runOnce(), second);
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

// The window of the menu closed while hang-ups are ignored (nohup): the
// terminal is gone and no key can come, so the menu ends as a hang-up ends
// it (129, its temporaries removed) instead of waiting for ever on reads
// that answer at once.
TEST(TuiMenu, AMenuWhoseTerminalIsGoneEnds) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s;
  prepare(s);
  const std::string rc = s.dir() + "rc";
  ASSERT_TRUE(s.start("sh -c " + shellQuote("trap '' HUP; " + programCommand(s, "/GAMES -UTILS @OUT.TXT ?") +
                                            "; echo \"RC=$?\" > " + shellQuote(rc))));
  ASSERT_TRUE(s.waitFor("Syntax: QUILLORY")) << s.capture();
  ASSERT_EQ(testsupport::namesStartingWith(s.dir() + "home", "QuilLINC.TMP.QTMP-").size(), 1u);
  s.closeTerminal();
  const std::string ended = waitForLine(rc);
  EXPECT_EQ(ended, "RC=129\n");
  // A program that kept waiting is not left running after the test.
  if (ended.empty() && std::system(("pkill -f " + shellQuote(s.dir())).c_str()) != 0) {
    // Nothing was left to end.
  }
  EXPECT_EQ(testsupport::namesStartingWith(s.dir() + "home", "QuilL"), std::vector<std::string>{});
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

// A host whose listing is longer than any screen.
std::string longHost() {
  std::string host = "dospaths C:\\BBS\nconfig nodes=1\narea UPLOADS title=\"New uploads\"\n";
  for (int n = 1; n <= 60; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "FILE%02d.ZIP", n);
    host += std::string("file ") + name + " size=1k date=93-02-01 desc=\"number " + std::to_string(n) + "\"\n";
  }
  return host;
}

std::vector<std::string> paneRows(const TmuxSession& s) {
  std::vector<std::string> rows;
  std::string text = s.capture();
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    rows.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return rows;
}

// The menu, X-Config, LOAD and a run on a terminal of 80 x 24 (rows 1-24 of
// the screen); the viewer on 80 x 24 and, after the terminal grew, on
// 120 x 40, each time with every row but the last showing the listing.
TEST(TuiMenu, EightyByTwentyFourIsEnoughAndTheViewerTakesTheWholeTerminal) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s;
  prepare(s, longHost());
  ASSERT_TRUE(s.start("sh -c " + shellQuote(programCommand(s, "?") + "; echo \"QUIT-RC=$?\"; exec sleep 60"), 80, 24));
  ASSERT_TRUE(s.waitFor("Syntax: QUILLORY [COMMANDS] [TOGGLES] [OUTPUT]")) << s.capture();
  std::vector<std::string> rows = paneRows(s);
  ASSERT_EQ(rows.size(), 24u) << s.capture();
  EXPECT_TRUE(has(rows[23], "Help  Commands  Toggles  Output  Load  X-Config  Save  Run  DOS  Quit")) << s.capture();

  s.sendText("xx");
  ASSERT_TRUE(s.waitFor("X-Config - ")) << s.capture();
  s.keys({"Escape"});
  ASSERT_TRUE(s.waitFor("X-CONFIG will change the runtime settings")) << s.capture();
  s.sendText("ll");
  ASSERT_TRUE(s.waitFor("<Enter> Load  <F1> Add")) << s.capture();
  s.keys({"Escape"});
  ASSERT_TRUE(s.waitForGone("<Enter> Load  <F1> Add")) << s.capture();

  s.sendText("rr");
  ASSERT_TRUE(s.waitFor("Esc Enter Q: menu")) << s.capture();
  rows = paneRows(s);
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_TRUE(has(rows[23], "Esc Enter Q: menu") && has(rows[23], "Lines 1-23 of ")) << rows[23];
  s.keys({"Escape"});
  ASSERT_TRUE(s.waitFor("   HELP \u2500")) << s.capture();

  s.resize(120, 40);
  ASSERT_TRUE(s.waitFor("Syntax: QUILLORY")) << s.capture();
  s.sendText("rr");
  ASSERT_TRUE(s.waitFor("Lines 1-39 of ")) << s.capture();
  rows = paneRows(s);
  ASSERT_EQ(rows.size(), 40u);
  EXPECT_TRUE(has(rows[39], "Esc Enter Q: menu") && has(rows[39], "Lines 1-39 of ")) << rows[39];
  EXPECT_GT(rows[39].size(), 100u) << "the key row runs to the last column\n" << rows[39];
  // Row 39 holds the 39th line of the listing: the files begin on row 12.
  EXPECT_EQ(rows[11].rfind("FILE01.ZIP", 0), 0u) << s.capture();
  EXPECT_EQ(rows[38].rfind("FILE28.ZIP", 0), 0u) << s.capture();
  s.keys({"Escape"});
  ASSERT_TRUE(s.waitFor("   HELP \u2500")) << s.capture();
  EXPECT_FALSE(has(s.capture(), "FILE01.ZIP")) << "nothing of the page is left round the menu";
  s.sendText("qq");
  ASSERT_TRUE(s.waitFor("QUIT-RC=0")) << s.capture();
}

// Smaller than 80 x 24: the message names the size found and the one
// needed, and a parameter that opened the menu without "?".
TEST(TuiMenu, ATooSmallTerminalIsNamedInTheMessage) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s;
  prepare(s);
  const std::string err = s.dir() + "err.txt";
  ASSERT_TRUE(s.start("sh -c " + shellQuote(programCommand(s, "1O0 @OUT.TXT 2>" + shellQuote(err)) +
                                             "; echo $? > " + shellQuote(s.dir() + "rc")),
                      79, 30));
  ASSERT_TRUE(s.waitForEnd());
  EXPECT_EQ(testsupport::readFile(s.dir() + "rc"), "64\n");
  EXPECT_EQ(testsupport::readFile(err),
            "Quillory needs a terminal of at least 80 x 24 for the set-up menu (this one is 79 x 30); the menu was "
            "asked for because the parameter \"1O0\" is no access level (1..255); run quillory --help for the "
            "command line.\n");
  EXPECT_FALSE(testsupport::fileExistsOnDisk(s.dir() + "work/OUT.TXT"));
}

// Terminals without an alternate screen: Quit and Ctrl-C leave an empty
// screen for the shell, and no padding mark ("$<2>") written as text.
TEST(TuiMenu, WithoutAnAlternateScreenTheMenuIsClearedAtTheEnd) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  for (const char* term : {"vt100", "linux"}) {
    for (bool ctrlC : {false, true}) {
      SCOPED_TRACE(std::string(term) + (ctrlC ? " Ctrl-C" : " Quit"));
      TmuxSession s;
      prepare(s);
      ASSERT_TRUE(s.start("env PS1='$ ' bash --norc --noprofile -i"));
      ASSERT_TRUE(s.waitFor("$")) << s.capture();
      s.sendText(programCommand(s, "?", term) + "; echo \"RC=$?\"");
      s.sendKeys("Enter");
      ASSERT_TRUE(s.waitFor("Syntax: QUILLORY")) << s.capture();
      if (ctrlC) {
        s.sendKeys("C-c");
      } else {
        s.sendText("qq");
      }
      ASSERT_TRUE(s.waitFor(ctrlC ? "RC=130" : "RC=0")) << s.capture();
      const std::string after = s.capture();
      EXPECT_FALSE(has(after, "Syntax: QUILLORY")) << after;
      EXPECT_FALSE(has(after, "Help  Commands")) << after;
      EXPECT_FALSE(has(after, "$<")) << after;
    }
  }
}

}  // namespace

// Shrunk below 80 x 24 with the menu open: the terminal says so instead of
// showing the menu cut off without its bar, keys typed meanwhile (here a
// Quit) do nothing, and grown back it shows the screen it was on, the top
// menu or LOAD.
TEST(TuiMenu, ATerminalShrunkWhileTheMenuIsOpenSaysSoUntilItGrowsBack) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s;
  prepare(s);
  ASSERT_TRUE(s.start("sh -c " + shellQuote(programCommand(s, "?") + "; echo \"QUIT-RC=$?\"; exec sleep 60")));
  ASSERT_TRUE(s.waitFor("Syntax: QUILLORY [COMMANDS] [TOGGLES] [OUTPUT]")) << s.capture();

  s.resize(60, 20);
  ASSERT_TRUE(s.waitFor("Terminal too small: 60 x 20")) << s.capture();
  std::vector<std::string> rows = paneRows(s);
  ASSERT_EQ(rows.size(), 20u) << s.capture();
  // In the middle of the terminal, centred.
  EXPECT_EQ(rows[9], std::string(16, ' ') + "Terminal too small: 60 x 20") << s.capture();
  EXPECT_EQ(rows[10], std::string(19, ' ') + "The menu needs 80 x 24") << s.capture();
  EXPECT_FALSE(has(s.capture(), "Syntax: QUILLORY")) << "nothing of the cut-off menu shows";
  s.sendText("qq");
  s.resize(80, 25);
  ASSERT_TRUE(s.waitFor("     Help  Commands  Toggles  Output  Load  X-Config  Save  Run  DOS  Quit")) << s.capture();
  EXPECT_TRUE(has(s.capture(), "   HELP \u2500")) << s.capture();
  EXPECT_TRUE(has(s.capture(), "Syntax: QUILLORY [COMMANDS] [TOGGLES] [OUTPUT]"));
  EXPECT_FALSE(has(s.capture(), "QUIT-RC")) << s.capture();
  EXPECT_FALSE(has(s.capture(), "Terminal too small")) << s.capture();

  s.sendText("ll");
  ASSERT_TRUE(s.waitFor("<Enter> Load  <F1> Add")) << s.capture();
  s.resize(79, 30);
  ASSERT_TRUE(s.waitFor("Terminal too small: 79 x 30")) << s.capture();
  s.keys({"Escape"});
  s.resize(80, 24);
  ASSERT_TRUE(s.waitFor("<Enter> Load  <F1> Add")) << s.capture();
  rows = paneRows(s);
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_TRUE(has(rows[23], "Help  Commands  Toggles  Output  Load  X-Config  Save  Run  DOS  Quit")) << s.capture();
  s.keys({"Escape"});
  ASSERT_TRUE(s.waitForGone("<Enter> Load  <F1> Add")) << s.capture();
  s.sendText("qq");
  ASSERT_TRUE(s.waitFor("QUIT-RC=0")) << s.capture();
}

// The terminal gone (hang-ups ignored, as under nohup) while a screen lies
// over the menu, down to the line editor of an X-Config page: the menu ends
// as a hang-up ends it, from whatever screen waits for the key.
TEST(TuiMenu, ATerminalGoneUnderAnOpenScreenEndsTheMenu) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  const struct {
    const char* where;
    std::vector<std::string> keys;
    const char* shown;
  } places[] = {
      {"LOAD", {"l", "l"}, "<Enter> Load  <F1> Add"},
      {"an X-Config field being edited", {"x", "x", "Enter"}, "Output File Name"},
      {"the character grid", {"x", "x", "End", "Enter", "Up", "Enter"}, "! \" # $ % & ' ( )"},
  };
  for (const auto& p : places) {
    SCOPED_TRACE(p.where);
    TmuxSession s;
    prepare(s);
    const std::string rc = s.dir() + "rc";
    ASSERT_TRUE(s.start("sh -c " + shellQuote("trap '' HUP; " + programCommand(s, "@OUT.TXT ?") +
                                              "; echo \"RC=$?\" > " + shellQuote(rc))));
    ASSERT_TRUE(s.waitFor("Syntax: QUILLORY")) << s.capture();
    for (const std::string& key : p.keys) s.keys({key});
    ASSERT_TRUE(s.waitFor(p.shown)) << s.capture();
    s.closeTerminal();
    const std::string ended = waitForLine(rc);
    EXPECT_EQ(ended, "RC=129\n");
    if (ended.empty() && std::system(("pkill -f " + shellQuote(s.dir())).c_str()) != 0) {
      // Nothing was left to end.
    }
  }
}
