// Area selection: which of the host's file areas are listed, and in which
// order.
//
// Names to include and to exclude are collected, one per line with CR LF,
// in two temporary files in programDir while the command line is applied:
// QuilLINC.TMP (include) and QuilLEXC.TMP (exclude). They belong to one run
// (deleted at start and at exit) and are read on every pass:
//   - the include list reduces and orders areaList once per pass; without
//     include parameters the file set's includeListName is used, else
//     MAIN.DIR in bbsHomeDir;
//   - the exclude list is read again for every area walked; without exclude
//     parameters the file set's excludeListName is used in the same way;
//   - an area must also need no more than maxAccess and carry no attribute
//     outside allowedAttributes.
#pragma once

#include <string>

#include "hostdata/fileareas.h"

namespace listing {

struct SelectionState {
  bool excludeListInUse = false;       // a line went into the exclude file
  bool excludeFromCommandLine = false;  // an exclude name or list file was given
};
extern SelectionState selection;

// Start of the run: nothing excluded, nothing given.
void resetSelection();

std::string includeTempPath();  // programDir + "QuilLINC.TMP"
std::string excludeTempPath();  // programDir + "QuilLEXC.TMP"

// Appends one name as a line to the include (exclude) file.
void addIncludeName(const std::string& name);
void addExcludeName(const std::string& name);

// When the list file exists it becomes includeListName (excludeListName)
// and each of its lines is added as it stands; a missing file is ignored.
void addIncludeListFile(const std::string& path);
void addExcludeListFile(const std::string& path);

// Once per pass, before the area walk: reduces and orders areaList by the
// include list.
void applyIncludeList();

// Once per pass, before the area walk: when the command line gave no
// exclude and the exclude file does not exist yet, the stored
// excludeListName is copied into it.
void applyStoredExcludeList();

// True when the area (its database open, so its access level and attributes
// are the header's) is to be listed.
bool isAreaSelected(const hostdata::FileArea& area);

// Deletes both list temporaries, each only when it exists.
void removeListTemporaries();

}  // namespace listing
