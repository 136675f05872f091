// The search of a site's pages: an index of every listed file written
// beside the pages, the small script on index.html that loads it on first
// use and finds files by words of their names and descriptions, and the
// A-Z pages of file names that the index links for a visitor without
// scripts.
//
// The index (search.txt, UTF-8) is one line of the pages ("PAGE<TAB>AREA"
// pairs, in the site's order), then a line a file:
// "PAGE-NUMBER<TAB>NAME<TAB>DESCRIPTION", and "<TAB>ID" when the file's
// id on its page is not "file-" and its name. A description is its first
// line, tabs as blanks. About a tenth of the pages' size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace listing {

constexpr char kSearchIndexName[] = "search.txt";

struct SearchIndex {
  std::vector<std::string> pages;  // "games.html\tGAMES" (UTF-8)
  std::string rows;                // the files' lines
  std::vector<uint32_t> rowStarts;
};

// The file's area page is the last one added.
void addSearchPage(SearchIndex& index, const std::string& pageFile, std::string_view areaNameCp437);
void addSearchFile(SearchIndex& index, std::string_view fileNameCp437, std::string_view descriptionCp437,
                   const std::string& id);

// The whole index file.
std::string searchIndexText(const SearchIndex& index);

// The A-Z pages: one for each first letter of the files' names ("a-z-a.html"
// ... "a-z-z.html", "a-z-0.html" for the rest); every one of them is a name
// an area's page cannot take.
std::vector<std::string> azPageNames();
// The letter page a file name goes on.
std::string azPageOf(std::string_view fileName);
// Each letter page's list items (UTF-8 markup, sorted by name), for the
// letters that have files: a pair of the page's name and its <li> lines.
std::vector<std::pair<std::string, std::string>> azPageItems(const SearchIndex& index, std::string_view nl);

// The search box, its results list and the script, and the A-Z links of
// the letters that have files, for index.html.
std::string searchMarkup(std::string_view nl);
std::string azLinks(const std::vector<std::string>& lettersWithFiles, std::string_view nl);

}  // namespace listing
