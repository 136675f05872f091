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
// A warning for each entry of QUILLORY_DRIVES whose directory does not
// exist (a PATH-style "C=/x:D=/mnt" is one such entry).
void warnDrivesWithoutDirectory();
// A warning when QUILLORY_HOME is set but names no directory (a typo in a
// crontab or an environment file): no file set or mask would be found.
void warnHomeWithoutDirectory();
// The directory of a drive letter (upper case) in `maps`; false when unmapped.
bool findDrive(const std::vector<DriveMapping>& maps, char letter, std::string& dir);

// getenv, with an unset variable giving "".
std::string getEnv(const char* name);

// The file CMake writes beside the binaries of a build tree.
extern const char kBuildTreeMarker[];

// The program directory, always with a trailing "/": QUILLORY_HOME when
// set; else the executable's own directory when it is a build tree (the
// marker file is there); else, for an installed binary, which must never
// write into its bin directory, $XDG_CONFIG_HOME/quillory
// (~/.config/quillory).
std::string findProgramDir();

// Creates the directory and its missing parents (mode 0700: file sets are
// the user's own); true when it exists afterwards.
bool makeDirectories(const std::string& dir);

// True when the Linux path names a directory (links followed).
bool isLinuxDirectory(const std::string& linuxPath);
// Makes one directory for files others read (a web site's): mode 0777 less
// the umask; true when it exists afterwards.
bool makeSiteDirectory(const std::string& linuxPath);

// Appends "/" unless the path is empty or already ends in "/", "\" or ":".
void addTrailingSeparator(std::string& path);

// The part after the last "/", "\" or ":".
std::string namePart(const std::string& path);

// Tests: forget which drives were already reported as unmapped.
void resetDriveWarnings();

}  // namespace platform
