// The listing as one HTML page: the UTF-8 text of the listing, escaped,
// inside <pre>, with an anchor before each area's part, each file's text
// in a <span class="f"> with its id (listing/fileanchors.h), and a list of
// links to the areas at the top.
//
// The link list needs every area's file count, known in full only after
// the walk. A page to a regular file is written straight into it, after
// room left for the head, which is put in at the end. A page to standard
// output, which cannot be written back into, gets the head of its areas
// counted ahead of the walk (their records put in order once more), then
// the body as the walk goes. Any other page's body goes through the spill
// file, and the head is written at assembly time. The page's sink (page.h)
// notes where in the body each area's text begins; the anchors are put in
// as the body is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hostdata/fileareas.h"
#include "listing/fileanchors.h"
#include "listing/pagestyle.h"
#include "store/linestore.h"
#include "store/textfile.h"

namespace listing {

struct HtmlArea {
  std::string name;    // CP437
  std::string title;   // CP437
  std::string anchor;  // the id: "area-" and the name, unique in the page
  int32_t listedFiles = 0;
  uint64_t bodyOffset = 0;  // where the area's text begins in the body
};

struct HtmlPage {
  std::vector<HtmlArea> areas;
  // The files' anchors not yet written, in order: where each file's text
  // begins in the body, and its id after its area's part ("NAME", "NAME/2"),
  // each ending in a line feed; about 20 bytes a file, dropped as they are
  // written (a page that waits in the spill file keeps them all).
  std::vector<uint64_t> fileOffsets;
  std::string fileIds;
  size_t nextFile = 0;    // in fileOffsets
  size_t nextFileId = 0;  // in fileIds
  FileIds areaFileIds;  // the ids given in the area being walked
  bool fileOpen = false;  // a file's <span> is open: its text is being written
  uint64_t bodyBytes = 0;  // body text noted so far
  uint64_t copied = 0;     // body text written so far
  size_t nextAnchor = 0;
  bool areaOpen = false;  // the last area is still being walked
};

// The walk: an area puts `textBytes` bytes into the body next. An area
// that puts nothing there gets no anchor and no link.
void noteAreaText(HtmlPage& page, const hostdata::FileArea& area, int32_t listedFiles, uint64_t textBytes);
// The same in steps, for an area whose text goes into the body while it is
// walked: noted at its start (before any of its text is written), its text
// added as it comes, and closed at its end (its link then gets the final
// count, and it is dropped when it put nothing there).
void noteAreaStart(HtmlPage& page, const hostdata::FileArea& area, int32_t listedFiles);
void noteAreaBytes(HtmlPage& page, uint64_t textBytes);
void noteAreaEnd(HtmlPage& page, int32_t listedFiles);
// A file of the open area whose text begins `pendingBytes` after the text
// noted so far: its anchor (listing/fileanchors.h) is put in before it.
void noteFileStart(HtmlPage& page, std::string_view fileName, uint64_t pendingBytes);

// `lead`, ", " and today's date written long, days first where the file
// set writes dates so; "File listing, ..." is the page's title.
std::string todayTitle(std::string_view lead);

// A page's title: CP437 text, then the board's name as given with
// --title (UTF-8, escaped as it is written). Without a board's name it is
// "File listing, " and the date, and the pages have no heading; with one,
// they have it as their <h1>.
struct PageTitle {
  std::string cp437;
  std::string boardTitle;
};
PageTitle pageTitle(const std::string& boardTitle);
// An area's page: "NAME - " before the title.
PageTitle areaPageTitle(const std::string& areaName, const std::string& boardTitle);
void writeTitleText(store::TextWriter& w, const PageTitle& title);
// <h1> with the board's name, when it has one.
void writeHeading(store::TextWriter& w, const PageTitle& title);
// True for a board's name --title can take: not empty, UTF-8, no control
// characters.
bool isUsableBoardTitle(std::string_view title);
// UTF-8 text as HTML text: "&", "<", ">" and the double quote as entities.
std::string escapedHtml(std::string_view utf8);
void appendEscapedHtml(std::string& out, std::string_view utf8);

// How every page begins, up to its title (a site also knows its own pages
// by it), with `nl` as the line end.
std::string pageOpening(std::string_view nl);

// One line of a page's list of areas: "NAME TITLE (N files)", linked.
struct AreaLink {
  std::string href;
  std::string_view name;   // CP437
  std::string_view title;  // CP437
  int32_t files = 0;
};
// The <nav> list of the areas; with `storedText` the names and titles are
// stored text (every control byte its glyph), else text as the writer
// takes it.
void writeAreaLinks(store::TextWriter& w, const std::vector<AreaLink>& links, bool storedText);

// Everything up to the <pre> that holds the listing; `title` is CP437.
void writePageHead(store::TextWriter& w, const HtmlPage& page, const PageTitle& title);
// Room that the head can always fit in for a page of at most `areas`
// links, and the head padded with blanks to exactly `room` bytes (empty
// when it does not fit). A page written straight into its file leaves the
// room at the start and puts the head in at the end.
size_t pageHeadRoom(size_t areas);
std::string paddedPageHead(const HtmlPage& page, const PageTitle& title, size_t room, bool lfLineEnds);

// A piece of the body, in order, with the anchors that fall inside it.
void writePageBody(store::TextWriter& w, HtmlPage& page, std::string_view text);
// The end of the last file's <span> (before the footnote), and the end of
// the <pre> and of the page.
void closePageFile(store::TextWriter& w, HtmlPage& page);
void writePageEnd(store::TextWriter& w);
// Body text that is ready as the writer writes it (escaped already), of
// `storedBytes` as the stores hold it, after the anchors due before it.
// It lies inside one area, so no anchor falls within it.
void writeReadyPageBody(store::TextWriter& w, HtmlPage& page, std::string_view ready, uint64_t storedBytes);

// The anchor id for an area name: letters, digits, "-" and "_" kept, any
// other byte as "." and two hex digits, so that it is a valid fragment.
std::string anchorFor(const std::string& areaName);

}  // namespace listing
