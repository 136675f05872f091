// The menu bar on row 24 and the ten help pages of the set-up menu.
//
// Items, in bar order: Help, Commands, Toggles, Output, Load, X-Config,
// Save, Run, DOS, Quit. The action screens (Save, the DOS shell, X-Config,
// the file-set manager) use these to put the menu screen back when they
// are done.
#pragma once

namespace menu {

constexpr int kMenuItemCount = 10;
enum MenuItem : int {
  kItemHelp = 1,
  kItemCommands,
  kItemToggles,
  kItemOutput,
  kItemLoad,
  kItemXConfig,
  kItemSave,
  kItemRun,
  kItemDos,
  kItemQuit,
};

struct MenuBarState {
  int menuBarStart = 5;
  int shownPage = 0;  // the item whose page is shown (drawn highlighted); 0 = none yet
};
extern MenuBarState menuBar;

int menuItemColumn(int n);
// Both draw on row 24 and leave the full screen as the current window.
void drawMenuItem(int n);       // blank and hot key in accentColor, the rest in menuTextColor
void highlightMenuItem(int n);  // the whole text in barColor
void drawMenuBar();
void drawSyntaxLine();          // at column 1 of the current row (row 5), rows 6-8 cleared
void showPage(int n);           // item n becomes the shown one

void showHelpPage();
void showCommandsPage();
void showTogglesPage();
void showOutputPage();
void showLoadPage();
void showConfigPage();
void showSavePage();
void showRunPage();
void showDosPage();
void showQuitPage();

}  // namespace menu
