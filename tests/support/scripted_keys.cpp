#include "support/scripted_keys.h"

#include <cstddef>

#include "platform/console.h"
#include "platform/exit.h"

namespace testsupport {
namespace {
std::vector<int> script;
size_t next = 0;

int readScripted(int) {
  if (next >= script.size()) platform::stopProgram(kKeysRanOut);
  return script[next++];
}
}  // namespace

void scriptKeys(const std::vector<int>& keys) {
  script = keys;
  next = 0;
  platform::consoleHooks.readKey = readScripted;
}

int keysLeft() { return static_cast<int>(script.size() - next); }

}  // namespace testsupport
