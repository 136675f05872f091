#include "screen/rundisplay.h"

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "platform/terminal.h"
#include "screen/banner.h"

namespace screen {
namespace {
struct DisplayState {
  bool opened = false;
  std::string heldListing;
};
DisplayState display;
}  // namespace

void openDisplay(bool interactive) {
  if (display.opened) return;
  display.opened = true;
  bool onTerminal = platform::consoleOpen(interactive ? platform::ConsoleMode::Interactive : platform::ConsoleMode::Batch);
  if (interactive && !onTerminal) {
    platform::writeMessageLine("Quillory needs a terminal of at least 80 x 25 for the set-up menu.");
    platform::stopProgram(3);
  }
}

void beginRunDisplay() {
  screen::drawRunDisplay();
  platform::consoleRefresh(true);
}

void endRunDisplay() {
  platform::consoleClose();
  if (!display.heldListing.empty()) {
    platform::writeStdout(platform::cp437ToUtf8(display.heldListing));
    display.heldListing.clear();
  }
  display.opened = false;
}

void holdListingForTerminal(const std::string& cp437Bytes) { display.heldListing += cp437Bytes; }

}  // namespace screen
