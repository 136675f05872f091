/*
 * Draws the bar of ten items on the bottom part of the screen and, above it, one text page per
 * item. showPage ties the two together: it moves the highlight from the old item to the new one,
 * then calls the new item's page function through a table indexed by item number. Nothing here
 * remembers which page is up; the caller keeps the number showPage returns and passes it in next
 * time. Bar drawing switches to the full screen, while page drawing ends in the work window, so
 * code that writes afterwards must choose its own window.
 */
#include "menu/menubar.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "screen/screen.h"
#include "settings/settingtable.h"
#include "store/text.h"

namespace menu {

namespace {

using screen::ColorRole;

// A row of the full screen: gotoXY counts within the current window, so fullScreen has to come
// before any use of it.
constexpr int kBarRow = 24;

// In MenuItem order, item n at index n - 1. Each text starts with one blank followed by its hot
// key, which drawMenuItem relies on for its colours; the same letters stand in the same order in
// the set-up menu's hot key list. The blanks count towards the item's width.
constexpr const char* kItemTexts[kMenuItemCount] = {" Help ", " Commands ", " Toggles ", " Output ", " Load ",
                                                " X-Config ", " Save ",     " Run ",     " DOS ",    " Quit "};

bool validItem(int n) { return n >= 1 && n <= kMenuItemCount; }
// No range check: n must be 1 to kMenuItemCount, or the read falls outside the table.
constexpr int itemLength(int n) { return static_cast<int>(std::string_view(kItemTexts[n - 1]).size()); }

constexpr int barLength() {
  int total = 0;
  for (int n = 1; n <= kMenuItemCount; ++n) total += itemLength(n);
  return total;
}
// The widths 6, 10, 9, 8, 6, 10, 6, 5, 5 and 6 add up to 71; 71 / 2 is 35 in whole numbers, and 40
// - 35 gives column 5. A changed item text that shifts this result stops the build until
// kMenuBarStart follows.
static_assert(kMenuBarStart == 40 - barLength() / 2, "the bar is centred on row 24");

// A help page: its title and its lines; the last line of some pages ends
// without a line end (the page fills the work window to its last row, and
// a line end there would scroll it).
struct HelpPage {
  const char* title;
  // The list does not own its lines: the array behind it is guaranteed only until the end of the
  // call that builds the page, so a HelpPage must not be stored for later.
  std::initializer_list<const char*> lines;
  bool endsWithLineEnd;
};

void showHelp(const HelpPage& page) {
  screen::openSection(page.title);
  screen::workWindow(true);
  size_t i = 0;
  for (const char* line : page.lines) {
    ++i;
    // i already counts the current line, so it equals the size exactly on the last one.
    if (i == page.lines.size() && !page.endsWithLineEnd)
      screen::writeText(line);
    else
      screen::writeLine(line);
  }
}

}  // namespace

// Adds up the widths of the items before n: item 3 starts at 5 + 6 + 10 = 21. The second loop
// condition keeps the table reads in range; a number past the last item gives 76, just behind the
// bar.
int menuItemColumn(int n) {
  int column = kMenuBarStart;
  for (int i = 1; i < n && i <= kMenuItemCount; ++i) column += itemLength(i);
  return column;
}

void drawMenuItem(int n) {
  if (!validItem(n)) return;
  std::string_view text = kItemTexts[n - 1];
  screen::fullScreen();
  screen::gotoXY(menuItemColumn(n), kBarRow);
  screen::useColor(ColorRole::accent);
  // Blank and hot key together: " Help " splits into " H" here and "elp " below.
  screen::writeText(text.substr(0, 2));
  screen::useColor(ColorRole::menuText);
  screen::writeText(text.substr(2));
}

// Covers the same cells as drawMenuItem, so either one fully replaces the other and nothing needs
// erasing between them.
void highlightMenuItem(int n) {
  if (!validItem(n)) return;
  screen::fullScreen();
  screen::gotoXY(menuItemColumn(n), kBarRow);
  screen::useColor(ColorRole::bar);
  screen::writeText(kItemTexts[n - 1]);
}

void drawMenuBar() {
  for (int n = 1; n <= kMenuItemCount; ++n) drawMenuItem(n);
}

void drawSyntaxLine() {
  // Read first, since the window for the rows below is placed from it after the cursor has moved
  // along the line. From row 5 the window spans rows 6 to 8.
  int row = screen::cursorRow();
  screen::useColor(ColorRole::accent);
  screen::clearToLineEnd();
  // The line is written in pieces to change colours, so it is centred by its whole text. The
  // pieces must add up to exactly this string, or the line sits off centre.
  screen::centreCursor("Syntax: QUILLORY [COMMANDS] [TOGGLES] [OUTPUT]");
  screen::writeText("Syntax: ");
  screen::useColor(ColorRole::menuText);
  screen::writeText("QUILLORY");
  for (const char* word : {"COMMANDS", "TOGGLES", "OUTPUT"}) {
    screen::useColor(ColorRole::accent);
    screen::writeText(" [");
    screen::useColor(ColorRole::menuText);
    screen::writeText(word);
    screen::useColor(ColorRole::accent);
    screen::writeText("]");
  }
  // The three rows below, in the colour now current.
  screen::fullScreen();
  screen::setWindow(1, row + 1, 80, row + 3);
  screen::clearWindow();
  screen::fullScreen();
}

// An n outside the bar is treated like the page already shown: nothing is drawn and the caller's
// number comes back unchanged.
int showPage(int shownPage, int n) {
  if (n == shownPage || !validItem(n)) return shownPage;
  screen::fullScreen();
  highlightMenuItem(n);
  // With 0, no page yet, there is no old item to return to normal.
  if (validItem(shownPage)) drawMenuItem(shownPage);
  // Must follow MenuItem order. A missing entry would still compile and leave a null pointer to be
  // called.
  static void (*const pages[kMenuItemCount])() = {showHelpPage,  showCommandsPage, showTogglesPage, showOutputPage,
                                                  showLoadPage,  showConfigPage,   showSavePage,    showRunPage,
                                                  showDosPage,   showQuitPage};
  pages[n - 1]();
  return n;
}

// The 91 in this text and on the LOAD page is typed in, so a change of kMaxFileSets has to be
// repeated in both.
void showHelpPage() {
  showHelp({"HELP ",
            {"    You may navigate this menu with your cursor keys, space-bar, the high-",
             "    lighted Hot-Keys, and your <Enter> key.  Hitting  <Enter> or the Hot-key ",
             "    of the active command will execute that command if there is action to take.",
             "",
             "    Action Screens:",
             "",
             "    Load....... Allows loading and manipulation of up to 91 config files.",
             "    X-Config... Shows you Quillory configuration, and allows editing of.",
             "    Save....... Saves current config to specified filename.",
             "    Run........ Executes Quillory and create an allfiles listing with your",
             "                current configuration.",
             "    DOS........ Allows dropping to DOS, and re-entering Quillory.",
             "    Quit....... Quits Quillory."},
            true});
}

void showCommandsPage() {
  showHelp({"COMMANDS ",
            {"    [access]   Minimum access.",
             "    #[attrib]  Exclude attributes.",
             "    /[dir]     Include directory.",
             "    -[dir]     Exclude directory.",
             "    /@[list]   Include dirs in list.",
             "    -@[list]   Exclude directories in list.",
             "    -N:<name>,/N:<name> File name set - <name>.CFG",
             "    -W:xx,/W:xx  Column to start ext. description. Default: short desc. column.",
             "    -U:xxx,/U:xxx  Set underline character for directory key line.",
             "                   \"xxx\" may be a single key, or an ASCII character number.",
             "                    Any value under 32 disables this feature.",
             "    -R:,/R:[limiters] Date inclusion. limiters: -MM/DD/YY,+MM/DD/YY,Yx,Mx,Dx",
             "            -MM/DD/YY oldest date to include. +MM/DD/YY newest date to include.",
             "            Y year(s)  M month(s)  D day(s)  \"x\" number of.."},
            false});
}

// Built from the settings table rather than fixed text, so a setting with a toggle letter appears
// here by itself, in table order. A letter X would give "-X,/X" and then its description. Each
// line ends with a line end, so the page must stay short of the window's last row.
void showTogglesPage() {
  screen::openSection("TOGGLES ");
  screen::workWindow(true);
  screen::writeLine(store::centerText("The following switches toggle default or config file settings:"));
  screen::writeLine("");
  for (const settings::Setting& s : settings::settingTable()) {
    // A zero letter marks a setting that has no toggle.
    if (!s.toggle) continue;
    const std::string letter(1, s.toggle);
    screen::writeLine("   -" + letter + ",/" + letter + "    " + s.togglesPage);
  }
}

void showOutputPage() {
  showHelp({"OUTPUT ",
            {"    There are three ways to create an allfiles list with Quillory.",
             "",
             "    The prefered method is to use the \"@<filename>\" command-line parameter.",
             "    By using this method, you may store the output filename in your config.",
             "",
             "    You may store the output filename in the configuration.  By doing so,",
             "    Quillory's output will act as though you used the @<filename> directive.",
             "",
             "    The third method is to redirect the CRT output to a text file.  This",
             "    may be done by placing a \">\" symbol at the end of your command line,",
             "    followed by the filename you wish created.  This method is slower than",
             "    the first method outlined, as it relies on BIOS screen redirection.",
             "",
             "    If you use neither of the above mentioned output methods, the created",
             "    list will display on-screen upon Quillory completion."},
            false});
}

void showLoadPage() {
  showHelp({"LOAD ",
            {"    Quillory will support up to 91 configuration files.",
             "",
             "    By selecting LOAD you will be able to manage/manipulate your Quillory",
             "    configuration files.  From this menu you will be able to:",
             "",
             "    1)  Load    Load any saved configuration.",
             "    2)  Add     Copy the highlighted configuration.",
             "    3)  Delete  Delete the highlighted configuration.",
             "    4)  Rename  Rename the highlighted configuration.",
             "    5)  Edit    Edit and save the highlighted configuration without",
             "                altering the loaded configuration."},
            true});
}

void showConfigPage() {
  showHelp({"CONFIG ",
            {"    X-CONFIG will change the runtime settings of Quillory.",
             "",
             "    Making changes here will NOT effect any configuration files, unless",
             "    you use the SAVE command after you have edited the configuration.",
             ""},
            true});
}

void showSavePage() {
  showHelp({"SAVE ",
            {"    SAVE will save the current settings to your choice of configuration",
             "    file names - be careful there is not overwrite protection!"},
            true});
}

void showRunPage() {
  showHelp({"RUN ",
            {"    Sweet and simple - select this option to run Quillory now!",
             "",
             "    To run Quillory from a un attended batch file, you need to execute",
             "    Quillory with at least one command-line parameter"},
            true});
}

// The DOS shell also calls this directly to rebuild the screen, because showPage draws nothing for
// a page it is told is already up.
void showDosPage() {
  showHelp({"DOS ",
            {"    DOS will allow you to drop to DOS without loosing any runtime settings.",
             "",
             "    You may find this useful while first setting up Quillory, so that you",
             "    may run Quillory, shell to DOS, view how changes effected your list",
             "    before saving any changes."},
            true});
}

void showQuitPage() { showHelp({"QUIT ", {"    This option will quit Quillory and return you to DOS"}, true}); }

}  // namespace menu
