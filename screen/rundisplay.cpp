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

void openDisplay(bool interactive) {
  if (display.opened) return;
  display.opened = true;
  bool onTerminal = platform::consoleOpen(interactive ? platform::ConsoleMode::Interactive : platform::ConsoleMode::Batch);
  if (interactive && !onTerminal) {
    platform::writeMessageLine(
        "Quillory needs a terminal of at least 80 x 25 for the set-up menu; run quillory --help for the command "
        "line.");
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
