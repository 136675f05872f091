/*
 * Gives tests a scratch directory, a temporary change of working directory and small file helpers.
 * TempDir and ScopedCwd undo their work in their destructors, so a ScopedCwd into a TempDir should
 * be declared after it.
 */
#include "support/tempdir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

std::string temporaryDirectory() {
  const char* given = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string dir = given && *given ? given : "/tmp";
  if (dir.back() != '/') dir.push_back('/');
  return dir;
}

TempDir::TempDir() {
  std::string pattern = temporaryDirectory() + "quillory-test-XXXXXX";
  // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer.
  char* made = ::mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("mkdtemp failed in " + temporaryDirectory());
  path = std::string(made) + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form reports failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(path, ec);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that cannot be opened reads as "", just like an empty one.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool fileExistsOnDisk(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> namesStartingWith(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  // Directory order is unspecified; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> temporariesIn(const std::string& dir) {
  std::vector<std::string> names;
  // The empty prefix matches every name.
  for (const std::string& n : namesStartingWith(dir, "")) {
    if (n.find(".QTMP-") != std::string::npos) names.push_back(n);
  }
  return names;
}

ScopedCwd::ScopedCwd(const std::string& dir) {
  char buf[4096];
  // If getcwd fails, previous stays empty and the destructor changes nothing.
  if (::getcwd(buf, sizeof buf)) previous = buf;
  if (::chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed");
}

ScopedCwd::~ScopedCwd() {
  if (!previous.empty() && ::chdir(previous.c_str()) != 0) {
    // The directory went: the test carries on where it is.
  }
}

}  // namespace testsupport
