/*
 * Sends bytes and whole files straight to descriptor 1, with no buffer in between, so text held in
 * another buffer must be flushed first to keep its order. Both file copies share one loop:
 * sendfile moves a file unchanged, while text to be converted, or a file the system will not send,
 * goes through a 64 KiB chunk and writeStdout. Failures of the copies come back as errno values.
 */
#include "platform/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/standardstreams.h"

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

// 0, or the errno of the failure.
int copyToStdout(const std::string& linuxPath, bool fromCp437) {
  const int fd = aboveStandardStreams(::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd < 0) return errno;
  int failure = 0;
  // A file copied as it is goes by the system's own copy, from the file
  // into the pipe, file or terminal, where the system can.
  bool bySystem = !fromCp437;
  bool sent = false;
  char chunk[64 * 1024];
  for (;;) {
    if (bySystem) {
      // The null offset makes each call advance the file's own position, so the next goes on from
      // there; 0 means the end.
      const ssize_t n = ::sendfile(STDOUT_FILENO, fd, nullptr, 1 << 30);
      if (n < 0 && !sent && (errno == EINVAL || errno == ENOSYS)) {
        bySystem = false;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failure = errno;
      if (n <= 0) break;
      sent = true;
      continue;
    }
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure = errno;
    if (n <= 0) break;
    std::string_view piece(chunk, static_cast<size_t>(n));
    // A write that returns 0 sets no errno; clearing it first lets that case become EIO.
    errno = 0;
    if (!(fromCp437 ? writeStdout(cp437ToUtf8(piece)) : writeStdout(piece))) {
      failure = errno != 0 ? errno : EIO;
      break;
    }
  }
  ::close(fd);
  return failure;
}

}  // namespace

int copyFileToStdoutAsUtf8(const std::string& linuxPath) { return copyToStdout(linuxPath, true); }
int copyFileToStdout(const std::string& linuxPath) { return copyToStdout(linuxPath, false); }

}  // namespace platform
