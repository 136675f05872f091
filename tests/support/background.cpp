/*
 * Forks child processes that run beside a test: one that holds a file lock until told to let go,
 * and one that becomes the program under test. The parent keeps the pid and later collects the
 * child through letGo() or wait().
 */
#include "support/background.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testsupport {

bool waitUntil(const std::function<bool()>& condition) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last look, since the condition may have come true during the final sleep.
  return condition();
}

LockHolder::LockHolder(const std::string& path) {
  // The child reports one byte through ready; nothing is written to hold, whose closing is the
  // signal to end.
  int ready[2], hold[2];
  // Close-on-exec: a program started later must not keep the pipe open.
  if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(hold, O_CLOEXEC) != 0) return;
  pid = fork();
  if (pid == 0) {
    close(ready[0]);
    // With its own copy of the write end open, the child's read would never see the pipe close.
    close(hold[1]);
    int fd = ::open(path.c_str(), O_RDWR);
    // Zeroing matters: F_OFD_SETLK requires l_pid to be 0, and l_start 0 makes the lock cover
    // bytes 0 to 11.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_len = 12;
    char c = ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? '1' : '0';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(hold[0], &c, 1);  // returns when the test lets go
    _exit(0);
  }
  close(ready[1]);
  close(hold[0]);
  char c = 0;
  if (::read(ready[0], &c, 1) != 1 || c != '1') pid = -1;
  close(ready[0]);
  release = hold[1];
}

void LockHolder::letGo() {
  // Closing comes before waitpid, as the child exits only once the pipe is closed.
  if (release >= 0) close(release);
  release = -1;
  if (pid > 0) waitpid(pid, nullptr, 0);
  pid = -1;
}

int Started::wait() {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Started start(const HostRun& h, const std::vector<std::string>& params, int stdoutFd, bool ignorePipe,
              const std::string& errName) {
  Started s;
  s.errPath = h.work.path + errName;
  std::vector<std::string> argv{QUILLORY_BINARY};
  argv.insert(argv.end(), params.begin(), params.end());
  EnvList env = h.env();
  s.pid = fork();
  if (s.pid == 0) {
    setsid();
    int in = ::open("/dev/null", O_RDONLY);
    dup2(in, 0);
    int out = stdoutFd >= 0 ? stdoutFd : ::open((h.work.path + "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    int err = ::open(s.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    // An ignored signal stays ignored across execv.
    if (ignorePipe) signal(SIGPIPE, SIG_IGN);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    if (chdir(h.work.path.c_str()) != 0) _exit(127);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails.
    _exit(127);
  }
  return s;
}

}  // namespace testsupport
