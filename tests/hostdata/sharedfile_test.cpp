/*
 * Exercises opening, header locking, reading, writing, creating and closing of shared record files
 * on real files in a test directory. An injected hook sees the I/O calls on those files, counts
 * them per operation and can refuse one kind with a chosen error code, so a test can check both
 * the outcome and the exact number of attempts. Where a lock must be held by someone else, a
 * forked process or a second open of the same file holds it. Counts add up over a whole test, so
 * tests that measure one step set them back to zero after opening, which makes calls of its own.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "hostdata/host_fixture.h"

using namespace hostdata;
using namespace hosttest;

namespace {

// I/O fault injection: counts the calls per operation on our files and
// refuses those the test asks for.
struct Faults {
  std::string pathPart;
  int counts[8] = {};  // per platform::IoOp
  platform::IoOp refuseOp = platform::IoOp::Open;
  // Zero refuses nothing, while the counting goes on; tests set it back to 0 before closing or
  // reopening so that those calls go through.
  int refuseCode = 0;
  int refuseTimes = -1;  // -1: every time
};
Faults faults;

// Returns 0 to let the call go ahead, or the error code it should fail with. Calls on paths
// without pathPart are neither counted nor refused. A refused call is counted too, which is how
// the tests see the number of attempts. With refuseTimes at 3, three matching calls fail and count
// it down to 0, and the fourth passes; -1 never reaches 0, so the refusal lasts.
int injectFault(platform::IoOp op, const char* linuxPath) {
  if (std::strstr(linuxPath, faults.pathPart.c_str()) == nullptr) return 0;
  ++faults.counts[static_cast<int>(op)];
  if (faults.refuseCode != 0 && op == faults.refuseOp && faults.refuseTimes != 0) {
    if (faults.refuseTimes > 0) --faults.refuseTimes;
    return faults.refuseCode;
  }
  return 0;
}

int count(platform::IoOp op) { return faults.counts[static_cast<int>(op)]; }

// A second process that holds an open-file-description lock on a range of
// a file until released (or for holdMs milliseconds).
struct LockHolder {
  // The defaults mark a holder that owns nothing; releaseLock then has nothing to close or wait
  // for.
  pid_t pid = -1;
  int releaseFd = -1;
};

// Returns only after the child has reported on its lock, so the caller can rely on the range being
// held from then on. The child opens the file itself, because a descriptor inherited through fork
// would share the parent's lock instead of conflicting with it. With holdMs negative the lock
// lasts until releaseLock, otherwise until the time is up; in both cases it goes when the child
// exits.
LockHolder holdLock(const std::string& linuxPath, int64_t offset, int64_t length, int holdMs = -1) {
  int ready[2];
  int release[2];
  if (::pipe(ready) != 0 || ::pipe(release) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    // The fork copied the parent's hooks; without this reset the child's own open and lock could
    // be refused by the faults set for the test.
    platform::resetServices();
    platform::DosFile f;
    char ok = 'n';
    if (platform::openExisting(f, linuxPath) == 0 && platform::lockRange(f, platform::LockAction::Lock, offset, length) == 0) ok = 'y';
    ssize_t w = ::write(ready[1], &ok, 1);
    (void)w;
    if (holdMs >= 0) {
      platform::services.sleepMs(holdMs);
    } else {
      // Blocks until the parent closes its end of the pipe, which makes the read return 0. This
      // works only because the child closed its own copy of the write end above.
      char c;
      ssize_t r = ::read(release[0], &c, 1);
      (void)r;
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char ok = 'n';
  // If the child dies before it reports, this read returns 0 rather than hanging, since the parent
  // has already closed its copy of the write end.
  ssize_t r = ::read(ready[0], &ok, 1);
  ::close(ready[0]);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(ok, 'y') << "the second process could not take its lock";
  return {pid, release[1]};
}

// The pipe must be closed before the wait: a child without a time limit exits only on that signal,
// and waiting first would block forever. Clearing the holder makes a second call harmless.
void releaseLock(LockHolder& h) {
  if (h.releaseFd >= 0) ::close(h.releaseFd);
  if (h.pid > 0) ::waitpid(h.pid, nullptr, 0);
  h = {};
}

int realSleeps = 0;
// Really sleeps, unlike a fake clock. The whole time goes into the nanoseconds field, so ms must
// stay below 1000; nanosleep rejects larger values.
void countingRealSleep(int ms) {
  ++realSleeps;
  struct timespec ts {0, static_cast<long>(ms) * 1000000L};
  ::nanosleep(&ts, nullptr);
}

// Gives each test a fresh two-record file and a SharedFile that names it but is not open yet. The
// image is 12 bytes of shared header, 128 of owner header and 2 * 256 of records, 652 bytes in
// all, with record 1 at offset 140.
class SharedFileTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    faults = Faults{};
    faults.pathPart = dir_;
    platform::services.injectIoError = injectFault;
    // Two 256-byte records behind a 128-byte owner header.
    image_ = sharedImage(256, Bytes(128, 0), {Bytes(256, 0xAA), Bytes(256, 0xBB)});
    writeFile(path("DATA.SL2"), image_);
    file_.path = path("DATA.SL2");
  }
  Bytes image_;
  SharedFile file_;
};

TEST_F(SharedFileTest, OpenTakesTheLayoutFromTheHeader) {
  ASSERT_TRUE(openShared(file_));
  EXPECT_TRUE(file_.isOpen);
  EXPECT_EQ(file_.recordSize, 256);
  EXPECT_EQ(file_.dataOffset, 140);
  EXPECT_EQ(recordPosition(file_, 1), 140);
  // Positions follow (n - 1) * recordSize + dataOffset without regard to the record count: record
  // 3 would start at 652, just where this file ends.
  EXPECT_EQ(recordPosition(file_, 3), 140 + 512);
  EXPECT_EQ(recordCount(file_), 2);
  uint8_t record[256];
  readRecord(file_, 2, record);
  EXPECT_EQ(record[0], 0xBB);
  EXPECT_EQ(record[255], 0xBB);
  closeShared(file_);
  EXPECT_FALSE(file_.isOpen);
}

// One byte short of a third record: (652 + 255 - 140) / 256 rounds down to 2.
TEST_F(SharedFileTest, RecordCountIgnoresATrailingPartialRecord) {
  Bytes grown = image_;
  grown.resize(grown.size() + 255, 1);
  writeFile(path("DATA.SL2"), grown);
  ASSERT_TRUE(openShared(file_));
  EXPECT_EQ(recordCount(file_), 2);
}

TEST_F(SharedFileTest, ZeroRecordSizeFailsTheOpen) {
  put16(image_, 2, 0);
  writeFile(path("DATA.SL2"), image_);
  EXPECT_FALSE(openShared(file_));
  EXPECT_FALSE(file_.isOpen);
  // The failed open closes the handle it had opened, so the caller has nothing to clean up.
  EXPECT_EQ(count(platform::IoOp::Close), 1);
  EXPECT_EQ(messages(), "");
}

TEST_F(SharedFileTest, MissingFileFailsQuietly) {
  file_.path = path("NOPE.SL2");
  EXPECT_FALSE(openShared(file_));
  EXPECT_FALSE(file_.isOpen);
  EXPECT_EQ(messages(), "");
}

// Codes 5 and 33 are the ones worth waiting for. A pause follows every refused attempt, the last
// one included, hence 121 of both.
TEST_F(SharedFileTest, RefusedReadIsTried121TimesThenStopsTheProgram) {
  for (int code : {5, 33}) {
    ASSERT_TRUE(openShared(file_));
    faults.counts[static_cast<int>(platform::IoOp::Read)] = 0;
    faults.refuseOp = platform::IoOp::Read;
    faults.refuseCode = code;
    pauseCalls = 0;
    uint8_t record[256];
    EXPECT_EQ(exitCodeOf([&] { readRecord(file_, 1, record); }), 2);
    EXPECT_EQ(count(platform::IoOp::Read), 121);
    EXPECT_EQ(pauseCalls, 121);
    const std::string reason = code == 5 ? "Permission denied" : "locked by another process";
    EXPECT_EQ(messages(), "READ Error " + std::to_string(code) + " on file " + file_.path + "\n  " + file_.path + ": " +
                              reason + "\n");
    // Without this the next round's open would have its header read refused.
    faults.refuseCode = 0;
    closeShared(file_);
  }
}

TEST_F(SharedFileTest, ReadRefusedAFewTimesSucceedsAfterThePauses) {
  ASSERT_TRUE(openShared(file_));
  faults.refuseOp = platform::IoOp::Read;
  faults.refuseCode = 33;
  faults.refuseTimes = 3;
  pauseCalls = 0;
  uint8_t record[256] = {};
  readRecord(file_, 1, record);
  EXPECT_EQ(record[10], 0xAA);
  EXPECT_EQ(pauseCalls, 3);
  EXPECT_EQ(messages(), "");
}

TEST_F(SharedFileTest, RefusedWriteIsTried121TimesThenStopsTheProgram) {
  ASSERT_TRUE(openShared(file_));
  faults.refuseOp = platform::IoOp::Write;
  faults.refuseCode = 5;
  uint8_t data[4] = {1, 2, 3, 4};
  EXPECT_EQ(exitCodeOf([&] { writeAt(file_, data, 140, 4); }), 2);
  EXPECT_EQ(count(platform::IoOp::Write), 121);
  EXPECT_EQ(pauseCalls, 121);
  EXPECT_EQ(messages(), "WRITE Error 5 on file " + file_.path + "\n  " + file_.path + ": Permission denied\n");
}

// Code 6 will not go away by waiting, so there is one attempt and no pause, unlike 5 and 33.
TEST_F(SharedFileTest, OtherReadErrorsAreNotRetried) {
  ASSERT_TRUE(openShared(file_));
  faults.counts[static_cast<int>(platform::IoOp::Read)] = 0;
  faults.refuseOp = platform::IoOp::Read;
  faults.refuseCode = 6;
  uint8_t record[256];
  EXPECT_EQ(exitCodeOf([&] { readRecord(file_, 1, record); }), 2);
  EXPECT_EQ(count(platform::IoOp::Read), 1);
  EXPECT_EQ(pauseCalls, 0);
  EXPECT_EQ(messages(), "READ Error 6 on file " + file_.path + "\n  " + file_.path + ": Bad file descriptor\n");
}

// Record 3 starts at the end of the file, so the read comes up short. That is handled by reopening
// the file to see its current size, not by pausing, and a second short read ends the program with
// code 100.
TEST_F(SharedFileTest, ShortReadRefreshesOnceAndTriesOnceMore) {
  ASSERT_TRUE(openShared(file_));
  faults.counts[static_cast<int>(platform::IoOp::Read)] = 0;
  faults.counts[static_cast<int>(platform::IoOp::Open)] = 0;
  uint8_t record[256];
  EXPECT_EQ(exitCodeOf([&] { readRecord(file_, 3, record); }), 2);
  EXPECT_EQ(count(platform::IoOp::Read), 2);
  EXPECT_EQ(count(platform::IoOp::Open), 1);  // the refresh's second handle
  EXPECT_EQ(pauseCalls, 0);
  EXPECT_EQ(messages(), "READ Error 100 on file " + file_.path + "\n  " + file_.path + ": the file ends before the data read\n");
}

TEST_F(SharedFileTest, ShortReadSucceedsWhenTheFileGrewMeanwhile) {
  ASSERT_TRUE(openShared(file_));
  // Another node appends record 3 just after our first, short, attempt.
  static std::string target;
  static bool appended;
  target = path("DATA.SL2");
  appended = false;
  // Replaces the counting hook, and only after openShared, so that the first open it sees is the
  // refresh between the two read attempts. The statics spare the lambda a capture; they are
  // assigned above because they outlive one run of the test.
  platform::services.injectIoError = [](platform::IoOp op, const char* p) {
    if (op == platform::IoOp::Open && !appended && target == p) {
      std::ofstream(target, std::ios::binary | std::ios::app) << std::string(256, 'C');
      appended = true;
    }
    return 0;
  };
  uint8_t record[256] = {};
  readRecord(file_, 3, record);
  EXPECT_TRUE(appended);
  EXPECT_EQ(record[0], 'C');
  EXPECT_EQ(recordCount(file_), 3);
  EXPECT_EQ(messages(), "");
}

// Numbers start at 1. Record 0 would lie at 140 - 256 = -116, before the start of the file, which
// gives code 25; a closed file gives 103 even for a valid number.
TEST_F(SharedFileTest, RecordNumbersOutsideTheFileAreReadErrors) {
  ASSERT_TRUE(openShared(file_));
  uint8_t record[256];
  for (int32_t n : {0, -1}) {
    EXPECT_EQ(exitCodeOf([&] { readRecord(file_, n, record); }), 2) << n;
    EXPECT_EQ(messages(), "READ Error 25 on file " + file_.path + "\n  " + file_.path + ": seek error (no such record)\n") << n;
  }
  closeShared(file_);
  EXPECT_EQ(exitCodeOf([&] { readRecord(file_, 1, record); }), 2);
  EXPECT_EQ(messages(), "READ Error 103 on file " + file_.path + "\n  " + file_.path + ": file not open\n");
}

// With a single node the lock calls report success without touching the file, so callers need no
// special case, and the DOS version does not matter.
TEST_F(SharedFileTest, SingleNodeHostNeverLocks) {
  sharedLayer.multiNode = false;
  sharedLayer.dosVersion = 20;
  ASSERT_TRUE(openShared(file_));
  EXPECT_TRUE(lockHeader(file_));
  unlockHeader(file_);
  EXPECT_EQ(count(platform::IoOp::Lock), 0);
  EXPECT_EQ(messages(), "");
}

TEST_F(SharedFileTest, MultiNodeNeedsDos33) {
  sharedLayer.multiNode = true;
  sharedLayer.dosVersion = 32;
  EXPECT_EQ(exitCodeOf([&] { openShared(file_); }), 2);
  EXPECT_EQ(messages(), "DOS 3.3 or higher is required for running multinode systems.\n");
  // The stopped open may have left file_ half set up; closing it first lets the same object be
  // opened again.
  closeShared(file_);
  sharedLayer.dosVersion = 33;
  EXPECT_TRUE(openShared(file_));
  EXPECT_EQ(count(platform::IoOp::Lock), 2);  // lock and unlock around the header read
  EXPECT_EQ(messages(), "");
}

// Only the first lock and the last unlock reach the file; those between just move lockDepth. One
// unlock too many neither takes the depth below zero nor makes a call.
TEST_F(SharedFileTest, NestedHeaderLocksReleaseAtDepthZero) {
  sharedLayer.multiNode = true;
  ASSERT_TRUE(openShared(file_));
  platform::DosFile other;  // a second description conflicts even in this process
  ASSERT_EQ(platform::openExisting(other, file_.path), 0);
  faults.counts[static_cast<int>(platform::IoOp::Lock)] = 0;

  EXPECT_TRUE(lockHeader(file_));
  EXPECT_TRUE(lockHeader(file_));
  EXPECT_EQ(file_.lockDepth, 2);
  EXPECT_EQ(count(platform::IoOp::Lock), 1);
  unlockHeader(file_);
  EXPECT_EQ(file_.lockDepth, 1);
  // Still refused with 33 after one of two unlocks, which shows that the outer caller keeps its
  // protection.
  EXPECT_EQ(platform::lockRange(other, platform::LockAction::Lock, 0, 12), 33);
  unlockHeader(file_);
  EXPECT_EQ(file_.lockDepth, 0);
  EXPECT_EQ(platform::lockRange(other, platform::LockAction::Lock, 0, 12), 0);
  EXPECT_EQ(platform::lockRange(other, platform::LockAction::Unlock, 0, 12), 0);
  int before = count(platform::IoOp::Lock);
  unlockHeader(file_);
  EXPECT_EQ(file_.lockDepth, 0);
  EXPECT_EQ(count(platform::IoOp::Lock), before);
  platform::closeFile(other);
}

TEST_F(SharedFileTest, CloseAtDepthThreeUnlocksOnce) {
  sharedLayer.multiNode = true;
  ASSERT_TRUE(openShared(file_));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(lockHeader(file_));
  faults.counts[static_cast<int>(platform::IoOp::Lock)] = 0;
  closeShared(file_);
  EXPECT_EQ(count(platform::IoOp::Lock), 1);
  EXPECT_FALSE(file_.isOpen);
  platform::DosFile other;
  ASSERT_EQ(platform::openExisting(other, file_.path), 0);
  EXPECT_EQ(platform::lockRange(other, platform::LockAction::Lock, 0, 12), 0);
  platform::closeFile(other);
  closeShared(file_);  // closing again does nothing
  // One unlock from the first close plus the lock taken through the other handle; the second close
  // adds nothing.
  EXPECT_EQ(count(platform::IoOp::Lock), 2);
}

// These codes mean that locking itself does not work, so waiting cannot help: one attempt, no
// pause, and the program stops.
TEST_F(SharedFileTest, ShareErrorsStopAtTheFirstAttempt) {
  struct Case {
    int code;
    const char* line;
  } cases[] = {{1, "Share not detected.  Load SHARE.EXE or equivalent."},
               {6, "Invalid file handle"},
               {36, "SHARE buffer overflow"}};
  sharedLayer.multiNode = true;
  for (const Case& c : cases) {
    ASSERT_TRUE(openShared(file_));
    faults.refuseOp = platform::IoOp::Lock;
    faults.refuseCode = c.code;
    faults.counts[static_cast<int>(platform::IoOp::Lock)] = 0;
    pauseCalls = 0;
    EXPECT_EQ(exitCodeOf([&] { lockHeader(file_); }), 2) << c.code;
    EXPECT_EQ(count(platform::IoOp::Lock), 1);
    EXPECT_EQ(pauseCalls, 0);
    EXPECT_EQ(messages(), std::string("\n") + c.line + "\n");
    faults.refuseCode = 0;
    closeShared(file_);
  }
}

// A busy header is given up after 46 attempts and, unlike refused reads and writes, does not end
// the program. The caller's buffer stays unchanged, so the 0x5A fill proves that nothing was read
// into it.
TEST_F(SharedFileTest, HeaderHeldByAnotherProcessIsReportedAndTheProgramGoesOn) {
  sharedLayer.multiNode = true;
  ASSERT_TRUE(openShared(file_));
  LockHolder holder = holdLock(file_.path, 0, 12);
  faults.counts[static_cast<int>(platform::IoOp::Lock)] = 0;

  uint8_t header[12];
  std::memset(header, 0x5A, sizeof header);
  readHeader(file_, header);
  EXPECT_EQ(count(platform::IoOp::Lock), 46);
  EXPECT_EQ(pauseCalls, 46);
  EXPECT_EQ(messages(), "LOCK Error 33 on file " + file_.path + "\n  " + file_.path + ": locked by another process\n");
  for (uint8_t b : header) EXPECT_EQ(b, 0x5A);  // left as it was
  EXPECT_EQ(file_.lockDepth, 0);

  // Writes of the header are skipped the same way.
  uint8_t changed[12] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  writeHeader(file_, changed);
  EXPECT_EQ(messages(), "LOCK Error 33 on file " + file_.path + "\n  " + file_.path + ": locked by another process\n");
  EXPECT_EQ(readFile(file_.path), image_);

  // Opening a file whose header cannot be read fails instead of guessing.
  SharedFile again;
  again.path = file_.path;
  EXPECT_FALSE(openShared(again));
  EXPECT_EQ(messages(), "LOCK Error 33 on file " + file_.path + "\n  " + file_.path + ": locked by another process\n");

  // Records are never locked: a record range held elsewhere reads normally.
  uint8_t record[256];
  readRecord(file_, 1, record);
  EXPECT_EQ(record[0], 0xAA);
  releaseLock(holder);
  EXPECT_TRUE(lockHeader(file_));
  unlockHeader(file_);
}

// Record 2 covers bytes 396 to 651 and the header lock bytes 0 to 11, so the two ranges never
// meet.
TEST_F(SharedFileTest, RecordLockHeldByAnotherProcessDoesNotStopReads) {
  sharedLayer.multiNode = true;
  ASSERT_TRUE(openShared(file_));
  LockHolder holder = holdLock(file_.path, recordPosition(file_, 2), 256);
  uint8_t record[256];
  readRecord(file_, 2, record);
  EXPECT_EQ(record[0], 0xBB);
  EXPECT_TRUE(lockHeader(file_));
  unlockHeader(file_);
  EXPECT_EQ(pauseCalls, 0);
  EXPECT_EQ(messages(), "");
  releaseLock(holder);
}

// The holder already has the lock when the first attempt is made, so at least two are needed; it
// lets go after 1200 ms, well before the 46 attempts run out.
TEST_F(SharedFileTest, LockIsTakenOnceTheOtherProcessLetsGoWithTheRealPause) {
  sharedLayer.multiNode = true;
  pauseHook = nullptr;
  realSleeps = 0;
  platform::services.sleepMs = countingRealSleep;
  ASSERT_TRUE(openShared(file_));
  LockHolder holder = holdLock(file_.path, 0, 12, 1200);
  faults.counts[static_cast<int>(platform::IoOp::Lock)] = 0;
  EXPECT_TRUE(lockHeader(file_));
  int attempts = count(platform::IoOp::Lock);
  EXPECT_GE(attempts, 2);
  EXPECT_LT(attempts, 46);
  EXPECT_GT(realSleeps, attempts);  // each pause released the processor many times
  EXPECT_EQ(messages(), "");
  unlockHeader(file_);
  releaseLock(holder);
}

TEST_F(SharedFileTest, ReadOnlyFileOpensAndLocksForReading) {
  sharedLayer.multiNode = true;
  // Write access refused once: the open falls back to reading only.
  faults.refuseOp = platform::IoOp::Open;
  faults.refuseCode = 5;
  // One refusal hits the open for writing; the second, read-only open then passes.
  faults.refuseTimes = 1;
  ASSERT_TRUE(openShared(file_));
  EXPECT_FALSE(file_.file.writable);
  EXPECT_EQ(file_.recordSize, 256);
  EXPECT_TRUE(lockHeader(file_));
  unlockHeader(file_);
  uint8_t record[256];
  readRecord(file_, 2, record);
  EXPECT_EQ(record[0], 0xBB);
  EXPECT_EQ(messages(), "");
}

// The caller gives dataOffset as the size of its own header, and creation adds the 12 shared
// bytes: 128 becomes 140. With no records the free head is still 1, the number the first record
// would get.
TEST_F(SharedFileTest, CreateWithNoRecordsGivesAnEmptyFileWithFreeHeadOne) {
  SharedFile f;
  f.path = path("NEW.EDF");
  f.recordSize = 256;
  f.dataOffset = 128;
  ASSERT_TRUE(createShared(f, 0));
  EXPECT_EQ(f.dataOffset, 140);
  EXPECT_EQ(f.header.freeHead, 1);
  closeShared(f);
  Bytes b = readFile(path("NEW.EDF"));
  ASSERT_EQ(b.size(), 140u);
  SharedFileHeader h = decodeSharedHeader(b.data());
  EXPECT_EQ(h.headerTag, 10);
  EXPECT_EQ(h.recordSize, 256);
  EXPECT_EQ(h.dataOffset, 140);
  EXPECT_EQ(h.freeHead, 1);
  for (size_t i = 12; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << i;
}

// A negative count asks for the default of 16 records, giving 32 + 16 * 64 = 1056 bytes. A free
// record starts with 0xFF and 0, followed by the number of the next free one; 0 ends the chain at
// record 16.
TEST_F(SharedFileTest, CreateWithNegativeCountChainsSixteenFreeRecords) {
  SharedFile f;
  f.path = path("NEW.SL2");
  f.recordSize = 64;
  f.dataOffset = 20;
  ASSERT_TRUE(createShared(f, -1));
  closeShared(f);
  Bytes b = readFile(path("NEW.SL2"));
  ASSERT_EQ(b.size(), 32u + 16 * 64);
  EXPECT_EQ(decodeSharedHeader(b.data()).freeHead, 1);
  for (int i = 1; i <= 16; ++i) {
    const uint8_t* r = b.data() + 32 + (i - 1) * 64;
    EXPECT_EQ(r[0], 0xFF);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(readLe32s(r + 2), i < 16 ? i + 1 : 0) << i;
  }
}

// Two records added to two become 3 and 4. The chain runs 3, 4, then 7, the old head, and the
// header now points to 3, so records that were free before stay reachable.
TEST_F(SharedFileTest, AddedFreeRecordsLinkToTheOldFreeHead) {
  put32(image_, 8, 7);
  writeFile(path("DATA.SL2"), image_);
  ASSERT_TRUE(openShared(file_));
  addFreeRecords(file_, 2);
  EXPECT_EQ(file_.header.freeHead, 3);
  closeShared(file_);
  Bytes b = readFile(file_.path);
  ASSERT_EQ(b.size(), 140u + 4 * 256);
  EXPECT_EQ(decodeSharedHeader(b.data()).freeHead, 3);
  EXPECT_EQ(readLe32s(b.data() + 140 + 2 * 256 + 2), 4);
  EXPECT_EQ(readLe32s(b.data() + 140 + 3 * 256 + 2), 7);
  EXPECT_EQ(b[140], 0xAA);  // the records already there are untouched
}

// A refused creation is reported only through the return value: no message, no exit, and no file
// left behind.
TEST_F(SharedFileTest, CreateFailsQuietlyWhenCreationIsRefused) {
  faults.refuseOp = platform::IoOp::Create;
  faults.refuseCode = 5;
  SharedFile f;
  f.path = path("NEW.EDF");
  f.recordSize = 256;
  f.dataOffset = 128;
  EXPECT_FALSE(createShared(f, 0));
  EXPECT_FALSE(f.isOpen);
  EXPECT_FALSE(std::filesystem::exists(f.path));
  EXPECT_EQ(messages(), "");
}

}  // namespace
