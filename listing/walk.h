// The one walk of a pass over its selected areas and their files, shared by
// every form of the listing. The walk decides which areas (the pass's
// selection, in its order; an area whose database cannot be opened is left
// out with a warning), which files (the date range: oldestDate exclusive,
// newestDate inclusive), in what order (the name tree for Alpha-Sort, the
// date chain for Date-Sort), and it keeps the counters and makes the
// progress calls. An area the sysop excluded by name is not opened, and
// one its header leaves out is not walked. A form says what it writes
// through a ListingSink, and what it needs of the files (their
// descriptions, their laid-out text, or only the newest, as the feed) as
// one value, so the walk can read ahead on helper threads
// (listing/readahead.h) and hands each file prepared; every form lists
// exactly the same files and counts them the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "hostdata/areadb.h"
#include "hostdata/dates.h"
#include "hostdata/fileareas.h"
#include "listing/pass.h"
#include "listing/readahead.h"

namespace listing {

// How a file's text made ahead by the walk's helpers stands: none made,
// as the stores hold text (marked as the pass's stores mark it), or as the
// listing's writer writes it (encoded, line ends set, zero bytes gone).
enum class ReadyText { None, AsStored, AsWritten };

// One file as the walk hands it to a form, prepared as the form's needs
// say: its entry, its extended description, and its text when the walk's
// helpers laid it out ahead. What it points to is good until the next file.
struct PreparedFile {
  const hostdata::FileEntry& entry;
  // Read for a form that shows descriptions (its .EDF link not 0), unless
  // the file was laid out ahead; null: none.
  const hostdata::DescriptionLines* description = nullptr;
  ReadyText ready = ReadyText::None;
  std::string_view text = {};
  size_t storedBytes = 0;    // AsWritten: the text's length as the stores hold it
  bool memoryAsked = false;  // the layout needed the wrap buffer, whose memory the form checks
};

// What a form needs of the walk, declared once for the pass.
struct SinkNeeds {
  // The area's totals at its begin step: the counters hold the totals of
  // the files the walk will list (from the scan of their sizes and dates),
  // so the form can write the area's header before its files and need not
  // hold them; otherwise they are zero. They are zero again for the first file.
  bool totalsFirst = false;
  // The files' extended descriptions (read ahead with the entries when
  // the files are laid out ahead).
  bool descriptions = false;
  // What the form makes of a file, for the walk's helpers to make ahead
  // (null: they may not); `textAsWritten`: made as the listing's writer
  // writes it, for a listing written as the walk goes.
  AheadLayout layout = nullptr;
  bool textAsWritten = false;
  // Only the files that may be among this many newest by date (0: every
  // file). A file the form cannot take is counted as listed like any
  // other, but its entry is never read: a form that keeps a few of many
  // files need not read the rest.
  int32_t newestFiles = 0;
};

// What one form of the listing does at each step of the walk. The form's
// own state lives in the pass (its output, and pass.output.formState for
// what only that form keeps), never in statics; a null entry does nothing.
struct ListingSink {
  // Before the first area: the output opened or made ready.
  void (*begin)(Pass& pass) = nullptr;
  // An area whose database is open and that is selected, before its files;
  // areasListed counts it (its totals: see SinkNeeds::totalsFirst).
  void (*areaBegin)(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header) = nullptr;
  // One file of the area in range, in listing order; areaFileCount and
  // areaByteTotal count the files before it, filesListed counts it.
  void (*file)(Pass& pass, const hostdata::FileArea& area, const PreparedFile& file) = nullptr;
  // After the area's last file, with its totals in the counters. False
  // when the form leaves the area out: it is then not in areasListed.
  bool (*areaEnd)(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header) = nullptr;
  // After the last area: the output finished and put in place.
  void (*end)(Pass& pass) = nullptr;
  SinkNeeds needs;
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

// YYYYMMDD of a stored file date, or 0 for one that is no calendar date
// (a damaged record): such a file has no place in time.
int32_t calendarDay(const uint8_t fileDate[3]);

// True when a stored file date lies inside the range given (oldest
// exclusive, newest inclusive).
bool fileDateInRange(const uint8_t fileDate[3], const hostdata::CalendarDate& oldest,
                     const hostdata::CalendarDate& newest);

}  // namespace listing
