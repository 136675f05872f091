/*
 * Runs a program as a child process with its output captured, and prepares files for a run as
 * another user. runProgram forks, sets up the child's streams, environment, user and directory,
 * then drains both pipes until they end or time is up. The three functions after it deal with file
 * modes that could keep the other user out, and buildHost uses runProgram to run the host builder.
 */
#include "support/runprog.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/tempdir.h"

namespace testsupport {

namespace {

// In the child, before it ends: why it could not go on, in words (only
// async-signal-safe calls).
[[noreturn]] void failInChild(const char* what, const char* name, int code) {
  const char* reason = strerror(errno);
  for (const char* piece : {"cannot ", what, " ", name, ": ", reason, "\n"}) {
    (void)!write(2, piece, strlen(piece));
  }
  // _exit skips the exit handlers and stdio buffers inherited from the test process, so none of
  // them run or flush twice.
  _exit(code);
}

}  // namespace

ProgramResult runProgram(const std::vector<std::string>& argv, const EnvList& env, const std::string& cwd,
                         int asUid, int timeoutSeconds) {
  int outPipe[2], errPipe[2];
  ProgramResult result;
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    for (const auto& [name, value] : env) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    // The other user keeps none of the test's groups.
    if (asUid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(asUid)) != 0 ||
                       setuid(static_cast<uid_t>(asUid)) != 0)) {
      failInChild("become", "the unprivileged user", 126);
    }
    // Entered after the user change, so the directory's permissions count for that user. The
    // groups were set before setuid, which gives up the right to change them.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) failInChild("enter", cwd.c_str(), 127);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    failInChild("run", args[0], 127);
  }
  // The parent's copies of the write ends must go, or its reads would never see end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  // Both pipes are watched together: a child blocked on a full error pipe would never finish if
  // only its output were read.
  struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  char buf[65536];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (open > 0) {
    int wait = -1;
    if (timeoutSeconds > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // Clamped at 0, since poll takes a negative wait as no limit, the meaning of -1 above.
      wait = static_cast<int>(std::max<int64_t>(0, left.count()));
    }
    int ready = poll(fds, 2, wait);
    if (ready == 0) {
      // Still running at the deadline: it is stopped, and says so.
      kill(pid, SIGKILL);
      result.timedOut = true;
      result.err += "(still running after " + std::to_string(timeoutSeconds) + " s: killed)\n";
      break;
    }
    if (ready < 0) break;
    for (auto& f : fds) {
      if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP))) continue;
      // POLLHUP can arrive with bytes still in the pipe, so reading goes on until read returns 0;
      // fd -1 then makes poll skip the entry.
      ssize_t n = read(f.fd, buf, sizeof buf);
      if (n <= 0) {
        close(f.fd);
        f.fd = -1;
        --open;
      } else {
        (f.fd == fds[0].fd ? result.out : result.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Tests growing prefixes: for "/a/b" first "/a", then "/a/b"; the root itself is not looked at. A
// prefix that stat fails on is returned too, while one that is not a directory passes without a
// mode check.
std::string pathOthersCannotSearch(const std::string& path) {
  std::string prefix;
  size_t from = 1;
  while (from <= path.size()) {
    size_t slash = path.find('/', from);
    std::string dir = path.substr(0, slash == std::string::npos ? path.size() : slash);
    struct stat st {};
    if (!dir.empty() && (stat(dir.c_str(), &st) != 0 || (S_ISDIR(st.st_mode) && !(st.st_mode & S_IXOTH)))) return dir;
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  return {};
}

void openTreeToOthers(const std::string& dir) {
  std::error_code ec;
  // Group and others may read and search, never write; the owner's bits
  // stay as the test set them. Explicit, whatever the umask made.
  auto open = [](const std::filesystem::path& p, bool isDir) {
    struct stat st {};
    // Links are left alone, because chmod would follow them to a target that may lie outside the
    // tree.
    if (lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
    // A file of mode 0600 becomes 0644, a directory of 0700 becomes 0755.
    chmod(p.c_str(), (st.st_mode & 07700) | (isDir ? 0055 : 0044));
  };
  open(dir, true);
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec); !ec && it != std::filesystem::end(it);
       it.increment(ec)) {
    open(it->path(), it->is_directory(ec));
  }
}

const std::string& binaryForOtherUser(const std::string& binary) {
  // One copy per program for the test process, in a directory of its own
  // that others may search, whatever the checkout's own modes.
  static std::vector<std::pair<std::string, std::string>> copies;
  static TempDir place;
  for (const auto& [from, to] : copies) {
    if (from == binary) return to;
  }
  chmod(place.path.c_str(), 0711);
  std::string name = binary.substr(binary.rfind('/') + 1);
  std::string copy = place.path + name;
  std::error_code ec;
  std::filesystem::copy_file(binary, copy, std::filesystem::copy_options::overwrite_existing, ec);
  chmod(copy.c_str(), 0755);
  copies.emplace_back(binary, copy);
  return copies.back().second;
}

// ASSERT_EQ returns from this function only, so the caller goes on after a failed build unless it
// checks.
void buildHost(const std::string& description, const std::string& dir) {
  std::string file = dir + "host-description.txt";
  writeFile(file, description);
  ProgramResult r = runProgram({QUILLORY_MKHOST, file, dir}, {}, "");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
}

}  // namespace testsupport
