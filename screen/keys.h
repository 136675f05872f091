// The key bytes that screen::waitKey gives: a key with a character code is
// that byte; a cursor or function key is the byte kExtended followed by its
// scan code. Character codes and scan codes overlap (kUp is also "H"), so
// a scan code is only ever compared with the byte read after kExtended.
#pragma once

#include <cstdint>

namespace screen::keys {

constexpr uint8_t kExtended = 0;

// Character codes.
constexpr uint8_t kCtrlA = 1, kCtrlD = 4, kCtrlF = 6, kCtrlG = 7, kCtrlH = 8, kCtrlK = 11, kEnter = 13,
                  kCtrlQ = 17, kCtrlS = 19, kCtrlT = 20, kCtrlU = 21, kCtrlY = 25, kCtrlZ = 26, kEsc = 27,
                  kSpace = 32;

// Scan codes, after kExtended.
constexpr uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62;
constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81,
                  kIns = 82, kDel = 83;

}  // namespace screen::keys
