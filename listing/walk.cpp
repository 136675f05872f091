#include "listing/walk.h"

#include "hostdata/dates.h"
#include "listing/selection.h"
#include "platform/codes.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "settings/settings.h"
#include "settings/settingtable.h"

namespace listing {
namespace {

// The area's database could not be opened: it is left out, and the sysop
// is told why.
void warnAreaSkipped(const std::string& name) {
  const hostdata::SharedFile& db = hostdata::areaDb.sl2;
  const std::string place = platform::failurePlace(db.file);
  std::string why = db.openError == platform::kDosReadPastEnd ? "its header is damaged"
                    : db.openError == platform::kDosLockViolation ? "its header stayed locked by another node"
                                         : platform::failureReason(place, db.openError, db.file.sysError);
  platform::writeWarning("area " + name + " skipped: its database " + place + " could not be opened (" + why + ")");
}

// Every file of the open area in range, in the configured order.
void walkFiles(Pass& pass, const ListingSink& sink, const hostdata::FileArea& area) {
  PassCounters& c = pass.counters;
  auto visit = [&](hostdata::FileEntry& entry) {
    if (!fileDateInRange(entry)) return;
    if (pass.progress.building) pass.progress.building(c.currentAreaName);
    ++c.filesListed;
    if (sink.file) sink.file(pass, area, entry);
    ++c.areaFileCount;
    c.areaByteTotal += int64_t(entry.sizeBlocks) * 128;
    c.bytesListed += int64_t(entry.sizeBlocks) * 128;
    if (pass.progress.filesListed) pass.progress.filesListed(c.filesListed);
  };
  if (settings::walksByDate(settings::live)) {
    hostdata::walkDateOrder(hostdata::readDateChainFirst(), visit);
  } else {
    hostdata::walkNameOrder(hostdata::readNameTreeRoot(), visit);
  }
}

void walkArea(Pass& pass, const ListingSink& sink, const hostdata::FileArea& area) {
  PassCounters& c = pass.counters;
  c.currentAreaName = area.name;
  if (pass.progress.areaStarted) pass.progress.areaStarted(area.name);
  ++c.areasListed;
  if (pass.progress.areaNumber) pass.progress.areaNumber(c.areasListed);
  c.areaByteTotal = 0;
  c.areaFileCount = 0;
  const hostdata::AreaDbHeader& header = hostdata::areaDb.header;
  if (sink.areaBegin) sink.areaBegin(pass, area, header);
  if (header.fileCount != 0) walkFiles(pass, sink, area);
  if (pass.progress.building) pass.progress.building(area.name);
  if (sink.areaEnd && !sink.areaEnd(pass, area, header)) --c.areasListed;
}

}  // namespace

bool fileDateInRange(const hostdata::FileEntry& entry) {
  hostdata::CalendarDate date{hostdata::fullYear(entry.fileDate[0]), entry.fileDate[1], entry.fileDate[2], 0};
  return hostdata::dateBefore(settings::live.oldestDate.get(), date) &&
         !hostdata::dateBefore(settings::live.newestDate.get(), date);
}

void walkListing(Pass& pass, const ListingSink& sink) {
  if (sink.begin) sink.begin(pass);
  std::vector<hostdata::FileArea>& areas = pass.selection.areas;
  // Indexing, not references kept across the loop: opening a database
  // refreshes an entry of the list.
  for (size_t i = 0; i < areas.size(); ++i) {
    const std::string name = areas[i].name;
    // An area the sysop excluded by name is not opened at all: a broken
    // database left out on purpose warns of nothing (and fails no --strict
    // run), and its files are not touched.
    std::string leftOut = whyAreaExcludedByName(pass, areas[i]);
    if (leftOut.empty()) {
      if (!hostdata::openAreaDatabase(areas, name)) {
        warnAreaSkipped(name);
        continue;
      }
      leftOut = whyAreaLeftOut(pass, areas[i]);
    }
    if (!leftOut.empty()) {
      if (pass.progress.areaLeftOut) pass.progress.areaLeftOut(name, leftOut);
      continue;
    }
    walkArea(pass, sink, areas[i]);
    hostdata::closeAreaDatabase();
  }
  if (sink.end) sink.end(pass);
}

}  // namespace listing
