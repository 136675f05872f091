// Byte counts as the listing and the panels show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace store {

// "1.50k", "3.00m", "2.79g": the byte count in units of 1,024 with two
// decimals, a half rounded up; a negative count gives "0.0k". 64-bit, so
// sizes past 2 GiB do not wrap.
std::string formatSize(int64_t bytes);
// The same into `out` (room for kFormatSizeRoom); returns its length.
constexpr size_t kFormatSizeRoom = 48;
size_t formatSizeTo(int64_t bytes, char* out);

}  // namespace store
