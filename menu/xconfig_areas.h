// X-Config's Include Directories and Exclude Directories pages: the host's
// file areas in a scrolling list, the ones named in the file set's include
// (or exclude) list file marked.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace menu {

enum class AreaList { include, exclude };

// Space or Enter marks or unmarks the current area; Esc writes the list
// file when something changed and returns. With no list file named the
// page says so and waits for Esc.
void editAreaPicker(settings::FileSetConfig& cfg, AreaList which);

// The name a line of a list file stands for, as the generator reads it:
// blanks and control characters off both ends, a..z upper-cased; "" for
// an empty line or a "#" comment.
std::string listLineName(const std::string& line);

// The lines of a list file after marking: comments and the order of the
// names already there are kept, names of known areas no longer marked are
// dropped, newly marked names (in `areaNames` order) are appended. Lines
// that name no area of the host stay.
std::vector<std::string> rewriteListLines(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& areaNames,
                                          const std::set<std::string>& marked);

}  // namespace menu
