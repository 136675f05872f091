// The download archive (--zip): after the listing and FILE_ID.DIZ, a ZIP
// archive holding both, for the board's download area: the listing under its
// file's own name, FILE_ID.DIZ as written (when its mask made one in this
// pass). The archive is replaced whole, as the listing is: a temporary beside
// it renamed over it when complete, links and mode kept; a failed run leaves
// the previous archive as it was.
#pragma once

#include <string>

#include "listing/output.h"

namespace listing {

struct Pass;

// The archive's default name: the output's name with ".ZIP" in place of
// its extension (or added when it has none), in the same directory;
// ".zip" when the extension (or a name without one) is in lower case.
std::string defaultArchiveName(const std::string& outputName);

// The name a listing that has no file name of its own (standard output)
// takes in the archive: the archive's name with the form's extension.
std::string memberNameForStdout(const std::string& archiveName, ListingForm form);

// Before anything is written: the archive needs a name when the listing
// goes to standard output, and a listing it can read back (exit 64 with a
// message otherwise).
void checkArchiveTarget(const ListingOutput& out);

// The archive's path for this pass (the name given, else the default).
std::string archivePath(const ListingOutput& out);

// Before anything is written: the archive's place, with its temporary
// made beside it, so that a directory that is missing, or an archive the
// user may not write ("the file is read-only"), stops the run before the
// listing is touched.
void beginDownloadArchive(Pass& pass);

// Writes the archive into its temporary once the listing is in place (and
// FILE_ID.DIZ, when made). `listingLinuxPath` is the finished listing's file.
void writeDownloadArchive(Pass& pass, const std::string& listingLinuxPath, const std::string& memberName);

// Renames the written archive over the previous one: the last step, once
// nothing of the run can fail any more.
void commitDownloadArchive(Pass& pass);

}  // namespace listing
