#include "listing/selection.h"

#include <functional>
#include <vector>

#include "platform/codes.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/tempfiles.h"
#include "settings/settings.h"
#include "store/textfile.h"
#include "store/diskfiles.h"
#include "store/text.h"

namespace listing {

namespace {

// The two list temporaries of the run, made at the first name given; each
// run has its own, so runs sharing programDir never meet.
platform::TempFile& includeTemp() {
  static platform::TempFile temp;
  return temp;
}
platform::TempFile& excludeTemp() {
  static platform::TempFile temp;
  return temp;
}

// Lines appended to a list temporary (made when the run has none yet), one
// at a time so that a list file of any size goes through in flat memory.
// The file is opened at the first line: nothing is made for no lines, as
// adding names one by one would not.
struct TempAppender {
  platform::TempFile& temp;
  const char* baseName;
  store::TextWriter out;
  bool opened = false;
  size_t lines = 0;

  TempAppender(platform::TempFile& t, const char* base) : temp(t), baseName(base) {}
  void add(const std::string& line) {
    if (!opened) {
      int code = temp.path.empty()
                     ? store::createPrivateTextWrite(out, temp, settings::dirs.programDir, baseName)
                     : store::appendPrivateTextWrite(out, temp);
      if (code != 0) platform::runtimeError(code, "opening " + settings::dirs.programDir + baseName, out.file);
      opened = true;
    }
    store::writeText(out, line);
    store::writeText(out, "\r\n");
    ++lines;
  }
  void finish() {
    if (!opened) return;
    opened = false;
    int code = store::closeTextWrite(out);
    if (code != 0) platform::runtimeError(code, "writing " + temp.path, out.file);
  }
};

// A list file given on the command line is read as the shell hands it
// over: a regular file, or a pipe (process substitution, a FIFO), whose
// bytes go into a private temporary first, since the list is read twice
// (whether it is UTF-8, then its lines). Gives the file to read; a
// directory or device ends the run as any list file that cannot be opened.
std::string givenListToRead(const std::string& path, platform::TempFile& copy) {
  platform::DosFile in;
  int code = platform::openStream(in, path);
  if (code != 0) platform::runtimeError(code, "opening " + path, in);
  if (!platform::isPipe(in)) {
    platform::closeFile(in);
    return path;
  }
  code = platform::createTempFile(copy, platform::privateTempDir(), "quillory-list");
  if (code != 0) {
    platform::closeFile(in);
    platform::runtimeError(code, "opening " + path, copy.file);
  }
  bool writing = false;
  code = platform::copyRestOfFile(in, copy.file, writing);
  if (code != 0) {
    if (writing) platform::runtimeError(code, "writing " + copy.path, copy.file);
    platform::runtimeError(code, "reading " + path, in);
  }
  platform::closeFile(in);
  return copy.path;
}

// Every line of the existing list file at `path` into the temporary.
size_t copyListToTemp(const std::string& path, platform::TempFile& list, const char* baseName,
                      const LineObserver& eachLine) {
  TempAppender temp(list, baseName);
  platform::TempFile copy;
  const std::string source = givenListToRead(path, copy);
  // The sysop's list file may be UTF-8; the temporary holds CP437.
  platform::DosFile failed;
  int code = store::forEachTextLine(
      source, store::CtrlZ::IsText,
      [&](const std::string& line) {
        temp.add(line);
        if (eachLine) eachLine(line);
        return true;
      },
      store::TextSource::Sysop, &failed);
  platform::removeTempFile(copy);
  if (code != 0) platform::runtimeError(code, "opening " + path, failed);
  temp.finish();
  return temp.lines;
}

// A list named in the settings that is there but no regular file is not
// used, with a word: it is no missing file, and would never give a line.
bool isUsableListFile(const std::string& path) {
  int what = 0;
  const platform::PathKind kind = platform::pathKind(path, nullptr, &what);
  if (kind == platform::PathKind::other) {
    platform::DosFile f;
    f.path = path;
    f.linuxPath = platform::resolvePath(path).path;
    platform::writeWarning("list file " + platform::failurePlace(f) + " is not used: it " +
                           platform::notRegularText(what));
  }
  return kind == platform::PathKind::regular;
}

// Calls `onLine` for each line of an existing list file until it returns
// false; a file that cannot be opened ends the run.
void readListFile(const std::string& path, store::TextSource source,
                  const std::function<bool(const std::string&)>& onLine) {
  platform::DosFile failed;
  int code = store::forEachTextLine(path, store::CtrlZ::IsText, onLine, source, &failed);
  if (code != 0) platform::runtimeError(code, "opening " + path, failed);
}

// An exclude line as it is compared: control characters and blanks off
// both ends (a lone one stays on the left, then goes on the right), a..z
// upper-cased.
std::string excludeKey(const std::string& line) {
  std::string key = store::trimLeft(line);
  while (!key.empty() && static_cast<unsigned char>(key.back()) <= 32) key.pop_back();
  return store::upperCase(key);
}

bool isExcluded(const std::string& listPath, store::TextSource source, const std::string& areaName) {
  // The exclude list is read again for every area, as a stream.
  bool excluded = false;
  readListFile(listPath, source, [&](const std::string& line) {
    std::string key = excludeKey(line);
    excluded = !key.empty() && key == areaName;
    return !excluded;
  });
  return excluded;
}

// The include list of a pass: the command line's, else the stored one, else
// MAIN.DIR; empty when none exists. A stored list or MAIN.DIR that is used
// becomes includeListName, as a list file given on the command line does.
std::string includeListOfPass() {
  if (!includeTempPath().empty() && store::fileExists(includeTempPath())) return includeTempPath();
  std::string list = settings::live.includeListName.empty() ? settings::dirs.bbsHomeDir + "MAIN.DIR"
                                                             : settings::includeListPath();
  if (!isUsableListFile(list)) return {};
  settings::assignPath(settings::live.includeListName, settings::runPaths.includeListName, list);
  return list;
}

// The exclude list of a pass, or empty: a stored list counts when it holds
// at least one line.
std::string excludeListOfPass(const CommandLineLists& given) {
  if (given.excludeGiven) return given.excludeLines ? excludeTempPath() : std::string();
  if (settings::live.excludeListName.empty()) return {};
  const std::string stored = settings::excludeListPath();
  if (!isUsableListFile(stored)) return {};
  // Whether it holds a line does not depend on its encoding: the first line
  // read as stored answers it, without reading the file through.
  bool anyLine = false;
  readListFile(stored, store::TextSource::AsStored, [&](const std::string&) {
    anyLine = true;
    return false;
  });
  return anyLine ? stored : std::string();
}

}  // namespace

std::string includeTempPath() { return includeTemp().path; }
std::string excludeTempPath() { return excludeTemp().path; }

void addIncludeName(const std::string& name) {
  TempAppender temp(includeTemp(), kIncludeTempName);
  temp.add(name);
  temp.finish();
}

void addExcludeName(CommandLineLists& given, const std::string& name) {
  given.excludeGiven = true;
  TempAppender temp(excludeTemp(), kExcludeTempName);
  temp.add(name);
  temp.finish();
  given.excludeLines = true;
}

void addIncludeListFile(const std::string& path, const LineObserver& eachLine) {
  if (platform::pathKind(path) == platform::PathKind::missing) return;
  settings::assignPath(settings::live.includeListName, settings::runPaths.includeListName, path);
  copyListToTemp(path, includeTemp(), kIncludeTempName, eachLine);
}

void addExcludeListFile(CommandLineLists& given, const std::string& path, const LineObserver& eachLine) {
  given.excludeGiven = true;
  if (platform::pathKind(path) == platform::PathKind::missing) return;
  settings::assignPath(settings::live.excludeListName, settings::runPaths.excludeListName, path);
  if (copyListToTemp(path, excludeTemp(), kExcludeTempName, eachLine) > 0) given.excludeLines = true;
}

void selectAreas(Pass& pass, const CommandLineLists& given, const std::vector<hostdata::FileArea>& hostAreas) {
  const std::string include = includeListOfPass();
  pass.selection.areas =
      include.empty() ? hostAreas : hostdata::areasInListOrder(hostAreas, include, include != includeTempPath());
  const std::string exclude = excludeListOfPass(given);
  pass.selection.excludeListPath = exclude;
  // The temporary holds what the command line gave, already in CP437.
  const bool sysopFile = !exclude.empty() && exclude != excludeTempPath();
  pass.selection.excludeSource = sysopFile && store::isUtf8TextFile(exclude, store::CtrlZ::IsText)
                                     ? store::TextSource::Utf8
                                     : store::TextSource::AsStored;
}

std::string whyAreaLeftOut(const Pass& pass, const hostdata::FileArea& area) {
  std::string why = whyAreaLeftOutByHeader(area);
  return why.empty() ? whyAreaExcludedByName(pass, area) : why;
}

std::string whyAreaLeftOutByHeader(const hostdata::FileArea& area) {
  std::string letters;
  for (unsigned n = 1; n <= 24; ++n) {
    if (area.attributes.has(n) && !settings::live.allowedAttributes.has(n)) {
      if (!letters.empty()) letters += ", ";
      letters += static_cast<char>('@' + n);
    }
  }
  if (!letters.empty()) return (letters.size() == 1 ? "attribute " : "attributes ") + letters + " excluded";
  if (settings::live.maxAccess.get() < area.accessLevel) {
    return "access level " + std::to_string(area.accessLevel) + " above " + std::to_string(settings::live.maxAccess.get());
  }
  return {};
}

std::string whyAreaExcludedByName(const Pass& pass, const hostdata::FileArea& area) {
  const std::string& exclude = pass.selection.excludeListPath;
  if (!exclude.empty() && isExcluded(exclude, pass.selection.excludeSource, area.name)) {
    return exclude == excludeTempPath() ? "excluded on the command line" : "excluded by the list " + exclude;
  }
  return {};
}

bool isAreaSelected(const Pass& pass, const hostdata::FileArea& area) { return whyAreaLeftOut(pass, area).empty(); }

std::string nameOfNoArea(const std::string& line, const std::vector<hostdata::FileArea>& hostAreas) {
  std::string key = excludeKey(line);
  if (key.empty() || key[0] == '#') return {};
  for (const hostdata::FileArea& area : hostAreas) {
    if (area.name == key) return {};
  }
  return key;
}

void removeIncludeTemporary() { platform::removeTempFile(includeTemp()); }
void removeExcludeTemporary() { platform::removeTempFile(excludeTemp()); }

void removeListTemporaries() {
  removeIncludeTemporary();
  removeExcludeTemporary();
}

}  // namespace listing
