#include "listing/selection.h"

#include <vector>

#include "app/driver.h"
#include "settings/settings.h"
#include "platform/exit.h"
#include "store/textfile.h"
#include "store/textutil.h"

namespace listing {

SelectionState selection;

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

// Copies an existing list file into the exclude file; false when missing.
bool copyExcludeList(const std::string& path) {
  if (store::fileExists(path) != 0) return false;
  settings::live.excludeListName.assign(path);
  std::vector<std::string> names = store::readAllTextLines(path);
  appendToTemp(excludeTempPath(), names);
  if (!names.empty()) selection.excludeListInUse = true;
  return true;
}

// An exclude line as it is compared: control characters and blanks off
// both ends (a lone one stays on the left, then goes on the right), a..z
// upper-cased.
std::string excludeKey(const std::string& line) {
  std::string key = store::trimLeft(line);
  while (!key.empty() && static_cast<unsigned char>(key.back()) <= 32) key.pop_back();
  return store::upperCase(key);
}

bool isExcluded(const std::string& areaName) {
  // The exclude file is read again for every area; it is short.
  for (const std::string& line : store::readAllTextLines(excludeTempPath())) {
    std::string key = excludeKey(line);
    if (!key.empty() && key == areaName) return true;
  }
  return false;
}

}  // namespace

void resetSelection() { selection = SelectionState{}; }

std::string includeTempPath() { return app::run.programDir + "QuilLINC.TMP"; }
std::string excludeTempPath() { return app::run.programDir + "QuilLEXC.TMP"; }

void addIncludeName(const std::string& name) { appendToTemp(includeTempPath(), {name}); }

void addExcludeName(const std::string& name) {
  selection.excludeFromCommandLine = true;
  appendToTemp(excludeTempPath(), {name});
  selection.excludeListInUse = true;
}

void addIncludeListFile(const std::string& path) {
  if (store::fileExists(path) != 0) return;
  settings::live.includeListName.assign(path);
  appendToTemp(includeTempPath(), store::readAllTextLines(path));
}

void addExcludeListFile(const std::string& path) {
  selection.excludeFromCommandLine = true;
  copyExcludeList(path);
}

void applyIncludeList() {
  std::string list = includeTempPath();
  if (store::fileExists(list) != 0) {
    list = settings::live.includeListName.empty() ? app::run.bbsHomeDir + "MAIN.DIR" : settings::live.includeListName.str();
    addIncludeListFile(list);
  }
  if (store::fileExists(list) == 0) hostdata::filterAreaList(list);
}

void applyStoredExcludeList() {
  if (selection.excludeFromCommandLine) return;
  if (settings::live.excludeListName.empty()) return;
  if (store::fileExists(excludeTempPath()) == 0) return;
  copyExcludeList(settings::live.excludeListName.str());
}

bool isAreaSelected(const hostdata::FileArea& area) {
  bool selected = true;
  for (unsigned n = 1; n <= 24; ++n) {
    if (area.attributes.has(n) && !settings::live.allowedAttributes.has(n)) selected = false;
  }
  if (settings::live.maxAccess.get() < area.accessLevel) selected = false;
  if (selection.excludeListInUse && isExcluded(area.name)) selected = false;
  return selected;
}

void removeListTemporaries() {
  store::deleteFile(includeTempPath());
  store::deleteFile(excludeTempPath());
}

}  // namespace listing
