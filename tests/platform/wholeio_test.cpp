// The loops under every whole read and write: a short count goes on from
// where it stopped, a call a signal interrupts is made again, the end of a
// file ends a read, and a failure gives back the call's errno.
#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "support/tempdir.h"

namespace {

// What the timer's handler does to the pipe while the loop under test waits
// on it: writes the rest of a read's bytes, or drains what a write put in.
int gPipeEnd = -1;
const char* gRest = nullptr;
size_t gRestLength = 0;
char gDrained[1 << 20];
size_t gDrainedLength = 0;

// Each keeps errno as the interrupted call left it.
void writeRest(int) {
  const int saved = errno;
  if (gRest && gRestLength > 0) {
    if (::write(gPipeEnd, gRest, gRestLength) > 0) gRestLength = 0;
  }
  errno = saved;
}
void drain(int) {
  const int saved = errno;
  for (;;) {
    const ssize_t n = ::read(gPipeEnd, gDrained + gDrainedLength, sizeof gDrained - gDrainedLength);
    if (n <= 0) break;
    gDrainedLength += static_cast<size_t>(n);
  }
  errno = saved;
}

// The handler, without SA_RESTART (so a blocked call ends with EINTR or a
// short count), run every few milliseconds until the scope ends.
struct TimerSignal {
  explicit TimerSignal(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGALRM, &sa, &old);
    itimerval every{{0, 5000}, {0, 5000}};
    ::setitimer(ITIMER_REAL, &every, nullptr);
  }
  ~TimerSignal() {
    itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &old, nullptr);
  }
  struct sigaction old {};
};

TEST(WholeIo, AReadGoesOnAfterAShortCountAndAnInterruptionUntilItHasAll) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string first = "the first piece, there at once;";
  const std::string rest = " the rest, written by the handler while the read waits";
  ASSERT_EQ(::write(fds[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  gPipeEnd = fds[1];
  gRest = rest.data();
  gRestLength = rest.size();
  std::string got(first.size() + rest.size(), '\0');
  size_t count = 0;
  int error = 0;
  {
    TimerSignal timer(writeRest);
    error = platform::readWhole(fds[0], -1, got.data(), got.size(), count);
  }
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(count, got.size());
  EXPECT_EQ(got, first + rest);
}

TEST(WholeIo, AWriteGoesOnAfterAShortCountAndAnInterruptionUntilAllIsWritten) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  // Far more than the pipe holds: the write blocks, the handler drains.
  std::string bytes(sizeof gDrained / 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
  gPipeEnd = fds[0];
  gDrainedLength = 0;
  int error = 0;
  {
    TimerSignal timer(drain);
    error = platform::writeWhole(fds[1], -1, bytes.data(), bytes.size());
  }
  drain(0);
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_EQ(error, 0);
  ASSERT_EQ(gDrainedLength, bytes.size());
  EXPECT_EQ(std::memcmp(gDrained, bytes.data(), bytes.size()), 0);
}

TEST(WholeIo, EndsOfFilesAndFailures) {
  testsupport::TempDir dir;
  const std::string path = dir.path + "TEN.DAT";
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(platform::writeWhole(fd, -1, "0123456789", 10), 0);
    ::close(fd);
  }
  struct Case {
    const char* what;
    const char* file;  // null: the ten-byte file
    int flags;
    bool write;
    int64_t position;
    size_t count;
    int error;
    std::string bytes;  // read, or (for a write) the file after it
  } cases[] = {
      {"a read past the end stops there", nullptr, O_RDONLY, false, 3, 100, 0, "3456789"},
      {"a read at the end reads nothing", nullptr, O_RDONLY, false, 10, 5, 0, ""},
      {"a read at the descriptor's position", nullptr, O_RDONLY, false, -1, 4, 0, "0123"},
      {"a write at a position leaves the rest", nullptr, O_RDWR, true, 8, 4, 0, "01234567wxyz"},
      {"a read of a descriptor open for writing", nullptr, O_WRONLY, false, 0, 4, EBADF, ""},
      {"a write of a descriptor open for reading", nullptr, O_RDONLY, true, -1, 4, EBADF, "0123456789"},
      {"a write to a full device", "/dev/full", O_WRONLY, true, -1, 4, ENOSPC, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = c.file ? c.file : path;
    const int fd = ::open(file.c_str(), c.flags);
    ASSERT_GE(fd, 0);
    std::string buffer(c.count, '?');
    size_t got = 99;
    if (c.write) {
      EXPECT_EQ(platform::writeWhole(fd, c.position, "wxyz", c.count), c.error);
    } else {
      EXPECT_EQ(platform::readWhole(fd, c.position, buffer.data(), c.count, got), c.error);
      EXPECT_EQ(buffer.substr(0, got), c.bytes);
    }
    ::close(fd);
    if (!c.file && c.write) {
      EXPECT_EQ(testsupport::readFile(path), c.bytes);
      const int again = ::open(path.c_str(), O_WRONLY | O_TRUNC);
      ASSERT_EQ(platform::writeWhole(again, -1, "0123456789", 10), 0);
      ::close(again);
    }
  }
}

}  // namespace
