// The set-up menu, entered when a run is interactive.
#pragma once

namespace menu {

// Returns when the operator chooses Run; Quit ends the program.
// Returns when the operator chooses Run; Quit ends the program. The menu
// opens with `shownPage` as the page left on the screen by the pass before
// (0 on the first); the page shown when it returns is returned, for the
// next pass.
int runSetupMenu(int shownPage);

}  // namespace menu
