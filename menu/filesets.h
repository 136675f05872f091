// The file-set manager (the menu's LOAD screen): up to 91 settings files of
// the program directory in a grid, with Load, Add, Delete, Rename and Edit.
// None of its operations creates, copies, renames or deletes a mask file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace menu {

struct MenuScreen;

// The LOAD screen, opened from the menu's Load. It closes when a set has
// been loaded into the live settings or the operator pressed Esc; the menu
// screen is then as before, with Load highlighted.
std::unique_ptr<MenuScreen> fileSetManagerScreen();
// The LOAD screen on its own, run by the menu's loop until it closes.
void runFileSetManager();

constexpr int kMaxFileSets = 91;
extern const char kLoadKeyLine[];

struct FileSetEntry {
  std::string name;      // upper case, as listed and sorted: WEEKLY.CFG
  std::string diskName;  // as spelt on disk: weekly.cfg
};

// The settings files of programDir: names ending in ".CFG" in any case,
// exactly 465 bytes, at most 8 characters before the ".CFG", sorted by
// byte codes; the first 91 of that order. `notListed` (when given) gets
// how many more there are.
std::vector<FileSetEntry> scanFileSets(size_t* notListed = nullptr);

// The first entry of that name (compared without regard to case); the
// last entry when none is, and 1 on an empty table.
int findFileSet(const std::vector<FileSetEntry>& entries, const std::string& name);

// Entry i (1-based) of the seven-column grid, filled column by column,
// thirteen to a column: its cell in the work window.
int entryColumn(int i);
int entryRow(int i);
// The entry after a movement key (scan code: Home, End, Up, Down, Left,
// Right) in a table of `count` entries.
int moveInFileSetGrid(int current, int count, uint8_t scanCode);

}  // namespace menu
