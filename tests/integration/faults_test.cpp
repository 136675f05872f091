// Damaged hosts, files shared with running nodes, and runs at the same time.
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "support/background.h"
#include "support/hostrun.h"

namespace {

using testsupport::HostRun;
using testsupport::ProgramResult;

const char kAreas[] = R"(area UPLOADS title="New uploads"
file ALPHA.ZIP size=10k date=93-01-01 desc="alpha"
  edf "first line of alpha"
file BETA.ZIP size=20k date=93-02-01 desc="beta"
file GAMMA.ZIP size=30k date=93-03-01 desc="gamma"
  edf "gamma has two lines"
  edf "and this is the second"
area UTILS title="Utilities"
file PKZIP.EXE size=40k date=93-04-01 desc="zip"
)";

std::string twoAreas(int nodes = 1) { return "config nodes=" + std::to_string(nodes) + "\n" + kAreas; }

void patch(const std::string& path, long offset, const std::string& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

long fileSize(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  return static_cast<long>(f.tellg());
}

// Offsets in an area .SL2: records of 256 bytes start after the 12-byte
// header and the 256-byte owner header.
constexpr long kRecordStart = 12 + 256;
long recordOffset(int n) { return kRecordStart + (n - 1) * 256L; }

struct FaultTest : ::testing::Test {
  HostRun h;
  std::string sl2() { return h.hostFile("BBS/DATA/UPLOADS.SL2"); }
  std::string out() { return testsupport::readFile(h.work.path + "OUT.TXT"); }
};

// Inotify events on one host file, counted from before a run starts: what
// the run does to the file, seen as it happens rather than guessed from
// how long it takes.
class FileEvents {
 public:
  FileEvents(const std::string& path, uint32_t mask) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && ::inotify_add_watch(fd_, path.c_str(), mask) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  FileEvents(const FileEvents&) = delete;
  FileEvents& operator=(const FileEvents&) = delete;
  ~FileEvents() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // The events so far.
  int count() {
    alignas(struct inotify_event) char buffer[4096];
    ssize_t n;
    while (fd_ >= 0 && (n = ::read(fd_, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < n; ++seen_) {
        at += static_cast<ssize_t>(sizeof(struct inotify_event) +
                                   reinterpret_cast<const struct inotify_event*>(buffer + at)->len);
      }
    }
    return seen_;
  }

 private:
  int fd_;
  int seen_ = 0;
};

// Whether a run started in the background has ended (it is left to be
// waited for).
bool hasEnded(const testsupport::Started& run) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(run.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == run.pid;
}

TEST_F(FaultTest, TreeThatLoopsListsEachFileOnce) {
  h.build(twoAreas());
  // Records 1..3 hold ALPHA, BETA, GAMMA; BETA is the root. The leaves'
  // right children point back at the root.
  patch(sl2(), recordOffset(1) + 5, le32(2));
  patch(sl2(), recordOffset(3) + 5, le32(2));
  ProgramResult r = h.run({"@OUT.TXT"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string listing = out();
  for (const char* name : {"ALPHA.ZIP", "BETA.ZIP", "GAMMA.ZIP"}) {
    size_t first = listing.find(name);
    EXPECT_NE(first, std::string::npos) << name;
    EXPECT_EQ(listing.find(name, first + 1), std::string::npos) << name << " listed twice";
  }
}

TEST_F(FaultTest, DateChainAndDescriptionChainThatLoopEnd) {
  h.build(twoAreas());
  for (int n = 1; n <= 3; ++n) patch(sl2(), recordOffset(n) + 13, le32(1));
  std::string edf = h.hostFile("BBS/DATA/UPLOADS.EDF");
  long records = (fileSize(edf) - 140) / 256;
  for (long n = 1; n <= records; ++n) patch(edf, 140 + (n - 1) * 256 + 252, le32(1));
  ProgramResult r = h.run({"@OUT.TXT", "-R"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(out().find("ZIP"), std::string::npos);
}

// A damaged link that makes the walk reach fewer files than the area's
// header counts or its database holds: the listing stays what the walk
// reaches, and one warning names the area and both counts, so --strict
// fails the run (with the listing written). Records 1..3 hold ALPHA, BETA
// (the root) and GAMMA; the date chain runs GAMMA, BETA, ALPHA.
TEST_F(FaultTest, AWalkThatReachesFewerFilesThanTheAreaHoldsIsSaid) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
    std::vector<std::string> params;
    std::vector<std::string> listed;  // of UPLOADS, in order
    std::string warning;              // after "area UPLOADS is listed only in part: "
  };
  const std::vector<Case> cases = {
      {"one byte of the root's left link",
       [](const std::string& p) { patch(p, recordOffset(2) + 1, std::string(1, '\0')); }, {}, {"BETA.ZIP", "GAMMA.ZIP"},
       "its name tree reaches 2 of the 3 files its header counts"},
      {"the same, listed by date",
       [](const std::string& p) { patch(p, recordOffset(2) + 1, std::string(1, '\0')); }, {"-R"},
       {"GAMMA.ZIP", "BETA.ZIP", "ALPHA.ZIP"}, ""},
      {"the date chain cut", [](const std::string& p) { patch(p, recordOffset(2) + 13, le32(0)); }, {"-R"},
       {"GAMMA.ZIP", "BETA.ZIP"}, "its date chain reaches 2 of the 3 files its header counts"},
      {"a lost left link and the header's count lowered with it",
       [](const std::string& p) {
         patch(p, recordOffset(2) + 1, le32(0));
         patch(p, 12 + 8, le32(2));
       },
       {}, {"BETA.ZIP", "GAMMA.ZIP"}, "its name tree reaches 2 of the 3 file records its database holds"},
      {"a header that counts no files", [](const std::string& p) { patch(p, 12 + 8, le32(0)); }, {}, {},
       "its header counts no files, its database holds 3 file records"},
      {"a free record and a blank one beside a sound tree", [](const std::string& p) {
         // A sound tree beside a free record and a blank one: nothing lost.
         std::string free(256, '\0');
         free[0] = static_cast<char>(0xFF);
         patch(p, recordOffset(4), free + std::string(256, '\0'));
       },
       {}, {"ALPHA.ZIP", "BETA.ZIP", "GAMMA.ZIP"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostRun host;
    host.build(twoAreas());
    const std::string db = host.hostFile("BBS/DATA/UPLOADS.SL2");
    c.damage(db);
    std::string listings[2];
    for (bool strict : {false, true}) {
      std::vector<std::string> params = c.params;
      params.push_back("@OUT.TXT");
      if (strict) params.push_back("--strict");
      ProgramResult r = host.run(params);
      const std::string warning =
          c.warning.empty() ? "" : "Quillory: warning: area UPLOADS is listed only in part: " + c.warning + "\n";
      EXPECT_EQ(r.exitCode, strict && !c.warning.empty() ? 65 : 0) << r.err;
      EXPECT_EQ(r.err, warning + (strict && !c.warning.empty()
                                      ? "Quillory: --strict: 1 warning; the listing was written, exit code 65\n"
                                      : ""));
      listings[strict] = testsupport::readFile(host.work.path + "OUT.TXT");
    }
    EXPECT_EQ(listings[1], listings[0]) << "the warning changes nothing in the listing";
    const std::string& listing = listings[0];
    std::vector<std::string> listed;
    for (size_t at = 0; (at = listing.find(".ZIP", at)) != std::string::npos; at += 4) {
      const size_t start = listing.rfind('\n', at) + 1;
      const std::string name = listing.substr(start, at + 4 - start);
      if (name.find(' ') == std::string::npos) listed.push_back(name);
    }
    EXPECT_EQ(listed, c.listed);
    EXPECT_NE(listing.find("PKZIP.EXE"), std::string::npos) << "the other area is listed whole";
  }
  // A page for standard output counts the areas ahead of the walk: the
  // warning still comes once, from the walk.
  HostRun host;
  host.build(twoAreas());
  patch(host.hostFile("BBS/DATA/UPLOADS.SL2"), recordOffset(2) + 1, std::string(1, '\0'));
  for (const char* form : {"--format=html", "--format=json", "--format=atom"}) {
    ProgramResult r = host.run({"255", form});
    EXPECT_EQ(r.exitCode, 0) << form << ": " << r.err;
    EXPECT_EQ(r.err,
              "Quillory: warning: area UPLOADS is listed only in part: its name tree reaches 2 of the 3 files its "
              "header counts\n")
        << form;
  }
}

// FILEDIR.SL2 whose name tree's root is 0 lists no area; it says so, with
// the areas it holds, and --strict stops before the listing.
TEST_F(FaultTest, AnAreaListWhoseRootIsZeroIsSaid) {
  h.build(twoAreas());
  const std::string fileDir = h.hostFile("BBS/DATA/FILEDIR.SL2");
  patch(fileDir, 12, le32(0));
  const std::string warning = "Quillory: warning: the name tree of " + fileDir +
                              " reaches 0 of the 2 area records it holds: the other areas are not listed\n";
  ProgramResult r = h.run({"@OUT.TXT"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, warning);
  EXPECT_EQ(out().find("ZIP"), std::string::npos);
  std::remove((h.work.path + "OUT.TXT").c_str());
  r = h.run({"@OUT.TXT", "--strict"});
  EXPECT_EQ(r.exitCode, 65) << r.err;
  EXPECT_EQ(r.err, warning + "Quillory: --strict: 1 warning before the listing; nothing was written\n");
  EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "OUT.TXT"));
}

// A record that the file does not hold (a link past its end, a file cut
// inside a record) is waited for as one a node is still appending; when it
// stays missing, the area is listed as far as the file reaches, a warning
// names it, and the run goes on. (The host pauses no time between tries.)
TEST_F(FaultTest, RecordTheFileDoesNotHoldIsPassedOverWithAWarning) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
    const char* missing;  // the record named
  } cases[] = {
      {"the name tree's root past the end", [](const std::string& p) { patch(p, 12, le32(999)); }, "999"},
      {"the file cut inside its root",
       [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), recordOffset(2) + 100), 0); }, "2"},
  };
  for (const Case& c : cases) {
    HostRun host;
    host.build("config nodes=1 pause=3\n" + std::string(kAreas));
    const std::string db = host.hostFile("BBS/DATA/UPLOADS.SL2");
    c.damage(db);
    ProgramResult r = host.run({"@OUT.TXT"});
    EXPECT_EQ(r.exitCode, 0) << c.what << "\n" << r.err;
    EXPECT_EQ(r.err, "Quillory: warning: area UPLOADS is listed only as far as its database reaches: " + db +
                         " ends before record " + c.missing + ", which it links; its name tree reaches 0 of the 3 " +
                         "files its header counts\n")
        << c.what;
    const std::string listing = testsupport::readFile(host.work.path + "OUT.TXT");
    EXPECT_EQ(listing.find("BETA.ZIP"), std::string::npos) << c.what;
    EXPECT_NE(listing.find("PKZIP.EXE"), std::string::npos) << c.what << ": the next area is listed";
  }
}

// A node that writes an area's header (the link to a new record) before
// the record itself: a run that reads in between waits for the record and
// lists it, in name order and in date order alike. The node writes the
// record only once the run has looked for it twice (the second look comes
// after a pause), so each run meets the wait.
TEST_F(FaultTest, RecordAnnouncedBeforeItIsWrittenIsWaitedFor) {
  std::string areas = kAreas;
  const std::string newFile = "file DELTA.ZIP size=5k date=93-03-02 desc=\"delta\"\n";
  areas.insert(areas.find("area UTILS"), newFile);
  h.build("config nodes=1\n" + areas);
  const std::string path = sl2();
  const std::string whole = testsupport::readFile(path);
  const std::string record = whole.substr(static_cast<size_t>(recordOffset(4)), 256);
  ASSERT_EQ(whole.size(), static_cast<size_t>(recordOffset(5)));
  ASSERT_EQ(record.substr(18, 8), "DELTA.ZI");
  for (const char* order : {"name", "date"}) {
    SCOPED_TRACE(std::string(order) + " order");
    // The file as the node has left it for a moment: every link to record
    // 4 written, record 4 not yet.
    ASSERT_EQ(::truncate(path.c_str(), recordOffset(4)), 0);
    // A run opens the file once; each further look for the record opens
    // and closes a second handle.
    FileEvents looks(path, IN_CLOSE);
    ASSERT_TRUE(looks.ok());
    std::vector<std::string> params{"@OUT.TXT"};
    if (std::string(order) == "date") params.insert(params.begin(), "-R");
    testsupport::Started run = testsupport::start(h, params);
    testsupport::waitUntil([&] { return looks.count() >= 2 || hasEnded(run); });
    const bool waited = looks.count() >= 2;
    EXPECT_TRUE(waited) << "the run did not wait for the record";
    if (waited) {
      std::ofstream(path, std::ios::binary | std::ios::app) << record;
    }
    EXPECT_EQ(run.wait(), 0);
    EXPECT_EQ(testsupport::readFile(run.errPath), "");
    EXPECT_NE(out().find("DELTA.ZIP"), std::string::npos);
    EXPECT_NE(out().find("PKZIP.EXE"), std::string::npos);
  }
}

TEST_F(FaultTest, RecordSizeZeroSkipsTheArea) {
  h.build(twoAreas());
  patch(sl2(), 2, std::string(2, '\0'));
  ProgramResult r = h.run({"@OUT.TXT"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(out().find("ALPHA.ZIP"), std::string::npos);
  EXPECT_NE(out().find("PKZIP.EXE"), std::string::npos);
}

TEST_F(FaultTest, DamagedConfigurationSizes) {
  h.build("config nodes=1 configsize=6857\n");
  ProgramResult r = h.run({"@OUT.TXT"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "Version mismatch -- Please run CONFIG program\n  " + h.hostFile("BBS/CONFIG.SL2") +
                       ": 6857 bytes, not the 6858 of the host version read\n");
}

TEST_F(FaultTest, ReadOnlyHostStillLists) {
  h.build(twoAreas());
  std::string cmd = "chmod -R a-w " + h.host.path;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ASSERT_EQ(::chmod(h.work.path.c_str(), 0777), 0);
  ProgramResult r = h.runWithPermissions({"@OUT.TXT"});
  EXPECT_EQ(std::system(("chmod -R u+w " + h.host.path).c_str()), 0);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(out().find("PKZIP.EXE"), std::string::npos);
}

// A node that appends file and description records while the listing runs:
// each run starts with the node already appending and ends while it still
// is, so the two meet.
TEST_F(FaultTest, AppendingNodeDoesNotDisturbTheListing) {
  h.build(twoAreas());
  std::string expected;
  {
    ProgramResult r = h.run({"@OUT.TXT"});
    ASSERT_EQ(r.exitCode, 0);
    expected = out();
  }
  const long initial = fileSize(sl2());
  pid_t writer = fork();
  if (writer == 0) {
    int sl2fd = ::open(sl2().c_str(), O_WRONLY | O_APPEND);
    int edffd = ::open(h.hostFile("BBS/DATA/UPLOADS.EDF").c_str(), O_WRONLY | O_APPEND);
    std::string record(256, '\0');
    // Until it is stopped (at most about a minute).
    for (int i = 0; i < 300000; ++i) {
      if (::write(sl2fd, record.data(), record.size()) < 0) break;
      if (::write(edffd, record.data(), record.size()) < 0) break;
      ::usleep(200);
    }
    _exit(0);
  }
  while (fileSize(sl2()) == initial) ::usleep(1000);
  // Five runs the node appended during; on a loaded machine a run of a few
  // milliseconds may now and then fall between two of its appends, and is
  // then run again (every run's listing is checked all the same).
  int overlapped = 0;
  for (int i = 0; i < 50 && overlapped < 5; ++i) {
    const long before = fileSize(sl2());
    ProgramResult r = h.run({"@OUT.TXT"});
    const long after = fileSize(sl2());
    if (after > before) ++overlapped;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(out(), expected);  // records not linked into the tree are not listed
  }
  EXPECT_EQ(overlapped, 5) << "the node must append while the runs read";
  kill(writer, SIGKILL);
  int status = 0;
  waitpid(writer, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the node stopped appending before the runs were done";
}

// The lock is held from before the run starts; once the run has opened the
// file, three seconds more, long enough for a run that spins to show in its
// processor time. A run that ends in them did not wait for the lock.
TEST_F(FaultTest, HeaderLockOfAnotherNodeIsWaitedForWithoutSpinning) {
  h.build(twoAreas(2));
  const std::string fileDir = h.hostFile("BBS/DATA/FILEDIR.SL2");
  testsupport::LockHolder node(fileDir);
  ASSERT_GT(node.pid, 0);
  FileEvents opens(fileDir, IN_OPEN);
  ASSERT_TRUE(opens.ok());
  testsupport::Started run = testsupport::start(h, {"@OUT.TXT"});
  EXPECT_TRUE(testsupport::waitUntil([&] { return opens.count() >= 1 || hasEnded(run); }));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_FALSE(hasEnded(run)) << "the run ended while the lock was held";
  node.letGo();
  struct rusage before {};
  getrusage(RUSAGE_CHILDREN, &before);
  const int exitCode = run.wait();
  struct rusage after {};
  getrusage(RUSAGE_CHILDREN, &after);
  double cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) + (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
               ((after.ru_utime.tv_usec - before.ru_utime.tv_usec) + (after.ru_stime.tv_usec - before.ru_stime.tv_usec)) / 1e6;
  EXPECT_EQ(exitCode, 0) << testsupport::readFile(run.errPath);
  // The lock came free within the retries: no LOCK line.
  EXPECT_EQ(testsupport::readFile(run.errPath), "");
  EXPECT_NE(out().find("PKZIP.EXE"), std::string::npos);
  // A run that spins through three seconds of waiting uses about that much
  // processor time; one that pauses, a small part of a second.
  EXPECT_LT(cpu, 1.0) << "waiting must not spin";
}

TEST_F(FaultTest, TwoRunsAtOnceBothComplete) {
  h.build(twoAreas());
  ProgramResult soloA = h.run({"/UPLOADS", "@A.TXT"});
  ProgramResult soloB = h.run({"/UTILS", "-UPLOADS", "@B.TXT"});
  ASSERT_EQ(soloA.exitCode, 0);
  ASSERT_EQ(soloB.exitCode, 0);
  std::string expectA = testsupport::readFile(h.work.path + "A.TXT");
  std::string expectB = testsupport::readFile(h.work.path + "B.TXT");
  ASSERT_NE(expectA, expectB);
  for (int round = 0; round < 10; ++round) {
    ProgramResult a, b;
    std::thread ta([&] { a = h.run({"/UPLOADS", "@A.TXT"}); });
    std::thread tb([&] { b = h.run({"/UTILS", "-UPLOADS", "@B.TXT"}); });
    ta.join();
    tb.join();
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    // Neither waits for the other, and neither has anything to say.
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(b.err, "");
    EXPECT_EQ(testsupport::readFile(h.work.path + "A.TXT"), expectA);
    EXPECT_EQ(testsupport::readFile(h.work.path + "B.TXT"), expectB);
  }
}

}  // namespace

namespace {

// A run that cannot read the host's area list stops with exit 2 after its
// message, and the previous listing stays as it was. The host is set to
// pause no time between tries, so a lock that stays held fails the run
// after all its tries at once, not after twenty seconds.
TEST_F(FaultTest, UnreadableAreaListKeepsThePreviousListing) {
  struct Case {
    const char* what;
    std::function<bool(const std::string&, std::optional<testsupport::LockHolder>&)> damage;
    const char* message;
  } cases[] = {
      {"missing", [](const std::string& p, auto&) { return ::unlink(p.c_str()) == 0; }, "READ Error 2 on file "},
      {"record size 0",
       [](const std::string& p, auto&) {
         patch(p, 2, std::string(2, '\0'));
         return true;
       },
       "READ Error 100 on file "},
      {"lock held by another node", [](const std::string& p, auto& node) { return node.emplace(p).pid > 0; },
       "LOCK Error 33 on file "},
  };
  for (const Case& c : cases) {
    HostRun host;
    host.build("config nodes=2 pause=3\n" + std::string(kAreas));
    ASSERT_EQ(host.run({"@OUT.TXT"}).exitCode, 0);
    const std::string before = testsupport::readFile(host.work.path + "OUT.TXT");
    const std::string fileDir = host.hostFile("BBS/DATA/FILEDIR.SL2");
    std::optional<testsupport::LockHolder> node;
    ASSERT_TRUE(c.damage(fileDir, node)) << c.what;
    ProgramResult r = host.run({"@OUT.TXT"});
    node.reset();
    EXPECT_EQ(r.exitCode, 2) << c.what;
    // The fixed line, then the Linux path and the reason.
    const std::string fixedLine = std::string(c.message) + "C:\\BBS\\DATA\\FILEDIR.SL2\n";
    EXPECT_EQ(r.err.substr(0, fixedLine.size()), fixedLine) << c.what;
    EXPECT_NE(r.err.find("\n  " + fileDir + ": "), std::string::npos) << c.what << r.err;
    EXPECT_EQ(testsupport::readFile(host.work.path + "OUT.TXT"), before) << c.what;
  }
}

}  // namespace

namespace {

// A read-only copy of a host whose NODES.SL2 is short of the node count is
// listed as it is, with one warning; the file is not touched.
TEST_F(FaultTest, ReadOnlyHostWithShortNodeFileIsListed) {
  h.build(std::string("config nodes=4 noderecords=2\n") + kAreas);
  const std::string nodes = h.hostFile("BBS/DATA/NODES.SL2");
  ASSERT_EQ(fileSize(nodes), 256);
  if (::geteuid() != 0) {
    ASSERT_EQ(std::system(("chmod -R a-w " + h.host.path).c_str()), 0);
  }
  ASSERT_EQ(::chmod(h.work.path.c_str(), 0777), 0);
  ProgramResult r = h.runWithPermissions({"@OUT.TXT"});
  if (::geteuid() != 0) {
    EXPECT_EQ(std::system(("chmod -R u+w " + h.host.path).c_str()), 0);
  }
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "Quillory: warning: C:\\BBS\\DATA\\NODES.SL2 holds 2 node records of the 5 the host's node count "
                   "needs; it cannot be written and is left as it is\n");
  EXPECT_NE(out().find("PKZIP.EXE"), std::string::npos);
  EXPECT_EQ(fileSize(nodes), 256);
}

}  // namespace
