/*
 * Checks how raw adapter answers become display facts, and how those facts decide the cursor's
 * scan lines. Most tests build AdapterAnswers by hand and pass them to detectVideoFrom, so no real
 * adapter is asked; the shape tests hand the resulting VideoFacts on to the cursor functions. The
 * last test works on the shared video and screenImage state instead, and resets it before and
 * after.
 */
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/video.h"

using namespace platform;

namespace {

AdapterAnswers vga25() { return linuxAdapterAnswers(); }

// Fills in only the display combination and the mode; the font, EGA and probe answers keep their
// defaults.
AdapterAnswers withCombination(uint8_t active, uint8_t alternate, uint8_t mode) {
  AdapterAnswers a;
  a.displayCombinationSupported = true;
  a.activeDisplayCode = active;
  a.alternateDisplayCode = alternate;
  a.videoMode = mode;
  return a;
}

struct ShapeCase {
  const char* name;
  AdapterAnswers answers;
  int normalStart, normalEnd, blockEnd;
};

TEST(VideoDetection, LinuxAnswersAreA25RowColourVga) {
  VideoFacts f = detectVideoFrom(linuxAdapterAnswers());
  EXPECT_EQ(f.displayKind, 2);
  EXPECT_EQ(f.vgaFlag, 2);
  EXPECT_EQ(f.egaFlag, 0);
  EXPECT_EQ(f.mdaFlag, 0);
  EXPECT_EQ(f.cgaFlag, 0);
  EXPECT_EQ(f.herculesFlag, 0);
  EXPECT_EQ(f.rows, 25);
  // Scan lines count from 0, so 15 is the last line of a 16-line cell.
  EXPECT_EQ(f.bottomScanLine, 15);
  EXPECT_TRUE(cursorEmulationOn(f, linuxAdapterAnswers().biosVideoFlags));
}

TEST(VideoDetection, AdapterFamiliesAndCells) {
  // The same answers as the plain MDA case except for the retrace bit, which alone moves the
  // result from mdaFlag to herculesFlag.
  AdapterAnswers hercules = withCombination(1, 0, 7);
  hercules.monoRetraceChanges = true;
  AdapterAnswers egaNoCombination;  // an EGA BIOS without function 1Ah
  egaNoCombination.egaSwitchSettings = 9;
  egaNoCombination.egaBh = 0;
  egaNoCombination.egaBl = 3;
  egaNoCombination.fontHeight = 14;
  egaNoCombination.fontLastRow = 24;
  AdapterAnswers monoEga = egaNoCombination;
  monoEga.egaBh = 1;
  monoEga.videoMode = 7;
  AdapterAnswers cgaByProbe;  // neither 1Ah nor an EGA: the ports tell
  cgaByProbe.colourCrtcResponds = true;
  AdapterAnswers vgaAlternate = withCombination(1, 8, 7);  // MDA active, VGA second

  const struct {
    const char* name;
    AdapterAnswers a;
    // The adapter flags are not plain booleans: they hold 1 for a monochrome display and 2 for a
    // colour one. With the VGA as alternate, mda is 1 and vga is 2 at once, while kind follows the
    // active display.
    uint8_t kind, mda, cga, ega, herc, vga, rows, bottom;
  } cases[] = {
      {"MDA", withCombination(1, 0, 7), 1, 1, 0, 0, 0, 0, 25, 13},
      {"Hercules", hercules, 1, 0, 0, 0, 1, 0, 25, 13},
      {"CGA", withCombination(2, 0, 3), 2, 0, 2, 0, 0, 0, 25, 7},
      {"EGA colour without 1Ah", egaNoCombination, 2, 0, 0, 2, 0, 0, 25, 13},
      {"EGA mono without 1Ah", monoEga, 1, 0, 0, 1, 0, 0, 25, 13},
      {"CGA found by the port probe", cgaByProbe, 2, 0, 2, 0, 0, 0, 25, 7},
      {"VGA as alternate display", vgaAlternate, 1, 1, 0, 0, 0, 2, 25, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VideoFacts f = detectVideoFrom(c.a);
    EXPECT_EQ(f.displayKind, c.kind);
    EXPECT_EQ(f.mdaFlag, c.mda);
    EXPECT_EQ(f.cgaFlag, c.cga);
    EXPECT_EQ(f.egaFlag, c.ega);
    EXPECT_EQ(f.herculesFlag, c.herc);
    EXPECT_EQ(f.vgaFlag, c.vga);
    EXPECT_EQ(f.rows, c.rows);
    EXPECT_EQ(f.bottomScanLine, c.bottom);
  }
}

TEST(CursorShapes, ScanLinesPerAdapter) {
  AdapterAnswers vgaNoEmulation = vga25();
  // The only change from the first case: these flags turn cursor emulation off, so the shape is
  // given in real lines of the 16-line cell, 13 to 15, instead of 6 to 7.
  vgaNoEmulation.biosVideoFlags = 0x61;
  AdapterAnswers ega43 = vga25();  // 8-line font, 43 rows, emulation on
  ega43.activeDisplayCode = 4;
  ega43.fontHeight = 8;
  ega43.fontLastRow = 42;
  const ShapeCase cases[] = {
      {"VGA 25 rows, emulation on", vga25(), 6, 7, 7},
      {"VGA, emulation off, 16-line cell", vgaNoEmulation, 13, 15, 15},
      {"monochrome, 14-line cell", withCombination(1, 0, 7), 12, 13, 13},
      {"CGA", withCombination(2, 0, 3), 6, 7, 7},
      {"EGA 43 rows, emulation on", ega43, 4, 6, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VideoFacts f = detectVideoFrom(c.answers);
    bool emulation = cursorEmulationOn(f, c.answers.biosVideoFlags);
    CursorLines n = cursorShapeLines(f, emulation, normalCursor);
    CursorLines b = cursorShapeLines(f, emulation, blockCursor);
    EXPECT_EQ(n.start, c.normalStart);
    EXPECT_EQ(n.end, c.normalEnd);
    EXPECT_EQ(b.start, 0);
    EXPECT_EQ(b.end, c.blockEnd);
  }
}

// Both ends are limited to the bottom line, so 12 to 14 becomes 7 to 7. An end above its start is
// brought down to it, so 5 to 3 becomes 5 to 5.
TEST(CursorShapes, LinesAreClampedToTheCell) {
  VideoFacts cga = detectVideoFrom(withCombination(2, 0, 3));  // bottom line 7
  CursorLines l = clampCursorLines(cga, 12, 14);
  EXPECT_EQ(l.start, 7);
  EXPECT_EQ(l.end, 7);
  l = clampCursorLines(cga, 5, 3);
  EXPECT_EQ(l.start, 5);
  EXPECT_EQ(l.end, 5);
  l = clampCursorLines(cga, 2, 30);
  EXPECT_EQ(l.end, 7);
}

TEST(CursorShapes, VisibilityAndShapeAreIndependent) {
  resetVideo();
  setCursorVisible(false);
  setCursorShape(blockCursor);
  EXPECT_FALSE(cursorVisible());
  // The low five bits hold the start line and 0x20 hides the cursor, so the mask reads the shape
  // while it is hidden.
  EXPECT_EQ(video.cursor.start & 0x1F, 0);
  EXPECT_EQ(video.cursor.end, 7);
  EXPECT_FALSE(screenImage.cursorVisible);
  EXPECT_EQ(screenImage.cursorStyle, CursorStyle::Block);
  setCursorVisible(true);
  EXPECT_TRUE(cursorVisible());
  EXPECT_EQ(video.cursor.start, 0);
  EXPECT_EQ(video.cursor.end, 7);
  setCursorShape(normalCursor);
  EXPECT_EQ(video.cursor.start, 6);
  EXPECT_EQ(video.cursor.end, 7);
  EXPECT_EQ(screenImage.cursorStyle, CursorStyle::Underline);
  setCursorVisible(false);
  EXPECT_EQ(video.cursor.start, 6 | 0x20);
  EXPECT_EQ(screenImage.cursorStyle, CursorStyle::Underline);
  resetVideo();
}

}  // namespace
