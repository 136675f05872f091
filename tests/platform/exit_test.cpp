#include "platform/exit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codes.h"
#include "platform/tempfiles.h"
#include "support/tempdir.h"

using namespace testsupport;

namespace {

// Paths to temp0 .. tempN-1 in `dir`, each a file on disk.
std::vector<std::string> filesIn(const TempDir& dir, int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    paths.push_back(dir.path + "temp" + std::to_string(i));
    writeFile(paths.back(), "x");
  }
  return paths;
}

TEST(FatalSignalCleanup, RemovesTheNamedFilesOnlyWhileTheyAreNamed) {
  TempDir dir;
  const std::vector<std::string> paths = filesIn(dir, 4);
  for (const auto& p : paths) EXPECT_TRUE(platform::removeOnFatalSignal(p));
  EXPECT_TRUE(platform::removeOnFatalSignal(paths[0]));  // named twice: one slot
  platform::keepOnFatalSignal(paths[1]);                 // done with before the signal
  platform::removeFilesForFatalSignal();

  EXPECT_FALSE(fileExistsOnDisk(paths[0]));
  EXPECT_TRUE(fileExistsOnDisk(paths[1]));
  EXPECT_FALSE(fileExistsOnDisk(paths[2]));
  EXPECT_FALSE(fileExistsOnDisk(paths[3]));
  for (const auto& p : paths) platform::keepOnFatalSignal(p);
}

// A path that finds no slot is refused, never silently left for a signal
// to pass over; a slot given back is taken again.
TEST(FatalSignalCleanup, APathPastTheSlotsIsRefused) {
  TempDir dir;
  const std::vector<std::string> paths = filesIn(dir, platform::kCleanupSlots + 1);
  for (int i = 0; i < platform::kCleanupSlots; ++i) {
    EXPECT_TRUE(platform::removeOnFatalSignal(paths[static_cast<size_t>(i)])) << i;
  }
  const std::string& past = paths.back();
  EXPECT_FALSE(platform::removeOnFatalSignal(past));
  EXPECT_FALSE(platform::removeOnFatalSignal(dir.path + std::string(5000, 'n'))) << "longer than a slot holds";

  // A temporary that could not be named is not made at all.
  platform::TempFile temp;
  EXPECT_EQ(platform::createTempFile(temp, dir.path, "full"), platform::kDosTooManyOpenFiles);
  EXPECT_TRUE(temp.path.empty());
  EXPECT_TRUE(namesStartingWith(dir.path, "full").empty()) << "the refused temporary was left on disk";

  platform::keepOnFatalSignal(paths[0]);
  EXPECT_TRUE(platform::removeOnFatalSignal(past));
  platform::removeFilesForFatalSignal();
  EXPECT_TRUE(fileExistsOnDisk(paths[0]));
  for (size_t i = 1; i < paths.size(); ++i) EXPECT_FALSE(fileExistsOnDisk(paths[i])) << i;
  for (const auto& p : paths) platform::keepOnFatalSignal(p);
}

}  // namespace
