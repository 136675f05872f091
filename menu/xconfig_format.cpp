/*
 * Edits the list format options and the set of wrap characters. A typed option holds the operator
 * in the line editor, while a switch or the wrap set waits for single keys; editFormatPage goes
 * back and forth between the two. FormatPage remembers which option has the bar and the text it
 * showed, so that drawBar can wipe it. Labels, kinds and record fields come from the settings
 * table. The wrap set opens a grid of its own, where a cell's place and its character code are
 * computed from each other.
 */
#include "menu/xconfig_format.h"

#include "menu/editor.h"
#include "menu/xconfig_values.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "settings/settingtable.h"

namespace menu {

namespace {

using screen::ColorRole;
using settings::FileSetConfig;
using namespace screen::keys;
using settings::SettingKind;

bool isTyped(int option) { return settings::isTyped(settings::formatSetting(option).kind); }

// The most characters the line editor takes for a typed option.
int typedWidth(int option) { return settings::formatSetting(option).kind == SettingKind::character ? 1 : 2; }

void writeAt(int column, int row, const std::string& text, ColorRole role) {
  screen::useColor(role);
  screen::gotoXY(column, row);
  screen::writeText(text);
  screen::useColor(ColorRole::normal);
}

void drawFormatPage(const FileSetConfig& cfg) {
  screen::workWindow(true);
  // The editor is shared with the field pages, which may have left upper-casing on; here a typed
  // character is stored as typed.
  editor.upperCase = false;
  for (int option = 1; option <= kFormatOptionCount; ++option) {
    OptionPlace at = formatOptionPlace(option);
    writeAt(at.labelColumn, at.row, formatOptionLabel(option), ColorRole::normal);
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

// The last option stands alone at the top of the right half; the others use their number as the
// row.
OptionPlace formatOptionPlace(int option) {
  if (option == kFormatOptionCount) return {43, 66, 1};
  return {4, 27, option};
}

const char* formatOptionLabel(int option) { return settings::formatSetting(option).formatLabel; }

std::string formatOptionValue(const FileSetConfig& c, int option) {
  return settings::formatValueText(settings::formatSetting(option), c);
}

void actOnFormatOption(FileSetConfig& cfg, int option) {
  const settings::Setting& s = settings::formatSetting(option);
  if (s.kind == SettingKind::characterSet) {
    editWrapCharSet(cfg);
  } else if (settings::isSwitch(s.kind)) {
    settings::toggleFlag(cfg.*s.field);
  }
}

void storeFormatOption(FileSetConfig& cfg, int option, const std::string& text) {
  const settings::Setting& s = settings::formatSetting(option);
  if (s.kind == SettingKind::character) {
    if (!text.empty()) cfg.*s.field = static_cast<uint8_t>(text[0]);  // empty: the old one stays
  } else if (s.kind == SettingKind::column) {
    long n = 0;
    // Two characters can be typed, so numbers such as 0 or 71 get this far; they are refused and
    // the old value stays.
    if (readWholeNumber(text, n) && n >= 1 && n <= 70) cfg.*s.field = static_cast<uint8_t>(n);
  }
}

namespace {

// The page as it runs: the current option, the option last drawn in
// barColor and its value text as drawn then.
struct FormatPage {
  FileSetConfig& cfg;
  int current = 1;
  int previous = 1;
  std::string shown;
};

// Draw step: the option last drawn in barColor back to normalColor
// (covering a longer value drawn before), the current one in barColor.
void drawBar(FormatPage& p) {
  OptionPlace was = formatOptionPlace(p.previous);
  std::string text = " " + formatOptionValue(p.cfg, p.previous);
  // If the value went from 12 to 7, a blank and the 7 are filled to 2 + 2 = 4 characters, the
  // width of the old bar.
  if (text.size() < p.shown.size() + 2) text.append(p.shown.size() + 2 - text.size(), ' ');
  writeAt(was.valueColumn, was.row, text, ColorRole::normal);
  p.previous = p.current;
  p.shown = formatOptionValue(p.cfg, p.current);
  OptionPlace at = formatOptionPlace(p.current);
  writeAt(at.valueColumn, at.row, " " + p.shown + " ", ColorRole::bar);
}

// The line editor on the current (typed) option: stored however the edit
// ended; Up and Down move. False when it was left with Esc: the page ends.
bool editTypedOption(FormatPage& p) {
  OptionPlace at = formatOptionPlace(p.current);
  screen::gotoXY(at.valueColumn, at.row);
  const EditResult edit = editField(formatOptionValue(p.cfg, p.current), typedWidth(p.current));
  // Stored before current moves, since current names the option edited. After Enter neither test
  // below applies, so the loop in editFormatPage opens the same option again.
  storeFormatOption(p.cfg, p.current, edit.text);
  if (edit.end == EditEnd::down) p.current = optionAfter(p.current);
  if (edit.end == EditEnd::up) p.current = optionBefore(p.current);
  drawBar(p);
  return !edit.cancelled();
}

void act(FormatPage& p) {
  actOnFormatOption(p.cfg, p.current);
  // The wrap set's grid covered the page.
  if (settings::formatSetting(p.current).kind == SettingKind::characterSet) drawFormatPage(p.cfg);
}

// Key step on a switch or the wrap set; false for Esc: the page ends.
bool onKey(FormatPage& p, uint8_t key) {
  if (key == kExtended) {
    switch (screen::waitKey()) {
      case kUp: p.current = optionBefore(p.current); break;
      case kDown: p.current = optionAfter(p.current); break;
      case kLeft:
      case kRight:
        act(p);
        break;
      default: break;
    }
  } else if (key == kEnter || key == kSpace) {
    act(p);
  } else if (key == kEsc) {
    return false;
  }
  return true;
}

}  // namespace

void editFormatPage(FileSetConfig& cfg) {
  drawFormatPage(cfg);
  FormatPage page{cfg, 1, 1, formatOptionValue(cfg, 1)};
  for (;;) {
    drawBar(page);
    // Moving onto a typed option starts its line editor at once.
    while (isTyped(page.current)) {
      if (!editTypedOption(page)) return;
    }
    screen::useColor(ColorRole::normal);
    if (!onKey(page, screen::waitKey())) return;
  }
}

// Cells stand on the odd columns 1 to 33, 17 to a row, starting with code 33: cell (3, 2) gives 17
// + 1 + 33 = 51. The last code, 254, is at (1, 14), alone in its row.
int gridCharacter(GridCell cell) { return (cell.y - 1) * 17 + (cell.x - 1) / 2 + 33; }

// Undoes gridCharacter: 51 - 33 = 18, so the column is 1 * 2 + 1 = 3 and the row 1 + 1 = 2.
GridCell gridCellOf(int character) {
  int i = character - 33;
  return {(i % 17) * 2 + 1, i / 17 + 1};
}

// Right and Left run through the cells in code order, Down and Up column by column, and both wrap
// at the ends. Row 14 has a cell in column 1 only, so the cases must steer round the rest of that
// row.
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
        // The column is lowered first because it decides the bottom row: (3, 1) goes to (1, 14),
        // but (5, 1) to (3, 13). From (1, 1) the column falls below 1 and the move ends at (33,
        // 13).
        c.y = c.x == 1 ? 14 : 13;
        if (c.x < 1) c.x = 33;
      }
      break;
    case kDown:
      ++c.y;
      // (3, 13) goes on to (5, 1), while (1, 13) may step down to (1, 14) and from there to (3,
      // 1).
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
  // From here on positions count from the grid's own corner, so a GridCell can go straight to
  // gotoXY.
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
      // Flipped in the record itself, so Esc keeps every change made. The step right lets repeated
      // presses work through a run of characters.
      cfg.wrapCharSet.flip(static_cast<unsigned>(gridCharacter(cell)));
      drawGridCharacter(cfg, cell);
      cell = moveInCharGrid(cell, kRight);
    }
    screen::gotoXY(cell.x, cell.y);
  }
  screen::hideCursor();
  // The grid took the place of the options, so act draws the format page again after this returns.
  screen::clearWindow();
  screen::fullScreen();
  screen::workWindow(false);
}

}  // namespace menu
