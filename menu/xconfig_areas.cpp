#include "menu/xconfig_areas.h"

#include <algorithm>

#include "hostdata/fileareas.h"
#include "menu/menuscreen.h"
#include "menu/notice.h"
#include "platform/cp437.h"
#include "platform/paths.h"
#include "platform/files.h"
#include "platform/replacefile.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "store/textfile.h"
#include "store/text.h"

namespace menu {

namespace {

using screen::ColorRole;
using namespace screen::keys;

constexpr int kFirstListRow = 3;
constexpr int kListRows = 13;  // work-window rows 3..15

// The list file as stored: every line with its own line end ("\r\n",
// "\n", "\r", or none for a last line without one), so that a rewrite
// keeps every line it does not add or drop byte for byte.
struct ListFileText {
  std::vector<std::string> lines;
  std::vector<std::string> ends;
  bool utf8 = false;             // read as the listing reads it: UTF-8 decoded
  std::string lineEnd = "\r\n";  // for added lines: the file's own
};

// The areas are pointers into hostdata::areaList, which must not change while the page runs.
// marked holds names of listed areas only. changed stays set even if a second key press takes a
// mark back.
struct Picker {
  std::string path;
  std::vector<const hostdata::FileArea*> areas;  // host order by name
  std::set<std::string> marked;
  ListFileText list;
  size_t current = 0;
  size_t top = 0;
  bool changed = false;
};

// Reads the whole list file; a file that does not exist has no lines.
// False (with the reason) when it exists but cannot be read.
bool readListFile(const std::string& path, ListFileText& list, std::string& whyNot) {
  list = ListFileText{};
  // A missing file counts as an empty list with CR LF ends and no UTF-8, so marking an area can
  // start a new one.
  if (platform::pathKind(path) == platform::PathKind::missing) return true;
  // A FIFO or device is refused by the open itself, without waiting.
  platform::DosFile f;
  int code = platform::openExisting(f, path);
  std::string bytes;
  char chunk[64 * 1024];
  // got starts at 1 just to enter the loop; a read of 0 bytes is the end of the file. An error
  // also ends the loop with the file open, so the close below serves both cases.
  for (size_t got = 1; code == 0 && got > 0;) {
    code = platform::readBytes(f, chunk, sizeof chunk, got);
    if (code == 0) bytes.append(chunk, got);
  }
  if (f.fd >= 0) platform::closeFile(f);
  if (code != 0) {
    const std::string place = platform::failurePlace(f);
    whyNot = place + ": " + platform::failureReason(place, code, f.sysError);
    return false;
  }
  bool endSeen = false;
  size_t at = 0;
  // The bytes A CR LF B LF C give the lines A, B and C with the ends CR LF, LF and none; lineEnd
  // becomes CR LF, the first end met. CR LF must be taken as one end, or each such line would
  // bring an empty one after it. A file that closes with a line end gets no extra line.
  while (at < bytes.size()) {
    size_t stop = bytes.find_first_of("\r\n", at);
    std::string end;
    if (stop == std::string::npos) {
      stop = bytes.size();
    } else if (bytes[stop] == '\r' && stop + 1 < bytes.size() && bytes[stop + 1] == '\n') {
      end = "\r\n";
    } else {
      end = std::string(1, bytes[stop]);
    }
    list.lines.push_back(bytes.substr(at, stop - at));
    list.ends.push_back(end);
    if (!endSeen && !end.empty()) {
      list.lineEnd = end;
      endSeen = true;
    }
    at = stop + end.size();
  }
  list.utf8 = store::isUtf8TextFile(path, store::CtrlZ::IsText);
  return true;
}

// The name each line stands for, decoded as the listing decodes the file.
std::vector<std::string> lineNames(const ListFileText& list) {
  std::vector<std::string> names;
  for (size_t i = 0; i < list.lines.size(); ++i) {
    // A copy is decoded, because the stored line must keep its bytes for the rewrite.
    std::string line = list.lines[i];
    if (list.utf8) platform::utf8LineToCp437(line, i == 0);
    names.push_back(listLineName(line));
  }
  return names;
}

// The new content: kept lines as they were, added names in the file's
// encoding and line ends.
std::string rewrittenList(const ListFileText& list, const ListRewrite& plan) {
  std::string bytes;
  bool open = false;  // the last line written has no line end
  for (size_t i = 0; i < list.lines.size(); ++i) {
    if (!plan.keep[i]) continue;
    bytes += list.lines[i] + list.ends[i];
    open = list.ends[i].empty();
  }
  for (const std::string& name : plan.appended) {
    // If GAMES is the last line kept and has no line end, an added UTILS would be glued to it; the
    // file's line end goes in between.
    if (open) bytes += list.lineEnd;
    bytes += (list.utf8 ? platform::cp437ToUtf8(name) : name) + list.lineEnd;
    open = false;
  }
  return bytes;
}

// Written beside the old file and renamed over it, so a failed write
// loses nothing.
bool writeListFile(const std::string& path, const std::string& bytes, std::string& whyNot) {
  return platform::replaceFileContents(path, bytes.data(), bytes.size(), &whyNot) == 0;
}

void drawArea(const Picker& p, size_t index) {
  // index must lie in top..top + 12: below top the unsigned difference would wrap, and above it
  // the row would leave the list.
  int row = kFirstListRow + static_cast<int>(index - p.top);
  const hostdata::FileArea& area = *p.areas[index];
  std::string text = p.marked.count(area.name) ? " * " : "   ";
  text += store::padRight(area.name, 8) + "  " + area.title;
  text = store::padRight(text, 74);
  screen::useColor(index == p.current ? ColorRole::bar : ColorRole::normal);
  screen::gotoXY(3, row);
  screen::writeClipped(text);
  screen::useColor(ColorRole::normal);
}

void drawList(const Picker& p) {
  for (int row = 0; row < kListRows; ++row) {
    screen::gotoXY(1, kFirstListRow + row);
    screen::clearToLineEnd();
    size_t index = p.top + static_cast<size_t>(row);
    if (index < p.areas.size()) drawArea(p, index);
  }
}

}  // namespace

std::string listLineName(const std::string& line) {
  // The cast matters where char is signed: bytes from 128 up would be negative there and be
  // trimmed as blanks.
  size_t from = 0;
  while (from < line.size() && static_cast<unsigned char>(line[from]) <= 32) ++from;
  size_t to = line.size();
  while (to > from && static_cast<unsigned char>(line[to - 1]) <= 32) --to;
  std::string name = store::upperCase(line.substr(from, to - from));
  // Tested after trimming, so an indented "#" line is a comment too.
  if (!name.empty() && name[0] == '#') return {};
  return name;
}

// Take the lines GAMES, an empty one, UTILS and GAMES, the areas GAMES, MUSIC and UTILS, with
// GAMES and MUSIC marked: keep is true, true, false, true and appended is MUSIC. A repeated name
// stays or goes in all its lines. Names are compared as exact strings, so the three arguments must
// spell them alike.
ListRewrite planListRewrite(const std::vector<std::string>& lineNames, const std::vector<std::string>& areaNames,
                            const std::set<std::string>& marked) {
  std::set<std::string> known(areaNames.begin(), areaNames.end());
  std::set<std::string> present;
  ListRewrite plan;
  for (const std::string& name : lineNames) {
    const bool unmarked = !name.empty() && known.count(name) && !marked.count(name);
    plan.keep.push_back(!unmarked);
    if (!unmarked && !name.empty()) present.insert(name);
  }
  for (const std::string& name : areaNames) {
    if (marked.count(name) && !present.count(name)) {
      plan.appended.push_back(name);
      // Keeps a name given twice in areaNames from being appended twice.
      present.insert(name);
    }
  }
  return plan;
}

std::vector<std::string> rewriteListLines(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& areaNames,
                                          const std::set<std::string>& marked) {
  std::vector<std::string> names;
  for (const std::string& line : lines) names.push_back(listLineName(line));
  const ListRewrite plan = planListRewrite(names, areaNames, marked);
  std::vector<std::string> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (plan.keep[i]) out.push_back(lines[i]);
  }
  out.insert(out.end(), plan.appended.begin(), plan.appended.end());
  return out;
}

namespace {

// The page as a screen: the list of areas, or what stands in its place
// (no list file named, no areas) until Esc.
struct AreaPicker : MenuScreen {
  settings::FileSetConfig& cfg;
  bool include;
  Picker p;
  std::vector<std::string> names;  // what each line of the list file stands for
  enum class Mode : uint8_t { list, untilEsc, closing } mode = Mode::list;

  AreaPicker(settings::FileSetConfig& record, AreaList which) : cfg(record), include(which == AreaList::include) {}

  Step open() override {
    p.path = include ? cfg.includeListName.str() : cfg.excludeListName.str();
    screen::workWindow(true);
    screen::useColor(ColorRole::normal);
    if (p.path.empty()) {
      screen::gotoXY(4, 2);
      screen::writeClipped(include ? "No include list file is named (Path / Filenames, Include Directory List)."
                                   : "No exclude list file is named (Path / Filenames, Exclude Directory List).");
      mode = Mode::untilEsc;
      return Step::stayHere();
    }
    for (const hostdata::FileArea& area : hostdata::areaList) p.areas.push_back(&area);
    std::stable_sort(p.areas.begin(), p.areas.end(),
                     [](const hostdata::FileArea* a, const hostdata::FileArea* b) { return a->name < b->name; });
    p.areas.erase(
        std::unique(p.areas.begin(), p.areas.end(),
                    [](const hostdata::FileArea* a, const hostdata::FileArea* b) { return a->name == b->name; }),
        p.areas.end());
    std::string why;
    if (!readListFile(p.path, p.list, why)) {
      // Nothing is marked from a list that could not be read, and nothing
      // is written over it.
      return closeAfter("Not read: " + fileAndReason(why));
    }
    names = lineNames(p.list);
    std::set<std::string> known;
    for (const hostdata::FileArea* a : p.areas) known.insert(a->name);
    for (const std::string& name : names) {
      if (known.count(name)) p.marked.insert(name);
    }

    screen::gotoXY(4, 1);
    screen::writeClipped((include ? "Include list: " : "Exclude list: ") + p.path);
    if (p.areas.empty()) {
      screen::gotoXY(4, kFirstListRow);
      screen::writeClipped("The host has no file areas.");
      mode = Mode::untilEsc;
      return Step::stayHere();
    }
    drawList(p);
    return Step::stayHere();
  }

  // A failure said on the prompt line; its key closes the page.
  Step closeAfter(const std::string& failure) {
    mode = Mode::closing;
    return Step::openScreen(promptLineNotice(failure));
  }

  Step uncovered() override { return Step::closeThis(); }

  Step onKey(Key key) override {
    if (mode == Mode::untilEsc) return key.code == kEsc ? Step::closeThis() : Step::stayHere();
    if (key.code == kEsc) return leave();
    const size_t last = p.areas.size() - 1;
    size_t next = p.current;
    if (key.extended()) {
      switch (key.scan) {
        case kUp: next = p.current == 0 ? 0 : p.current - 1; break;
        case kDown: next = p.current == last ? last : p.current + 1; break;
        case kPgUp: next = p.current < kListRows ? 0 : p.current - kListRows; break;
        case kPgDn: next = std::min(last, p.current + kListRows); break;
        case kHome: next = 0; break;
        case kEnd: next = last; break;
        default: break;
      }
    } else if (key.code == kSpace || key.code == kEnter) {
      const std::string& name = p.areas[p.current]->name;
      if (!p.marked.erase(name)) p.marked.insert(name);
      p.changed = true;
      drawArea(p, p.current);
      return Step::stayHere();
    }
    if (next == p.current) return Step::stayHere();
    const size_t was = p.current;
    p.current = next;
    if (next < p.top || next >= p.top + kListRows) {
      p.top = next < p.top ? next : next + 1 - kListRows;
      drawList(p);
    } else {
      drawArea(p, was);
      drawArea(p, next);
    }
    return Step::stayHere();
  }

  // Esc: the list file written when something changed.
  Step leave() {
    if (!p.changed) return Step::closeThis();
    std::vector<std::string> areaNames;
    for (const hostdata::FileArea* a : p.areas) areaNames.push_back(a->name);
    const std::string bytes = rewrittenList(p.list, planListRewrite(names, areaNames, p.marked));
    std::string why;
    if (!writeListFile(p.path, bytes, why)) {
      return closeAfter("Not written: " + failureOf(platform::namePart(p.path), why));
    }
    if (&cfg == &settings::live) (include ? settings::editedLists.include : settings::editedLists.exclude) = true;
    const size_t n = p.marked.size();
    sayDone("Wrote " + platform::namePart(p.path) + ": " + std::to_string(n) + (n == 1 ? " area " : " areas ") +
            (include ? "included" : "excluded"));
    return Step::closeThis();
  }
};

}  // namespace

std::unique_ptr<MenuScreen> areaPickerScreen(settings::FileSetConfig& cfg, AreaList which) {
  return std::make_unique<AreaPicker>(cfg, which);
}

void editAreaPicker(settings::FileSetConfig& cfg, AreaList which) { runScreens(areaPickerScreen(cfg, which)); }

}  // namespace menu
