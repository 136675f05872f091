// A scratch directory for the selection and mask tests: programDir points
// into it and the working directory is moved there (FILE_ID.DIZ and %%NAME
// inclusions use it); both are restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/settings.h"
#include "platform/messages.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace masks_test {

class ScratchDir {
 public:
  ScratchDir() : cwd_(dir_.path) {}

  // The directory with a trailing "/".
  std::string path() const { return dir_.path; }

  void write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(dir_.path + name).parent_path());
    testsupport::writeFile(dir_.path + name, bytes);
  }
  bool exists(const std::string& name) const { return testsupport::fileExistsOnDisk(dir_.path + name); }
  std::string read(const std::string& name) const { return testsupport::readFile(dir_.path + name); }

 private:
  testsupport::TempDir dir_;     // removed last,
  testsupport::ScopedCwd cwd_;   // after the working directory is back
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
