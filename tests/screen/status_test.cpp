/*
 * Draws the status rows, 21 to 24, and compares their text and colours with what is expected. Some
 * rows go through a StatusRows object, which lives for one pass and may put painting off; others
 * are drawn by free functions. Reading the raw image therefore needs settleScreen first, unless a
 * test wants to see that nothing is painted yet. A seeded random run, played once with immediate
 * and once with late painting, checks that both give the same screen.
 */
#include "screen/status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/video.h"
#include "screen/screen_fixture.h"

using namespace screen;
using namespace testsupport;

namespace {

class StatusLines : public ScreenTest {
 protected:
  StatusRows rows;  // the status rows of the pass being shown
};

int64_t fixedFreeMemory() { return 123456; }

TEST_F(StatusLines, LabelsAndValuesAtTheirColumns) {
  platform::services.largestFreeBlock = fixedFreeMemory;
  showAreaNumber(7);
  rows.showFilesListed(1234);
  showCacheUsed(65000);
  rows.showAreaAndFreeMemory("UPLOADS");
  // An empty name is shown as CRT/Redirected, in the value colour.
  showCreatingFile("");

  EXPECT_EQ(screenLine(21), "       Processing Directory #: 7                      Processed Files: 1234");
  EXPECT_TRUE(attrSpan(21, 8, 30, kAccent));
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
  rows.showBuilding("A_VERY_LONG_AREA");
  rows.showBuilding("DOCS");
  // "Building:" is padded to the 12 cells of "Processing: ", so from column 30 on either label
  // puts the name in column 42. Index 29 in the checks below is column 30.
  EXPECT_EQ(screenLine(23), "                             Building:   DOCS");
  rows.showAreaAndFreeMemory("LONGNAME");
  rows.showBuilding("X");
  EXPECT_EQ(screenLine(23).substr(29), "Building:   X");  // "Processing: " is gone
  rows.showFilesListed(100000);
  rows.showFilesListed(9);
  EXPECT_EQ(screenText(21, 72, 80), "9        ");
  showCacheUsed(40000);
  showCacheUsed(12);
  EXPECT_EQ(screenLine(22), "       Cache Used: 12");
}

// showBuilding is called for every file with the same name; anything that
// changed the row in between is covered again.
TEST_F(StatusLines, RepeatedBuildingLineIsRedrawnWhenTheRowChanged) {
  rows.showBuilding("UPLOADS");
  const std::string drawn = screenLine(23);
  rows.showBuilding("UPLOADS");
  EXPECT_EQ(screenLine(23), drawn);
  rows.showAreaAndFreeMemory("UPLOADS");
  rows.showBuilding("UPLOADS");
  EXPECT_EQ(screenLine(23).substr(29), drawn.substr(29));  // "Processing: " is gone again
  // gotoXY counts from the window, so the full screen is selected first; column 45 then hits the
  // fourth letter of UPLOADS. The next call repeats the last name and must still repaint.
  screen::fullScreen();
  screen::gotoXY(45, 23);
  screen::writeText("junk");
  rows.showBuilding("UPLOADS");
  EXPECT_EQ(screenLine(23).substr(29), drawn.substr(29));
  EXPECT_TRUE(attrSpan(23, 42, 48, kValue));
  // The cursor and colour are left as the drawing leaves them.
  screen::writeText("!");
  // Index 41 is column 42: the name fills 42 to 48 and the "!" must land in 49, directly behind
  // it.
  EXPECT_EQ(screenLine(23).substr(41, 8), "UPLOADS!");
}

TEST_F(StatusLines, AlternatingLinesAndANewPaletteAreDrawnInFull) {
  platform::services.largestFreeBlock = fixedFreeMemory;
  for (int i = 0; i < 3; ++i) {
    rows.showBuilding("GAMES");
    EXPECT_EQ(screenLine(23).substr(29), "Building:   GAMES");
    rows.showAreaAndFreeMemory("GAMES");
    EXPECT_EQ(screenLine(23), "       Free Memory: 123456   Processing: GAMES");
  }
  rows.showBuilding("GAMES");
  // Only the colours change from here on, so a repeat judged by the name alone would leave the old
  // attributes on the row.
  uint8_t colours[8] = {0x07, 0x70, 0x2A, 0x07, 0x3B, 0x0C, 0x0F, 0x07};
  screen::setPaletteFromHost(colours);
  rows.showBuilding("GAMES");
  EXPECT_TRUE(attrSpan(23, 30, 39, 0x3B));
  EXPECT_TRUE(attrSpan(23, 42, 46, 0x2A));
}

TEST_F(StatusLines, FlushingBlinksInWarningColourAndGoesAway) {
  showFlushing(64000);
  EXPECT_EQ(screenText(22, 55, 76), "Flushing Cache to Disk");
  // 0x1C ^ 0x80 = 0x9C, the warning colour with the blink bit set.
  EXPECT_TRUE(attrSpan(22, 55, 76, static_cast<uint8_t>(kWarning ^ 0x80)));
  EXPECT_EQ(screenText(22, 8, 24), "Cache Used: 64000");
  endFlushing();
  showCacheUsed(3);
  EXPECT_EQ(screenLine(22), "       Cache Used: 3");
  endFlushing();
  EXPECT_EQ(imageCursorColumn(), 1);
  EXPECT_EQ(imageCursorRow(), 22);
}

TEST_F(StatusLines, LongNamesNeverSpillIntoOtherRows) {
  showCreatingFile("");
  // From column 42 there is room for 39 of the 60 letters; the other 21 are dropped, not wrapped
  // into row 24.
  rows.showBuilding(std::string(60, 'N'));
  EXPECT_EQ(screenText(23, 42, 80), std::string(39, 'N'));
  EXPECT_EQ(screenText(24, 25, 39), "Creating File: ");
  // An output path running past row 24 continues on row 25 but never
  // scrolls the screen.
  screen::gotoXY(1, 1);
  screen::writeText("top");
  showCreatingFile(std::string(200, 'P'));
  EXPECT_EQ(screenText(1, 1, 3), "top");
  EXPECT_EQ(screenText(24, 42, 80), std::string(39, 'P'));
  EXPECT_EQ(screenText(25, 1, 79), std::string(79, 'P'));
}

// The rows drawn for every file are painted late. Whatever else draws in
// between, the screen (cells, cursor, colour, window) is at every moment it
// is looked at what painting each call at once would have made of it.
struct ScreenSnapshot {
  // Characters fill the first half and attributes the second, so a difference in colour alone
  // makes two snapshots unequal.
  std::vector<uint8_t> cells;
  int cursorColumn, cursorRow, attribute, left, top, right, bottom;
  bool operator==(const ScreenSnapshot&) const = default;
};

ScreenSnapshot takeSnapshot() {
  // Waiting drawing must be painted first, or the raw copies below would miss it.
  screen::settleScreen();
  ScreenSnapshot s;
  constexpr size_t kPlane = sizeof platform::screenImage.chars;
  s.cells.resize(2 * kPlane);
  std::memcpy(s.cells.data(), platform::screenImage.chars, kPlane);
  std::memcpy(s.cells.data() + kPlane, platform::screenImage.attrs, kPlane);
  s.cursorColumn = platform::screenImage.cursorColumn;
  s.cursorRow = platform::screenImage.cursorRow;
  s.attribute = screen::state.currentAttribute;
  s.left = screen::state.window.left;
  s.top = screen::state.window.top;
  s.right = screen::state.window.right;
  s.bottom = screen::state.window.bottom;
  return s;
}

int64_t freeMemoryCounter = 0;
// Each call returns a new value, 40977, then 81954 and so on. A run that asked for free memory
// more or less often than the other would show different numbers.
int64_t countingFreeMemory() { return freeMemoryCounter += 40977; }

// Plays 4000 random drawing calls and returns the snapshots taken on the way. The fixed seed and
// the restarted memory counter make two runs identical except for the settling after each step,
// which draws no random number. Any new rng() call must likewise happen in both modes, or the runs
// drift apart.
std::vector<ScreenSnapshot> statusSequence(bool paintEachAtOnce) {
  screen::resetScreen();
  StatusRows rows;
  freeMemoryCounter = 0;
  platform::services.largestFreeBlock = countingFreeMemory;
  const std::string names[] = {"GAMES", "UPLOADS", "A_VERY_LONG_AREA_NAME_THAT_RUNS_ON_TO_THE_EDGE", "X"};
  std::mt19937 rng(4242);
  std::vector<ScreenSnapshot> seen;
  for (int i = 0; i < 4000; ++i) {
    switch (rng() % 12) {
      case 0: case 1: case 2: rows.showBuilding(names[rng() % 4]); break;
      case 3: case 4: case 5: rows.showFilesListed(static_cast<int>(rng() % 3000000)); break;
      case 6: case 7: rows.showAreaAndFreeMemory(names[rng() % 4]); break;
      case 8: showAreaNumber(static_cast<int>(rng() % 600)); break;
      case 9: showCacheUsed(static_cast<long>(rng() % 70000)); break;
      case 10: {  // other drawing over the status rows, in a window of its own
        int left = 1 + static_cast<int>(rng() % 60);
        // The top row is 19 to 24, so the text can cover status rows, and the call leaves a small
        // window and the bar colour behind for the next drawing to cope with.
        int top = 19 + static_cast<int>(rng() % 6);
        screen::setWindow(left, top, left + 10, 25);
        screen::useColor(screen::ColorRole::bar);
        screen::writeText("drawn over");
        break;
      }
      default: {
        // A braced list is evaluated left to right, so both runs draw the two random colours in
        // the same order.
        const uint8_t host[8] = {kNormal, 0xE1, static_cast<uint8_t>(rng()), kFrame,
                                 static_cast<uint8_t>(rng()), kWarning, kIndicator, kMenuText};
        screen::setPaletteFromHost(host);
        break;
      }
    }
    if (paintEachAtOnce) screen::settleScreen();
    // A snapshot paints what is waiting, so it is taken only about once in 40 steps; in between,
    // the late run can pile up calls.
    if (rng() % 40 == 0) seen.push_back(takeSnapshot());
  }
  seen.push_back(takeSnapshot());
  return seen;
}

TEST_F(StatusLines, PaintingLateLeavesTheScreenAsPaintingAtOnce) {
  std::vector<ScreenSnapshot> atOnce = statusSequence(true);
  std::vector<ScreenSnapshot> late = statusSequence(false);
  ASSERT_EQ(atOnce.size(), late.size());
  ASSERT_GT(atOnce.size(), 50u);
  for (size_t i = 0; i < atOnce.size(); ++i) EXPECT_TRUE(atOnce[i] == late[i]) << "snapshot " << i;
}

// The cells of `row` as the model holds them now, without painting what is
// put off first.
std::string unsettledLine(int row) {
  std::string s(reinterpret_cast<const char*>(platform::screenImage.chars[row - 1]), 80);
  // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, which gives an empty
  // string.
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST_F(StatusLines, APassLeavesNothingToPaintIntoTheNext) {
  platform::services.largestFreeBlock = fixedFreeMemory;
  {
    // Held in a block of its own so that its destructor runs before the checks that follow.
    StatusRows first;
    first.showFilesListed(4321);
    first.showAreaAndFreeMemory("FIRST");
    first.showBuilding("FIRST");
    EXPECT_EQ(unsettledLine(21), "") << "put off while the pass runs";
  }
  // Dropped with its pass: painted then, and nothing waits to be painted.
  EXPECT_EQ(screen::deferredDrawing, nullptr);
  EXPECT_EQ(unsettledLine(21), "                                                      Processed Files: 4321");
  // The last call replaced label and name from column 30 on, while the free memory written by the
  // call before it remains.
  EXPECT_EQ(unsettledLine(23), "       Free Memory: 123456   Building:   FIRST");

  // With the image wiped, anything the first pass still painted afterwards would show up on row
  // 21.
  fillScreenImage(' ', kNormal);
  StatusRows second;
  second.showBuilding("SECOND");
  EXPECT_EQ(screenLine(21), "");
  EXPECT_EQ(screenLine(23), "                             Building:   SECOND");
}

TEST_F(StatusLines, FollowTheStatusPanelRow) {
  showAreaNumber(3);
  // Ties row 21, written as a plain number in the tests above, to the panel constant.
  EXPECT_EQ(screenText(screen::kStatusPanelRow + 1, 8, 32), "Processing Directory #: 3");
}

}  // namespace
