// The search of a site's pages: an index of every listed file written
// beside the pages, the small script on index.html that loads it on first
// use and finds files by words of their names and descriptions, and the
// A-Z pages of file names that the index links for a visitor without
// scripts. Both are written as the walk goes (a line, an item a file), so
// memory stays flat however many files the site lists.
//
// The index (quillory-search.txt, UTF-8) is a line a file:
// "PAGE-NUMBER<TAB>NAME<TAB>DESCRIPTION", and "<TAB>ID" when the file's
// id on its page is not "file-" and its name as it stands; then a last
// line of the pages, "PAGE<TAB>AREA" pairs in the site's order (numbered
// from 0). A description is its first line, tabs as blanks. It is about a
// twentieth of the pages' size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace listing {

constexpr char kSearchIndexName[] = "quillory-search.txt";

// A file as the index and its A-Z page show it: its name and its
// description's first line in UTF-8 (made once for both, file after file
// into the same strings, so their storage is kept).
struct IndexedFile {
  std::string name;
  std::string description;
};
void makeIndexedFile(IndexedFile& file, std::string_view fileNameCp437, std::string_view descriptionCp437);

// Appends a file's line of the index; `page` is the number of its area's
// page.
void appendSearchRow(std::string& out, size_t page, const IndexedFile& file, std::string_view id);
// The index's last line: "PAGE<TAB>AREA" (UTF-8), for each page in order.
std::string searchPagesLine(const std::vector<std::string>& pageFiles, const std::vector<std::string>& areaNamesCp437);

// The A-Z pages: "a-z-a.html" ... "a-z-z.html", then "a-z-0.html" for
// names that begin with anything else; each is a name no area's page takes.
std::vector<std::string> azPageNames();
// Which of them a file name goes on (its place in azPageNames).
size_t azPageIndex(std::string_view fileNameCp437);
// What a letter page is called: "A", ..., "Z", "0-9 and others".
std::string azPageLabel(size_t index);
// On a letter page the files are grouped by area, in the site's order and,
// within an area, in the listing's: the area's heading and list, a file's
// item (UTF-8 markup, linked to its id on its area's page, appended to
// `out`), the list's end.
std::string azAreaStart(const std::string& pageFile, std::string_view areaNameCp437, std::string_view nl);
void appendAzItem(std::string& out, std::string_view pageFile, std::string_view id, const IndexedFile& file,
                  std::string_view nl);
std::string azAreaEnd(std::string_view nl);

// The search box, its results list and the script, for index.html.
std::string searchMarkup(std::string_view nl);
// The A-Z links of the letter pages written (names from azPageNames).
std::string azLinks(const std::vector<std::string>& pagesWritten, std::string_view nl);

}  // namespace listing
