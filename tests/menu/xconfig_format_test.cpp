// List Format Options with scripted keys.
#include "menu/xconfig_format.h"

#include "menu/xconfig_fixture.h"

using namespace testsupport;

namespace {

// Drives the List Format Options page with scripted keys and checks both the settings it stores in
// cfg and the text and colours it draws. Options 1 and 3 are typed in an editor, option 14 opens
// the character grid, and the others are switches. The helpers ask the page's own
// formatOptionPlace where a value stands and read the screen there. Within a test cfg carries over
// from run to run, so a test that needs a known start sets the fields again.
class FormatPage : public XConfigScreen {
 protected:
  // The page opens with the editor on option 1: Esc there leaves the page.
  bool runFormat(const std::vector<int>& keys) {
    return runOn(keys, [&] { menu::editFormatPage(cfg); });
  }
  // The text starts at the blank before the value, so length counts that blank too: " European "
  // is 10 long.
  static std::string valueAt(int option, int length) {
    menu::OptionPlace at = menu::formatOptionPlace(option);
    return screenText(row(at.row), at.valueColumn, at.valueColumn + length - 1);
  }
  // Reads one column past the leading blank, on the first character of the value. Note that
  // screenAttr takes the column first, while screenText takes the row first.
  static uint8_t valueAttr(int option) {
    menu::OptionPlace at = menu::formatOptionPlace(option);
    return screenAttr(at.valueColumn + 1, row(at.row));
  }
};

TEST_F(FormatPage, FourteenOptionsAtTheirPlaces) {
  // Set beforehand, so the check after the run passes only if the page clears it.
  menu::editor.upperCase = true;
  EXPECT_FALSE(runFormat({}));
  EXPECT_FALSE(menu::editor.upperCase) << "letters are not upper-cased on this page";
  // Fourteen options fit on 13 rows because option 14 stands to the right of option 1.
  const char* lines[] = {
      "   Underline Char........  \xC4              Word Wrap Char Set....  ...",
      "   EDF Blank Line........  Off",
      "   Indent Column.........  0",
      "   Long Descriptions.....  On",
      "   Directory Only........  Off",
      "   Files Only............  Off",
      "   Show Empty Dirs.......  On",
      "   File Sort Type........  Alpha-Sort",
      "   File Status Info......  On",
      "   File Size Info........  On",
      "   File Download Count...  On",
      "   Show File Dates.......  On",
      "   Date Format...........  USA",
  };
  for (int i = 1; i <= 13; ++i) EXPECT_EQ(screenLine(row(i)), lines[i - 1]) << i;
  EXPECT_EQ(screenLine(row(14)), "");
  EXPECT_EQ(valueAttr(1), kBar) << "the editor opens on option 1";
}

TEST_F(FormatPage, TypedOptions) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    int underline, indent;
  };
  // The two Downs lead from option 1 to option 3. An indent from 1 to 70 is stored and anything
  // outside leaves the 5, while a leading $ makes the number hexadecimal, so $A gives 10. In the
  // third case Enter stores 61 and stays on option 1, so the next key replaces it and '+' (43) is
  // the final value.
  const std::vector<Case> cases = {
      {"= is stored as 61", {'=', 13, 27}, 61, 5},
      {"a small letter stays small", {'a', 27}, 196, 5},  // Esc stores the value text: unchanged
      {"Enter keeps the editor on option 1", {'=', 13, '+', 13, 27}, 43, 5},
      {"an emptied underline keeps the old one", {kCtrlY, 13, 27}, 196, 5},
      {"indent 1 is stored", {kExt, kDownKey, kExt, kDownKey, '1', 13, 27}, 196, 1},
      {"indent 70 is stored", {kExt, kDownKey, kExt, kDownKey, '7', '0', 13, 27}, 196, 70},
      {"indent 0 leaves it", {kExt, kDownKey, kExt, kDownKey, '0', 13, 27}, 196, 5},
      {"indent 71 leaves it", {kExt, kDownKey, kExt, kDownKey, '7', '1', 13, 27}, 196, 5},
      {"indent 99 leaves it", {kExt, kDownKey, kExt, kDownKey, '9', '9', 13, 27}, 196, 5},
      {"indent $A is a number", {kExt, kDownKey, kExt, kDownKey, '$', 'A', 13, 27}, 196, 10},
  };
  for (const Case& c : cases) {
    // cfg keeps what the last case stored, so both fields go back to their start values for each
    // case.
    cfg.underlineChar = 196;
    cfg.descColumn = 5;
    EXPECT_TRUE(runFormat(c.keys)) << c.what;
    EXPECT_EQ(cfg.underlineChar, c.underline) << c.what;
    EXPECT_EQ(cfg.descColumn, c.indent) << c.what;
  }
  cfg.underlineChar = 196;
  EXPECT_TRUE(runFormat({'a', 13, 27}));
  // Enter stores the small letter as typed, whereas Esc after the same key, in the table above,
  // drops it.
  EXPECT_EQ(cfg.underlineChar, 'a');
}

TEST_F(FormatPage, UpFromOptionOneIsFourteenDownIsTwo) {
  EXPECT_FALSE(runFormat({kExt, kUpKey}));
  EXPECT_EQ(valueAttr(14), kBar);
  EXPECT_EQ(valueAttr(1), kNormal);
  EXPECT_FALSE(runFormat({kExt, kDownKey}));
  EXPECT_EQ(valueAttr(2), kBar);
  EXPECT_EQ(valueAttr(1), kNormal);
  // Down from 14 is 1 again, whose editor starts at once.
  EXPECT_FALSE(runFormat({kExt, kUpKey, kExt, kDownKey, '#', 13}));
  // The character can only have arrived here if the editor of option 1 was open again without a
  // further key.
  EXPECT_EQ(cfg.underlineChar, '#');
}

TEST_F(FormatPage, SwitchesActOnEnterSpaceLeftRight) {
  struct Case {
    int option;
    // A pointer to member, so that one loop can compare a different switch in each case.
    uint8_t settings::FileSetConfig::*field;
  };
  const Case cases[] = {
      {2, &settings::FileSetConfig::blankLineAfterEdf}, {4, &settings::FileSetConfig::shortDescriptions},
      {5, &settings::FileSetConfig::dirInfoOnly},       {6, &settings::FileSetConfig::fileInfoOnly},
      {7, &settings::FileSetConfig::showEmptyDirs},     {8, &settings::FileSetConfig::sortType},
      {9, &settings::FileSetConfig::showStatus},        {10, &settings::FileSetConfig::showSizes},
      {11, &settings::FileSetConfig::showDownloads},    {12, &settings::FileSetConfig::showDates},
      {13, &settings::FileSetConfig::dateFormat},
  };
  for (const Case& c : cases) {
    // Down to the option (over option 3's editor), then each acting key once.
    std::vector<int> keys = {kExt, kDownKey};
    // The first Down reaches option 2, so option n needs n - 2 more.
    for (int i = 2; i < c.option; ++i) keys.insert(keys.end(), {kExt, kDownKey});
    for (int k : {13, 32}) {
      // Each key starts from the same settings: the copy is compared after the run and then put
      // back.
      settings::FileSetConfig before = cfg;
      keys.push_back(k);
      EXPECT_FALSE(runFormat(keys)) << c.option;
      keys.pop_back();
      EXPECT_NE(cfg.*c.field, before.*c.field) << "option " << c.option << " key " << k;
      cfg = before;
    }
    for (int scan : {kLeftKey, kRightKey}) {
      settings::FileSetConfig before = cfg;
      keys.insert(keys.end(), {kExt, scan});
      EXPECT_FALSE(runFormat(keys)) << c.option;
      // An arrow key is two codes, kExt and the scan code, so two entries come off again.
      keys.resize(keys.size() - 2);
      // The switch goes from 0 to 1 or from nonzero to 0, whether Left or Right was pressed.
      EXPECT_EQ(cfg.*c.field, before.*c.field ? 0 : 1) << "option " << c.option << " scan " << scan;
      cfg = before;
    }
  }
  EXPECT_EQ(cfg.autoDescColumn, 1) << "the page never touches autoDescColumn";
}

TEST_F(FormatPage, ShorterValueCoversTheLongerOne) {
  // Option 13: USA, European, USA again; option 4 shows On while false.
  std::vector<int> to13;
  // Twelve Downs lead from option 1 to option 13.
  for (int i = 1; i < 13; ++i) to13.insert(to13.end(), {kExt, kDownKey});
  std::vector<int> keys = to13;
  keys.push_back(' ');
  EXPECT_FALSE(runFormat(keys));
  EXPECT_EQ(valueAt(13, 10), " European ");
  keys.push_back(' ');
  // The run before left the format switched. From 0 again, the two spaces in keys go to European
  // and back to USA.
  cfg.dateFormat = 0;
  EXPECT_FALSE(runFormat(keys));
  EXPECT_EQ(cfg.dateFormat, 0);
  EXPECT_EQ(valueAt(13, 11), " USA       ");
  // " USA " fills columns 27 to 31 in the bar colour. The blanks after it cover the rest of "
  // European " in the normal colour, so the bar is no wider than the value.
  EXPECT_TRUE(attrSpan(row(13), 27, 31, kBar));
  EXPECT_TRUE(attrSpan(row(13), 32, 37, kNormal));
  // Moving away draws it normal, still covering.
  keys.insert(keys.end(), {kExt, kUpKey});
  EXPECT_FALSE(runFormat(keys));
  EXPECT_EQ(screenLine(row(13)), "   Date Format...........  USA");

  // Enter ends the edit of option 3 without moving on, so the next Down reaches option 4. Its
  // field is the opposite of its label: 1 shows as Off.
  EXPECT_FALSE(runFormat({kExt, kDownKey, kExt, kDownKey, 13, kExt, kDownKey, ' '}));
  EXPECT_EQ(cfg.shortDescriptions, 1);
  EXPECT_EQ(valueAt(4, 5), " Off ");
  EXPECT_FALSE(runFormat({kExt, kDownKey, kExt, kDownKey, 13, kExt, kDownKey, ' '}));
  EXPECT_EQ(cfg.shortDescriptions, 0);
  EXPECT_EQ(valueAt(4, 5), " On  ");
}

TEST_F(FormatPage, CharacterSetEditorAndBack) {
  // Up reaches option 14 and Enter opens the grid on character 33, which the space takes out of
  // the set. Esc closes just the grid, so the page still waits for keys and the run returns false.
  EXPECT_FALSE(runFormat({kExt, kUpKey, 13, ' ', 27}));
  EXPECT_FALSE(cfg.wrapCharSet.has(33));
  EXPECT_EQ(screenLine(row(1)), "   Underline Char........  \xC4              Word Wrap Char Set....  ...");
  EXPECT_TRUE(attrSpan(row(1), 66, 70, kBar)) << "option 14 is current after the grid";
  EXPECT_EQ(screenLine(row(2)), "   EDF Blank Line........  Off") << "the whole page is drawn again";
  EXPECT_FALSE(platform::screenImage.cursorVisible);
  // Esc on the page now leaves it.
  EXPECT_TRUE(runFormat({kExt, kUpKey, 27}));
}

TEST_F(FormatPage, EscInATypedOptionLeavesThePage) {
  EXPECT_TRUE(runFormat({kExt, kDownKey, kExt, kDownKey, '4', '4', 27}));
  // The typed 44 is dropped and the shown "0" is stored instead. That is below the lowest indent
  // of 1, so the field stays as it was.
  EXPECT_EQ(cfg.descColumn, 0) << "a cancelled edit stores the value text";
}

}  // namespace
