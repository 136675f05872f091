/*
 * Checks the title banner, the settings panel and the framed run display by drawing them into the
 * screen image and reading back text and colours. Most tests start from defaults(), change a few
 * settings, draw the panel and compare fixed columns, so a moved label or value breaks many of
 * them together. Rows and columns count from 1, and the panel takes rows 6 to 19. The wrap lists
 * are also checked directly through wrapLine, before they are cut to the width of the row.
 */
#include "screen/banner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "screen/screen_fixture.h"

using namespace screen;
using namespace testsupport;

namespace {

settings::FileSetConfig defaults() {
  // Fields not set below stay zero or empty, which the panel shows as Off, Alpha-Sort, USA or a
  // blank value.
  settings::FileSetConfig cfg{};
  cfg.fileSetName = "QUILLORY";
  cfg.maxAccess = 255;
  // All 24 attributes are allowed, so the panel's list of excluded ones is empty.
  for (unsigned i = 1; i <= 24; ++i) cfg.allowedAttributes.add(i);
  cfg.showStatus = 1;
  cfg.showSizes = 1;
  cfg.showDownloads = 0;
  cfg.showDates = 1;
  // The panel shows the opposite of this field: 0 here appears as Long Descriptions On.
  cfg.shortDescriptions = 0;
  cfg.descColumn = 32;
  cfg.underlineChar = 0xC4;
  // Puts all 95 low codes in the set and leaves the high codes out, so both wrap lists come out
  // empty.
  for (unsigned c = 33; c <= 127; ++c) cfg.wrapCharSet.add(c);
  // Year, month, day and weekday; the weekday is given, not worked out here, with 1 shown as
  // Monday and 6 as Saturday.
  cfg.oldestDate.set({1993, 7, 5, 1});
  cfg.newestDate.set({1994, 1, 1, 6});
  return cfg;
}

// Label then value, laid out as the panel does it.
std::string pad(const std::string& s, size_t width, char fill = ' ') {
  // s must not be longer than width: the subtraction is unsigned and would wrap to a huge count.
  return s + std::string(width - s.size(), fill);
}

class Banner : public ScreenTest {};

TEST_F(Banner, ProgramNameIsCentredOnRow3InFrameColour) {
  // Filling the screen with x first shows which rows the banner clears, 1 to 4, and that row 5 is
  // left alone.
  fillScreenImage('x', 0x70);
  drawTitleBanner();
  EXPECT_EQ(screenText(1), std::string(80, ' '));
  EXPECT_EQ(screenText(2), std::string(80, ' '));
  EXPECT_EQ(screenText(3, 1, 31), std::string(31, ' '));
  // The title has 17 characters, so 63 of the 80 columns are left over; 31 go before it and it
  // starts in column 32.
  EXPECT_EQ(screenText(3, 32, 48), "Quillory v0.99.9\xE1");
  EXPECT_EQ(screenText(4), std::string(80, ' '));
  for (int r = 1; r <= 2; ++r) EXPECT_TRUE(attrSpan(r, 1, 80, kFrame));
  EXPECT_TRUE(attrSpan(3, 1, 48, kFrame));
  EXPECT_TRUE(attrSpan(4, 1, 80, kFrame));
  EXPECT_EQ(imageCursorColumn(), 1);
  EXPECT_EQ(imageCursorRow(), 5);
  EXPECT_EQ(screenText(5), std::string(80, 'x'));
}

TEST_F(Banner, SettingsPanelWithDefaults) {
  drawSettingsPanel(defaults());
  // Padding to 41 puts the right-hand label in column 42. Left-hand values start in column 29 and
  // right-hand ones in 65. The date row is padded with dots to column 63 instead.
  const std::string rows[14] = {
      pad("     File Set.............. QUILLORY", 41) + "Output................ CRT/Redirected",
      pad("     Max file access....... 255", 41) + "Exclude Attributes....",
      pad("     On-Line Status........ On", 41) + "File Sizes............ On",
      pad("     Times D/Led........... Off", 41) + "File Dates............ On",
      pad("     Long Descriptions..... On", 41) + "Description Column.... 32",
      pad("     File Info Only........ Off", 41) + "Directory Info Only... Off",
      pad("     Show Empty Dirs....... Off", 41) + "Sort Type............. Alpha-Sort",
      pad("     Underline character... \xC4", 41) + "Blank Line After EDF.. Off",
      "     Include Dirs List Name.",
      "     Exclude Dirs List Name.",
      "     No Wrap Low...",
      "     Wrap Hi.......",
      pad("     Oldest Files.... Monday, July 5, 1993 Date Format", 63, '.') + " USA",
      "     Newest Files.... Saturday, January 1, 1994",
  };
  for (int n = 1; n <= 14; ++n) EXPECT_EQ(screenLine(5 + n), rows[n - 1]) << "panel row " << n;
  // Labels in normalColor, values in valueColor.
  EXPECT_TRUE(attrSpan(6, 6, 28, kNormal));
  EXPECT_TRUE(attrSpan(6, 29, 36, kValue));
  EXPECT_TRUE(attrSpan(6, 42, 64, kNormal));
  EXPECT_TRUE(attrSpan(6, 65, 78, kValue));
  EXPECT_TRUE(attrSpan(16, 6, 20, kNormal));
  EXPECT_TRUE(attrSpan(18, 6, 22, kNormal));
  EXPECT_TRUE(attrSpan(18, 23, 42, kValue));   // "Monday, July 5, 1993"
  EXPECT_TRUE(attrSpan(18, 43, 63, kNormal));  // " Date Format" and the dots
  EXPECT_TRUE(attrSpan(18, 64, 67, kValue));
}

// Bytes other than 0 and 1, from a file set written elsewhere, show as 1.
TEST_F(Banner, AnyNonZeroSortTypeAndDateFormatShowAsDateSortAndEuropean) {
  settings::FileSetConfig cfg = defaults();
  cfg.sortType = 2;
  cfg.dateFormat = 2;
  drawSettingsPanel(cfg);
  EXPECT_EQ(screenText(12, 65, 74), "Date-Sort ");
  // This date is one character shorter than the American form, so ten dots instead of nine keep
  // the format name in column 65.
  EXPECT_EQ(screenLine(18), "     Oldest Files.... Monday, 5 July 1993 Date Format.......... European");
}

TEST_F(Banner, DatesDayFirstAndEuropean) {
  settings::FileSetConfig cfg = defaults();
  cfg.dateFormat = 1;
  drawSettingsPanel(cfg);
  EXPECT_EQ(screenLine(18), "     Oldest Files.... Monday, 5 July 1993 Date Format.......... European");
  EXPECT_EQ(screenText(18, 64, 72), " European");
  EXPECT_EQ(screenLine(19), "     Newest Files.... Saturday, 1 January 1994");
  // A date text reaching past column 64 gets no dots.
  cfg.oldestDate.set({1993, 9, 29, 3});
  cfg.dateFormat = 0;
  drawSettingsPanel(cfg);
  // The 22 columns before the date, its 29 characters and the 12 of " Date Format" come to 63, so
  // there is no room for dots, yet USA still starts in column 65.
  EXPECT_EQ(screenText(18, 23, 64), "Wednesday, September 29, 1993 Date Format ");
  EXPECT_EQ(screenText(18, 65, 67), "USA");
}

TEST_F(Banner, ValueRules) {
  settings::FileSetConfig cfg = defaults();
  cfg.outputFileName = "C:\\LISTS\\ALLFILES.TXT";
  // Attribute numbers stand for letters, 1 for A and 3 for C, and the panel lists those taken out
  // of the set.
  cfg.allowedAttributes.remove(1);
  cfg.allowedAttributes.remove(3);
  // 31 is the last code shown as None; 32 below is drawn as itself.
  cfg.underlineChar = 31;
  cfg.shortDescriptions = 1;
  cfg.sortType = 1;
  drawSettingsPanel(cfg);
  // Only the name is shown, without drive and directories.
  EXPECT_EQ(screenText(6, 65, 77), "ALLFILES.TXT ");
  EXPECT_EQ(screenText(7, 65, 67), "AC ");
  EXPECT_EQ(screenText(13, 29, 33), "None ");
  EXPECT_EQ(screenText(10, 29, 31), "Off");
  EXPECT_EQ(screenText(12, 65, 74), "Date-Sort ");
  cfg.underlineChar = 32;
  resetScreen();
  drawSettingsPanel(cfg);
  EXPECT_EQ(screenText(13, 29, 29), " ");
  // A blank looks the same whether drawn or not, so the colour proves that the space was written.
  // This helper takes the column first, unlike screenText.
  EXPECT_EQ(screenAttr(29, 13), state.palette.valueColor);
}

TEST_F(Banner, WrapListsShowTheShorterSide) {
  settings::FileSetConfig cfg = defaults();
  // The second argument picks the range: false for codes 33 to 127, true for those from 128 up.
  WrapLine low = wrapLine(cfg, false);
  WrapLine high = wrapLine(cfg, true);
  EXPECT_EQ(low.label, "No Wrap Low... ");
  EXPECT_EQ(low.list, "");
  EXPECT_EQ(high.label, "Wrap Hi....... ");
  EXPECT_EQ(high.list, "");

  for (unsigned c = 33; c <= 127; ++c) cfg.wrapCharSet.remove(c);
  std::string first47;
  // 47 of the 95 low codes are in the set and 48 are not, so the list shows the ones that wrap.
  for (unsigned c = 33; c < 33 + 47; ++c) {
    cfg.wrapCharSet.add(c);
    first47 += static_cast<char>(c);
  }
  low = wrapLine(cfg, false);
  EXPECT_EQ(low.label, "Wrap Low...... ");
  EXPECT_EQ(low.list, first47);
  cfg.wrapCharSet.add(33 + 47);  // 48 of 95: a tie or more shows the others
  std::string other47;
  for (unsigned c = 33 + 48; c <= 127; ++c) other47 += static_cast<char>(c);
  low = wrapLine(cfg, false);
  EXPECT_EQ(low.label, "No Wrap Low... ");
  EXPECT_EQ(low.list, other47);

  // 127 high codes: 61 in the set give "Wrap Hi" with 61, cut to 56 + "...".
  std::string in61;
  // 61 codes in the set against 66 outside, so the members are the shorter side.
  for (unsigned c = 128; c < 128 + 61; ++c) {
    cfg.wrapCharSet.add(c);
    in61 += static_cast<char>(c);
  }
  high = wrapLine(cfg, true);
  EXPECT_EQ(high.label, "Wrap Hi....... ");
  EXPECT_EQ(high.list, in61.substr(0, 56) + "...");
  drawSettingsPanel(cfg);
  EXPECT_EQ(screenText(17, 6, 20), "Wrap Hi....... ");
  // 56 characters and three dots make 59, which fill columns 21 to 79 and leave column 80 free.
  EXPECT_EQ(screenText(17, 21, 79), in61.substr(0, 56) + "...");
  EXPECT_TRUE(attrSpan(17, 21, 79, kValue));
}

TEST_F(Banner, MissingListFilesShowInWarningColour) {
  // The object's address goes into the name to keep runs at the same time apart.
  auto dir = std::filesystem::temp_directory_path() / ("qbn" + std::to_string(std::hash<const void*>{}(this) % 100000));
  std::filesystem::create_directories(dir);
  std::string present = (dir / "INCLUDE.LST").string();
  std::FILE* f = std::fopen(present.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("FILES\n", f);
  std::fclose(f);
  settings::FileSetConfig cfg = defaults();
  cfg.includeListName = present;
  cfg.excludeListName = (dir / "NOSUCH.LST").string();
  drawSettingsPanel(cfg);
  EXPECT_EQ(screenText(14, 6, 29), "Include Dirs List Name. ");
  // List names start in column 30, so this comparison needs a temporary path of at most 51
  // characters.
  EXPECT_EQ(screenText(14, 30, 29 + static_cast<int>(present.size())), present);
  EXPECT_TRUE(attrSpan(14, 30, 29 + static_cast<int>(present.size()), kValue));
  EXPECT_TRUE(attrSpan(15, 30, 29 + static_cast<int>(cfg.excludeListName.size()), kWarning));
  // An empty name counts as missing too.
  cfg.excludeListName = "";
  EXPECT_EQ(platform::findFile(""), 2) << "an empty name must not find a file";
  std::filesystem::remove_all(dir);
}

TEST_F(Banner, LongValuesStayOnTheirRow) {
  settings::FileSetConfig cfg = defaults();
  cfg.includeListName = std::string(78, 'I');
  cfg.outputFileName = "/srv/lists/allfiles-of-the-whole-week.txt";
  drawSettingsPanel(cfg);
  // 78 characters are cut to the 51 that fit in columns 30 to 80; the blank start of row 15 shows
  // that the rest did not run on.
  EXPECT_EQ(screenText(14, 30, 80), std::string(51, 'I'));
  EXPECT_EQ(screenText(15, 1, 5), "     ");
  // The directory is dropped first, then the name is cut to the 16 columns from 65 to 80.
  EXPECT_EQ(screenText(6, 65, 80), "allfiles-of-the-");
  EXPECT_EQ(screenText(7, 1, 5), "     ");
}

TEST_F(Banner, RunDisplayFramesBothPanels) {
  drawRunDisplay(defaults());
  EXPECT_EQ(screenText(3, 32, 48), "Quillory v0.99.9\xE1");
  EXPECT_EQ(screenText(5, 4, 12), "Settings ");
  EXPECT_TRUE(attrSpan(5, 4, 12, kValue));
  // Both frame lines end in column 76 whatever their title: 9 characters and 64 line characters
  // here, 7 and 66 for Status.
  EXPECT_EQ(screenText(5, 13, 76), std::string(64, '\xC4'));
  EXPECT_TRUE(attrSpan(5, 13, 76, kFrame));
  EXPECT_EQ(screenText(6, 6, 28), "File Set.............. ");
  EXPECT_EQ(screenText(20, 4, 10), "Status ");
  EXPECT_EQ(screenText(20, 11, 76), std::string(66, '\xC4'));
  // The cursor is left just after the Status line, the last thing drawn.
  EXPECT_EQ(imageCursorColumn(), 77);
  EXPECT_EQ(imageCursorRow(), 20);
}

}  // namespace
