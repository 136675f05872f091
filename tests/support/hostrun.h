// A test host and the program run on it: the host folder stands for drive
// C: (the host lives in C:\BBS), with its own program directory and working
// directory.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/runprog.h"
#include "support/tempdir.h"

namespace testsupport {

struct HostRun {
  TempDir host;
  TempDir home;
  TempDir work;

  // Builds the host from a description; "dospaths C:\BBS" is put in front.
  void build(const std::string& description) { buildHost("dospaths C:\\BBS\n" + description, host.path); }

  EnvList env(const EnvList& extra = {}) const {
    EnvList e{{"QUILLORY_HOME", home.path}, {"VUZIZ", "C:\\BBS"}, {"QUILLORY_DRIVES", "C=" + host.path}};
    e.insert(e.end(), extra.begin(), extra.end());
    return e;
  }

  ProgramResult run(const std::vector<std::string>& params, const EnvList& extra = {}) const {
    std::vector<std::string> argv{QUILLORY_BINARY};
    argv.insert(argv.end(), params.begin(), params.end());
    return runProgram(argv, env(extra), work.path);
  }

  // A run with the clock stopped at `when` ("1994-04-02 12:00:00", local
  // time UTC), so the times a listing shows agree between runs. The clock
  // library is preloaded directly: each run keeps its own clock, and nothing
  // another run left behind (the wrapper's shared semaphores) can fail it.
  ProgramResult runAt(const std::string& when, const std::vector<std::string>& params, EnvList extra = {}) const {
    std::vector<std::string> argv{QUILLORY_BINARY};
    argv.insert(argv.end(), params.begin(), params.end());
    extra.emplace_back("LD_PRELOAD", QUILLORY_LIBFAKETIME);
    extra.emplace_back("FAKETIME", when);
    extra.emplace_back("TZ", "UTC");
    extra.emplace_back("FAKETIME_DONT_FAKE_MONOTONIC", "1");
    // Under the sanitizers the preloaded clock comes before their runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    extra.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
    return runProgram(argv, env(extra), work.path);
  }

  // The same run where file permissions count: as `nobody` when the test
  // runs as root, else as the test's own user. Nobody gets its own copy of
  // the program and may read and search the host and program folders (not
  // write them); what may be done in the work folder stays the test's
  // choice.
  // With `launcher`, the program is started through it (its words before
  // the program's path, such as prlimit and its limits).
  ProgramResult runWithPermissions(const std::vector<std::string>& params, const EnvList& extra = {},
                                   const std::vector<std::string>& launcher = {}) const {
    std::vector<std::string> argv = launcher;
    const size_t program = argv.size();
    argv.push_back(QUILLORY_BINARY);
    argv.insert(argv.end(), params.begin(), params.end());
    if (::geteuid() != 0) return runProgram(argv, env(extra), work.path);
    const std::string closed = pathOthersCannotSearch(temporaryDirectory());
    if (!closed.empty()) {
      ProgramResult r;
      r.err = "the unprivileged user cannot reach the test's folders: " + closed +
              " is closed to others (give TMPDIR a directory others may search)";
      ADD_FAILURE() << r.err;
      return r;
    }
    openTreeToOthers(host.path);
    openTreeToOthers(home.path);
    argv[program] = binaryForOtherUser(QUILLORY_BINARY);
    return runProgram(argv, env(extra), work.path, kNobodyUid);
  }

  // A host file by its path below the host folder ("BBS/DATA/FILEDIR.SL2").
  std::string hostFile(const std::string& relative) const { return host.path + relative; }
};

}  // namespace testsupport
