/*
 * Checks the helpers for sizes, text and disk files with fixed inputs, mostly at the limits where
 * a rule changes. The disk tests each work in a temporary directory of their own, so they do not
 * depend on one another.
 */
#include <gtest/gtest.h>

#include "store/diskfiles.h"
#include "store/sizes.h"
#include "store/text.h"
#include "support/tempdir.h"

namespace {

TEST(FormatSize, UnitsAndRounding) {
  // 640 / 1024 is 0.625 and shows as 0.63k. The unit changes only above a full step: 1048576 is
  // still in k, one byte more is in m. Nothing follows g, hence 4096.00g.
  struct Case {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0.00k"},
      {128, "0.13k"},  // a half rounds up
      {640, "0.63k"},
      {1536, "1.50k"},
      {1048576, "1024.00k"},
      {1048577, "1.00m"},
      {3145728, "3.00m"},
      {2147483647, "2.00g"},
      {3000000000LL, "2.79g"},  // 64-bit: no wrap past 2 GiB
      {4398046511104LL, "4096.00g"},
      {-1, "0.0k"},
  };
  for (const auto& c : cases) EXPECT_EQ(store::formatSize(c.bytes), c.text) << c.bytes;
}

TEST(CenterText, BlanksBeforeText) {
  // The blanks are 39 less half the length, rounded down: 17 characters give 39 - 8 = 31, and 8
  // give 39 - 4 = 35.
  EXPECT_EQ(store::centerText("Quillory v0.99.9\xE1"), std::string(31, ' ') + "Quillory v0.99.9\xE1");
  EXPECT_EQ(store::centerText("UPLOADS1"), std::string(35, ' ') + "UPLOADS1");
  EXPECT_EQ(store::centerText(std::string(78, 'x')), std::string(78, 'x'));
  EXPECT_EQ(store::centerText(""), std::string(39, ' '));
}

TEST(TrimLeftAndUpperCase, Rules) {
  EXPECT_EQ(store::trimLeft("   abc"), "abc");
  // Text of blanks alone keeps one blank, while empty text stays empty.
  EXPECT_EQ(store::trimLeft("   "), " ");
  EXPECT_EQ(store::trimLeft(""), "");
  EXPECT_EQ(store::trimLeft("\t\x01x y"), "x y");
  EXPECT_EQ(store::upperCase("abc-z\x84\xA4"), "ABC-Z\x84\xA4");
}

TEST(FileExists, DirectoriesNeverMatch) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.path + "a.txt", "x");
  EXPECT_TRUE(store::fileExists(dir.path + "a.txt"));
  EXPECT_TRUE(store::fileExists(dir.path + "A.TXT"));  // case-blind lookup
  EXPECT_FALSE(store::fileExists(dir.path));
  // The directory is tried without its closing slash too, so both spellings must fail.
  EXPECT_FALSE(store::fileExists(dir.path.substr(0, dir.path.size() - 1)));
  EXPECT_FALSE(store::fileExists(""));
  EXPECT_EQ(store::deleteFile(dir.path + "A.TXT"), 0);
  EXPECT_FALSE(testsupport::fileExistsOnDisk(dir.path + "a.txt"));
  // The second deletion finds no file and must report an error.
  EXPECT_NE(store::deleteFile(dir.path + "A.TXT"), 0);
}

TEST(DirectoryBytes, SumsMatchingFiles) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.path + "one.zip", std::string(100, 'a'));
  testsupport::writeFile(dir.path + "two.txt", std::string(23, 'b'));
  EXPECT_EQ(store::directoryBytes(dir.path + "*.*"), 123);
  EXPECT_EQ(store::directoryBytes(dir.path + "*.ZIP"), 100);
  EXPECT_EQ(store::directoryBytes(dir.path + "nothing*.*"), 0);
}

}  // namespace
