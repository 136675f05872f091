// The run display: the screen drawn while a pass runs, and its release.
#pragma once

#include <string>

namespace generator {

// Opens the display on the first call (full screen on a terminal, nothing
// without one) and draws the banner and the two panels.
void beginRunDisplay();

// Releases the terminal (deferred messages reach standard error) and then
// shows a listing held for a terminal.
void endRunDisplay();

// A listing that went to standard output on a terminal is held here and
// shown, as UTF-8, once the display has been released.
void holdListingForTerminal(const std::string& cp437Bytes);

}  // namespace generator
