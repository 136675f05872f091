#include "menu/xconfig_format.h"

#include "menu/editor.h"
#include "menu/xconfig_values.h"
#include "screen/keys.h"
#include "screen/screen.h"

namespace menu {

namespace {

using screen::ColorRole;
using settings::FileSetConfig;
using namespace screen::keys;

const char* const kLabels[kFormatOptionCount] = {
    "Underline Char........ ", "EDF Blank Line........ ", "Indent Column......... ", "Long Descriptions..... ",
    "Directory Only........ ", "Files Only............ ", "Show Empty Dirs....... ", "File Sort Type........ ",
    "File Status Info...... ", "File Size Info........ ", "File Download Count... ", "Show File Dates....... ",
    "Date Format........... ", "Word Wrap Char Set.... ",
};

// The byte a switch acts on (const or not, as the record is).
template <typename Config>
auto switchField(Config& c, int option) -> decltype(&c.sortType) {
  switch (option) {
    case 2: return &c.blankLineAfterEdf;
    case 4: return &c.shortDescriptions;
    case 5: return &c.dirInfoOnly;
    case 6: return &c.fileInfoOnly;
    case 7: return &c.showEmptyDirs;
    case 8: return &c.sortType;
    case 9: return &c.showStatus;
    case 10: return &c.showSizes;
    case 11: return &c.showDownloads;
    case 12: return &c.showDates;
    case 13: return &c.dateFormat;
    default: return nullptr;
  }
}

bool isTyped(int option) { return option == 1 || option == 3; }

void writeAt(int column, int row, const std::string& text, ColorRole role) {
  screen::useColor(role);
  screen::gotoXY(column, row);
  screen::writeText(text);
  screen::useColor(ColorRole::normal);
}

void drawFormatPage(const FileSetConfig& cfg) {
  screen::workWindow(true);
  editor.upperCase = false;
  for (int option = 1; option <= kFormatOptionCount; ++option) {
    OptionPlace at = formatOptionPlace(option);
    writeAt(at.labelColumn, at.row, kLabels[option - 1], ColorRole::normal);
    writeAt(at.valueColumn, at.row, " " + formatOptionValue(cfg, option) + " ", ColorRole::normal);
  }
}

int optionBefore(int option) { return option == 1 ? kFormatOptionCount : option - 1; }
int optionAfter(int option) { return option == kFormatOptionCount ? 1 : option + 1; }

void drawGridCharacter(const FileSetConfig& cfg, GridCell cell) {
  int ch = gridCharacter(cell);
  screen::gotoXY(cell.x, cell.y);
  screen::useColor(cfg.wrapCharSet.has(static_cast<unsigned>(ch)) ? ColorRole::normal : ColorRole::accent);
  screen::writeChar(static_cast<uint8_t>(ch));
  screen::useColor(ColorRole::normal);
}

}  // namespace

OptionPlace formatOptionPlace(int option) {
  if (option == kFormatOptionCount) return {43, 66, 1};
  return {4, 27, option};
}

const char* formatOptionLabel(int option) { return kLabels[option - 1]; }

std::string formatOptionValue(const FileSetConfig& c, int option) {
  switch (option) {
    case 1: return std::string(1, static_cast<char>(c.underlineChar));
    case 3: return std::to_string(c.descColumn);
    case 4: return screen::offOnText(c.shortDescriptions);
    case 8: return screen::sortTypeText(c.sortType);
    case 13: return screen::dateFormatText(c.dateFormat);
    case 14: return "...";
    default: return screen::onOffText(*switchField(c, option));
  }
}

void actOnFormatOption(FileSetConfig& cfg, int option) {
  if (option == kFormatOptionCount) {
    editWrapCharSet(cfg);
    return;
  }
  if (uint8_t* flag = switchField(cfg, option)) screen::toggleFlag(*flag);
}

void storeFormatOption(FileSetConfig& cfg, int option, const std::string& text) {
  if (option == 1) {
    if (!text.empty()) cfg.underlineChar = static_cast<uint8_t>(text[0]);  // empty: the old one stays
  } else if (option == 3) {
    long n = 0;
    if (readWholeNumber(text, n) && n >= 1 && n <= 70) cfg.descColumn = static_cast<uint8_t>(n);
  }
}

void editFormatPage(FileSetConfig& cfg) {
  drawFormatPage(cfg);
  int current = 1;
  int previous = 1;
  std::string shown = formatOptionValue(cfg, 1);  // the value last drawn in barColor
  // The old current option back to normalColor (covering a longer value
  // drawn before), the new one in barColor.
  auto moveBar = [&] {
    OptionPlace was = formatOptionPlace(previous);
    std::string text = " " + formatOptionValue(cfg, previous);
    if (text.size() < shown.size() + 2) text.append(shown.size() + 2 - text.size(), ' ');
    writeAt(was.valueColumn, was.row, text, ColorRole::normal);
    previous = current;
    shown = formatOptionValue(cfg, current);
    OptionPlace at = formatOptionPlace(current);
    writeAt(at.valueColumn, at.row, " " + shown + " ", ColorRole::bar);
  };
  auto act = [&] {
    actOnFormatOption(cfg, current);
    if (current == kFormatOptionCount) drawFormatPage(cfg);  // the grid covered the page
  };
  for (;;) {
    moveBar();
    while (isTyped(current)) {
      OptionPlace at = formatOptionPlace(current);
      screen::gotoXY(at.valueColumn, at.row);
      const EditResult edit = editField(formatOptionValue(cfg, current), current == 1 ? 1 : 2);
      storeFormatOption(cfg, current, edit.text);
      if (edit.end == EditEnd::down) current = optionAfter(current);
      if (edit.end == EditEnd::up) current = optionBefore(current);
      moveBar();
      if (edit.cancelled()) return;
    }
    screen::useColor(ColorRole::normal);
    uint8_t key = screen::waitKey();
    if (key == kExtended) {
      switch (screen::waitKey()) {
        case kUp: current = optionBefore(current); break;
        case kDown: current = optionAfter(current); break;
        case kLeft:
        case kRight:
          act();
          break;
        default: break;
      }
    } else if (key == kEnter || key == kSpace) {
      act();
    } else if (key == kEsc) {
      return;
    }
  }
}

int gridCharacter(GridCell cell) { return (cell.y - 1) * 17 + (cell.x - 1) / 2 + 33; }

GridCell gridCellOf(int character) {
  int i = character - 33;
  return {(i % 17) * 2 + 1, i / 17 + 1};
}

GridCell moveInCharGrid(GridCell c, uint8_t scanCode) {
  switch (scanCode) {
    case kRight:
      c.x += 2;
      if (c.x > 33) {
        c.x = 1;
        ++c.y;
      }
      if (c.y == 14 && c.x > 1) c = {1, 1};
      break;
    case kLeft:
      c.x -= 2;
      if (c.x < 1) {
        c.x = 33;
        --c.y;
      }
      if (c.y < 1) c = {1, 14};
      break;
    case kUp:
      --c.y;
      if (c.y < 1) {
        c.x -= 2;
        c.y = c.x == 1 ? 14 : 13;
        if (c.x < 1) c.x = 33;
      }
      break;
    case kDown:
      ++c.y;
      if (c.y > 13 && c.x > 1) {
        c.x += 2;
        c.y = 1;
        if (c.x > 33) c.x = 1;
      }
      if (c.y > 14 && c.x == 1) c = {3, 1};
      break;
    case kHome: c = {1, 1}; break;
    case kEnd: c = {1, 14}; break;
    default: break;
  }
  return c;
}

void editWrapCharSet(FileSetConfig& cfg) {
  screen::workWindow(true);
  screen::setWindow(kCharGridLeft, kCharGridTop, kCharGridRight, kCharGridBottom);
  for (int ch = 33; ch <= 254; ++ch) {
    drawGridCharacter(cfg, gridCellOf(ch));
    screen::writeChar(' ');
  }
  GridCell cell;
  screen::gotoXY(1, 1);
  screen::showCursor();
  for (;;) {
    uint8_t key = screen::waitKey();
    if (key == kEsc) break;
    if (key == kExtended) {
      cell = moveInCharGrid(cell, screen::waitKey());
    } else if (key == kEnter || key == kSpace) {
      cfg.wrapCharSet.flip(static_cast<unsigned>(gridCharacter(cell)));
      drawGridCharacter(cfg, cell);
      cell = moveInCharGrid(cell, kRight);
    }
    screen::gotoXY(cell.x, cell.y);
  }
  screen::hideCursor();
  screen::clearWindow();
  screen::fullScreen();
  screen::workWindow(false);
}

}  // namespace menu
