// Several listing passes in one process, as the set-up menu runs them: each
// pass must give exactly the listing a fresh run with the same settings
// gives, whatever the passes before it did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/driver.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "platform/services.h"
#include "settings/settings.h"
#include "support/exit_code.h"
#include "support/hostrun.h"
#include "support/runprog.h"
#include "support/tempdir.h"

namespace {

const char kHost[] =
    "config nodes=1 version=200\n"
    "area UPLOADS access=0 title=\"New uploads\"\n"
    "file NEWTERM3.ZIP size=287312 date=1994-03-28 dl=3 desc=\"Terminal\"\n"
    "  edf \"A terminal program with a long description that wraps at the right margin of the listing.\"\n"
    "file SPLAT.ZIP size=61440 date=1994-03-25 dl=1 desc=\"Arcade game\"\n"
    "area GAMES access=10 title=\"Games\"\n"
    "file CHESS.ZIP size=512000 date=1993-07-04 dl=87 desc=\"Chess\"\n"
    "file MAZE.ZIP size=98304 date=1992-11-02 dl=12 desc=\"Maze\"\n"
    "area UTILS access=0 title=\"Utilities\"\n"
    "file HEXED.ZIP size=34816 date=1991-12-01 dl=77 desc=\"Hex editor\"\n";

// The list header mask shows the run's totals, so a pass that started from
// the counters of the one before would show it.
const char kHeaderMask[] = "Areas: %C   Files: %F\r\n";

// A host whose listing passes the 65,000 bytes the listing store holds, so
// a pass flushes its body while it walks.
std::string largeHost() {
  std::string d = kHost;
  d += "area ARCHIVE access=0 title=\"Old files\"\n";
  for (int i = 0; i < 1200; ++i) {
    d += "file OLD" + std::to_string(10000 + i) + ".ZIP size=" + std::to_string(1000 + i) +
         " date=1990-01-02 dl=1 desc=\"An old file with a description of some length, number " + std::to_string(i) +
         "\"\n";
  }
  return d;
}

struct PassesTest : ::testing::Test {
  testsupport::HostRun h;
  std::vector<std::string> argStrings;
  std::vector<char*> argv;

  void SetUp() override {
    testsupport::writeFile(h.home.path + "GAMES.LST", "GAMES\r\n");
    testsupport::writeFile(h.home.path + "UPLOADS.LST", "UPLOADS\r\n");
    for (const auto& [name, value] : h.env()) ::setenv(name.c_str(), value.c_str(), 1);
    platform::consoleHooks.ttyPath = "/nonexistent/tty";  // headless, as under cron
    platform::setMessageCapture(true);
  }
  void TearDown() override {
    platform::runStopHandlers();
    platform::resetConsoleHooks();
    platform::resetServices();
    platform::setMessageCapture(false);
    for (const auto& [name, value] : h.env()) ::unsetenv(name.c_str());
  }

  void start(const std::vector<std::string>& params) {
    argStrings = {"quillory"};
    argStrings.insert(argStrings.end(), params.begin(), params.end());
    argv.clear();
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    app::startRun(static_cast<int>(argStrings.size()), argv.data());
  }
  // The file set named by the run's -N: as the program loads it, with the
  // output of the command line on top, as in a fresh run.
  void reloadFileSet() {
    settings::loadFileSet(static_cast<int>(argStrings.size()), argv.data());
    settings::live.outputFileName.assign("OUT.TXT");
  }
  // Saves the live settings as the new file set NAME.CFG, whose masks are
  // then NAME.HDR and NAME.FTN.
  void saveAs(const std::string& name) {
    settings::live.fileSetName.assign(name);
    settings::live.configFileName.assign(name + ".CFG");
    settings::saveFileSet(settings::live);
    ASSERT_TRUE(settings::readFileSet(h.home.path + name + ".CFG", settings::live));
  }
  std::string listing() const { return testsupport::readFile(h.work.path + "OUT.TXT"); }
  // The listing a fresh run of the program makes with these parameters, in
  // a copy of the program directory (this process keeps the run's lock on
  // the original until it ends).
  std::string freshListing(const std::vector<std::string>& params) const {
    testsupport::TempDir otherWork;
    testsupport::TempDir otherHome;
    for (const auto& entry : std::filesystem::directory_iterator(h.home.path)) {
      if (entry.path().extension() != ".LCK") std::filesystem::copy(entry.path(), otherHome.path);
    }
    std::vector<std::string> argvFresh{QUILLORY_BINARY};
    argvFresh.insert(argvFresh.end(), params.begin(), params.end());
    testsupport::EnvList env = h.env({{"QUILLORY_HOME", otherHome.path}});
    testsupport::ProgramResult r = testsupport::runProgram(argvFresh, env, otherWork.path);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return testsupport::readFile(otherWork.path + "OUT.TXT");
  }
};

TEST_F(PassesTest, EachPassSelectsFromTheWholeHost) {
  h.build(kHost);
  testsupport::writeFile(h.home.path + "HEADER.HDR", kHeaderMask);
  testsupport::ScopedCwd cwd(h.work.path);
  start({"@OUT.TXT"});
  settings::live.headerMaskName.assign("HEADER.HDR");

  settings::live.includeListName.assign(h.home.path + "GAMES.LST");
  app::runOnePass();
  const std::string first = listing();
  EXPECT_NE(first.find("Areas: 1    Files: 2"), std::string::npos) << first;
  EXPECT_NE(first.find("CHESS.ZIP"), std::string::npos);

  // The list changed between passes (as X-Config does): the second pass
  // selects from the host's whole list, not from what the first one kept.
  settings::live.includeListName.assign(h.home.path + "UPLOADS.LST");
  app::runOnePass();
  const std::string second = listing();
  EXPECT_EQ(second.find("CHESS.ZIP"), std::string::npos) << second;
  EXPECT_NE(second.find("SPLAT.ZIP"), std::string::npos) << second;
  EXPECT_NE(second.find("Areas: 1    Files: 2"), std::string::npos) << second;

  // No include list: every area again, totals from zero each time.
  settings::live.includeListName.assign("");
  app::runOnePass();
  const std::string third = listing();
  EXPECT_NE(third.find("Areas: 3    Files: 5"), std::string::npos) << third;
  app::endRun();
}

TEST_F(PassesTest, LaterPassEqualsAFreshRunOfTheSameSettings) {
  h.build(largeHost());
  testsupport::writeFile(h.home.path + "TWOPASS.HDR", kHeaderMask);
  testsupport::writeFile(h.home.path + "TWOPASS.FTN", "Files: %F   Areas: %C   .\r\n");
  testsupport::ScopedCwd cwd(h.work.path);
  start({"-N:TWOPASS", "@OUT.TXT"});
  saveAs("TWOPASS");
  reloadFileSet();

  // A first pass of other settings: date order, one area, no descriptions.
  settings::live.includeListName.assign(h.home.path + "GAMES.LST");
  settings::live.sortType = 1;
  settings::live.shortDescriptions = 1;
  app::runOnePass();
  ASSERT_NE(listing().find("CHESS.ZIP"), std::string::npos);

  reloadFileSet();
  app::runOnePass();
  const std::string second = listing();
  app::runOnePass();
  const std::string third = listing();
  app::endRun();
  const std::string fresh = freshListing({"-N:TWOPASS", "@OUT.TXT"});
  ASSERT_GT(fresh.size(), 65000u);
  EXPECT_TRUE(second == fresh) << "second pass differs from a fresh run";
  EXPECT_TRUE(third == fresh) << "third pass differs from a fresh run";
}

TEST_F(PassesTest, APassStoppedMidwayLeavesNothingForTheNext) {
  // A list header without field codes: the body streams into the output's
  // temporary file while the walk goes; then the footnote cannot be read.
  h.build(largeHost());
  testsupport::writeFile(h.home.path + "MIDWAY.HDR", "All files of the board\r\n");
  testsupport::writeFile(h.home.path + "MIDWAY.FTN", "Files: %F   Areas: %C   .\r\n");
  testsupport::ScopedCwd cwd(h.work.path);
  start({"-N:MIDWAY", "@OUT.TXT"});
  saveAs("MIDWAY");
  reloadFileSet();

  platform::services.injectIoError = [](platform::IoOp op, const char* path) {
    std::string p = path;
    return op == platform::IoOp::Read && p.find("MIDWAY.FTN") != std::string::npos ? 5 : 0;
  };
  EXPECT_EQ(testsupport::exitCodeOf([] { app::runOnePass(); }), 5);
  EXPECT_NE(platform::takeCapturedMessages().find("Runtime error 5"), std::string::npos);
  EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "OUT.TXT"));
  platform::services.injectIoError = nullptr;

  app::runOnePass();
  const std::string whole = listing();
  app::endRun();
  EXPECT_TRUE(whole == freshListing({"-N:MIDWAY", "@OUT.TXT"})) << "the pass after a stopped one differs";
  EXPECT_NE(whole.find("Files: 1205 Areas: 4    ."), std::string::npos);
}

// What this process holds open of the host's area databases and of the
// working directory (where the listing and its temporary go); the host's
// configuration and area list and the run's lock stay open for the run.
std::vector<std::string> filesLeftOpen(const testsupport::HostRun& h) {
  const std::string host = std::filesystem::weakly_canonical(h.host.path).string();
  const std::string work = std::filesystem::weakly_canonical(h.work.path).string();
  std::vector<std::string> open;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (error) continue;
    const std::string name = std::filesystem::path(target).filename().string();
    const bool runFile = name == "CONFIG.SL2" || name == "NODES.SL2" || name == "FILEDIR.SL2" ||
                         std::filesystem::path(name).extension() == ".LCK";
    if (!runFile && (target.rfind(host, 0) == 0 || target.rfind(work, 0) == 0)) open.push_back(target);
  }
  return open;
}

TEST_F(PassesTest, NoFileOfAPassStaysOpenAfterIt) {
  h.build(largeHost() + "area ZZTOP access=200 title=\"Sysops only\"\nfile SECRET.ZIP size=1k date=1994-01-01\n");
  testsupport::writeFile(h.home.path + "OPEN.HDR", "All files of the board\r\n");
  testsupport::ScopedCwd cwd(h.work.path);
  start({"-N:OPEN", "@OUT.TXT"});
  saveAs("OPEN");
  reloadFileSet();
  const std::vector<std::string> none;

  // The last area is left out by its access level once its database is open.
  settings::live.maxAccess = 100;
  app::runOnePass();
  EXPECT_EQ(listing().find("SECRET.ZIP"), std::string::npos);
  EXPECT_EQ(filesLeftOpen(h), none) << "after a whole pass";

  // Stopped in the middle of its walk: the area being read and the
  // listing's temporary file were open.
  platform::services.injectIoError = [](platform::IoOp op, const char* path) {
    return op == platform::IoOp::Read && std::string(path).find("UPLOADS.EDF") != std::string::npos ? 30 : 0;
  };
  EXPECT_NE(testsupport::exitCodeOf([] { app::runOnePass(); }), 0);
  platform::services.injectIoError = nullptr;
  EXPECT_EQ(filesLeftOpen(h), none) << "after a stopped pass";
  app::runOnePass();
  EXPECT_NE(listing().find("NEWTERM3.ZIP"), std::string::npos);
  EXPECT_EQ(filesLeftOpen(h), none) << "after the pass after it";
  app::endRun();
}

TEST_F(PassesTest, ARunInTheSameProcessDoesNotWaitForItsOwnLocks) {
  h.build(kHost);
  testsupport::ScopedCwd cwd(h.work.path);
  char a0[] = "quillory", a1[] = "@OUT.TXT";
  char* args[] = {a0, a1, nullptr};
  EXPECT_EQ(app::runProgram(2, args), 0);
  // The second run takes the same lock files while this process still
  // holds them: it must not wait for itself.
  EXPECT_EQ(app::runProgram(2, args), 0);
  EXPECT_EQ(platform::takeCapturedMessages().find("Waiting"), std::string::npos);
  EXPECT_NE(listing().find("HEXED.ZIP"), std::string::npos);
}

}  // namespace
