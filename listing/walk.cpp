#include "listing/walk.h"

#include <algorithm>
#include <functional>

#include "hostdata/dates.h"
#include "listing/readahead.h"
#include "listing/selection.h"
#include "platform/codes.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "settings/settings.h"
#include "settings/settingtable.h"

namespace listing {
namespace {

// The area's database (or FILES.BBS directory) could not be opened: it is
// left out, and the sysop is told why.
void warnAreaSkipped(const hostdata::AreaDatabase& database, const std::string& name) {
  const hostdata::SharedFile& db = database.sl2;
  const std::string place = platform::failurePlace(db.file);
  std::string why = db.openError == platform::kDosReadPastEnd ? "its header is damaged"
                    : db.openError == platform::kDosLockViolation ? "its header stayed locked by another node"
                                         : platform::failureReason(place, db.openError, db.file.sysError);
  // A FILES.BBS area has no database: what failed is its directory or its
  // catalogue, named by its path.
  const char* what = database.filesBbs ? "" : "its database ";
  platform::writeWarning("area " + name + " skipped: " + what + place + " could not be opened (" + why + ")");
}

// The pass's read-ahead helpers, started for its first area that is worth
// them; null when the run may have none or the system gives none (the
// walk reads alone).
AreaReadAhead* helpersOfPass(Pass& pass) {
  if (!pass.aheadHelpers) pass.aheadHelpers = std::make_shared<AreaReadAhead>();
  return pass.aheadHelpers->hasHelpers() ? pass.aheadHelpers.get() : nullptr;
}

// The open area's files put in the configured order (all of them, into
// db.order; the date range is kept after). A large
// area's records are scanned by the read-ahead helpers (idle until its
// files are in order) and this thread together, when `helpersScan`: for a
// form that reads few entries (the feed) the helpers cost more than the
// scan they share.
void putFilesInOrder(Pass& pass, bool helpersScan) {
  hostdata::AreaDatabase& db = pass.database;
  hostdata::PartRunner runner;
  if (helpersScan && AreaReadAhead::worthIt(static_cast<size_t>(std::max(0, db.header.fileCount)))) {
    if (AreaReadAhead* ahead = helpersOfPass(pass)) runner = ahead->partRunner();
  }
  if (settings::walksByDate(settings::live)) {
    hostdata::listDateOrder(db, hostdata::readDateChainFirst(db), &runner);
  } else {
    hostdata::listNameOrder(db, hostdata::readNameTreeRoot(db), &runner);
  }
}

// Keeps the files in range; with countTotals the area's counters hold its
// totals before its files are listed.
void keepFilesInRange(Pass& pass, bool countTotals) {
  PassCounters& c = pass.counters;
  const hostdata::CalendarDate oldest = settings::live.oldestDate.get();
  const hostdata::CalendarDate newest = settings::live.newestDate.get();
  hostdata::keepListed(pass.database, [&](const hostdata::AreaOrder::Record& r) {
    if (!fileDateInRange(r.fileDate, oldest, newest)) return false;
    if (countTotals) {
      ++c.areaFileCount;
      c.areaByteTotal += int64_t(r.sizeBlocks) * 128;
    }
    return true;
  });
}

// The open area's files to list, in order and in range, from a start
// with zero totals; with countTotals the counters then hold its totals.
void orderAreaFiles(Pass& pass, bool countTotals, bool helpersScan) {
  PassCounters& c = pass.counters;
  c.areaByteTotal = 0;
  c.areaFileCount = 0;
  pass.database.order.listed.clear();
  if (pass.database.header.fileCount == 0) {
    hostdata::warnOfFilesNotWalked(pass.database);
    return;
  }
  putFilesInOrder(pass, helpersScan);
  keepFilesInRange(pass, countTotals);
}

// One file listed: the form is handed it prepared as it needs it (no
// entry: the form does not take it), and the counters count it. `ahead`:
// the file as the helpers read it.
void handFileToForm(Pass& pass, const ListingSink& sink, const hostdata::FileArea& area, const hostdata::FileEntry* entry,
                    int32_t sizeBlocks, const ReadAheadFile* ahead = nullptr) {
  PassCounters& c = pass.counters;
  if (pass.progress.building) pass.progress.building(pass.progress.context, c.currentAreaName);
  ++c.filesListed;
  if (entry && sink.file) {
    PreparedFile file{*entry};
    if (ahead && ahead->laidOut) {
      file.ready = ahead->textAsWritten ? ReadyText::AsWritten : ReadyText::AsStored;
      file.text = ahead->text;
      file.storedBytes = ahead->storedBytes;
      file.memoryAsked = ahead->memoryAsked;
    } else if (sink.needs.descriptions && entry->edfRecord != 0) {
      hostdata::DescriptionLines& desc = pass.buffers.description;
      if (hostdata::readExtendedDescription(pass.database, entry->edfRecord, desc)) file.description = &desc;
    }
    sink.file(pass, area, file);
  }
  ++c.areaFileCount;
  c.areaByteTotal += int64_t(sizeBlocks) * 128;
  c.bytesListed += int64_t(sizeBlocks) * 128;
  if (pass.progress.filesListed) pass.progress.filesListed(pass.progress.context, c.filesListed);
}

void handFileToForm(Pass& pass, const ListingSink& sink, const hostdata::FileArea& area, const hostdata::FileEntry& entry) {
  handFileToForm(pass, sink, area, &entry, entry.sizeBlocks);
}

// The days of the newest files handed so far, for a form that takes only
// the newest few (a heap, its oldest day in front).
struct NewestDays {
  std::vector<int32_t> days;
  // Whether a file of this date, coming after every file handed so far,
  // could be among the newest `most`: once there are that many, only a
  // newer one can (of one date, the file listed first comes first).
  bool mayTake(const uint8_t fileDate[3], size_t most) const {
    const int32_t day = calendarDay(fileDate);
    return day != 0 && (days.size() < most || day > days.front());
  }
  void take(const uint8_t fileDate[3], size_t most) {
    days.push_back(calendarDay(fileDate));
    std::push_heap(days.begin(), days.end(), std::greater<>());
    if (days.size() > most) {
      std::pop_heap(days.begin(), days.end(), std::greater<>());
      days.pop_back();
    }
  }
};

// The listed files for a form that takes only the newest: the entries of
// the others are not read, and those it may take are read one by one (a
// window of the listing would read thousands for each). The scan's sizes
// and dates are the files' (the date range was kept by them too).
void handNewestFiles(Pass& pass, const ListingSink& sink, const hostdata::FileArea& area, NewestDays& newest) {
  hostdata::AreaDatabase& db = pass.database;
  const std::vector<int32_t>& listed = db.order.listed;
  const size_t most = static_cast<size_t>(sink.needs.newestFiles);
  constexpr size_t kAhead = 16;  // fields scattered over the scan: asked for early
  hostdata::FileEntry entry;
  for (size_t i = 0; i < listed.size(); ++i) {
    if (i + kAhead < listed.size()) __builtin_prefetch(&db.order.byNumber[static_cast<size_t>(listed[i + kAhead])]);
    const int32_t n = listed[i];
    const hostdata::AreaOrder::Record& r = db.order.byNumber[static_cast<size_t>(n)];
    if (!newest.mayTake(r.fileDate, most)) {
      handFileToForm(pass, sink, area, nullptr, r.sizeBlocks);
      continue;
    }
    newest.take(r.fileDate, most);
    hostdata::readFileEntry(db, n, entry);
    handFileToForm(pass, sink, area, entry);
  }
}

// The listed files from `first` on, read here.
void readAndListFiles(Pass& pass, const ListingSink& sink, const hostdata::FileArea& area, size_t first) {
  hostdata::AreaDatabase& db = pass.database;
  const std::vector<int32_t>& listed = db.order.listed;
  constexpr size_t kAhead = 8;  // records scattered over the file: asked for early
  hostdata::FileEntry entry;
  for (size_t i = first; i < listed.size(); ++i) {
    if (i + kAhead < listed.size()) hostdata::prefetchListed(db, listed[i + kAhead]);
    hostdata::readListedEntry(db, i, entry);
    handFileToForm(pass, sink, area, entry);
  }
}

// The helpers read the area until it ends, however it ends: then they are
// idle again.
struct AreaReadAheadInUse {
  explicit AreaReadAheadInUse(AreaReadAhead& a) : ahead(a) {}
  ~AreaReadAheadInUse() { ahead.finish(); }
  AreaReadAheadInUse(const AreaReadAheadInUse&) = delete;
  AreaReadAheadInUse& operator=(const AreaReadAheadInUse&) = delete;
  AreaReadAhead& ahead;
};

// Every file of the open area in range, in the configured order: a large
// area's read ahead, and laid out where the form lets them, by helper
// threads while the files before are listed.
void walkFiles(Pass& pass, const ListingSink& sink, const hostdata::FileArea& area, NewestDays& newest) {
  if (sink.needs.newestFiles > 0) {
    handNewestFiles(pass, sink, area, newest);
    return;
  }
  hostdata::AreaDatabase& db = pass.database;
  const size_t count = db.order.listed.size();
  const AheadLayout layOut = sink.needs.layout;
  const bool descriptions = layOut && sink.needs.descriptions;
  size_t i = 0;
  // A form that takes only the entries has little to hand over: read
  // ahead for it only when the entries would be read one by one from the
  // file (it is too large for the read cache to hold).
  const bool worthHelpers = descriptions || layOut || !db.sl2.cacheWhole;
  AreaReadAhead* ahead = nullptr;
  if (worthHelpers && AreaReadAhead::worthIt(count)) ahead = helpersOfPass(pass);
  if (ahead) {
    AreaReadAheadInUse inUse(*ahead);
    WrittenText written;
    const bool straight = layOut && sink.needs.textAsWritten;
    if (straight) written = {writerEncoding(pass.output.format), pass.output.format.lfLineEnds};
    ahead->start(db, descriptions, layOut, pass.stores.marksStoredText, straight ? &written : nullptr);
    for (; i < count; ++i) {
      const ReadAheadFile* file = ahead->take(i);
      if (!file) break;
      handFileToForm(pass, sink, area, &file->entry, file->entry.sizeBlocks, file);
    }
  }
  readAndListFiles(pass, sink, area, i);
}

void walkArea(Pass& pass, const ListingSink& sink, const hostdata::FileArea& area, NewestDays& newest) {
  PassCounters& c = pass.counters;
  c.currentAreaName = area.name;
  if (pass.progress.areaStarted) pass.progress.areaStarted(pass.progress.context, area.name);
  ++c.areasListed;
  if (pass.progress.areaNumber) pass.progress.areaNumber(pass.progress.context, c.areasListed);
  const hostdata::AreaDbHeader& header = pass.database.header;
  // The totals are the area begin's only when the form asks for them.
  orderAreaFiles(pass, sink.needs.totalsFirst, sink.needs.newestFiles == 0);
  if (sink.areaBegin) sink.areaBegin(pass, area, header);
  c.areaByteTotal = 0;
  c.areaFileCount = 0;
  walkFiles(pass, sink, area, newest);
  if (pass.progress.building) pass.progress.building(pass.progress.context, area.name);
  if (sink.areaEnd && !sink.areaEnd(pass, area, header)) --c.areasListed;
}

}  // namespace

int32_t calendarDay(const uint8_t fileDate[3]) {
  const int year = hostdata::fullYear(fileDate[0]);
  if (!hostdata::isCalendarDate(year, fileDate[1], fileDate[2])) return 0;
  return year * 10000 + fileDate[1] * 100 + fileDate[2];
}

bool fileDateInRange(const uint8_t fileDate[3], const hostdata::CalendarDate& oldest,
                     const hostdata::CalendarDate& newest) {
  hostdata::CalendarDate date{hostdata::fullYear(fileDate[0]), fileDate[1], fileDate[2], 0};
  return hostdata::dateBefore(oldest, date) && !hostdata::dateBefore(newest, date);
}

void walkListing(Pass& pass, const ListingSink& sink) {
  if (sink.begin) sink.begin(pass);
  NewestDays newest;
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
      if (!hostdata::openAreaDatabase(pass.database, areas, name)) {
        warnAreaSkipped(pass.database, name);
        continue;
      }
      // The exclude list was read above; the header decides the rest.
      leftOut = whyAreaLeftOutByHeader(areas[i]);
    }
    if (leftOut.empty()) {
      walkArea(pass, sink, areas[i], newest);
    } else if (pass.progress.areaLeftOut) {
      pass.progress.areaLeftOut(pass.progress.context, name, leftOut);
    }
    hostdata::closeAreaDatabase(pass.database);
  }
  if (sink.end) sink.end(pass);
}

void countAreasAhead(Pass& pass,
                     const std::function<void(const hostdata::FileArea& area, const hostdata::AreaDbHeader& header)>& counted) {
  PassCounters& c = pass.counters;
  std::vector<hostdata::FileArea>& areas = pass.selection.areas;
  for (size_t i = 0; i < areas.size(); ++i) {
    const std::string name = areas[i].name;
    if (!whyAreaExcludedByName(pass, areas[i]).empty()) continue;
    if (hostdata::openAreaRecords(pass.database, areas, name) && whyAreaLeftOutByHeader(areas[i]).empty()) {
      orderAreaFiles(pass, true, true);
      counted(areas[i], pass.database.header);
    }
    hostdata::closeAreaDatabase(pass.database);
  }
  c.areaByteTotal = 0;
  c.areaFileCount = 0;
}

}  // namespace listing
