#include "settings/settingtable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

using namespace settings;

TEST(ValueTexts, ShowTheSettingWords) {
  EXPECT_EQ(onOffText(1), "On");
  EXPECT_EQ(onOffText(7), "On");
  EXPECT_EQ(onOffText(0), "Off");
  EXPECT_EQ(offOnText(0), "On");
  EXPECT_EQ(offOnText(1), "Off");
  EXPECT_EQ(sortTypeText(0), "Alpha-Sort");
  EXPECT_EQ(sortTypeText(1), "Date-Sort");
  EXPECT_EQ(dateFormatText(0), "USA");
  EXPECT_EQ(dateFormatText(1), "European");
  // Any non-zero byte counts as on, so toggling 5 gives 0. The next toggle gives 1, which leaves
  // an odd stored value behind for good.
  uint8_t b = 5;
  toggleFlag(b);
  EXPECT_EQ(b, 0);
  toggleFlag(b);
  EXPECT_EQ(b, 1);
}

// A value typed for a setting is read by the row's parser, and a number
// only within the row's range where it is typed: a row whose value can be
// typed without either would take nothing or anything.
TEST(SettingTable, TypedSettingsNameTheirParserAndRanges) {
  for (const Setting& s : settingTable()) {
    SCOPED_TRACE(s.formatLabel ? s.formatLabel : s.togglesPage);
    const bool typed = s.option != 0 || isTyped(s.kind) || s.kind == SettingKind::characterSet;
    EXPECT_EQ(s.parser != ValueParser::none, typed);
    if (s.parser == ValueParser::number) {
      EXPECT_LT(s.commandLineRange.least, s.commandLineRange.most);
      EXPECT_LT(s.xconfigRange.least, s.xconfigRange.most);
      EXPECT_GE(s.xconfigRange.least, 0);
      EXPECT_LE(s.commandLineRange.most, 255) << "a byte of the record";
      EXPECT_LE(s.xconfigRange.most, 255) << "a byte of the record";
    }
  }
}

// One entry per letter, option and panel cell: a second entry would leave
// one of them unreachable or drawn over.
TEST(SettingTable, EveryLetterOptionAndPanelCellOnce) {
  std::set<char> letters;
  std::set<int> options;
  std::set<std::pair<int, int>> cells;
  std::set<char> optionLetters;
  for (const Setting& s : settingTable()) {
    SCOPED_TRACE(s.formatLabel ? s.formatLabel : s.togglesPage);
    if (s.toggle) {
      EXPECT_TRUE(letters.insert(s.toggle).second) << "toggle " << s.toggle;
      EXPECT_NE(s.togglesPage, nullptr);
      EXPECT_NE(s.usage, nullptr);
      // Addresses are compared, not contents: the lookup has to return the table's own entry,
      // never an equal copy.
      EXPECT_EQ(settingOfToggle(s.toggle), &s);
    }
    if (s.formatOption) {
      EXPECT_TRUE(options.insert(s.formatOption).second) << "option " << s.formatOption;
      // An ASSERT, because the next line builds a std::string from the label and that must not
      // happen with a null pointer.
      ASSERT_NE(s.formatLabel, nullptr);
      EXPECT_EQ(std::string(s.formatLabel).size(), 23u) << "the page's values start in one column";
      EXPECT_EQ(&formatSetting(s.formatOption), &s);
    }
    if (s.panel.label && s.panel.column) {
      EXPECT_TRUE(cells.insert({s.panel.column, s.panel.row}).second) << s.panel.label;
      EXPECT_EQ(std::string(s.panel.label).size(), 23u) << s.panel.label;
    }
    if (s.option) {
      EXPECT_TRUE(optionLetters.insert(s.option).second) << "option -" << s.option << ":";
      EXPECT_NE(s.optionUsage, nullptr);
      EXPECT_EQ(settingOfOption(s.option), &s);
      EXPECT_TRUE(isTyped(s.kind) || s.kind == SettingKind::characterSet) << "the command line reads a value";
    }
    if (isSwitch(s.kind) || isTyped(s.kind)) {
      ASSERT_NE(s.field, nullptr) << "a switch or typed setting is a byte of the record";
      EXPECT_EQ(settingOfField(s.field), &s);
    }
  }
  // A std::set runs in ascending order, so this string is sorted with the digit first, and the
  // order of the table does not matter.
  EXPECT_EQ(std::string(letters.begin(), letters.end()), "1BDEFORSUWYZ");
  // N, R and A are options of their own (file set, dates, attributes).
  EXPECT_EQ(std::string(optionLetters.begin(), optionLetters.end()), "EUW");
  EXPECT_EQ(settingOfOption('N'), nullptr);
  EXPECT_EQ(settingOfOption('R'), nullptr);
  EXPECT_EQ(settingOfOption('A'), nullptr);
  // Fourteen different numbers with 1 as the smallest and 14 as the largest leave no gap, so each
  // option from 1 to 14 exists.
  EXPECT_EQ(options.size(), 14u);
  EXPECT_EQ(*options.begin(), 1);
  EXPECT_EQ(*options.rbegin(), 14);
  EXPECT_EQ(settingOfToggle('A'), nullptr);
  // 0 stands for "no toggle letter" in an entry, so looking it up must not find an entry that has
  // none.
  EXPECT_EQ(settingOfToggle(0), nullptr);
}

// A stored byte other than 0 and 1 (a file set written elsewhere): the
// walk and the typed dates take only 1, the texts any non-zero byte.
TEST(SettingTable, TheTwoReadingsOfSortTypeAndDateFormat) {
  FileSetConfig c{};
  for (uint8_t v : {0, 1, 2, 255}) {
    SCOPED_TRACE(static_cast<int>(v));
    c.sortType = v;
    c.dateFormat = v;
    EXPECT_EQ(walksByDate(c), v == 1);
    EXPECT_EQ(sortTypeText(c.sortType), v ? "Date-Sort" : "Alpha-Sort");
    EXPECT_EQ(datesDayFirst(c), v != 0);
    EXPECT_EQ(typedDatesDayFirst(c), v == 1);
    EXPECT_EQ(dateFormatText(c.dateFormat), v ? "European" : "USA");
  }
}

TEST(SettingTable, ValueTextsOfTheFormatOptionsAndThePanel) {
  FileSetConfig c{};
  c.underlineChar = 31;
  c.descColumn = 39;
  c.shortDescriptions = 1;
  c.showSizes = 1;
  // 31 and 32 lie on either side of the panel's limit: the format text gives the raw character at
  // 31, while the panel already says "None".
  const Setting& underline = formatSetting(1);
  EXPECT_EQ(formatValueText(underline, c), std::string(1, '\x1F')) << "the editor starts from the character";
  EXPECT_EQ(panelValueText(underline, c), "None") << "below 32 there is no underline line";
  c.underlineChar = 32;
  EXPECT_EQ(panelValueText(underline, c), " ");
  EXPECT_EQ(formatValueText(formatSetting(3), c), "39");
  EXPECT_EQ(formatValueText(formatSetting(4), c), "Off") << "Long Descriptions is off while short ones are on";
  EXPECT_EQ(formatValueText(formatSetting(10), c), "On");
  EXPECT_EQ(formatValueText(formatSetting(14), c), "...");
}

// Each page's rows are the table's rows of that page, in order, and every
// row is on one page: a row split off the wrong page would be edited there
// or nowhere. Each row names what its parser needs.
TEST(RecordFieldTable, PagesHoldTheirRowsAndEachRowItsField) {
  size_t rows = 0;
  for (FieldPage page : {FieldPage::pathsAndNames, FieldPage::limiters}) {
    for (const RecordField& f : fieldsOfPage(page)) {
      SCOPED_TRACE(f.xconfigLabel);
      EXPECT_EQ(f.page, page);
      EXPECT_GT(f.width, 0);
      EXPECT_EQ(f.name != nullptr, f.parser == FieldParser::namePart);
      EXPECT_EQ(f.extension != nullptr, f.parser == FieldParser::namePart);
      EXPECT_EQ(f.path != nullptr, f.parser == FieldParser::path);
      ++rows;
    }
  }
  EXPECT_EQ(rows, recordFieldTable().size());
  EXPECT_EQ(fieldsOfPage(FieldPage::pathsAndNames).size(), 9u);
  EXPECT_EQ(accessLevelField().parser, FieldParser::accessLevel);
  // The command line takes 1..255 as a level (a 0 is none); X-Config holds
  // any number it is given to what the record's level may be.
  EXPECT_EQ(accessLevelField().commandLineRange.least, 1);
  EXPECT_EQ(accessLevelField().commandLineRange.most, 255);
  EXPECT_EQ(accessLevelField().xconfigRange.least, 0);
  EXPECT_EQ(accessLevelField().xconfigRange.most, 255);
}

}  // namespace

// The help texts of every toggle and option, in the order of the help
// texts: pinned here once. The TOGGLES page and --help are tested for
// where they put them, taking the texts from the table.
TEST(SettingTable, TheHelpTextsOfTheTogglesAndOptions) {
  const struct {
    char toggle;
    const char* togglesPage;
    const char* usage;
  } toggles[] = {
      {'1', "Long / Short file descriptions.", "long/short descriptions"},
      {'B', "Add / Don't add blank line after extended file descriptions.", "blank line after extended descriptions"},
      {'Y', "Show / Don't show  Empty directories.", "show empty areas"},
      {'F', "Show / Don't show directory info (turn off for FILES.BBS).", "directory info off"},
      {'O', "Show / Don't show file listings (turn off for dir info only).", "file listings off"},
      {'S', "Show / Don't show file status flags for files in listing.", "status flags"},
      {'Z', "Show / Don't show file sizes of listed files.", "sizes"},
      {'U', "Show / Don't show the number of times a file has been downloaded.", "download counts"},
      {'D', "Show / Don't show file dates for files in list.", "dates"},
      {'E', "Use USA / European date format.", "USA/European dates"},
      {'R', "Alpha-Sort / Date-Sort of listed files.", "alpha/date sort"},
      {'W', "Write (save) runtime config.", "save the settings as the file set"},
  };
  size_t next = 0;
  for (const Setting& s : settingTable()) {
    if (!s.toggle) continue;
    ASSERT_LT(next, std::size(toggles)) << "toggle " << s.toggle;
    SCOPED_TRACE(s.toggle);
    EXPECT_EQ(s.toggle, toggles[next].toggle);
    EXPECT_STREQ(s.togglesPage, toggles[next].togglesPage);
    EXPECT_STREQ(s.usage, toggles[next].usage);
    ++next;
  }
  EXPECT_EQ(next, std::size(toggles));

  const struct {
    char option;
    const char* optionUsage;
  } options[] = {
      {'U', "X          underline character of the column key (a character or code)"},
      {'W', "NN         column of extended descriptions (0..75, 0 = worked out)"},
      {'E', "CHARS      flip the characters' membership of the wrap set"},
  };
  for (const auto& o : options) {
    SCOPED_TRACE(o.option);
    const Setting* s = settingOfOption(o.option);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->optionUsage, o.optionUsage);
  }
}
