// The run display: the screen drawn while a pass runs, and its release.
#pragma once

#include <string>

namespace screen {

// Opens the terminal once the run knows whether it is interactive: full
// screen on a terminal, headless without one. An interactive run without a
// terminal of at least 80 x 24 stops with the usage code 64 (no DOS code
// uses it; 3 is "path not found"), its message naming the size found and,
// when a parameter opened the menu, `menuOpenedBy` (why it did).
void openDisplay(bool interactive, const std::string& menuOpenedBy = {});

// The line that says so.
std::string noMenuMessage(bool tooSmall, int width, int height, const std::string& menuOpenedBy);

// Draws the banner and the two panels of the run display.
void beginRunDisplay();

// Releases the terminal (deferred messages reach standard error).
void endRunDisplay();

}  // namespace screen
