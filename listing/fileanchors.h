// An anchor for every file of an HTML page, and the markup around a file's
// text that lets a narrow screen put its description under its name.
//
// A file's id is made from its name: "file-" and the name with ASCII
// letters, digits, ".", "-" and "_" kept and any other byte as "~" and two
// hex digits, so it is a fragment that needs no encoding. In the one-page
// listing, which holds many areas, the area's anchor comes first
// ("file-GAMES/CHESS.ZIP"); a site's page holds one area ("file-CHESS.ZIP").
// A name met again in the same area (or page) gets "/2", "/3"...: neither
// "/" nor a digit after it is ever made from a name, so no id can clash.
// The feed makes the same ids from the same names to link to a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#include <string>
#include <string_view>

#include "store/textfile.h"

namespace listing {

// Text as a part of an id that is a fragment as it stands: ASCII letters,
// digits, "-" and "_" (and "." with `keepDot`) kept, any other byte as
// `escape` and two hex digits.
std::string idSafeText(std::string_view text, bool keepDot, char escape);
void appendIdSafeText(std::string& out, std::string_view text, bool keepDot, char escape);

// The name part of a file's id.
std::string fileIdPart(std::string_view fileName);

// The ids of a site's page, and of the one page (the area's anchor as made
// by anchorFor, "area-NAME").
std::string siteFileId(std::string_view fileName);
// The same made in `id` (its storage kept from file to file).
void makeSiteFileId(std::string& id, std::string_view fileName);
std::string pageFileId(std::string_view areaAnchor, std::string_view fileName);

// The ids given so far in one area part or page. Walked in name order, a
// name met again comes right after itself, so only the last is kept;
// otherwise every id is kept as a 64-bit hash in a table of its own (8
// bytes a slot, at most 90 % full: an area of 200,000 files costs 2 MB,
// not a copy of every id).
struct FileIds {
  bool namesInOrder = false;
  std::string last;  // in name order: the last name's id and its copies
  int lastCopies = 0;
  std::vector<uint64_t> slots;  // 0: free
  size_t used = 0;
};
// Empty again, for the next area part or page walked in name order or not.
void clearFileIds(FileIds& ids, bool namesInOrder);
// `id`, or "id/2", "id/3"... when it was given already (it is then given).
std::string uniqueFileId(FileIds& ids, const std::string& id);
// The same in place: `id` gets its "/2", "/3"... when it was given already.
void makeUniqueFileId(FileIds& ids, std::string& id);

// A file's text as laid out (its line, then its description's further
// lines, each ending in CR LF; stored text, zero bytes dropped), written
// with its id: <span class="f" id=ID><span class="n">name, size, date
// columns</span><span class="d">description and further lines</span></span>,
// the blanks that begin a further line inside <span class="i">. The text
// itself is written as it would be without the markup. `descriptionColumn`
// is where the file's description begins in its first line.
void writeFileMarkup(store::TextWriter& w, const std::string& id, std::string_view text, size_t descriptionColumn);

// Where the description begins in a laid-out first line that ends in
// `description` (stored text, as the layout marks it): the line's length
// less the description's; 0 when the line does not end so.
size_t descriptionColumnOf(std::string_view firstLine, std::string_view markedDescription);

}  // namespace listing
