#include "menu/setupmenu.h"

#include "platform/exit.h"
#include "platform/messages.h"

namespace menu {

// The full-screen set-up menu is not built yet: an interactive run says so
// and stops without writing a listing.
void runSetupMenu() {
  platform::writeMessageLine(
      "The set-up menu is not available in this version; run Quillory with command-line parameters.");
  platform::stopProgram(3);
}

}  // namespace menu
