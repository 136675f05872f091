// The text of the listing for one area: the built-in area header with its
// totals line, the column key and its underline, one line per file and the
// file's extended description, re-wrapped to column 76 or kept as stored.
// Every line ends in CR LF; all text is code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hostdata/areadb.h"
#include "hostdata/fileareas.h"
#include "listing/pass.h"
#include "listing/readahead.h"
#include "listing/walk.h"
#include "store/linestore.h"

namespace listing {

// Whether buildFileLines asks for extended descriptions on the live
// settings, and what the walk's helpers lay files out with for it
// (layOutFile; null with only the areas listed).
bool layoutReadsDescriptions();
AheadLayout layoutAhead();

// The file's line and description lines, appended to the pass's
// areaFilesStore: laid out here, or as the walk's helpers laid them out.
void buildFileLines(Pass& pass, const PreparedFile& file);

// What buildFileLines does for a file besides the layout: the progress
// call, and for one laid out ahead the wrap buffer's memory check.
void noteFileLaidOut(Pass& pass, const PreparedFile& file);

// The same into `dest` with the buffers given, from the file and its
// extended description (read already: null when it has none or its .EDF
// link is 0), so that the walk's helpers can lay out files they read ahead.
// With `memoryAsked` null the wrap buffer's memory is checked as the
// description is laid out (exit 203 when short); otherwise it is only set
// when it would have been, for the caller to check before the text is used.
// Nothing else of the pass is used: the settings are only read.
void layOutFile(store::LineStore& dest, LineBuffers& buffers, bool marksStoredText, const hostdata::FileEntry& entry,
                const hostdata::DescriptionLines* description, bool* memoryAsked);

// The built-in area header (seven or eight lines) into the pass's
// areaHeaderStore.
void buildAreaHeader(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header);

// The column key and its underline into `dest` (nothing with dirInfoOnly).
void buildColumnKey(store::LineStore& dest);

// Re-wraps `text` into `dest` with `indent` leading blanks; width 76 - indent.
// With `marked` (a UTF-8 or HTML listing) the text, stored text, goes in
// marked (store::storedTextMarked).
void wrapText(std::string_view text, store::LineStore& dest, int indent, bool marked = false);

// Area figures shared with the directory mask.
std::string fileCountText(int32_t fileCount);  // padded on the right to 2
std::string costText(int16_t costTenths);      // "2.5:1", ".5:1", "Free!"
std::string freeText(int16_t freeKilobytes);   // "12000k"

// The column worked out from the shown columns (39 with all four).
int autoDescColumnValue();

// The description column actually used (descColumn, or the worked-out
// column when a stored record holds 0).
int effectiveDescColumn();

}  // namespace listing
