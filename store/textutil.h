// Small text, file and number helpers shared by every subsystem.
//
// Texts are byte strings in code page 437; helpers that build a text cut
// their result to 255 characters, the capacity of the stored strings.
#pragma once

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

// 39 - (length / 2) blanks in front of the text.
std::string centerText(const std::string& text);

// ASCII letters a..z to A..Z; every other byte stays.
std::string upperCase(std::string text);

// "Quillory v0.99.9" and the character 0xE1: the program line of the
// listing and the title banner, both centred by centerText.
extern const char kProgramLine[];
extern const char kProgramName[];     // "Quillory"
extern const char kProgramVersion[];  // "0.99.9"

// Removes leading characters of code 32 or below while more than one is left.
std::string trimLeft(const std::string& text);

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True when the path names an existing file (directories never match).
bool fileExists(const std::string& path);

// Deletes the file when it exists; the DOS error code (0 on success).
int deleteFile(const std::string& path);

// Total size of the files that a DOS search pattern finds ("C:\FILES\*.*").
int64_t directoryBytes(const std::string& pattern);

// formatSize of the free (total) bytes of drives C: onward.
std::string totalDiskFree();
std::string totalDiskSize();

// The text padded on the left with blanks to `width` (never cut).
std::string padLeft(const std::string& text, size_t width);
std::string padRight(const std::string& text, size_t width);

}  // namespace store
