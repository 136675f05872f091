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

// The column of item 1: the bar of 71 characters centred on row 24.
constexpr int kMenuBarStart = 5;

int menuItemColumn(int n);
// Both draw on row 24 and leave the full screen as the current window.
void drawMenuItem(int n);       // blank and hot key in accentColor, the rest in menuTextColor
void highlightMenuItem(int n);  // the whole text in barColor
void drawMenuBar();
void drawSyntaxLine();          // at column 1 of the current row (row 5), rows 6-8 cleared
// Item n's page in place of `shownPage`'s (0: none shown yet), which is
// drawn normal again; nothing is drawn when n is already shown. Returns the
// page now shown.
int showPage(int shownPage, int n);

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
