// The host's file areas: FILEDIR.SL2, a record file whose records form a
// search tree ordered by area name.
//
// Owner header (at offset 12): s32 root record of the name tree.
// Record: 1 s32 left child, 5 s32 right child, 17 string[8] name,
//         26 string[40] database directory, 67 string[40] title,
//         108 u16 access level, 110 4-byte attribute set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostdata/sharedfile.h"
#include "store/pstring.h"

namespace hostdata {

// Where an area's files are read from: the host's database (.SL2 and
// .EDF), or a directory whose FILES.BBS names them (hostdata/filesbbs.h).
enum class AreaKind : uint8_t { HostDatabase, FilesBbs };

struct FileArea {
  std::string name;      // up to 8 characters; base name of its database files
  std::string dbPath;    // up to 60 characters; prefix of its .SL2 and .EDF
  std::string title;     // up to 40 characters
  uint16_t accessLevel = 0;
  ByteSet<4, 0> attributes;  // attributes 1..24 (letters A..X)
  AreaKind kind = AreaKind::HostDatabase;  // FilesBbs: dbPath is the directory (a Linux path)
};

// The host's areas as read from FILEDIR.SL2, in its order. Read once; a
// listing pass works on its own copy, so nothing a pass selects or refreshes
// reaches the next pass.
extern std::vector<FileArea> areaList;
// FILEDIR.SL2 while readAreas walks it (closed again afterwards, and by a
// stop handler on a fatal stop).
extern SharedFile fileDirFile;

// Reads FILEDIR.SL2 at hostConfig.dataPath into areaList, in name order.
// A missing or unreadable file leaves the list empty.
void readAreas();
void freeAreaList();
// The areas of `all` in the order of the names in the text file at `path`
// (a name given twice is listed twice); all of `all` when the file names no
// area or cannot be opened. A `sysopFile` may be UTF-8; the program's own
// list temporary is read as stored.
std::vector<FileArea> areasInListOrder(const std::vector<FileArea>& all, const std::string& path,
                                       bool sysopFile = false);
// The last area of that name in `areas`, or null.
FileArea* findArea(std::vector<FileArea>& areas, const std::string& name);
struct AreaDbHeader;
// Title, access level and attributes of the last area of that name in
// `areas`, from its database header.
void refreshAreaFromHeader(std::vector<FileArea>& areas, const std::string& name, const AreaDbHeader& header);

// One FILEDIR.SL2 record (at least 114 bytes) as a FileArea.
FileArea decodeFileArea(const uint8_t* record);

}  // namespace hostdata
