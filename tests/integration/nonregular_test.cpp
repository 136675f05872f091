// Names that lead to something other than a regular file: a FIFO, a
// directory or a device where a data file belongs is refused and named for
// what it is (never waited on, never taken for missing); a list file on the
// command line may also be a pipe, as the shell hands it over.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/hostrun.h"

namespace {

using testsupport::HostRun;
using testsupport::ProgramResult;

const char kHost[] = R"(config nodes=1
area UPLOADS title="New uploads"
file ALPHA.ZIP size=10k date=93-01-01 desc="alpha"
  edf "alpha's long description"
area OLD title="Old files"
file BETA.ZIP size=20k date=93-02-01 desc="beta"
)";

// A run that hangs fails the test instead of blocking it: the program is
// stopped after 20 seconds (exit code 124).
constexpr int kTimedOut = 124;
ProgramResult runWithin(const HostRun& h, const std::vector<std::string>& argv) {
  std::vector<std::string> timed{"/usr/bin/timeout", "-k", "5", "20"};
  timed.insert(timed.end(), argv.begin(), argv.end());
  return testsupport::runProgram(timed, h.env(), h.work.path);
}
ProgramResult quilloryWithin(const HostRun& h, const std::vector<std::string>& params) {
  std::vector<std::string> argv{QUILLORY_BINARY};
  argv.insert(argv.end(), params.begin(), params.end());
  return runWithin(h, argv);
}

// Puts a FIFO (or a directory) where the file `path` was.
void replaceWithFifo(const std::string& path) {
  ::unlink(path.c_str());
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}
void replaceWithDirectory(const std::string& path) {
  ::unlink(path.c_str());
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
}

TEST(NonRegularFileTest, IsRefusedAndNamedForWhatItIs) {
  struct Case {
    const char* what;
    std::function<void(HostRun&)> plant;
    std::vector<std::string> params;
    int exitCode;
    std::string said;       // in standard error, after the host's folder or program directory
    bool listed;            // a listing with ALPHA.ZIP was written
  } cases[] = {
      {"file set named by -N:", [](HostRun& h) { replaceWithFifo(h.home.path + "FIFO.CFG"); }, {"-N:FIFO", "255"}, 0,
       "FIFO.CFG: is a FIFO", true},
      {"start-up file set", [](HostRun& h) { replaceWithFifo(h.home.path + "QUILLORY.CFG"); }, {"255"}, 0,
       "QUILLORY.CFG: is a FIFO", true},
      {"start-up file set a directory", [](HostRun& h) { replaceWithDirectory(h.home.path + "QUILLORY.CFG"); },
       {"255"}, 0, "QUILLORY.CFG: is a directory", true},
      {"CONFIG.SL2", [](HostRun& h) { replaceWithFifo(h.hostFile("BBS/CONFIG.SL2")); }, {"255"}, 37,
       "BBS/CONFIG.SL2: is a FIFO", false},
      {"NODES.SL2", [](HostRun& h) { replaceWithFifo(h.hostFile("BBS/DATA/NODES.SL2")); }, {"255"}, 37,
       "BBS/DATA/NODES.SL2 (is a FIFO)", false},
      {"FILEDIR.SL2", [](HostRun& h) { replaceWithFifo(h.hostFile("BBS/DATA/FILEDIR.SL2")); }, {"255"}, 2,
       "BBS/DATA/FILEDIR.SL2: is a FIFO", false},
      {"an area's database", [](HostRun& h) { replaceWithFifo(h.hostFile("BBS/DATA/OLD.SL2")); }, {"255"}, 0,
       "BBS/DATA/OLD.SL2 could not be opened (is a FIFO)", true},
      {"an area's descriptions", [](HostRun& h) { replaceWithFifo(h.hostFile("BBS/DATA/UPLOADS.EDF")); }, {"255"}, 0,
       "BBS/DATA/UPLOADS.EDF is a FIFO", true},
      {"MAIN.DIR", [](HostRun& h) { replaceWithFifo(h.hostFile("BBS/MAIN.DIR")); }, {"255"}, 0,
       "BBS/MAIN.DIR is not used: it is a FIFO", true},
      {"list header mask", [](HostRun& h) { replaceWithFifo(h.home.path + "MY.HDR"); }, {"-N:MY", "255"}, 5,
       "MY.HDR: is a FIFO", false},
      {"directory mask", [](HostRun& h) { replaceWithFifo(h.home.path + "MY.MSK"); }, {"-N:MY", "255"}, 0,
       "MY.MSK is not used: it is a FIFO", true},
      {"file a mask includes",
       [](HostRun& h) {
         testsupport::writeFile(h.home.path + "MY.FTN", "News:\r\n%%NEWS.TXT\r\n");
         replaceWithFifo(h.work.path + "NEWS.TXT");
       },
       {"-N:MY", "255"}, 5, "NEWS.TXT: is a FIFO", false},
      {"list file on the command line a directory",
       [](HostRun& h) { replaceWithDirectory(h.work.path + "AREAS.LST"); }, {"/@AREAS.LST", "255"}, 5,
       "AREAS.LST: is a directory", false},
      {"list file on the command line a device", [](HostRun&) {}, {"-@/dev/zero", "255"}, 5,
       "/dev/zero: is a character device", false},
  };
  for (const Case& c : cases) {
    HostRun h;
    h.build(kHost);
    // A file set that names its masks (MY.MSK, MY.HDR, MY.FTN, MY.DIZ).
    ASSERT_EQ(h.run({"-N:MY", "-W", "255", "@SETUP.TXT"}).exitCode, 0) << c.what;
    c.plant(h);
    ProgramResult r = quilloryWithin(h, [&] {
      std::vector<std::string> p = c.params;
      p.push_back("@OUT.TXT");
      return p;
    }());
    if (r.exitCode == kTimedOut) {
      ADD_FAILURE() << c.what << ": the run hung";
      continue;
    }
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_EQ(r.err.find("does not exist"), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_EQ(testsupport::readFile(h.work.path + "OUT.TXT").find("ALPHA.ZIP") != std::string::npos, c.listed)
        << c.what;
  }
  // The FIFO of the descriptions was neither written nor replaced.
  HostRun h;
  h.build(kHost);
  replaceWithFifo(h.hostFile("BBS/DATA/UPLOADS.EDF"));
  ASSERT_NE(quilloryWithin(h, {"255", "@OUT.TXT"}).exitCode, kTimedOut);
  struct stat st {};
  ASSERT_EQ(::stat(h.hostFile("BBS/DATA/UPLOADS.EDF").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A list file given on the command line follows the shell's habits: what
// a process substitution or a FIFO gives is listed.
TEST(NonRegularFileTest, PipeOnTheCommandLineIsAListFile) {
  HostRun h;
  h.build(kHost);
  testsupport::writeFile(h.work.path + "areas.lst", "UPLOADS\r\nOLD\r\n");
  ProgramResult r =
      runWithin(h, {"/bin/bash", "-c", std::string(QUILLORY_BINARY) + " '/@'<(grep -v OLD areas.lst) 255 @OUT.TXT"});
  ASSERT_NE(r.exitCode, kTimedOut) << "the run hung";
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string listing = testsupport::readFile(h.work.path + "OUT.TXT");
  EXPECT_NE(listing.find("ALPHA.ZIP"), std::string::npos);
  EXPECT_EQ(listing.find("BETA.ZIP"), std::string::npos) << "the pipe left OLD out";

  // An exclude list from a FIFO whose writer comes later: the run waits for
  // it, as `cat FIFO` would.
  replaceWithFifo(h.work.path + "OUT.LST");
  pid_t writer = fork();
  if (writer == 0) {
    ::sleep(1);
    testsupport::writeFile(h.work.path + "OUT.LST", "UPLOADS\n");
    _exit(0);
  }
  r = quilloryWithin(h, {"-@OUT.LST", "255", "@OUT.TXT"});
  waitpid(writer, nullptr, 0);
  ASSERT_NE(r.exitCode, kTimedOut) << "the run hung";
  EXPECT_EQ(r.exitCode, 0) << r.err;
  listing = testsupport::readFile(h.work.path + "OUT.TXT");
  EXPECT_EQ(listing.find("ALPHA.ZIP"), std::string::npos);
  EXPECT_NE(listing.find("BETA.ZIP"), std::string::npos);
}

}  // namespace
