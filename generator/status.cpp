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

// A status operation draws the same cells every time it is given the same
// value on a row in the same state (the area name for every file of an
// area). These memos keep, for the last two row states met, the row before
// and after the drawing and where the cursor and colour were left, so that
// the drawing can be replayed by copying the row.
struct RowMemo {
  bool valid = false;
  std::string key;
  int64_t number = 0;
  int row = 0;
  uint8_t beforeChars[platform::kScreenColumns] = {};
  uint8_t beforeAttrs[platform::kScreenColumns] = {};
  uint8_t afterChars[platform::kScreenColumns] = {};
  uint8_t afterAttrs[platform::kScreenColumns] = {};
  int cursorX = 1, cursorY = 1;
  uint8_t attribute = 0;
  setup::UiPalette palette;
};

struct RowMemos {
  RowMemo slot[2];
  int next = 0;
};

struct RowSnapshot {
  uint8_t chars[platform::kScreenColumns];
  uint8_t attrs[platform::kScreenColumns];
};

RowSnapshot snapshot(int row) {
  RowSnapshot r;
  std::memcpy(r.chars, platform::screenImage.chars[row - 1], platform::kScreenColumns);
  std::memcpy(r.attrs, platform::screenImage.attrs[row - 1], platform::kScreenColumns);
  return r;
}

// With the same palette, equal cells before mean equal cells after.
bool samePalette(const setup::UiPalette& a, const setup::UiPalette& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool replay(const RowMemos& memos, const std::string& key, int64_t number, int row) {
  for (const RowMemo& m : memos.slot) {
    if (!m.valid || m.row != row || m.number != number || m.key != key ||
        !samePalette(m.palette, setup::screen.palette))
      continue;
    if (std::memcmp(m.beforeChars, platform::screenImage.chars[row - 1], platform::kScreenColumns) != 0 ||
        std::memcmp(m.beforeAttrs, platform::screenImage.attrs[row - 1], platform::kScreenColumns) != 0)
      continue;
    std::memcpy(platform::screenImage.chars[row - 1], m.afterChars, platform::kScreenColumns);
    std::memcpy(platform::screenImage.attrs[row - 1], m.afterAttrs, platform::kScreenColumns);
    platform::touchScreenImage();
    setup::fullScreen();
    setup::gotoXY(m.cursorX, m.cursorY);
    setup::setAttribute(m.attribute);
    return true;
  }
  return false;
}

void record(RowMemos& memos, const std::string& key, int64_t number, int row, const RowSnapshot& before) {
  RowMemo& m = memos.slot[memos.next];
  memos.next ^= 1;
  m.valid = true;
  m.key = key;
  m.number = number;
  m.row = row;
  std::memcpy(m.beforeChars, before.chars, platform::kScreenColumns);
  std::memcpy(m.beforeAttrs, before.attrs, platform::kScreenColumns);
  std::memcpy(m.afterChars, platform::screenImage.chars[row - 1], platform::kScreenColumns);
  std::memcpy(m.afterAttrs, platform::screenImage.attrs[row - 1], platform::kScreenColumns);
  m.cursorX = setup::cursorColumn();
  m.cursorY = setup::cursorRow();
  m.attribute = setup::screen.currentAttribute;
  m.palette = setup::screen.palette;
}

RowMemos buildingMemo;
RowMemos freeMemoryMemo;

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
  // A DOS heap never held more than six digits; today's figure is capped at
  // eight so it cannot run into "Processing: " at column 30.
  int64_t free = platform::services.largestFreeBlock();
  if (free > 99999999) free = 99999999;
  const int row = statusRow(3);
  if (!replay(freeMemoryMemo, areaName, free, row)) {
    RowSnapshot before = snapshot(row);
    label(8, 3, "Free Memory: ");
    setup::useColor(ColorRole::value);
    setup::writeText(std::to_string(free));
    setup::clearToLineEnd();
    label(30, 3, "Processing: ");
    value(42, 3, areaName, true);
    record(freeMemoryMemo, areaName, free, row, before);
  }
  shown();
}

void showBuilding(const std::string& areaName) {
  const int row = statusRow(3);
  if (!replay(buildingMemo, areaName, 0, row)) {
    RowSnapshot before = snapshot(row);
    label(30, 3, "Building: ");
    setup::clearToLineEnd();
    value(42, 3, areaName, true);
    record(buildingMemo, areaName, 0, row, before);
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
