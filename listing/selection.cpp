#include "listing/selection.h"

#include <vector>

#include "platform/exit.h"
#include "settings/settings.h"
#include "store/textfile.h"
#include "store/textutil.h"

namespace listing {

namespace {

// Appends the lines to a list temporary (created when missing). Nothing is
// created for no lines, as adding names one by one would not.
void appendToTemp(const std::string& path, const std::vector<std::string>& names) {
  if (names.empty()) return;
  store::TextWriter out;
  int code = store::appendTextWrite(out, path);
  if (code != 0) platform::runtimeError(code, "opening " + path);
  for (const std::string& name : names) {
    store::writeText(out, name);
    store::writeText(out, "\r\n");
  }
  code = store::closeTextWrite(out);
  if (code != 0) platform::runtimeError(code, "writing " + path);
}

// An exclude line as it is compared: control characters and blanks off
// both ends (a lone one stays on the left, then goes on the right), a..z
// upper-cased.
std::string excludeKey(const std::string& line) {
  std::string key = store::trimLeft(line);
  while (!key.empty() && static_cast<unsigned char>(key.back()) <= 32) key.pop_back();
  return store::upperCase(key);
}

bool isExcluded(const std::string& listPath, const std::string& areaName) {
  // The exclude list is read again for every area; it is short. The
  // temporary holds what the command line gave, already in CP437.
  const store::TextSource source =
      listPath == excludeTempPath() ? store::TextSource::AsStored : store::TextSource::Sysop;
  for (const std::string& line : store::readAllTextLines(listPath, source)) {
    std::string key = excludeKey(line);
    if (!key.empty() && key == areaName) return true;
  }
  return false;
}

// The include list of a pass: the command line's, else the stored one, else
// MAIN.DIR; empty when none exists. A stored list or MAIN.DIR that is used
// becomes includeListName, as a list file given on the command line does.
std::string includeListOfPass() {
  if (store::fileExists(includeTempPath())) return includeTempPath();
  std::string list = settings::live.includeListName.empty() ? settings::dirs.bbsHomeDir + "MAIN.DIR"
                                                             : settings::live.includeListName.str();
  if (!store::fileExists(list)) return {};
  settings::live.includeListName.assign(list);
  return list;
}

// The exclude list of a pass, or empty: a stored list counts when it holds
// at least one line.
std::string excludeListOfPass(const CommandLineLists& given) {
  if (given.excludeGiven) return given.excludeLines ? excludeTempPath() : std::string();
  if (settings::live.excludeListName.empty()) return {};
  const std::string stored = settings::live.excludeListName.str();
  if (!store::fileExists(stored)) return {};
  if (store::readAllTextLines(stored, store::TextSource::Sysop).empty()) return {};
  return stored;
}

}  // namespace

std::string includeTempPath() { return settings::dirs.programDir + "QuilLINC.TMP"; }
std::string excludeTempPath() { return settings::dirs.programDir + "QuilLEXC.TMP"; }

void addIncludeName(const std::string& name) { appendToTemp(includeTempPath(), {name}); }

void addExcludeName(CommandLineLists& given, const std::string& name) {
  given.excludeGiven = true;
  appendToTemp(excludeTempPath(), {name});
  given.excludeLines = true;
}

void addIncludeListFile(const std::string& path) {
  if (!store::fileExists(path)) return;
  settings::live.includeListName.assign(path);
  appendToTemp(includeTempPath(), store::readAllTextLines(path, store::TextSource::Sysop));
}

void addExcludeListFile(CommandLineLists& given, const std::string& path) {
  given.excludeGiven = true;
  if (!store::fileExists(path)) return;
  settings::live.excludeListName.assign(path);
  std::vector<std::string> names = store::readAllTextLines(path, store::TextSource::Sysop);
  appendToTemp(excludeTempPath(), names);
  if (!names.empty()) given.excludeLines = true;
}

void selectAreas(Pass& pass, const CommandLineLists& given, const std::vector<hostdata::FileArea>& hostAreas) {
  const std::string include = includeListOfPass();
  pass.selection.areas =
      include.empty() ? hostAreas : hostdata::areasInListOrder(hostAreas, include, include != includeTempPath());
  pass.selection.excludeListPath = excludeListOfPass(given);
}

bool isAreaSelected(const Pass& pass, const hostdata::FileArea& area) {
  bool selected = true;
  for (unsigned n = 1; n <= 24; ++n) {
    if (area.attributes.has(n) && !settings::live.allowedAttributes.has(n)) selected = false;
  }
  if (settings::live.maxAccess.get() < area.accessLevel) selected = false;
  const std::string& exclude = pass.selection.excludeListPath;
  if (!exclude.empty() && isExcluded(exclude, area.name)) selected = false;
  return selected;
}

void removeListTemporaries() {
  store::deleteFile(includeTempPath());
  store::deleteFile(excludeTempPath());
}

}  // namespace listing
