#include "menu/filesets.h"

namespace menu {

// Not built yet: returns at once.
void runFileSetManager() {}

}  // namespace menu
