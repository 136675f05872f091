/*
 * Gathers listing text in one string and writes it to standard output when the run display ends,
 * then empties it.
 */
#include "generator/display.h"

#include "platform/terminal.h"

namespace generator {
namespace {
std::string& heldListing() {
  static std::string held;
  return held;
}
}  // namespace

void beginRunDisplay() {}

void endRunDisplay() {
  std::string& held = heldListing();
  if (!held.empty()) {
    platform::writeStdout(held);
    held.clear();
  }
}

void holdListingForTerminal(const std::string& cp437Bytes) { heldListing() += cp437Bytes; }

}  // namespace generator
