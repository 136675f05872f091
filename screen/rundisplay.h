// The run display: the screen drawn while a pass runs, and its release.
#pragma once

#include <string>

namespace screen {

// Opens the terminal once the run knows whether it is interactive: full
// screen on a terminal, headless without one. An interactive run without a
// terminal stops with code 3.
void openDisplay(bool interactive);

// Draws the banner and the two panels of the run display.
void beginRunDisplay();

// Releases the terminal (deferred messages reach standard error) and then
// shows a listing held for a terminal.
void endRunDisplay();

// A listing that went to standard output on a terminal is held here and
// shown, as UTF-8, once the display has been released.
void holdListingForTerminal(const std::string& cp437Bytes);

}  // namespace screen
