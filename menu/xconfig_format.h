// X-Config's List Format Options page and its word-wrap character-set
// editor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "settings/settings.h"

namespace menu {

struct MenuScreen;

constexpr int kFormatOptionCount = 14;

// Label and value positions of option `option` (1..14) in the work window:
// 1..13 down the left column, 14 alone at the top of the right one.
struct OptionPlace {
  int labelColumn, valueColumn, row;
};
OptionPlace formatOptionPlace(int option);
const char* formatOptionLabel(int option);
std::string formatOptionValue(const settings::FileSetConfig& cfg, int option);

// Toggles a switch (2, 4..13) or runs the character-set editor (14).
void actOnFormatOption(settings::FileSetConfig& cfg, int option);
// The typed options 1 and 3: the editor's result put into the record.
void storeFormatOption(settings::FileSetConfig& cfg, int option, const std::string& text);

// The page as a screen of the menu's loop, and run on its own.
std::unique_ptr<MenuScreen> formatPageScreen(settings::FileSetConfig& cfg);
void editFormatPage(settings::FileSetConfig& cfg);

// The character grid: characters 33..254, 17 to a row, each followed by a
// blank, in a window of screen columns 24-57 and rows 10-23. Cell (x, y)
// has x odd from 1 to 33 and y from 1 to 14; row 14 holds 254 alone.
struct GridCell {
  int x = 1, y = 1;
};
constexpr int kCharGridLeft = 24, kCharGridTop = 10, kCharGridRight = 57, kCharGridBottom = 23;
int gridCharacter(GridCell cell);
GridCell gridCellOf(int character);
// The cell after a movement key (scan code: Right, Left, Up, Down, Home,
// End); other scan codes leave it.
GridCell moveInCharGrid(GridCell cell, uint8_t scanCode);

void editWrapCharSet(settings::FileSetConfig& cfg);

}  // namespace menu
