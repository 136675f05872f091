#include "screen/status.h"

#include <string>

#include "platform/console.h"
#include "platform/services.h"
#include "screen/screen.h"

namespace screen {

using screen::ColorRole;

namespace {

int statusRow(int n) { return screen::kStatusPanelRow + n; }

void label(int col, int n, const char* text) {
  screen::fullScreen();
  screen::gotoXY(col, statusRow(n));
  screen::useColor(ColorRole::accent);
  screen::writeText(text);
}

// A value at (col, R+n), clipped at the row's end so that a long one cannot
// spill into the next status row; then, when asked, the rest of the row is
// cleared.
void value(int col, int n, const std::string& text, bool clearRest) {
  screen::gotoXY(col, statusRow(n));
  screen::useColor(ColorRole::value);
  bool full = screen::writeClipped(text);
  if (clearRest && !full) screen::clearToLineEnd();
}

void shown() { platform::consoleRefresh(false); }

// The three rows a listing updates for every file ("Building:", "Processed
// Files:" and "Free Memory:") are painted only when the screen is next used
// or shown (screen::deferDrawing), a few dozen times a second on a terminal
// and never on a run without one. The last call of each kind is kept with
// its place in the sequence, and painting those in that order leaves the
// very cells, cursor and colour that painting every call would: "Building:"
// and "Free Memory:" each rewrite their row from their first column on
// ("Free Memory:" covers all that "Building:" draws), and "Processed Files:"
// has a row of its own.

void paintBuilding(const std::string& areaName) {
  label(30, 3, "Building: ");
  screen::clearToLineEnd();
  value(42, 3, areaName, true);
}

void paintFilesListed(int filesListed) {
  label(55, 1, "Processed Files:");
  value(72, 1, std::to_string(filesListed), true);
}

void paintFreeMemory(const std::string& areaName, int64_t free) {
  label(8, 3, "Free Memory: ");
  screen::useColor(ColorRole::value);
  screen::writeText(std::to_string(free));
  screen::clearToLineEnd();
  label(30, 3, "Processing: ");
  value(42, 3, areaName, true);
}

void paintPendingRows(StatusRows::Pending rows) {
  for (;;) {
    uint64_t next = 0;
    for (uint64_t at : {rows.buildingAt, rows.filesAt, rows.freeMemoryAt}) {
      if (at != 0 && (next == 0 || at < next)) next = at;
    }
    if (next == 0) break;
    if (next == rows.buildingAt) {
      paintBuilding(rows.buildingArea);
      rows.buildingAt = 0;
    } else if (next == rows.filesAt) {
      paintFilesListed(rows.filesListed);
      rows.filesAt = 0;
    } else {
      paintFreeMemory(rows.freeMemoryArea, rows.freeMemory);
      rows.freeMemoryAt = 0;
    }
  }
}

}  // namespace

void showAreaNumber(int areasListed) {
  label(8, 1, "Processing Directory #:");
  value(32, 1, std::to_string(areasListed), false);
  shown();
}

StatusRows::~StatusRows() {
  try {
    screen::settleDrawingOf(this);
  } catch (...) {
    // Painting into the screen model fails only when memory runs out; the
    // rows are then left unpainted rather than ending the program here.
  }
}

void StatusRows::paint(void* rows) {
  StatusRows& self = *static_cast<StatusRows*>(rows);
  Pending due = std::move(self.pending_);
  self.pending_ = Pending{};
  self.pending_.sequence = due.sequence;
  paintPendingRows(std::move(due));
}

// Keeps a call for painting later; the terminal is brought up to date when
// its interval has passed, which paints it.
void StatusRows::putOff(uint64_t& at) {
  at = ++pending_.sequence;
  screen::deferDrawing(paint, this);
  shown();
}

void StatusRows::showFilesListed(int filesListed) {
  pending_.filesListed = filesListed;
  putOff(pending_.filesAt);
}

namespace {
void cacheUsed(long fill) {
  label(8, 2, "Cache Used:");
  value(20, 2, std::to_string(fill), true);
}
}  // namespace

void showCacheUsed(long listingStoreFill) {
  cacheUsed(listingStoreFill);
  shown();
}

void showFlushing(long listingStoreFill) {
  cacheUsed(listingStoreFill);
  screen::gotoXY(55, statusRow(2));
  // The warning colour with its blink bit flipped, so the message stands out.
  screen::setAttribute(static_cast<uint8_t>(screen::roleAttribute(ColorRole::warning) ^ 0x80));
  screen::writeText("Flushing Cache to Disk");
  screen::clearToLineEnd();
  shown();
}

void endFlushing() {
  screen::fullScreen();
  screen::useColor(ColorRole::normal);
  screen::gotoXY(55, statusRow(2));
  screen::clearToLineEnd();
  screen::gotoXY(1, statusRow(2));
  shown();
}

void StatusRows::showAreaAndFreeMemory(const std::string& areaName) {
  // A DOS heap never held more than six digits; today's figure is capped at
  // eight so it cannot run into "Processing: " at column 30.
  int64_t free = platform::services.largestFreeBlock();
  if (free > 99999999) free = 99999999;
  pending_.freeMemoryArea = areaName;
  pending_.freeMemory = free;
  putOff(pending_.freeMemoryAt);
}

void StatusRows::showBuilding(const std::string& areaName) {
  pending_.buildingArea = areaName;
  putOff(pending_.buildingAt);
}

void showCreatingFile(const std::string& outputFileName) {
  label(25, 4, "Creating File: ");
  // The name may run on into the rows below (row 25 holds nothing), but
  // never past the screen's last cell, which would scroll the screen.
  std::string name = outputFileName.empty() ? std::string("CRT/Redirected") : outputFileName;
  size_t room = static_cast<size_t>(platform::kScreenColumns - 42 + 1) +
                static_cast<size_t>(platform::kScreenRows - statusRow(4)) * platform::kScreenColumns - 1;
  if (name.size() > room) name.resize(room);
  screen::gotoXY(42, statusRow(4));
  screen::useColor(ColorRole::value);
  screen::writeText(name);
  shown();
}

}  // namespace screen
