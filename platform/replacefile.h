// Replacing a file whole: the new content goes to a temporary file beside
// it that is renamed over it only when complete, so a run that fails or
// is stopped leaves the old file as it was, and two runs writing the same
// file never write into each other's temporary: the last to finish wins.
//
// An existing file keeps what the rename would lose: a symbolic link stays
// a link (the file it points to is replaced), and the new file gets the old
// one's mode, and its owner and group where the process may set them.
// Where no temporary file can be made beside it, an existing writable file
// may be written in place instead (the caller warns: the old content is
// gone while the new one is written).
#pragma once

#include <string>

#include "platform/files.h"
#include "platform/tempfiles.h"

namespace platform {

struct FileReplacement {
  TempFile temp;           // the new content, unless written in place
  DosFile file;            // what the writer writes to (it closes it)
  std::string targetPath;  // Linux path of the file replaced
  bool inPlace = false;
  bool readOnly = false;   // refused: the file exists and the user may not write it
  int sysError = 0;        // errno of the step that failed (0: none)
};

// The reason said for a file that is kept because it is read-only.
extern const char kReadOnlyReason[];

// The file a path names once its symbolic links are followed (the path
// itself when it is no link; a dangling link gives the missing target).
std::string followLinks(const std::string& linuxPath);

// Starts replacing the file at `linuxPath`. An existing file that the user
// may not write is not replaced (code 5, r.readOnly), as DOS keeps a
// read-only file: a rename over it would ignore its mode. With
// `mayWriteInPlace`, a file beside which no temporary can be made is opened
// truncated instead (r.inPlace). Returns the DOS error code of the
// temporary's creation, the system's reason of the last step tried in
// r.sysError.
int beginReplacement(FileReplacement& r, const std::string& linuxPath, bool mayWriteInPlace);

// Once the writer has closed r.file: the temporary gets the old file's
// mode, owner and group and is renamed over the target. DOS error code
// (the reason in r.sysError).
int commitReplacement(FileReplacement& r);

// Deletes the temporary (a file written in place stays as it is).
void abandonReplacement(FileReplacement& r);

// The whole file `path` replaced by `count` bytes in one go, as above
// (never written in place), flushed before the rename: a failure at any
// step leaves the old file as it was and no temporary behind. Returns the
// DOS error code; when it fails, `failure` (when given) gets
// "<Linux path>: <the system's reason>".
int replaceFileContents(const std::string& path, const void* data, size_t count, std::string* failure = nullptr);

}  // namespace platform
