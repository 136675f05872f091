// The file-set manager (the menu's LOAD screen): up to 91 settings files of
// the program directory in a grid, with Load, Add, Delete, Rename and Edit.
#pragma once

namespace menu {

// Returns when a set has been loaded into the live settings or the operator
// pressed Esc; the menu screen is then as before, with Load highlighted.
void runFileSetManager();

}  // namespace menu
