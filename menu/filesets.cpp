#include "menu/filesets.h"

#include <algorithm>
#include <cstring>

#include "menu/editor.h"
#include "menu/menubar.h"
#include "menu/xconfig.h"
#include "menu/xconfig_values.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "store/text.h"

namespace menu {

const char kLoadKeyLine[] = "    <Enter> Load  <F1> Add  <F2> Delete  <F3> Rename  <F4> Edit";

namespace {

using screen::ColorRole;
using settings::FileSetConfig;
using namespace screen::keys;

constexpr size_t kFileSetBytes = sizeof(FileSetConfig);

struct Manager {
  std::vector<FileSetEntry> entries;
  int current = 1;
  int previous = 1;
  bool done = false;
};

int count(const Manager& m) { return static_cast<int>(m.entries.size()); }

std::string pathOf(const FileSetEntry& e) { return settings::dirs.programDir + e.diskName; }

// The name without its ".CFG".
std::string shownName(const FileSetEntry& e) { return e.name.substr(0, e.name.size() - 4); }

void drawEntry(const Manager& m, int i, ColorRole role) {
  screen::useColor(role);
  screen::gotoXY(entryColumn(i), entryRow(i));
  screen::writeText(" " + store::padRight(shownName(m.entries[static_cast<size_t>(i) - 1]), 8) + " ");
  screen::useColor(ColorRole::normal);
}

void drawFileSetList(Manager& m) {
  m.entries = scanFileSets();
  screen::workWindow(true);
  for (int i = 1; i <= count(m); ++i) {
    drawEntry(m, i, ColorRole::normal);
    screen::clearToLineEnd();
  }
}

void moveHighlight(Manager& m, int i) {
  if (count(m) == 0) return;
  if (m.previous >= 1 && m.previous <= count(m)) drawEntry(m, m.previous, ColorRole::normal);
  drawEntry(m, i, ColorRole::bar);
  m.previous = i;
}

// A typed name as a file-set name: leading blanks off, no directory, cut at
// its first "." (the rule the save uses).
std::string typedSetName(const std::string& text) {
  std::string n = store::upperCase(text);
  size_t lead = n.find_first_not_of(' ');
  n.erase(0, lead == std::string::npos ? n.size() : lead);
  size_t cut = n.find_last_of("\\/:");
  if (cut != std::string::npos) n = n.substr(cut + 1);
  size_t dot = n.find('.');
  if (dot != std::string::npos) n.resize(dot);
  return n;
}

void load(Manager& m) {
  const FileSetEntry& e = m.entries[static_cast<size_t>(m.current) - 1];
  settings::readFileSet(pathOf(e), settings::live);  // a failed read leaves the settings
  drawEntry(m, m.current, ColorRole::normal);
  m.done = true;
}

// Add and Rename: true when the name prompt was left with Esc, which ends
// the manager.
bool add(Manager& m, bool fromKey) {
  if (count(m) >= kMaxFileSets) {
    platform::consoleBell();  // the grid has no free cell
    return false;
  }
  if (fromKey) drawEntry(m, m.current, ColorRole::normal);
  screen::gotoXY(entryColumn(count(m) + 1), entryRow(count(m) + 1));
  // Blanks alone name nothing; a leading blank or a path is not part of
  // the name the masks get.
  const EditResult typed = editField("", 8);
  std::string name = typedSetName(typed.text);
  if (name.empty()) {
    // The prompt's blanks go, and the highlight comes back.
    screen::gotoXY(entryColumn(count(m) + 1), entryRow(count(m) + 1));
    screen::writeText(std::string(10, ' '));
    if (fromKey) drawEntry(m, m.current, ColorRole::bar);
    return typed.cancelled();
  }
  FileSetConfig& live = settings::live;
  live.configFileName = name + ".CFG";
  applyFileSetNameRule(live, name);
  settings::saveFileSetAs(live, name, false);
  drawFileSetList(m);
  m.current = findFileSet(m.entries, live.fileSetName.str() + ".CFG");
  moveHighlight(m, m.current);
  return false;
}

// A deleted set goes into deleted/ of the program directory, not away, so
// one deleted by mistake can be moved back. A copy deleted before under
// that name (in any case) is replaced. False when it could not be moved:
// the set then stays where it is.
bool moveToDeleted(const FileSetEntry& e) {
  const std::string dir = settings::dirs.programDir + "deleted/";
  const platform::ResolvedPath from = platform::resolvePath(pathOf(e));
  const platform::ResolvedPath into = platform::resolvePath(dir);
  if (!from.ok || !into.ok || !platform::makeDirectories(into.path)) return false;
  for (const platform::FoundFile& older : platform::findFiles(dir + e.diskName)) {
    if (older.name != e.diskName) platform::removeFile(dir + older.name);
  }
  return platform::renameLinuxFile(from.path, into.path + "/" + e.diskName) == 0;
}

void remove(Manager& m) {
  int remembered = m.current;
  if (!moveToDeleted(m.entries[static_cast<size_t>(m.current) - 1])) platform::consoleBell();
  drawFileSetList(m);
  m.current = std::min(remembered, count(m));
  if (m.current < 1) m.current = 1;
  moveHighlight(m, m.current);
}

bool rename(Manager& m) {
  const FileSetEntry old = m.entries[static_cast<size_t>(m.current) - 1];
  screen::gotoXY(entryColumn(m.current), entryRow(m.current));
  const EditResult typed = editField(shownName(old), 8);
  std::string newName = typedSetName(typed.text);
  if (!typed.cancelled() && !newName.empty()) {
    // The loaded set is written from the live settings; any other keeps
    // its own, read into a record of its own.
    bool isLoaded = store::upperCase(settings::live.configFileName.str()) == old.name;
    FileSetConfig own;
    FileSetConfig* record = &settings::live;
    if (!isLoaded) record = settings::readFileSet(pathOf(old), own) ? &own : nullptr;
    // The new file first; the old one goes only once that is on disk, and
    // never when both names are the same file.
    if (record && settings::saveFileSetAs(*record, newName, false) && newName + ".CFG" != old.name) {
      platform::removeFile(pathOf(old));
    }
  }
  drawFileSetList(m);
  m.current = findFileSet(m.entries, newName + ".CFG");
  moveHighlight(m, m.current);
  return typed.cancelled();
}

void edit(Manager& m) {
  int remembered = m.current;
  const FileSetEntry e = m.entries[static_cast<size_t>(m.current) - 1];
  FileSetConfig editRecord;
  if (!settings::readFileSet(pathOf(e), editRecord)) return;  // nothing read: nothing to edit or write
  screen::drawPromptLine("");
  runXConfig(editRecord, XConfigCaller::fileSetManager);
  // Written back under the name it was read from, whatever the editor did
  // to the names inside.
  settings::writeFileSet(pathOf(e), editRecord);
  screen::openSection("LOAD ");
  screen::drawPromptLine(kLoadKeyLine);
  screen::workWindow(false);
  drawFileSetList(m);
  m.current = std::max(1, std::min(remembered, count(m)));
  moveHighlight(m, m.current);
  editor.upperCase = true;  // the format page sets it false
}

void keyLoop(Manager& m) {
  bool promptCancelled = false;  // Esc at a name prompt ends the manager
  while (!m.done) {
    if (count(m) == 0) promptCancelled = add(m, false);
    if (promptCancelled) return;
    if (count(m) == 0) continue;
    uint8_t key = screen::waitKey();
    if (key == kEnter) {
      load(m);
    } else if (key == kEsc) {
      return;
    } else if (key == kExtended) {
      uint8_t scan = screen::waitKey();
      switch (scan) {
        case kF1: promptCancelled = add(m, true); break;
        case kF2: remove(m); break;
        case kF3: promptCancelled = rename(m); break;
        case kF4: edit(m); break;
        case kHome:
        case kUp:
        case kLeft:
        case kRight:
        case kEnd:
        case kDown:
          m.current = moveInFileSetGrid(m.current, count(m), scan);
          moveHighlight(m, m.current);
          break;
        default: break;
      }
    }
  }
}

}  // namespace

int entryColumn(int i) { return 4 + 10 * ((i - 1) / 13); }
int entryRow(int i) { return ((i - 1) % 13) + 2; }

int moveInFileSetGrid(int current, int n, uint8_t scanCode) {
  if (n <= 0) return current;
  switch (scanCode) {
    case kHome: return 1;
    case kEnd: return n;
    case kUp: return current == 1 ? n : current - 1;
    case kDown: return current == n ? 1 : current + 1;
    case kLeft:
      if (current > 13) return current - 13;
      while (current + 13 <= n) current += 13;
      return current;
    case kRight: return current + 13 <= n ? current + 13 : ((current - 1) % 13) + 1;
    default: return current;
  }
}

std::vector<FileSetEntry> scanFileSets() {
  std::vector<FileSetEntry> entries;
  for (const platform::FoundFile& f : platform::findFiles(settings::dirs.programDir + "*.CFG")) {
    if (static_cast<int>(entries.size()) >= kMaxFileSets) break;
    if (f.size != static_cast<int64_t>(kFileSetBytes)) continue;
    std::string upper = store::upperCase(f.name);
    if (upper.size() < 4 || upper.compare(upper.size() - 4, 4, ".CFG") != 0) continue;
    if (upper.size() - 4 > 8) continue;  // no file-set name is that long
    entries.push_back({upper, f.name});
  }
  std::sort(entries.begin(), entries.end(), [](const FileSetEntry& a, const FileSetEntry& b) {
    // Byte codes, unsigned: a name that begins a longer one comes first.
    return std::lexicographical_compare(
        a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
  });
  return entries;
}

int findFileSet(const std::vector<FileSetEntry>& entries, const std::string& name) {
  std::string wanted = store::upperCase(name);
  int n = static_cast<int>(entries.size());
  for (int i = 1; i < n; ++i) {
    if (entries[static_cast<size_t>(i) - 1].name == wanted) return i;
  }
  return n < 1 ? 1 : n;
}

void runFileSetManager() {
  screen::openSection("LOAD ");
  screen::workWindow(true);
  Manager m;
  m.previous = 1;
  editor.upperCase = true;
  screen::drawPromptLine(kLoadKeyLine);
  drawMenuItem(kItemLoad);
  screen::workWindow(false);
  drawFileSetList(m);
  m.current = 1;
  moveHighlight(m, 1);
  keyLoop(m);
  screen::promptLine();
  showLoadPage();
  highlightMenuItem(kItemLoad);
}

}  // namespace menu
