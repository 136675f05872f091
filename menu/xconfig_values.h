// What the X-Config pages show for a field and how they read typed text
// back: file-name parts, whole numbers, attribute letters and dates.
#pragma once

#include <string>

#include "hostdata/dates.h"
#include "store/pstring.h"

namespace menu {

// A stored file name without its directory (up to the last "\", "/" or
// ":") and without its extension (the last "." and what follows).
std::string fileNamePart(const std::string& name);
// That extension, with its ".": "" when there is none.
std::string fileExtension(const std::string& name);

// Optional leading blanks, an optional "+" or "-", then decimal digits or
// "$" and hexadecimal digits, and nothing after them. False when the text
// is no such number. Values too large for a long are held at its limits.
bool readWholeNumber(const std::string& text, long& value);

// Puts attributes 1..24 into `allowed`, then takes out each one whose
// letter A..X is in `text`; other characters and members 0, 25..31 are
// left alone.
void storeExcludedAttributes(ByteSet<4, 0>& allowed, const std::string& text);

// A typed date in the record's own order (month first, or day first when
// `dayFirst`): one or two digits, a "/", "-" or "." separator, one or two
// digits, a separator, a year of two or four digits (two by the command
// line's century rule). False unless it is such a text and a calendar
// date; the weekday is worked out.
bool readTypedDate(const std::string& text, bool dayFirst, hostdata::CalendarDate& date);

}  // namespace menu
