// The field editor: every value typed in the set-up menu (a file-set name to
// save, a new name for a file set, the X-Config fields) is entered here.
//
// editField edits one string in place on the screen with WordStar-style
// control keys, an insert/overwrite mode shown at columns 73-76 of row 7,
// and optional upper-casing of typed letters. The caller puts the cursor on
// the cell just before the field, sets editor.upperCase, and calls it with
// the work window current. How the edit ended is told by the result flags,
// so that form-like callers can move between fields.
#pragma once

#include <string>

namespace menu {

struct EditorState {
  bool upperCase = false;  // set by the caller: typed a-z are stored as A-Z
  bool overwrite = false;  // toggled by Ins; kept from one edit to the next
  // Results of the most recent edit; at most one is set (none after
  // Ctrl-K S or Ctrl-Z).
  bool cancelled = false;  // Esc or Ctrl-K Q: the initial text was returned
  bool exitUp = false;
  bool exitDown = false;
  bool exitEnter = false;
};
extern EditorState editor;

// Edits `initial` in a field of `maxLen` characters (1..255) that starts one
// column right of the cursor, and returns the result. On return
// currentAttribute is normalColor, the cursor is hidden with the normal
// shape, and the field still shows the text as last drawn.
std::string editField(const std::string& initial, int maxLen);

// " OVR" or " INS" at columns 73-76 of row 7 in indicatorColor, and the
// matching cursor shape; and the rule put back (columns 72-76).
void drawEditModeIndicator();
void eraseEditModeIndicator();

}  // namespace menu
