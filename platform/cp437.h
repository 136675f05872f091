// Code page 437 on a Unicode terminal.
//
// Every byte has a glyph, the control range included (0x01..0x1F and 0x7F
// show their DOS pictures), so one cell always holds one character.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The glyph of a CP437 byte. 0x00 gives U+0000 (shown as a blank).
char32_t cp437ToUnicode(uint8_t byte);

// The CP437 byte of a Unicode character, or -1 when the code page has none.
// U+0000..U+007F map to themselves.
int unicodeToCp437(char32_t c);

// Appends the UTF-8 form of `c`.
void appendUtf8(std::string& out, char32_t c);

// A CP437 text (a listing) in UTF-8 for a terminal: CR, LF and TAB stay
// control characters, zero bytes are dropped, every other
// byte becomes its glyph, so nothing in the text reaches the terminal as a
// control sequence.
std::string cp437ToUtf8(std::string_view text);

// The UTF-8 form of a CP437 byte's glyph, from a table built once (empty
// for 0x00, which has none).
std::string_view cp437GlyphUtf8(uint8_t byte);

// The length of the run of printable ASCII (0x20..0x7E) at the start of
// [p, end) that holds none of `stops` (at most three characters): the part
// of a text that needs no conversion. Eight bytes at a time.
size_t printableRun(const char* p, const char* end, std::string_view stops);
// The same run copied to `out` as it is found, sixteen bytes at a time:
// up to 15 bytes past the run may be written, so `out` needs that room.
size_t copyPrintableRun(const char* p, const char* end, std::string_view stops, char* out);

// Appends CP437 text as UTF-8 for a data or markup format: runs of
// printable ASCII without `stops` (at most three) as they are, each stop
// and the tab as `escaped` gives it, any other byte as its glyph (0x00 has
// none, so it is dropped).
void appendEscapedUtf8(std::string& out, std::string_view cp437, std::string_view stops,
                       std::string_view (*escaped)(uint8_t stopOrTab));

// The length of the UTF-8 sequence at text[i] and its character in `c`; 0
// when none starts there: a stray or missing continuation byte, an overlong
// form, a surrogate (U+D800..U+DFFF) or a value past U+10FFFF. `cut` is set
// when the text ends inside an otherwise good start.
size_t utf8SequenceAt(std::string_view text, size_t i, char32_t& c, bool& cut);

// True when `text` holds a byte below 0x20 (a control byte), sixteen bytes
// at a time: most stored text holds none.
bool holdsControlByte(std::string_view text);

// True when `text` is valid UTF-8 (no overlong forms, no surrogates).
// With `cutAtEnd`, a sequence that the end of the text cuts short counts
// as valid: a line cut to a byte limit may end inside a character.
bool isValidUtf8(std::string_view text, bool cutAtEnd = false);

// Lines of a text file that a sysop wrote, as code page 437. When every
// line is valid UTF-8 and at least one holds a multi-byte sequence, the
// lines are decoded (a byte-order mark at the start is dropped; dashes and
// typographic quotes become their ASCII forms) and any other character
// without a CP437 form becomes '?'; otherwise they are CP437
// already and stay as they are. Each line is then cut to `maxLen`
// characters; `rawLimit` is the byte limit the lines were read with (a
// line that long may end inside a character). Returns the 1-based number
// of the first line that got a '?', or 0.
int linesToCp437(std::vector<std::string>& fileLines, size_t maxLen, size_t rawLimit);

// The pieces of linesToCp437, for a file read as a stream: whether one line
// (read with `rawLimit` bytes at most) is valid UTF-8, setting `multiByte`
// when it holds a multi-byte sequence; and one line of a UTF-8 file
// decoded (`fileStart`: the file's first line, whose byte-order mark goes),
// true when a character became '?'.
bool isUtf8Line(std::string_view line, size_t rawLimit, bool& multiByte);
bool utf8LineToCp437(std::string& line, bool fileStart);
// One warning for such a line (`line` 0: none); while a Cp437Warnings
// lives (a listing pass holds one), at most once per file: list files are
// read again for every area.
void warnUnmappedCharacters(const std::string& path, int line);

// The files warned about by warnUnmappedCharacters while it lives; the one
// made last is used, the one before it again once it is dropped.
class Cp437Warnings {
 public:
  Cp437Warnings();
  ~Cp437Warnings();
  Cp437Warnings(const Cp437Warnings&) = delete;
  Cp437Warnings& operator=(const Cp437Warnings&) = delete;

 private:
  friend void warnUnmappedCharacters(const std::string& path, int line);
  std::set<std::string> files_;
  Cp437Warnings* outer_;
};

}  // namespace platform
