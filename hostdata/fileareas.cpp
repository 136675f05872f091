/*
 * Loads the host's file areas into the shared areaList and derives from it the lists a listing
 * pass works on. readAreas opens FILEDIR.SL2, walks its name tree and decodes each record it
 * reaches, then closes the file; if the file cannot be opened, the run stops. Selection by a text
 * file hands out copies, so a later refresh from a database header changes the pass's own vector
 * and not areaList.
 */
#include "hostdata/fileareas.h"

#include <cstring>

#include "hostdata/areadb.h"
#include "hostdata/hostconfig.h"
#include "hostdata/recordwalk.h"
#include "hostdata/sharedfile.h"
#include "platform/codes.h"
#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "store/textfile.h"
#include "store/text.h"

namespace hostdata {

std::vector<FileArea> areaList;
SharedFile fileDirFile;

namespace {

// The attribute set is the last field decoded: 4 bytes at offset 110 end at 114.
constexpr size_t kFileDirFields = 114;  // bytes of a FILEDIR.SL2 record that are read

void closeFileDir() { closeShared(fileDirFile); }

std::string cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// Upper-cased and stripped of spaces at both ends, so "  games " gives "GAMES"; a line of spaces
// alone gives an empty name, which the caller skips.
std::string listLineName(std::string line) {
  line = store::upperCase(std::move(line));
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
  // The walk appends, so a second call without this would list every area twice.
  freeAreaList();
  platform::addStopHandler(closeFileDir);
  fileDirFile.path = hostConfig.dataPath + "FILEDIR.SL2";
  if (!openShared(fileDirFile)) {
    // No area list, no listing: the run stops and the previous listing
    // stays (a refused lock has given its LOCK Error line already).
    if (fileDirFile.openError != platform::kDosLockViolation) {
      const platform::DosFile& f = fileDirFile.file;
      const std::string detail = fileDirFile.openError == platform::kDosReadPastEnd
                                     ? "  " + (f.linuxPath.empty() ? f.path : f.linuxPath) + ": its header is damaged"
                                     : detailOf(f, fileDirFile.openError);
      reportFileError(fileDirFile.path, FileOperation::Read, fileDirFile.openError, detail);
    }
    platform::stopProgram(platform::kExitHostFileFailure);
  }
  uint8_t owner[12] = {};
  readAt(fileDirFile, owner, 12, sizeof owner);
  int32_t root = readLe32s(owner);
  if (root != 0) {
    walkTreeInOrder(fileDirFile, root, kFileDirFields,
                    [](const uint8_t* record) { areaList.push_back(decodeFileArea(record)); });
  }
  // A damaged tree (a root of 0, a changed link) lists fewer areas than the
  // file holds: the list stays what the tree gives, and the sysop is told.
  const int64_t reached = static_cast<int64_t>(areaList.size());
  // Records are counted only when the tree gave fewer areas than the file has records, and while
  // the file is still open. Fewer alone is no damage: with 10 records, 8 of them named and 8
  // reached, nothing is said.
  const int64_t held = reached < recordCount(fileDirFile) ? namedRecordsNotIn(fileDirFile, nullptr) : 0;
  if (held > reached) {
    platform::writeWarning("the name tree of " + platform::failurePlace(fileDirFile.file) + " reaches " +
                           std::to_string(reached) + " of the " + std::to_string(held) +
                           " area records it holds: the other areas are not listed");
  }
  closeShared(fileDirFile);
}

void freeAreaList() {
  areaList.clear();
  // clear() alone keeps the capacity; this asks for the memory back.
  areaList.shrink_to_fit();
}

std::vector<FileArea> areasInListOrder(const std::vector<FileArea>& all, const std::string& path, bool sysopFile) {
  std::vector<FileArea> selected;
  // Line by line: a list of any size costs no more memory than its areas.
  int code = store::forEachTextLine(
      path, store::CtrlZ::EndsTheFile,
      [&](const std::string& raw) {
        std::string name = listLineName(raw);
        if (name.empty() || name[0] == '#') return true;
        for (const FileArea& a : all) {
          // The match is exact against the name as stored, and the first area of that name is
          // taken.
          if (a.name == name) {
            selected.push_back(a);
            break;
          }
        }
        return true;
      },
      sysopFile ? store::TextSource::Sysop : store::TextSource::AsStored);
  // A failed read drops even the areas already selected, so the caller gets the full list and not
  // a partial one.
  if (code != 0 || selected.empty()) return all;
  return selected;
}

FileArea* findArea(std::vector<FileArea>& areas, const std::string& name) {
  // Searched from the back, so among duplicates the last wins. The pointer is into the vector and
  // is good only until that reallocates.
  for (auto it = areas.rbegin(); it != areas.rend(); ++it) {
    if (it->name == name) return &*it;
  }
  return nullptr;
}

void refreshAreaFromHeader(std::vector<FileArea>& areas, const std::string& name, const AreaDbHeader& header) {
  FileArea* a = findArea(areas, name);
  if (!a) return;
  // Keeps the title within the 40 characters FileArea allows; name, path and kind stay as they
  // were.
  a->title = cut(header.title, 40);
  a->accessLevel = header.accessLevel;
  a->attributes = header.attributes;
}

}  // namespace hostdata
