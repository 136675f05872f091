// The full-screen viewer of a listing that went to the terminal from the
// set-up menu: writing the raw listing under the full-screen display would
// scramble both, so it is shown here once the run is over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace menu {

// Shows the CP437 listing in the file at `linuxPath` (CR LF line ends) until
// Esc, Enter or Q; Up, Down, PgUp, PgDn, Home, End and Space scroll. The file
// is read as the view moves, so memory stays flat whatever its size. A
// `utf8` listing (the UTF-8 text, an HTML page, a JSON document) is drawn
// through the code page's table, a character it lacks as "?".
void viewListing(const std::string& linuxPath, bool utf8 = false);

// The viewer's key row, `width` columns, for `listingRows` lines from line
// top+1 of `lineCount`: the key help and, at the right, the figures, which
// always show whole (the key help is shortened to make room).
std::string viewerKeyRow(int64_t top, int64_t lineCount, int listingRows = 24, size_t width = 80);

}  // namespace menu
