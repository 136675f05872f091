// HTML pages for a big board: --format=html with an output that names a
// directory (@site/ or an existing directory) writes one page per listed
// area instead of one page of the whole host, which a phone's browser
// cannot take for a large board:
//   index.html    the list header mask, the search box and the A-Z links,
//                 links to every area with its file count, the charts,
//                 the footnote mask
//   <area>.html   one per area (names made from the area names, lower
//                 case, safe and unique: an area listed twice gets -2),
//                 every file with its id
//   a-z-?.html    the files of each first letter, by area (listing/searchindex.h)
//   quillory-search.txt the search's index, loaded by index.html on first use
//   quillory.css  the one style sheet they all share (listing/pagestyle.h)
//   .quillory-site the manifest: the pages this program wrote (A-Z ones too)
// Every file is replaced whole; an area's page is written into its
// replacement as the walk goes, so no area is held in memory. Runs into one
// directory follow each other (the directory's lock, held from before the
// manifest is read until it is written again). The manifest names a page
// before the page is made, so a stopped run leaves nothing a later run does
// not remove. Only the site's own pages are written or removed: a page name
// held by a file the manifest does not name, by a link, by a name that
// differs only in case, or by a file that no longer begins as the pages do,
// is left alone and the area's page takes the next free name (a warning).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "listing/walk.h"

namespace listing {

// True when the output names a directory: it ends in "/" or "\", or it is
// an existing directory.
bool outputIsSiteDirectory(const std::string& output);

ListingSink siteSink();

// The page file name for an area name: ASCII letters in lower case and
// digits kept, "-" for every run of anything else, "area" for a name left
// empty, then "-2", "-3"... while it is in `taken` (which it joins);
// "index" is always taken.
std::string sitePageName(const std::string& areaName, std::set<std::string>& taken);

// True for a name this program may have written as an area page (what a
// manifest entry must look like before it is removed).
bool isSitePageName(const std::string& name);

}  // namespace listing
