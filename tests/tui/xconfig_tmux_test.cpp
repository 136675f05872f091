// The set-up menu's X-Config editor and file-set manager in the real
// program on a real terminal emulator: keys go in through tmux, the pane
// and the files on disk are looked at afterwards.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/runprog.h"
#include "support/tempdir.h"
#include "support/tmux_session.h"

namespace fs = std::filesystem;

namespace {

using testsupport::shellQuote;
using MenuPane = testsupport::TmuxSession;

// Waits until the pane shows `text`; says what it showed when it never did.
bool shows(const MenuPane& pane, const std::string& text) {
  if (pane.waitFor(text)) return true;
  ADD_FAILURE() << "the pane never showed \"" << text << "\":\n" << pane.capture();
  return false;
}

// Waits (up to 30 s) until the file exists, or is gone.
bool waitForFile(const fs::path& path, bool exists) {
  for (int i = 0; i < 600; ++i) {
    if (fs::exists(path) == exists) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ADD_FAILURE() << path << (exists ? " never appeared" : " never went");
  return false;
}

struct MenuHost {
  fs::path host, home, out;
  std::string env;
  explicit MenuHost(const fs::path& dir) : host(dir / "host"), home(dir / "home"), out(dir / "out") {
    fs::create_directories(host);
    fs::create_directories(home);
    fs::create_directories(out);
    testsupport::buildHost(testsupport::readFile(std::string(QUILLORY_SOURCE_DIR) + "/demo/sample-host.txt"),
                           host.string() + "/");
    env = "env VUZIZ='C:\\BBS' QUILLORY_DRIVES=" + shellQuote("C=" + host.string()) +
          " QUILLORY_HOME=" + shellQuote(home.string() + "/") + " TERM=tmux-256color LC_ALL=C.UTF-8 ";
  }
  std::string command(const std::string& args) const {
    return "cd " + shellQuote(out.string()) + " && " + env + shellQuote(QUILLORY_BINARY) + " " + args;
  }
  testsupport::ProgramResult batch(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{QUILLORY_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::runProgram(argv,
                                   {{"VUZIZ", "C:\\BBS"},
                                    {"QUILLORY_DRIVES", "C=" + host.string()},
                                    {"QUILLORY_HOME", home.string() + "/"}},
                                   out.string());
  }
};

// X-Config changes, Save, Run: the listing equals the one the command line
// makes from the saved file set.
TEST(TuiMenu, XConfigSaveAndRunListAsTheCommandLineDoes) {
  if (!MenuPane::available()) GTEST_SKIP() << "tmux is not installed";
  MenuPane pane;
  MenuHost h(pane.dir());
  const std::string menuList = (h.out / "MENU.TXT").string();
  ASSERT_TRUE(pane.start(h.command("-N:NIGHTLY ?")));
  ASSERT_TRUE(shows(pane, "Syntax: QUILLORY"));
  pane.keys({"x", "x"});
  ASSERT_TRUE(shows(pane, "X-Config - NIGHTLY"));
  ASSERT_TRUE(shows(pane, "List Format Options"));

  // List Format Options: underline "=", EDF blank line on, date sort, no
  // download counts (the description column moves with it), European dates.
  pane.keys({"End", "Enter"});
  ASSERT_TRUE(shows(pane, "Word Wrap Char Set"));
  pane.type("=");
  pane.keys({"Enter", "Down", "Space", "Down", "Down", "Down", "Down", "Down", "Down", "Space"});
  for (int i = 0; i < 3; ++i) pane.keys({"Down"});
  pane.keys({"Space"});
  ASSERT_TRUE(shows(pane, "File Download Count...  Off"));
  pane.keys({"Down", "Down", "Space"});
  ASSERT_TRUE(shows(pane, "European"));
  ASSERT_TRUE(shows(pane, "Date-Sort"));
  pane.keys({"Escape"});
  ASSERT_TRUE(shows(pane, "In/Exclude Limiters"));

  // Path / Filenames: the output file.
  pane.keys({"Home", "Enter"});
  ASSERT_TRUE(shows(pane, "Output File Name"));
  pane.keys({"Up"});
  pane.type(menuList);
  pane.keys({"Enter", "Escape"});
  ASSERT_TRUE(shows(pane, "In/Exclude Limiters"));
  pane.keys({"Escape"});
  ASSERT_TRUE(shows(pane, "X-CONFIG will change the runtime settings"));

  // Save as NIGHTLY, then Run.
  pane.keys({"s", "s"});
  ASSERT_TRUE(shows(pane, "Please enter fileset name to save:"));
  pane.keys({"Enter"});
  ASSERT_TRUE(shows(pane, "be careful there is not overwrite protection"));
  pane.keys({"r", "r"});
  // The menu comes back on the Help page once the listing is written.
  ASSERT_TRUE(waitForFile(menuList, true));
  ASSERT_TRUE(shows(pane, "You may navigate this menu"));
  pane.keys({"q", "q"});
  ASSERT_TRUE(pane.waitForEnd());

  ASSERT_EQ(testsupport::readFile((h.home / "NIGHTLY.CFG").string()).size(), 465u);
  testsupport::ProgramResult cli = h.batch({"-N:NIGHTLY", "@" + (h.out / "CLI.TXT").string()});
  ASSERT_EQ(cli.exitCode, 0) << cli.err;
  std::string fromMenu = testsupport::readFile(menuList);
  std::string fromCli = testsupport::readFile((h.out / "CLI.TXT").string());
  EXPECT_NE(fromMenu.find("\r\n===="), std::string::npos) << "the underline is \"=\"";
  EXPECT_NE(fromMenu.find(" 4-7-93 "), std::string::npos) << "European dates";
  EXPECT_EQ(fromMenu, fromCli);
}

// LOAD with Add, Rename, Edit, Delete and Load, checked on disk.
TEST(TuiMenu, FileSetManagerOperationsOnDisk) {
  if (!MenuPane::available()) GTEST_SKIP() << "tmux is not installed";
  MenuPane pane;
  MenuHost h(pane.dir());
  for (const char* name : {"ALPHA", "BETA", "WEEKLY"}) {
    ASSERT_EQ(h.batch({std::string("-N:") + name, "-W", "@" + (h.out / "X.TXT").string()}).exitCode, 0);
  }
  fs::rename(h.home / "WEEKLY.CFG", h.home / "weekly.cfg");
  const std::string beta = testsupport::readFile((h.home / "BETA.CFG").string());

  ASSERT_TRUE(pane.start(h.command("-N:ALPHA ?")));
  ASSERT_TRUE(shows(pane, "Syntax: QUILLORY"));
  pane.keys({"l", "l"});
  ASSERT_TRUE(shows(pane, "<Enter> Load  <F1> Add"));
  ASSERT_TRUE(shows(pane, "    WEEKLY"));

  pane.keys({"F1"});
  pane.type("newset");
  pane.keys({"Enter"});
  ASSERT_TRUE(waitForFile(h.home / "NEWSET.CFG", true));
  // NEWSET is now the loaded set; rename it.
  pane.keys({"F3", "C-y"});
  pane.type("renamed");
  pane.keys({"Enter"});
  ASSERT_TRUE(waitForFile(h.home / "RENAMED.CFG", true));
  ASSERT_TRUE(waitForFile(h.home / "NEWSET.CFG", false));
  // Edit weekly (the last entry): EDF Blank Line on.
  pane.keys({"End", "F4"});
  ASSERT_TRUE(shows(pane, "X-Config - WEEKLY"));
  pane.keys({"End", "Enter"});
  ASSERT_TRUE(shows(pane, "Word Wrap Char Set"));
  pane.keys({"Down", "Space", "Escape", "Escape"});
  ASSERT_TRUE(shows(pane, "<Enter> Load  <F1> Add"));
  // Delete ALPHA (the first entry), then load BETA (now the first).
  const std::string alpha = testsupport::readFile((h.home / "ALPHA.CFG").string());
  pane.keys({"Home", "F2"});
  ASSERT_TRUE(waitForFile(h.home / "ALPHA.CFG", false));
  EXPECT_EQ(testsupport::readFile((h.home / "deleted" / "ALPHA.CFG").string()), alpha) << "kept to bring back";
  pane.keys({"Home", "Enter"});
  ASSERT_TRUE(shows(pane, "Quillory will support up to 91 configuration files."));
  pane.keys({"x", "x"});
  ASSERT_TRUE(shows(pane, "X-Config - BETA"));
  pane.keys({"Escape", "q", "q"});
  ASSERT_TRUE(pane.waitForEnd());

  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(h.home)) {
    std::string name = e.path().filename().string();
    if (name.size() > 4 && name.substr(name.size() - 4) != ".LCK") files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"BETA.CFG", "RENAMED.CFG", "deleted", "weekly.cfg"}));
  EXPECT_EQ(testsupport::readFile((h.home / "BETA.CFG").string()), beta) << "Load writes nothing";
  std::string weekly = testsupport::readFile((h.home / "weekly.cfg").string());
  ASSERT_EQ(weekly.size(), 465u);
  EXPECT_EQ(weekly[338], 1) << "Edit wrote the changed option";
  std::string renamed = testsupport::readFile((h.home / "RENAMED.CFG").string());
  ASSERT_EQ(renamed.size(), 465u);
  EXPECT_EQ(renamed.substr(0, 8), std::string("\x07RENAMED"));
}

}  // namespace
