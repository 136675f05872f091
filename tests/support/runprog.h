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
};

using EnvList = std::vector<std::pair<std::string, std::string>>;

// `env` entries are added to (or replace) the test's environment; an entry
// with an empty value unsets the variable. The program runs without a
// controlling terminal (setsid) and with standard input from /dev/null.
// With `asUid` (not -1) the program runs as that user (and its group
// number), for a test run as root that needs file permissions to count.
ProgramResult runProgram(const std::vector<std::string>& argv, const EnvList& env, const std::string& cwd,
                         int asUid = -1);

// The unprivileged user a test run as root starts the program as.
constexpr int kNobodyUid = 65534;

// Builds a host from a description text into `dir` with quillory-mkhost;
// fails the current test when the builder fails.
void buildHost(const std::string& description, const std::string& dir);

}  // namespace testsupport
