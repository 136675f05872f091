#include "menu/filesets.h"

#include <errno.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "menu/editor.h"
#include "menu/menubar.h"
#include "menu/menuscreen.h"
#include "menu/notice.h"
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
  size_t notListed = 0;  // sets beyond the 91 of the grid
  int current = 1;
  int previous = 1;
  bool done = false;
  // Failures said on the prompt line, each until a key, once the step
  // that found them has drawn what it changed.
  std::vector<std::string> notices;
  // A name prompt open over the grid, for Add or Rename, and what was
  // typed.
  enum class Prompt : uint8_t { none, add, rename } prompt = Prompt::none;
  EditResult typed;
  // The record of the set open in X-Config (Edit): the set is the current
  // entry, which stays where it is while X-Config is open.
  FileSetConfig editRecord;
};

int count(const Manager& m) { return static_cast<int>(m.entries.size()); }

std::string pathOf(const FileSetEntry& e) { return settings::dirs.programDir + e.diskName; }

// The name without its ".CFG".
std::string shownName(const FileSetEntry& e) { return e.name.substr(0, e.name.size() - 4); }

// The key line, and after it how many sets the grid has no room for.
void drawKeyLine(const Manager& m) {
  screen::drawPromptLine(kLoadKeyLine);
  if (m.notListed == 0) return;
  screen::useColor(ColorRole::warning);
  screen::writeClipped("  " + std::to_string(m.notListed) + (m.notListed == 1 ? " more set" : " more sets"));
  screen::useColor(ColorRole::normal);
}

// A failure: said on the prompt line once the step is done (and then the
// key line is back).
void say(Manager& m, const std::string& text) { m.notices.push_back(text); }

void drawEntry(const Manager& m, int i, ColorRole role) {
  screen::useColor(role);
  screen::gotoXY(entryColumn(i), entryRow(i));
  screen::writeText(" " + store::padRight(shownName(m.entries[static_cast<size_t>(i) - 1]), 8) + " ");
  screen::useColor(ColorRole::normal);
}

void drawFileSetList(Manager& m) {
  m.entries = scanFileSets(&m.notListed);
  drawKeyLine(m);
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

// Whether `entry` holds the settings that are loaded: the live record's
// file is that entry's file.
bool isLoadedSet(const FileSetEntry& entry) {
  return platform::sameFile(settings::dirs.programDir + settings::live.configFileName.str(), pathOf(entry));
}

void load(Manager& m) {
  const FileSetEntry& e = m.entries[static_cast<size_t>(m.current) - 1];
  FileSetConfig record;
  std::string why;
  if (!settings::readFileSet(pathOf(e), record, &why)) {
    say(m, "Not loaded: " + fileAndReason(why));  // the settings stay as they were
  } else {
    std::string was;
    if (settings::cleanStoredFileSetName(record, e.diskName, was)) {
      say(m, "The name \"" + was + "\" stored in " + e.name + " is no file-set name: " + record.fileSetName.str() +
                 " is used");
    }
    std::memcpy(static_cast<void*>(&settings::live), &record, sizeof record);
  }
  drawEntry(m, m.current, ColorRole::normal);
  m.done = true;
}

// Add and Rename: the name prompt opens in the grid (null: Add has no free
// cell); the step ends once it has closed, true when it was left with Esc,
// which ends the manager. Add is asked for by F1, or at once when the table
// is empty: then no entry is highlighted (the table stays as it is while
// the prompt is open).
std::unique_ptr<MenuScreen> beginAdd(Manager& m) {
  if (count(m) >= kMaxFileSets) {
    platform::consoleBell();  // the grid has no free cell
    return nullptr;
  }
  if (count(m) > 0) drawEntry(m, m.current, ColorRole::normal);
  screen::gotoXY(entryColumn(count(m) + 1), entryRow(count(m) + 1));
  m.prompt = Manager::Prompt::add;
  return lineEditorScreen("", 8, m.typed);
}

bool finishAdd(Manager& m) {
  const EditResult& typed = m.typed;
  // Blanks alone name nothing; a leading blank or a path is not part of
  // the name the masks get.
  std::string name = settings::fileSetNameFrom(typed.text);
  if (name.empty()) {
    // The prompt's blanks go, and the highlight comes back.
    screen::gotoXY(entryColumn(count(m) + 1), entryRow(count(m) + 1));
    screen::writeText(std::string(10, ' '));
    if (count(m) > 0) drawEntry(m, m.current, ColorRole::bar);
    return typed.cancelled();
  }
  // The live settings take the new names only once the file is written.
  FileSetConfig named;
  std::memcpy(static_cast<void*>(&named), &settings::live, sizeof named);
  named.configFileName = name + ".CFG";
  applyFileSetNameRule(named, name);
  std::string why;
  const bool added = settings::saveFileSetAs(named, name, false, &why);
  if (added) {
    std::memcpy(static_cast<void*>(&settings::live), &named, sizeof named);
  } else {
    say(m, "Not added: " + failureOf(name + ".CFG", why));
  }
  drawFileSetList(m);
  m.current = findFileSet(m.entries, name + ".CFG");
  moveHighlight(m, m.current);
  if (added) sayFileSetWritten("Added " + name + ".CFG", name + ".CFG");
  return false;
}

// A deleted set goes into deleted/ of the program directory, not away, so
// one deleted by mistake can be moved back. A copy deleted before under
// that name in another case is replaced; the name is no pattern ("*.CFG"
// is one file). False when it could not be moved, with the reason in
// `why`: the set then stays where it is. A deleted/ that is a link is
// refused: it would take the set, and the copies it replaces, elsewhere.
bool moveToDeleted(const FileSetEntry& e, std::string& why) {
  const std::string dir = settings::dirs.programDir + "deleted/";
  const platform::ResolvedPath from = platform::resolvePath(pathOf(e));
  const platform::ResolvedPath into = platform::resolvePath(dir);
  std::string folder = into.path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();  // "link/" would be followed
  if (from.ok && into.ok && platform::isSymbolicLink(folder)) {
    why = "it is a symbolic link";
    return false;
  }
  if (from.ok && into.ok && platform::makeDirectories(into.path)) {
    for (const std::string& older : platform::namesInAnyCase(dir, e.diskName)) {
      if (older != e.diskName) platform::removeFile(dir + older);
    }
    if (platform::renameLinuxFile(from.path, into.path + "/" + e.diskName) == 0) return true;
  }
  why = std::strerror(errno);
  return false;
}

void remove(Manager& m) {
  int remembered = m.current;
  const FileSetEntry e = m.entries[static_cast<size_t>(m.current) - 1];
  std::string why;
  const bool moved = moveToDeleted(e, why);
  if (!moved) {
    say(m, "Not deleted: " + e.diskName + " could not be moved into deleted/: " + why);
  }
  drawFileSetList(m);
  m.current = std::min(remembered, count(m));
  if (m.current < 1) m.current = 1;
  moveHighlight(m, m.current);
  if (moved) sayDone(e.diskName + " moved to deleted/");
}

// The file a new name would write, when it is another file than the set
// being renamed: any name of programDir equal to it in any case, links
// (dangling ones too) included. Empty when there is none; `sameFile` is
// set when every such name is the set itself.
std::string otherFileNamed(const std::string& file, const FileSetEntry& renamed, bool& sameFile) {
  sameFile = false;
  for (const std::string& found : platform::namesInAnyCase(settings::dirs.programDir, file)) {
    if (!platform::sameFile(settings::dirs.programDir + found, pathOf(renamed))) return found;
    sameFile = true;
  }
  return {};
}

std::unique_ptr<MenuScreen> beginRename(Manager& m) {
  const FileSetEntry& old = m.entries[static_cast<size_t>(m.current) - 1];
  screen::gotoXY(entryColumn(m.current), entryRow(m.current));
  m.prompt = Manager::Prompt::rename;
  return lineEditorScreen(shownName(old), 8, m.typed);
}

bool finishRename(Manager& m) {
  const FileSetEntry old = m.entries[static_cast<size_t>(m.current) - 1];
  const EditResult& typed = m.typed;
  std::string newName = settings::fileSetNameFrom(typed.text);
  int highlight = m.current;
  std::string done;  // what a rename that worked says
  if (!typed.cancelled() && !newName.empty()) {
    const std::string newFile = newName + ".CFG";
    bool itself = false;
    const std::string other = otherFileNamed(newFile, old, itself);
    if (!other.empty()) {
      // Never over another set: both stay.
      say(m, "Not renamed: " + other + " is another file; " + old.diskName + " and " + other + " are both kept");
    } else if (!itself) {
      // The loaded set is written from the live settings; any other keeps
      // its own, read into a record of its own.
      const bool loaded = isLoadedSet(old);
      FileSetConfig record;
      std::string why;
      bool ready = true;
      if (loaded) {
        std::memcpy(static_cast<void*>(&record), &settings::live, sizeof record);
      } else {
        ready = settings::readFileSet(pathOf(old), record, &why);
      }
      // The new file first; the old one goes only once that is on disk.
      if (ready && settings::saveFileSetAs(record, newName, false, &why)) {
        if (loaded) std::memcpy(static_cast<void*>(&settings::live), &record, sizeof record);
        const int code = platform::removeFile(pathOf(old));
        if (code != 0) {
          const int err = errno;
          say(m, "Renamed, but " + old.diskName + " stays: " + platform::failureReason(pathOf(old), code, err));
        } else {
          done = old.diskName + " is now " + newFile;
        }
        highlight = 0;
      } else {
        say(m, "Not renamed: " + failureOf(newFile, why));
      }
    }
  }
  drawFileSetList(m);
  m.current = highlight != 0 ? std::max(1, std::min(highlight, count(m))) : findFileSet(m.entries, newName + ".CFG");
  moveHighlight(m, m.current);
  if (!done.empty()) sayFileSetWritten(done, newName + ".CFG");
  return typed.cancelled();
}

// Edit: X-Config on a record of the set's own, opened over the manager;
// false when the set could not be read (nothing to edit or write back).
bool openEdit(Manager& m) {
  const FileSetEntry& e = m.entries[static_cast<size_t>(m.current) - 1];
  std::string why;
  if (!settings::readFileSet(pathOf(e), m.editRecord, &why)) {
    say(m, "Not edited: " + fileAndReason(why));
    return false;
  }
  screen::drawPromptLine("");
  return true;
}

// X-Config closed: the record goes back into its file.
void afterEdit(Manager& m) {
  const FileSetEntry e = m.entries[static_cast<size_t>(m.current) - 1];
  screen::openSection("LOAD ");
  drawKeyLine(m);
  screen::workWindow(false);
  // Written back under the name it was read from, whatever the editor did
  // to the names inside.
  std::string why;
  if (!settings::writeFileSet(pathOf(e), m.editRecord, &why)) say(m, "Not written: " + failureOf(e.diskName, why));
  drawFileSetList(m);
  m.current = std::max(1, std::min(m.current, count(m)));
  moveHighlight(m, m.current);
  editor.upperCase = true;  // the format page sets it false
}

// LOAD as a screen of the menu: the grid, one key at a time. An empty
// table asks for a first set at once; Esc at a name prompt, Esc on the
// grid and a set loaded close it. The name prompts, X-Config and the
// failures said open over it, one at a time.
struct FileSetManager : MenuScreen {
  Manager m;
  bool noticeOpen = false;
  bool cancelledBeforeNotices = false;

  Step open() override {
    screen::openSection("LOAD ");
    screen::workWindow(true);
    m.previous = 1;
    editor.upperCase = true;
    drawKeyLine(m);
    drawMenuItem(kItemLoad);
    screen::workWindow(false);
    drawFileSetList(m);
    m.current = 1;
    moveHighlight(m, 1);
    return settle(false);
  }

  // After a step: its failures are said first; then a set loaded or a
  // prompt left with Esc closes the manager, and a table left empty asks
  // for a set.
  Step settle(bool promptCancelled) {
    if (!m.notices.empty()) {
      cancelledBeforeNotices = promptCancelled;
      noticeOpen = true;
      std::string text = std::move(m.notices.front());
      m.notices.erase(m.notices.begin());
      return Step::openScreen(promptLineNotice(text));
    }
    if (m.done || promptCancelled) return leave();
    if (count(m) == 0) {
      if (std::unique_ptr<MenuScreen> prompt = beginAdd(m)) return Step::openScreen(std::move(prompt));
    }
    return Step::stayHere();
  }

  Step uncovered() override {
    if (noticeOpen) {
      noticeOpen = false;
      drawKeyLine(m);
      return settle(cancelledBeforeNotices);
    }
    const Manager::Prompt prompt = std::exchange(m.prompt, Manager::Prompt::none);
    switch (prompt) {
      case Manager::Prompt::add: return settle(finishAdd(m));
      case Manager::Prompt::rename: return settle(finishRename(m));
      case Manager::Prompt::none: break;
    }
    afterEdit(m);  // X-Config has closed
    return settle(false);
  }

  Step leave() {
    screen::promptLine();
    showLoadPage();
    highlightMenuItem(kItemLoad);
    return Step::closeThis();
  }

  Step onKey(Key key) override {
    if (key.code == kEnter) {
      load(m);
    } else if (key.code == kEsc) {
      return leave();
    } else if (key.extended()) {
      switch (key.scan) {
        case kF1:
          if (std::unique_ptr<MenuScreen> prompt = beginAdd(m)) return Step::openScreen(std::move(prompt));
          break;
        case kF2: remove(m); break;
        case kF3: return Step::openScreen(beginRename(m));
        case kF4:
          if (openEdit(m)) return Step::openScreen(xConfigScreen(m.editRecord, XConfigCaller::fileSetManager));
          break;
        case kHome:
        case kUp:
        case kLeft:
        case kRight:
        case kEnd:
        case kDown:
          m.current = moveInFileSetGrid(m.current, count(m), key.scan);
          moveHighlight(m, m.current);
          break;
        default: break;
      }
    }
    return settle(false);
  }
};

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

std::vector<FileSetEntry> scanFileSets(size_t* notListed) {
  std::vector<FileSetEntry> entries;
  for (const platform::FoundFile& f : platform::findFiles(settings::dirs.programDir + "*.CFG")) {
    if (f.size != static_cast<int64_t>(kFileSetBytes)) continue;
    std::string upper = store::upperCase(f.name);
    if (upper.size() < 4 || upper.compare(upper.size() - 4, 4, ".CFG") != 0) continue;
    if (upper.size() - 4 > 8) continue;  // no file-set name is that long
    entries.push_back({upper, f.name});
  }
  // Sorted whole before the grid is cut, so the sets shown do not depend
  // on the directory's order. Byte codes, unsigned: a name that begins a
  // longer one comes first; two spellings of one name keep a fixed order.
  std::sort(entries.begin(), entries.end(), [](const FileSetEntry& a, const FileSetEntry& b) {
    auto byteLess = [](const std::string& x, const std::string& y) {
      return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
        return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
      });
    };
    if (a.name != b.name) return byteLess(a.name, b.name);
    return byteLess(a.diskName, b.diskName);
  });
  const size_t all = entries.size();
  if (all > static_cast<size_t>(kMaxFileSets)) entries.resize(kMaxFileSets);
  if (notListed) *notListed = all - entries.size();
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

std::unique_ptr<MenuScreen> fileSetManagerScreen() { return std::make_unique<FileSetManager>(); }

void runFileSetManager() { runScreens(fileSetManagerScreen()); }

}  // namespace menu
