#include <gtest/gtest.h>

#include "platform/paths.h"

TEST(NamePart, StripsDirectoryAndDrive) {
  EXPECT_EQ(platform::namePart("C:\\LISTS\\ALLFILES.TXT"), "ALLFILES.TXT");
  EXPECT_EQ(platform::namePart("C:X.TXT"), "X.TXT");
  EXPECT_EQ(platform::namePart("/a/b"), "b");
}
