// A scratch directory for the selection and mask tests: programDir points
// into it and the working directory is moved there (FILE_ID.DIZ and %%NAME
// inclusions use it); both are restored afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "generator/driver.h"
#include "generator/settings.h"
#include "platform/messages.h"
#include "platform/services.h"

namespace masks_test {

class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/quillory-masks-XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    dir_ = made ? made : "/tmp";
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::current_path(oldCwd_, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory with a trailing "/".
  std::string path() const { return dir_.string() + "/"; }

  void write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories((dir_ / name).parent_path());
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path dir_;
  std::filesystem::path oldCwd_;
};

// A fixed clock: 1:07:09 PM.
inline platform::LocalDateTime fixedClock() {
  platform::LocalDateTime t;
  t.year = 1993;
  t.month = 7;
  t.day = 5;
  t.weekday = 1;
  t.hour = 13;
  t.minute = 7;
  t.second = 9;
  return t;
}

}  // namespace masks_test
