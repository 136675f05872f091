// The one walk every form of the listing goes through: what a form is
// handed, in what order, with which counters, for the selection, the sort
// order and the date range.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/driver.h"
#include "hostdata/fileareas.h"
#include "listing/pass.h"
#include "listing/selection.h"
#include "listing/walk.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "settings/settings.h"
#include "support/hostrun.h"
#include "support/tempdir.h"

namespace {

// Sizes in whole 128-byte blocks, so the byte totals are the sums.
const char kHost[] =
    "config nodes=1 version=200\n"
    "area UPLOADS access=0 title=\"New uploads\"\n"
    "file NEWTERM3.ZIP size=2k date=1994-03-28 dl=3 desc=\"Terminal\"\n"
    "file SPLAT.ZIP size=60k date=1994-03-25 dl=1 desc=\"Arcade game\"\n"
    "file AARDV.ZIP size=1k date=1993-01-10 dl=1 desc=\"Animals\"\n"
    "area EMPTY title=\"Nothing yet\"\n"
    "area GONE title=\"Lost\" nodb\n"
    "area GAMES access=10 title=\"Games\"\n"
    "file CHESS.ZIP size=500k date=1993-07-04 dl=87 desc=\"Chess\"\n";

// What the recording form was handed, one line a step.
std::vector<std::string> steps;

std::string counts(const listing::Pass& p) {
  const listing::PassCounters& c = p.counters;
  return " areas=" + std::to_string(c.areasListed) + " files=" + std::to_string(c.filesListed) +
         " inArea=" + std::to_string(c.areaFileCount) + " bytes=" + std::to_string(c.areaByteTotal);
}
void recordBegin(listing::Pass& p) { steps.push_back("begin" + counts(p)); }
void recordAreaBegin(listing::Pass& p, const hostdata::FileArea& a, const hostdata::AreaDbHeader& h) {
  steps.push_back("area " + a.name + " stored=" + std::to_string(h.fileCount) + counts(p));
}
void recordFile(listing::Pass& p, const hostdata::FileArea& a, const listing::PreparedFile& f) {
  steps.push_back("  " + a.name + "/" + f.entry.fileName + counts(p));
}
// Like the text form without empty areas: an area without files is left out.
bool recordAreaEnd(listing::Pass& p, const hostdata::FileArea& a, const hostdata::AreaDbHeader&) {
  steps.push_back("end " + a.name + counts(p));
  return p.counters.areaFileCount > 0;
}
void recordEnd(listing::Pass& p) { steps.push_back("done" + counts(p)); }

const listing::ListingSink kRecorder = {recordBegin, recordAreaBegin, recordFile, recordAreaEnd, recordEnd, {}};

// Builds a small host on disk and the arguments for a run. The test itself starts the run, and
// TearDown ends it, also when an assertion has stopped the test early.
struct WalkTest : ::testing::Test {
  testsupport::HostRun h;
  std::vector<std::string> argStrings{"quillory", "@OUT.TXT"};
  std::vector<char*> argv;

  void SetUp() override {
    for (const auto& [name, value] : h.env()) ::setenv(name.c_str(), value.c_str(), 1);
    platform::consoleHooks.ttyPath = "/nonexistent/tty";
    platform::setMessageCapture(true);
    h.build(kHost);
    // The pointers lead into argStrings, so its strings must not be changed or moved from here on.
    // The closing null is what a real argv has after its last argument.
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
  }
  void TearDown() override {
    app::endRun();
    platform::runStopHandlers();
    platform::resetConsoleHooks();
    platform::setMessageCapture(false);
    for (const auto& [name, value] : h.env()) ::unsetenv(name.c_str());
  }
};

// One run serves all cases, each with a new Pass and other settings. The byte totals can be added
// up from the host text: 2k + 60k + 1k in UPLOADS is 2048 + 61440 + 1024 = 64512. Areas come in
// name order although the host names UPLOADS first, and the sort type changes only the order of
// files within an area.
TEST_F(WalkTest, EveryFormIsHandedTheSelectedFilesInOrderWithTheCounters) {
  struct Case {
    const char* what;
    uint8_t sortType;
    hostdata::CalendarDate oldest, newest;  // oldest exclusive, newest inclusive
    std::vector<std::string> expected;
  };
  // With kToday this takes in every file of the host, whose dates run from 1993-01-10 to
  // 1994-03-28.
  const hostdata::CalendarDate kEver{1970, 1, 1, 0};
  const hostdata::CalendarDate kToday{1994, 4, 2, 0};
  // In the last case both limits fall on a file's own date. CHESS is from the oldest date,
  // 1993-07-04, and drops out; SPLAT is from the newest, 1994-03-25, and stays; AARDV is too early
  // and NEWTERM3 three days too late. GAMES is then left without files, so its count is taken back
  // and UPLOADS begins with areas=1.
  const std::vector<Case> cases = {
      {"name order",
       0,
       kEver,
       kToday,
       {"begin areas=0 files=0 inArea=0 bytes=0",
        // Counted while it is walked, and no more once the form leaves it out.
        "area EMPTY stored=0 areas=1 files=0 inArea=0 bytes=0", "end EMPTY areas=1 files=0 inArea=0 bytes=0",
        "area GAMES stored=1 areas=1 files=0 inArea=0 bytes=0", "  GAMES/CHESS.ZIP areas=1 files=1 inArea=0 bytes=0",
        "end GAMES areas=1 files=1 inArea=1 bytes=512000",
        "area UPLOADS stored=3 areas=2 files=1 inArea=0 bytes=0",
        "  UPLOADS/AARDV.ZIP areas=2 files=2 inArea=0 bytes=0",
        "  UPLOADS/NEWTERM3.ZIP areas=2 files=3 inArea=1 bytes=1024",
        "  UPLOADS/SPLAT.ZIP areas=2 files=4 inArea=2 bytes=3072",
        "end UPLOADS areas=2 files=4 inArea=3 bytes=64512", "done areas=2 files=4 inArea=3 bytes=64512"}},
      {"date order, newest first",
       1,
       kEver,
       kToday,
       {"begin areas=0 files=0 inArea=0 bytes=0", "area EMPTY stored=0 areas=1 files=0 inArea=0 bytes=0",
        "end EMPTY areas=1 files=0 inArea=0 bytes=0", "area GAMES stored=1 areas=1 files=0 inArea=0 bytes=0",
        "  GAMES/CHESS.ZIP areas=1 files=1 inArea=0 bytes=0", "end GAMES areas=1 files=1 inArea=1 bytes=512000",
        "area UPLOADS stored=3 areas=2 files=1 inArea=0 bytes=0",
        "  UPLOADS/NEWTERM3.ZIP areas=2 files=2 inArea=0 bytes=0",
        "  UPLOADS/SPLAT.ZIP areas=2 files=3 inArea=1 bytes=2048",
        "  UPLOADS/AARDV.ZIP areas=2 files=4 inArea=2 bytes=63488",
        "end UPLOADS areas=2 files=4 inArea=3 bytes=64512", "done areas=2 files=4 inArea=3 bytes=64512"}},
      {"date range: the oldest date left out, the newest kept",
       0,
       {1993, 7, 4, 0},
       {1994, 3, 25, 0},
       {"begin areas=0 files=0 inArea=0 bytes=0", "area EMPTY stored=0 areas=1 files=0 inArea=0 bytes=0",
        "end EMPTY areas=1 files=0 inArea=0 bytes=0", "area GAMES stored=1 areas=1 files=0 inArea=0 bytes=0",
        "end GAMES areas=1 files=0 inArea=0 bytes=0", "area UPLOADS stored=3 areas=1 files=0 inArea=0 bytes=0",
        "  UPLOADS/SPLAT.ZIP areas=1 files=1 inArea=0 bytes=0", "end UPLOADS areas=1 files=1 inArea=1 bytes=61440",
        "done areas=1 files=1 inArea=1 bytes=61440"}},
  };
  // OUT.TXT is given without a directory, so the run must stand in the work directory before it
  // starts.
  testsupport::ScopedCwd cwd(h.work.path);
  app::startRun(static_cast<int>(argStrings.size()), argv.data());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings::live.sortType = c.sortType;
    settings::live.oldestDate.set(c.oldest);
    settings::live.newestDate.set(c.newest);
    listing::Pass pass;
    listing::selectAreas(pass, app::run.commandLineLists, hostdata::areaList);
    // The recorder's functions carry no state of their own and write to this shared list, so the
    // steps of the case before must go first.
    steps.clear();
    listing::walkListing(pass, kRecorder);
    EXPECT_EQ(steps, c.expected);
    // The area whose database is missing is left out, and said so.
    EXPECT_NE(platform::takeCapturedMessages().find("area GONE skipped"), std::string::npos);
  }
}

// A form that keeps only the newest files (the feed) is handed those that
// may still be among them, in walk order; the others are counted as listed
// but never read.
TEST_F(WalkTest, AFormOfTheNewestIsHandedOnlyTheFilesThatMayBeAmongThem) {
  testsupport::ScopedCwd cwd(h.work.path);
  app::startRun(static_cast<int>(argStrings.size()), argv.data());
  listing::ListingSink newest = kRecorder;
  newest.needs.newestFiles = 1;
  listing::Pass pass;
  listing::selectAreas(pass, app::run.commandLineLists, hostdata::areaList);
  steps.clear();
  listing::walkListing(pass, newest);
  // AARDV.ZIP is older than CHESS.ZIP, SPLAT.ZIP than NEWTERM3.ZIP before it.
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "begin areas=0 files=0 inArea=0 bytes=0", "area EMPTY stored=0 areas=1 files=0 inArea=0 bytes=0",
                       "end EMPTY areas=1 files=0 inArea=0 bytes=0",
                       "area GAMES stored=1 areas=1 files=0 inArea=0 bytes=0",
                       "  GAMES/CHESS.ZIP areas=1 files=1 inArea=0 bytes=0",
                       "end GAMES areas=1 files=1 inArea=1 bytes=512000",
                       "area UPLOADS stored=3 areas=2 files=1 inArea=0 bytes=0",
                       "  UPLOADS/NEWTERM3.ZIP areas=2 files=3 inArea=1 bytes=1024",
                       "end UPLOADS areas=2 files=4 inArea=3 bytes=64512",
                       "done areas=2 files=4 inArea=3 bytes=64512"}));
}

}  // namespace
