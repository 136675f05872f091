#include "platform/terminal.h"

#include <errno.h>
#include <unistd.h>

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

}  // namespace platform
