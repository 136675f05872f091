// ASCII letter case: DOS names and parameters compare and upper-case only
// a..z, whatever the locale.
#pragma once

namespace platform {

inline char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace platform
