// The program run in the background beside the test, and another node
// holding a record file's header lock, for tests of runs that meet.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/hostrun.h"

namespace testsupport {

// Waits (20 s at most) for a condition that another process brings about.
bool waitUntil(const std::function<bool()>& condition);

// Another node holding the header lock of a record file until released.
struct LockHolder {
  pid_t pid = -1;
  int release = -1;
  explicit LockHolder(const std::string& path);
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  void letGo();
  ~LockHolder() { letGo(); }
};

// The program started in the background, standard output to `stdoutFd`
// (-1: a file in the work folder), standard error to `errName` there.
struct Started {
  pid_t pid = -1;
  std::string errPath;
  // The exit code (-1 when it did not exit).
  int wait();
};

Started start(const HostRun& h, const std::vector<std::string>& params, int stdoutFd = -1, bool ignorePipe = false,
              const std::string& errName = "stderr.txt");

}  // namespace testsupport
