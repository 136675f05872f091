// Area selection: which of the host's file areas a pass lists, and in which
// order.
//
// Names given on the command line are collected, one per line with CR LF,
// in two temporary files of the run in programDir while the command line
// is applied (first pass only): QuilLINC.TMP.QTMP-XXXXXX (include) and
// QuilLEXC.TMP.QTMP-XXXXXX (exclude), each made at its first name, locked
// while the run lives and deleted at its end. They apply to every pass. Lists that come from the settings are taken as the settings stand
// at each pass:
//   - the include list orders the host's areas for the pass: the include
//     temporary when the command line gave includes, else the file set's
//     includeListName, else MAIN.DIR in bbsHomeDir;
//   - the exclude list is read again for every area walked: the exclude
//     temporary when the command line gave excludes, else the file set's
//     excludeListName;
//   - an area must also need no more than maxAccess and carry no attribute
//     outside allowedAttributes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hostdata/fileareas.h"
#include "listing/pass.h"

namespace listing {

// The names the list temporaries start with. The bare names are no files
// of this program's (an older one may still use them): never written nor
// deleted.
constexpr char kIncludeTempName[] = "QuilLINC.TMP";
constexpr char kExcludeTempName[] = "QuilLEXC.TMP";

// The run's list temporaries; empty while none is made.
std::string includeTempPath();
std::string excludeTempPath();

// Command line: appends one name as a line to the include (exclude) file.
void addIncludeName(const std::string& name);
void addExcludeName(CommandLineLists& given, const std::string& name);

// Command line: when the list file exists it becomes includeListName
// (excludeListName) and each of its lines is added as it stands; a missing
// file is ignored. A pipe is read as a file would be (`/@<(grep ...)`);
// a directory or a device, as any list file that cannot be opened, ends
// the run. `eachLine`, when given, sees every line as it is copied
// (the command line checks the names on the way).
using LineObserver = std::function<void(const std::string&)>;
void addIncludeListFile(const std::string& path, const LineObserver& eachLine = {});
void addExcludeListFile(CommandLineLists& given, const std::string& path, const LineObserver& eachLine = {});

// Once per pass, before the walk: the pass's areas from the host's, in the
// include list's order, and its exclude list.
void selectAreas(Pass& pass, const CommandLineLists& given, const std::vector<hostdata::FileArea>& hostAreas);

// True when the area (its database open, so its access level and attributes
// are the header's) is to be listed.
bool isAreaSelected(const Pass& pass, const hostdata::FileArea& area);
// Why the area is not listed ("attribute B excluded", "access level 100
// above 50", "excluded by the list ..."), or empty when it is.
std::string whyAreaLeftOut(const Pass& pass, const hostdata::FileArea& area);
// The part of that which the database's header gives: the attributes and
// the access level, or empty.
std::string whyAreaLeftOutByHeader(const hostdata::FileArea& area);
// The part which needs no database: the exclude list naming the
// area ("excluded on the command line", "excluded by the list ..."), or
// empty.
std::string whyAreaExcludedByName(const Pass& pass, const hostdata::FileArea& area);

// The name on a list line (or one name given) when it names no area of
// `hostAreas`, compared as a pass compares them; empty for a known area, a
// blank line or a "#" comment.
std::string nameOfNoArea(const std::string& line, const std::vector<hostdata::FileArea>& hostAreas);

// Deletes one list temporary of the run (nothing when it is not made): the
// next pass takes the list from the settings.
void removeIncludeTemporary();
void removeExcludeTemporary();
// Deletes both list temporaries of the run, each only when it is made.
void removeListTemporaries();

}  // namespace listing
