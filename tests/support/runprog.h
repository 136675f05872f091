// Runs a program (the built quillory or quillory-mkhost) with extra
// environment variables in a given directory and captures its output.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ProgramResult {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;    // standard output
  std::string err;    // standard error
  bool timedOut = false;
};

using EnvList = std::vector<std::pair<std::string, std::string>>;

// `env` entries are added to (or replace) the test's environment; an entry
// with an empty value unsets the variable. The program runs without a
// controlling terminal (setsid) and with standard input from /dev/null.
// With `asUid` (not -1) the program runs as that user (its group number,
// no supplementary groups), for a test run as root that needs file
// permissions to count. A program that cannot be started says why on its
// standard error (exit 126 or 127). With `timeoutSeconds` (not 0) a
// program still running then is killed (timedOut; exit code -1).
ProgramResult runProgram(const std::vector<std::string>& argv, const EnvList& env, const std::string& cwd,
                         int asUid = -1, int timeoutSeconds = 0);

// The unprivileged user a test run as root starts the program as.
constexpr int kNobodyUid = 65534;

// The first directory on `path` that others may not search ("" when they
// may reach it).
std::string pathOthersCannotSearch(const std::string& path);
// The tree at `dir` made readable and searchable, not writable, by group
// and others; the owner's bits stay.
void openTreeToOthers(const std::string& dir);
// A copy of the program that the unprivileged user may run, made once per
// test process in a directory of its own (the checkout may be closed to
// others).
const std::string& binaryForOtherUser(const std::string& binary);

// Builds a host from a description text into `dir` with quillory-mkhost;
// fails the current test when the builder fails.
void buildHost(const std::string& description, const std::string& dir);

}  // namespace testsupport
