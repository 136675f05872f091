// The X-Config editor: a frame of five pages over one settings record.
#pragma once

#include "settings/settings.h"

namespace menu {

// Set by the file-set manager while it runs (its Edit calls runXConfig on
// a private record); X-Config only reads it.
extern bool inFileSetManager;

// Runs the page list on `cfg` until the operator leaves it with Esc, then
// puts the menu screen back (X-Config highlighted, the CONFIG page shown),
// unless called from the file-set manager, which redraws its own screen.
void runXConfig(settings::FileSetConfig& cfg);

}  // namespace menu
