// The one walk of a pass over its selected areas and their files, shared by
// every form of the listing. The walk decides which areas (the pass's
// selection, in its order; an area whose database cannot be opened is left
// out with a warning), which files (the date range: oldestDate exclusive,
// newestDate inclusive), in what order (the name tree for Alpha-Sort, the
// date chain for Date-Sort), and it keeps the counters and makes the
// progress calls. An area the sysop excluded by name is not opened, and
// one its header leaves out is not walked. A form says what it writes
// through a ListingSink, and what it needs of each file (its description,
// its laid-out text, or only the files of some dates, as the feed), so the
// walk can read ahead on helper threads (listing/readahead.h); every form
// lists exactly the same files and counts them the same.
#pragma once

#include <functional>

#include "hostdata/areadb.h"
#include "hostdata/dates.h"
#include "hostdata/fileareas.h"
#include "listing/pass.h"
#include "listing/readahead.h"

namespace listing {

// What one form of the listing does at each step of the walk. The form's
// own state lives in the pass (its output, and pass.output.formState for
// what only that form keeps), never in statics; a null entry does nothing.
struct ListingSink {
  // Before the first area: the output opened or made ready.
  void (*begin)(Pass& pass) = nullptr;
  // An area whose database is open and that is selected, before its files;
  // areasListed counts it. With totalsFirst the area's counters hold the
  // totals of the files the walk will list (a first walk over their sizes
  // and dates), so the form can write the area's header before its files
  // and need not hold them; otherwise they are zero. They are zero again
  // for the first file.
  void (*areaBegin)(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header) = nullptr;
  // One file of the area in range, in listing order; areaFileCount and
  // areaByteTotal count the files before it, filesListed counts it.
  void (*file)(Pass& pass, const hostdata::FileArea& area, const hostdata::FileEntry& entry) = nullptr;
  // After the area's last file, with its totals in the counters. False
  // when the form leaves the area out: it is then not in areasListed.
  bool (*areaEnd)(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header) = nullptr;
  // After the last area: the output finished and put in place.
  void (*end)(Pass& pass) = nullptr;
  bool totalsFirst = false;
  // Whether the form asks for the files' extended descriptions (through
  // fileDescription) on the live settings; null: it asks for few or none.
  // The walk reads them ahead with the entries when it does.
  bool (*readsDescriptions)() = nullptr;
  // How the walk's helpers may lay the files out ahead on the live
  // settings (null: they may not): what the form's file step makes of a
  // file, which it then takes from the helper (pass.fileFromHelpers) instead.
  AheadLayout (*aheadLayout)() = nullptr;
  // Whether the form's file step writes a file's text straight into
  // pass.stores.directOutput as it stands: the helpers then make it as
  // that writer writes it (null: never).
  bool (*writesFilesStraight)(const Pass& pass) = nullptr;
  // Whether the form takes a file of this date at all (null: every file).
  // A file it does not take is counted as listed like any other, but its
  // entry is never read: a form that keeps a few of many files need not
  // read the rest.
  bool (*takesFileOfDate)(Pass& pass, const uint8_t fileDate[3]) = nullptr;
};

// The walk over pass.selection.areas, from begin to end.
void walkListing(Pass& pass, const ListingSink& sink);

// The areas the walk will list, each counted ahead of it, for a form that
// must name them all before its first line: the area's records (not its
// descriptions) opened, put in order and kept in range as the walk does,
// `counted` called with the area's totals in the counters (zero again
// afterwards). Nothing is told: the walk, which opens every area again,
// tells what it finds.
void countAreasAhead(Pass& pass,
                     const std::function<void(const hostdata::FileArea& area, const hostdata::AreaDbHeader& header)>& counted);

// The extended description of the file the walk is handing to the form
// (its .EDF link not 0): the lines, or null when it has none, read into the
// pass's description buffer. The walk's helpers read the .EDF only for
// files they lay out, and then the form asks for none of those.
const hostdata::DescriptionLines* fileDescription(Pass& pass, const hostdata::FileEntry& entry);

// True when a stored file date lies inside the range given (oldest
// exclusive, newest inclusive).
bool fileDateInRange(const uint8_t fileDate[3], const hostdata::CalendarDate& oldest,
                     const hostdata::CalendarDate& newest);

}  // namespace listing
