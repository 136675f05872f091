// The run display on a real terminal emulator: tmux runs a program in an
// 80 x 25 pane, and the pane is captured once the program has ended (the
// alternate screen is off, so the last picture stays).
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/runprog.h"
#include "support/tempdir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "settings/settings.h"
#include "screen/status.h"
#include "platform/console.h"
#include "platform/messages.h"
#include "platform/video.h"
#include "screen/banner.h"
#include "support/tmux_session.h"
#include "screen/screen.h"
#include "store/pstring.h"

namespace fs = std::filesystem;

namespace {

using testsupport::shellQuote;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The run display stays readable in the pane after the program ends.
struct TmuxPane : testsupport::TmuxSession {
  TmuxPane() : TmuxSession(false) {}
  fs::path path() const { return fs::path(dir()); }
};

std::string selfPath() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).string();
}

// The captured pane as screen rows 1..25 of the display. Lines written to
// standard error after the screen was released may have scrolled the pane,
// so the rows are found from the banner line (row 3).
std::vector<std::string> displayRows(TmuxPane& pane, bool withAttributes = false) {
  std::vector<std::string> captured = lines(pane.capture(withAttributes));
  int bannerIndex = -1;
  for (size_t i = 0; i < captured.size(); ++i)
    if (captured[i].find("Quillory v0.99.9") != std::string::npos) {
      bannerIndex = static_cast<int>(i);
      break;
    }
  std::vector<std::string> rows(25);
  if (bannerIndex < 0) return rows;
  for (int r = 0; r < 25; ++r) {
    int i = bannerIndex - 2 + r;
    if (i >= 0 && i < static_cast<int>(captured.size())) rows[r] = captured[i];
  }
  return rows;
}

void expectRunDisplay(TmuxPane& pane, const std::string& outputShown = "CRT/Redirected") {
  std::vector<std::string> rows = displayRows(pane);
  EXPECT_EQ(rows[2].rfind(std::string(31, ' ') + "Quillory v0.99.9\u00DF", 0), 0u) << rows[2];
  EXPECT_EQ(rows[4].rfind("   Settings \u2500\u2500\u2500", 0), 0u) << rows[4];
  EXPECT_EQ(rows[19].rfind("   Status \u2500\u2500\u2500", 0), 0u) << rows[19];
  EXPECT_NE(rows[5].find("File Set.............. "), std::string::npos) << rows[5];
  EXPECT_NE(rows[23].find("Creating File:   " + outputShown), std::string::npos) << rows[23];
  // The banner line carries the frame colour (DOS 0x13: cyan on blue).
  std::vector<std::string> coloured = displayRows(pane, true);
  // tmux writes an attribute only where it changes: it may stand on the
  // blank banner rows above.
  std::string before = coloured[0] + coloured[1] + coloured[2].substr(0, coloured[2].find("Quillory"));
  EXPECT_NE(before.find("36"), std::string::npos) << before;
  EXPECT_NE(before.find("44"), std::string::npos) << before;
}

const uint8_t kHostColours[8] = {0x17, 0x61, 0x1F, 0x13, 0x1E, 0x1C, 0x4F, 0x1B};

settings::FileSetConfig runSettings() {
  settings::FileSetConfig cfg{};
  cfg.fileSetName = "QUILLORY";
  cfg.maxAccess = 255;
  cfg.underlineChar = 0xC4;
  cfg.oldestDate.set({1993, 7, 5, 1});
  cfg.newestDate.set({1994, 1, 1, 6});
  return cfg;
}

// Runs inside the tmux pane (started by the test below): draws the run
// display and the status lines on the real terminal, then releases it.
TEST(TuiChild, DrawRunDisplay) {
  if (!std::getenv("QUILLORY_TUI_CHILD")) GTEST_SKIP() << "runs only inside the tmux test";
  platform::resetVideo();
  screen::resetScreen();
  screen::setPaletteFromHost(kHostColours);
  ASSERT_TRUE(platform::consoleOpen(platform::ConsoleMode::Batch));
  screen::hideCursor();
  screen::drawRunDisplay(runSettings());
  screen::StatusRows rows;
  rows.showAreaAndFreeMemory("UPLOADS");
  screen::showAreaNumber(1);
  rows.showBuilding("UPLOADS");
  rows.showFilesListed(12);
  screen::showCacheUsed(4096);
  screen::showCreatingFile("");
  platform::writeMessageLine("deferred line");
  platform::consoleClose();
}

TEST(TuiScreen, RunDisplayOnARealTerminal) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane;
  std::string command = "env QUILLORY_TUI_CHILD=1 TERM=tmux-256color LC_ALL=C.UTF-8 " + shellQuote(selfPath()) +
                        " --gtest_filter=TuiChild.DrawRunDisplay >/dev/null";
  ASSERT_TRUE(pane.runToEnd(command));
  expectRunDisplay(pane);
  std::vector<std::string> rows = displayRows(pane);
  EXPECT_NE(rows[20].find("Processing Directory #: 1"), std::string::npos) << rows[20];
  EXPECT_NE(rows[20].find("Processed Files: 12"), std::string::npos) << rows[20];
  EXPECT_NE(rows[22].find("Building:   UPLOADS"), std::string::npos) << rows[22];
  // The message held back while the screen was up comes after it.
  EXPECT_NE(pane.capture(false).find("deferred line"), std::string::npos);
}

// The real program in batch mode on a built host: the run display is drawn
// on the terminal, and a listing redirected with ">" holds the same bytes as
// one written with "@".
TEST(TuiBinary, BatchRunShowsTheRunDisplay) {
  if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane;
  fs::path host = pane.path() / "host";
  fs::create_directories(host);
  testsupport::buildHost(
      "dospaths C:\\BBS\nconfig nodes=1\n"
      "colors normal=0x17 barfg=1 barbg=6 value=0x1F frame=0x13 accent=0x1E warning=0x1C indicator=0x4F menutext=0x1B\n"
      "area UPLOADS title=\"New uploads\"\n"
      "file PKZ204G.EXE size=200k date=93-02-01 dl=5 desc=\"PKZIP 2.04g\"\n"
      "  edf \"The archiver everybody uses, in its self-extracting form.\"\n",
      host.string() + "/");
  std::string env = "env VUZIZ='C:\\BBS' QUILLORY_DRIVES=" + shellQuote("C=" + host.string()) +
                    " QUILLORY_HOME=" + shellQuote(pane.dir()) + " TERM=tmux-256color LC_ALL=C.UTF-8 ";
  std::string cd = "cd " + shellQuote(pane.dir()) + " && ";
  ASSERT_TRUE(pane.runToEnd(cd + env + shellQuote(QUILLORY_BINARY) + " 255 @ALLFILES.TXT"));
  expectRunDisplay(pane, "ALLFILES.TXT");
  ASSERT_TRUE(fs::exists(pane.path() / "ALLFILES.TXT"));

  TmuxPane second;
  ASSERT_TRUE(second.runToEnd(cd + env + shellQuote(QUILLORY_BINARY) + " 255 > REDIRECTED.TXT"));
  expectRunDisplay(second);
  std::string viaAt = testsupport::readFile((pane.path() / "ALLFILES.TXT").string());
  std::string viaRedirect = testsupport::readFile((pane.path() / "REDIRECTED.TXT").string());
  EXPECT_NE(viaAt.find("PKZ204G.EXE"), std::string::npos);
  EXPECT_EQ(viaRedirect, viaAt);
}

}  // namespace
