#include "menu/xconfig_areas.h"

#include <algorithm>

#include "hostdata/fileareas.h"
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

struct Picker {
  std::string path;
  std::vector<const hostdata::FileArea*> areas;  // host order by name
  std::set<std::string> marked;
  std::vector<std::string> lines;  // the list file as read
  size_t current = 0;
  size_t top = 0;
  bool changed = false;
};

// The lines of the list file as stored (a rewrite keeps them byte for
// byte); none when the file does not exist yet or cannot be opened. A read
// that fails midway ends the run rather than leave a part of the list to be
// written back.
std::vector<std::string> readListLines(const std::string& path) {
  std::vector<std::string> lines;
  store::forEachTextLine(path, store::CtrlZ::IsText, [&lines](const std::string& line) {
    lines.push_back(line);
    return true;
  });
  return lines;
}

// Written beside the old file and renamed over it, so a failed write
// loses nothing.
bool writeListLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return platform::replaceFileContents(path, bytes.data(), bytes.size()) == 0;
}

void drawArea(const Picker& p, size_t index) {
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

void waitForEsc() {
  for (;;) {
    uint8_t key = screen::waitKey();
    if (key == kEsc) return;
    if (key == kExtended) screen::waitKey();
  }
}

}  // namespace

std::string listLineName(const std::string& line) {
  size_t from = 0;
  while (from < line.size() && static_cast<unsigned char>(line[from]) <= 32) ++from;
  size_t to = line.size();
  while (to > from && static_cast<unsigned char>(line[to - 1]) <= 32) --to;
  std::string name = store::upperCase(line.substr(from, to - from));
  if (!name.empty() && name[0] == '#') return {};
  return name;
}

std::vector<std::string> rewriteListLines(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& areaNames,
                                          const std::set<std::string>& marked) {
  std::set<std::string> known(areaNames.begin(), areaNames.end());
  std::set<std::string> present;
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::string name = listLineName(line);
    if (!name.empty() && known.count(name) && !marked.count(name)) continue;  // unmarked
    if (!name.empty()) present.insert(name);
    out.push_back(line);
  }
  for (const std::string& name : areaNames) {
    if (marked.count(name) && !present.count(name)) {
      out.push_back(name);
      present.insert(name);
    }
  }
  return out;
}

void editAreaPicker(settings::FileSetConfig& cfg, AreaList which) {
  const bool include = which == AreaList::include;
  Picker p;
  p.path = include ? cfg.includeListName.str() : cfg.excludeListName.str();
  screen::workWindow(true);
  screen::useColor(ColorRole::normal);
  if (p.path.empty()) {
    screen::gotoXY(4, 2);
    screen::writeClipped(include ? "No include list file is named (Path / Filenames, Include Directory List)."
                                 : "No exclude list file is named (Path / Filenames, Exclude Directory List).");
    waitForEsc();
    return;
  }
  for (const hostdata::FileArea& area : hostdata::areaList) p.areas.push_back(&area);
  std::stable_sort(p.areas.begin(), p.areas.end(),
                   [](const hostdata::FileArea* a, const hostdata::FileArea* b) { return a->name < b->name; });
  p.areas.erase(std::unique(p.areas.begin(), p.areas.end(),
                            [](const hostdata::FileArea* a, const hostdata::FileArea* b) { return a->name == b->name; }),
                p.areas.end());
  p.lines = readListLines(p.path);
  std::set<std::string> known;
  for (const hostdata::FileArea* a : p.areas) known.insert(a->name);
  for (const std::string& line : p.lines) {
    std::string name = listLineName(line);
    if (known.count(name)) p.marked.insert(name);
  }

  screen::gotoXY(4, 1);
  screen::writeClipped((include ? "Include list: " : "Exclude list: ") + p.path);
  if (p.areas.empty()) {
    screen::gotoXY(4, kFirstListRow);
    screen::writeClipped("The host has no file areas.");
    waitForEsc();
    return;
  }
  drawList(p);
  for (;;) {
    uint8_t key = screen::waitKey();
    size_t last = p.areas.size() - 1;
    size_t next = p.current;
    if (key == kEsc) break;
    if (key == kExtended) {
      switch (screen::waitKey()) {
        case kUp: next = p.current == 0 ? 0 : p.current - 1; break;
        case kDown: next = p.current == last ? last : p.current + 1; break;
        case kPgUp: next = p.current < kListRows ? 0 : p.current - kListRows; break;
        case kPgDn: next = std::min(last, p.current + kListRows); break;
        case kHome: next = 0; break;
        case kEnd: next = last; break;
        default: break;
      }
    } else if (key == kSpace || key == kEnter) {
      const std::string& name = p.areas[p.current]->name;
      if (!p.marked.erase(name)) p.marked.insert(name);
      p.changed = true;
      drawArea(p, p.current);
      continue;
    }
    if (next == p.current) continue;
    size_t was = p.current;
    p.current = next;
    if (next < p.top || next >= p.top + kListRows) {
      p.top = next < p.top ? next : next + 1 - kListRows;
      drawList(p);
    } else {
      drawArea(p, was);
      drawArea(p, next);
    }
  }
  if (!p.changed) return;
  std::vector<std::string> names;
  for (const hostdata::FileArea* a : p.areas) names.push_back(a->name);
  if (!writeListLines(p.path, rewriteListLines(p.lines, names, p.marked))) {
    screen::gotoXY(4, 1);
    screen::clearToLineEnd();
    screen::useColor(ColorRole::warning);
    screen::writeClipped("Could not write " + p.path + "  (Esc)");
    screen::useColor(ColorRole::normal);
    waitForEsc();
  }
}

}  // namespace menu
