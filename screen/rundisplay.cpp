/*
 * Takes the terminal through a run: opened once, drawn on, then released. One flag makes further
 * openDisplay calls do nothing until endRunDisplay clears it.
 */
#include "screen/rundisplay.h"

#include "platform/codes.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "platform/terminal.h"
#include "screen/banner.h"

namespace screen {
namespace {
struct DisplayState {
  bool opened = false;
};
DisplayState display;
}  // namespace

std::string noMenuMessage(bool tooSmall, int width, int height, const std::string& menuOpenedBy) {
  std::string line = "Quillory needs a terminal of at least 80 x 24 for the set-up menu";
  // The size is given only when it is the reason for the refusal; otherwise the numbers are left
  // out.
  if (tooSmall) line += " (this one is " + std::to_string(width) + " x " + std::to_string(height) + ")";
  if (!menuOpenedBy.empty()) line += "; the menu was asked for because " + menuOpenedBy;
  return line + "; run quillory --help for the command line.";
}

void openDisplay(bool interactive, const std::string& menuOpenedBy) {
  if (display.opened) return;
  display.opened = true;
  bool onTerminal = platform::consoleOpen(interactive ? platform::ConsoleMode::Interactive : platform::ConsoleMode::Batch);
  // Only an interactive run depends on the result; a batch run carries on whatever consoleOpen
  // returned.
  if (interactive && !onTerminal) {
    const platform::ConsoleRefusal& r = platform::consoleRefusal();
    platform::writeMessageLine(noMenuMessage(r.tooSmall, r.width, r.height, menuOpenedBy));
    platform::stopProgram(platform::kExitUsage);
  }
}

void beginRunDisplay() {
  screen::drawRunDisplay();
  platform::consoleRefresh(true);
}

void endRunDisplay() {
  platform::consoleClose();
  display.opened = false;
}

}  // namespace screen
