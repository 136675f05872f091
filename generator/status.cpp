#include "generator/status.h"

#include <cstring>

#include "platform/console.h"
#include "platform/services.h"
#include "setup/screen.h"

namespace generator {

using setup::ColorRole;

namespace {

int statusRow(int n) { return setup::screen.statusPanelRow + n; }

void label(int col, int n, const char* text) {
  setup::fullScreen();
  setup::gotoXY(col, statusRow(n));
  setup::useColor(ColorRole::accent);
  setup::writeText(text);
}

// A value at (col, R+n), clipped at the row's end so that a long one cannot
// spill into the next status row; then, when asked, the rest of the row is
// cleared.
void value(int col, int n, const std::string& text, bool clearRest) {
  setup::gotoXY(col, statusRow(n));
  setup::useColor(ColorRole::value);
  bool full = setup::writeClipped(text);
  if (clearRest && !full) setup::clearToLineEnd();
}

void shown() { platform::consoleRefresh(false); }

// What one status operation last left on its row, so that a call that would
// draw exactly the same again (the same area name for every file of an
// area) only puts the cursor and colour where the drawing would leave them.
struct RowMemo {
  bool valid = false;
  std::string key;
  int row = 0;
  uint8_t chars[platform::kScreenColumns] = {};
  uint8_t attrs[platform::kScreenColumns] = {};
  int cursorX = 1, cursorY = 1;
  uint8_t attribute = 0;
};

bool unchanged(const RowMemo& m, const std::string& key, int row) {
  // The palette is fixed for the whole run, so equal cells mean an equal drawing.
  if (!m.valid || m.key != key || m.row != row) return false;
  return std::memcmp(m.chars, platform::screenImage.chars[row - 1], platform::kScreenColumns) == 0 &&
         std::memcmp(m.attrs, platform::screenImage.attrs[row - 1], platform::kScreenColumns) == 0;
}

void remember(RowMemo& m, const std::string& key, int row) {
  m.valid = true;
  m.key = key;
  m.row = row;
  std::memcpy(m.chars, platform::screenImage.chars[row - 1], platform::kScreenColumns);
  std::memcpy(m.attrs, platform::screenImage.attrs[row - 1], platform::kScreenColumns);
  m.cursorX = setup::cursorColumn();
  m.cursorY = setup::cursorRow();
  m.attribute = setup::screen.currentAttribute;
}

void restore(const RowMemo& m) {
  setup::fullScreen();
  setup::gotoXY(m.cursorX, m.cursorY);
  setup::setAttribute(m.attribute);
}

RowMemo buildingMemo;

}  // namespace

void showAreaNumber(int areasListed) {
  label(8, 1, "Processing Directory #:");
  value(32, 1, std::to_string(areasListed), false);
  shown();
}

void showFilesListed(int filesListed) {
  label(55, 1, "Processed Files:");
  value(72, 1, std::to_string(filesListed), true);
  shown();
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
  setup::gotoXY(55, statusRow(2));
  // The warning colour with its blink bit flipped, so the message stands out.
  setup::setAttribute(static_cast<uint8_t>(setup::roleAttribute(ColorRole::warning) ^ 0x80));
  setup::writeText("Flushing Cache to Disk");
  setup::clearToLineEnd();
  shown();
}

void endFlushing() {
  setup::fullScreen();
  setup::useColor(ColorRole::normal);
  setup::gotoXY(55, statusRow(2));
  setup::clearToLineEnd();
  setup::gotoXY(1, statusRow(2));
  shown();
}

void showFreeMemory(const std::string& areaName) {
  label(8, 3, "Free Memory: ");
  setup::useColor(ColorRole::value);
  // A DOS heap never held more than six digits; today's figure is capped at
  // eight so it cannot run into "Processing: " at column 30.
  int64_t free = platform::services.largestFreeBlock();
  if (free > 99999999) free = 99999999;
  setup::writeText(std::to_string(free));
  setup::clearToLineEnd();
  label(30, 3, "Processing: ");
  value(42, 3, areaName, true);
  shown();
}

void showBuilding(const std::string& areaName) {
  if (unchanged(buildingMemo, areaName, statusRow(3))) {
    restore(buildingMemo);
  } else {
    label(30, 3, "Building: ");
    setup::clearToLineEnd();
    value(42, 3, areaName, true);
    remember(buildingMemo, areaName, statusRow(3));
  }
  shown();
}

void showCreatingFile(const std::string& outputFileName) {
  label(25, 4, "Creating File: ");
  // The name may run on into the rows below (row 25 holds nothing), but
  // never past the screen's last cell, which would scroll the screen.
  std::string name = outputFileName.empty() ? std::string("CRT/Redirected") : outputFileName;
  size_t room = static_cast<size_t>(platform::kScreenColumns - 42 + 1) +
                static_cast<size_t>(platform::kScreenRows - statusRow(4)) * platform::kScreenColumns - 1;
  if (name.size() > room) name.resize(room);
  setup::gotoXY(42, statusRow(4));
  setup::useColor(ColorRole::value);
  setup::writeText(name);
  shown();
}

}  // namespace generator
