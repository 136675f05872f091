#include "menu/editor.h"

namespace menu {

EditorState editor;

// Not built yet: returns the initial text as an accepted edit.
std::string editField(const std::string& initial, int) {
  editor.cancelled = editor.exitUp = editor.exitDown = editor.exitEnter = false;
  return initial;
}

void drawEditModeIndicator() {}
void eraseEditModeIndicator() {}

}  // namespace menu
