// Scripted keys for the menu's screens: the keyboard seam of the console
// gives these keys in order, then stops the screen under test (a script
// that runs out means the screen waited for more than the test meant).
#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>

#include "platform/console.h"

namespace testsupport {

// An extended key: 0, then its scan code.
struct Scan {
  int code;
};
constexpr Scan kHome{71}, kUp{72}, kPgUp{73}, kLeft{75}, kRight{77}, kEnd{79}, kDown{80}, kPgDn{81}, kF1{59},
    kF2{60}, kF3{61}, kF4{62};
constexpr int kEnter = 13, kEsc = 27, kSpace = 32;

struct KeysRanOut : std::runtime_error {
  KeysRanOut() : std::runtime_error("the screen asked for more keys than the script holds") {}
};

inline std::deque<int>& scriptedKeys() {
  static std::deque<int> keys;
  return keys;
}

struct Key {
  std::deque<int> bytes;
  Key(int ch) : bytes{ch} {}                // NOLINT: a character key
  Key(Scan s) : bytes{0, s.code} {}         // NOLINT: an extended key
  Key(const char* text) {                   // NOLINT: typed characters
    for (; *text; ++text) bytes.push_back(static_cast<unsigned char>(*text));
  }
};

// Replaces the keyboard by `keys` (added to what is left).
inline void pressKeys(std::initializer_list<Key> keys) {
  for (const Key& k : keys) scriptedKeys().insert(scriptedKeys().end(), k.bytes.begin(), k.bytes.end());
  platform::consoleHooks.readKey = [](int) -> int {
    if (scriptedKeys().empty()) throw KeysRanOut();
    int k = scriptedKeys().front();
    scriptedKeys().pop_front();
    return k;
  };
}

inline size_t keysLeft() { return scriptedKeys().size(); }
inline void clearKeys() { scriptedKeys().clear(); }

}  // namespace testsupport
