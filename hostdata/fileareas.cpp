#include "hostdata/fileareas.h"

#include <cstring>

#include "hostdata/areadb.h"
#include "hostdata/hostconfig.h"
#include "hostdata/recordwalk.h"
#include "hostdata/sharedfile.h"
#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/files.h"

namespace hostdata {

std::vector<FileArea> areaList;
SharedFile fileDirFile;

namespace {

constexpr size_t kFileDirFields = 114;  // bytes of a FILEDIR.SL2 record that are read
constexpr size_t kListLineLimit = 255;

void closeFileDir() { closeShared(fileDirFile); }

std::string cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// The lines of a text file, as a line-by-line read gives them: ended by
// CR LF, LF or CR, each cut to 255 characters, and the file ending at the
// first Ctrl-Z. A file the sysop wrote may be UTF-8 (platform::linesToCp437).
// False when the file cannot be opened.
bool readTextLines(const std::string& path, std::vector<std::string>& lines, bool sysopFile) {
  const size_t limit = sysopFile ? kListLineLimit * 3 + 3 : kListLineLimit;
  platform::DosFile f;
  if (platform::openExisting(f, path) != 0) return false;
  std::string line;
  bool lineOpen = false;
  bool afterCr = false;
  bool done = false;
  char chunk[8192];
  while (!done) {
    size_t got = 0;
    if (int code = platform::readBytes(f, chunk, sizeof chunk, got)) {
      platform::closeFile(f);
      platform::runtimeError(code, "reading " + path);
    }
    if (got == 0) break;
    for (size_t i = 0; i < got && !done; ++i) {
      char c = chunk[i];
      if (c == 26) {
        done = true;
      } else if (c == '\n' && afterCr) {
        afterCr = false;
      } else if (c == '\r' || c == '\n') {
        lines.push_back(line);
        line.clear();
        lineOpen = false;
        afterCr = c == '\r';
      } else {
        afterCr = false;
        lineOpen = true;
        if (line.size() < limit) line.push_back(c);
      }
    }
  }
  if (lineOpen) lines.push_back(line);
  platform::closeFile(f);
  if (sysopFile) platform::warnUnmappedCharacters(path, platform::linesToCp437(lines, kListLineLimit, limit));
  return true;
}

std::string listLineName(std::string line) {
  for (char& c : line) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  size_t end = line.find_last_not_of(' ');
  return line.substr(start, end - start + 1);
}

}  // namespace

FileArea decodeFileArea(const uint8_t* record) {
  FileArea a;
  a.name = readPString(record + 17, 8);
  a.dbPath = cut(readPString(record + 26, 40), 60);
  a.title = readPString(record + 67, 40);
  a.accessLevel = readLe16(record + 108);
  std::memcpy(a.attributes.bits, record + 110, 4);
  return a;
}

void readAreas() {
  freeAreaList();
  platform::addStopHandler(closeFileDir);
  fileDirFile.path = hostConfig.dataPath + "FILEDIR.SL2";
  if (!openShared(fileDirFile)) return;
  uint8_t owner[12] = {};
  readAt(fileDirFile, owner, 12, sizeof owner);
  int32_t root = readLe32s(owner);
  if (root != 0) {
    walkTreeInOrder(fileDirFile, root, kFileDirFields,
                    [](const uint8_t* record) { areaList.push_back(decodeFileArea(record)); });
  }
  closeShared(fileDirFile);
}

void freeAreaList() {
  areaList.clear();
  areaList.shrink_to_fit();
}

std::vector<FileArea> areasInListOrder(const std::vector<FileArea>& all, const std::string& path, bool sysopFile) {
  std::vector<std::string> lines;
  if (!readTextLines(path, lines, sysopFile)) return all;
  std::vector<FileArea> selected;
  for (const std::string& raw : lines) {
    std::string name = listLineName(raw);
    if (name.empty() || name[0] == '#') continue;
    for (const FileArea& a : all) {
      if (a.name == name) {
        selected.push_back(a);
        break;
      }
    }
  }
  if (selected.empty()) return all;
  return selected;
}

FileArea* findArea(std::vector<FileArea>& areas, const std::string& name) {
  for (auto it = areas.rbegin(); it != areas.rend(); ++it) {
    if (it->name == name) return &*it;
  }
  return nullptr;
}

void refreshAreaFromHeader(std::vector<FileArea>& areas, const std::string& name, const AreaDbHeader& header) {
  FileArea* a = findArea(areas, name);
  if (!a) return;
  a->title = cut(header.title, 40);
  a->accessLevel = header.accessLevel;
  a->attributes = header.attributes;
}

}  // namespace hostdata
