#include "platform/standardstreams.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/codes.h"
#include "platform/exit.h"

namespace platform {
namespace {

// Descriptors found closed at start (bit n: descriptor n). Once /dev/null
// took one of them it stays so marked for the process.
unsigned closedAtStart = 0;

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

}  // namespace

void openClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (isOpen(fd)) continue;
    // The lowest free number: this one, as the lower ones are open.
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null != fd && null >= 0) {
      ::dup2(null, fd);
      ::close(null);
    }
    closedAtStart |= 1u << fd;
  }
}

bool standardOutputWasClosed() { return (closedAtStart & (1u << STDOUT_FILENO)) != 0; }

void refuseClosedStandardOutput() {
  if (standardOutputWasClosed()) {
    runtimeErrorWithDetail(kDosDiskFull, "writing standard output", "  standard output is closed");
  }
}

int duplicateDescriptor(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1); }

int aboveStandardStreams(int fd) {
  if (fd < STDIN_FILENO || fd > STDERR_FILENO) return fd;
  const int moved = duplicateDescriptor(fd);
  const int err = errno;
  ::close(fd);
  errno = err;
  return moved;
}

}  // namespace platform
