/*
 * Turns DOS paths into Linux ones and works out where the program keeps its files. resolvePath()
 * takes the drive directory from the table that driveMappings() parses out of QUILLORY_DRIVES,
 * then goes down the rest name by name, reading a directory only where a name does not exist as
 * spelt. Malformed entries are left out of that table and come up only when a drive is missing.
 * The one state kept between calls is the set of drive letters already reported; the environment
 * is read again each time.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

#include "platform/ascii.h"
#include "platform/messages.h"

namespace platform {
namespace {

std::set<char>& reportedDrives() {
  static std::set<char> drives;
  return drives;
}


// `component` may be shorter or longer than the name: the loop stops at the end of `b` before
// reading past it, and the last test refuses a longer `b`. "DATA" against "data.txt" leaves the
// loop at i = 4, where b[4] is '.', so they differ.
bool equalsIgnoreCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0' || upperAscii(a[i]) != upperAscii(b[i])) return false;
  }
  return b[i] == '\0';
}

// lstat does not follow links, so a symbolic link whose target is missing still counts as an
// existing name.
bool existsExactly(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The name in `dir` that matches `component` without regard to ASCII case:
// the first in byte order, or "" when none does.
std::string findCaseInsensitive(const std::string& dir, const std::string& component) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (struct dirent* e = ::readdir(d)) {
    if (equalsIgnoreCase(component, e->d_name)) {
      std::string name = e->d_name;
      // readdir gives names in no fixed order. Keeping the smallest makes the choice repeatable:
      // of "Data" and "DATA", "DATA" is taken.
      if (best.empty() || name < best) best = name;
    }
  }
  ::closedir(d);
  return best;
}

}  // namespace

namespace {

bool wellFormedDriveEntry(const std::string& item) {
  // The size test comes first because it guards both index reads, and it refuses "C=" with nothing
  // after it. The cast is needed as isalpha is undefined for negative char values.
  return item.size() > 2 && item[1] == '=' && std::isalpha(static_cast<unsigned char>(item[0]));
}

// The entries of QUILLORY_DRIVES, as the ";" between them leaves them.
std::vector<std::string> driveEntries() {
  std::vector<std::string> items;
  const std::string table = getEnv("QUILLORY_DRIVES");
  size_t pos = 0;
  for (;;) {
    size_t end = table.find(';', pos);
    if (end == std::string::npos) end = table.size();
    items.push_back(table.substr(pos, end - pos));
    // Ending on the table's size, not on an empty rest, means "C=/a;" gives "C=/a" and "", and an
    // unset variable gives one empty entry. Callers have to pass over empty entries.
    if (end == table.size()) break;
    pos = end + 1;
  }
  return items;
}

// The entries that are not "X=/dir" (empty ones aside).
std::vector<std::string> malformedDriveEntries() {
  std::vector<std::string> bad;
  for (const std::string& item : driveEntries()) {
    if (!item.empty() && !wellFormedDriveEntry(item)) bad.push_back(item);
  }
  return bad;
}

}  // namespace

std::vector<DriveMapping> driveMappings() {
  std::vector<DriveMapping> out;
  for (const std::string& item : driveEntries()) {
    if (!wellFormedDriveEntry(item)) continue;
    char letter = upperAscii(item[0]);
    auto same = [letter](const DriveMapping& m) { return m.letter == letter; };
    // A later entry for a letter replaces the earlier one: "C=/a;c=/b" leaves only C with /b. So
    // the sorted table holds each letter once.
    out.erase(std::remove_if(out.begin(), out.end(), same), out.end());
    out.push_back({letter, item.substr(2)});
  }
  std::sort(out.begin(), out.end(),
            [](const DriveMapping& a, const DriveMapping& b) { return a.letter < b.letter; });
  return out;
}

void warnDrivesWithoutDirectory() {
  for (const std::string& item : driveEntries()) {
    if (!wellFormedDriveEntry(item)) continue;
    const std::string dir = item.substr(2);
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    // "C=/x:D=/mnt": a list separated as PATH is, taken as one directory.
    const bool looksLikeAList = dir.find('=') != std::string::npos;
    writeWarning("QUILLORY_DRIVES entry \"" + item + "\": the directory " + dir + " does not exist" +
                 (looksLikeAList ? " (entries are separated by \";\", as in C=/srv/bbs;D=/mnt/cdrom)" : ""));
  }
}

void warnHomeWithoutDirectory() {
  const std::string dir = getEnv("QUILLORY_HOME");
  if (dir.empty()) return;
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
  // The second stat tells something that exists but is another kind of file from a path that
  // cannot be looked up.
  writeWarning("QUILLORY_HOME: " + dir + (::stat(dir.c_str(), &st) == 0 ? " is no directory" : " does not exist") +
               ": no file set or mask is read from it");
}

bool findDrive(const std::vector<DriveMapping>& maps, char letter, std::string& dir) {
  for (const auto& m : maps) {
    if (m.letter == letter) {
      dir = m.dir;
      return true;
    }
  }
  return false;
}

// With C=/srv and a disk holding /srv/bbs/data, "C:\BBS\DATA\" becomes "C:/BBS/DATA/", then base
// "/srv/" and rest "BBS/DATA/", and in the end "/srv/bbs/data/". A path with neither drive nor
// leading slash has an empty base and stays relative to the current directory.
ResolvedPath resolvePath(const std::string& dosPath) {
  std::string p = dosPath;
  std::replace(p.begin(), p.end(), '\\', '/');

  std::string base;  // the Linux directory the rest is relative to
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    char letter = upperAscii(p[0]);
    std::string dir;
    if (!findDrive(driveMappings(), letter, dir)) {
      // insert() reports true only for a letter not yet in the set, so a loop over many files on
      // an unmapped drive prints this once.
      if (reportedDrives().insert(letter).second) {
        writeMessageLine(std::string("Drive ") + letter + ": is not mapped (set QUILLORY_DRIVES)");
        // A mapping typed wrongly ("C:/path") is why the drive is missing.
        for (const std::string& item : malformedDriveEntries()) {
          writeMessageLine("  QUILLORY_DRIVES entry \"" + item + "\" is not of the form X=/dir");
        }
      }
      return {};
    }
    // Slashes after the drive are dropped, so "C:DATA" and "C:\DATA" both start at the drive's
    // directory: no current directory per drive is kept.
    p = p.substr(2);
    while (!p.empty() && p[0] == '/') p.erase(0, 1);
    base = dir.empty() ? "/" : dir;
    // walk() appends names straight to `base`, so it must end in a slash.
    if (base.back() != '/') base += '/';
  } else if (!p.empty() && p[0] == '/') {
    base = "/";
    while (!p.empty() && p[0] == '/') p.erase(0, 1);
  }

  // Walk the components, matching each one that does not exist exactly
  // (with `match` false, taking each as it is spelt).
  const bool trailingSlash = !p.empty() && p.back() == '/';
  auto walk = [&](bool match) {
    std::string out = base;
    size_t pos = 0;
    while (pos < p.size()) {
      size_t end = p.find('/', pos);
      if (end == std::string::npos) end = p.size();
      std::string comp = p.substr(pos, end - pos);
      pos = end + 1;
      if (comp.empty()) continue;
      std::string candidate = out + comp;
      if (match && comp != "." && comp != ".." && !existsExactly(candidate)) {
        std::string found = findCaseInsensitive(out, comp);
        // When nothing matches, the spelling stays. The names below it are then sought in a
        // directory that cannot be opened, so they keep theirs too.
        if (!found.empty()) candidate = out + found;
      }
      out = candidate;
      // `pos` is one past the slash found, or size + 1 after a last name without one. For "A/B" it
      // is 2 after A, which adds a slash, and 4 after B, which does not.
      if (pos <= p.size()) out += '/';
    }
    if (!out.empty() && out.back() == '/' && !trailingSlash && out != base) out.pop_back();
    // An empty path means the current directory.
    if (out.empty()) out = ".";
    return out;
  };
  // A path that exists as it is spelt has every component spelt so: one
  // look-up instead of one per component (a run opens thousands).
  std::string spelt = walk(false);
  if (existsExactly(spelt)) return {true, spelt};
  return {true, walk(true)};
}

std::string getEnv(const char* name) {
  const char* v = std::getenv(name);
  // Building a std::string from a null pointer is undefined, hence the test. Callers cannot tell
  // an unset variable from an empty one.
  return v ? std::string(v) : std::string();
}

const char kBuildTreeMarker[] = "quillory-build-tree";

namespace {

// $XDG_CONFIG_HOME (only an absolute one counts), else ~/.config.
std::string configHome() {
  std::string dir = getEnv("XDG_CONFIG_HOME");
  if (!dir.empty() && dir[0] == '/') return dir;
  std::string home = getEnv("HOME");
  if (home.empty()) {
    // Without HOME, the user's entry in the password database gives the home directory.
    if (const struct passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir ? pw->pw_dir : "";
  }
  if (home.empty()) return ".";
  return home + "/.config";
}

}  // namespace

std::string findProgramDir() {
  std::string dir = getEnv("QUILLORY_HOME");
  if (dir.empty()) {
    char buf[4096];
    // readlink adds no terminating zero, so one byte of the buffer is kept for it.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
      buf[n] = '\0';
      std::string exe = buf;
      std::string exeDir = exe.substr(0, exe.rfind('/') + 1);
      if (existsExactly(exeDir + kBuildTreeMarker)) dir = exeDir;
    }
    if (dir.empty()) dir = configHome() + "/quillory";
  }
  // `dir` cannot be empty here, as the fallback ends in "/quillory", so back() has a character to
  // read.
  if (dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir;
}

bool isLinuxDirectory(const std::string& linuxPath) {
  struct stat st {};
  return ::stat(linuxPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeSiteDirectory(const std::string& linuxPath) {
  if (::mkdir(linuxPath.c_str(), 0777) != 0 && errno != EEXIST) return false;
  // EEXIST is also given when a plain file has the name, so the kind is checked afterwards.
  return isLinuxDirectory(linuxPath);
}

bool makeDirectories(const std::string& dir) {
  std::string path;
  size_t pos = 0;
  while (pos < dir.size()) {
    size_t end = dir.find('/', pos + 1);
    if (end == std::string::npos) end = dir.size();
    // Each pass takes a longer prefix: "/a/b" gives "/a", then "/a/b". Directories already there
    // keep their mode.
    path = dir.substr(0, end);
    pos = end;
    if (path.empty() || path == "/") continue;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) continue;
    // EEXIST is no failure: another process may have made the directory since the stat above.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void addTrailingSeparator(std::string& path) {
  if (path.empty()) return;
  char last = path.back();
  if (last != '/' && last != '\\' && last != ':') path += '/';
}

std::string namePart(const std::string& path) {
  // A path ending in a separator gives "": "C:\BBS\" has no name part, "C:\BBS\A.TXT" gives
  // "A.TXT".
  size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

void resetDriveWarnings() { reportedDrives().clear(); }

}  // namespace platform
