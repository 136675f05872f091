#include "app/cmdline.h"

#include <cstdint>
#include <cstdlib>

#include "app/driver.h"
#include "hostdata/dates.h"
#include "hostdata/fileareas.h"
#include "listing/layout.h"
#include "listing/selection.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "settings/settings.h"
#include "settings/settingtable.h"
#include "store/diskfiles.h"
#include "store/text.h"

namespace app {

CommandLineState commandLine;

bool wholeNumber(const std::string& text, bool signAllowed, long& value) {
  if (text.empty()) return false;
  size_t i = (signAllowed && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (i == text.size()) return false;
  for (size_t k = i; k < text.size(); ++k) {
    if (!store::isDigit(text[k])) return false;
  }
  if (text.size() - i > 9) return false;
  value = std::strtol(text.c_str(), nullptr, 10);
  return true;
}

namespace {

using hostdata::CalendarDate;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The numbers a setting takes, as the warnings say them: "0..75".
std::string rangeText(settings::ValueRange r) { return std::to_string(r.least) + ".." + std::to_string(r.most); }

void warnIgnored(const std::string& typed, const std::string& why) {
  platform::writeWarning("parameter " + quoted(typed) + " ignored: " + why);
}

// Attribute letters are A..X; any other character changes no area's fate.
void warnOtherAttributeLetters(const std::string& typed, const std::string& letters) {
  std::string others;
  for (char c : letters) {
    if (c < 'A' || c > 'X') others += c;
  }
  if (letters.empty()) {
    warnIgnored(typed, "no attribute letters given");
  } else if (!others.empty()) {
    platform::writeWarning("attribute letters " + quoted(others) + " of " + quoted(typed) +
                           " ignored: attributes are A..X");
  }
}

void warnNameOfNoArea(const std::string& name, const std::string& typed) {
  const std::string unknown = listing::nameOfNoArea(name, hostdata::areaList);
  if (!unknown.empty()) {
    platform::writeWarning("area " + quoted(unknown) + " named by " + quoted(typed) + " is not an area of the host");
  }
}

// A list file given with "/@" or "-@": it must exist, and its names should
// be areas of the host. They are checked as the list is copied (a list may
// be huge), with a bounded number of lines said.
struct ListFileCheck {
  static constexpr size_t kMostNamesSaid = 20;
  std::string typed;
  size_t unknown = 0;

  void line(const std::string& text) {
    const std::string name = listing::nameOfNoArea(text, hostdata::areaList);
    if (name.empty() || ++unknown > kMostNamesSaid) return;
    platform::writeWarning("area " + quoted(name) + " in the list file of " + quoted(typed) +
                           " is not an area of the host");
  }
  void finish() const {
    if (unknown <= kMostNamesSaid) return;
    platform::writeWarning(std::to_string(unknown - kMostNamesSaid) + " more names in the list file of " +
                           quoted(typed) + " are not areas of the host");
  }
};

void warnMissingListFile(const std::string& typed, const std::string& path) {
  platform::ResolvedPath where = platform::resolvePath(path);
  if (where.ok && where.path[0] != '/') where.path = platform::currentDirectory() + "/" + where.path;
  platform::writeWarning("list file " + quoted(typed.substr(2)) + " named by " + quoted(typed) + " does not exist" +
                         (where.ok ? " (looked for " + where.path + ")" : ""));
}

// A file set named by "-N:" that could not be loaded, unless -W is about
// to make it.
void warnFileSetNotLoaded() {
  const settings::FileSetLoad& load = run.startupFileSet;
  // The file read, as it is spelt on disk (the record read names itself).
  const std::string name = load.loaded ? platform::namePart(load.where) : settings::live.configFileName.str();
  if (load.loaded && load.size != 465) {
    platform::writeWarning("file set " + name + " (" + load.where + ") is " + std::to_string(load.size) +
                           " bytes long, not 465: its first 465 bytes are used");
  }
  if (load.loaded && !load.storedName.empty()) {
    platform::writeWarning("the name " + quoted(load.storedName) + " stored in file set " + name +
                           " is no file-set name: " + settings::live.fileSetName.str() + " is used");
  }
  // The start-up set, named or not, that is there but no file (a FIFO, a
  // directory) is refused rather than taken for missing.
  if (load.notRegular && load.namedBy.empty()) {
    platform::writeWarning("file set " + name + " could not be opened (" + load.failure + "); the defaults are used");
    return;
  }
  if (load.namedBy.empty() || load.loaded || run.writeConfigRequested) return;
  if (load.openCode == platform::kDosFileNotFound) {
    // A typo in a cron line: the defaults name no output, so the whole
    // listing would go to standard output (and into cron's mail).
    const std::string dir = load.where.substr(0, load.where.rfind('/'));
    const bool toStdout = !run.interactiveMode && settings::outputPath().empty();
    platform::writeWarning("no file set " + name + " in " + (dir.empty() ? "/" : dir) + "; the defaults are used" +
                           (toStdout ? ", the listing goes to standard output" : ""));
  } else {
    platform::writeWarning("file set " + name + " named by " + quoted(load.namedBy) + " could not be opened (" +
                           load.failure + "); the defaults are used");
  }
}

void warnBadLimiter(const std::string& typed, LimiterResult result) {
  const char* form = settings::typedDatesDayFirst(settings::live) ? "-DD.MM.YY, +DD.MM.YY, -YYYY-MM-DD"
                                                                   : "-MM/DD/YY, +MM/DD/YY, -YYYY-MM-DD";
  switch (result) {
    case LimiterResult::Taken:
      return;
    case LimiterResult::NotADate:
      platform::writeWarning("date limiter " + quoted(typed) + " is not a valid date (" + form +
                             ", Yn, Mn or Dn); no date limit applies");
      return;
    case LimiterResult::AfterToday:
      platform::writeWarning("date limiter " + quoted(typed) + " lies after today; no date limit applies");
      return;
    case LimiterResult::UnknownUnit:
      platform::writeWarning("date limiter " + quoted(typed) + " ignored: it is no date (" + form +
                             ") and no Yn, Mn or Dn");
      return;
  }
}

bool parseNumber(const std::string& text, long& value) { return wholeNumber(text, true, value); }

void excludeAttributes(const std::string& letters) {
  for (char c : letters) {
    int m = static_cast<unsigned char>(c) - 64;
    if (m >= 0 && m <= 31) settings::live.allowedAttributes.remove(static_cast<unsigned>(m));
  }
}

// False for a letter that is no toggle.
bool applyToggle(char which) {
  if (which == '?') {
    run.interactiveMode = true;  // not a flip
    return true;
  }
  const settings::Setting* s = settings::settingOfToggle(which);
  if (!s) return false;
  if (s->kind == settings::SettingKind::saveRequest) {
    run.writeConfigRequested = !run.writeConfigRequested;
  } else {
    settings::toggleFlag(settings::live.*s->field);
  }
  return true;
}

// "-N:": the name part of the value, as the start-up load took it. What
// the rule dropped or cut is said: a file set is always a file of the
// program directory, named with at most 8 characters.
void applyFileSetOption(const std::string& typed, const std::string& value) {
  const std::string name = settings::fileSetNameFrom(value);
  if (name.empty()) {
    warnIgnored(typed, "it names no file set");
    return;
  }
  settings::live.fileSetName = name;
  const std::string upper = store::upperCase(value);
  if (upper.find_last_of("/\\:") != std::string::npos) {
    platform::writeWarning("the directory in " + quoted(typed) + " is not used: file sets are kept in the program "
                           "directory (" + name + ".CFG)");
  }
  const std::string whole = settings::fileSetNamePart(upper, std::string::npos);
  if (whole.size() > name.size()) {
    platform::writeWarning("the file-set name " + quoted(whole) + " of " + quoted(typed) + " was cut to " + name +
                           " (8 characters at most)");
  }
}

// An option that sets a setting of the table (-U:, -W:, -E:), read by the
// setting's parser and range.
void applySettingOption(const std::string& typed, const settings::Setting& s, const std::string& value) {
  long n = 0;
  switch (s.parser) {
    case settings::ValueParser::number:
      // A negative number is no column; 0 asks for the column to be worked
      // out from the listing's layout.
      if (parseNumber(value, n) && settings::inRange(s.commandLineRange, n)) {
        settings::live.*s.field = static_cast<uint8_t>(n);
        settings::live.autoDescColumn = n == 0 ? 1 : 0;
      } else {
        warnIgnored(typed, "the column is a number " + rangeText(s.commandLineRange));
      }
      break;
    case settings::ValueParser::characterOrCode:
      if (value.empty()) {  // nothing after the colon: unchanged
        warnIgnored(typed, "no character after the colon");
        break;
      }
      if (parseNumber(value, n)) {
        settings::live.*s.field = static_cast<uint8_t>(n & 0xFF);
      } else {
        settings::live.*s.field = static_cast<uint8_t>(value[0]);
      }
      break;
    case settings::ValueParser::flipCharacters:
      for (char c : value) {
        unsigned code = static_cast<unsigned char>(c);
        if (code >= 32) settings::live.wrapCharSet.flip(code);
      }
      break;
    case settings::ValueParser::none:
      break;
  }
}

void applyOption(const std::string& typed, char which, const std::string& value) {
  if (const settings::Setting* s = settings::settingOfOption(which)) {
    applySettingOption(typed, *s, value);
    return;
  }
  switch (which) {
    case 'N':
      applyFileSetOption(typed, value);
      break;
    case 'R':
      warnBadLimiter(typed, parseDateLimiter(value));
      break;
    case 'A':
      warnOtherAttributeLetters(typed, value);
      excludeAttributes(value);
      break;
    default:
      warnIgnored(typed, std::string(1, which) + ": is no option (see quillory --help)");
      break;
  }
}

// Reads one or two characters of a date field: two when the second is a digit.
std::string dateField(const std::string& s, size_t& i) {
  if (i >= s.size()) return {};
  size_t len = (i + 1 < s.size() && store::isDigit(s[i + 1])) ? 2 : 1;
  std::string f = s.substr(i, len);
  i += len;
  return f;
}

void skipSeparator(const std::string& s, size_t& i) {
  if (i < s.size() && !store::isDigit(s[i])) ++i;
}

// A date field or a limiter's count: digits only.
bool fieldValue(const std::string& text, long& value) { return wholeNumber(text, false, value); }

// Finds the date by stepping back from today one day at a time, which also
// gives its weekday. Fails for a date after today or no calendar date.
LimiterResult findPastDate(long year, long month, long day, CalendarDate& out) {
  if (month < 1 || month > 12 || day < 1) return LimiterResult::NotADate;
  if (year < 1 || year > 65535) return LimiterResult::NotADate;
  if (day > hostdata::daysInMonth(static_cast<uint16_t>(year), static_cast<int>(month))) return LimiterResult::NotADate;
  CalendarDate target{static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day), 0};
  CalendarDate d = hostdata::dates.today;
  d.year = hostdata::fullYear(d.year);
  if (hostdata::dateBefore(d, target)) return LimiterResult::AfterToday;
  while (d.year != target.year || d.month != target.month || d.day != target.day) {
    d = hostdata::daysBack(d, 1);
  }
  out = d;
  return LimiterResult::Taken;
}

// The oldest date of a relative limiter: `n` years, months or days before
// today, but never before 1 January 1970, where the host's dates begin.
constexpr long kFarBack = 1000000000;
CalendarDate windowStart(char unit, long n) {
  const CalendarDate epoch{1970, 1, 1, 4};
  const CalendarDate& today = hostdata::dates.today;
  const long years = static_cast<long>(hostdata::fullYear(today.year)) - 1970;
  const long monthsSinceEpoch = years * 12 + today.month - 1;
  if (unit == 'D') {
    if (n > (years + 1) * 366) return epoch;
    CalendarDate d = hostdata::daysBack(today, static_cast<unsigned>(n));
    return hostdata::dateBefore(d, epoch) ? epoch : d;
  }
  const long months = unit == 'Y' ? (n > kFarBack / 12 ? kFarBack : 12 * n) : n;
  if (months > monthsSinceEpoch) return epoch;
  return hostdata::monthsBack(today, static_cast<unsigned>(months));
}

}  // namespace

LimiterResult parseDateLimiter(const std::string& text) {
  bool error = false;
  LimiterResult result = LimiterResult::Taken;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    char sign = text[0];
    std::string s = text.substr(1);
    size_t i = 0;
    const bool dayFirst = settings::typedDatesDayFirst(settings::live);
    // An ISO date (2024-12-31): a first field of four digits is the year,
    // then the month and the day, whatever the date format.
    const bool yearFirst = s.size() > 4 && s.find_first_not_of("0123456789") == 4;
    std::string f1, f2, f3;  // month and day (day and month when dayFirst), year
    if (yearFirst) {
      f3 = s.substr(0, 4);
      i = 4;
      skipSeparator(s, i);
      f1 = dateField(s, i);
      skipSeparator(s, i);
      f2 = s.substr(i < s.size() ? i : s.size());
    } else {
      f1 = dateField(s, i);
      skipSeparator(s, i);
      f2 = dateField(s, i);
      skipSeparator(s, i);
      // The year is the whole rest in either order, so 1995 is 1995.
      f3 = s.substr(i < s.size() ? i : s.size());
    }
    long a = 0, b = 0, y = 0;
    if (!fieldValue(f1, a) || !fieldValue(f2, b) || !fieldValue(f3, y)) {
      error = true;
      result = LimiterResult::NotADate;
    }
    long month = dayFirst && !yearFirst ? b : a;
    long day = dayFirst && !yearFirst ? a : b;
    CalendarDate found;
    if (!error) {
      long year = y <= 99 ? hostdata::fullYear(static_cast<uint16_t>(y)) : y;
      result = findPastDate(year, month, day, found);
      error = result != LimiterResult::Taken;
    }
    if (!error) {
      if (sign == '+') {
        settings::live.newestLimitGiven = 1;
        if (!commandLine.newestDateApplied) {
          settings::live.newestDate.set(found);
          commandLine.newestDateApplied = true;
        }
      } else {
        settings::live.oldestLimitGiven = 1;
        if (!commandLine.oldestDateApplied) {
          settings::live.oldestDate.set(found);
          commandLine.oldestDateApplied = true;
        }
      }
    }
  } else {
    char unit = text.empty() ? '\0' : text[0];
    const std::string count = text.size() > 1 ? text.substr(1) : std::string();
    // Every digit counts; a count too large to hold reaches past 1970 anyway.
    const bool countOk = !count.empty() && count.find_first_not_of("0123456789") == std::string::npos;
    long n = 0;
    if (countOk && !fieldValue(count, n)) n = kFarBack;
    switch (unit) {
      case 'Y':
      case 'M':
      case 'D':
        if (!countOk) {
          error = true;
          result = LimiterResult::NotADate;
        } else {
          settings::live.oldestDate.set(windowStart(unit, n));
        }
        break;
      default:
        result = LimiterResult::UnknownUnit;
        break;
    }
    settings::live.oldestLimitGiven = 1;
  }
  if (error) {
    settings::live.newestLimitGiven = 0;
    settings::live.oldestLimitGiven = 0;
  }
  return result;
}

void applyParameter(const std::string& parameter) {
  std::string p = store::upperCase(parameter);
  if (p.empty()) {
    warnIgnored(parameter, "it is empty");
    return;
  }
  char first = p[0];
  if (first >= '1' && first <= '9') {
    const settings::ValueRange levels = settings::accessLevelField().commandLineRange;
    long n = 0;
    bool digitsOnly = p.find_first_not_of("0123456789") == std::string::npos;
    if (digitsOnly && parseNumber(p, n) && settings::inRange(levels, n)) {
      settings::live.maxAccess = static_cast<uint16_t>(n);
    } else {
      // An access level that is none opens the menu; a run from cron is
      // told which parameter did, and why.
      run.interactiveMode = true;
      if (run.menuOpenedBy.empty()) {
        run.menuOpenedBy = "the parameter " + quoted(parameter) +
                           (digitsOnly ? " is above the highest access level, " + std::to_string(levels.most)
                                       : " is no access level (" + rangeText(levels) + ")");
      }
    }
    return;
  }
  switch (first) {
    case '?':
      run.interactiveMode = true;
      return;
    case '@':
      // The output is created with the spelling typed: links to a listing
      // on the web are case-sensitive. An existing file that matches without
      // regard to case is still the one replaced. "@-" is standard output,
      // whatever output the file set names (a file named "-" is "@./-").
      settings::assignPath(settings::live.outputFileName, settings::runPaths.outputFileName,
                           parameter == "@-" ? std::string() : parameter.substr(1));
      return;
    case '#':
      warnOtherAttributeLetters(parameter, p.substr(1));
      excludeAttributes(p.substr(1));
      return;
    case '/':
    case '-':
      break;
    case '0':
      warnIgnored(parameter, "an access level is " + rangeText(settings::accessLevelField().commandLineRange));
      return;
    default:
      warnIgnored(parameter, "it is no command or toggle (the output file is @FILE; see quillory --help)");
      return;
  }
  if (p.size() <= 2) {
    if (p.size() == 1) {
      warnIgnored(parameter, "no toggle letter");
    } else if (!applyToggle(p[1])) {
      warnIgnored(parameter, std::string(1, parameter[1]) + " is no toggle (see quillory --help)");
    }
    return;
  }
  if (p[1] == '@') {
    std::string path = p.substr(2);
    if (platform::pathKind(path) == platform::PathKind::missing) warnMissingListFile(parameter, path);
    ListFileCheck check{parameter};
    auto eachLine = [&check](const std::string& line) { check.line(line); };
    if (first == '/') {
      listing::addIncludeListFile(path, eachLine);
    } else {
      listing::addExcludeListFile(run.commandLineLists, path, eachLine);
    }
    check.finish();
    return;
  }
  if (p[2] == ':') {
    applyOption(parameter, p[1], p.substr(3));
    return;
  }
  warnNameOfNoArea(p.substr(1), parameter);
  if (first == '/') {
    listing::addIncludeName(p.substr(1));
  } else {
    listing::addExcludeName(run.commandLineLists, p.substr(1));
  }
}

void updateDescColumn() {
  if (settings::live.autoDescColumn) settings::live.descColumn = static_cast<uint8_t>(listing::autoDescColumnValue());
}

void finishSettings() {
  updateDescColumn();
  // A name that is no plain file-set name (from a menu edit of an older
  // set) is made one before it names a file.
  std::string was;
  if (settings::cleanStoredFileSetName(settings::live, settings::live.configFileName.str(), was)) {
    platform::writeWarning("the file-set name " + quoted(was) + " is no plain name: " +
                           settings::live.fileSetName.str() + " is used");
  }
  settings::live.configFileName = settings::live.fileSetName.str() + ".CFG";
  if (run.writeConfigRequested) {
    std::string whyNot;
    if (settings::saveFileSet(settings::live, &whyNot)) {
      run.fileSetSaved = true;
    } else {
      platform::writeWarning("-W: the settings could not be saved as " + settings::live.configFileName.str() + ": " +
                             whyNot);
    }
  }
}

void applyParameters() {
  if (run.argc <= 1) {
    run.interactiveMode = true;
  } else {
    for (int i = 1; i < run.argc; ++i) applyParameter(run.argv[i]);
    warnFileSetNotLoaded();
  }
}

}  // namespace app
