// A temporary directory for one test, removed with its contents afterwards,
// and small file helpers.
#pragma once

#include <string>

namespace testsupport {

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

// Changes the working directory for the lifetime of the object.
struct ScopedCwd {
  std::string previous;
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();
};

}  // namespace testsupport
