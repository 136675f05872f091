#include "listing/scanning.h"

#include "app/driver.h"
#include "listing/layout.h"
#include "settings/settings.h"
#include "screen/status.h"
#include "hostdata/dates.h"

namespace listing {

bool fileDateInRange(const hostdata::FileEntry& entry) {
  hostdata::CalendarDate date{hostdata::fullYear(entry.fileDate[0]), entry.fileDate[1], entry.fileDate[2], 0};
  return hostdata::dateBefore(settings::live.oldestDate.get(), date) && !hostdata::dateBefore(settings::live.newestDate.get(), date);
}

void listFile(const hostdata::FileEntry& entry) {
  screen::showBuilding(app::run.currentAreaName);
  ++app::run.filesListed;
  buildFileLines(entry);
  ++app::run.areaFileCount;
  screen::showFilesListed(app::run.filesListed);
  app::run.areaByteTotal += int64_t(entry.sizeBlocks) * 128;
}

void scanArea(int32_t firstRecord) {
  auto visit = [](hostdata::FileEntry& entry) {
    if (fileDateInRange(entry)) listFile(entry);
  };
  if (settings::live.sortType == 1) {
    hostdata::walkDateOrder(firstRecord, visit);
  } else {
    hostdata::walkNameOrder(firstRecord, visit);
  }
}

}  // namespace listing
