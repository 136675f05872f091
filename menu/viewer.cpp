#include "menu/viewer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "screen/keys.h"
#include "screen/screen.h"

namespace menu {
namespace {

using screen::ColorRole;

constexpr int64_t kIndexStep = 64;  // every 64th line start is kept
constexpr size_t kChunk = 64 * 1024;

using namespace screen::keys;

// The listing file and where its lines start: the offsets of lines 0, 64,
// 128 ... so the index stays small whatever the listing's size.
struct Listing {
  platform::DosFile file;
  int64_t length = 0;
  int64_t lineCount = 0;
  std::vector<int64_t> blockStart;
  bool utf8 = false;  // a listing made in UTF-8 (an HTML page, a JSON document)
};

void indexLines(Listing& l) {
  l.blockStart.assign(1, 0);
  std::vector<char> chunk(kChunk);
  int64_t at = 0;
  int64_t line = 0;
  while (at < l.length) {
    size_t got = 0;
    if (platform::readBytesAt(l.file, at, chunk.data(), chunk.size(), got) != 0 || got == 0) break;
    for (size_t i = 0; i < got; ++i) {
      if (chunk[i] != '\n') continue;
      ++line;
      if (line % kIndexStep == 0) l.blockStart.push_back(at + static_cast<int64_t>(i) + 1);
    }
    at += static_cast<int64_t>(got);
  }
  l.length = at;
  // A last line without a line end still counts.
  bool endsWithLineEnd = false;
  if (at > 0) {
    char last = 0;
    size_t got = 0;
    if (platform::readBytesAt(l.file, at - 1, &last, 1, got) == 0 && got == 1) endsWithLineEnd = last == '\n';
  }
  l.lineCount = line + (at > 0 && !endsWithLineEnd ? 1 : 0);
}

// The viewer takes the whole terminal: every row but the last shows the
// listing, the last row the keys.
struct ViewSize {
  int columns = platform::kScreenColumns;
  int rows = platform::kScreenRows;
  int listingRows() const { return rows - 1; }
};

ViewSize terminalSize() {
  ViewSize v;
  platform::consoleSize(v.columns, v.rows);
  if (v.columns < 1) v.columns = 1;
  if (v.rows < 2) v.rows = 2;
  return v;
}

// Up to `count` lines from line `first`, each cut to `width` columns,
// without their line ends.
std::vector<std::string> readLines(Listing& l, int64_t first, int count, int width) {
  std::vector<std::string> lines;
  size_t block = static_cast<size_t>(first / kIndexStep);
  if (block >= l.blockStart.size()) return lines;
  int64_t skip = first - static_cast<int64_t>(block) * kIndexStep;
  int64_t at = l.blockStart[block];
  std::vector<char> chunk(16 * 1024);
  std::string current;
  bool inLine = false;
  // A UTF-8 character takes up to 3 bytes of a screen column.
  const size_t columns = static_cast<size_t>(width);
  const size_t keep = l.utf8 ? columns * 3 : columns;
  while (at < l.length && static_cast<int>(lines.size()) < count) {
    size_t got = 0;
    if (platform::readBytesAt(l.file, at, chunk.data(), chunk.size(), got) != 0 || got == 0) break;
    for (size_t i = 0; i < got && static_cast<int>(lines.size()) < count; ++i) {
      char c = chunk[i];
      if (c == '\n') {
        if (skip > 0) {
          --skip;
        } else {
          if (!current.empty() && current.back() == '\r') current.pop_back();
          lines.push_back(current);
        }
        current.clear();
        inLine = false;
        continue;
      }
      inLine = true;
      if (skip == 0 && current.size() <= keep) current.push_back(c);
    }
    at += static_cast<int64_t>(got);
  }
  if (inLine && skip == 0 && static_cast<int>(lines.size()) < count) {
    if (!current.empty() && current.back() == '\r') current.pop_back();
    lines.push_back(current);
  }
  for (std::string& s : lines) {
    if (l.utf8) platform::utf8LineToCp437(s, false);
    if (s.size() > columns) s.resize(columns);
  }
  return lines;
}

std::string keyRow(const Listing& l, int64_t top, const ViewSize& size) {
  return viewerKeyRow(top, l.lineCount, size.listingRows(), static_cast<size_t>(size.columns));
}

// The page as the terminal shows it. A terminal of the screen's width and
// at most its height is drawn through the screen (the key row on the
// terminal's last row); a larger one gets a page of its own size.
void drawView(Listing& l, int64_t top, const ViewSize& size) {
  std::vector<std::string> lines = readLines(l, top, size.listingRows(), size.columns);
  lines.resize(static_cast<size_t>(size.listingRows()));
  if (size.columns == platform::kScreenColumns && size.rows <= platform::kScreenRows) {
    screen::fullScreen();
    for (int r = 0; r < size.listingRows(); ++r) {
      screen::gotoXY(1, r + 1);
      screen::useColor(ColorRole::normal);
      if (!screen::writeClipped(lines[static_cast<size_t>(r)])) screen::clearToLineEnd();
    }
    screen::gotoXY(1, size.rows);
    screen::useColor(ColorRole::bar);
    screen::writeClipped(keyRow(l, top, size));
    return;
  }
  platform::TextPage page;
  page.width = size.columns;
  page.height = size.rows;
  page.text = std::move(lines);
  page.attrs.assign(page.text.size(), screen::roleAttribute(ColorRole::normal));
  page.text.push_back(keyRow(l, top, size));
  page.attrs.push_back(screen::roleAttribute(ColorRole::bar));
  platform::consoleShowPage(page);
}

// The next key; a terminal that changed its size while none came is drawn
// again at its new size (0xFF stands for that).
constexpr uint8_t kResized = 0xFF;
uint8_t waitViewerKey(const ViewSize& shown) {
  if (!platform::consoleHasKeyboard()) return screen::waitKey();
  for (;;) {
    int key = platform::consoleReadKey(1000);
    if (key >= 0) return static_cast<uint8_t>(key);
    ViewSize now = terminalSize();
    if (now.columns != shown.columns || now.rows != shown.rows) return kResized;
  }
}

}  // namespace

std::string viewerKeyRow(int64_t top, int64_t lineCount, int listingRows, size_t width) {
  static const char* const kKeyHelp[] = {
      " \x18\x19 PgUp PgDn Home End Space: scroll   Esc Enter Q: menu",
      " \x18\x19 PgUp PgDn Home End Space   Esc Q: menu",
      " \x18\x19 PgUp PgDn   Esc: menu",
      "",
  };
  const int64_t last = std::min(top + listingRows, lineCount);
  const std::string where = lineCount == 0 ? std::string("Empty ")
                                           : "Lines " + std::to_string(top + 1) + "-" + std::to_string(last) +
                                                 " of " + std::to_string(lineCount) + " ";
  std::string row;
  for (const char* help : kKeyHelp) {
    row = help;
    if (row.size() + 1 + where.size() <= width) break;
  }
  row += std::string(row.size() + where.size() < width ? width - row.size() - where.size() : 0, ' ') + where;
  row.resize(width, ' ');
  return row;
}

void viewListing(const std::string& linuxPath, bool utf8) {
  Listing l;
  l.utf8 = utf8;
  if (platform::openExisting(l.file, linuxPath) != 0) return;
  if (platform::fileLength(l.file, l.length) != 0) l.length = 0;
  indexLines(l);
  // The screen goes back to what it showed (the finished run display), so
  // nothing of the listing is left round what is drawn next.
  const platform::ScreenImage savedImage = platform::screenImage;
  const screen::ScreenState savedState = screen::state;
  screen::hideCursor();
  int64_t top = 0;
  for (;;) {
    const ViewSize size = terminalSize();
    const int64_t page = size.listingRows();
    const int64_t lastTop = std::max<int64_t>(0, l.lineCount - page);
    top = std::clamp<int64_t>(top, 0, lastTop);
    drawView(l, top, size);
    uint8_t key = waitViewerKey(size);
    int64_t wanted = top;
    if (key == kEsc || key == kEnter || key == 'Q' || key == 'q') break;
    if (key == kSpace) wanted = top + page;
    if (key == kExtended) {
      switch (screen::waitKey()) {
        case kUp: wanted = top - 1; break;
        case kDown: wanted = top + 1; break;
        case kPgUp: wanted = top - page; break;
        case kPgDn: wanted = top + page; break;
        case kHome: wanted = 0; break;
        case kEnd: wanted = lastTop; break;
        default: break;
      }
    }
    top = std::clamp<int64_t>(wanted, 0, lastTop);
  }
  platform::closeFile(l.file);
  const uint32_t version = platform::screenImage.version;
  platform::screenImage = savedImage;
  platform::screenImage.version = version + 1;
  screen::state = savedState;
}

}  // namespace menu
