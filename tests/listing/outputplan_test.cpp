// The output plan: how the text listing and the HTML page are put together,
// chosen once before the walk from the destination, the form, the header
// mask and the number of areas. Every plan must write the bytes the
// collected plan writes, to every destination.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "app/driver.h"
#include "hostdata/fileareas.h"
#include "listing/output.h"
#include "listing/pass.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "settings/settings.h"
#include "support/hostrun.h"
#include "support/tempdir.h"

namespace {

using listing::Assembly;
using listing::Destination;
using listing::ListingForm;

// Tests which way of putting the listing together is chosen, and that the choice never shows in
// the bytes. A table feeds planOutput directly and compares the plan's fields. The fixture then
// builds two hosts, and its pass runs the real listing code inside the test process, redirecting
// standard output where a row needs it, and gathers the listing, the archive and the plan used.
// Each row of the second table runs twice on one host, with the best plan and with the collected
// one, and the two results must agree, apart from the blanks left for a page's head.
TEST(OutputPlan, EachWayOfAssemblingTheListing) {
  struct Row {
    Destination destination;
    ListingForm form;
    // False stands for a header that depends on the walk. The text and HTML rows then expect
    // Collected, while the Json row with false still expects Streamed.
    bool headerFixed;
    size_t areas;
    bool archive;
    bool displayOpen;
    Assembly assembly;
    // Set just for the StreamedHeadRoom rows: an HTML page going to a regular file, with a fixed
    // header and no more than 645 areas.
    bool roomForHead;
    // Expected exactly where an archive is wanted and the listing goes to standard output,
    // whichever way it is assembled; the File and Terminal rows with an archive expect false.
    bool captured;
  };
  const Row rows[] = {
      // A regular file: written into its replacement as the walk goes.
      {Destination::File, ListingForm::Text, true, 10, false, false, Assembly::Streamed, false, false},
      {Destination::File, ListingForm::Text, true, 10, true, false, Assembly::Streamed, false, false},
      {Destination::File, ListingForm::Text, true, 10, false, true, Assembly::Streamed, false, false},
      {Destination::File, ListingForm::Html, true, 10, false, false, Assembly::StreamedHeadRoom, true, false},
      {Destination::File, ListingForm::Html, true, 10, true, false, Assembly::StreamedHeadRoom, true, false},
      {Destination::File, ListingForm::Html, true, 645, false, false, Assembly::StreamedHeadRoom, true, false},
      // Past 645 areas the room would be megabytes of blanks.
      {Destination::File, ListingForm::Html, true, 646, false, false, Assembly::Collected, false, false},
      {Destination::File, ListingForm::Text, true, 5000, false, false, Assembly::Streamed, false, false},
      // A header mask with field codes depends on the walk.
      {Destination::File, ListingForm::Text, false, 10, false, false, Assembly::Collected, false, false},
      {Destination::File, ListingForm::Html, false, 10, false, false, Assembly::Collected, false, false},
      // Standard output that is a pipe or a file.
      {Destination::Stdout, ListingForm::Text, true, 10, false, false, Assembly::Streamed, false, false},
      {Destination::Stdout, ListingForm::Text, true, 10, true, false, Assembly::Streamed, false, true},
      {Destination::Stdout, ListingForm::Html, true, 10, false, false, Assembly::StreamedHeadAhead, false, false},
      {Destination::Stdout, ListingForm::Html, true, 5000, false, false, Assembly::StreamedHeadAhead, false, false},
      {Destination::Stdout, ListingForm::Html, true, 10, true, false, Assembly::Collected, false, true},
      {Destination::Stdout, ListingForm::Text, false, 10, false, false, Assembly::Collected, false, false},
      {Destination::Stdout, ListingForm::Text, false, 10, true, false, Assembly::Collected, false, true},
      {Destination::Stdout, ListingForm::Html, false, 10, false, false, Assembly::Collected, false, false},
      // With the run display open, a pipe's reader is not waited for.
      {Destination::Stdout, ListingForm::Text, true, 10, false, true, Assembly::Collected, false, false},
      {Destination::Stdout, ListingForm::Html, true, 10, false, true, Assembly::Collected, false, false},
      // The terminal's temporary, a device or a pipe by name: collected.
      {Destination::Terminal, ListingForm::Text, true, 10, false, false, Assembly::Collected, false, false},
      {Destination::Terminal, ListingForm::Html, true, 10, true, false, Assembly::Collected, false, false},
      {Destination::Named, ListingForm::Text, true, 10, false, false, Assembly::Collected, false, false},
      {Destination::Named, ListingForm::Html, true, 10, false, false, Assembly::Collected, false, false},
      // The forms with sinks of their own write as the walk goes.
      {Destination::File, ListingForm::Json, false, 10, false, false, Assembly::Streamed, false, false},
      {Destination::Stdout, ListingForm::Atom, true, 10, true, false, Assembly::Streamed, false, true},
      {Destination::Terminal, ListingForm::Json, true, 10, false, false, Assembly::Streamed, false, false},
  };
  for (const Row& r : rows) {
    // The enums appear as their numbers in a failure message, so a failing row is found by
    // position in the enum, not by name.
    SCOPED_TRACE("destination " + std::to_string(int(r.destination)) + ", form " + std::to_string(int(r.form)) +
                 ", header fixed " + std::to_string(r.headerFixed) + ", " + std::to_string(r.areas) + " areas, archive " +
                 std::to_string(r.archive) + ", display " + std::to_string(r.displayOpen));
    const listing::OutputPlan plan =
        listing::planOutput({r.destination, r.form, r.headerFixed, r.areas, r.archive, r.displayOpen});
    EXPECT_EQ(plan.destination, r.destination);
    EXPECT_EQ(plan.assembly, r.assembly);
    // Checks only whether there is room, not how much, so the size of the reserve can change
    // without touching the table.
    EXPECT_EQ(plan.headRoom > 0, r.roomForHead);
    EXPECT_EQ(plan.captured, r.captured);
  }
}

// A host of `areas` areas, each with a few files, one with enough files
// that its lines pass the stores' 65,000 bytes.
std::string hostOf(int areas) {
  std::string d = "config nodes=1\n";
  for (int a = 0; a < areas; ++a) {
    // Counting from 1000 keeps the area names the same length, A1000 to A1699 for 700 areas. The
    // title carries <, > and &, which the HTML form has to escape.
    d += "area A" + std::to_string(1000 + a) + " title=\"Area <" + std::to_string(a) + "> & more\"\n";
    // The first area alone holds the bulk: 3 areas make 900 + 2 + 2 = 904 files, 700 areas make
    // 900 + 699 * 2 = 2298.
    const int files = a == 0 ? 900 : 2;
    for (int f = 0; f < files; ++f) {
      // The day is one digit after a written 0, so it must stay within 1 to 9: file 8 gets 09 and
      // file 9 starts again at 01. The two bytes above ASCII in the description give the
      // --charset=utf-8 rows something to convert.
      d += "file F" + std::to_string(f) + ".ZIP size=" + std::to_string(1000 + f * 37) + " date=93-02-0" +
           std::to_string(1 + f % 9) + " desc=\"file " + std::to_string(f) + " \xB0\xB1 of area " + std::to_string(a) +
           "\"\n";
      // Files 0, 3, 6 and so on get the long text, so even an area of two files has one entry that
      // wraps.
      if (f % 3 == 0) d += "  edf \"an extended description long enough to be wrapped over two lines of the listing\"\n";
    }
  }
  return d;
}

enum class Where { File, Fifo, Stdout, Terminal };

// What a pass wrote, and its plan.
struct Written {
  // Copied out of the pass, which is gone by the time the test looks at it.
  listing::OutputPlan plan;
  std::string listing;
  // Stays empty when the pass left no S.ZIP, which is how the test tells whether an archive was
  // made.
  std::string archive;
};

struct OutputPlanRun : ::testing::Test {
  testsupport::HostRun small;
  testsupport::HostRun many;

  void SetUp() override {
    platform::consoleHooks.ttyPath = "/nonexistent/tty";
    // Captured messages are printed when a listing comes out too short, so a failed pass explains
    // itself.
    platform::setMessageCapture(true);
    small.build(hostOf(3));
    // 700 areas lie past the limit of 645 for head room, so the same HTML parameters that stream
    // into a file on the small host are collected here.
    many.build(hostOf(700));
    for (testsupport::HostRun* h : {&small, &many}) {
      // A set whose header mask has no field code, and one with the walk's totals.
      ASSERT_EQ(h->run({"-N:PLAIN", "-W", "255"}).exitCode, 0);
      ASSERT_EQ(h->run({"-N:CODES", "-W", "255"}).exitCode, 0);
      // Written after the runs above, so these texts are the ones the passes find.
      testsupport::writeFile(h->home.path + "PLAIN.HDR", "Our files <b>&amp;\r\n");
      testsupport::writeFile(h->home.path + "PLAIN.FTN", "The end\r\n");
      testsupport::writeFile(h->home.path + "CODES.HDR", "Files: %F in %C areas\r\n");
    }
  }
  // Puts process-wide state back for the tests that follow. GoogleTest calls this even when an
  // ASSERT in SetUp has failed.
  void TearDown() override {
    platform::runStopHandlers();
    platform::resetConsoleHooks();
    platform::setMessageCapture(false);
  }

  // One pass of a run with `params`, to `where`, with the plan chosen so.
  Written pass(const testsupport::HostRun& h, Where where, std::vector<std::string> params, listing::PlanChoice choice) {
    // The listing code runs in this very process, so the host's environment has to be set here,
    // before startRun; it is taken away again at the end of the pass.
    for (const auto& [name, value] : h.env()) ::setenv(name.c_str(), value.c_str(), 1);
    // The relative names OUT.TXT and S.ZIP land in the host's work directory because of this; the
    // old directory returns when the function ends.
    testsupport::ScopedCwd cwd(h.work.path);
    // Both passes of a row use the same names. Without the removal, a second pass that wrote
    // nothing would be credited with the first one's file.
    std::remove((h.work.path + "OUT.TXT").c_str());
    std::remove((h.work.path + "S.ZIP").c_str());
    std::vector<std::string> args{"quillory"};
    args.insert(args.end(), params.begin(), params.end());
    if (where == Where::File) args.push_back("@OUT.TXT");
    if (where == Where::Fifo) args.push_back("@" + h.work.path + "P");
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not grow or change from here on.
    // The closing null follows the argv convention and is not counted in the size passed on.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    app::startRun(static_cast<int>(args.size()), argv.data());

    // Standard output redirected for the pass: into a file, or onto a
    // terminal (a pseudo-terminal's other side).
    const int savedStdout = ::dup(STDOUT_FILENO);
    const std::string stdoutFile = h.work.path + "STDOUT";
    int master = -1;
    if (where == Where::Stdout) {
      const int fd = ::open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, STDOUT_FILENO);
      ::close(fd);
    } else if (where == Where::Terminal) {
      // The master side must stay open until the pass is done, as the terminal hangs up when it
      // closes. O_NOCTTY keeps it from becoming the test's controlling terminal.
      master = ::posix_openpt(O_RDWR | O_NOCTTY);
      ::grantpt(master);
      ::unlockpt(master);
      const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
      ::dup2(slave, STDOUT_FILENO);
      ::close(slave);
    }
    std::string fromFifo;
    std::thread reader;
    if (where == Where::Fifo) {
      ::mkfifo((h.work.path + "P").c_str(), 0600);
      // Opening a FIFO to write waits for a reader, and a full pipe blocks the writer, so the
      // reading needs its own thread. fromFifo may be touched only after the join.
      reader = std::thread([&] { fromFifo = testsupport::readFile(h.work.path + "P"); });
    }

    Written w;
    {
      // The inner block ends the pass, destructor included, while standard output is still
      // redirected.
      listing::Pass p;
      p.output.format = app::run.outputFormat;
      // A fixed start time instead of the clock, so that two passes made at different moments can
      // be compared byte for byte.
      p.startTimeText = "12:00:00";
      p.startTime = platform::LocalDateTime{1994, 4, 2, 6, 12, 0, 0, 0};
      p.output.archiveWanted = app::run.options.zip;
      p.output.archiveName = app::run.options.zipArchive;
      listing::runPass(p, app::run.commandLineLists, hostdata::areaList, choice);
      w.plan = p.output.plan;
      // Read from the temporary file inside the block, while the pass that owns its path still
      // exists; nothing is read from the pseudo-terminal.
      if (where == Where::Terminal) w.listing = testsupport::readFile(p.output.terminalListing.path());
    }
    ::dup2(savedStdout, STDOUT_FILENO);
    ::close(savedStdout);
    if (master >= 0) ::close(master);
    if (reader.joinable()) reader.join();
    if (where == Where::File) w.listing = testsupport::readFile(h.work.path + "OUT.TXT");
    if (where == Where::Stdout) w.listing = testsupport::readFile(stdoutFile);
    if (where == Where::Fifo) w.listing = fromFifo;
    if (testsupport::fileExistsOnDisk(h.work.path + "S.ZIP")) w.archive = testsupport::readFile(h.work.path + "S.ZIP");
    app::endRun();
    platform::runStopHandlers();
    ::unlink((h.work.path + "P").c_str());
    for (const auto& [name, value] : h.env()) ::unsetenv(name.c_str());
    return w;
  }
};

// A page written into its file keeps blanks before its <pre> where the head
// had its room.
std::string withoutHeadRoom(std::string page) {
  const size_t pre = page.find("<pre>");
  if (pre == std::string::npos) return page;
  // One past the last character that is not a blank. In "</p>   <pre>" the tag is at 7 and the
  // last such character at 3, so the three blanks from 4 are erased.
  const size_t blanks = page.find_last_not_of(' ', pre - 1) + 1;
  page.erase(blanks, pre - blanks);
  return page;
}

TEST_F(OutputPlanRun, EveryPlanWritesWhatTheCollectedPlanWrites) {
  struct Row {
    Where where;
    std::vector<std::string> params;
    bool manyAreas;
    Assembly assembly;
  };
  const std::vector<Row> rows = {
      {Where::File, {"255"}, false, Assembly::Streamed},
      {Where::File, {"255", "-N:PLAIN"}, false, Assembly::Streamed},
      {Where::File, {"255", "-N:CODES"}, false, Assembly::Collected},
      {Where::File, {"255", "--charset=utf-8", "-R"}, false, Assembly::Streamed},
      {Where::File, {"255", "--zip=S.ZIP"}, false, Assembly::Streamed},
      {Where::File, {"255", "-N:CODES", "--zip=S.ZIP"}, false, Assembly::Collected},
      {Where::File, {"255", "--format=html"}, false, Assembly::StreamedHeadRoom},
      {Where::File, {"255", "--format=html", "-N:PLAIN", "--zip=S.ZIP"}, false, Assembly::StreamedHeadRoom},
      {Where::File, {"255", "--format=html", "-N:CODES"}, false, Assembly::Collected},
      {Where::File, {"255", "--format=html", "-1"}, true, Assembly::Collected},
      {Where::File, {"255", "--newline=lf"}, true, Assembly::Streamed},
      {Where::Fifo, {"255"}, false, Assembly::Collected},
      {Where::Fifo, {"255", "--format=html"}, false, Assembly::Collected},
      {Where::Stdout, {"255"}, false, Assembly::Streamed},
      {Where::Stdout, {"255", "-N:PLAIN", "--charset=utf-8"}, false, Assembly::Streamed},
      {Where::Stdout, {"255", "-N:CODES"}, false, Assembly::Collected},
      {Where::Stdout, {"255", "--zip=S.ZIP"}, false, Assembly::Streamed},
      {Where::Stdout, {"255", "-N:CODES", "--zip=S.ZIP"}, false, Assembly::Collected},
      {Where::Stdout, {"255", "--format=html"}, false, Assembly::StreamedHeadAhead},
      {Where::Stdout, {"255", "--format=html", "-R", "-1"}, true, Assembly::StreamedHeadAhead},
      {Where::Stdout, {"255", "--format=html", "-N:CODES"}, false, Assembly::Collected},
      {Where::Stdout, {"255", "--format=html", "--zip=S.ZIP"}, false, Assembly::Collected},
      {Where::Terminal, {"255"}, false, Assembly::Collected},
      {Where::Terminal, {"255", "--format=html", "--zip=S.ZIP"}, false, Assembly::Collected},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("where " + std::to_string(int(r.where)) + " " + testing::PrintToString(r.params) +
                 (r.manyAreas ? " 700 areas" : ""));
    const testsupport::HostRun& h = r.manyAreas ? many : small;
    const Written best = pass(h, r.where, r.params, listing::PlanChoice::Best);
    const Written collected = pass(h, r.where, r.params, listing::PlanChoice::Collected);
    EXPECT_EQ(best.plan.assembly, r.assembly);
    EXPECT_EQ(collected.plan.assembly, Assembly::Collected);
    // Two empty or broken listings would also be equal, so a minimum size comes before the
    // comparison.
    ASSERT_GT(collected.listing.size(), 1000u) << platform::takeCapturedMessages();
    const bool room = best.plan.headRoom > 0;
    const std::string got = room ? withoutHeadRoom(best.listing) : best.listing;
    if (room) {
      // The reserve must really be there: the page loses more than 1000 blanks when it is
      // stripped.
      EXPECT_GT(best.listing.size(), got.size() + 1000);
    }
    // Compared as a truth value, so a failure reports the offset of the first difference instead
    // of printing both listings. The four-iterator mismatch also copes with different lengths.
    EXPECT_TRUE(got == collected.listing) << "first difference at byte "
                                          << std::mismatch(got.begin(), got.end(), collected.listing.begin(),
                                                           collected.listing.end()).first - got.begin();
    // The archive holds the listing as written (a page with its room).
    const bool zip = std::find(r.params.begin(), r.params.end(), "--zip=S.ZIP") != r.params.end();
    EXPECT_EQ(!best.archive.empty(), zip);
    // With head room the archived page has blanks that the collected one lacks, so those archives
    // are only checked for being there.
    if (zip && !room) {
      EXPECT_TRUE(best.archive == collected.archive);
    }
  }
}

}  // namespace
