// Byte-exact building blocks of the stored records: length-prefixed strings,
// little-endian words and bit sets, plus explicit little-endian readers and
// writers for decoding records from byte buffers.
//
// These types hold only bytes (alignment 1), so a record made of them has
// exactly the size and offsets of its stored form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// A length-prefixed string of capacity N: one length byte, then N
// characters. Assignment cuts the text to N characters and leaves the bytes
// after the new length as they were; a reader ignores them. A stored length
// above N is read as N.
template <size_t N>
struct PString {
  static_assert(N <= 255, "a length byte holds at most 255");
  uint8_t length = 0;
  uint8_t chars[N] = {};

  size_t size() const { return length > N ? N : length; }
  bool empty() const { return size() == 0; }
  std::string str() const { return std::string(reinterpret_cast<const char*>(chars), size()); }
  void assign(std::string_view text) {
    size_t n = text.size() > N ? N : text.size();
    std::memcpy(chars, text.data(), n);
    length = static_cast<uint8_t>(n);
  }
  PString& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  static constexpr size_t capacity() { return N; }
};

// A little-endian 16-bit word.
struct Le16 {
  uint8_t b[2] = {};
  uint16_t get() const { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }
  void set(uint16_t v) {
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
  }
  operator uint16_t() const { return get(); }
  Le16& operator=(uint16_t v) {
    set(v);
    return *this;
  }
};

// A set of small integers stored as a bit array: member m lives in byte
// (m / 8) - FirstByte, bit m % 8 (bit 0 the least significant).
template <size_t Bytes, size_t FirstByte>
struct ByteSet {
  uint8_t bits[Bytes] = {};
  static constexpr unsigned lowest() { return FirstByte * 8; }
  static constexpr unsigned highest() { return (FirstByte + Bytes) * 8 - 1; }
  bool has(unsigned m) const {
    if (m < lowest() || m > highest()) return false;
    return (bits[m / 8 - FirstByte] >> (m % 8)) & 1u;
  }
  void add(unsigned m) {
    if (m >= lowest() && m <= highest()) bits[m / 8 - FirstByte] |= static_cast<uint8_t>(1u << (m % 8));
  }
  void remove(unsigned m) {
    if (m >= lowest() && m <= highest()) bits[m / 8 - FirstByte] &= static_cast<uint8_t>(~(1u << (m % 8)));
  }
  void flip(unsigned m) {
    if (m >= lowest() && m <= highest()) bits[m / 8 - FirstByte] ^= static_cast<uint8_t>(1u << (m % 8));
  }
};

// Explicit little-endian access to byte buffers (no casting of structs onto
// file bytes).
inline uint16_t readLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t readLe16s(const uint8_t* p) { return static_cast<int16_t>(readLe16(p)); }
inline uint32_t readLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t readLe32s(const uint8_t* p) { return static_cast<int32_t>(readLe32(p)); }
inline void writeLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void writeLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads a length-prefixed string of capacity `cap` at p (a stored length
// above the capacity is cut to it).
inline std::string readPString(const uint8_t* p, size_t cap) {
  size_t n = p[0] > cap ? cap : p[0];
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}
// Writes a length-prefixed string of capacity `cap` at p (cut to it).
inline void writePString(uint8_t* p, size_t cap, std::string_view text) {
  size_t n = text.size() > cap ? cap : text.size();
  p[0] = static_cast<uint8_t>(n);
  std::memcpy(p + 1, text.data(), n);
}
