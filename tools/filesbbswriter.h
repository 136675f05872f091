// The host builder's FILES.BBS trees: the areas of a host model written as
// download directories, each with its files (sparse, of their sizes,
// modified at noon of their dates in local time) and a FILES.BBS in one of
// the layouts boards and their listers use, and an areas file AREAS.TXT
// naming each area's directory and title:
//   <out>/AREAS.TXT          "NAME DIRECTORY TITLE", one area a line
//   <out>/<AREA>/FILES.BBS   the catalogue
//   <out>/<AREA>/<files>
// What a FILES.BBS holds of a file: its name, its downloads (as a counter,
// always when not 0), its description on the entry's line and each line of
// its extended description on a line of its own. Marks, extra lines and
// access levels have no place there and are not written, so a tree lists
// what a host of the same areas written with oldest-first date chains
// lists, once neither holds them.
#pragma once

#include <string>

#include "tools/hostbuilder.h"
#include "tools/hostmodel.h"

namespace tools {

struct FilesBbsLayout {
  bool counters = false;     // "[12]" after every name
  bool listers = false;      // the listers' "123,456  03-12-94" after the name
  char mark = '|';           // continuation lines' mark: '|', '+' or ' ' (none)
  bool headings = false;     // headings, blank lines and offline entries among the files
  bool lowerCase = false;    // names in small letters, in FILES.BBS and on disk
  bool utf8 = false;         // texts in UTF-8 (CP437 otherwise)
  bool lfOnly = false;       // LF line ends (CR LF otherwise)
  bool noLastEnd = false;    // the last line without its end
};

// "counters,listers,plus,headings,lf,..." (words: counters listers bar
// plus blank headings lowercase utf8 lf crlf noend; "plain" none of them).
// False with `error` set on a word it does not know.
bool parseFilesBbsLayout(const std::string& words, FilesBbsLayout& layout, std::string& error);

struct FilesBbsTreeWriter {
  FilesBbsLayout layout;
  std::string outDir;
  std::string areasFile;  // the text of AREAS.TXT so far
  HostStats stats;
  std::string error;
};
bool beginFilesBbsTree(FilesBbsTreeWriter& w, const FilesBbsLayout& layout, const std::string& outDir);
bool writeFilesBbsArea(FilesBbsTreeWriter& w, const AreaModel& area);
bool finishFilesBbsTree(FilesBbsTreeWriter& w);
bool writeFilesBbsTree(const HostModel& host, const FilesBbsLayout& layout, const std::string& outDir,
                       std::string& error, HostStats* stats = nullptr);

// The FILES.BBS text of one area in the layout (for tests).
std::string filesBbsText(const AreaModel& area, const FilesBbsLayout& layout);

}  // namespace tools
