/*
 * Checks that files named for removal on a fatal signal are deleted when the removal routine is
 * called directly, so no signal has to be raised.
 */
#include "platform/exit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tempdir.h"

using namespace testsupport;

namespace {

TEST(FatalSignalCleanup, RemovesTheNamedFilesOnlyWhileTheyAreNamed) {
  TempDir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 10; ++i) {
    paths.push_back(dir.path + "temp" + std::to_string(i));
    writeFile(paths.back(), "x");
  }
  for (int i = 0; i < 4; ++i) platform::removeOnFatalSignal(paths[static_cast<size_t>(i)]);
  platform::removeOnFatalSignal(paths[0]);  // named twice: one slot
  platform::keepOnFatalSignal(paths[1]);    // done with before the signal
  // Names 0, 2 and 3 still hold slots here, so 4 to 8 take the remaining five and 9 is turned
  // away.
  for (int i = 4; i < 10; ++i) platform::removeOnFatalSignal(paths[static_cast<size_t>(i)]);  // beyond the 8 slots
  platform::removeOnFatalSignal(dir.path + std::string(5000, 'n'));  // too long: ignored
  platform::removeFilesForFatalSignal();

  EXPECT_FALSE(fileExistsOnDisk(paths[0]));
  EXPECT_TRUE(fileExistsOnDisk(paths[1]));
  for (int i = 2; i < 9; ++i) EXPECT_FALSE(fileExistsOnDisk(paths[static_cast<size_t>(i)])) << i;
  EXPECT_TRUE(fileExistsOnDisk(paths[9])) << "an eighth slot was free after the kept one; the tenth found none";
  // The list of names outlives the test, so its paths are withdrawn, including those that never
  // got a slot.
  for (const auto& p : paths) platform::keepOnFatalSignal(p);
}

}  // namespace
