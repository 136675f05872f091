// The file-set manager: the grid, its movements, the scan of programDir,
// and every operation against a scratch programDir with the files on disk
// compared afterwards.
#include "menu/filesets.h"

#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <map>

#include "menu/notice.h"
#include "menu/xconfig_fixture.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/services.h"
#include "support/tempdir.h"

using namespace testsupport;

namespace {

// The grid is seven columns of thirteen rows. Entries count from 1, so the column is 4 + 10 * ((i
// - 1) / 13) and the row 2 + (i - 1) % 13. Entry 27 gives 4 + 10 * 2 = 24 and row 2. The cases sit
// on both sides of a column break (13 and 14, 26 and 27) and at the last cell, 91.
TEST(FileSetGrid, CellsFillColumnByColumn) {
  struct Case {
    int i, column, row;
  };
  const Case cases[] = {{1, 4, 2}, {13, 4, 14}, {14, 14, 2}, {26, 14, 14}, {27, 24, 2}, {79, 64, 2}, {91, 64, 14}};
  for (const Case& c : cases) {
    EXPECT_EQ(menu::entryColumn(c.i), c.column) << c.i;
    EXPECT_EQ(menu::entryRow(c.i), c.row) << c.i;
  }
}

// Up and Down wrap through the whole list, while Left and Right stay in their row and wrap only
// over the columns that have an entry there. A key that is no movement gives back the entry it
// came from.
TEST(FileSetGrid, Movements) {
  struct Case {
    int count, from, scan, to;
  };
  // With 30 sets, row 5 holds entries 5 and 18, since 31 does not exist, so Left from 5 wraps to
  // 18. Row 4 also reaches 30, so Left from 4 lands there. With 14 sets, row 2 has entry 2 alone,
  // and Left and Right both stay on it.
  const Case cases[] = {
      {14, 1, kLeftKey, 14},  {14, 14, kRightKey, 1}, {14, 2, kLeftKey, 2},   {14, 2, kRightKey, 2},
      {14, 1, kUpKey, 14},    {14, 14, kDownKey, 1},  {14, 5, kUpKey, 4},     {14, 5, kDownKey, 6},
      {14, 7, kHomeKey, 1},   {14, 7, kEndKey, 14},   {30, 5, kLeftKey, 18},  {30, 18, kRightKey, 5},
      {30, 4, kLeftKey, 30},  {30, 30, kRightKey, 4}, {30, 20, kLeftKey, 7},  {91, 1, kLeftKey, 79},
      {91, 91, kRightKey, 13}, {91, 13, kLeftKey, 91}, {1, 1, kDownKey, 1},   {1, 1, kLeftKey, 1},
      {14, 5, kPgUpKey, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(menu::moveInFileSetGrid(c.from, c.count, static_cast<uint8_t>(c.scan)), c.to)
        << c.count << " sets, from " << c.from << " scan " << c.scan;
  }
}

// Each test gets its own scratch directory as programDir. Its path ends in a separator, so a file
// name is simply appended to it. The helpers look at the result from three sides: the scan, the
// files on disk and the drawn screen.
class FileSets : public XConfigScreen {
 protected:
  TempDir home;
  void SetUp() override {
    XConfigScreen::SetUp();
    settings::dirs.programDir = home.path;
  }
  // An injectIoError hook stays in force until the services are reset. Resetting here keeps a
  // simulated failure from reaching the next test, even when a failed ASSERT left the test before
  // its own reset.
  void TearDown() override {
    platform::resetServices();
    XConfigScreen::TearDown();
  }
  // A 465-byte set named `name` (fileSetName from it), maxAccess `level`.
  std::string makeSet(const std::string& file, int level) {
    // The record starts as a copy of the live settings, so what a test changed in them before the
    // call ends up in the file too. Only the names set below and maxAccess are its own.
    settings::FileSetConfig r = settings::live;
    // The cut is at the first dot, not the last: ".HIDDEN.CFG" therefore gets an empty set name
    // and ".MSK" as its mask name.
    std::string base = file.substr(0, file.find('.'));
    r.fileSetName = base;
    r.configFileName = file;
    r.maxAccess = static_cast<uint16_t>(level);
    r.dirMaskName = base + ".MSK";
    std::string bytes = bytesOf(r);
    // The file keeps the spelling of `file`. That is how the tests get sets in small letters,
    // which the manager lists in capitals. The bytes are returned for comparing with the file
    // later.
    writeFile(home.path + file, bytes);
    return bytes;
  }
  // These are the names as the manager shows them, in its own order. For the spelling in the
  // directory use onDisk().
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    for (const auto& e : menu::scanFileSets()) names.push_back(e.name);
    return names;
  }
  // Only files turn up here, so a deleted/ directory made by F2 is not in the list. The names are
  // sorted because the directory may give them in any order.
  std::vector<std::string> onDisk() {
    std::vector<std::string> names;
    for (const auto& f : platform::findFiles(home.path + "*")) names.push_back(f.name);
    std::sort(names.begin(), names.end());
    return names;
  }
  // True means the manager came back by itself, after Esc or a Load. False means the scripted keys
  // ran out while it still waited for one, which leaves its last screen in place for the checks.
  // An extended key takes two elements, kExt and then the scan code.
  bool runManager(const std::vector<int>& keys) {
    return runOn(keys, [] { menu::runFileSetManager(); });
  }
  // The entry drawn in barColor (0: none).
  static int highlighted() {
    // The attribute is read one column inside the cell, on the first letter of the name. The first
    // cell in the bar colour wins, so this does not notice a second highlighted one.
    for (int i = 1; i <= 91; ++i) {
      if (screenAttr(menu::entryColumn(i) + 1, row(menu::entryRow(i))) == kBar) return i;
    }
    return 0;
  }
  // A cell is ten columns wide: a blank, eight columns for the name, and a blank. "CDROM" thus
  // reads back as " CDROM    ".
  static std::string cell(int i) {
    return screenText(row(menu::entryRow(i)), menu::entryColumn(i), menu::entryColumn(i) + 9);
  }
};

// Left out are the name of nine characters, the other extension, the files one byte too short and
// one too long, and the directory that has a fitting name. A leading dot does not keep a file out.
TEST_F(FileSets, ScanTakesOnly465ByteCfgFilesSortedByByteCodes) {
  makeSet("B.CFG", 1);
  makeSet("A1.CFG", 1);
  makeSet("AB.CFG", 1);
  makeSet("A.CFG", 1);
  makeSet("A-B.CFG", 1);
  makeSet("weekly.cfg", 1);
  makeSet(".HIDDEN.CFG", 1);
  makeSet("NINECHARS.CFG", 1);
  makeSet("EIGHTCHR.CFG", 1);
  makeSet("NOTCFG.TXT", 1);
  writeFile(home.path + "SHORT.CFG", std::string(464, 'x'));
  writeFile(home.path + "LONG.CFG", std::string(466, 'x'));
  ::mkdir((home.path + "DIR.CFG").c_str(), 0755);
  // Byte codes decide the order: '-' (45) comes before '.' (46), which comes before '1' (49) and
  // 'B' (66), hence A-B, A, A1, AB. The set on disk as weekly.cfg is sorted by its capitals. By
  // its own spelling it would still be last here, but it must be listed as WEEKLY.CFG.
  EXPECT_EQ(listed(), (std::vector<std::string>{".HIDDEN.CFG", "A-B.CFG", "A.CFG", "A1.CFG", "AB.CFG", "B.CFG",
                                                "EIGHTCHR.CFG", "WEEKLY.CFG"}));
  auto entries = menu::scanFileSets();
  // An entry carries two names: `name` in capitals for showing and sorting, and `diskName` as the
  // directory spells it, which is needed to open the file where case matters.
  EXPECT_EQ(entries.back().diskName, "weekly.cfg");
  // Positions count from 1, as in the grid: .HIDDEN is 1, A-B is 2 and A is 3. The search pays no
  // heed to case.
  EXPECT_EQ(menu::findFileSet(entries, "A.CFG"), 3);
  EXPECT_EQ(menu::findFileSet(entries, "weekly.CFG"), 8);
  EXPECT_EQ(menu::findFileSet(entries, "NOSUCH.CFG"), 8) << "a missing name gives the last entry";
  // An empty list gives 1 although there is no such entry, so the result must not be used as an
  // index before the list is known to hold something.
  EXPECT_EQ(menu::findFileSet({}, "A.CFG"), 1);
}

TEST_F(FileSets, AtMost91AreListed) {
  for (int i = 0; i < 95; ++i) makeSet("S" + std::to_string(i) + ".CFG", 1);
  EXPECT_EQ(listed().size(), 91u);
}

// With more sets than the grid holds, the first 91 of the sort order are
// shown, whatever order the directory gives, and the prompt line says how
// many more there are.
TEST_F(FileSets, MoreThan91ShowTheFirstInSortOrderAndSaySo) {
  // The files are made from the highest number down, so a scan that stopped at the first 91 it met
  // could pick the wrong ones. Starting at 1000 gives every number four digits, which makes the
  // byte order the same as the numeric order.
  for (int i = 200; i-- > 0;) makeSet("S" + std::to_string(1000 + i) + ".CFG", 1);
  size_t more = 0;
  auto entries = menu::scanFileSets(&more);
  ASSERT_EQ(entries.size(), 91u);
  // 200 sets less the 91 shown leaves 109. The count comes back through the optional argument.
  EXPECT_EQ(more, 109u);
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].name, "S" + std::to_string(1000 + i) + ".CFG");
  EXPECT_FALSE(runManager({}));
  EXPECT_EQ(screenLine(8), "    <Enter> Load  <F1> Add  <F2> Delete  <F3> Rename  <F4> Edit  109 more sets");
  // The key line is 63 columns long and two blanks follow, so the note begins at column 66. Column
  // 68 is the last digit of "109".
  EXPECT_EQ(screenAttr(68, 8), kWarning);
  // Entry 91 is the 91st name counted from S1000, so it is S1090.
  EXPECT_EQ(cell(91), " S1090    ");
}

// The same screen is looked at twice: while the manager waits for a key, and after Esc has handed
// it back to LOAD.
TEST_F(FileSets, ScreenAndClosing) {
  for (const char* name : {"DEFAULT.CFG", "CDROM.CFG", "NEWFILES.CFG"}) makeSet(name, 1);
  EXPECT_FALSE(runManager({}));
  EXPECT_EQ(screenText(7, 4, 8), "LOAD ");
  EXPECT_EQ(screenLine(8), "    <Enter> Load  <F1> Add  <F2> Delete  <F3> Rename  <F4> Edit");
  // Column 5 is the '<' of "<Enter>" and column 6 its first letter: the brackets stand out and the
  // key's name has the normal menu colour.
  EXPECT_EQ(screenAttr(5, 8), kAccent);
  EXPECT_EQ(screenAttr(6, 8), kMenuText);
  EXPECT_EQ(cell(1), " CDROM    ");
  EXPECT_EQ(cell(2), " DEFAULT  ");
  EXPECT_EQ(cell(3), " NEWFILES ");
  EXPECT_EQ(highlighted(), 1);
  EXPECT_EQ(screenAttr(40, 24), kMenuText) << "Load drawn normal while the manager runs";

  // Down before Esc makes sure that the manager also closes cleanly when the highlight is no
  // longer on the first entry.
  EXPECT_TRUE(runManager({kExt, kDownKey, 27}));
  EXPECT_EQ(screenLine(8), "") << "the key line is gone";
  EXPECT_EQ(screenText(7, 4, 8), "LOAD ");
  EXPECT_EQ(screenLine(row(1)), "    Quillory will support up to 91 configuration files.");
  EXPECT_TRUE(attrSpan(24, 38, 43, kBar)) << "Load highlighted";
}

// Fourteen sets fill the first column and put a single one, SN, into the second. Row 1 is thus the
// only row where Left and Right have somewhere to go.
TEST_F(FileSets, ArrowsMoveTheHighlight) {
  for (int i = 0; i < 14; ++i) makeSet("S" + std::string(1, static_cast<char>('A' + i)) + ".CFG", 1);
  struct Case {
    std::vector<int> keys;
    int entry;
  };
  // These are the grid movements again, this time through the key loop. In the last case a letter
  // and an extended key without a meaning here come after two Downs, and the highlight must stay
  // on 3.
  const std::vector<Case> cases = {
      {{kExt, kLeftKey}, 14},  {{kExt, kLeftKey, kExt, kRightKey}, 1}, {{kExt, kDownKey, kExt, kLeftKey}, 2},
      {{kExt, kUpKey}, 14},    {{kExt, kEndKey, kExt, kDownKey}, 1},   {{kExt, kEndKey, kExt, kHomeKey}, 1},
      {{kExt, kDownKey, kExt, kDownKey, 'x', kExt, kF1Key + 10}, 3},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(runManager(c.keys));
    EXPECT_EQ(highlighted(), c.entry);
  }
  EXPECT_EQ(cell(14), " SN       ");
  EXPECT_EQ(menu::entryColumn(14), 14);
}

// The stored record differs from the live one in its names, a number, a date and a reserved byte.
// Comparing all the bytes shows that Load takes the record as a whole and not field by field.
TEST_F(FileSets, LoadReplacesTheLiveSettingsWhole) {
  makeSet("A.CFG", 10);
  settings::FileSetConfig stored = settings::live;
  stored.fileSetName = "OLD";
  stored.configFileName = "B.CFG";
  stored.maxAccess = 77;
  stored.newestDate.set({1993, 6, 1, 2});
  stored.reservedBlock[3] = 9;
  // The file is b.cfg while the record inside says B.CFG. The set is still found as the second
  // entry, and the spelling of its file does not get into the loaded settings.
  writeFile(home.path + "b.cfg", bytesOf(stored));
  EXPECT_TRUE(runManager({kExt, kDownKey, 13}));
  EXPECT_EQ(bytesOf(settings::live), bytesOf(stored)) << "newestDate is kept as stored";
  EXPECT_TRUE(attrSpan(24, 38, 43, kBar));
}

// Without a set there is no entry to highlight, so the manager goes straight to the name prompt in
// the first cell, with the cursor one column inside the bar.
TEST_F(FileSets, EmptyDirectoryOpensTheAddPrompt) {
  EXPECT_FALSE(runManager({}));
  EXPECT_EQ(imageCursorColumn(), 5);
  EXPECT_EQ(imageCursorRow(), row(2));
  EXPECT_TRUE(attrSpan(row(2), 4, 13, kBar));
  // Enter on an empty name asks again; Esc ends the manager.
  EXPECT_TRUE(runManager({13, 13, 27}));
  EXPECT_TRUE(onDisk().empty());
  EXPECT_TRUE(attrSpan(24, 38, 43, kBar));
}

// Add stores the live settings under another name and makes that set the live one. The highlighted
// set on disk plays no part in what is written.
TEST_F(FileSets, AddWritesTheLiveSettingsUnderTheNewName) {
  makeSet("DEFAULT.CFG", 1);
  settings::live.fileSetName = "DEFAULT";
  settings::live.configFileName = "DEFAULT.CFG";
  settings::live.maxAccess = 33;
  // The name is typed in small letters and arrives in capitals, and the four mask names are made
  // from it too.
  EXPECT_FALSE(runManager({kExt, kF1Key, 'n', 'e', 'w', 's', 'e', 't', 13}));
  EXPECT_EQ(settings::live.fileSetName.str(), "NEWSET");
  EXPECT_EQ(settings::live.configFileName.str(), "NEWSET.CFG");
  EXPECT_EQ(settings::live.dirMaskName.str(), "NEWSET.MSK");
  EXPECT_EQ(settings::live.headerMaskName.str(), "NEWSET.HDR");
  EXPECT_EQ(settings::live.footnoteMaskName.str(), "NEWSET.FTN");
  EXPECT_EQ(settings::live.dizMaskName.str(), "NEWSET.DIZ");
  // The file must equal the live record after the new names went in. Had it been written before
  // the renaming, it would still hold DEFAULT.
  EXPECT_EQ(readFile(home.path + "NEWSET.CFG"), bytesOf(settings::live));
  EXPECT_EQ(onDisk(), (std::vector<std::string>{"DEFAULT.CFG", "NEWSET.CFG"})) << "no mask file is made";
  EXPECT_EQ(highlighted(), 2);
  EXPECT_EQ(cell(2), " NEWSET   ");

  // The name of an existing set replaces that set's file.
  settings::live.maxAccess = 44;
  // Add writes over an existing set without refusing, unlike Rename. The 44 read back shows that
  // the file came from the live settings and not from what it held before.
  EXPECT_FALSE(runManager({kExt, kF1Key, 'D', 'E', 'F', 'A', 'U', 'L', 'T', 13}));
  settings::FileSetConfig back;
  ASSERT_TRUE(settings::readFileSet(home.path + "DEFAULT.CFG", back));
  EXPECT_EQ(back.maxAccess.get(), 44);
  EXPECT_EQ(highlighted(), 1);

  // An empty name adds nothing and puts the highlight back.
  EXPECT_FALSE(runManager({kExt, kDownKey, kExt, kF1Key, 13}));
  EXPECT_EQ(highlighted(), 2);
  EXPECT_EQ(cell(3), std::string(10, ' ')) << "the prompt's cell is cleared";
  EXPECT_EQ(onDisk().size(), 2u);

  // Blanks alone add nothing and leave the live names; a leading blank and
  // an extension are not part of the name.
  EXPECT_FALSE(runManager({kExt, kF1Key, ' ', ' ', 13}));
  EXPECT_EQ(onDisk().size(), 2u);
  // The previous Add left DEFAULT in the live settings. Blanks must be recognised as no name
  // before the mask names are rewritten, or this would read ".MSK".
  EXPECT_EQ(settings::live.dirMaskName.str(), "DEFAULT.MSK");
  EXPECT_FALSE(runManager({kExt, kF1Key, ' ', 'a', 'b', '.', 'x', 13}));
  EXPECT_EQ(onDisk(), (std::vector<std::string>{"AB.CFG", "DEFAULT.CFG", "NEWSET.CFG"}));
  EXPECT_EQ(settings::live.dirMaskName.str(), "AB.MSK");
  EXPECT_EQ(settings::live.configFileName.str(), "AB.CFG");
}

// Add, Delete and Rename say on the prompt line what they did, in its
// colours and without the bell, until the next key: that key acts as
// always and the key line is back. Add and Rename name the masks the new
// set names that are not there yet. Nothing else on the screen changes.
TEST_F(FileSets, WhatWasDoneIsSaidOnThePromptLineUntilTheNextKey) {
  // The scan codes of F2, F3 and F5. F5 has no function in the manager, so it clears the message
  // without changing anything else on the screen.
  const int kF2 = 60, kF3 = 61, kF5 = 63;
  // The masks present differ from case to case because only the missing ones are named. The first
  // one is given in full and the rest as extensions. "new.diz" counts as present for NEW.DIZ, so
  // case does not matter there either.
  const struct {
    const char* what;
    std::vector<std::string> masks;  // mask files in the program directory
    std::vector<int> keys;
    std::string said;
  } cases[] = {
      {"add", {}, {kExt, kF1Key, 'n', 'e', 'w', 13}, "Added NEW.CFG; masks missing: NEW.MSK/.HDR/.FTN/.DIZ"},
      {"add with some masks", {"NEW.HDR", "new.diz"}, {kExt, kF1Key, 'n', 'e', 'w', 13},
       "Added NEW.CFG; masks missing: NEW.MSK/.FTN"},
      {"add with every mask", {"NEW.MSK", "NEW.HDR", "NEW.FTN", "NEW.DIZ"}, {kExt, kF1Key, 'n', 'e', 'w', 13},
       "Added NEW.CFG"},
      {"delete", {}, {kExt, kF2}, "A.CFG moved to deleted/"},
      {"rename", {"MAIN.MSK"}, {kExt, kF3, 'm', 'a', 'i', 'n', 13},
       "A.CFG is now MAIN.CFG; masks missing: MAIN.HDR/.FTN/.DIZ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    settings::dirs.programDir = dir.path;
    // Add and Rename change the live names, so each case starts again from the defaults. Otherwise
    // one case would decide whether the next one renames the loaded set.
    settings::resetFileSetConfig();
    writeFile(dir.path + "A.CFG", bytesOf(settings::live));
    writeFile(dir.path + "B.CFG", bytesOf(settings::live));
    for (const std::string& m : c.masks) writeFile(dir.path + m, "mask");
    std::vector<int> keys = c.keys;
    keys.insert(keys.end(), {kExt, kF5});  // a key that does nothing on this screen
    // Key reads are numbered from 0, so the read with this number is the first after the whole
    // operation has been typed, when the message must be showing. For "delete", with two keys, it
    // is read 2.
    const int next = static_cast<int>(c.keys.size());
    std::string said, back;
    std::vector<std::string> rowsSaid, rowsBack;
    uint8_t attr = 0;
    long bells = 0;
    scriptKeys(keys);
    observeKeyReads([&](int i) {
      std::vector<std::string>& rows = i == next ? rowsSaid : rowsBack;
      // F5 takes two reads, kExt and the scan code, so the key line can be checked at next + 2.
      // For "delete" that is read 4, the one at which the script runs out.
      if (i != next && i != next + 2) return;
      // Row 8 is the prompt line and is meant to change. It is recorded as empty both times, so
      // that the comparison of the rows covers everything else.
      for (int r = 1; r <= 25; ++r) rows.push_back(r == 8 ? "" : screenText(r));
      (i == next ? said : back) = screenLine(8);
      if (i == next) {
        attr = screenAttr(2, 8);
        // The count is taken while the message stands, so a bell belonging to a later key could
        // not be mistaken for one rung by the operation.
        bells = platform::consoleBellCount();
      }
    });
    const long bellsBefore = platform::consoleBellCount();
    EXPECT_EQ(exitCodeOf([] { menu::runFileSetManager(); }), kKeysRanOut);
    EXPECT_EQ(said, " " + c.said);
    EXPECT_EQ(attr, kNormal);
    EXPECT_EQ(bells, bellsBefore) << "no bell";
    // This only asks that the line read back is a beginning of kLoadKeyLine, which an empty line
    // would be as well. The next check rules that out.
    EXPECT_EQ(back, std::string(menu::kLoadKeyLine).substr(0, back.size()));
    EXPECT_EQ(back.rfind("    <Enter> Load", 0), 0u) << back;
    EXPECT_EQ(rowsSaid, rowsBack) << "nothing but the prompt line changed";
  }
}

// F1 rings once and opens no prompt. The 'X' after it must neither start a name nor ring again,
// and the highlight stays where it was.
TEST_F(FileSets, AddIsRefusedWith91Sets) {
  for (int i = 0; i < 91; ++i) makeSet("S" + std::to_string(i) + ".CFG", 1);
  long bells = platform::consoleBellCount();
  EXPECT_FALSE(runManager({kExt, kF1Key, 'X'}));
  EXPECT_EQ(platform::consoleBellCount(), bells + 1);
  EXPECT_EQ(onDisk().size(), 91u);
  EXPECT_EQ(highlighted(), 1);
}

// Three deletions follow one another on the same directory: the last entry, the first one, and
// then the only one left. Each run scans the directory afresh.
TEST_F(FileSets, DeleteMovesTheSetIntoDeletedAndHighlightsWhatFollows) {
  const std::string a = makeSet("A.CFG", 1);
  makeSet("B.CFG", 2);
  const std::string c = makeSet("C.CFG", 3);
  writeFile(home.path + "C.MSK", "mask");
  EXPECT_FALSE(runManager({kExt, kEndKey, kExt, 60}));
  EXPECT_EQ(onDisk(), (std::vector<std::string>{"A.CFG", "B.CFG", "C.MSK"})) << "the mask stays";
  EXPECT_EQ(readFile(home.path + "deleted/C.CFG"), c) << "the set can be brought back";
  // Entry 3 is gone, so the highlight drops to 2. After the next deletion, of A, the set that
  // followed it moves up into cell 1 and is highlighted there.
  EXPECT_EQ(highlighted(), 2) << "the new last entry";
  EXPECT_EQ(cell(3), "          ");
  EXPECT_FALSE(runManager({kExt, 60}));
  EXPECT_EQ(onDisk(), (std::vector<std::string>{"B.CFG", "C.MSK"}));
  EXPECT_EQ(readFile(home.path + "deleted/A.CFG"), a);
  EXPECT_EQ(highlighted(), 1);
  // Deleting the only set opens the Add prompt.
  EXPECT_FALSE(runManager({kExt, 60}));
  EXPECT_EQ(onDisk(), (std::vector<std::string>{"C.MSK"}));
  EXPECT_TRUE(attrSpan(row(2), 4, 13, kBar));
  EXPECT_EQ(imageCursorColumn(), 5);
}

TEST_F(FileSets, ADeletedSetReplacesAnOlderCopyOfItsNameInAnyCase) {
  mkdir((home.path + "deleted").c_str(), 0700);
  writeFile(home.path + "deleted/weekly.cfg", "an older copy");
  writeFile(home.path + "deleted/OTHER.CFG", "another set");
  const std::string weekly = makeSet("WEEKLY.CFG", 7);
  EXPECT_FALSE(runManager({kExt, 60}));
  EXPECT_TRUE(onDisk().empty());
  std::vector<std::string> kept;
  for (const auto& f : platform::findFiles(home.path + "deleted/*")) kept.push_back(f.name);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"OTHER.CFG", "WEEKLY.CFG"}));
  EXPECT_EQ(readFile(home.path + "deleted/WEEKLY.CFG"), weekly);
}

// F2 takes the set's name as it is, never as a pattern: a set whose name
// holds a wildcard (made by an older version) replaces in deleted/ only its
// own name in another case, never the copies the name would match.
TEST_F(FileSets, DeleteReplacesOnlyTheSetsOwnNameInDeleted) {
  struct Case {
    const char* set;
    std::vector<std::string> deletedBefore;
    std::vector<std::string> deletedAfter;
  };
  // Taken as patterns, "A?.CFG" would match AB.CFG and a1.cfg, and "*.CFG" every copy in the
  // folder. Only the same name in other letters, such as a?.cfg, may disappear.
  const std::vector<Case> cases = {
      {"A?.CFG", {"AB.CFG", "a1.cfg", "a?.cfg"}, {"A?.CFG", "AB.CFG", "a1.cfg"}},
      {"*.CFG", {"WEEKLY.CFG", "x.cfg", "*.cfg"}, {"*.CFG", "WEEKLY.CFG", "x.cfg"}},
      {"W*.CFG", {"WEEKLY.CFG", "W1.CFG"}, {"W*.CFG", "W1.CFG", "WEEKLY.CFG"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    settings::dirs.programDir = dir.path;
    ::mkdir((dir.path + "deleted").c_str(), 0700);
    // Each older copy holds its own name, so the check below notices not only a missing copy but
    // also one whose contents were exchanged.
    for (const std::string& name : c.deletedBefore) writeFile(dir.path + "deleted/" + name, "older " + name);
    settings::FileSetConfig r = settings::live;
    r.configFileName = c.set;
    const std::string set = bytesOf(r);
    // The file is written directly because Add would refuse such a name.
    writeFile(dir.path + c.set, set);
    EXPECT_FALSE(runManager({kExt, 60})) << c.set;
    std::vector<std::string> kept;
    for (const auto& f : platform::findFiles(dir.path + "deleted/*")) kept.push_back(f.name);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, c.deletedAfter) << c.set;
    EXPECT_EQ(readFile(dir.path + "deleted/" + c.set), set) << c.set;
    for (const std::string& name : c.deletedAfter) {
      if (name == c.set) continue;
      EXPECT_EQ(readFile(dir.path + "deleted/" + name), "older " + name) << c.set;
    }
  }
  // The directories used in the loop belonged to its passes, so programDir goes back to the
  // fixture's own.
  settings::dirs.programDir = home.path;
}

// A deleted/ that is a link (in any case) would take the set, and the
// copies it replaces, into another directory: it is refused, the set stays
// and the other directory is left as it was.
TEST_F(FileSets, ADeletedFolderThatIsALinkIsRefused) {
  // The folder is looked for without regard to case, so a link called DELETED has to be refused
  // just like one called deleted.
  for (const char* link : {"deleted", "DELETED"}) {
    TempDir dir;
    TempDir elsewhere;
    settings::dirs.programDir = dir.path;
    // Both names fit the set's name read as a pattern. Following the link and replacing by pattern
    // would destroy them, so their contents are compared afterwards.
    writeFile(elsewhere.path + "AB.CFG", "someone's AB");
    writeFile(elsewhere.path + "a1.cfg", "someone's a1");
    ASSERT_EQ(::symlink(elsewhere.path.c_str(), (dir.path + link).c_str()), 0);
    settings::FileSetConfig r = settings::live;
    r.configFileName = "A?.CFG";
    const std::string set = bytesOf(r);
    writeFile(dir.path + "A?.CFG", set);
    const long bells = platform::consoleBellCount();
    EXPECT_FALSE(runManager({kExt, 60})) << link;
    EXPECT_EQ(platform::consoleBellCount(), bells + 1) << link;
    EXPECT_NE(screenLine(8).find("Not deleted: A?.CFG could not be moved into deleted/: it is a symbolic link"),
              std::string::npos)
        << link << ": " << screenLine(8);
    EXPECT_EQ(readFile(dir.path + "A?.CFG"), set) << link;
    EXPECT_EQ(readFile(elsewhere.path + "AB.CFG"), "someone's AB") << link;
    EXPECT_EQ(readFile(elsewhere.path + "a1.cfg"), "someone's a1") << link;
    // Nothing may have been moved through the link either, not even the set itself.
    EXPECT_FALSE(fileExistsOnDisk(elsewhere.path + "A?.CFG")) << link;
  }
  settings::dirs.programDir = home.path;
}

// A name with a wildcard is refused where LOAD makes a set (Add, Rename),
// as any name that is no plain name is: said with the bell, nothing
// written, the live settings kept.
TEST_F(FileSets, WildcardNamesAreRefusedByAddAndRename) {
  const std::string ab = makeSet("AB.CFG", 1);
  const std::string a1 = makeSet("A1.CFG", 2);
  settings::live.fileSetName = "AB";
  settings::live.configFileName = "AB.CFG";
  const std::string liveBefore = bytesOf(settings::live);
  struct Case {
    std::vector<int> keys;
    const char* said;
  };
  // A1.CFG sorts before AB.CFG, so the third case renames a set that is not loaded and the fourth,
  // after Down, the loaded one. Both ways through Rename must check the name before they write.
  const std::vector<Case> cases = {
      {{kExt, kF1Key, '*', 13}, " Not added: *.CFG: \"*.CFG\" is no file-set name"},
      {{kExt, kF1Key, 'A', '?', 13}, " Not added: A?.CFG: \"A?.CFG\" is no file-set name"},
      {{kExt, 61, kCtrlY, 'A', '?', 13}, " Not renamed: A?.CFG: \"A?.CFG\" is no file-set name"},
      {{kExt, kDownKey, kExt, 61, kCtrlY, '*', 'B', 13}, " Not renamed: *B.CFG: \"*B.CFG\" is no file-set name"},
  };
  for (const Case& c : cases) {
    const long bells = platform::consoleBellCount();
    EXPECT_FALSE(runManager(c.keys)) << c.said;
    // rfind with position 0 only matches at the start of the line, so this checks how the message
    // begins and leaves open what follows.
    EXPECT_EQ(screenLine(8).rfind(c.said, 0), 0u) << screenLine(8);
    EXPECT_EQ(platform::consoleBellCount(), bells + 1) << c.said;
    EXPECT_EQ(onDisk(), (std::vector<std::string>{"A1.CFG", "AB.CFG"})) << c.said;
    EXPECT_EQ(readFile(home.path + "AB.CFG"), ab) << c.said;
    EXPECT_EQ(readFile(home.path + "A1.CFG"), a1) << c.said;
    EXPECT_EQ(bytesOf(settings::live), liveBefore) << c.said;
  }
}

// Delete only moves a set. When the move cannot be made, the set has to stay where it is, with its
// contents unchanged and the highlight still on it.
TEST_F(FileSets, ASetThatCannotBeMovedAsideIsKept) {
  // deleted/ taken by a file: nothing can go into it.
  writeFile(home.path + "deleted", "not a directory");
  const std::string a = makeSet("A.CFG", 1);
  const long bells = platform::consoleBellCount();
  EXPECT_FALSE(runManager({kExt, 60}));
  EXPECT_EQ(readFile(home.path + "A.CFG"), a);
  EXPECT_EQ(platform::consoleBellCount(), bells + 1);
  EXPECT_EQ(highlighted(), 1);
}

// The loaded set may have changes that are not on disk yet: maxAccess is 55 in memory and 1 in the
// file. Rename must store the 55.
TEST_F(FileSets, RenameOfTheLoadedSetWritesTheLiveSettings) {
  makeSet("DEFAULT.CFG", 1);
  makeSet("ZZZ.CFG", 1);
  writeFile(home.path + "DEFAULT.MSK", "mask");
  settings::live.fileSetName = "DEFAULT";
  settings::live.configFileName = "DEFAULT.CFG";
  settings::live.dirMaskName = "DEFAULT.MSK";
  settings::live.maxAccess = 55;
  // There is no Ctrl-Y here: the first letter typed replaces the name the prompt offers, so the
  // result is MAIN and not DEFAULTM.
  EXPECT_FALSE(runManager({kExt, 61, 'M', 'A', 'I', 'N', 13}));
  EXPECT_EQ(onDisk(), (std::vector<std::string>{"DEFAULT.MSK", "MAIN.CFG", "ZZZ.CFG"}));
  EXPECT_EQ(settings::live.fileSetName.str(), "MAIN");
  EXPECT_EQ(settings::live.configFileName.str(), "MAIN.CFG");
  EXPECT_EQ(settings::live.dirMaskName.str(), "DEFAULT.MSK") << "the live settings keep their mask names";
  settings::FileSetConfig main;
  ASSERT_TRUE(settings::readFileSet(home.path + "MAIN.CFG", main));
  EXPECT_EQ(main.maxAccess.get(), 55);
  // The new file names masks after itself, while the live settings go on using DEFAULT.MSK, the
  // mask that exists. Rename leaves mask files alone, as the listing above shows.
  EXPECT_EQ(main.dirMaskName.str(), "MAIN.MSK");
  EXPECT_EQ(main.headerMaskName.str(), "MAIN.HDR");
  EXPECT_EQ(main.footnoteMaskName.str(), "MAIN.FTN");
  EXPECT_EQ(main.dizMaskName.str(), "MAIN.DIZ");
  EXPECT_EQ(highlighted(), 1);
  EXPECT_EQ(cell(1), " MAIN     ");
}

// The set is not the loaded one, so the record must come from its own file: 12 is expected in the
// result, and the 99 in memory must not get into it.
TEST_F(FileSets, RenameOfAnotherSetKeepsItsOwnSettings) {
  const std::string other = makeSet("OTHER.CFG", 12);
  settings::live.fileSetName = "LIVE";
  settings::live.configFileName = "LIVE.CFG";
  settings::live.maxAccess = 99;
  const std::string liveBefore = bytesOf(settings::live);
  EXPECT_FALSE(runManager({kExt, 61, kCtrlY, 'n', 'e', 'w', 13}));
  EXPECT_EQ(onDisk(), (std::vector<std::string>{"NEW.CFG"}));
  EXPECT_EQ(bytesOf(settings::live), liveBefore) << "the live settings are not touched";
  settings::FileSetConfig renamed;
  ASSERT_TRUE(settings::readFileSet(home.path + "NEW.CFG", renamed));
  EXPECT_EQ(renamed.maxAccess.get(), 12);
  EXPECT_EQ(renamed.fileSetName.str(), "NEW");
  EXPECT_EQ(renamed.configFileName.str(), "NEW.CFG");
  // Everything but the names is the old set's.
  EXPECT_EQ(bytesOf(renamed).substr(74), other.substr(74));
}

TEST_F(FileSets, RenameThatCannotWriteOrNamesItselfKeepsTheSet) {
  const std::string a = makeSet("A.CFG", 3);
  settings::live.configFileName = "A.CFG";
  // Its own name: the set stays.
  EXPECT_FALSE(runManager({kExt, 61, 13}));
  EXPECT_EQ(onDisk(), (std::vector<std::string>{"A.CFG"}));
  EXPECT_EQ(readFile(home.path + "A.CFG").size(), 465u);
  // A write that fails leaves the old file.
  platform::services.injectIoError = [](platform::IoOp op, const char*) { return op == platform::IoOp::Create ? 101 : 0; };
  EXPECT_FALSE(runManager({kExt, 61, 'B', 13}));
  platform::resetServices();
  EXPECT_EQ(onDisk(), (std::vector<std::string>{"A.CFG"}));
  // Emptied name: no file changes; Esc: no file changes, the manager ends.
  const std::string before = readFile(home.path + "A.CFG");
  // An emptied name followed by Enter gives up the renaming but keeps the manager open, hence
  // false. Esc in the prompt ends the manager as well, hence true.
  EXPECT_FALSE(runManager({kExt, 61, kCtrlY, 13}));
  EXPECT_TRUE(runManager({kExt, 61, 'C', 27}));
  EXPECT_EQ(onDisk(), (std::vector<std::string>{"A.CFG"}));
  EXPECT_EQ(readFile(home.path + "A.CFG"), before);
  EXPECT_TRUE(attrSpan(24, 38, 43, kBar));
}

TEST_F(FileSets, EditWritesThatSetOnly) {
  makeSet("A.CFG", 1);
  const std::string b = makeSet("B.CFG", 2);
  settings::live.configFileName = "A.CFG";
  const std::string liveBefore = bytesOf(settings::live);
  // F4 on B, List Format Options, toggle EDF Blank Line, Esc out of the page
  // and the page list.
  EXPECT_FALSE(runManager({kExt, kDownKey, kExt, 62, kExt, kEndKey, 13, kExt, kDownKey, ' ', 27, 27}));
  EXPECT_EQ(bytesOf(settings::live), liveBefore);
  std::string written = readFile(home.path + "B.CFG");
  // An ASSERT, because the indexing below needs a file of full length.
  ASSERT_EQ(written.size(), 465u);
  EXPECT_EQ(written[338], 1);
  // Undoing the one expected change and comparing the whole record proves that no other byte was
  // altered on the way through X-Config.
  written[338] = 0;
  EXPECT_EQ(written, b) << "only that option changed";
  EXPECT_EQ(screenText(7, 4, 8), "LOAD ");
  EXPECT_EQ(screenLine(8), "    <Enter> Load  <F1> Add  <F2> Delete  <F3> Rename  <F4> Edit");
  EXPECT_EQ(highlighted(), 2) << "the same entry";
  // The editor's settings are shared between X-Config and the manager's prompts. If X-Config's
  // value stayed behind, the next file-set name would no longer be turned into capitals.
  EXPECT_TRUE(menu::editor.upperCase) << "the name prompts upper-case again";
  EXPECT_EQ(screenAttr(46, 24), kMenuText) << "X-Config is not highlighted";
  EXPECT_EQ(screenAttr(40, 24), kMenuText);

  // A changed name inside the record keeps the file's name.
  EXPECT_FALSE(runManager({kExt, 62, 13, 'Z', 'Z', 13, 27, 27}));
  EXPECT_EQ(onDisk(), (std::vector<std::string>{"A.CFG", "B.CFG"}));
  settings::FileSetConfig a;
  ASSERT_TRUE(settings::readFileSet(home.path + "A.CFG", a));
  EXPECT_EQ(a.fileSetName.str(), "ZZ");
  EXPECT_EQ(a.dirMaskName.str(), "ZZ.MSK");
}

// One file goes through all the operations. Each of them has to open it by its spelling on disk,
// although the screen shows WEEKLY.
TEST_F(FileSets, ASetSpeltInSmallLettersIsLoadedEditedRenamedAndDeleted) {
  const std::string weekly = makeSet("weekly.cfg", 21);
  EXPECT_FALSE(runManager({}));
  EXPECT_EQ(cell(1), " WEEKLY   ");
  EXPECT_FALSE(runManager({kExt, 62, kExt, kEndKey, 13, kExt, kDownKey, ' ', 27, 27}));
  // An Edit that wrote to the name shown would leave WEEKLY.CFG beside the unchanged weekly.cfg.
  EXPECT_EQ(onDisk(), (std::vector<std::string>{"weekly.cfg"}));
  EXPECT_EQ(readFile(home.path + "weekly.cfg")[338], 1);
  EXPECT_FALSE(runManager({kExt, 61, 'M', 'O', 'N', 'T', 'H', 'L', 'Y', 13}));
  EXPECT_EQ(onDisk(), (std::vector<std::string>{"MONTHLY.CFG"}));
  EXPECT_TRUE(runManager({13}));
  EXPECT_EQ(settings::live.maxAccess.get(), 21);
  EXPECT_FALSE(runManager({kExt, 60}));
  EXPECT_TRUE(onDisk().empty());
}

// A set that cannot be read: Edit does nothing (nothing to hand X-Config,
// nothing written back), Load leaves the live settings and still ends.
TEST_F(FileSets, UnreadableSetIsNeitherEditedNorLoaded) {
  const std::string a = makeSet("A.CFG", 5);
  const std::string liveBefore = bytesOf(settings::live);
  // Only reads fail, so the scan still lists the set. Code 5 is what the prompt line words as
  // "Permission denied".
  platform::services.injectIoError = [](platform::IoOp op, const char*) { return op == platform::IoOp::Read ? 5 : 0; };
  long bells = platform::consoleBellCount();
  EXPECT_FALSE(runManager({kExt, 62}));
  EXPECT_EQ(screenText(7, 4, 8), "LOAD ") << "X-Config did not open";
  EXPECT_EQ(screenLine(8), " Not edited: A.CFG: Permission denied") << "said, and a key awaited";
  EXPECT_EQ(screenAttr(2, 8), kWarning);
  EXPECT_EQ(platform::consoleBellCount(), bells + 1);
  // The failure message waits for a key of its own. The blank dismisses it, and the key line and
  // the highlight are back.
  EXPECT_FALSE(runManager({kExt, 62, ' '}));
  EXPECT_EQ(screenLine(8), "    <Enter> Load  <F1> Add  <F2> Delete  <F3> Rename  <F4> Edit");
  EXPECT_EQ(highlighted(), 1);
  EXPECT_FALSE(runManager({13}));
  EXPECT_EQ(screenLine(8), " Not loaded: A.CFG: Permission denied");
  // After a failed Load the manager ends too, but only once the message has been answered, so the
  // script needs the extra key.
  EXPECT_TRUE(runManager({13, ' '}));
  platform::resetServices();
  EXPECT_EQ(bytesOf(settings::live), liveBefore);
  EXPECT_EQ(readFile(home.path + "A.CFG"), a);
  EXPECT_TRUE(attrSpan(24, 38, 43, kBar));
}

// Rename compares files, not names: a new name that is another file of
// programDir (in any case, or a link) is refused with the bell and a line
// on the prompt line, and both files stay as they were; a new name that is
// the set's own file changes nothing.
TEST_F(FileSets, RenameNeverReplacesAnotherSet) {
  struct Case {
    const char* what;
    std::vector<std::string> sets;  // made in this order; "L>Y" is a link L.CFG to Y.CFG
    int entry;                      // highlighted by Down presses from the first
    std::string typed;              // after Ctrl-Y; empty: the name as it stands
    bool refused;
  };
  // The entry follows the sort order, not the order of making: L.CFG comes before Y.CFG, so in the
  // link cases 0 is the link and 1 the file. Y renamed to L is not refused, because L.CFG leads to
  // the very same file, and then nothing is to be done.
  const std::vector<Case> cases = {
      {"another set", {"X.CFG", "Y.CFG"}, 0, "Y", true},
      {"another set in other letters", {"X.CFG", "y.cfg"}, 0, "Y", true},
      {"a twin spelt in small letters, name unchanged", {"A.CFG", "a.cfg"}, 1, "", true},
      {"to the name of a link to it", {"Y.CFG", "L>Y"}, 1, "L", false},
      {"a link to the name it points to", {"Y.CFG", "L>Y"}, 0, "Y", false},
      {"a link to its own name", {"Y.CFG", "L>Y"}, 0, "", false},
      {"its own name in other letters", {"weekly.cfg"}, 0, "WEEKLY", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    TempDir dir;
    settings::dirs.programDir = dir.path;
    settings::resetFileSetConfig();
    std::map<std::string, std::string> before;
    // No two sets of a case have the same maxAccess: the first case uses 10 and 11. A set written
    // over the other would therefore show in the contents.
    int level = 10 + n++;
    for (const std::string& set : c.sets) {
      if (set.size() == 3 && set[1] == '>') {
        // The link's target is a bare name, so it resolves inside the case's own directory.
        ASSERT_EQ(::symlink((std::string(1, set[2]) + ".CFG").c_str(), (dir.path + set[0] + ".CFG").c_str()), 0);
        continue;
      }
      settings::FileSetConfig r = settings::live;
      r.maxAccess = static_cast<uint16_t>(level++);
      writeFile(dir.path + set, bytesOf(r));
    }
    for (const auto& f : platform::findFiles(dir.path + "*")) before[f.name] = readFile(dir.path + f.name);
    std::vector<int> keys;
    for (int i = 0; i < c.entry; ++i) keys.insert(keys.end(), {kExt, kDownKey});
    keys.insert(keys.end(), {kExt, 61});
    // Ctrl-Y empties the prompt first. With nothing to type it is left out, and Enter accepts the
    // name as offered.
    if (!c.typed.empty()) keys.push_back(kCtrlY);
    for (char ch : c.typed) keys.push_back(ch);
    keys.push_back(13);
    long bells = platform::consoleBellCount();
    EXPECT_FALSE(runManager(keys)) << c.what;
    EXPECT_EQ(platform::consoleBellCount(), bells + (c.refused ? 1 : 0)) << c.what;
    if (c.refused) {
      EXPECT_NE(screenLine(8).find("Not renamed: "), std::string::npos) << c.what << ": " << screenLine(8);
      EXPECT_EQ(screenAttr(2, 8), kWarning) << c.what;
    }
    std::map<std::string, std::string> after;
    for (const auto& f : platform::findFiles(dir.path + "*")) after[f.name] = readFile(dir.path + f.name);
    // The maps go by the spelling on disk, so a file that was added, lost or only respelt fails
    // here as well as one with other contents.
    EXPECT_EQ(after, before) << c.what << ": every file as it was";
    struct stat st {};
    if (c.sets.size() == 2 && c.sets[1] == "L>Y") {
      // Reading L.CFG follows the link, so the maps above would look the same if a copy of Y.CFG
      // had taken its place. lstat looks at the link itself.
      EXPECT_EQ(::lstat((dir.path + "L.CFG").c_str(), &st), 0) << c.what;
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what << ": the link stays a link";
    }
  }
  settings::dirs.programDir = home.path;
}

// Rename of a link's entry to a new name writes the new set and removes
// the link, never the file it points to.
TEST_F(FileSets, RenameOfALinkKeepsTheFileItPointsTo) {
  const std::string y = makeSet("Y.CFG", 7);
  ASSERT_EQ(::symlink("Y.CFG", (home.path + "L.CFG").c_str()), 0);
  // L.CFG sorts first and is therefore the entry renamed. Its settings are read through the link,
  // which is why the new set has level 7.
  EXPECT_FALSE(runManager({kExt, 61, kCtrlY, 'M', 13}));
  EXPECT_EQ(onDisk(), (std::vector<std::string>{"M.CFG", "Y.CFG"}));
  EXPECT_EQ(readFile(home.path + "Y.CFG"), y);
  settings::FileSetConfig m;
  ASSERT_TRUE(settings::readFileSet(home.path + "M.CFG", m));
  EXPECT_EQ(m.maxAccess.get(), 7);
}

// An Add or a Rename that cannot write says so and leaves the live
// settings as they were.
TEST_F(FileSets, FailedWritesAreSaidAndChangeNoSettings) {
  makeSet("DEFAULT.CFG", 1);
  settings::live.fileSetName = "DEFAULT";
  settings::live.configFileName = "DEFAULT.CFG";
  settings::live.dirMaskName = "DEFAULT.MSK";
  const std::string liveBefore = bytesOf(settings::live);
  // Create fails, while reading works. Both operations thus get as far as writing the new file and
  // have to stop there.
  platform::services.injectIoError = [](platform::IoOp op, const char*) { return op == platform::IoOp::Create ? 5 : 0; };
  struct Case {
    const char* what;
    std::vector<int> keys;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"add", {kExt, kF1Key, 'N', 'E', 'W', 13}, " Not added: "},
      {"rename", {kExt, 61, kCtrlY, 'N', 'E', 'W', 13}, " Not renamed: "},
  };
  for (const Case& c : cases) {
    long bells = platform::consoleBellCount();
    EXPECT_FALSE(runManager(c.keys)) << c.what;
    EXPECT_EQ(screenLine(8).rfind(c.said, 0), 0u) << c.what << ": " << screenLine(8);
    EXPECT_EQ(screenAttr(2, 8), kWarning) << c.what;
    EXPECT_EQ(platform::consoleBellCount(), bells + 1) << c.what;
    // A successful Add or Rename puts NEW into the live names. The whole record is compared to
    // show that a failed one leaves no part of that behind.
    EXPECT_EQ(bytesOf(settings::live), liveBefore) << c.what;
  }
  platform::resetServices();
  EXPECT_EQ(onDisk(), (std::vector<std::string>{"DEFAULT.CFG"}));
}

// A failure names the file first, whatever the layer below reported.
TEST(FailureLines, NameTheFileAndTheReason) {
  struct Case {
    const char* file;
    const char* failure;
    const char* said;
  };
  // A path to the file itself is dropped, so the name is not said twice. Another path is cut to
  // its last part, with "directory" before it when it ends in a slash. A failure that does not
  // begin with a path follows the name unchanged.
  const Case cases[] = {
      {"P.CFG", "/srv/q/P.CFG: the file is read-only", "P.CFG: the file is read-only"},
      {"NEW.CFG", "/srv/q/home/: Permission denied", "NEW.CFG: directory home: Permission denied"},
      {"NEW.CFG", "/srv/q/home: Input/output error", "NEW.CFG: home: Input/output error"},
      {"X.CFG", "\"../X.CFG\" is no file-set name", "X.CFG: \"../X.CFG\" is no file-set name"},
  };
  for (const Case& c : cases) EXPECT_EQ(menu::failureOf(c.file, c.failure), c.said) << c.failure;
}

// A loaded set whose stored name holds a path is loaded under its name
// part, and the prompt line says so.
TEST_F(FileSets, LoadCleansAStoredNameThatIsAPath) {
  // The record is written as it stands, path and all. Load has to clean the name when it reads it,
  // since a set's mask names are made from that name.
  settings::FileSetConfig r = settings::live;
  r.fileSetName = "../../zz";
  r.maxAccess = 3;
  writeFile(home.path + "P.CFG", bytesOf(r));
  EXPECT_FALSE(runManager({13}));
  EXPECT_NE(screenLine(8).find("\"../../zz\" stored in P.CFG is no file-set name: zz is used"), std::string::npos)
      << screenLine(8);
  // The message holds the manager until a key is pressed, and then the Load ends it as usual. The
  // name keeps its small letters, and the other settings are taken over from the file.
  EXPECT_TRUE(runManager({13, ' '}));
  EXPECT_EQ(settings::live.fileSetName.str(), "zz");
  EXPECT_EQ(settings::live.maxAccess.get(), 3);
}

}  // namespace
