// X-Config's Include Directories and Exclude Directories pages: the host's
// file areas in a scrolling list, the ones named in the file set's include
// (or exclude) list file marked.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace menu {

struct MenuScreen;

enum class AreaList { include, exclude };

// Space or Enter marks or unmarks the current area; Esc writes the list
// file when something changed and returns: only the lines of the areas
// unmarked go and those of the areas marked are added (in the file's own
// line ends and encoding); every other line stays byte for byte. A UTF-8
// list is read as the listing reads it. With no list file named the page
// says so and waits for Esc; a failure is said on the prompt line.
// The page as a screen of the menu's loop, and run on its own.
std::unique_ptr<MenuScreen> areaPickerScreen(settings::FileSetConfig& cfg, AreaList which);
void editAreaPicker(settings::FileSetConfig& cfg, AreaList which);

// The name a line of a list file stands for, as the generator reads it:
// blanks and control characters off both ends, a..z upper-cased; "" for
// an empty line or a "#" comment.
std::string listLineName(const std::string& line);

// What marking makes of a list file whose lines stand for `lineNames`
// (listLineName of each): which lines stay, and the names to append.
struct ListRewrite {
  std::vector<bool> keep;
  std::vector<std::string> appended;
};
ListRewrite planListRewrite(const std::vector<std::string>& lineNames, const std::vector<std::string>& areaNames,
                            const std::set<std::string>& marked);

// The lines of a list file after marking: comments and the order of the
// names already there are kept, names of known areas no longer marked are
// dropped, newly marked names (in `areaNames` order) are appended. Lines
// that name no area of the host stay.
std::vector<std::string> rewriteListLines(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& areaNames,
                                          const std::set<std::string>& marked);

}  // namespace menu
