/*
 * Tests the generator's file set record: its default bytes, the names derived for it, and saving
 * and loading it as a .CFG file. The record is stored as its raw memory image, so the tests check
 * byte offsets and the exact size of 465 as well as fields. The settings and run state are
 * globals, which the fixture resets before each test and points at a temporary program directory.
 * Tests then either change the live record and save it, or write a file and load it as a start of
 * the program would.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "generator/driver.h"
#include "generator/settings.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "support/tempdir.h"
#include "support/exit_code.h"

namespace {

using generator::settings;

struct SettingsTest : ::testing::Test {
  testsupport::TempDir home;
  void SetUp() override {
    generator::run = generator::RunState{};
    generator::run.programDir = home.path;
    // Set before the reset below, because the default newest date is taken from today. A fixed day
    // keeps the expected bytes constant.
    hostdata::dates.today = {2026, 12, 23, 3};
    generator::resetFileSetConfig();
  }
  // The record's memory image, which is also what a saved file holds.
  std::string bytesOf(const generator::FileSetConfig& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
  }
  // Resets to the defaults first, so a value seen afterwards comes from the file or the defaults
  // and not from an earlier load.
  void load(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>("quillory")};
    for (auto& a : args) argv.push_back(a.data());
    generator::resetFileSetConfig();
    generator::loadFileSet(static_cast<int>(argv.size()), argv.data());
  }
};

TEST_F(SettingsTest, DefaultsAreTheStoredBytes) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&settings);
  EXPECT_EQ(settings.fileSetName.str(), "Quillory");
  // The name is stored with its length in front: "Quillory" has 8 characters.
  EXPECT_EQ(b[0], 8);
  EXPECT_EQ(b[311], 255);
  EXPECT_EQ(b[312], 0);
  const uint8_t attrs[] = {0xFE, 0xFF, 0xFF, 0x01};
  EXPECT_EQ(0, std::memcmp(b + 313, attrs, 4));
  EXPECT_EQ(b[335], 1);    // autoDescColumn
  EXPECT_EQ(b[337], 196);  // underline
  EXPECT_EQ(b[342], 1);
  // An OR of 0 proves that each of these bytes is 0. The AND on the next line shows that bit 0 is
  // set in all four of its bytes.
  EXPECT_EQ(b[338] | b[339] | b[340] | b[341] | b[343] | b[348], 0);
  EXPECT_EQ(b[344] & b[345] & b[346] & b[347], 1);
  EXPECT_EQ(b[437], 0xFE);
  for (int i = 438; i < 449; ++i) EXPECT_EQ(b[i], 0xFF) << i;
  for (int i = 449; i < 465; ++i) EXPECT_EQ(b[i], 0x00) << i;
  for (int i = 349; i < 437; ++i) EXPECT_EQ(b[i], 0) << i;
  // newestDate = today, oldestDate 1970-01-01 Thursday, little-endian words
  const uint8_t newest[] = {0xEA, 0x07, 12, 0, 23, 0, 3, 0};
  // The year comes low byte first: 0xB2, 0x07 is 0x07B2, or 1970. The last word is the weekday, 4
  // for Thursday.
  const uint8_t oldest[] = {0xB2, 0x07, 1, 0, 1, 0, 4, 0};
  EXPECT_EQ(0, std::memcmp(b + 319, newest, 8));
  EXPECT_EQ(0, std::memcmp(b + 327, oldest, 8));
}

// The name ends at the first dot, is cut to eight characters and is upper-cased. Of two -N:
// parameters the later one wins, with either prefix and either case of the letter.
TEST_F(SettingsTest, FileSetNameFromParameters) {
  EXPECT_EQ(generator::fileSetNameFrom("test.cfg"), "TEST");
  EXPECT_EQ(generator::fileSetNameFrom("longfilename"), "LONGFILE");
  EXPECT_EQ(generator::fileSetNameFrom("a.b.c"), "A");
  load({"-N:first", "/n:second.x"});
  EXPECT_EQ(settings.fileSetName.str(), "SECOND");
  EXPECT_EQ(settings.configFileName.str(), "SECOND.CFG");
}

// The first save of a set writes mask names made from the set's name to the file only; the
// reserved bytes must come back unchanged.
TEST_F(SettingsTest, SaveNewSetGetsMaskNamesAndRoundTripsBytes) {
  settings.reservedBlock[0] = 0x5A;
  settings.reservedBlock[87] = 0xA5;
  settings.fileSetName = "NEWSET";
  settings.configFileName = "NEWSET.CFG";
  settings.dirMaskName = "LIVE.MSK";
  generator::saveFileSet(settings);
  EXPECT_EQ(settings.dirMaskName.str(), "LIVE.MSK");  // the live record keeps its names

  generator::FileSetConfig loaded;
  ASSERT_TRUE(generator::readFileSet(home.path + "NEWSET.CFG", loaded));
  EXPECT_EQ(loaded.dirMaskName.str(), "NEWSET.MSK");
  EXPECT_EQ(loaded.headerMaskName.str(), "NEWSET.HDR");
  EXPECT_EQ(loaded.footnoteMaskName.str(), "NEWSET.FTN");
  EXPECT_EQ(loaded.dizMaskName.str(), "NEWSET.DIZ");
  EXPECT_EQ(loaded.reservedBlock[0], 0x5A);
  EXPECT_EQ(loaded.reservedBlock[87], 0xA5);
  EXPECT_EQ(testsupport::readFile(home.path + "NEWSET.CFG").size(), 465u);

  // Saving again: the file exists, so the record's own mask names are written.
  generator::saveFileSet(settings);
  std::string file = testsupport::readFile(home.path + "NEWSET.CFG");
  EXPECT_EQ(file, bytesOf(settings));
}

// Stored values replace the defaults, except the newest date: the 1993 date in the file gives way
// to today.
TEST_F(SettingsTest, StartupLoadReadsWholeRecordAndResetsNewestDate) {
  generator::FileSetConfig stored;
  std::memcpy(static_cast<void*>(&stored), &settings, sizeof stored);
  stored.fileSetName = "TEST";
  stored.maxAccess = 42;
  stored.newestDate.set({1993, 6, 1, 2});
  stored.reservedBlock[10] = 7;
  testsupport::writeFile(home.path + "TEST.CFG", bytesOf(stored));
  load({"-N:test.cfg"});
  EXPECT_EQ(settings.maxAccess.get(), 42);
  EXPECT_EQ(settings.reservedBlock[10], 7);
  EXPECT_EQ(settings.newestDate.get().year, 2026);
  EXPECT_EQ(settings.newestDate.get().day, 23);
}

TEST_F(SettingsTest, MissingFileSetKeepsDefaultsAndShortOneStopsWith100) {
  load({"-N:nothere"});
  EXPECT_EQ(settings.maxAccess.get(), 255);
  // One byte less than the 465 of a full record, the smallest shortfall that must be refused.
  testsupport::writeFile(home.path + "SHORT.CFG", std::string(464, 'x'));
  platform::setMessageCapture(true);
  EXPECT_EQ(testsupport::exitCodeOf([&] { load({"-N:SHORT"}); }), 100) << "a short file set must stop the run";
  EXPECT_NE(platform::takeCapturedMessages().find("Runtime error 100"), std::string::npos);
  platform::setMessageCapture(false);
}

// The leading blanks, the directory and the extension are dropped, but the case is kept, unlike in
// fileSetNameFrom.
TEST_F(SettingsTest, SaveAsTakesNamePart) {
  generator::saveFileSetAs(settings, "  C:\\X\\weekly.txt", false);
  EXPECT_EQ(settings.fileSetName.str(), "weekly");
  EXPECT_TRUE(testsupport::fileExistsOnDisk(home.path + "weekly.CFG"));
  generator::saveFileSetAs(settings, "OTHER", true);  // cancelled: name taken, nothing saved
  EXPECT_EQ(settings.fileSetName.str(), "OTHER");
  EXPECT_FALSE(testsupport::fileExistsOnDisk(home.path + "OTHER.CFG"));
}

}  // namespace
