// DOS paths on a Linux file system, the program's directory and the
// environment.
//
// The host stores DOS paths (C:\BBS\DATA\) and every parameter arrives in
// upper case, while Linux names are case-sensitive. resolvePath() is the one
// place that turns any path the program uses into a Linux path:
//   1. "\" becomes "/".
//   2. A leading drive "X:" is looked up in QUILLORY_DRIVES
//      ("C=/srv/bbs/drive_c;D=/mnt/cdrom"). An unmapped drive makes the path
//      unresolvable and is reported once on standard error.
//   3. Each component that does not exist exactly is matched without regard
//      to the case of ASCII letters: the exact name wins, then the first
//      case-insensitive match in byte order. A component that matches
//      nothing keeps its spelling (so a file being created is created as
//      given, in the resolved directory).
#pragma once

#include <string>
#include <vector>

namespace platform {

struct ResolvedPath {
  bool ok = false;        // false: unmapped drive (DOS error 3)
  std::string path;       // the Linux path when ok
};

ResolvedPath resolvePath(const std::string& dosPath);

// The drive table from QUILLORY_DRIVES: letter (upper case) and directory,
// in letter order. Read afresh on every call.
struct DriveMapping {
  char letter;
  std::string dir;
};
std::vector<DriveMapping> driveMappings();
// The directory of a drive letter (upper case) in `maps`; false when unmapped.
bool findDrive(const std::vector<DriveMapping>& maps, char letter, std::string& dir);

// getenv, with an unset variable giving "".
std::string getEnv(const char* name);

// QUILLORY_HOME when set, else the directory of the running executable;
// always with a trailing "/".
std::string findProgramDir();

// Appends "/" unless the path is empty or already ends in "/", "\" or ":".
void addTrailingSeparator(std::string& path);

// The part after the last "/", "\" or ":".
std::string namePart(const std::string& path);

// Tests: forget which drives were already reported as unmapped.
void resetDriveWarnings();

}  // namespace platform
