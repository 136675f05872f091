/*
 * Splits stored file names for display and turns typed text into numbers, attribute sets and
 * dates. The functions share no state and do not call one another. The number and date readers
 * write their result only once the whole text has passed, so a false return leaves the caller's
 * value as it was.
 */
#include "menu/xconfig_values.h"

#include <climits>

#include "platform/paths.h"
#include "store/text.h"

namespace menu {

std::string fileNamePart(const std::string& name) {
  std::string rest = platform::namePart(name);
  size_t dot = rest.rfind('.');
  // Only the last dot counts: "A.B.TXT" gives "A.B", and ".TXT" gives an empty name.
  return dot == std::string::npos ? rest : rest.substr(0, dot);
}

std::string fileExtension(const std::string& name) {
  std::string rest = platform::namePart(name);
  size_t dot = rest.rfind('.');
  return dot == std::string::npos ? std::string() : rest.substr(dot);
}

bool readWholeNumber(const std::string& text, long& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // A blank text, a lone sign or a lone "$" ends here, since no digit follows.
  if (i >= text.size()) return false;
  long n = 0;
  for (; i < text.size(); ++i) {
    int d = base == 16 ? store::hexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (d < 0) return false;
    // The test comes before the multiplication, which could overflow. Once at LONG_MAX, n stays
    // there while later characters are still checked, and negating it gives -LONG_MAX, which fits.
    n = n > (LONG_MAX - d) / base ? LONG_MAX : n * base + d;
  }
  value = negative ? -n : n;
  return true;
}

void storeExcludedAttributes(ByteSet<4, 0>& allowed, const std::string& text) {
  for (unsigned n = 1; n <= 24; ++n) allowed.add(n);
  for (char c : text) {
    // "A" is 65 and so removes 1; "X" removes 24. Lower-case letters remove nothing.
    if (c >= 'A' && c <= 'X') allowed.remove(static_cast<unsigned>(c - 64));
  }
}

bool readTypedDate(const std::string& text, bool dayFirst, hostdata::CalendarDate& date) {
  // Three runs of digits with one separator between them.
  int numbers[3] = {0, 0, 0};
  size_t digits[3] = {0, 0, 0};
  size_t i = 0;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      // The two separators need not match: "3/14-1994" passes.
      if (i >= text.size() || (text[i] != '/' && text[i] != '-' && text[i] != '.')) return false;
      ++i;
    }
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      // Four digits at most keep each number within 9999, so the int cannot overflow.
      if (++digits[part] > 4) return false;
      numbers[part] = numbers[part] * 10 + (text[i++] - '0');
    }
  }
  if (i != text.size()) return false;
  if (digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2) return false;
  if (digits[2] != 2 && digits[2] != 4) return false;
  int month = dayFirst ? numbers[1] : numbers[0];
  int day = dayFirst ? numbers[0] : numbers[1];
  int year = digits[2] == 2 ? hostdata::fullYear(static_cast<uint16_t>(numbers[2])) : numbers[2];
  if (digits[2] == 4 && year < 1000) return false;  // "0093" is no four-digit year
  if (month < 1 || month > 12 || day < 1) return false;
  // The month is known to be 1..12 by now, and the year is already the full one, which decides 29
  // February.
  if (day > hostdata::daysInMonth(static_cast<uint16_t>(year), month)) return false;
  date = {static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day),
          static_cast<uint16_t>(hostdata::weekdayOf(year, month, day))};
  return true;
}

}  // namespace menu
