// The one style sheet of the HTML page and of a site's pages: the dark
// look of the board's screen, a light scheme for a visitor who prefers one,
// and a layout for narrow screens in which nothing scrolls sideways and a
// file's description goes under its name. The pages read without any
// script; the search box and the charts of a site's index are styled here
// too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace listing {

// The colours of one scheme, "#rrggbb" each.
struct PageColours {
  const char* name;  // "dark" or "light"
  const char* background;
  const char* text;
  const char* link;
  const char* visited;
  const char* muted;  // chart labels, the search's notes
  const char* bar;    // the charts' bars (no text on them)
};

// The two schemes, dark (the default) first.
const std::vector<PageColours>& pageColourSchemes();

// The style sheet, made once from the schemes.
std::string_view pageStyle();

}  // namespace listing
