// A download directory whose catalogue is a FILES.BBS text file, read as
// one more kind of area behind the area database API (areadb.h): the walk,
// layout and every form read it as they read a host's .SL2 and .EDF.
//
// FILES.BBS (code page 437, or UTF-8 when it is valid UTF-8 and not plain
// ASCII): a line that begins with blanks or tabs continues the description
// above it (its text is what follows them; after a "|" or "+" mark, what
// follows the mark and one blank); a blank line ends a description; any
// other line is an entry: the file's name, then perhaps a download counter
// "[12]" and the listers' size and date ("123,456  03-12-94"), then the
// description. An entry that names no file of the directory (a heading, a
// file gone offline) is not listed; a second entry for one file neither.
//
// On open the directory is listed once and FILES.BBS streamed once into a
// compact index (where each listed file's lines lie), and each listed file
// is stat'ed once for its size and date; the texts are read again from
// FILES.BBS only when a file is listed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hostdata/areadb.h"
#include "hostdata/fileareas.h"
#include "platform/files.h"

namespace hostdata {

// The pieces of one FILES.BBS line (its line end taken off).
enum class FilesBbsLineKind { Blank, Continuation, Entry };
FilesBbsLineKind kindOfFilesBbsLine(std::string_view line);
// The text a continuation line adds (trailing blanks taken off).
std::string_view continuationText(std::string_view line);
struct FilesBbsEntryLine {
  std::string_view name;
  int32_t downloads = 0;
  std::string_view description;  // trailing blanks taken off
};
FilesBbsEntryLine parseFilesBbsEntryLine(std::string_view line);
// A description's first line as the 40 characters of the description
// field and the rest, which begins the extended description: cut at the
// last blank that leaves at most 40 characters before it (the most whole
// words that fit), or at the 40th when there is none.
void splitFirstDescriptionLine(std::string_view text, std::string_view& description, std::string_view& rest);

// One listed file: where its entry lies in FILES.BBS (of which the first
// 4 GB are read); its name and texts are read from there on.
struct FilesBbsFile {
  uint32_t at = 0;
};

struct FilesBbsArea {
  platform::DosFile file;  // FILES.BBS, open while the area is
  std::string directory;   // the Linux directory, with its trailing "/"
  bool utf8 = false;
  std::vector<FilesBbsFile> files;  // record n at n - 1, in name order
  EdfScratch scratch;
  ReadWindow window;  // the own thread's reads of FILES.BBS
  // The FILE_ID.DIZ read last (the entry and its description ask in turn).
  int32_t dizRecord = 0;
  bool dizHeld = false;
  std::string dizText;
  bool rereadWarned = false;
};

// --verbose: each FILES.BBS opened for the walk says how many of its lines
// name no file there and how many files of its directory it does not name.
extern bool sayFilesBbsCounts;

// Opens the area's FILES.BBS and builds its index into db (db.header and
// db.order.byNumber as a database's would be). False when the directory
// or its FILES.BBS cannot be read (db.sl2.file and db.sl2.openError then
// say which and why, as for a database). `quiet`: nothing is told.
bool openFilesBbsArea(AreaDatabase& db, const FileArea& area, bool quiet);
void closeFilesBbsArea(AreaDatabase& db);
void listFilesBbsNameOrder(AreaDatabase& db);
// Oldest first, names breaking ties.
void listFilesBbsDateOrder(AreaDatabase& db);
void readFilesBbsEntry(AreaDatabase& db, int32_t n, FileEntry& dest);
bool readFilesBbsDescription(AreaDatabase& db, int32_t n, DescriptionLines& out);
void startFilesBbsReader(SharedReader& reader, const AreaDatabase& db);
// False (the database's own thread reads it) when the file could not be
// read so, or its description is to come from its archive.
bool readFilesBbsEntryWhileShared(const AreaDatabase& db, SharedReader& reader, int32_t n, FileEntry& dest);
DescriptionRead readFilesBbsDescriptionWhileShared(const AreaDatabase& db, SharedReader& reader, int32_t n,
                                                   DescriptionLines& out);

}  // namespace hostdata
