/*
 * Walks an area's files in date or name order, builds the lines of those within the date limits
 * and keeps the run's counts.
 */
#include "generator/scanning.h"

#include "generator/driver.h"
#include "generator/layout.h"
#include "generator/settings.h"
#include "generator/status.h"
#include "hostdata/dates.h"

namespace generator {

bool fileDateInRange(const hostdata::FileEntry& entry) {
  hostdata::CalendarDate date{hostdata::fullYear(entry.fileDate[0]), entry.fileDate[1], entry.fileDate[2], 0};
  // The range is open at its old end: a file dated exactly oldestDate is left out, one dated
  // newestDate is listed.
  return hostdata::dateBefore(settings.oldestDate.get(), date) && !hostdata::dateBefore(settings.newestDate.get(), date);
}

void listFile(const hostdata::FileEntry& entry) {
  showBuilding(run.currentAreaName);
  ++run.filesListed;
  buildFileLines(entry);
  ++run.areaFileCount;
  showFilesListed(run.filesListed);
  // Widened before multiplying, so large block counts cannot overflow 32 bits.
  run.areaByteTotal += int64_t(entry.sizeBlocks) * 128;
}

void scanArea(int32_t firstRecord) {
  auto visit = [](hostdata::FileEntry& entry) {
    if (fileDateInRange(entry)) listFile(entry);
  };
  if (settings.sortType == 1) {
    hostdata::walkDateOrder(firstRecord, visit);
  } else {
    hostdata::walkNameOrder(firstRecord, visit);
  }
}

}  // namespace generator
