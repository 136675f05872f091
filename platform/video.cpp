/*
 * Works out which adapter drives the screen, and from that the text cell height and the cursor's
 * scan lines. Detection turns a set of answers into facts without touching shared state; the
 * cursor functions read those facts from the one global state, change its cursor register and
 * mirror the result into the console's screen image. Once detection ends, an adapter flag is 0 for
 * absent or the display kind it serves, 1 or 2, so a flag equal to the display kind marks an
 * adapter in use.
 */
#include "platform/video.h"

#include "platform/console.h"

namespace platform {

AdapterAnswers linuxAdapterAnswers() {
  AdapterAnswers a;
  a.displayCombinationSupported = true;
  a.activeDisplayCode = 8;  // VGA with a colour display
  a.alternateDisplayCode = 0;
  a.egaSwitchSettings = 9;
  a.egaBh = 0;
  a.egaBl = 3;
  a.monoCrtcResponds = false;
  a.colourCrtcResponds = true;
  a.monoRetraceChanges = false;
  a.videoMode = 3;
  a.fontHeight = 16;
  a.fontLastRow = 24;
  a.biosVideoFlags = 0x60;  // bit 0 clear: the BIOS translates cursor shapes
  a.cursorStart = 6;
  a.cursorEnd = 7;
  return a;
}

namespace {
bool isMonoMode(uint8_t mode) { return mode == 7 || mode == 15; }
}  // namespace

VideoFacts detectVideoFrom(const AdapterAnswers& a) {
  VideoFacts f;
  const uint8_t u = kAdapterUndecided;
  f.mdaFlag = f.cgaFlag = f.egaFlag = f.herculesFlag = f.vgaFlag = f.mcgaFlag = u;
  bool vgaIsActive = false;

  if (a.displayCombinationSupported) {
    f.mdaFlag = f.cgaFlag = f.egaFlag = f.herculesFlag = f.vgaFlag = f.mcgaFlag = 0;
    const uint8_t codes[2] = {a.activeDisplayCode, a.alternateDisplayCode};
    for (int i = 0; i < 2; ++i) {
      switch (codes[i]) {
        case 1: f.mdaFlag = 1; break;
        case 2: f.cgaFlag = 2; break;
        case 4: f.egaFlag = 2; break;
        case 5: f.egaFlag = 1; break;
        case 7:
        case 8:
          // Only being nonzero matters here; the video mode decides the final 1 or 2 further down.
          f.vgaFlag = i == 0 ? 1 : 2;
          if (i == 0) vgaIsActive = true;
          break;
        case 11:
        case 12: f.mcgaFlag = 2; break;
        default: break;
      }
    }
  } else {
    f.vgaFlag = 0;
    f.mcgaFlag = 0;
  }

  if (f.egaFlag == u) {
    // One reading out of range rules an EGA out. Otherwise the EGA claims a display kind, and the
    // older adapter of that kind is set absent, so its port answer is not consulted below.
    if (a.egaSwitchSettings >= 12 || a.egaBh > 1 || a.egaBl > 3) {
      f.egaFlag = 0;
    } else if (a.egaBh == 1) {
      f.mdaFlag = 0;
      f.egaFlag = 1;
    } else {
      f.cgaFlag = 0;
      f.egaFlag = 2;
    }
  }

  if (f.mdaFlag == u) f.mdaFlag = a.monoCrtcResponds ? 1 : 0;
  if (f.cgaFlag == u) f.cgaFlag = a.colourCrtcResponds ? 2 : 0;

  // An active VGA takes the kind of the current mode, an alternate one the opposite: in mode 3
  // that gives 2 and 1.
  if (f.vgaFlag != 0) {
    bool mono = isMonoMode(a.videoMode);
    if (vgaIsActive)
      f.vgaFlag = mono ? 1 : 2;
    else
      f.vgaFlag = mono ? 2 : 1;
  }

  if (f.mdaFlag == 1) {
    if (a.monoRetraceChanges) {
      f.mdaFlag = 0;
      f.herculesFlag = 1;
    } else {
      f.herculesFlag = 0;
    }
  }
  // A flag nothing decided is treated as "not present".
  if (f.herculesFlag == u) f.herculesFlag = 0;

  f.displayKind = isMonoMode(a.videoMode) ? 1 : 2;
  int cellHeight = 14;
  f.rows = 25;
  const uint8_t k = f.displayKind;
  if (k == f.herculesFlag || k == f.mdaFlag) {
    cellHeight = 14;
  } else if (k == f.cgaFlag) {
    cellHeight = 8;
  } else if (k == f.egaFlag || k == f.vgaFlag || k == f.mcgaFlag) {
    cellHeight = a.fontHeight;
    f.rows = static_cast<uint8_t>(a.fontLastRow + 1);
  }
  if (cellHeight < 1) cellHeight = 1;
  f.bottomScanLine = static_cast<uint8_t>(cellHeight - 1);
  return f;
}

namespace {
VideoState initialVideo() {
  VideoState v;
  v.answers = linuxAdapterAnswers();
  v.facts = detectVideoFrom(v.answers);
  v.cursor = {v.answers.cursorStart, v.answers.cursorEnd};
  return v;
}
}  // namespace

VideoState video = initialVideo();

// The static initialiser fills only the state, so this call is what first carries the cursor's
// visibility to the screen image.
void detectVideo() {
  video.facts = detectVideoFrom(video.answers);
  video.cursor = {video.answers.cursorStart, video.answers.cursorEnd};
  screenImage.cursorVisible = (video.cursor.start & 0x20) == 0;
  touchScreenImage();
}

void resetVideo() {
  video = initialVideo();
  detectVideo();
}

bool cursorEmulationOn(const VideoFacts& f, uint8_t biosVideoFlags) {
  bool egaOrVgaDrives = f.displayKind == f.egaFlag || f.displayKind == f.vgaFlag;
  return egaOrVgaDrives && (biosVideoFlags & 1) == 0;
}

bool cursorEmulationOn() { return cursorEmulationOn(video.facts, video.answers.biosVideoFlags); }

CursorLines clampCursorLines(const VideoFacts& f, int s, int e) {
  int bottom = f.bottomScanLine;
  if (s > bottom) s = bottom;
  if (e < s)
    e = s;
  else if (e > bottom)
    e = bottom;
  return {static_cast<uint8_t>(s), static_cast<uint8_t>(e)};
}

CursorLines cursorShapeLines(const VideoFacts& f, bool emulationOn, CursorShape shape) {
  bool egaOrVgaDrives = f.displayKind == f.egaFlag || f.displayKind == f.vgaFlag;
  int b = emulationOn ? 7 : f.bottomScanLine;
  int s = 0;
  int e = b;
  if (shape == normalCursor) {
    if (egaOrVgaDrives && emulationOn) {
      s = f.rows == 25 ? 6 : 4;
      e = f.rows == 25 ? 7 : 6;
    } else if (egaOrVgaDrives) {
      s = b - 2;
    } else {
      s = b - 1;
    }
  }
  // With a bottom line of 0 the subtraction goes negative, and the clamp checks the start only
  // against the bottom line.
  if (s < 0) s = 0;
  return clampCursorLines(f, s, e);
}

void setCursorShape(CursorShape shape) {
  CursorLines lines = cursorShapeLines(video.facts, cursorEmulationOn(), shape);
  // Bit 5 comes from the old register, since the computed lines do not carry the hidden state.
  video.cursor.start = static_cast<uint8_t>(lines.start | (video.cursor.start & 0x20));
  video.cursor.end = lines.end;
  video.shape = shape;
  screenImage.cursorStyle = shape == blockCursor ? CursorStyle::Block : CursorStyle::Underline;
  touchScreenImage();
}

void setCursorVisible(bool visible) {
  if (visible)
    video.cursor.start = static_cast<uint8_t>(video.cursor.start & ~0x20);
  else
    video.cursor.start = static_cast<uint8_t>(video.cursor.start | 0x20);
  screenImage.cursorVisible = visible;
  touchScreenImage();
}

bool cursorVisible() { return (video.cursor.start & 0x20) == 0; }

}  // namespace platform
