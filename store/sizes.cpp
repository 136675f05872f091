#include "store/sizes.h"

#include <charconv>
#include <cstring>

namespace store {

size_t formatSizeTo(int64_t bytes, char* out) {
  if (bytes < 0) {
    std::memcpy(out, "0.0k", 4);
    return 4;
  }
  // The unit is the largest of k, m, g whose next smaller one would show
  // more than 1,024 of it.
  using u128 = unsigned __int128;
  u128 n = static_cast<u128>(bytes);
  u128 divisor = 1024;
  char unit = 'k';
  if (n > u128(1024) * 1024) {
    unit = 'm';
    divisor = u128(1024) * 1024;
    if (n > u128(1024) * 1024 * 1024) {
      unit = 'g';
      divisor = u128(1024) * 1024 * 1024;
    }
  }
  // Hundredths, a half rounded up, in exact integer arithmetic (64-bit
  // when the figures fit, as for every real file).
  uint64_t hundredths;
  if (bytes < (int64_t(1) << 50)) {
    uint64_t d = static_cast<uint64_t>(divisor);
    hundredths = (static_cast<uint64_t>(bytes) * 200 + d) / (d * 2);
  } else {
    hundredths = static_cast<uint64_t>((n * 200 + divisor) / (divisor * 2));  // below 2^64 / 1024
  }
  uint64_t whole = hundredths / 100;
  unsigned frac = static_cast<unsigned>(hundredths % 100);
  char* o = std::to_chars(out, out + kFormatSizeRoom - 4, whole).ptr;
  *o++ = '.';
  *o++ = static_cast<char>('0' + frac / 10);
  *o++ = static_cast<char>('0' + frac % 10);
  *o++ = unit;
  return static_cast<size_t>(o - out);
}

std::string formatSize(int64_t bytes) {
  char text[kFormatSizeRoom];
  return std::string(text, formatSizeTo(bytes, text));
}

}  // namespace store
