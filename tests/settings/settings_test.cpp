/*
 * Checks how the 465-byte file-set record gets its defaults, is loaded at start-up, saved and
 * named. Nearly all the tests work on the shared record `settings::live`, with the program
 * directory pointed at a temporary one, and compare the record or its raw bytes with the file on
 * disk. Command-line arguments choose the file to load, while the record's own names decide where
 * a save goes. Failed writes are produced by an injected I/O error, which must be removed again
 * before later file work.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "settings/settings.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "platform/files.h"
#include "platform/services.h"
#include "support/tempdir.h"
#include "support/exit_code.h"

namespace {

using settings::live;

// Gives each test an empty program directory, a fixed date and a freshly reset live record, since
// the record and the directories are globals that outlast a test.
struct SettingsTest : ::testing::Test {
  testsupport::TempDir home;
  void SetUp() override {
    settings::dirs.programDir = home.path;
    // The date has to be in place before the reset below, which copies today into the record's
    // newest date. The last number is the weekday, 3 for Wednesday.
    hostdata::dates.today = {2026, 12, 23, 3};
    settings::resetFileSetConfig();
  }
  // The record's memory is its file format, so this string can be written out as a file set or
  // compared with one directly.
  std::string bytesOf(const settings::FileSetConfig& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
  }
  // Runs a start-up load as the program would, with its name as the first argument. The arguments
  // are taken by value because argv needs writable text that stays alive during the call. The
  // reset first makes sure that nothing from an earlier load is left in the record.
  void load(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>("quillory")};
    for (auto& a : args) argv.push_back(a.data());
    settings::resetFileSetConfig();
    settings::loadFileSet(static_cast<int>(argv.size()), argv.data());
  }
};

TEST_F(SettingsTest, DefaultsAreTheStoredBytes) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&settings::live);
  EXPECT_EQ(settings::live.fileSetName.str(), "Quillory");
  // The name is stored with its length in front: "Quillory" has 8 letters.
  EXPECT_EQ(b[0], 8);
  EXPECT_EQ(b[311], 255);
  EXPECT_EQ(b[312], 0);
  const uint8_t attrs[] = {0xFE, 0xFF, 0xFF, 0x01};
  EXPECT_EQ(0, std::memcmp(b + 313, attrs, 4));
  EXPECT_EQ(b[335], 1);    // autoDescColumn
  EXPECT_EQ(b[337], 196);  // underline
  EXPECT_EQ(b[342], 1);
  // The OR is 0 only if all six bytes are 0. In the next line the AND can be 1 only if the lowest
  // bit is set in all four.
  EXPECT_EQ(b[338] | b[339] | b[340] | b[341] | b[343] | b[348], 0);
  EXPECT_EQ(b[344] & b[345] & b[346] & b[347], 1);
  EXPECT_EQ(b[437], 0xFE);
  for (int i = 438; i < 449; ++i) EXPECT_EQ(b[i], 0xFF) << i;
  // Byte 464 is the last of the record, so these loops also cover its tail.
  for (int i = 449; i < 465; ++i) EXPECT_EQ(b[i], 0x00) << i;
  for (int i = 349; i < 437; ++i) EXPECT_EQ(b[i], 0) << i;
  // newestDate = today, oldestDate 1970-01-01 Thursday, little-endian words
  const uint8_t newest[] = {0xEA, 0x07, 12, 0, 23, 0, 3, 0};
  // A date is four words: year, month, day and weekday. The year bytes B2 07 read as 0x07B2, which
  // is 1970, and EA 07 above as 0x07EA, which is 2026.
  const uint8_t oldest[] = {0xB2, 0x07, 1, 0, 1, 0, 4, 0};
  EXPECT_EQ(0, std::memcmp(b + 319, newest, 8));
  EXPECT_EQ(0, std::memcmp(b + 327, oldest, 8));
}

TEST_F(SettingsTest, FileSetNameFromParameters) {
  // The parameter is cut at its first dot, put in capitals and held to eight characters.
  EXPECT_EQ(settings::fileSetNameFrom("test.cfg"), "TEST");
  EXPECT_EQ(settings::fileSetNameFrom("longfilename"), "LONGFILE");
  EXPECT_EQ(settings::fileSetNameFrom("a.b.c"), "A");
  // Either switch character and either case of the letter is taken, and the later argument wins.
  // No such file exists here, so the record keeps its defaults but carries the name asked for.
  load({"-N:first", "/n:second.x"});
  EXPECT_EQ(settings::live.fileSetName.str(), "SECOND");
  EXPECT_EQ(settings::live.configFileName.str(), "SECOND.CFG");
}

TEST_F(SettingsTest, SaveNewSetGetsMaskNamesAndRoundTripsBytes) {
  // Marks at both ends of the block show that bytes without a named setting pass through a save
  // and a load unchanged.
  settings::live.reservedBlock[0] = 0x5A;
  settings::live.reservedBlock[87] = 0xA5;
  settings::live.fileSetName = "NEWSET";
  settings::live.configFileName = "NEWSET.CFG";
  settings::live.dirMaskName = "LIVE.MSK";
  // There is no NEWSET.CFG yet, so the copy that is written gets mask names made from the set's
  // name in place of LIVE.MSK.
  settings::saveFileSet(settings::live);
  EXPECT_EQ(settings::live.dirMaskName.str(), "LIVE.MSK");  // the live record keeps its names

  // Reading into a separate record makes the checks depend on the file and not on what the live
  // record still holds.
  settings::FileSetConfig loaded;
  ASSERT_TRUE(settings::readFileSet(home.path + "NEWSET.CFG", loaded));
  EXPECT_EQ(loaded.dirMaskName.str(), "NEWSET.MSK");
  EXPECT_EQ(loaded.headerMaskName.str(), "NEWSET.HDR");
  EXPECT_EQ(loaded.footnoteMaskName.str(), "NEWSET.FTN");
  EXPECT_EQ(loaded.dizMaskName.str(), "NEWSET.DIZ");
  EXPECT_EQ(loaded.reservedBlock[0], 0x5A);
  EXPECT_EQ(loaded.reservedBlock[87], 0xA5);
  EXPECT_EQ(testsupport::readFile(home.path + "NEWSET.CFG").size(), 465u);

  // Saving again: the file exists, so the record's own mask names are written.
  settings::saveFileSet(settings::live);
  std::string file = testsupport::readFile(home.path + "NEWSET.CFG");
  EXPECT_EQ(file, bytesOf(settings::live));
}

TEST_F(SettingsTest, StartupLoadReadsWholeRecordAndResetsNewestDate) {
  settings::FileSetConfig stored;
  // Copies the defaults byte for byte, so that only the fields changed below differ from them. The
  // cast to void* avoids a compiler warning about copying raw bytes over a class type.
  std::memcpy(static_cast<void*>(&stored), &settings::live, sizeof stored);
  stored.fileSetName = "TEST";
  stored.maxAccess = 42;
  // An old date that the load must replace with today's, while the access level and the reserved
  // byte next to it are taken from the file.
  stored.newestDate.set({1993, 6, 1, 2});
  stored.reservedBlock[10] = 7;
  testsupport::writeFile(home.path + "TEST.CFG", bytesOf(stored));
  load({"-N:test.cfg"});
  EXPECT_EQ(settings::live.maxAccess.get(), 42);
  EXPECT_EQ(settings::live.reservedBlock[10], 7);
  EXPECT_EQ(settings::live.newestDate.get().year, 2026);
  EXPECT_EQ(settings::live.newestDate.get().day, 23);
}

TEST_F(SettingsTest, MissingFileSetKeepsDefaultsAndShortOneStopsWith100) {
  load({"-N:nothere"});
  EXPECT_EQ(settings::live.maxAccess.get(), 255);
  // One byte less than a full record. A file that is missing is accepted, but one that ends early
  // stops the program, so the load has to run inside exitCodeOf.
  testsupport::writeFile(home.path + "SHORT.CFG", std::string(464, 'x'));
  platform::setMessageCapture(true);
  EXPECT_EQ(testsupport::exitCodeOf([&] { load({"-N:SHORT"}); }), 100) << "a short file set must stop the run";
  EXPECT_NE(platform::takeCapturedMessages().find("Runtime error 100"), std::string::npos);
  platform::setMessageCapture(false);
}

TEST_F(SettingsTest, SaveAsTakesNamePart) {
  // The blanks, drive, directory and extension are dropped, leaving "weekly". The small letters
  // are kept, unlike in a name given on the command line.
  settings::saveFileSetAs(settings::live, "  C:\\X\\weekly.txt", false);
  EXPECT_EQ(settings::live.fileSetName.str(), "weekly");
  EXPECT_TRUE(testsupport::fileExistsOnDisk(home.path + "weekly.CFG"));
  // Cancelled: nothing saved, and the record keeps its names.
  EXPECT_FALSE(settings::saveFileSetAs(settings::live, "OTHER", true));
  EXPECT_EQ(settings::live.fileSetName.str(), "weekly");
  EXPECT_FALSE(testsupport::fileExistsOnDisk(home.path + "OTHER.CFG"));
}

TEST_F(SettingsTest, FileSetNamePartIsThePlainName) {
  // The name begins after the last slash, backslash or colon, ends at the first dot and has at
  // most eight characters. So "sub/a.b.c" gives "a", and names that start with a dot give nothing.
  struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"WEEKLY", "WEEKLY"},   {"  weekly.txt", "weekly"}, {"../../zz", "zz"},     {"..\\..\\ZZ", "ZZ"},
      {"C:NIGHT", "NIGHT"},   {"a/b\\c:d", "d"},          {"..", ""},             {".", ""},
      {".HIDDEN", ""},        {"", ""},                   {"ABCDEFGHIJ", "ABCDEFGH"}, {"sub/a.b.c", "a"},
  };
  for (auto c : cases) EXPECT_EQ(settings::fileSetNamePart(c.text), c.name) << c.text;
}

// A settings file is written in programDir under a plain name only: a
// stored name holding a path, one that would make a hidden ".CFG", or one
// with a wildcard that a DOS search would take for other sets, is refused
// by the save itself.
TEST_F(SettingsTest, SaveWritesNothingOutsideTheProgramDirectory) {
  testsupport::TempDir outside;
  // The program directory lies inside the temporary one, so a save that escaped through "../"
  // would land where the test can see it.
  settings::dirs.programDir = outside.path + "home/";
  ::mkdir(settings::dirs.programDir.c_str(), 0755);
  for (const char* file : {"../zz.CFG", "..\\zz.CFG", ".CFG", "SUB/X.CFG", "", "*.CFG", "A?.CFG", "W*LY.CFG"}) {
    settings::live.configFileName = file;
    std::string why;
    EXPECT_FALSE(settings::saveFileSet(settings::live, &why)) << file;
    EXPECT_NE(why.find("is no file-set name"), std::string::npos) << file << ": " << why;
    // With an empty name the path would be the directory itself, which does exist.
    if (*file) {
      EXPECT_FALSE(testsupport::fileExistsOnDisk(settings::dirs.programDir + file)) << file;
    }
  }
  EXPECT_FALSE(testsupport::fileExistsOnDisk(outside.path + "zz.CFG"));
  EXPECT_FALSE(testsupport::fileExistsOnDisk(settings::dirs.programDir + ".CFG"));
  // Save As with a stored name that holds a path: the name part is used.
  settings::live.fileSetName = "../zz";
  // Empty text makes Save As fall back on the stored name, whose name part "zz" then replaces the
  // stored path in the record as well.
  EXPECT_TRUE(settings::saveFileSetAs(settings::live, "", false));
  EXPECT_EQ(settings::live.fileSetName.str(), "zz");
  EXPECT_TRUE(testsupport::fileExistsOnDisk(settings::dirs.programDir + "zz.CFG"));
  EXPECT_FALSE(testsupport::fileExistsOnDisk(outside.path + "zz.CFG"));
}

// A save that cannot be written leaves the record's names as they were.
TEST_F(SettingsTest, FailedSaveAsKeepsTheNames) {
  settings::live.fileSetName = "OLD";
  settings::live.configFileName = "OLD.CFG";
  // A result other than 0 makes that operation fail with this code. Only creating a file fails
  // here, so the save is stopped before it has a file to write to.
  platform::services.injectIoError = [](platform::IoOp op, const char*) { return op == platform::IoOp::Create ? 5 : 0; };
  std::string why;
  EXPECT_FALSE(settings::saveFileSetAs(settings::live, "NEW", false, &why));
  platform::resetServices();
  // Both names must be the old ones; if only one were put back, the record would show one set and
  // save to another.
  EXPECT_EQ(settings::live.fileSetName.str(), "OLD");
  EXPECT_EQ(settings::live.configFileName.str(), "OLD.CFG");
  EXPECT_FALSE(why.empty());
}

// The start-up load reads only a regular file, tells the size of one that
// is no 465-byte set, and cleans a stored name that is no plain name.
TEST_F(SettingsTest, StartupLoadOfOddFiles) {
  settings::FileSetConfig stored;
  std::memcpy(static_cast<void*>(&stored), &settings::live, sizeof stored);
  stored.maxAccess = 17;
  stored.fileSetName = "../../zz";
  // One byte more than a record. The load still uses the first 465 bytes and reports the size of
  // 466, so the caller can tell that the file was odd.
  testsupport::writeFile(home.path + "LONG.CFG", bytesOf(stored) + "x");
  settings::resetFileSetConfig();
  std::vector<std::string> args{"-N:LONG"};
  // Calls loadFileSet directly, because the fixture's load() drops the result that is checked
  // here.
  std::vector<char*> argv{const_cast<char*>("quillory"), args[0].data()};
  settings::FileSetLoad r = settings::loadFileSet(2, argv.data());
  EXPECT_TRUE(r.loaded);
  EXPECT_EQ(r.size, 466);
  EXPECT_EQ(settings::live.maxAccess.get(), 17);
  // The live record gets only the plain name, while the result keeps the text as it was stored.
  EXPECT_EQ(settings::live.fileSetName.str(), "zz");
  EXPECT_EQ(r.storedName, "../../zz");

  ::mkfifo((home.path + "PIPE.CFG").c_str(), 0644);
  // Opening a FIFO for reading waits for a writer, and /dev/zero has no end, so either could hang
  // the start-up if the kind of file were not looked at first. The link is judged by what it
  // points to.
  ASSERT_EQ(::symlink("/dev/zero", (home.path + "ZERO.CFG").c_str()), 0);
  for (std::string name : {"-N:PIPE", "-N:ZERO"}) {
    const std::string kind = name == "-N:PIPE" ? "is a FIFO" : "is a character device";
    settings::resetFileSetConfig();
    std::vector<char*> v{const_cast<char*>("quillory"), name.data()};
    settings::FileSetLoad n = settings::loadFileSet(2, v.data());  // returns: a pipe is never opened
    EXPECT_FALSE(n.loaded) << name;
    EXPECT_TRUE(n.notRegular) << name;
    EXPECT_NE(n.failure.find(kind), std::string::npos) << name << ": " << n.failure;
    EXPECT_EQ(settings::live.maxAccess.get(), 255) << name;
  }
}

// A save that fails on the way leaves the file set as it was, and no
// temporary behind; one that succeeds replaces it whole.
TEST_F(SettingsTest, FailedSaveLeavesOldFileSetIntact) {
  settings::live.fileSetName = "KEEP";
  settings::live.configFileName = "KEEP.CFG";
  settings::live.maxAccess = 10;
  ASSERT_TRUE(settings::saveFileSet(settings::live));
  const std::string before = testsupport::readFile(home.path + "KEEP.CFG");
  ASSERT_EQ(before.size(), 465u);

  struct Case {
    platform::IoOp op;
    const char* what;
  };
  for (Case c : {Case{platform::IoOp::Write, "disk full"}, Case{platform::IoOp::Create, "no room for a new file"}}) {
    // Static, so that the lambda below can read it without a capture.
    static platform::IoOp failing;
    failing = c.op;
    platform::services.injectIoError = [](platform::IoOp op, const char*) { return op == failing ? 101 : 0; };
    // Differs from the 10 already on disk, so even a partly replaced file would not match the
    // earlier bytes.
    settings::live.maxAccess = 99;
    EXPECT_FALSE(settings::saveFileSet(settings::live)) << c.what;
    // Ends the injected failure before the file and directory are read, and before the next case
    // or the final save.
    platform::resetServices();
    EXPECT_EQ(testsupport::readFile(home.path + "KEEP.CFG"), before) << c.what;
    std::vector<std::string> names;
    for (const auto& f : platform::findFiles(home.path + "*")) names.push_back(f.name);
    EXPECT_EQ(names, std::vector<std::string>{"KEEP.CFG"}) << c.what << ": a temporary was left behind";
  }

  // The same record, still holding 99, is saved once the failures are gone, which shows that the
  // failed attempts do not block a later save.
  ASSERT_TRUE(settings::saveFileSet(settings::live));
  EXPECT_EQ(testsupport::readFile(home.path + "KEEP.CFG"), bytesOf(settings::live));
}

// A file set spelt in small letters on disk is replaced, not doubled.
TEST_F(SettingsTest, SaveReplacesFileOfOtherCase) {
  // Full length but all zero, so the comparison below proves that the contents were replaced. The
  // old spelling of the name stays, and no second file in capitals may appear beside it.
  testsupport::writeFile(home.path + "weekly.cfg", std::string(465, '\0'));
  settings::live.fileSetName = "WEEKLY";
  settings::live.configFileName = "WEEKLY.CFG";
  ASSERT_TRUE(settings::saveFileSet(settings::live));
  EXPECT_EQ(testsupport::readFile(home.path + "weekly.cfg"), bytesOf(settings::live));
  EXPECT_FALSE(testsupport::fileExistsOnDisk(home.path + "WEEKLY.CFG"));
}

}  // namespace
