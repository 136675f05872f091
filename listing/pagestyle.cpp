#include "listing/pagestyle.h"

namespace listing {
namespace {

// Dark like the board's screen (and so the default: the pages have always
// looked so); light for a visitor whose system asks for it.
const std::vector<PageColours> kSchemes = {
    {"dark", "#000000", "#aaaaaa", "#55ffff", "#55aaff", "#aaaaaa", "#00aaaa"},
    {"light", "#fbfbf6", "#222222", "#0b4f9e", "#6a2c91", "#555555", "#0b6f8e"},
};

std::string schemeRules(const PageColours& c) {
  const std::string bg = c.background;
  return std::string("html,body{background:") + bg + ";color:" + c.text + "}a{color:" + c.link +
         "}a:visited{color:" + c.visited + "}.chart text,.note{fill:" + c.muted + ";color:" + c.muted +
         "}.chart rect{fill:" + c.bar + "}input{background:" + bg + ";color:" + c.text + ";border:1px solid " +
         c.muted + "}";
}

std::string makeStyle() {
  std::string css;
  // line-height 1 and no letter spacing join the box-drawing characters
  // without gaps.
  css += ":root{color-scheme:dark light}";
  css += schemeRules(kSchemes[0]);
  css += "body{margin:0;padding:1em 2em;"
         "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,\"Courier New\",monospace}"
         "h1{font-size:1.25em;margin:0 0 .75em}"
         "nav{margin-bottom:1.5em}"
         "nav ul{list-style:none;margin:0;padding:0;columns:2 24em}"
         "pre{margin:0;font-family:inherit;font-size:16px;line-height:1;letter-spacing:0;"
         "font-variant-ligatures:none}"
         "form.search{margin:0 0 1.5em}form.search input{font:inherit;font-size:16px;padding:.3em;width:20em;"
         "max-width:100%;box-sizing:border-box}"
         "#results{list-style:none;padding:0;margin:.5em 0 0}#results li{margin:.25em 0}"
         ".note{font-size:14px}"
         "figure{margin:0 0 1.5em}figcaption{margin-bottom:.5em}"
         ".chart{display:block;max-width:100%;height:auto}.chart text{font-size:14px;font-family:inherit}"
         "ul.az{list-style:none;padding:0;margin:0}";
  css += "@media (prefers-color-scheme:light){" + schemeRules(kSchemes[1]) + "}";
  // Narrower than the 80 columns at 16 px: nothing makes the page scroll
  // sideways. A file's text wraps at the screen's edge; on a site's page
  // its name line stands over its description, whose further lines lose
  // their indent; in the one page (no such parts) its blanks close up.
  // Boxes and headers keep their columns inside their own <pre>, which
  // scrolls by itself when it must.
  css += "@media (max-width:54em){"
         "body{padding:.75em}"
         "pre{font-size:14px;line-height:1.3;overflow-x:auto}"
         "nav ul{columns:1}"
         ".f{display:block;white-space:pre-line;overflow-wrap:anywhere;margin-bottom:.5em}"
         ".f .n{display:block;font-weight:bold;white-space:pre-wrap}"
         ".f .d{display:block;padding-left:.75em;white-space:pre-wrap}.f .i{display:none}"
         "}";
  return css;
}

}  // namespace

const std::vector<PageColours>& pageColourSchemes() { return kSchemes; }

std::string_view pageStyle() {
  static const std::string style = makeStyle();
  return style;
}

}  // namespace listing
