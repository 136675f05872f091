// The set-up menu, entered when a run is interactive.
#pragma once

#include <string>

namespace menu {

// Returns when the operator chooses Run; Quit ends the program. The menu
// opens with `shownPage` as the page left on the screen by the pass before
// (0 on the first), and says `done` on the prompt line until the next key
// when it is not empty (what the Run before did); the page shown when it
// returns is returned, for the next pass.
int runSetupMenu(int shownPage, const std::string& done = {});

}  // namespace menu
