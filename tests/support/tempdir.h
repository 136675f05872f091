// A temporary directory for one test, removed with its contents afterwards,
// and small file helpers.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// $TMPDIR, else /tmp, with a trailing "/".
std::string temporaryDirectory();

// A fresh directory (mode 0700) in temporaryDirectory().
struct TempDir {
  std::string path;  // with a trailing "/"
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool fileExistsOnDisk(const std::string& path);
// The names in `dir` that start with `prefix`, sorted.
std::vector<std::string> namesStartingWith(const std::string& dir, const std::string& prefix);
// The names in `dir` with the mark of the program's temporary files
// (".QTMP-"), sorted: what a run left behind.
std::vector<std::string> temporariesIn(const std::string& dir);

// Changes the working directory for the lifetime of the object.
struct ScopedCwd {
  std::string previous;
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();
};

}  // namespace testsupport
