#include "menu/menubar.h"

namespace menu {

MenuBarState menuBar;

// Not built yet: nothing is drawn.
int menuItemColumn(int) { return menuBar.menuBarStart; }
void drawMenuItem(int) {}
void highlightMenuItem(int) {}
void drawMenuBar() {}
void drawSyntaxLine() {}
void showPage(int n) { menuBar.shownPage = n; }
void showHelpPage() {}
void showCommandsPage() {}
void showTogglesPage() {}
void showOutputPage() {}
void showLoadPage() {}
void showConfigPage() {}
void showSavePage() {}
void showRunPage() {}
void showDosPage() {}
void showQuitPage() {}

}  // namespace menu
