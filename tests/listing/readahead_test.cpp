// Large areas are read ahead, and laid out, by helper threads while the
// walk lists the files before: every form must come out byte for byte as
// the walk makes it alone, also where the helpers must give up half way
// (a description too long to hold) and the walk reads the rest itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.h"
#include "hostdata/multitasker.h"
#include "listing/readahead.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "platform/services.h"
#include "platform/threads.h"
#include "settings/settings.h"
#include "support/exit_code.h"
#include "support/hostrun.h"
#include "support/tempdir.h"

namespace {

// Files of every kind a description can take: wrapped and kept as stored,
// marker lines, control and zero bytes (marked in UTF-8 and HTML), the two further
// lines, a link past the .EDF's end, a link into another file's chain, and
// one description longer than the helpers hold.
std::string hostWithLargeAreas() {
  std::string d = "config nodes=1 version=200\n";
  d += "area BIG access=0 title=\"Many files\"\n";
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(10000 + i);
    d += "file F" + n + ".ZIP size=" + std::to_string(1000 + 37 * i) + " date=19" + std::to_string(80 + i % 15) +
         "-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + " dl=" + std::to_string(i % 50);
    if (i % 7 == 0) d += " plus star";
    if (i == 40) d += " edfrecord=999999";
    if (i == 41) d += " edfrecord=3";
    d += " desc=\"File number " + n + "\"\n";
    switch (i % 6) {
      case 0:
        d += "  edf \"A description long enough to be wrapped at the margin of the listing, number " + n + ".\"\n";
        d += "  edf \"And a second line that goes on after the first one.\"\n";
        break;
      case 1:
        d += "  edf \"  Kept as stored: it starts with blanks " + n + "\"\n  edf \"\xDA\xC4\xC4\xBF box\"\n";
        break;
      case 2:
        d += "  edf \"\xFF\xF0\xF0\xFF marker line " + n + "\"\n  edf \"wrapped text after the marker\"\n";
        break;
      case 3:
        d += "  extra \"A further line of the file " + n + "\"\n  extra \"and its second one\"\n";
        break;
      case 4:
        d += "  edf \"A bell \x07 and a tab\tin the text " + n + "\"\n";
        break;
      default: {
        // A zero byte in the stored text: no glyph in code page 437, so it
        // never reaches the listing; marked in UTF-8.
        static const char kZero[] = "  edf \"a zero\0byte\"\n";
        if (i % 12 == 5) d += std::string(kZero, sizeof kZero - 1);
        break;  // otherwise the description line only
      }
    }
    if (i == 200) {
      for (int k = 0; k < 80; ++k) d += "  edf \"A very long description, line " + std::to_string(k) + " of eighty, to be held by none.\"\n";
    }
  }
  d += "area SMALL access=0 title=\"A few files\"\n";
  for (int i = 0; i < 20; ++i) {
    d += "file S" + std::to_string(100 + i) + ".TXT size=2k date=1993-05-0" + std::to_string(1 + i % 9) +
         " desc=\"Small one\"\n  edf \"with a line\"\n";
  }
  return d;
}

// The run's own time (JSON "made", the feed's <updated>) may move between
// two passes: those lines are left out of the comparison.
std::string withoutRunTime(const std::string& text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string_view line(text.data() + at, end - at);
    if (line.find("\"made\": ") == std::string_view::npos && line.rfind("  <updated>", 0) != 0) out += line;
    at = end;
  }
  return out;
}

struct Form {
  const char* name;
  std::vector<std::string> params;
  // How much is read ahead: nothing (the form takes only the entries, and
  // the read cache holds the small .SL2 whole), part (it reads the
  // descriptions, and the long one stops the helpers) or all.
  enum { Nothing, Part, All } readAhead;
};

struct ReadAheadTest : ::testing::TestWithParam<Form> {
  testsupport::HostRun h;
  std::vector<std::string> argStrings;
  std::vector<char*> argv;
  listing::ReadAheadTuning saved = listing::readAheadTuning();

  void SetUp() override {
    for (const auto& [name, value] : h.env()) ::setenv(name.c_str(), value.c_str(), 1);
    platform::consoleHooks.ttyPath = "/nonexistent/tty";
    platform::setMessageCapture(true);
    h.build(hostWithLargeAreas());
  }
  void TearDown() override {
    listing::readAheadTuning() = saved;
    hostdata::pauseHook = nullptr;
    platform::refuseThreadStartsFrom(std::nullopt);
    platform::runStopHandlers();
    platform::resetConsoleHooks();
    platform::resetServices();
    platform::setMessageCapture(false);
    for (const auto& [name, value] : h.env()) ::unsetenv(name.c_str());
  }
  // The run started with the form's parameters, into OUT.TXT.
  void startWithTheForm() {
    argStrings = {"quillory"};
    argStrings.insert(argStrings.end(), GetParam().params.begin(), GetParam().params.end());
    argStrings.push_back("@OUT.TXT");
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    app::startRun(static_cast<int>(argStrings.size()), argv.data());
  }
  std::string pass(size_t fewestFiles, size_t helpers) {
    listing::readAheadTuning() = {fewestFiles, helpers, 0};
    app::runOnePass();
    return withoutRunTime(testsupport::readFile(h.work.path + "OUT.TXT"));
  }
};

TEST_P(ReadAheadTest, EveryFormComesOutAsTheWalkAloneMakesIt) {
  testsupport::ScopedCwd cwd(h.work.path);
  startWithTheForm();

  const std::string alone = pass(SIZE_MAX, 0);
  ASSERT_NE(alone.find("F10299.ZIP"), std::string::npos) << alone.substr(0, 2000);
  EXPECT_EQ(listing::readAheadTuning().filesTakenAhead, 0u);
  // Helpers for every area, the small one too, one helper and several.
  for (size_t helpers : {1u, 3u}) {
    SCOPED_TRACE(std::to_string(helpers) + " helpers");
    const std::string ahead = pass(1, helpers);
    // The long description stops the helpers: the walk read the rest.
    const size_t handed = listing::readAheadTuning().filesTakenAhead;
    switch (GetParam().readAhead) {
      case Form::Nothing:
        EXPECT_EQ(handed, 0u);
        break;
      case Form::Part:
        EXPECT_GT(handed, 150u);
        EXPECT_LT(handed, 320u);
        break;
      case Form::All:
        EXPECT_EQ(handed, 320u);
        break;
    }
    EXPECT_TRUE(ahead == alone) << "first difference at byte "
                                << std::mismatch(ahead.begin(), ahead.end(), alone.begin(), alone.end()).first -
                                       ahead.begin();
  }
  // Threads the system does not give (a process limit): none at all, the
  // writer's only, the writer's and one helper. The pass lists alone what no
  // helper is there to read, and writes itself when its writer is missing.
  for (size_t refusedFrom : {0u, 1u, 2u}) {
    SCOPED_TRACE("thread starts refused from the " + std::to_string(refusedFrom) + "th");
    platform::refuseThreadStartsFrom(refusedFrom);
    const std::string limited = pass(1, 3);
    platform::refuseThreadStartsFrom(std::nullopt);
    if (refusedFrom == 0) {
      EXPECT_EQ(listing::readAheadTuning().filesTakenAhead, 0u);
    }
    EXPECT_TRUE(limited == alone) << "first difference at byte "
                                  << std::mismatch(limited.begin(), limited.end(), alone.begin(), alone.end()).first -
                                         limited.begin();
  }
  app::endRun();
}

// Faults injected into the large area's files, counted on every thread.
std::atomic<int> bigReads{0};
std::atomic<int> refusedReads{0};
std::atomic<int> pauses{0};
bool ofBigArea(const char* path) { return std::strstr(path, "BIG.SL2") || std::strstr(path, "BIG.EDF"); }
// Now and then another node holds the file: a read refused (DOS code 5).
int refuseEveryFewReads(platform::IoOp op, const char* path) {
  if (op != platform::IoOp::Read || !ofBigArea(path) || ++bigReads % 3 != 0) return 0;
  ++refusedReads;
  return 5;
}
// A failing disk under the descriptions: every read of the area's .EDF
// fails (DOS code 30).
int failEveryDescriptionRead(platform::IoOp op, const char* path) {
  return op == platform::IoOp::Read && std::strstr(path, "BIG.EDF") ? 30 : 0;
}

// The helpers read through the same fault injection as the walk: a read of
// theirs that is refused ends the read-ahead at that file, the walk reads it
// again after its pause, and the listing comes out as the walk makes it
// alone; a read that keeps failing stops the run as it stops the walk alone.
TEST_P(ReadAheadTest, FaultsOnTheHelpersReadsEndAsOnTheWalksOwn) {
  testsupport::ScopedCwd cwd(h.work.path);
  startWithTheForm();
  hostdata::pauseHook = [](int) { ++pauses; };

  const std::string alone = pass(SIZE_MAX, 0);
  platform::services.injectIoError = refuseEveryFewReads;
  for (size_t helpers : {0u, 3u}) {
    SCOPED_TRACE(std::to_string(helpers) + " helpers");
    refusedReads = 0;
    pauses = 0;
    const std::string refused = pass(helpers ? 1 : SIZE_MAX, helpers);
    EXPECT_GT(refusedReads.load(), 0);
    EXPECT_GT(pauses.load(), 0);
    EXPECT_TRUE(refused == alone) << "first difference at byte "
                                  << std::mismatch(refused.begin(), refused.end(), alone.begin(), alone.end()).first -
                                         refused.begin();
  }
  platform::services.injectIoError = failEveryDescriptionRead;
  int exitCodes[2];
  std::string stops[2];
  for (size_t helpers : {0u, 3u}) {
    listing::readAheadTuning() = {helpers ? 1 : SIZE_MAX, helpers, 0};
    platform::takeCapturedMessages();
    exitCodes[helpers ? 1 : 0] = testsupport::exitCodeOf([] { app::runOnePass(); });
    stops[helpers ? 1 : 0] = platform::takeCapturedMessages();
  }
  if (GetParam().readAhead == Form::Part) {  // the forms that show descriptions
    EXPECT_EQ(exitCodes[0], 2);
    EXPECT_NE(stops[0].find("READ Error 30 on file "), std::string::npos) << stops[0];
  }
  EXPECT_EQ(exitCodes[1], exitCodes[0]);
  EXPECT_EQ(stops[1], stops[0]);
  hostdata::pauseHook = nullptr;
  app::endRun();
}

INSTANTIATE_TEST_SUITE_P(Forms, ReadAheadTest,
                         ::testing::Values(Form{"Text", {}, Form::Part}, Form{"DateOrder", {"-R"}, Form::Part},
                                           Form{"Utf8", {"--charset=utf-8"}, Form::Part},
                                           Form{"LineFeeds", {"--newline=lf"}, Form::Part},
                                           Form{"Utf8LineFeeds", {"--charset=utf-8", "--newline=lf"}, Form::Part},
                                           Form{"Html", {"--format=html"}, Form::Part},
                                           Form{"Json", {"--format=json"}, Form::Part},
                                           Form{"Atom", {"--format=atom"}, Form::Nothing},
                                           Form{"ShortDescriptions", {"-1"}, Form::All}),
                         [](const ::testing::TestParamInfo<Form>& param) { return std::string(param.param.name); });

}  // namespace

namespace {

// The helpers also run the parts of a job with the walk's thread (the scan
// of a large area's records): every part exactly once, job after job.
TEST(ReadAheadParts, EveryPartRunsOnceOnThePool) {
  listing::readAheadTuning() = {1, 3, 0};
  listing::AreaReadAhead pool;
  for (size_t count : {0u, 1u, 7u, 1000u}) {
    SCOPED_TRACE(count);
    std::vector<int> runs(count, 0);
    const hostdata::PartRunner runner = pool.partRunner();
    runner.run(runner.self, count, [](void* job, size_t k) { ++(*static_cast<std::vector<int>*>(job))[k]; }, &runs);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), static_cast<long>(count));
  }
}

}  // namespace
