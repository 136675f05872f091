// The live status lines under the "Status " panel title (rows R+1..R+4,
// R = kStatusPanelRow): labels in accentColor, values in valueColor, at fixed
// columns, so the rows update in place. The terminal follows at most every
// few dozen milliseconds; the rows a pass updates for every file
// (StatusRows) reach the screen model only then, or when anything else uses
// the screen (screen::settleScreen), or when the pass's rows are dropped.
#pragma once

#include <cstdint>
#include <string>

namespace screen {

// The status rows one pass updates for every file ("Building:", "Processed
// Files:" and "Free Memory:"), with what is still to be painted. Made for
// the pass and dropped with it: what it put off is painted when it goes,
// so nothing of one pass is left to be painted into the next.
class StatusRows {
 public:
  StatusRows() = default;
  ~StatusRows();
  // The screen's put-off drawing points here.
  StatusRows(const StatusRows&) = delete;
  StatusRows& operator=(const StatusRows&) = delete;

  void showFilesListed(int filesListed);
  // "Free Memory: " and the area being processed ("Processing: ").
  void showAreaAndFreeMemory(const std::string& areaName);
  void showBuilding(const std::string& areaName);

  // The last call of each kind, with its place in the sequence.
  struct Pending {
    uint64_t sequence = 0;
    uint64_t buildingAt = 0, filesAt = 0, freeMemoryAt = 0;  // 0: nothing to paint
    std::string buildingArea;
    int filesListed = 0;
    std::string freeMemoryArea;
    int64_t freeMemory = 0;
  };

 private:
  static void paint(void* rows);
  void putOff(uint64_t& at);
  Pending pending_;
};

void showAreaNumber(int areasListed);
void showCacheUsed(long listingStoreFill);
// "Flushing Cache to Disk" while a store is written to a file.
void showFlushing(long listingStoreFill);
// Removes the flushing message again; the cursor ends at column 1 of R+2.
void endFlushing();
void showCreatingFile(const std::string& outputFileName);

}  // namespace screen
