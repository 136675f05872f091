// The listing and the run's temporaries against other runs, planted links,
// signals and permissions: nothing lost, nothing followed.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

#include <gtest/gtest.h>

#include "support/background.h"
#include "support/hostrun.h"
#include "support/hosts.h"

namespace {

using testsupport::HostRun;
using testsupport::LockHolder;
using testsupport::start;
using testsupport::Started;
using testsupport::waitUntil;
using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

const std::string kTwoAreas = testsupport::twoAreasHost(2);

// A first area whose listing passes the 65,000 bytes of the listing store,
// so that a listing to standard output spills; then a small second one.
std::string spillingHost() {
  std::string d = "config nodes=2\narea UPLOADS title=\"New uploads\"\n";
  for (int i = 0; i < 900; ++i) {
    d += "file F" + std::to_string(100000 + i) + ".ZIP size=10k date=93-01-01 desc=\"file number " +
         std::to_string(i) + " of the big area\"\n";
    d += "  edf \"an extended description line that makes the listing longer\"\n";
  }
  d += "area UTILS title=\"Utilities\"\nfile PKZIP.EXE size=40k date=93-04-01 desc=\"zip\"\n";
  return d;
}

std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

bool anyNameStartsWith(const std::string& dir, const std::string& prefix) {
  for (const std::string& n : namesIn(dir)) {
    if (n.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

std::vector<std::string> leftovers(const HostRun& h) {
  std::vector<std::string> found;
  for (const std::string* dir : {&h.work.path, &h.home.path}) {
    for (const std::string& n : namesIn(*dir)) {
      if (n.find(".QTMP") != std::string::npos || n == "DAZOZU.TMP" || n == "QuilLINC.TMP" || n == "QuilLEXC.TMP") {
        found.push_back(n);
      }
    }
  }
  return found;
}

struct ReplacementTest : ::testing::Test {
  HostRun h;
  // The file set COUNTED, whose list header mask shows the run's totals:
  // its listing to standard output is collected in the run's spill file
  // until the end.
  void makeCountedSet() {
    ASSERT_EQ(h.run({"-N:COUNTED", "-W", "@/dev/null"}).exitCode, 0);
    writeFile(h.home.path + "COUNTED.HDR", "Files: %F\r\n");
  }
  std::string out() { return readFile(h.work.path + "OUT.TXT"); }
};

// Two runs with their own program and current directories write one
// output: the first waits for another node's lock with its listing half
// made while the second runs from start to end. Neither writes into the
// other's file; the last to finish leaves its whole listing.
TEST_F(ReplacementTest, TwoRunsOfOtherDirectoriesWritingOneOutputLeaveAWholeListing) {
  HostRun other;
  h.build(kTwoAreas);
  other.build(kTwoAreas);
  TempDir shared;
  const std::string output = shared.path + "ALLFILES.TXT";
  ASSERT_EQ(h.run({"@" + output}).exitCode, 0);
  const std::string expectFirst = readFile(output);
  ASSERT_EQ(other.run({"/UTILS", "@" + output}).exitCode, 0);
  const std::string expectSecond = readFile(output);
  ASSERT_NE(expectFirst, expectSecond);
  ::unlink(output.c_str());

  LockHolder node(h.hostFile("BBS/DATA/UTILS.SL2"));
  ASSERT_GT(node.pid, 0);
  Started first = start(h, {"@" + output});
  ASSERT_TRUE(waitUntil([&] { return anyNameStartsWith(shared.path, "ALLFILES.TXT.QTMP"); }));
  ProgramResult second = other.run({"/UTILS", "@" + output});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(readFile(output), expectSecond);
  node.letGo();
  EXPECT_EQ(first.wait(), 0) << readFile(first.errPath);
  EXPECT_EQ(readFile(output), expectFirst);
  EXPECT_EQ(namesIn(shared.path), std::vector<std::string>{"ALLFILES.TXT"});
}

// A link planted where the old fixed temporary name was: nothing writes
// through it, and the output stays a plain file.
TEST_F(ReplacementTest, PlantedLinkAtTheTemporaryNameIsNotFollowed) {
  h.build(kTwoAreas);
  writeFile(h.work.path + "victim.txt", "keep me");
  ASSERT_EQ(::symlink("victim.txt", (h.work.path + "OUT.TXT.QTMP").c_str()), 0);
  ProgramResult r = h.run({"@OUT.TXT"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readFile(h.work.path + "victim.txt"), "keep me");
  struct stat st {};
  ASSERT_EQ(::lstat((h.work.path + "OUT.TXT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_NE(out().find("PKZIP.EXE"), std::string::npos);
}

// The old fixed names of the spill file and the list temporaries belong to
// no run of this version (an older one on another node may use them): a
// link planted there is not followed, files there keep what they hold, and
// the run's own temporaries, of names of their own, are gone at its end.
TEST_F(ReplacementTest, OldFixedTemporaryNamesAreLeftAlone) {
  h.build(spillingHost());
  writeFile(h.work.path + "victim.txt", "keep me");
  ASSERT_EQ(::symlink("victim.txt", (h.work.path + "DAZOZU.TMP").c_str()), 0);
  writeFile(h.home.path + "QuilLINC.TMP", "UTILS\r\n");
  writeFile(h.home.path + "QuilLEXC.TMP", "UPLOADS\r\n");
  for (const std::vector<std::string>& params :
       {std::vector<std::string>{"/UPLOADS", "-UTILS", "--format=html"},
        std::vector<std::string>{"/UPLOADS", "-UTILS", "@OUT.TXT"}}) {
    ProgramResult r = h.run(params);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string listing = params.back() == "@OUT.TXT" ? out() : r.out;
    EXPECT_NE(listing.find("F100899.ZIP"), std::string::npos);
    EXPECT_EQ(listing.find("PKZIP.EXE"), std::string::npos);
    EXPECT_EQ(readFile(h.work.path + "victim.txt"), "keep me");
    struct stat st {};
    ASSERT_EQ(::lstat((h.work.path + "DAZOZU.TMP").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(h.home.path + "QuilLINC.TMP"), "UTILS\r\n");
    EXPECT_EQ(readFile(h.home.path + "QuilLEXC.TMP"), "UPLOADS\r\n");
    EXPECT_EQ(testsupport::namesStartingWith(h.work.path, "DAZOZU.TMP."), std::vector<std::string>{});
    EXPECT_EQ(testsupport::namesStartingWith(h.home.path, "QuilL"),
              (std::vector<std::string>{"QuilLEXC.TMP", "QuilLINC.TMP"}));
  }
}

// Two runs in the same program and current directories at once: the first
// is held with its spill file and list temporaries made (waiting for
// another node's lock, or stopped with SIGSTOP) while the second, with
// other names and its own spill file, runs from start to end. Neither
// waits for the other; both listings are whole.
TEST_F(ReplacementTest, RunsInTheSameDirectoriesNeverWaitForEachOther) {
  h.build(spillingHost());
  makeCountedSet();
  // Listings to standard output with the totals in their header: each
  // collected in its run's spill file.
  const std::vector<std::string> firstParams{"-N:COUNTED", "@-", "/UPLOADS", "/UTILS", "-OTHER"};
  const std::vector<std::string> secondParams{"-N:COUNTED", "@-", "/UPLOADS", "-GAMES"};
  const std::string expectFirst = h.run(firstParams).out;
  const std::string expectSecond = h.run(secondParams).out;
  ASSERT_NE(expectFirst.find("PKZIP.EXE"), std::string::npos);
  ASSERT_EQ(expectSecond.find("PKZIP.EXE"), std::string::npos);
  ASSERT_NE(expectSecond.find("F100899.ZIP"), std::string::npos);
  for (bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "first run stopped" : "first run waiting for a node");
    LockHolder node(h.hostFile("BBS/DATA/UTILS.SL2"));
    ASSERT_GT(node.pid, 0);
    Started first = start(h, firstParams);
    ASSERT_TRUE(waitUntil([&] { return anyNameStartsWith(h.work.path, "DAZOZU.TMP"); }));
    ASSERT_TRUE(anyNameStartsWith(h.home.path, "QuilLINC.TMP"));
    if (stopped) {
      ASSERT_EQ(kill(first.pid, SIGSTOP), 0);
      node.letGo();
    }
    std::vector<std::string> argv{QUILLORY_BINARY};
    argv.insert(argv.end(), secondParams.begin(), secondParams.end());
    ProgramResult second = testsupport::runProgram(argv, h.env(), h.work.path, -1, 20);
    EXPECT_FALSE(second.timedOut) << "the second run waited for the first";
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out, expectSecond);
    if (stopped) kill(first.pid, SIGCONT);
    node.letGo();
    EXPECT_EQ(first.wait(), 0) << readFile(first.errPath);
    EXPECT_EQ(readFile(h.work.path + "stdout.txt"), expectFirst);
    EXPECT_EQ(leftovers(h), std::vector<std::string>{});
  }
}

// An output that is a link: the file it points to gets the listing and the
// link stays; the old file's mode (and owner, where the runner may set it)
// are kept.
TEST_F(ReplacementTest, LinkedOutputKeepsTheLinkModeAndOwner) {
  h.build(kTwoAreas);
  const std::string real = h.work.path + "real.txt";
  writeFile(real, "old listing");
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(real.c_str(), testsupport::kNobodyUid, testsupport::kNobodyUid), 0);
  }
  ASSERT_EQ(::symlink("real.txt", (h.work.path + "OUT.TXT").c_str()), 0);
  ProgramResult r = h.run({"@OUT.TXT"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  struct stat link {};
  ASSERT_EQ(::lstat((h.work.path + "OUT.TXT").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_NE(readFile(real).find("PKZIP.EXE"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(st.st_uid, static_cast<uid_t>(testsupport::kNobodyUid));
    EXPECT_EQ(st.st_gid, static_cast<gid_t>(testsupport::kNobodyUid));
  }
}

// A listing that may be written, in a folder where no temporary file can be
// made: written in place, with one warning.
TEST_F(ReplacementTest, NoTemporaryPossibleWritesInPlaceWithOneWarning) {
  h.build(kTwoAreas);
  const std::string output = h.work.path + "OUT.TXT";
  writeFile(output, "old listing");
  ASSERT_EQ(::chmod(output.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(h.work.path.c_str(), 0555), 0);
  ProgramResult r = h.runWithPermissions({"@OUT.TXT"});
  ::chmod(h.work.path.c_str(), 0700);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(out().find("PKZIP.EXE"), std::string::npos);
  EXPECT_EQ(r.err,
            "Quillory: warning: no temporary file can be made beside OUT.TXT: it is written in place, and the "
            "previous listing could not be kept while writing\n");
}

// A new listing where no file may be made: the message gives the system's
// true reason (not that of a later look at the missing listing).
TEST_F(ReplacementTest, NewListingWhereNoFileMayBeMadeSaysWhy) {
  h.build(kTwoAreas);
  const std::string closed = h.work.path + "closed/";
  ASSERT_EQ(::mkdir(closed.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(h.work.path.c_str(), 0777), 0);
  struct Case {
    const char* what;
    const char* reason;
  };
  for (const Case& c : {Case{"unwritable", "Permission denied"}, Case{"read-only mount", "Read-only file system"}}) {
    SCOPED_TRACE(c.what);
    const std::string output = closed + "NEW.TXT";
    ProgramResult r;
    if (std::string(c.what) == "unwritable") {
      ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
      r = h.runWithPermissions({"@" + output});
      ::chmod(closed.c_str(), 0755);
    } else {
      // A mount of its own, read-only, in a namespace of its own.
      ProgramResult probe = testsupport::runProgram({"/usr/bin/unshare", "-rm", "true"}, {}, "");
      if (probe.exitCode != 0) {
        std::cout << "no mount namespace here (" << probe.err << "): the read-only case is not run\n";
        continue;
      }
      const std::string script = "mount --bind " + closed + " " + closed + " && mount -o remount,bind,ro " + closed +
                                 " " + closed + " && exec " + QUILLORY_BINARY + " @" + output;
      r = testsupport::runProgram({"/usr/bin/unshare", "-rm", "/bin/sh", "-c", script}, h.env(), h.work.path);
    }
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_EQ(r.err, "Runtime error 5 creating " + output + "\n  " + output + ": " + c.reason + "\n");
    EXPECT_EQ(namesIn(closed), std::vector<std::string>{});
  }
}

// The program's own files as the output: refused before anything is
// written, and nothing of that name is left.
TEST_F(ReplacementTest, OwnTemporaryAsOutputIsRefused) {
  h.build(kTwoAreas);
  struct Case {
    std::string output;  // as given after "@"
    std::string file;    // where it would land
  } cases[] = {
      {"DAZOZU.TMP", h.work.path + "DAZOZU.TMP"},
      {h.home.path + "QUILLINC.TMP", h.home.path + "QuilLINC.TMP"},
      {h.home.path + "QuilLEXC.TMP", h.home.path + "QuilLEXC.TMP"},
      {"DAZOZU.LCK", h.work.path + "DAZOZU.LCK"},
      {"LIST.TXT.QTMP-ABC123", h.work.path + "LIST.TXT.QTMP-ABC123"},
  };
  for (const Case& c : cases) {
    ProgramResult r = h.run({"/UPLOADS", "-UTILS", "@" + c.output});
    EXPECT_EQ(r.exitCode, 5) << c.output;
    EXPECT_NE(r.err.find("that is one of Quillory's own temporary files"), std::string::npos) << r.err;
    std::string left = testsupport::fileExistsOnDisk(c.file) ? readFile(c.file) : "";
    EXPECT_EQ(left.find("ALPHA.ZIP"), std::string::npos) << c.output;
  }
}

// SIGINT, SIGTERM and SIGHUP while the listing is half made (the run waits
// for another node's lock): spill file, list temporaries and the partial
// output are removed, and the exit code is 128 + the signal.
TEST_F(ReplacementTest, SignalsRemoveTheTemporaries) {
#ifdef QUILLORY_THREAD_SANITIZED
  // ThreadSanitizer's runtime defers a signal to the thread's next call it
  // intercepts; a run sent one while it waits there has been seen to finish
  // its listing instead. The other builds run this.
  GTEST_SKIP() << "signals are deferred under ThreadSanitizer";
#endif
  h.build(spillingHost());
  makeCountedSet();
  // Where the run is when the signal comes: writing into the temporary
  // beside the file; a listing for standard output with the totals in its
  // header collected in the spill file; the text for standard output
  // written as it goes, and a page for it whose areas are being counted,
  // with only the list temporaries made.
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    std::string marker;
  };
  const Case cases[] = {
      {"file", {"@OUT.TXT"}, "OUT.TXT.QTMP-"},
      {"stdout with totals", {"-N:COUNTED", "@-"}, "DAZOZU.TMP.QTMP-"},
      {"stdout text", {}, ""},
      {"stdout page, its areas being counted", {"--format=html"}, ""},
  };
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (const Case& c : cases) {
      LockHolder node(h.hostFile("BBS/DATA/UTILS.SL2"));
      ASSERT_GT(node.pid, 0);
      std::vector<std::string> params{"/UPLOADS", "/UTILS", "-OTHER"};
      params.insert(params.end(), c.extra.begin(), c.extra.end());
      Started run = start(h, params);
      if (!c.marker.empty()) {
        ASSERT_TRUE(waitUntil([&] { return anyNameStartsWith(h.work.path, c.marker); })) << c.marker;
      } else {
        ASSERT_TRUE(waitUntil([&] { return anyNameStartsWith(h.home.path, "QuilLINC.TMP.QTMP-"); }));
      }
      ASSERT_TRUE(anyNameStartsWith(h.home.path, "QuilLINC.TMP.QTMP-"));
      kill(run.pid, sig);
      EXPECT_EQ(run.wait(), 128 + sig) << "signal " << sig;
      EXPECT_EQ(leftovers(h), std::vector<std::string>{}) << "signal " << sig << " " << c.what;
    }
  }
}

// A listing to a pipe whose reader went away: 141 and no spill file left,
// whether the pipe signal is delivered or ignored (EPIPE): the text,
// written as it goes, and an HTML page, whose head and then body go out
// after the walk.
TEST_F(ReplacementTest, ClosedPipeRemovesTheSpillFile) {
  h.build(spillingHost());
  for (const std::vector<std::string>& params : {std::vector<std::string>{"-S"}, {"-S", "--format=html"}}) {
    for (bool ignorePipe : {false, true}) {
      SCOPED_TRACE(params.size() == 1 ? "text" : "page");
      int pipeFds[2];
      ASSERT_EQ(pipe(pipeFds), 0);
      close(pipeFds[0]);  // nobody reads
      Started run = start(h, params, pipeFds[1], ignorePipe);
      close(pipeFds[1]);
      EXPECT_EQ(run.wait(), 141) << (ignorePipe ? "EPIPE " : "SIGPIPE ") << readFile(run.errPath);
      EXPECT_EQ(readFile(run.errPath), "");
      EXPECT_EQ(leftovers(h), std::vector<std::string>{});
    }
  }
}

// After SIGKILL nothing of the run can act: the next run removes what it
// left, also when it writes another output.
TEST_F(ReplacementTest, NextRunRemovesWhatAKilledRunLeft) {
  h.build(spillingHost());
  {
    LockHolder node(h.hostFile("BBS/DATA/UTILS.SL2"));
    ASSERT_GT(node.pid, 0);
    Started run = start(h, {"/UPLOADS", "/UTILS", "@OUT.TXT"});
    ASSERT_TRUE(waitUntil([&] { return anyNameStartsWith(h.work.path, "OUT.TXT.QTMP"); }));
    kill(run.pid, SIGKILL);
    run.wait();
  }
  ASSERT_FALSE(leftovers(h).empty());
  // A sweep spares what changed since its run started (it may be a live
  // run's): the next run starts once the files' clock is past them.
  struct timespec newest {};
  for (const std::string* dir : {&h.work.path, &h.home.path}) {
    for (const std::string& n : leftovers(h)) {
      struct stat st {};
      if (::stat((*dir + n).c_str(), &st) == 0 &&
          (st.st_ctim.tv_sec > newest.tv_sec ||
           (st.st_ctim.tv_sec == newest.tv_sec && st.st_ctim.tv_nsec > newest.tv_nsec))) {
        newest = st.st_ctim;
      }
    }
  }
  ASSERT_TRUE(waitUntil([&] {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now.tv_sec > newest.tv_sec || (now.tv_sec == newest.tv_sec && now.tv_nsec > newest.tv_nsec);
  }));
  ProgramResult next = h.run({"/UTILS", "@OTHER.TXT"});
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(leftovers(h), std::vector<std::string>{});
  EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "OUT.TXT"));
}

// The sweep takes only files of the program's own making (the runner's,
// mode 0600, one name, no run holding them): a sysop's file, another
// user's, a file with a second name or a link of a name like a temporary's
// is never touched.
TEST_F(ReplacementTest, TheSweepLeavesFilesOfOtherMaking) {
  h.build(kTwoAreas);
  struct Plant {
    const char* name;
    mode_t mode;
    bool otherUser;  // owned by nobody (only where the test may give it away)
    bool swept;
  };
  const bool root = ::geteuid() == 0;
  const Plant plants[] = {
      {"own.QTMP-ABCDEF", 0600, false, true},     {"sysop.QTMP-ABCDEF", 0644, false, false},
      {"shared.QTMP-ABCDEF", 0660, false, false}, {"readonly.QTMP-ABCDEF", 0400, false, false},
      {"nobody.QTMP-ABCDEF", 0600, true, false},  {"twice.QTMP-ABCDEF", 0600, false, false},
  };
  for (const Plant& p : plants) {
    if (p.otherUser && !root) continue;
    const std::string path = h.work.path + p.name;
    writeFile(path, std::string("kept: ") + p.name);
    ASSERT_EQ(::chmod(path.c_str(), p.mode), 0) << p.name;
    if (p.otherUser) {
      ASSERT_EQ(::chown(path.c_str(), testsupport::kNobodyUid, testsupport::kNobodyUid), 0);
    }
  }
  ASSERT_EQ(::link((h.work.path + "twice.QTMP-ABCDEF").c_str(), (h.work.path + "twice-other-name").c_str()), 0);
  writeFile(h.work.path + "target", "the target of a link");
  ASSERT_EQ(::symlink("target", (h.work.path + "link.QTMP-ABCDEF").c_str()), 0);
  // The sweep spares what changed since its run started: the run starts
  // once the coarse clock is past the plants' own change times (the kernel
  // may stamp a file finer than that clock, ahead of what it says yet).
  struct timespec planted {};
  for (const Plant& p : plants) {
    struct stat st {};
    if (::lstat((h.work.path + p.name).c_str(), &st) != 0) continue;
    if (st.st_ctim.tv_sec > planted.tv_sec || (st.st_ctim.tv_sec == planted.tv_sec && st.st_ctim.tv_nsec > planted.tv_nsec)) {
      planted = st.st_ctim;
    }
  }
  ASSERT_TRUE(waitUntil([&] {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now.tv_sec > planted.tv_sec || (now.tv_sec == planted.tv_sec && now.tv_nsec > planted.tv_nsec);
  }));
  ProgramResult r = h.run({"@OUT.TXT"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const Plant& p : plants) {
    if (p.otherUser && !root) continue;
    const std::string path = h.work.path + p.name;
    if (p.swept) {
      EXPECT_FALSE(testsupport::fileExistsOnDisk(path)) << p.name << ": abandoned, yet kept";
    } else {
      EXPECT_EQ(readFile(path), std::string("kept: ") + p.name) << p.name;
    }
  }
  EXPECT_EQ(readFile(h.work.path + "twice-other-name"), "kept: twice.QTMP-ABCDEF");
  EXPECT_EQ(readFile(h.work.path + "link.QTMP-ABCDEF"), "the target of a link");
}

}  // namespace
