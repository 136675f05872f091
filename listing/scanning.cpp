/*
 * Walks an area's records from a given one, in date or name order as the live settings say;
 * entries that pass the date range are laid out and added to the pass's counters.
 */
#include "listing/scanning.h"

#include "hostdata/dates.h"
#include "listing/layout.h"
#include "settings/settings.h"
#include "settings/settingtable.h"

namespace listing {

bool fileDateInRange(const hostdata::FileEntry& entry) {
  hostdata::CalendarDate date{hostdata::fullYear(entry.fileDate[0]), entry.fileDate[1], entry.fileDate[2], 0};
  return hostdata::dateBefore(settings::live.oldestDate.get(), date) &&
         !hostdata::dateBefore(settings::live.newestDate.get(), date);
}

void listFile(Pass& pass, const hostdata::FileEntry& entry) {
  PassCounters& c = pass.counters;
  if (pass.progress.building) pass.progress.building(c.currentAreaName);
  // Counted before the lines are built, while areaFileCount moves after: buildFileLines sees this
  // file in the first count but not yet in the second.
  ++c.filesListed;
  buildFileLines(pass, entry);
  ++c.areaFileCount;
  if (pass.progress.filesListed) pass.progress.filesListed(c.filesListed);
  // Widened before multiplying: 16,777,216 blocks make 2^31 bytes, one more than a signed 32-bit
  // product holds.
  c.areaByteTotal += int64_t(entry.sizeBlocks) * 128;
}

void scanArea(Pass& pass, int32_t firstRecord) {
  auto visit = [&pass](hostdata::FileEntry& entry) {
    if (fileDateInRange(entry)) listFile(pass, entry);
  };
  if (settings::walksByDate(settings::live)) {
    hostdata::walkDateOrder(firstRecord, visit);
  } else {
    hostdata::walkNameOrder(firstRecord, visit);
  }
}

}  // namespace listing
