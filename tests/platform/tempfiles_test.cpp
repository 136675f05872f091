#include "platform/tempfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/services.h"
#include "support/tempdir.h"

namespace {

std::string sweptDir;
int sweeps = 0;
bool lockedWhenSeen = false;

// Another run, at the first moment the new temporary is seen by anyone
// under its name: is it locked already? Then its start-up sweep.
int sweepWhenCreated(platform::IoOp op, const char* path) {
  if (op == platform::IoOp::Create && platform::isTemporaryName(std::string(path).substr(sweptDir.size()))) {
    int fd = ::open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    lockedWhenSeen = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) != 0;
    if (fd >= 0) ::close(fd);
    platform::removeAbandonedTemporaries(sweptDir);
    ++sweeps;
  }
  return 0;
}

struct TempFileTest : ::testing::Test {
  testsupport::TempDir dir;
  void TearDown() override { platform::resetServices(); }
};

// Making a temporary and locking it is one step as a sweep sees it: no
// interleaving with another run's sweep loses it. Also where the file
// system makes no nameless files.
TEST_F(TempFileTest, SweepNeverRemovesATemporaryBeingMade) {
  for (bool nameless : {true, false}) {
    SCOPED_TRACE(nameless ? "made nameless, then linked" : "made under its name");
    sweptDir = dir.path;
    sweeps = 0;
    lockedWhenSeen = false;
    platform::services.injectIoError = sweepWhenCreated;
    platform::services.namelessTemporaries = nameless;
    platform::TempFile t;
    ASSERT_EQ(platform::createTempFile(t, dir.path, "ALL.TXT"), 0);
    platform::resetServices();
    ASSERT_EQ(sweeps, 1);
    EXPECT_TRUE(lockedWhenSeen) << "the name was there before the lock";
    EXPECT_TRUE(testsupport::fileExistsOnDisk(t.path)) << t.path;
    EXPECT_TRUE(platform::isTemporaryName(t.path.substr(dir.path.size()))) << t.path;
    EXPECT_EQ(t.path.rfind(dir.path + "ALL.TXT.QTMP-", 0), 0u) << t.path;
    struct stat st {};
    ASSERT_EQ(::lstat(t.path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Still held: a sweep after it leaves it too; once removed it is gone.
    platform::removeAbandonedTemporaries(dir.path);
    EXPECT_TRUE(testsupport::fileExistsOnDisk(t.path));
    platform::removeTempFile(t);
    EXPECT_EQ(testsupport::namesStartingWith(dir.path, "ALL.TXT"), std::vector<std::string>{});
  }
}

// A file of the pattern made after this run started may be a live run's
// that is not locked yet (made where a file cannot be made nameless): the
// sweep leaves it for a later run. A name taken is never reused.
TEST_F(TempFileTest, SweepSparesAnUnlockedTemporaryYoungerThanTheRun) {
  const std::string young = dir.path + "ALL.TXT.QTMP-abc123";
  testsupport::writeFile(young, "being made");
  ASSERT_EQ(::chmod(young.c_str(), 0600), 0);  // made as a temporary is: only its age spares it
  platform::removeAbandonedTemporaries(dir.path);
  EXPECT_TRUE(testsupport::fileExistsOnDisk(young));
  platform::TempFile t;
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(platform::createTempFile(t, dir.path, "ALL.TXT"), 0);
    EXPECT_NE(t.path, young);
    platform::removeTempFile(t);
  }
  EXPECT_EQ(testsupport::readFile(young), "being made");
}

// A temporary is this user's alone, mode 0600 exactly, under any umask:
// the mark by which a later sweep knows it for one of its own.
TEST_F(TempFileTest, ATemporaryHasMode0600UnderAnyUmask) {
  for (mode_t mask : {022, 077, 0277, 0477, 0}) {
    for (bool nameless : {true, false}) {
      platform::services.namelessTemporaries = nameless;
      const mode_t old = ::umask(mask);
      platform::TempFile t;
      const int code = platform::createTempFile(t, dir.path, "ALL.TXT");
      ::umask(old);
      ASSERT_EQ(code, 0) << std::oct << mask;
      struct stat st {};
      ASSERT_EQ(::stat(t.path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u) << "umask " << std::oct << mask << (nameless ? "" : ", under its name");
      platform::removeTempFile(t);
    }
  }
}

// A directory where no file can be made: the system's own reason.
TEST_F(TempFileTest, FailureKeepsTheSystemsReason) {
  platform::TempFile t;
  EXPECT_NE(platform::createTempFile(t, dir.path + "missing/", "ALL.TXT"), 0);
  EXPECT_EQ(t.file.sysError, ENOENT);
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(dir.path.c_str(), 0500), 0);
    EXPECT_NE(platform::createTempFile(t, dir.path, "ALL.TXT"), 0);
    EXPECT_EQ(t.file.sysError, EACCES);
    ::chmod(dir.path.c_str(), 0700);
  }
}

}  // namespace
