#include "menu/setupmenu.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "menu/filesets.h"
#include "menu/menuactions.h"
#include "menu/menubar.h"
#include "menu/menuscreen.h"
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

// The menu bar over the help pages: Space and the arrows walk the bar, a
// hot key moves to its item and performs it when it is already there,
// Enter performs the current one.
struct TopMenu : MenuScreen {
  int& shownPage;  // the caller's: the page left shown is handed on to the next pass
  std::string done;
  int currentItem = kItemHelp;

  TopMenu(int& page, std::string doneText) : shownPage(page), done(std::move(doneText)) {}

  Step open() override {
    // After a run the status rows would still show round the bar on rows
    // 24 and 25: the area under the banner starts clean, as the run found
    // it.
    if (shownPage != 0) screen::lowerArea(true);
    screen::drawTitleBanner();
    drawSyntaxLine();
    drawMenuBar();
    shownPage = showPage(shownPage, kItemHelp);
    if (!done.empty()) sayDone(done);
    return Step::stayHere();
  }

  void moveTo(int n) {
    currentItem = n;
    shownPage = showPage(shownPage, n);
  }

  Step perform(int n) {
    switch (n) {
      case kItemLoad: return Step::openScreen(fileSetManagerScreen());
      case kItemXConfig: return Step::openScreen(xConfigScreen(settings::live, XConfigCaller::setupMenu));
      case kItemSave: return Step::openScreen(saveScreen());
      case kItemRun: return Step::finishMenu();
      case kItemDos: return Step::openScreen(dosShellScreen());
      case kItemQuit: exitProgram();
      default: break;  // Help, Commands, Toggles, Output: nothing to do
    }
    return Step::stayHere();
  }

  Step onKey(Key key) override {
    if (key.code == kEnter) return perform(currentItem);
    if (key.code == kSpace) {
      moveTo(nextItem(currentItem));
    } else if (key.extended()) {
      if (key.scan == kLeft || key.scan == kRight)
        moveTo(key.scan == kLeft ? previousItem(currentItem) : nextItem(currentItem));
    } else if (int n = itemOfHotKey(key.code)) {
      const bool again = n == currentItem;
      moveTo(n);
      if (again) return perform(n);
    }
    return Step::stayHere();
  }
};

}  // namespace

Key readKey() {
  Key key;
  key.code = screen::waitKey();
  if (key.code == 0) key.scan = screen::waitKey();
  return key;
}

bool runScreens(std::unique_ptr<MenuScreen> first) {
  std::vector<std::unique_ptr<MenuScreen>> open;
  open.push_back(std::move(first));
  Step step = open.back()->open();
  for (;;) {
    switch (step.kind) {
      case Step::stay:
        // A terminal shrunk while a screen drew (a run, the DOS shell)
        // says so before the key wait.
        screen::watchTerminalSize();
        step = open.back()->onKey(readKey());
        break;
      case Step::open:
        open.push_back(std::move(step.opened));
        step = open.back()->open();
        break;
      case Step::close:
        open.pop_back();
        if (open.empty()) return true;
        step = open.back()->uncovered();
        break;
      case Step::finish: return false;
    }
  }
}

int runSetupMenu(int shownPage, const std::string& done) {
  // Run is the only way out that returns: Quit ends the program.
  runScreens(std::make_unique<TopMenu>(shownPage, done));
  screen::lowerArea(true);
  screen::fullScreen();
  return shownPage;
}

}  // namespace menu
