#include "platform/child.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/codes.h"

namespace platform {
namespace {

int dosCodeOfStartFailure(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosFileNotFound;
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
      return kDosNoMemory;
    default:
      return kDosAccessDenied;  // EACCES, EPERM, ENOEXEC, ETXTBSY ...: the file cannot be run
  }
}

// Makes `group` the terminal's foreground process group. A process that is
// not in the foreground would be stopped by SIGTTOU for asking.
void giveTerminalTo(int terminalFd, pid_t group) {
  if (terminalFd < 0) return;
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &old);
  tcsetpgrp(terminalFd, group);
  sigaction(SIGTTOU, &old, nullptr);
}

[[noreturn]] void execChild(const std::string& path, int terminalFd, int reportFd) {
  setpgid(0, 0);
  giveTerminalTo(terminalFd, getpgrp());
  // The interpreter talks to the terminal even when Quillory's own standard
  // output is a redirected listing.
  if (terminalFd >= 0)
    for (int fd = 0; fd <= 2; ++fd)
      if (!isatty(fd)) dup2(terminalFd, fd);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  execv(path.c_str(), argv);
  int err = errno;
  ssize_t ignored = write(reportFd, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

}  // namespace

int runChildProgram(const std::string& path, int terminalFd) {
  if (path.empty()) return kDosFileNotFound;
  if (terminalFd >= 0 && (!isatty(terminalFd) || tcgetpgrp(terminalFd) != getpgrp())) terminalFd = -1;
  // A close-on-exec pipe tells whether execv worked: it closes unread then.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return kDosNoMemory;

  // While the child runs, Ctrl-C and Ctrl-\ typed to it must not end
  // Quillory (they cannot reach it when the child has the terminal, but
  // without job control they would).
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  pid_t pid = fork();
  if (pid == 0) execChild(path, terminalFd, report[1]);
  int result = 0;
  close(report[1]);
  if (pid < 0) {
    result = dosCodeOfStartFailure(errno);
  } else {
    setpgid(pid, pid);
    giveTerminalTo(terminalFd, pid);
    int err = 0;
    ssize_t n;
    do n = read(report[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof err)) result = dosCodeOfStartFailure(err);
    for (;;) {
      int status = 0;
      pid_t w = waitpid(pid, &status, WUNTRACED);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) break;
      if (WIFSTOPPED(status)) {
        // A child without job control of its own stopped by Ctrl-Z: Quillory
        // has nowhere to go, so it goes on.
        giveTerminalTo(terminalFd, pid);
        kill(-pid, SIGCONT);
        continue;
      }
      break;
    }
    giveTerminalTo(terminalFd, getpgrp());
  }
  close(report[0]);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return result;
}

std::string whyNotRunnable(const std::string& path) {
  if (path.empty()) return "no program is named";
  if (path.size() >= PATH_MAX) return "the name is too long";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return strerror(errno);
  if (S_ISDIR(st.st_mode)) return "it is a directory";
  if (!S_ISREG(st.st_mode)) return "it is not a program file";
  if (::access(path.c_str(), X_OK) != 0) return "it is not executable";
  return {};
}

std::string commandInterpreterPath() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/bin/sh";
}

}  // namespace platform
