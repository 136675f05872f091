// The field editor: every value typed in the set-up menu (a file-set name to
// save, a new name for a file set, the X-Config fields) is entered here.
//
// editField edits one string in place on the screen with WordStar-style
// control keys, an insert/overwrite mode shown at columns 73-76 of row 7,
// and optional upper-casing of typed letters. The caller puts the cursor on
// the cell just before the field, sets editor.upperCase, and calls it with
// the work window current. It returns the text and how the edit ended, so
// that form-like callers can move between fields.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace menu {

struct MenuScreen;

struct EditorState {
  bool upperCase = false;  // set by the caller: typed a-z are stored as A-Z
  bool overwrite = false;  // toggled by Ins; kept from one edit to the next
};
extern EditorState editor;

// How an edit ended.
enum class EditEnd : uint8_t {
  accepted,   // Ctrl-K S or Ctrl-Z: the text kept, no move asked for
  enter,
  up,
  down,
  cancelled,  // Esc or Ctrl-K Q: the initial text is returned
};

struct EditResult {
  std::string text;
  EditEnd end = EditEnd::accepted;
  bool cancelled() const { return end == EditEnd::cancelled; }
};

// Edits `initial` in a field of `maxLen` characters (1..255) that starts one
// column right of the cursor. On return currentAttribute is normalColor,
// the cursor is hidden with the normal shape, and the field still shows the
// text as last drawn.
EditResult editField(const std::string& initial, int maxLen);
// The same edit as a screen of the menu's loop, for a screen that opens it
// and goes on when it closes: the result is put into `result` (which must
// outlive it) as it closes.
std::unique_ptr<MenuScreen> lineEditorScreen(const std::string& initial, int maxLen, EditResult& result);

// " OVR" or " INS" at columns 73-76 of row 7 in indicatorColor, and the
// matching cursor shape; and the rule put back (columns 72-76).
void drawEditModeIndicator();
void eraseEditModeIndicator();

}  // namespace menu
