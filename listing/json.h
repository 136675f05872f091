// The listing as one JSON document in UTF-8, for programs: the program and
// its version, when it was made, the settings that chose what it holds,
// and every selected area with its files in listing order.
//
// It is a form of the one walk (walk.h), so it lists the text listing's
// areas and files in the same order; the layout toggles and the masks do
// not apply (every selected area is in it, every file has its extended
// description). It is written as the walk goes, file by file, so memory
// stays flat: an area's count and bytes come after its files.
#pragma once

#include <string>
#include <string_view>

#include "hostdata/areadb.h"
#include "hostdata/fileareas.h"
#include "listing/pass.h"

namespace listing {

struct ListingSink;

// The document as a form of the walk: the output opened and the document's
// start; each area and its files; the document's end, the output put in
// place and FILE_ID.DIZ from its mask.
const ListingSink& jsonSink();

// A CP437 text as a JSON string, quotes included: each byte as its glyph
// in UTF-8, '"' and '\' escaped, TAB as \t, zero bytes dropped.
std::string jsonString(std::string_view cp437);
void appendJsonString(std::string& out, std::string_view cp437);

// "1993-12-31" from a stored date (two-digit year), or "null" when it is no
// calendar date (a damaged record).
std::string jsonFileDate(const uint8_t fileDate[3]);

}  // namespace listing
