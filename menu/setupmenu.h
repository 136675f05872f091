// The set-up menu, entered when a run is interactive.
#pragma once

namespace menu {

// Returns when the operator chooses Run; Quit ends the program.
void runSetupMenu();

}  // namespace menu
