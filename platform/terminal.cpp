#include "platform/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include "platform/cp437.h"

namespace platform {

bool stdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

int stdoutDescriptor() { return STDOUT_FILENO; }

bool writeStdout(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

namespace {

bool copyToStdout(const std::string& linuxPath, bool fromCp437) {
  int fd = ::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char chunk[64 * 1024];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    std::string_view piece(chunk, static_cast<size_t>(n));
    if (!(fromCp437 ? writeStdout(cp437ToUtf8(piece)) : writeStdout(piece))) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

int sendFileToStdout(const std::string& linuxPath) {
  const int fd = ::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int failure = 0;
  bool bySystem = true;
  char chunk[64 * 1024];
  for (;;) {
    ssize_t n = 0;
    if (bySystem) {
      // The kernel copies from the file into the pipe or file itself.
      n = ::sendfile(STDOUT_FILENO, fd, nullptr, 1 << 30);
      if (n < 0 && (errno == EINVAL || errno == ENOSYS)) {
        bySystem = false;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failure = errno;
      if (n <= 0) break;
      continue;
    }
    n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure = errno;
    if (n <= 0) break;
    if (!writeStdout(std::string_view(chunk, static_cast<size_t>(n)))) {
      failure = errno != 0 ? errno : EIO;
      break;
    }
  }
  ::close(fd);
  return failure;
}

bool copyFileToStdoutAsUtf8(const std::string& linuxPath) { return copyToStdout(linuxPath, true); }
bool copyFileToStdout(const std::string& linuxPath) { return copyToStdout(linuxPath, false); }

}  // namespace platform
