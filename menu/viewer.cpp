#include "menu/viewer.h"

namespace menu {

// Not built yet: nothing is shown.
void viewListing(const std::string&) {}

}  // namespace menu
