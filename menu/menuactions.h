// The menu's actions that leave the set-up screen for a moment: Save, the
// DOS shell and Quit.
#pragma once

#include <memory>

namespace menu {

struct MenuScreen;

// Save: asks for a file-set name on row 11 and writes the live settings
// as NAME.CFG in the program directory; a cancelled entry saves nothing.
// Returns with Save highlighted and the SAVE page still shown.
void saveCurrentFileSet();
// The same as a screen of the menu's loop: it closes once the set is
// saved, or not (after a failure said, with its key).
std::unique_ptr<MenuScreen> saveScreen();

// The DOS shell: the terminal is given back in its normal mode and the
// command interpreter (COMSPEC, else SHELL, else /bin/sh) runs until it
// ends; then the menu screen is rebuilt with DOS highlighted. Settings,
// menu state and open host files are untouched.
void dosShell();
// The same as a screen of the menu's loop: it closes when the shell has
// ended (after a failure said, with its key).
std::unique_ptr<MenuScreen> dosShellScreen();

// "Type "exit" to return to Quillory." (the shell's own word is lower
// case on this platform).
extern const char kDosShellMessage[];

// Quit: host files closed, the screen put back in the start-up colours
// with the cursor shown, then the program ends with code 0 through the
// common exit path (which deletes the temporaries and restores the
// terminal). Does not return.
[[noreturn]] void exitProgram();

}  // namespace menu
