#include "menu/menuactions.h"

#include <memory>
#include <string>

#include "hostdata/hostconfig.h"
#include "menu/editor.h"
#include "menu/menubar.h"
#include "menu/menuscreen.h"
#include "menu/notice.h"
#include "platform/child.h"
#include "platform/console.h"
#include "platform/codes.h"
#include "platform/exit.h"
#include "screen/banner.h"
#include "screen/screen.h"
#include "settings/settings.h"

namespace menu {

const char kDosShellMessage[] = "Type \"exit\" to return to Quillory.";

namespace {
// A path as a line of the prompt can show it: of a long one its end.
std::string shownPath(const std::string& path) {
  constexpr size_t kMost = 28;
  return path.size() <= kMost ? path : "..." + path.substr(path.size() - (kMost - 3));
}
}  // namespace

namespace {

// Save as a screen: the name prompt opens over it; what the save did is
// said once the prompt closes, a failure on the prompt line until a key.
struct SaveScreen : MenuScreen {
  EditResult edit;
  bool named = false;  // the prompt has closed
  bool saved = false;

  Step open() override {
    screen::fullScreen();
    drawMenuItem(kItemSave);  // normal while the prompt is open
    screen::workWindow(false);
    screen::gotoXY(4, 3);
    screen::useColor(screen::ColorRole::normal);
    screen::writeText("Please enter fileset name to save: ");
    editor.upperCase = true;
    return Step::openScreen(lineEditorScreen(settings::live.fileSetName.str(), 8, edit));
  }

  // Never on top: the prompt or the notice takes the keys.
  Step onKey(Key) override { return Step::stayHere(); }

  Step uncovered() override {
    if (named) return finish();  // the failure's notice has closed
    named = true;
    screen::gotoXY(screen::cursorColumn() - 1, screen::cursorRow());
    screen::writeText(" Saving..... " + edit.text + ".CFG");
    std::string why;
    const bool cancelled = edit.cancelled();
    saved = settings::saveFileSetAs(settings::live, edit.text, cancelled, &why);
    screen::gotoXY(4, screen::cursorRow());
    screen::clearToLineEnd();
    // The live settings keep their names when nothing was written.
    if (!cancelled && !saved) {
      std::string file = settings::fileSetNamePart(edit.text);
      if (file.empty()) file = settings::live.fileSetName.str();
      return Step::openScreen(promptLineNotice("Not saved: " + failureOf(file + ".CFG", why)));
    }
    return finish();
  }

  Step finish() {
    screen::fullScreen();
    highlightMenuItem(kItemSave);
    screen::workWindow(false);
    if (saved) {
      const std::string file = settings::live.configFileName.str();
      sayFileSetWritten("Saved " + file, file);
    }
    return Step::closeThis();
  }
};

}  // namespace

std::unique_ptr<MenuScreen> saveScreen() { return std::make_unique<SaveScreen>(); }

void saveCurrentFileSet() { runScreens(saveScreen()); }

namespace {

// The DOS shell as a screen: it runs the interpreter as it opens and closes
// at once, or after the failure it says.
struct DosShell : MenuScreen {
  Step open() override {
    const std::string interpreter = platform::commandInterpreterPath();
    const std::string notRunnable = platform::whyNotRunnable(interpreter);
    if (!notRunnable.empty()) {
      // Said before the screen is given away: the menu stays as it is.
      return Step::openScreen(promptLineNotice("Cannot run " + shownPath(interpreter) + ": " + notRunnable));
    }
    screen::fullScreen();
    screen::setAttribute(screen::state.startupAttribute);
    screen::showCursor();
    screen::clearWindow();
    screen::writeText(kDosShellMessage);
    // The prompt of a Linux shell follows at once, unlike DOS's: a line end
    // keeps it off the message.
    platform::consoleSuspend((std::string(kDosShellMessage) + "\r\n").c_str());
    const int started = platform::runChildProgram(interpreter, platform::consoleTerminalDescriptor());
    screen::hideCursor();
    screen::fullScreen();
    screen::clearWindow();
    screen::drawTitleBanner();
    drawSyntaxLine();
    drawMenuBar();
    highlightMenuItem(kItemDos);
    showDosPage();
    platform::consoleResume();
    if (started != 0) {
      return Step::openScreen(promptLineNotice("Could not start " + shownPath(interpreter) + ": " +
                                               platform::failureReason(interpreter, started)));
    }
    return Step::closeThis();
  }

  // Never on top but while it opens.
  Step onKey(Key) override { return Step::closeThis(); }
  Step uncovered() override { return Step::closeThis(); }
};

}  // namespace

std::unique_ptr<MenuScreen> dosShellScreen() { return std::make_unique<DosShell>(); }

void dosShell() { runScreens(dosShellScreen()); }

void exitProgram() {
  hostdata::closeHostFiles();
  screen::fullScreen();
  screen::setAttribute(screen::state.startupAttribute);
  screen::gotoXY(1, 25);
  screen::clearToLineEnd();
  screen::gotoXY(78, 24);
  screen::showCursor();
  platform::stopProgram(platform::kExitOk);
}

}  // namespace menu
