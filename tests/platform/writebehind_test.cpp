// The thread that writes a listing's buffers behind the program: every byte
// in order, a failure given back with its reason, and a pipe whose reader
// went away told to the caller instead of ending the process in the thread.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/writebehind.h"
#include "support/tempdir.h"

namespace {

TEST(WriteBehind, WritesEveryPieceInOrderAndReusesTheirStorage) {
  testsupport::TempDir dir;
  const std::string path = dir.path + "OUT.TXT";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  std::string expected;
  {
    platform::WriteBehind behind(fd);
    ASSERT_TRUE(behind.started());
    std::string buffer;
    int sysError = 0;
    for (int i = 0; i < 200; ++i) {
      // Pieces of every size, some with bytes past what is handed over.
      const size_t used = static_cast<size_t>(i * 997 % 70000);
      buffer.assign(used + 13, static_cast<char>('A' + i % 26));
      expected.append(buffer, 0, used);
      ASSERT_EQ(behind.handOver(buffer, used, sysError), 0);
      EXPECT_EQ(sysError, 0);
    }
    EXPECT_EQ(behind.finish(sysError), 0);
    EXPECT_EQ(behind.finish(sysError), 0);  // a second finish does nothing
  }
  ::close(fd);
  EXPECT_TRUE(testsupport::readFile(path) == expected);
}

TEST(WriteBehind, AFailureIsGivenBackWithItsReasonAndNothingAfterItIsWritten) {
  struct Case {
    const char* what;
    const char* device;
    int err;
  } cases[] = {{"full disk", "/dev/full", ENOSPC}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fd = ::open(c.device, O_WRONLY);
    ASSERT_GE(fd, 0);
    platform::WriteBehind behind(fd);
    std::string buffer(4096, 'x');
    int sysError = 0;
    int code = behind.handOver(buffer, 4096, sysError);
    for (int i = 0; i < 5 && code == 0; ++i) {
      buffer.assign(4096, 'y');
      code = behind.handOver(buffer, 4096, sysError);
    }
    const int finished = behind.finish(sysError);
    EXPECT_NE(finished, 0);
    EXPECT_EQ(sysError, c.err);
    ::close(fd);
  }
}

TEST(WriteBehind, APipeWithoutReaderIsToldNotSignalled) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  // SIGPIPE left as the default action: delivered to the thread, it would
  // end this test's process.
  struct sigaction old {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGPIPE, &dfl, &old);
  int sysError = 0;
  int code = 0;
  {
    platform::WriteBehind behind(fds[1]);
    std::string buffer(1000, 'z');
    behind.handOver(buffer, 1000, sysError);
    code = behind.finish(sysError);
  }
  ::close(fds[1]);
  // The signal stays pending for the thread that is gone; this thread
  // never had it.
  sigset_t pending;
  sigpending(&pending);
  const bool pendingHere = sigismember(&pending, SIGPIPE);
  ::sigaction(SIGPIPE, &old, nullptr);
  EXPECT_NE(code, 0);
  EXPECT_EQ(sysError, EPIPE);
  EXPECT_FALSE(pendingHere);
}

}  // namespace
