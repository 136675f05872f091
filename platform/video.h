// Video detection and cursor shapes.
//
// The adapter is detected from the answers of the video BIOS and the CRT
// controller ports. On Linux there is no adapter to ask: the answers are
// those of a VGA in a 25-row colour text mode (linuxAdapterAnswers), and the
// two cursor shapes become the terminal's underline and block cursors. The
// scan-line arithmetic is kept as pure functions so it can be checked for
// every adapter.
#pragma once

#include <cstdint>

namespace platform {

// What the BIOS and the ports answer during detection.
struct AdapterAnswers {
  bool displayCombinationSupported = false;  // function 1Ah/00h returned AL = 1Ah
  uint8_t activeDisplayCode = 0;
  uint8_t alternateDisplayCode = 0;
  uint8_t egaSwitchSettings = 0;  // function 12h/BL=10h: CL
  uint8_t egaBh = 0;              // BH (1 = monochrome)
  uint8_t egaBl = 0x10;           // BL (memory size; unchanged 10h = no EGA)
  bool monoCrtcResponds = false;    // 5Ah read back at 3B5h
  bool colourCrtcResponds = false;  // 5Ah read back at 3D5h
  bool monoRetraceChanges = false;  // bit 7 of 3BAh changed within 32768 reads
  uint8_t videoMode = 3;            // function 0Fh: AL
  uint8_t fontHeight = 16;          // function 11h/30h: CX
  uint8_t fontLastRow = 24;         // DL (rows - 1)
  uint8_t biosVideoFlags = 0x60;    // BIOS data byte 0040:0087
  uint8_t cursorStart = 6;          // function 03h: CH (bit 5 = hidden)
  uint8_t cursorEnd = 7;            // CL
};

constexpr uint8_t kAdapterUndecided = 0xFF;

struct VideoFacts {
  uint8_t displayKind = 2;  // 1 monochrome mode (7 or 15), 2 any other
  uint8_t mdaFlag = 0, cgaFlag = 0, egaFlag = 0, herculesFlag = 0, vgaFlag = 0, mcgaFlag = 0;
  uint8_t rows = 25;
  uint8_t bottomScanLine = 15;
};

enum CursorShape : uint8_t { normalCursor, blockCursor };

struct CursorLines {
  uint8_t start = 0;  // bit 5 set = hidden
  uint8_t end = 0;
};

struct VideoState {
  AdapterAnswers answers;
  VideoFacts facts;
  CursorLines cursor{6, 7};  // the "hardware" cursor register
  CursorShape shape = normalCursor;
};
extern VideoState video;

// The answers of a VGA in a 25-row colour text mode with BIOS cursor
// emulation on.
AdapterAnswers linuxAdapterAnswers();

// The detection algorithm over a set of answers.
VideoFacts detectVideoFrom(const AdapterAnswers& answers);

// Start-up: detects from video.answers and takes its cursor register.
void detectVideo();

// Puts the Linux answers back and detects again (tests).
void resetVideo();

bool cursorEmulationOn(const VideoFacts& facts, uint8_t biosVideoFlags);
bool cursorEmulationOn();

// The scan lines a shape asks for, clamped to the cell, without the hidden
// bit.
CursorLines cursorShapeLines(const VideoFacts& facts, bool emulationOn, CursorShape shape);

// Clamps a start/end pair to the cell: the start to the bottom line, the end
// to at least the start and at most the bottom line.
CursorLines clampCursorLines(const VideoFacts& facts, int start, int end);

// Sets the shape and keeps the visibility.
void setCursorShape(CursorShape shape);
// Shows or hides the cursor and keeps the shape.
void setCursorVisible(bool visible);
bool cursorVisible();

}  // namespace platform
