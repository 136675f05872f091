/*
 * Converts text between code page 437 and Unicode, in both directions. Going out, runs of
 * printable ASCII are found sixteen or eight bytes at a time and appended as they are, and the
 * bytes between them go through a table of ready UTF-8 glyphs. Coming in, a file's lines are first
 * checked as a whole and decoded only when they are all valid UTF-8. Two things outlive a call:
 * the glyph table, built on first use, and the pointer to the innermost Cp437Warnings, which each
 * such object saves and puts back, so they must end in reverse order of creation.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <set>

#include "platform/messages.h"

namespace platform {
namespace {

// Bytes 0x00..0x1F, then 0x7F..0xFF; 0x20..0x7E are ASCII.
constexpr char16_t kLow[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by byte minus 0x80: byte 0xE1 is kHigh[0x61], U+00DF. No entry lies below U+00A0, so
// unicodeToCp437 can answer ASCII before it searches here.
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

char32_t cp437ToUnicode(uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte < 0x7F) return byte;
  // 0x7F lies between the two tables: kLow ends at 0x1F and kHigh begins at 0x80.
  if (byte == 0x7F) return 0x2302;
  return kHigh[byte - 0x80];
}

int unicodeToCp437(char32_t c) {
  // Control characters pass through as themselves, so a decoded tab stays a tab and does not
  // become '?'.
  if (c < 0x80) return static_cast<int>(c);
  for (int b = 0x80; b < 0x100; ++b)
    if (kHigh[b - 0x80] == c) return b;
  // Starts at 1 because kLow[0] is U+0000, answered above. A picture gives its control byte:
  // U+266A comes back as 0x0D.
  for (int b = 1; b < 0x20; ++b)
    if (kLow[b] == c) return b;
  if (c == 0x2302) return 0x7F;
  return -1;
}

// The first byte tells the length and each later one carries six bits. U+2302 takes the three-byte
// branch and gives E2 8C 82. The value is not checked, so the caller must pass a real character,
// no surrogate and nothing past U+10FFFF.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string cp437ToUtf8(std::string_view text) {
  std::string out;
  // A quarter more than the input leaves room for some multi-byte glyphs; a text with more of them
  // still fits, as the string grows.
  out.reserve(text.size() + text.size() / 4);
  for (char ch : text) {
    uint8_t b = static_cast<uint8_t>(ch);
    if (b == 0) continue;
    // These must be caught before the table lookup, which would turn a line feed into the picture
    // U+25D9.
    if (b == '\r' || b == '\n' || b == '\t') {
      out += ch;
      continue;
    }
    appendUtf8(out, cp437ToUnicode(b));
  }
  return out;
}

// Needs i < text.size(), since the first byte is read unchecked. When 0 is returned, `c` may hold
// a half-built value and must not be used.
size_t utf8SequenceAt(std::string_view text, size_t i, char32_t& c, bool& cut) {
  cut = false;
  const auto b0 = static_cast<uint8_t>(text[i]);
  size_t n;
  char32_t min;
  if (b0 < 0x80) {
    c = b0;
    return 1;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII. `min` is
    // the smallest value that needs this many bytes.
    n = 2, min = 0x80, c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, min = 0x800, c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, min = 0x10000, c = b0 & 0x07;
  } else {
    return 0;
  }
  for (size_t k = 1; k < n; ++k) {
    if (i + k >= text.size()) {
      // Reached only when the bytes up to the end were good continuation bytes, so a caller can
      // tell a cut character from a broken one.
      cut = true;
      return 0;
    }
    const auto b = static_cast<uint8_t>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 80 has the right shape but decodes to 0,
  // below the minimum of 0x800.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

namespace {

// The UTF-8 form of each byte's glyph. The characters in the tables are below U+10000, so three
// bytes are the longest and four hold any of them. Entry 0 is skipped and keeps length 0, which
// makes byte 0x00 an empty view.
struct GlyphTable {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<uint8_t, 256> length{};
  GlyphTable() {
    for (int b = 1; b < 256; ++b) {
      std::string s;
      appendUtf8(s, cp437ToUnicode(static_cast<uint8_t>(b)));
      length[b] = static_cast<uint8_t>(s.size());
      for (size_t i = 0; i < s.size(); ++i) bytes[b][i] = s[i];
    }
  }
};

const GlyphTable& glyphs() {
  // Built on the first call and kept until the program ends, so views into it stay valid while
  // other code runs.
  static const GlyphTable table;
  return table;
}

// Dashes and quotes that editors put in for the ASCII ones: the ASCII one,
// so a dash stays a dash (code page 437 has none of them).
int typographicToAscii(char32_t c) {
  switch (c) {
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212: return '-';
    case 0x2018: case 0x2019: case 0x201A: case 0x2032: return '\'';
    case 0x201C: case 0x201D: case 0x201E: case 0x2033: return '"';
    default: return -1;
  }
}

// The innermost Cp437Warnings alive, or none.
Cp437Warnings* currentWarnings = nullptr;

}  // namespace

namespace {

// The scan of printableRun; with `out`, each block of sixteen is stored
// there before it is tested (what follows the run is written over later),
// and the rest of the run is copied after it.
size_t scanPrintable(const char* p, const char* end, std::string_view stops, char* out) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  // Marks the bytes that are zero; the lowest mark is always exact.
  auto zeroByte = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  // Up to three stops; 0x7F (which stops the run anyway) for the others.
  const char stop[3] = {stops.size() > 0 ? stops[0] : '\x7F', stops.size() > 1 ? stops[1] : '\x7F',
                        stops.size() > 2 ? stops[2] : '\x7F'};
  const char* const start = p;
#if defined(__SSE2__)
  // Sixteen at a time: as signed bytes, printable ASCII is 0x20..0x7E.
  const __m128i low = _mm_set1_epi8(0x1F);
  const __m128i high = _mm_set1_epi8(0x7F);
  const __m128i v0 = _mm_set1_epi8(stop[0]);
  const __m128i v1 = _mm_set1_epi8(stop[1]);
  const __m128i v2 = _mm_set1_epi8(stop[2]);
  // The bytes of a block that end the run, as bits.
  auto workIn = [&](const char* at) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // The store comes before the test and writes a full block even when the run ends inside it,
    // which is why the output needs spare room.
    if (out) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (at - start)), x);
    const __m128i plain = _mm_and_si128(_mm_cmpgt_epi8(x, low), _mm_cmplt_epi8(x, high));
    const __m128i stopped =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, v0), _mm_cmpeq_epi8(x, v1)), _mm_cmpeq_epi8(x, v2));
    // The mask has a 1 for each byte that continues the run; the XOR flips its sixteen bits, so a
    // 1 now marks a byte that ends it.
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(stopped, plain)) ^ 0xFFFF);
  };
  if (end - p >= 16) {
    for (; end - p >= 16; p += 16) {
      // The lowest set bit is the first byte that ends the run: work 0x0024 means two more bytes
      // belong to it.
      if (const unsigned work = workIn(p)) return static_cast<size_t>(p - start) + static_cast<size_t>(__builtin_ctz(work));
    }
    if (p == end) return static_cast<size_t>(end - start);
    // The last sixteen bytes, over the end of the block before: its bytes
    // there were all plain, so the first mark is one of the rest.
    const char* const last = end - 16;
    // For 20 bytes the last block starts at 4, so bytes 4 to 15 are looked at twice; a mark at bit
    // 14 gives a run of 18. With `out`, the overlap is stored again with the same bytes.
    if (const unsigned work = workIn(last)) return static_cast<size_t>(last - start) + static_cast<size_t>(__builtin_ctz(work));
    return static_cast<size_t>(end - start);
  }
#endif
  // The block path above returns in every case, so `p` is still at the start here: the input is
  // shorter than sixteen bytes, or there is no SSE2.
  const char* const tail = p;
  // The product repeats the stop in all eight bytes (0x22 gives 0x2222222222222222), so an XOR
  // with it turns each matching byte into zero.
  const uint64_t s0 = kOnes * static_cast<uint8_t>(stop[0]);
  const uint64_t s1 = kOnes * static_cast<uint8_t>(stop[1]);
  const uint64_t s2 = kOnes * static_cast<uint8_t>(stop[2]);
  bool done = false;
  while (!done && end - p >= 8) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    // In order: bytes from 0x80 up, bytes below 0x20 (none of their top three bits set), 0x7F,
    // then the stops. The lowest mark of each term is exact, so the lowest of them all is too.
    const uint64_t work = (x & kHighs) | zeroByte(x & (0xE0 * kOnes)) | zeroByte(x ^ (0x7F * kOnes)) |
                          zeroByte(x ^ s0) | zeroByte(x ^ s1) | zeroByte(x ^ s2);
    if (work) {
      // A mark is the top bit of its byte, so 23 trailing zeros mean byte 2. This counts on the
      // first byte in memory being the lowest of the word, as on little-endian machines.
      p += __builtin_ctzll(work) >> 3;
      done = true;
    } else {
      p += 8;
    }
  }
  while (!done && p < end) {
    const char c = *p;
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x20 || b >= 0x7F || c == stop[0] || c == stop[1] || c == stop[2]) break;
    ++p;
  }
  if (out) std::memcpy(out + (tail - start), tail, static_cast<size_t>(p - tail));
  return static_cast<size_t>(p - start);
}

}  // namespace

size_t printableRun(const char* p, const char* end, std::string_view stops) {
  return scanPrintable(p, end, stops, nullptr);
}

size_t copyPrintableRun(const char* p, const char* end, std::string_view stops, char* out) {
  return scanPrintable(p, end, stops, out);
}

void appendEscapedUtf8(std::string& out, std::string_view cp437, std::string_view stops,
                       std::string_view (*escaped)(uint8_t stopOrTab)) {
  const char* p = cp437.data();
  const char* const end = p + cp437.size();
  while (p < end) {
    const size_t run = printableRun(p, end, stops);
    out.append(p, run);
    p += run;
    if (p == end) break;
    // The byte that ended the run is consumed here, so every pass moves on even when the run was
    // empty.
    const auto b = static_cast<uint8_t>(*p++);
    // A tab ends a run like any control byte, so it reaches `escaped` even when `stops` does not
    // name it. Other control bytes become pictures unless they are stops.
    if (b == '\t' || stops.find(static_cast<char>(b)) != std::string_view::npos) {
      out.append(escaped(b));
    } else {
      out.append(cp437GlyphUtf8(b));
    }
  }
}

bool holdsControlByte(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
#if defined(__SSE2__)
  // A byte is below 0x20 when the larger of it and 0x1F is 0x1F.
  if (n >= 16) {
    const __m128i limit = _mm_set1_epi8(0x1F);
    auto below = [&limit](const char* at) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return _mm_cmpeq_epi8(_mm_max_epu8(v, limit), limit);
    };
    // The last block overlaps the one before it: no byte-by-byte tail.
    __m128i found = below(p + n - 16);
    // With 50 bytes, the block at 34 is taken first, this loop covers 0 to 31 and leaves 18, and
    // the next line covers 32 to 47.
    for (; n > 32; p += 32, n -= 32) found = _mm_or_si128(found, _mm_or_si128(below(p), below(p + 16)));
    if (n > 16) found = _mm_or_si128(found, below(p));
    return _mm_movemask_epi8(found) != 0;
  }
#endif
  unsigned char low = 0;
  for (; n > 0; ++p, --n) low |= static_cast<unsigned char>(static_cast<uint8_t>(*p) < 0x20);
  return low != 0;
}

std::string_view cp437GlyphUtf8(uint8_t byte) {
  const GlyphTable& t = glyphs();
  return std::string_view(t.bytes[byte].data(), t.length[byte]);
}

bool isValidUtf8(std::string_view text, bool cutAtEnd) {
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    bool cut;
    size_t n = utf8SequenceAt(text, i, c, cut);
    // `cut` is set only at the end of the text, so a bad byte in the middle is refused even with
    // `cutAtEnd`.
    if (n == 0) return cut && cutAtEnd;
    i += n;
  }
  return true;
}

bool isUtf8Line(std::string_view line, size_t rawLimit, bool& multiByte) {
  if (!isValidUtf8(line, line.size() >= rawLimit)) return false;
  for (char ch : line) {
    // Set but never cleared, so one flag can gather the answer over many lines; the caller starts
    // it as false.
    if (static_cast<uint8_t>(ch) >= 0x80) multiByte = true;
  }
  return true;
}

bool utf8LineToCp437(std::string& line, bool fileStart) {
  bool unmapped = false;
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size();) {
    char32_t c;
    bool cut;
    size_t n = utf8SequenceAt(line, i, c, cut);
    if (n == 0) break;  // only a character cut by the byte limit
    i += n;
    // An empty `out` means nothing has been written yet, so a mark further into the line is
    // treated like any other character.
    if (c == 0xFEFF && fileStart && out.empty()) continue;
    int b = unicodeToCp437(c);
    // The code page goes first; a typographic form is tried only for a character it lacks.
    if (b < 0) b = typographicToAscii(c);
    if (b < 0) {
      b = '?';
      unmapped = true;
    }
    out += static_cast<char>(b);
  }
  line = std::move(out);
  return unmapped;
}

int linesToCp437(std::vector<std::string>& fileLines, size_t maxLen, size_t rawLimit) {
  bool utf8 = true;
  bool multiByte = false;
  for (const std::string& line : fileLines) {
    // All lines are checked before the first is changed: one invalid line means that none may be
    // decoded.
    if (!isUtf8Line(line, rawLimit, multiByte)) {
      utf8 = false;
      break;
    }
  }
  int firstUnmapped = 0;
  if (utf8 && multiByte) {
    for (size_t l = 0; l < fileLines.size(); ++l) {
      // The decoding call stands first in the condition, so lines after the first unmapped one are
      // still decoded.
      if (utf8LineToCp437(fileLines[l], l == 0) && firstUnmapped == 0) firstUnmapped = static_cast<int>(l) + 1;
    }
  }
  for (std::string& line : fileLines) {
    // Cut after decoding, when one byte is one character; before it, the cut would count UTF-8
    // bytes.
    if (line.size() > maxLen) line.resize(maxLen);
  }
  return firstUnmapped;
}

Cp437Warnings::Cp437Warnings() : outer_(currentWarnings) { currentWarnings = this; }
Cp437Warnings::~Cp437Warnings() { currentWarnings = outer_; }

void warnUnmappedCharacters(const std::string& path, int line) {
  if (line <= 0) return;
  // insert reports false for a path already in the set, which ends the second warning for that
  // file.
  if (currentWarnings && !currentWarnings->files_.insert(path).second) return;
  writeWarning(path + " line " + std::to_string(line) +
               ": characters with no code page 437 form are written as \"?\"");
}


}  // namespace platform
