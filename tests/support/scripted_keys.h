// Keys for the menu, the editor and the viewer, scripted in tests.
#pragma once

#include <functional>
#include <vector>

namespace testsupport {

// Key bytes the console delivers in turn, as the terminal would (an
// extended key is 0 followed by its scan code).
constexpr int kExt = 0;
constexpr int kHomeKey = 71, kUpKey = 72, kPgUpKey = 73, kLeftKey = 75, kRightKey = 77, kEndKey = 79,
              kDownKey = 80, kPgDnKey = 81, kInsKey = 82, kDelKey = 83, kF1Key = 59;

// Installs the keys as the console's keyboard. When the script has run
// out, the next read stops the program with kKeysRanOut, so a test whose
// code waits for more keys than it was given fails instead of hanging.
void scriptKeys(const std::vector<int>& keys);
constexpr int kKeysRanOut = 99;

// Called when key number `index` (0-based) of the script is read, that is
// with the screen as the program shows it while waiting for that key; the
// index of the read that runs out is the script's size. scriptKeys drops
// the observer.
void observeKeyReads(std::function<void(int index)> observer);

// Keys of the script not yet read.
int keysLeft();

}  // namespace testsupport
