#include "menu/menuactions.h"

#include <string>

#include "hostdata/hostconfig.h"
#include "menu/editor.h"
#include "menu/menubar.h"
#include "platform/child.h"
#include "platform/console.h"
#include "platform/codes.h"
#include "platform/exit.h"
#include "screen/banner.h"
#include "screen/screen.h"
#include "settings/settings.h"

namespace menu {

const char kDosShellMessage[] = "Type \"exit\" to return to Quillory.";

void saveCurrentFileSet() {
  screen::fullScreen();
  drawMenuItem(kItemSave);  // normal while the prompt is open
  screen::workWindow(false);
  screen::gotoXY(4, 3);
  screen::useColor(screen::ColorRole::normal);
  screen::writeText("Please enter fileset name to save: ");
  editor.upperCase = true;
  const EditResult edit = editField(settings::live.fileSetName.str(), 8);
  screen::gotoXY(screen::cursorColumn() - 1, screen::cursorRow());
  screen::writeText(" Saving..... " + edit.text + ".CFG");
  settings::saveFileSetAs(settings::live, edit.text, edit.cancelled());
  screen::gotoXY(4, screen::cursorRow());
  screen::clearToLineEnd();
  screen::fullScreen();
  highlightMenuItem(kItemSave);
  screen::workWindow(false);
}

void dosShell() {
  screen::fullScreen();
  screen::setAttribute(screen::state.startupAttribute);
  screen::showCursor();
  screen::clearWindow();
  screen::writeText(kDosShellMessage);
  // The prompt of a Linux shell follows at once, unlike DOS's: a line end
  // keeps it off the message.
  platform::consoleSuspend((std::string(kDosShellMessage) + "\r\n").c_str());
  // A shell that cannot be started simply returns at once.
  platform::runChildProgram(platform::commandInterpreterPath(), platform::consoleTerminalDescriptor());
  screen::hideCursor();
  screen::fullScreen();
  screen::clearWindow();
  screen::drawTitleBanner();
  drawSyntaxLine();
  drawMenuBar();
  highlightMenuItem(kItemDos);
  showDosPage();
  platform::consoleResume();
}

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
