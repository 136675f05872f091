#include "platform/paths.h"

#include <dirent.h>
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


bool equalsIgnoreCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0' || upperAscii(a[i]) != upperAscii(b[i])) return false;
  }
  return b[i] == '\0';
}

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
      if (best.empty() || name < best) best = name;
    }
  }
  ::closedir(d);
  return best;
}

}  // namespace

std::vector<DriveMapping> driveMappings() {
  std::vector<DriveMapping> out;
  std::string table = getEnv("QUILLORY_DRIVES");
  size_t pos = 0;
  while (pos <= table.size()) {
    size_t end = table.find(';', pos);
    if (end == std::string::npos) end = table.size();
    std::string item = table.substr(pos, end - pos);
    pos = end + 1;
    size_t eq = item.find('=');
    if (eq == 1 && std::isalpha(static_cast<unsigned char>(item[0])) && item.size() > 2) {
      char letter = upperAscii(item[0]);
      auto same = [letter](const DriveMapping& m) { return m.letter == letter; };
      out.erase(std::remove_if(out.begin(), out.end(), same), out.end());
      out.push_back({letter, item.substr(2)});
    }
    if (end == table.size()) break;
  }
  std::sort(out.begin(), out.end(),
            [](const DriveMapping& a, const DriveMapping& b) { return a.letter < b.letter; });
  return out;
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

ResolvedPath resolvePath(const std::string& dosPath) {
  std::string p = dosPath;
  std::replace(p.begin(), p.end(), '\\', '/');

  std::string base;  // the Linux directory the rest is relative to
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    char letter = upperAscii(p[0]);
    std::string dir;
    if (!findDrive(driveMappings(), letter, dir)) {
      if (reportedDrives().insert(letter).second) {
        writeMessageLine(std::string("Drive ") + letter + ": is not mapped (set QUILLORY_DRIVES)");
      }
      return {};
    }
    p = p.substr(2);
    while (!p.empty() && p[0] == '/') p.erase(0, 1);
    base = dir.empty() ? "/" : dir;
    if (base.back() != '/') base += '/';
  } else if (!p.empty() && p[0] == '/') {
    base = "/";
    while (!p.empty() && p[0] == '/') p.erase(0, 1);
  }

  // Walk the components, matching each one that does not exist exactly.
  std::string out = base;
  size_t pos = 0;
  bool trailingSlash = !p.empty() && p.back() == '/';
  bool first = true;
  while (pos < p.size()) {
    size_t end = p.find('/', pos);
    if (end == std::string::npos) end = p.size();
    std::string comp = p.substr(pos, end - pos);
    pos = end + 1;
    if (comp.empty()) continue;
    std::string candidate = out + comp;
    if (comp != "." && comp != ".." && !existsExactly(candidate)) {
      std::string match = findCaseInsensitive(out, comp);
      if (!match.empty()) candidate = out + match;
    }
    out = candidate;
    if (pos <= p.size()) out += '/';
    first = false;
  }
  (void)first;
  if (!out.empty() && out.back() == '/' && !trailingSlash && out != base) out.pop_back();
  if (out.empty()) out = ".";
  return {true, out};
}

std::string getEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string findProgramDir() {
  std::string dir = getEnv("QUILLORY_HOME");
  if (dir.empty()) {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
      buf[n] = '\0';
      dir = buf;
      size_t slash = dir.rfind('/');
      dir = (slash == std::string::npos) ? std::string("./") : dir.substr(0, slash + 1);
    } else {
      dir = "./";
    }
  }
  if (dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir;
}

void addTrailingSeparator(std::string& path) {
  if (path.empty()) return;
  char last = path.back();
  if (last != '/' && last != '\\' && last != ':') path += '/';
}

std::string namePart(const std::string& path) {
  size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

void resetDriveWarnings() { reportedDrives().clear(); }

}  // namespace platform
