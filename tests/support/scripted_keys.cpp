/*
 * Replaces the console's key hook with a reader that hands out a scripted list, sharing one
 * position among the functions here.
 */
#include "support/scripted_keys.h"

#include <cstddef>
#include <utility>

#include "platform/console.h"
#include "platform/exit.h"

namespace testsupport {
namespace {
std::vector<int> script;
size_t next = 0;
std::function<void(int)> observer;

int readScripted(int) {
  // Runs before next moves, so keysLeft called from the observer still counts the key about to be
  // read.
  if (observer) observer(static_cast<int>(next));
  if (next >= script.size()) platform::stopProgram(kKeysRanOut);
  return script[next++];
}
}  // namespace

void scriptKeys(const std::vector<int>& keys) {
  script = keys;
  next = 0;
  observer = nullptr;
  platform::consoleHooks.readKey = readScripted;
}

void observeKeyReads(std::function<void(int)> fn) { observer = std::move(fn); }

int keysLeft() { return static_cast<int>(script.size() - next); }

}  // namespace testsupport
