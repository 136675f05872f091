// The program's name and version, as the listing, the banner and --version
// show them.
#pragma once

namespace store {

// "Quillory v0.99.9" and the character 0xE1: the program line of the
// listing and the title banner, both centred by centerText.
extern const char kProgramLine[];
extern const char kProgramName[];     // "Quillory"
extern const char kProgramVersion[];  // "0.99.9"

}  // namespace store
