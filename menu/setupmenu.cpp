#include "menu/setupmenu.h"

#include "menu/filesets.h"
#include "menu/menuactions.h"
#include "menu/menubar.h"
#include "menu/notice.h"
#include "menu/xconfig.h"
#include "platform/ascii.h"
#include "screen/banner.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "settings/settings.h"

namespace menu {
namespace {

using namespace screen::keys;

// The item a hot key names (either case), or 0.
int itemOfHotKey(uint8_t key) {
  key = static_cast<uint8_t>(platform::upperAscii(static_cast<char>(key)));
  static const char hotKeys[] = "HCTOLXSRDQ";
  for (int n = 1; n <= kMenuItemCount; ++n)
    if (hotKeys[n - 1] == key) return n;
  return 0;
}

int nextItem(int n) { return n == kMenuItemCount ? 1 : n + 1; }
int previousItem(int n) { return n == 1 ? kMenuItemCount : n - 1; }

// Performs item n; true when it was Run (the menu is done).
bool perform(int n) {
  switch (n) {
    case kItemLoad: runFileSetManager(); break;
    case kItemXConfig: runXConfig(settings::live, XConfigCaller::setupMenu); break;
    case kItemSave: saveCurrentFileSet(); break;
    case kItemRun: return true;
    case kItemDos: dosShell(); break;
    case kItemQuit: exitProgram();
    default: break;  // Help, Commands, Toggles, Output: nothing to do
  }
  return false;
}

}  // namespace

int runSetupMenu(int shownPage, const std::string& done) {
  // After a run the status rows would still show round the bar on rows 24
  // and 25: the area under the banner starts clean, as the run found it.
  if (shownPage != 0) screen::lowerArea(true);
  screen::drawTitleBanner();
  drawSyntaxLine();
  drawMenuBar();
  shownPage = showPage(shownPage, kItemHelp);
  if (!done.empty()) sayDone(done);

  bool menuDone = false;
  int currentItem = kItemHelp;
  while (!menuDone) {
    uint8_t key = screen::waitKey();
    if (key == kEnter) {
      menuDone = perform(currentItem);
    } else if (key == kSpace) {
      currentItem = nextItem(currentItem);
      shownPage = showPage(shownPage, currentItem);
    } else if (key == kExtended) {
      uint8_t scan = screen::waitKey();
      if (scan == kLeft || scan == kRight) {
        currentItem = scan == kLeft ? previousItem(currentItem) : nextItem(currentItem);
        shownPage = showPage(shownPage, currentItem);
      }
    } else if (int n = itemOfHotKey(key)) {
      if (n == currentItem) menuDone = perform(n);
      currentItem = n;
      shownPage = showPage(shownPage, n);
    }
  }
  screen::lowerArea(true);
  screen::fullScreen();
  return shownPage;
}

}  // namespace menu
