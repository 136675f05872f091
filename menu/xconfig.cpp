#include "menu/xconfig.h"

namespace menu {

bool inFileSetManager = false;

// Not built yet: leaves the record as it is.
void runXConfig(settings::FileSetConfig&) {}

}  // namespace menu
