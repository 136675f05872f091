/*
 * Turns the program's arguments into changes to the shared settings and run state.
 * applyCommandLine hands each argument to applyParameter, which decides by its first characters
 * whether it is a number, a toggle, an option with a value, or a name or list file to include or
 * exclude. finishSettings then derives the values that depend on those choices, before the display
 * opens and the setup menu may run. The stores are allocated last.
 */
#include "generator/cmdline.h"

#include <cstdint>
#include <cstdlib>

#include "generator/display.h"
#include "generator/driver.h"
#include "generator/selection.h"
#include "generator/settings.h"
#include "generator/setupmenu.h"
#include "hostdata/dates.h"
#include "store/linestore.h"
#include "store/textutil.h"

namespace generator {

// Its two marks let parseDateLimiter keep the first '+' date and the first '-' date it accepts.
CommandLineState commandLine;

namespace {

using hostdata::CalendarDate;

// A whole decimal number (an optional sign, then digits only).
bool parseNumber(const std::string& text, long& value) {
  if (text.empty()) return false;
  size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return false;
  for (size_t k = i; k < text.size(); ++k) {
    if (!store::isDigit(text[k])) return false;
  }
  // Nine digits always fit a 32-bit long, so strtol cannot overflow.
  if (text.size() - i > 9) return false;  // beyond any value these fields take
  value = std::strtol(text.c_str(), nullptr, 10);
  return true;
}

void toggle(uint8_t& flag) { flag = flag ? 0 : 1; }

void excludeAttributes(const std::string& letters) {
  for (char c : letters) {
    // '@' gives 0, 'A' 1, 'Z' 26 and '_' 31; characters outside that span are skipped.
    int m = static_cast<unsigned char>(c) - 64;
    if (m >= 0 && m <= 31) settings.allowedAttributes.remove(static_cast<unsigned>(m));
  }
}

// A toggle flips whatever value the setting already has, so giving the same one twice cancels out.
// '?' only switches interactive mode on.
void applyToggle(char which) {
  switch (which) {
    case '1': toggle(settings.shortDescriptions); break;
    case 'B': toggle(settings.blankLineAfterEdf); break;
    case 'Y': toggle(settings.showEmptyDirs); break;
    case 'F': toggle(settings.fileInfoOnly); break;
    case 'O': toggle(settings.dirInfoOnly); break;
    case 'S': toggle(settings.showStatus); break;
    case 'Z': toggle(settings.showSizes); break;
    case 'U': toggle(settings.showDownloads); break;
    case 'D': toggle(settings.showDates); break;
    case 'E': toggle(settings.dateFormat); break;
    case 'R': toggle(settings.sortType); break;
    case 'W': run.writeConfigRequested = !run.writeConfigRequested; break;
    case '?': run.interactiveMode = true; break;
    default: break;
  }
}

void applyOption(char sign, char which, const std::string& value) {
  long n = 0;
  switch (which) {
    case 'N':
      settings.fileSetName = fileSetNameFrom(value);
      break;
    case 'W':
      // Only columns 0..75 are usable; a negative number is no column.
      if (parseNumber(value, n) && n >= 0 && n < 76) {
        // Column 0 asks for the automatic column: finishSettings then replaces the 0 with
        // autoDescColumnValue. Any other value, such as 30, stays fixed.
        settings.descColumn = static_cast<uint8_t>(n);
        settings.autoDescColumn = n == 0 ? 1 : 0;
      }
      break;
    case 'U':
      if (value.empty()) break;  // nothing after the colon: unchanged
      if (parseNumber(value, n)) {
        // Digits are a character code, anything else stands for itself: "45" and "-" both give
        // '-'. Codes below 32 make buildColumnKey leave out the underline.
        settings.underlineChar = static_cast<uint8_t>(n & 0xFF);
      } else {
        settings.underlineChar = static_cast<uint8_t>(value[0]);
      }
      break;
    case 'R':
      parseDateLimiter(value);
      break;
    case 'A':
      excludeAttributes(value);
      break;
    case 'E':
      // Each character flips its place in the set, so one given twice ends unchanged; control
      // codes are ignored.
      for (char c : value) {
        unsigned code = static_cast<unsigned char>(c);
        if (code >= 32) settings.wrapCharSet.flip(code);
      }
      break;
    default:
      break;
  }
  (void)sign;
}

// Reads one or two characters of a date field: two when the second is a digit.
std::string dateField(const std::string& s, size_t& i) {
  if (i >= s.size()) return {};
  size_t len = (i + 1 < s.size() && store::isDigit(s[i + 1])) ? 2 : 1;
  std::string f = s.substr(i, len);
  i += len;
  return f;
}

// The separator is optional: "1/5/94" and "010594" both split into month 1, day 5 and year 94 when
// dateFormat is 0.
void skipSeparator(const std::string& s, size_t& i) {
  if (i < s.size() && !store::isDigit(s[i])) ++i;
}

// Unlike parseNumber it refuses a sign, and an empty field fails, so a date with a part left out
// is an error.
bool fieldValue(const std::string& text, long& value) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!store::isDigit(c)) return false;
  }
  if (text.size() > 9) return false;
  value = std::strtol(text.c_str(), nullptr, 10);
  return true;
}

// Finds the date by stepping back from today one day at a time, which also
// gives its weekday. False for a date after today or no calendar date.
bool findPastDate(long year, long month, long day, CalendarDate& out) {
  if (month < 1 || month > 12 || day < 1) return false;
  // The year must fit the uint16_t casts that follow.
  if (year < 1 || year > 65535) return false;
  if (day > hostdata::daysInMonth(static_cast<uint16_t>(year), static_cast<int>(month))) return false;
  CalendarDate target{static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day), 0};
  CalendarDate d = hostdata::dates.today;
  d.year = hostdata::fullYear(d.year);
  // Together with the calendar checks above, this guarantees that the loop meets the target; a
  // date after today would never be reached by stepping back.
  if (hostdata::dateBefore(d, target)) return false;
  while (d.year != target.year || d.month != target.month || d.day != target.day) {
    d = hostdata::daysBack(d, 1);
  }
  out = d;
  return true;
}

}  // namespace

// The widths match the column titles of buildColumnKey, so the result is the column, counted from
// 1, where "Description" starts: 15 with no optional column, 15 + 2 + 7 + 4 + 11 = 39 with all
// four.
int autoDescColumnValue() {
  int column = 15;
  if (settings.showStatus) column += 2;
  if (settings.showSizes) column += 7;
  if (settings.showDownloads) column += 4;
  if (settings.showDates) column += 11;
  return column;
}

// Takes an absolute date after '+' (newest) or '-' (oldest), or an age back from today such as
// "D30", "M6" or "Y2", which sets the oldest date. An error clears both limit flags, including one
// set by an earlier parameter.
void parseDateLimiter(const std::string& text) {
  bool error = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    char sign = text[0];
    std::string s = text.substr(1);
    size_t i = 0;
    std::string f1 = dateField(s, i);
    skipSeparator(s, i);
    std::string f2 = dateField(s, i);
    skipSeparator(s, i);
    // With dateFormat 1 the day comes first and the year is all the remaining text, so
    // "05.01.1994" gives 1994.
    std::string f3 = settings.dateFormat == 1 ? s.substr(i < s.size() ? i : s.size()) : dateField(s, i);
    long a = 0, b = 0, y = 0;
    if (!fieldValue(f1, a) || !fieldValue(f2, b) || !fieldValue(f3, y)) error = true;
    long month = settings.dateFormat == 1 ? b : a;
    long day = settings.dateFormat == 1 ? a : b;
    CalendarDate found;
    if (!error) {
      long year = y <= 99 ? hostdata::fullYear(static_cast<uint16_t>(y)) : y;
      if (!findPastDate(year, month, day, found)) error = true;
    }
    if (!error) {
      if (sign == '+') {
        settings.newestLimitGiven = 1;
        // A later '+' date still has to be valid, but it does not replace the first; the '-'
        // branch works the same way.
        if (!commandLine.newestDateApplied) {
          settings.newestDate.set(found);
          commandLine.newestDateApplied = true;
        }
      } else {
        settings.oldestLimitGiven = 1;
        if (!commandLine.oldestDateApplied) {
          settings.oldestDate.set(found);
          commandLine.oldestDateApplied = true;
        }
      }
    }
  } else {
    // At most three digits count after the unit: "D1234" is read as "D123", 123 days.
    std::string s = text.size() > 4 ? text.substr(0, 4) : text;
    char unit = s.empty() ? '\0' : s[0];
    long n = 0;
    bool countOk = fieldValue(s.size() > 1 ? s.substr(1) : std::string(), n);
    const CalendarDate& today = hostdata::dates.today;
    switch (unit) {
      case 'Y':
      case 'M':
      case 'D':
        if (!countOk) {
          error = true;
        } else if (unit == 'Y') {
          settings.oldestDate.set(hostdata::monthsBack(today, static_cast<unsigned>(12 * n)));
        } else if (unit == 'M') {
          settings.oldestDate.set(hostdata::monthsBack(today, static_cast<unsigned>(n)));
        } else {
          settings.oldestDate.set(hostdata::daysBack(today, static_cast<unsigned>(n)));
        }
        break;
      // Without a known unit, as with an empty value, the stored oldest date stays and only its
      // limit is switched on below.
      default:
        break;
    }
    settings.oldestLimitGiven = 1;
  }
  if (error) {
    settings.newestLimitGiven = 0;
    settings.oldestLimitGiven = 0;
  }
}

void applyParameter(const std::string& parameter) {
  std::string p = store::upperCase(parameter);
  if (p.empty()) return;
  char first = p[0];
  if (first >= '1' && first <= '9') {
    long n = 0;
    // A parameter such as "50" sets the access level; "12AB" or "256" opens interactive mode
    // instead. A leading 0 does not come here and is ignored further down.
    bool digitsOnly = p.find_first_not_of("0123456789") == std::string::npos;
    if (digitsOnly && parseNumber(p, n) && n < 256) {
      settings.maxAccess = static_cast<uint16_t>(n);
    } else {
      run.interactiveMode = true;
    }
    return;
  }
  switch (first) {
    case '?':
      run.interactiveMode = true;
      return;
    case '@':
      settings.outputFileName = p.substr(1);
      return;
    case '#':
      excludeAttributes(p.substr(1));
      return;
    case '/':
    case '-':
      break;
    default:
      return;
  }
  // "/S" is a toggle whichever sign it has, and a sign alone does nothing. This test must come
  // first, as the code below reads p[2].
  if (p.size() <= 2) {
    if (p.size() == 2) applyToggle(p[1]);
    return;
  }
  if (p[1] == '@') {
    std::string path = p.substr(2);
    if (first == '/') {
      addIncludeListFile(path);
    } else {
      addExcludeListFile(path);
    }
    return;
  }
  // A colon in third place marks an option, as in "/W:30"; what is left after this test is a name,
  // included with '/' and excluded with '-'.
  if (p[2] == ':') {
    applyOption(first, p[1], p.substr(3));
    return;
  }
  if (first == '/') {
    addIncludeName(p.substr(1));
  } else {
    addExcludeName(p.substr(1));
  }
}

// Must run after all parameters: the column depends on the show toggles and the file name on the N
// option, and both have to be settled before saveFileSet writes them.
void finishSettings() {
  if (settings.autoDescColumn) settings.descColumn = static_cast<uint8_t>(autoDescColumnValue());
  settings.configFileName = settings.fileSetName.str() + ".CFG";
  if (run.writeConfigRequested) saveFileSet(settings);
}

void applyCommandLine() {
  if (run.argc <= 1) {
    run.interactiveMode = true;
  } else if (run.passNumber == 1) {
    // Parameters are applied on the first pass only, since applying them again would flip every
    // toggle a second time.
    for (int i = 1; i < run.argc; ++i) applyParameter(run.argv[i]);
  }
  finishSettings();
  openDisplay(run.interactiveMode);
  if (run.interactiveMode) runSetupMenu();
  store::allocateStores();
}

}  // namespace generator
