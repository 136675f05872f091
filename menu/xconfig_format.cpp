#include "menu/xconfig_format.h"

#include <memory>

#include "menu/editor.h"
#include "menu/menuscreen.h"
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

// A switch flips; the wrap set opens its grid over the page instead.
void actOnFormatOption(FileSetConfig& cfg, int option) {
  const settings::Setting& s = settings::formatSetting(option);
  if (settings::isSwitch(s.kind)) settings::toggleFlag(cfg.*s.field);
}

void storeFormatOption(FileSetConfig& cfg, int option, const std::string& text) {
  const settings::Setting& s = settings::formatSetting(option);
  if (s.parser == settings::ValueParser::characterOrCode) {
    if (!text.empty()) cfg.*s.field = static_cast<uint8_t>(text[0]);  // empty: the old one stays
  } else if (s.parser == settings::ValueParser::number) {
    long n = 0;
    if (readWholeNumber(text, n) && settings::inRange(s.xconfigRange, n)) cfg.*s.field = static_cast<uint8_t>(n);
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

std::unique_ptr<MenuScreen> charGridScreen(FileSetConfig& cfg);

// The page as a screen: moving onto a typed option opens the line editor
// over the page at once; the wrap set opens the character grid over it.
struct FormatPageScreen : MenuScreen {
  FormatPage p;
  enum class Covered : uint8_t { editor, grid } covered = Covered::editor;
  EditResult edit;

  explicit FormatPageScreen(FileSetConfig& cfg) : p{cfg, 1, 1, formatOptionValue(cfg, 1)} {}

  Step open() override {
    drawFormatPage(p.cfg);
    drawBar(p);
    return next();
  }

  // The line editor on a typed option, else the page waits for a key.
  Step next() {
    if (isTyped(p.current)) {
      const OptionPlace at = formatOptionPlace(p.current);
      screen::gotoXY(at.valueColumn, at.row);
      covered = Covered::editor;
      return Step::openScreen(lineEditorScreen(formatOptionValue(p.cfg, p.current), typedWidth(p.current), edit));
    }
    screen::useColor(ColorRole::normal);
    return Step::stayHere();
  }

  Step uncovered() override {
    if (covered == Covered::grid) {
      // The grid covered the page.
      drawFormatPage(p.cfg);
      drawBar(p);
      return next();
    }
    // The typed option stored however the edit ended; Up and Down move,
    // Esc ends the page.
    storeFormatOption(p.cfg, p.current, edit.text);
    if (edit.end == EditEnd::down) p.current = optionAfter(p.current);
    if (edit.end == EditEnd::up) p.current = optionBefore(p.current);
    drawBar(p);
    if (edit.cancelled()) return Step::closeThis();
    return next();
  }

  Step act() {
    const settings::Setting& s = settings::formatSetting(p.current);
    if (s.kind == SettingKind::characterSet) {
      covered = Covered::grid;
      return Step::openScreen(charGridScreen(p.cfg));
    }
    actOnFormatOption(p.cfg, p.current);
    drawBar(p);
    return next();
  }

  // A key on a switch or the wrap set.
  Step onKey(Key key) override {
    if (key.extended()) {
      switch (key.scan) {
        case kUp: p.current = optionBefore(p.current); break;
        case kDown: p.current = optionAfter(p.current); break;
        case kLeft:
        case kRight:
          return act();
        default: break;
      }
    } else if (key.code == kEnter || key.code == kSpace) {
      return act();
    } else if (key.code == kEsc) {
      return Step::closeThis();
    }
    drawBar(p);
    return next();
  }
};

}  // namespace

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

namespace {

// The character grid as a screen: Enter and Space flip the character under
// the cursor and move on, the arrows move, Esc leaves.
struct CharGrid : MenuScreen {
  FileSetConfig& cfg;
  GridCell cell;

  explicit CharGrid(FileSetConfig& record) : cfg(record) {}

  Step open() override {
    screen::workWindow(true);
    screen::setWindow(kCharGridLeft, kCharGridTop, kCharGridRight, kCharGridBottom);
    for (int ch = 33; ch <= 254; ++ch) {
      drawGridCharacter(cfg, gridCellOf(ch));
      screen::writeChar(' ');
    }
    screen::gotoXY(1, 1);
    screen::showCursor();
    return Step::stayHere();
  }

  Step onKey(Key key) override {
    if (key.code == kEsc) {
      screen::hideCursor();
      screen::clearWindow();
      screen::fullScreen();
      screen::workWindow(false);
      return Step::closeThis();
    }
    if (key.extended()) {
      cell = moveInCharGrid(cell, key.scan);
    } else if (key.code == kEnter || key.code == kSpace) {
      cfg.wrapCharSet.flip(static_cast<unsigned>(gridCharacter(cell)));
      drawGridCharacter(cfg, cell);
      cell = moveInCharGrid(cell, kRight);
    }
    screen::gotoXY(cell.x, cell.y);
    return Step::stayHere();
  }
};

std::unique_ptr<MenuScreen> charGridScreen(FileSetConfig& cfg) { return std::make_unique<CharGrid>(cfg); }

}  // namespace

std::unique_ptr<MenuScreen> formatPageScreen(FileSetConfig& cfg) { return std::make_unique<FormatPageScreen>(cfg); }

void editFormatPage(FileSetConfig& cfg) { runScreens(formatPageScreen(cfg)); }

void editWrapCharSet(FileSetConfig& cfg) { runScreens(charGridScreen(cfg)); }

}  // namespace menu
