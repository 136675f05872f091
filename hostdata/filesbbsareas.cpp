/*
 * Builds the list of areas from either a directory tree or an areas file. readFilesBbsAreas clears
 * the caller's vector, decides from the path which of the two it has, and hands over to
 * areasOfDirectory or areasOfFile; both append to the same vector and fill in the failure text
 * when they return false. The areas file is taken apart line by line with areasFileWords. Sorting
 * by name comes last, because the tree's areas may be renamed after they are collected.
 */
#include "hostdata/filesbbsareas.h"

#include <algorithm>
#include <map>

#include "platform/cp437.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "store/text.h"
#include "store/textfile.h"

namespace hostdata {
namespace {

constexpr size_t kAreaName = 8;
constexpr size_t kTitle = 40;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A Linux name as code page 437 text (titles are shown as the host's are).
std::string asCp437(std::string text) {
  // Plain ASCII and text that is not valid UTF-8 pass through unchanged, the latter being taken as
  // code page 437 already.
  bool multiByte = false;
  if (platform::isUtf8Line(text, SIZE_MAX, multiByte) && multiByte) platform::utf8LineToCp437(text, false);
  return text;
}

std::string withSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir;
}

// The listing's own result is not used: a directory whose listing fails before the name is met
// counts as one without a catalogue and is passed over.
bool holdsFilesBbs(const std::string& dir) {
  bool found = false;
  int sysError = 0;
  platform::forEachDirectoryEntry(
      dir,
      [&](std::string_view name, platform::EntryKind kind) {
        // 9 is the length of "FILES.BBS", so other names are dropped before a copy is upper-cased.
        if (kind != platform::EntryKind::regularFile || name.size() != 9) return;
        found = found || store::upperCase(std::string(name)) == "FILES.BBS";
      },
      sysError);
  return found;
}

// The directories directly inside `root` that hold a FILES.BBS.
bool areasOfDirectory(const std::string& root, std::vector<FileArea>& areas, std::string& failure) {
  std::vector<std::string> dirs;
  int sysError = 0;
  const bool ok = platform::forEachDirectoryEntry(
      root,
      [&](std::string_view name, platform::EntryKind kind) {
        if (kind == platform::EntryKind::directory) dirs.emplace_back(name);
      },
      sysError);
  if (!ok) {
    failure = platform::failureReason(root, platform::dosErrorFromErrno(sysError, platform::IoOp::Open), sysError);
    return false;
  }
  // The listing comes in no set order; sorting makes the numbers of the short forms below the same
  // from run to run.
  std::sort(dirs.begin(), dirs.end());
  std::map<std::string, std::vector<size_t>> byName;
  for (const std::string& d : dirs) {
    const std::string dir = withSlash(root) + d;
    if (!holdsFilesBbs(dir)) continue;
    FileArea a;
    a.kind = AreaKind::FilesBbs;
    // Converted before it is cut, so that the limit counts characters: an accented letter may take
    // two bytes in UTF-8 but one in code page 437.
    a.name = store::upperCase(asCp437(d)).substr(0, kAreaName);
    a.title = asCp437(d).substr(0, kTitle);
    // The path keeps the directory's name as Linux spells it, since the converted or shortened
    // name would not open it.
    a.dbPath = withSlash(dir);
    // Places are kept as indexes because the vector may move its elements as it grows.
    byName[a.name].push_back(areas.size());
    areas.push_back(std::move(a));
  }
  // A name two directories would share: each takes the DOS short form, in
  // the order of the directories' names.
  std::string shared;
  for (const auto& [name, places] : byName) {
    if (places.size() < 2) continue;
    for (size_t k = 0; k < places.size(); ++k) {
      // "Downloads1" and "Downloads2" are both cut to DOWNLOAD and become DOWNLO~1 and DOWNLO~2.
      // From the tenth on, the number has two digits and the result would be 9 characters, so the
      // next line keeps only 5 of the name: DOWNL~10.
      std::string shortName = name.substr(0, std::min<size_t>(name.size(), 6)) + "~" + std::to_string(k + 1);
      if (shortName.size() > kAreaName) shortName = name.substr(0, kAreaName - 1 - std::to_string(k + 1).size()) + "~" + std::to_string(k + 1);
      FileArea& a = areas[places[k]];
      shared += (shared.empty() ? "" : ", ") + a.title + " as " + shortName;
      a.name = shortName;
    }
  }
  if (!shared.empty()) {
    platform::writeWarning("directories of " + root + " share area names and are listed by their short forms: " + shared);
  }
  return true;
}

bool areasOfFile(const std::string& path, std::vector<FileArea>& areas, std::string& failure) {
  const size_t slash = path.rfind('/');
  // Keeps the trailing slash; with no slash in the path it is empty, and relative directories then
  // start from the current directory.
  const std::string base = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  int lineNo = 0;
  platform::DosFile failed;
  const int code = store::forEachTextLine(
      path, store::CtrlZ::EndsTheFile,
      [&](const std::string& line) {
        ++lineNo;
        const std::vector<std::string> words = areasFileWords(line);
        if (words.empty()) return true;
        if (words.size() < 2) {
          platform::writeWarning(path + " line " + std::to_string(lineNo) + ": an area needs a name and a directory");
          // Returning true goes on to the next line, so one bad line costs only its own area.
          return true;
        }
        FileArea a;
        a.kind = AreaKind::FilesBbs;
        a.name = store::upperCase(words[0]);
        if (a.name.size() > kAreaName) {
          platform::writeWarning(path + " line " + std::to_string(lineNo) + ": the area name " + a.name +
                                 " is cut to 8 characters");
          a.name.resize(kAreaName);
        }
        a.dbPath = withSlash(!words[1].empty() && words[1][0] == '/' ? words[1] : base + words[1]);
        std::string title = words.size() > 2 ? words[2] : std::string();
        if (title.empty()) {
          // Trailing slashes go first, or the last component would be empty: "/files/games/" gives
          // the title "games".
          std::string dir = words[1];
          while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
          const size_t s = dir.rfind('/');
          title = s == std::string::npos ? dir : dir.substr(s + 1);
        }
        a.title = title.substr(0, kTitle);
        areas.push_back(std::move(a));
        return true;
      },
      store::TextSource::Sysop, &failed);
  if (code != 0) {
    // The reader may fail before it has a Linux path to report; the path as given then stands in.
    failure = platform::failureReason(failed.linuxPath.empty() ? path : failed.linuxPath, code, failed.sysError);
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> areasFileWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  // Only the first character that is not blank marks a comment; a "#" or ";" further on is
  // ordinary text.
  if (i >= line.size() || line[i] == '#' || line[i] == ';') return words;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i >= line.size()) break;
    // Tested before the quote handling, so quotes in a title stay part of it.
    if (words.size() == 2) {
      // The title: the rest of the line as it is spelt.
      std::string title = line.substr(i);
      while (!title.empty() && (isBlank(title.back()) || title.back() == '\r')) title.pop_back();
      words.push_back(std::move(title));
      break;
    }
    std::string word;
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      // A quote that is never closed takes the rest of the line.
      const size_t end = close == std::string::npos ? line.size() : close;
      word = line.substr(i + 1, end - i - 1);
      i = close == std::string::npos ? line.size() : close + 1;
    } else {
      while (i < line.size() && !isBlank(line[i])) word.push_back(line[i++]);
    }
    words.push_back(std::move(word));
  }
  return words;
}

bool readFilesBbsAreas(const std::string& path, std::vector<FileArea>& areas, std::string& failure) {
  areas.clear();
  bool ok = false;
  const size_t slash = path.rfind('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // Tested before the name, so a directory that is itself called FILES.BBS is still read as a
  // tree.
  if (platform::isLinuxDirectory(path)) {
    ok = areasOfDirectory(path, areas, failure);
  } else if (store::upperCase(name) == "FILES.BBS") {
    // A catalogue read as an areas file would make an area of every word
    // of it: the sysop meant the tree it is part of.
    failure = path + ": a FILES.BBS catalogue, not an areas file (give the directory that holds its directory, or an "
                     "areas file)";
  } else {
    ok = areasOfFile(path, areas, failure);
  }
  // Name order, as the host's FILEDIR.SL2 gives its areas.
  std::stable_sort(areas.begin(), areas.end(), [](const FileArea& a, const FileArea& b) { return a.name < b.name; });
  return ok;
}

}  // namespace hostdata
