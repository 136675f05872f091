/*
 * Draws the status lines on a test screen and compares the rows as text and as spans of colour
 * attributes. Rows and columns count from 1, so substr(29) of a line begins at column 30. Most of
 * the tests draw over something already on the row, because the risk lies in what is left behind
 * or wrongly skipped: remains of longer values, a repeated line that is not redrawn, or long names
 * running into other rows.
 */
#include "generator/status.h"

#include <gtest/gtest.h>

#include <string>

#include "setup/screen_fixture.h"

using namespace generator;
using namespace testsupport;

namespace {

class StatusLines : public ScreenTest {};

int64_t fixedFreeMemory() { return 123456; }

TEST_F(StatusLines, LabelsAndValuesAtTheirColumns) {
  // A fixed answer makes the number shown on row 23 predictable.
  platform::services.largestFreeBlock = fixedFreeMemory;
  showAreaNumber(7);
  showFilesListed(1234);
  showCacheUsed(65000);
  showFreeMemory("UPLOADS");
  // An empty name is shown as "CRT/Redirected".
  showCreatingFile("");

  EXPECT_EQ(screenLine(21), "       Processing Directory #: 7                      Processed Files: 1234");
  EXPECT_TRUE(attrSpan(21, 8, 30, kAccent));
  // The label starts in column 8 and has 23 characters, so it ends in column 30 and the value
  // follows in column 32 after one blank.
  EXPECT_TRUE(attrSpan(21, 32, 32, kValue));
  EXPECT_TRUE(attrSpan(21, 55, 70, kAccent));
  EXPECT_TRUE(attrSpan(21, 72, 80, kValue));  // the value, then the cleared rest
  EXPECT_EQ(screenLine(22), "       Cache Used: 65000");
  EXPECT_TRUE(attrSpan(22, 8, 18, kAccent));
  EXPECT_TRUE(attrSpan(22, 20, 24, kValue));
  EXPECT_EQ(screenLine(23), "       Free Memory: 123456   Processing: UPLOADS");
  EXPECT_TRUE(attrSpan(23, 8, 20, kAccent));
  EXPECT_TRUE(attrSpan(23, 21, 26, kValue));
  EXPECT_TRUE(attrSpan(23, 30, 41, kAccent));
  EXPECT_TRUE(attrSpan(23, 42, 48, kValue));
  EXPECT_EQ(screenLine(24), "                        Creating File:   CRT/Redirected");
  EXPECT_TRUE(attrSpan(24, 25, 39, kAccent));
  EXPECT_TRUE(attrSpan(24, 42, 55, kValue));
}

TEST_F(StatusLines, ShorterValuesLeaveNoTrace) {
  showBuilding("A_VERY_LONG_AREA");
  showBuilding("DOCS");
  EXPECT_EQ(screenLine(23), "                             Building:   DOCS");
  showFreeMemory("LONGNAME");
  showBuilding("X");
  // Only column 30 onwards is compared: showFreeMemory has written to the left of it, and this
  // test does not fix the number shown there.
  EXPECT_EQ(screenLine(23).substr(29), "Building:   X");  // "Processing: " is gone
  showFilesListed(100000);
  showFilesListed(9);
  // Nine columns are read, so the single digit must be followed by eight blanks where 100000
  // stood.
  EXPECT_EQ(screenText(21, 72, 80), "9        ");
  showCacheUsed(40000);
  showCacheUsed(12);
  EXPECT_EQ(screenLine(22), "       Cache Used: 12");
}

// showBuilding is called for every file; the same name on an untouched row
// is not drawn again, but anything that changed the row brings it back.
TEST_F(StatusLines, RepeatedBuildingLineIsRedrawnWhenTheRowChanged) {
  showBuilding("UPLOADS");
  const std::string drawn = screenLine(23);
  showBuilding("UPLOADS");
  EXPECT_EQ(screenLine(23), drawn);
  showFreeMemory("UPLOADS");
  showBuilding("UPLOADS");
  EXPECT_EQ(screenLine(23).substr(29), drawn.substr(29));  // "Processing: " is gone again
  setup::fullScreen();
  setup::gotoXY(45, 23);
  // The junk covers columns 45 to 48, the last four letters of the name, so a skipped redraw would
  // leave "UPLjunk".
  setup::writeText("junk");
  showBuilding("UPLOADS");
  EXPECT_EQ(screenLine(23).substr(29), drawn.substr(29));
  EXPECT_TRUE(attrSpan(23, 42, 48, kValue));
  // The cursor and colour are left as the drawing leaves them.
  setup::writeText("!");
  // The mark lands in column 49 only if the cursor still stands right behind the name, which fills
  // columns 42 to 48.
  EXPECT_EQ(screenLine(23).substr(41, 8), "UPLOADS!");
}

TEST_F(StatusLines, AlternatingLinesAndANewPaletteAreDrawnInFull) {
  platform::services.largestFreeBlock = fixedFreeMemory;
  for (int i = 0; i < 3; ++i) {
    showBuilding("GAMES");
    EXPECT_EQ(screenLine(23).substr(29), "Building:   GAMES");
    showFreeMemory("GAMES");
    EXPECT_EQ(screenLine(23), "       Free Memory: 123456   Processing: GAMES");
  }
  showBuilding("GAMES");
  uint8_t colours[8] = {0x07, 0x70, 0x2A, 0x07, 0x3B, 0x0C, 0x0F, 0x07};
  setup::setPaletteFromHost(colours);
  // Name and row are as they were and only the colours differ, so skipping the redraw on an equal
  // name alone would keep the old attributes.
  showBuilding("GAMES");
  EXPECT_TRUE(attrSpan(23, 30, 39, 0x3B));
  EXPECT_TRUE(attrSpan(23, 42, 46, 0x2A));
}

TEST_F(StatusLines, FlushingBlinksInWarningColourAndGoesAway) {
  showFlushing(64000);
  EXPECT_EQ(screenText(22, 55, 76), "Flushing Cache to Disk");
  // Bit 7 of a text-mode attribute is the blink bit, so the exclusive-or turns blinking on and
  // leaves the colours alone.
  EXPECT_TRUE(attrSpan(22, 55, 76, static_cast<uint8_t>(kWarning ^ 0x80)));
  EXPECT_EQ(screenText(22, 8, 24), "Cache Used: 64000");
  endFlushing();
  showCacheUsed(3);
  EXPECT_EQ(screenLine(22), "       Cache Used: 3");
  // Called again with no message on the row, it still ends with the cursor in column 1 of row 22.
  endFlushing();
  EXPECT_EQ(imageCursorColumn(), 1);
  EXPECT_EQ(imageCursorRow(), 22);
}

TEST_F(StatusLines, LongNamesNeverSpillIntoOtherRows) {
  showCreatingFile("");
  showBuilding(std::string(60, 'N'));
  // Columns 42 to 80 hold 39 characters, so the name of 60 is cut there and the label on row 24
  // stays whole.
  EXPECT_EQ(screenText(23, 42, 80), std::string(39, 'N'));
  EXPECT_EQ(screenText(24, 25, 39), "Creating File: ");
  // An output path running past row 24 continues on row 25 but never
  // scrolls the screen.
  setup::gotoXY(1, 1);
  setup::writeText("top");
  showCreatingFile(std::string(200, 'P'));
  EXPECT_EQ(screenText(1, 1, 3), "top");
  EXPECT_EQ(screenText(24, 42, 80), std::string(39, 'P'));
  // Row 24 takes 39 of the 200 letters and row 25 at least the next 79. A scroll would have moved
  // "top" off row 1.
  EXPECT_EQ(screenText(25, 1, 79), std::string(79, 'P'));
}

TEST_F(StatusLines, FollowTheStatusPanelRow) {
  setup::screen.statusPanelRow = 10;
  showAreaNumber(3);
  EXPECT_EQ(screenText(11, 8, 32), "Processing Directory #: 3");
}

}  // namespace
