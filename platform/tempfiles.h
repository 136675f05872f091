// The temporary files of a run.
//
// Every temporary file the program makes beside another file or in a
// shared directory is named "<base>.QTMP-XXXXXX" (six random characters),
// created exclusively (never through an existing name or link) with mode
// 0600, and holds an open-file-description lock for as long as the run that
// made it lives. A run killed outright (SIGKILL) leaves its temporaries
// behind; the next run removes every such file of its user, of mode 0600
// and one name, that no live run holds (removeAbandonedTemporaries); a
// file of another kind under such a name is never touched.
//
// A file is made without a name, locked, and then linked under its name,
// so a sweep never finds a live run's temporary unlocked; where the file
// system cannot do that, the sweep leaves files younger than its own run.
//
// Nothing a run makes for itself has a fixed name: two runs in the same
// directories never share a file, and none waits for another.
#pragma once

#include <string>

#include "platform/files.h"

namespace platform {

constexpr char kTemporaryMark[] = ".QTMP-";

struct TempFile {
  DosFile file;      // open for reading and writing
  std::string path;  // Linux path; empty when there is none
  int holdFd = -1;   // keeps the lock while `file` is closed by its writer
};

// Makes linuxDir + baseName + ".QTMP-XXXXXX" (linuxDir ends in "/"), or
// in the current directory for an empty linuxDir. Returns the DOS error
// code; on failure t.file.sysError holds the system's reason. The file is
// registered for removal by a signal; when it cannot be, it is not made:
// code 4 (too many open files) when every slot is taken, 3 for a path
// longer than a slot holds.
int createTempFile(TempFile& t, const std::string& linuxDir, const std::string& baseName);
// Closes and deletes it (nothing when there is none).
void removeTempFile(TempFile& t);
// Forgets it without deleting: it was renamed, or is left to the caller;
// the lock goes with the last descriptor.
void releaseTempFile(TempFile& t);

// True for a name of the temporary-file pattern.
bool isTemporaryName(const std::string& name);

// Deletes the temporaries (the pattern above) in linuxDir that are of
// this program's making (this user's, mode 0600, one link) and that no
// live run holds.
void removeAbandonedTemporaries(const std::string& linuxDir);

// $TMPDIR, else /tmp, with a trailing "/".
std::string privateTempDir();

// The directory part of a Linux path with its trailing "/" ("./" for none).
std::string directoryOf(const std::string& linuxPath);

// The temporary opened again for writing at its end, through the run's own
// descriptor (never its name); fd is -1 when that fails (sysError says why).
// The caller closes it.
DosFile appendToTempFile(const TempFile& t);

// True when the two Linux paths name one file: the same file when both
// exist, else the same name (ASCII case-blind) in the same directory.
bool namesSameFile(const std::string& a, const std::string& b);

// The absolute Linux path of a DOS path (the current directory in front of
// a relative one); empty when it cannot be resolved.
std::string absoluteLinuxPath(const std::string& path);

}  // namespace platform
