/*
 * Checks how the areas of a pass are chosen from include and exclude lists, the access level and
 * the attribute letters. A test writes list files into a scratch directory, names them through the
 * settings or the command-line calls, and then lets select() build a new Pass. The include side
 * decides which areas stand in the selection and in what order, while exclusion and the limits are
 * answered per area by isAreaSelected. Settings, the paths of the list temporaries and the
 * captured messages are global, so the fixture resets them around each test; the command-line
 * lists in `given` last from pass to pass within a test.
 */
#include "listing/selection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "hostdata/fileareas.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "platform/services.h"
#include "support/masks_tempdir.h"
#include "support/exit_code.h"
#include "support/tempdir.h"

namespace {

using settings::live;
using hostdata::FileArea;

// Attribute letters become numbers from 1: 'A' is 65 - 64 = 1 and 'X' is 88 - 64 = 24, the same
// range that SetUp allows.
FileArea area(const std::string& name, uint16_t access = 10, const std::string& letters = "") {
  FileArea a;
  a.name = name;
  a.title = name + " area";
  a.accessLevel = access;
  for (char c : letters) a.attributes.add(static_cast<unsigned>(c - 64));
  return a;
}

// In name order, so a result in another order, such as UTILS before UPLOADS, can come from an
// include list alone.
const std::vector<FileArea> kHostAreas = {area("DOCS"), area("GAMES"), area("UPLOADS"), area("UTILS")};

// Offers two views of a pass: names() shows what the include side put into it, selected() what the
// exclude side and the limits then say of one area. An area can be in the first and still be
// refused by the second.
class SelectionTest : public ::testing::Test {
 protected:
  // List temporaries are made in programDir and MAIN.DIR is looked for in bbsHomeDir, so the two
  // are kept apart. The limits start wide open (level 255, all 24 attributes), which leaves the
  // lists as the one thing that can turn an area away unless a test narrows them.
  void SetUp() override {
    settings::dirs.programDir = dir.path();
    settings::dirs.bbsHomeDir = dir.path() + "bbs/";
    settings::live = settings::FileSetConfig{};
    settings::live.maxAccess = 255;
    for (unsigned n = 1; n <= 24; ++n) settings::live.allowedAttributes.add(n);
    platform::resetServices();
    platform::setMessageCapture(true);
  }
  // The temporaries go while programDir still names the scratch directory. Resetting the services
  // also drops an injected I/O error, which would otherwise reach into the next test.
  void TearDown() override {
    listing::removeListTemporaries();
    platform::resetServices();
    platform::setMessageCapture(false);
  }

  // The run's list temporary that starts with `baseName` in programDir
  // ("" when there is none); the one listing keeps the path of.
  std::string temporaryNamed(const std::string& baseName) const {
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      // The end of the name differs from run to run, so the fixed part is compared. The separator
      // belongs to it: a plain QuilLINC.TMP in the same directory does not count as a temporary of
      // the run.
      if (name.rfind(baseName + ".QTMP-", 0) == 0) found = entry.path().string();
    }
    return found;
  }
  bool anyListTemporary() const { return !temporaryNamed("QuilLINC.TMP").empty() || !temporaryNamed("QuilLEXC.TMP").empty(); }
  std::string includeTemporaryText() const {
    // Makes sure that the file found on disk is the one listing works with before its text is
    // trusted as the include list.
    EXPECT_EQ(temporaryNamed("QuilLINC.TMP"), listing::includeTempPath());
    return testsupport::readFile(listing::includeTempPath());
  }

  // A new pass selecting from the host's areas.
  void select() {
    // Nothing is carried over in the Pass itself; what lasts to the next call is `given`, the
    // settings and the temporaries on disk.
    pass = std::make_unique<listing::Pass>();
    listing::selectAreas(*pass, given, kHostAreas);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const FileArea& a : pass->selection.areas) out.push_back(a.name);
    return out;
  }
  bool selected(const FileArea& a) const { return listing::isAreaSelected(*pass, a); }

  masks_test::ScratchDir dir;
  listing::CommandLineLists given;
  // Made at once, so that selected() can be asked without a select() before it, as the test of the
  // limits does.
  std::unique_ptr<listing::Pass> pass = std::make_unique<listing::Pass>();
};

TEST_F(SelectionTest, MainDirGivesOrderAndDropsTheRest) {
  // One line of each kind: "#GAMES" is switched off by its mark, the empty line is skipped, and "
  // uploads  " is trimmed and matched without regard to case. The area keeps the host's spelling,
  // UPLOADS, and DOCS drops out because no line names it.
  dir.write("bbs/MAIN.DIR", "UTILS\r\n#GAMES\r\n\r\n  uploads  \r\n# a comment\r\n");
  select();
  EXPECT_EQ(names(), (std::vector<std::string>{"UTILS", "UPLOADS"}));
  // MAIN.DIR becomes the include list; it is read where it is, so a later
  // pass reads it again as it then stands.
  EXPECT_EQ(settings::live.includeListName.str(), dir.path() + "bbs/MAIN.DIR");
  EXPECT_FALSE(anyListTemporary());
}

TEST_F(SelectionTest, MissingMainDirLeavesEveryArea) {
  select();
  EXPECT_EQ(names(), (std::vector<std::string>{"DOCS", "GAMES", "UPLOADS", "UTILS"}));
  EXPECT_FALSE(anyListTemporary());
  // The name is put into the settings only when MAIN.DIR is there; otherwise a later pass would
  // look for a stored list that does not exist.
  EXPECT_TRUE(settings::live.includeListName.empty());
}

// A list without a single match counts as no choice at all, so the result is the whole host and
// not an empty listing.
TEST_F(SelectionTest, IncludeListNamingNoAreaKeepsEveryArea) {
  dir.write("LIST.TXT", "NOSUCH\r\nOTHER\r\n");
  listing::addIncludeListFile(dir.path() + "LIST.TXT");
  select();
  EXPECT_EQ(names(), (std::vector<std::string>{"DOCS", "GAMES", "UPLOADS", "UTILS"}));
}

TEST_F(SelectionTest, NameGivenTwiceIsListedTwice) {
  listing::addIncludeName("UPLOADS");
  listing::addIncludeName("UPLOADS");
  // The second call appends to the temporary of the first, one name a line with CR LF, and
  // duplicates are kept.
  EXPECT_EQ(includeTemporaryText(), "UPLOADS\r\nUPLOADS\r\n");
  select();
  EXPECT_EQ(names(), (std::vector<std::string>{"UPLOADS", "UPLOADS"}));
}

// The three sources are not merged: the highest one present is used alone, so each case expects
// exactly one area.
TEST_F(SelectionTest, IncludeSourcesByPrecedence) {
  dir.write("bbs/MAIN.DIR", "DOCS\r\n");
  dir.write("STORED.LST", "GAMES\r\n");
  struct Case {
    const char* what;
    bool commandLineName;
    bool storedName;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"command line beats stored list and MAIN.DIR", true, true, {"UTILS"}},
      {"stored list beats MAIN.DIR", false, true, {"GAMES"}},
      {"MAIN.DIR last", false, false, {"DOCS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the UTILS line of the first case would still be in the temporary and win in the
    // other two.
    listing::removeListTemporaries();
    // Set anew for each case, also to empty, because the setting outlives a pass and a stored name
    // would hide MAIN.DIR in the last case.
    settings::live.includeListName.assign(c.storedName ? dir.path() + "STORED.LST" : "");
    if (c.commandLineName) listing::addIncludeName("UTILS");
    select();
    EXPECT_EQ(names(), c.expected);
  }
}

// The names set beforehand must survive, so a mistyped file name does not wipe the stored ones.
TEST_F(SelectionTest, MissingListFileChangesNothing) {
  settings::live.includeListName.assign("KEEP.LST");
  settings::live.excludeListName.assign("KEEPX.LST");
  listing::addIncludeListFile(dir.path() + "NONE.LST");
  listing::addExcludeListFile(given, dir.path() + "NONE.LST");
  EXPECT_EQ(settings::live.includeListName.str(), "KEEP.LST");
  EXPECT_EQ(settings::live.excludeListName.str(), "KEEPX.LST");
  EXPECT_FALSE(anyListTemporary());
  EXPECT_FALSE(given.excludeLines);
}

TEST_F(SelectionTest, ListFileNameIsCutTo78) {
  std::string longName = std::string(70, 'D') + "/L.TXT";  // the full path passes 78
  dir.write(longName, "GAMES\r\n");
  listing::addIncludeListFile(dir.path() + longName);
  // Only the stored name is cut. The file was opened by its full path, which the text of the
  // temporary below proves.
  EXPECT_EQ(settings::live.includeListName.str(), (dir.path() + longName).substr(0, 78));
  EXPECT_EQ(includeTemporaryText(), "GAMES\r\n");
}

// The area stays in the selection and is refused when asked about. The size is asserted first
// because the next line takes element 0.
TEST_F(SelectionTest, ExcludeWinsOverInclude) {
  listing::addIncludeName("UPLOADS");
  listing::addExcludeName(given, "UPLOADS");
  select();
  ASSERT_EQ(names(), (std::vector<std::string>{"UPLOADS"}));
  EXPECT_FALSE(selected(pass->selection.areas[0]));
}

// No list is in use here, so the answer depends on the two limits alone. Both must hold: the level
// may equal maxAccess but not pass it, and a single disallowed attribute is enough to refuse, as
// "ACB" shows after #B.
TEST_F(SelectionTest, AccessAndAttributeLimits) {
  struct Case {
    const char* what;
    uint16_t maxAccess;
    const char* disallowed;  // letters removed from allowedAttributes (#B)
    FileArea area;
    bool selected;
  };
  const Case cases[] = {
      {"level equal to maxAccess", 100, "", area("A", 100), true},
      {"level above maxAccess", 100, "", area("A", 101), false},
      {"level 0", 0, "", area("A", 0), true},
      {"attribute B after #B", 255, "B", area("A", 10, "B"), false},
      {"attribute B among others after #B", 255, "B", area("A", 10, "ACB"), false},
      {"other attributes after #B", 255, "B", area("A", 10, "AX"), true},
      {"no attributes, nothing allowed", 255, "ABCDEFGHIJKLMNOPQRSTUVWX", area("A", 10), true},
      {"last attribute X", 255, "X", area("A", 10, "X"), false},
      {"both limits fail", 5, "B", area("A", 10, "B"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings::live.maxAccess = c.maxAccess;
    // Puts back what the case before removed, or #B would still hold in the later rows.
    for (unsigned n = 1; n <= 24; ++n) settings::live.allowedAttributes.add(n);
    for (const char* p = c.disallowed; *p; ++p) settings::live.allowedAttributes.remove(static_cast<unsigned>(*p - 64));
    EXPECT_EQ(selected(c.area), c.selected);
  }
}

TEST_F(SelectionTest, ExcludeListWithBlankLinesExcludesOnlyItsNames) {
  // Beside the two names there are an empty line, one of blanks and one holding a control byte.
  // None of them may match an area, not even the one with an empty name in the cases below.
  dir.write("EXCL.LST", "\r\n   \r\n  games \t\r\n\x01\r\nUTILS\r\n");
  listing::addExcludeListFile(given, dir.path() + "EXCL.LST");
  EXPECT_TRUE(given.excludeLines);
  select();
  EXPECT_EQ(settings::live.excludeListName.str(), dir.path() + "EXCL.LST");
  EXPECT_EQ(temporaryNamed("QuilLEXC.TMP"), listing::excludeTempPath());
  // The command line's list is copied byte for byte; trimming and the match without regard to case
  // happen when the copy is read.
  EXPECT_EQ(testsupport::readFile(listing::excludeTempPath()), "\r\n   \r\n  games \t\r\n\x01\r\nUTILS\r\n");
  struct Case {
    const char* name;
    bool selected;
  };
  for (const Case& c : {Case{"DOCS", true}, Case{"GAMES", false}, Case{"UPLOADS", true}, Case{"UTILS", false},
                        Case{"", true}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(selected(area(c.name)), c.selected);
  }
}

// A file that merely bears the old name excludes nothing, since no exclude call was made in this
// run.
TEST_F(SelectionTest, ExcludeFileIsReadOnlyWhenInUse) {
  dir.write("QuilLEXC.TMP", "GAMES\r\n");
  select();
  EXPECT_TRUE(selected(area("GAMES")));
}

TEST_F(SelectionTest, StoredListsAreTakenAsTheSettingsStandAtEachPass) {
  dir.write("GAMES.LST", "GAMES\r\n");
  dir.write("UPLOADS.LST", "UPLOADS\r\n");
  dir.write("STOREDX.LST", "GAMES\r\n");
  dir.write("OTHERX.LST", "UTILS\r\n");
  settings::live.includeListName.assign(dir.path() + "GAMES.LST");
  settings::live.excludeListName.assign(dir.path() + "STOREDX.LST");
  select();
  EXPECT_EQ(names(), (std::vector<std::string>{"GAMES"}));
  // GAMES is in both stored lists: the include list put it into the pass, and the exclude list
  // still refuses it.
  EXPECT_FALSE(selected(area("GAMES")));
  EXPECT_TRUE(selected(area("UTILS")));
  // The stored lists are not copied into the command line's temporaries.
  EXPECT_FALSE(anyListTemporary());

  // The names changed in the settings (as in X-Config) before the next pass.
  settings::live.includeListName.assign(dir.path() + "UPLOADS.LST");
  settings::live.excludeListName.assign(dir.path() + "OTHERX.LST");
  select();
  EXPECT_EQ(names(), (std::vector<std::string>{"UPLOADS"}));
  EXPECT_TRUE(selected(area("GAMES")));
  EXPECT_FALSE(selected(area("UTILS")));

  // No stored list any more: every area of the host again, nothing excluded.
  settings::live.includeListName.assign("");
  settings::live.excludeListName.assign("");
  select();
  EXPECT_EQ(names(), (std::vector<std::string>{"DOCS", "GAMES", "UPLOADS", "UTILS"}));
  EXPECT_TRUE(selected(area("UTILS")));
}

// Both spellings must give the byte 0x90: in UTF-8 the É is the pair C3 89, in code page 437 that
// byte itself. The first case also has a dash in its comment line that code page 437 lacks, which
// must not keep the list from being read as UTF-8.
TEST_F(SelectionTest, StoredExcludeListInUtf8OrCodePage437) {
  // The area CAFÉ as the host stores it (É is 0x90 in code page 437).
  const FileArea cafe = area("CAF\x90");
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-8, as a Linux editor writes it", "# CAF\xC3\x89 \xE2\x80\x94 no callers\r\nCAF\xC3\x89\r\n"},
      {"code page 437", "CAF\x90\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("STOREDX.LST", c.bytes);
    settings::live.excludeListName.assign(dir.path() + "STOREDX.LST");
    select();
    EXPECT_FALSE(selected(cafe));
    EXPECT_TRUE(selected(area("UTILS")));
  }
}

// A pass must not use up the command line's lists. The stored GAMES.LST is there to show that it
// does not come back in on the second or third pass.
TEST_F(SelectionTest, CommandLineListsApplyOnEveryPass) {
  dir.write("GAMES.LST", "GAMES\r\n");
  listing::addIncludeName("UTILS");
  listing::addIncludeName("DOCS");
  listing::addExcludeName(given, "DOCS");
  settings::live.includeListName.assign(dir.path() + "GAMES.LST");
  for (int passNumber = 1; passNumber <= 3; ++passNumber) {
    SCOPED_TRACE(passNumber);
    select();
    EXPECT_EQ(names(), (std::vector<std::string>{"UTILS", "DOCS"}));
    EXPECT_FALSE(selected(area("DOCS")));
    EXPECT_TRUE(selected(area("UTILS")));
  }
}

// Giving any exclude option sets the stored list aside, even when its file does not exist. The
// stored name itself then stays in the settings, so what counts is kept in `given`.
TEST_F(SelectionTest, StoredExcludeListNotUsedAfterCommandLineExclude) {
  dir.write("STOREDX.LST", "GAMES\r\n");
  struct Case {
    const char* what;
    void (*commandLine)(listing::CommandLineLists& given, const std::string& dir);
  };
  const Case cases[] = {
      {"exclude name", [](listing::CommandLineLists& g, const std::string&) { listing::addExcludeName(g, "UTILS"); }},
      {"exclude list file", [](listing::CommandLineLists& g, const std::string& d) {
         listing::addExcludeListFile(g, d + "CMD.LST");
       }},
      {"exclude list file that does not exist", [](listing::CommandLineLists& g, const std::string& d) {
         listing::addExcludeListFile(g, d + "NONE.LST");
       }},
  };
  dir.write("CMD.LST", "UTILS\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    listing::removeListTemporaries();
    // The temporary and `given` must be cleared together, as each holds part of what the case
    // before left behind.
    given = listing::CommandLineLists{};
    // Needed in every round, because an exclude list file that is found puts its own name into
    // this setting.
    settings::live.excludeListName.assign(dir.path() + "STOREDX.LST");
    c.commandLine(given, dir.path());
    select();
    EXPECT_TRUE(selected(area("GAMES")));
  }
}

TEST_F(SelectionTest, RemoveListTemporariesDeletesBoth) {
  listing::addIncludeName("A");
  listing::addExcludeName(given, "B");
  ASSERT_FALSE(temporaryNamed("QuilLINC.TMP").empty());
  ASSERT_FALSE(temporaryNamed("QuilLEXC.TMP").empty());
  listing::removeListTemporaries();
  EXPECT_FALSE(anyListTemporary());
  EXPECT_EQ(listing::includeTempPath(), "");
  EXPECT_EQ(listing::excludeTempPath(), "");
  listing::removeListTemporaries();  // nothing left: no failure
}

TEST_F(SelectionTest, TempFileFailuresEndTheRun) {
  // No directory is there to create a file in, so making either temporary fails. Any positive code
  // will do, as long as the message names the same one.
  settings::dirs.programDir = dir.path() + "missing/";
  for (int which = 0; which < 2; ++which) {
    int code = testsupport::exitCodeOf([this, which] {
      if (which == 0) listing::addIncludeName("A");
      if (which == 1) listing::addExcludeName(given, "A");
    });
    EXPECT_GT(code, 0);
    EXPECT_NE(platform::takeCapturedMessages().find("Runtime error " + std::to_string(code)), std::string::npos);
  }

  // The exclude file vanished while in use: the area test cannot read it.
  settings::dirs.programDir = dir.path();
  listing::addExcludeName(given, "A");
  // Comes before the removal, so that the pass is made in good order and the failure falls in the
  // area test.
  select();
  std::filesystem::remove(listing::excludeTempPath());
  EXPECT_EQ(testsupport::exitCodeOf([this] { selected(area("GAMES")); }), 2);
}

TEST_F(SelectionTest, ReadFailureOnExistingListFileEndsTheRun) {
  dir.write("LIST.TXT", "GAMES\r\n");
  platform::services.injectIoError = [](platform::IoOp op, const char* path) {
    std::string p = path;
    // Fails reads of this one file and lets other operations through (0 means no error), so the
    // file exists but cannot be read, unlike a missing one, which changes nothing. The length is
    // tested first because a path under 8 characters would make the subtraction wrap around.
    return op == platform::IoOp::Read && p.size() >= 8 && p.compare(p.size() - 8, 8, "LIST.TXT") == 0 ? 5 : 0;
  };
  EXPECT_EQ(testsupport::exitCodeOf([this] { listing::addIncludeListFile(dir.path() + "LIST.TXT"); }), 5);
  EXPECT_EQ(testsupport::exitCodeOf([this] { listing::addExcludeListFile(given, dir.path() + "LIST.TXT"); }), 5);
  EXPECT_NE(platform::takeCapturedMessages().find("Runtime error 5"), std::string::npos);
}

}  // namespace

namespace {

// The old fixed names of the list temporaries are no files of the run: a
// link planted there is neither followed nor removed, and the run's own
// temporary, beside it, is made for this user alone.
TEST_F(SelectionTest, ListTemporaryNeverWritesThroughAPlantedLink) {
  dir.write("victim.txt", "keep me");
  ASSERT_EQ(::symlink((dir.path() + "victim.txt").c_str(), (dir.path() + "QuilLINC.TMP").c_str()), 0);
  listing::addIncludeName("UPLOADS");
  // The second name goes through appending to the existing temporary, the first through creating
  // it.
  listing::addIncludeName("UTILS");
  EXPECT_EQ(testsupport::readFile(dir.path() + "victim.txt"), "keep me");
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and report the regular file behind it.
  ASSERT_EQ(::lstat((dir.path() + "QuilLINC.TMP").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::lstat(listing::includeTempPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(includeTemporaryText(), "UPLOADS\r\nUTILS\r\n");
  listing::removeListTemporaries();
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "QuilLINC.TMP"));
}

}  // namespace
