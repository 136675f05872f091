#include "settings/settings.h"

#include <cstring>

#include "platform/exit.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "store/textutil.h"

namespace settings {

FileSetConfig live;
ProgramDirs dirs;

namespace {

std::string whereAndWhy(const platform::DosFile& f, int code) {
  const std::string place = platform::failurePlace(f);
  return place + ": " + platform::failureReason(place, code, f.sysError);
}

}  // namespace

void resetFileSetConfig() {
  std::memset(static_cast<void*>(&live), 0, sizeof live);
  live.fileSetName = "Quillory";
  live.maxAccess = 255;
  for (unsigned m = 1; m <= 24; ++m) live.allowedAttributes.add(m);
  for (unsigned c = 33; c <= 127; ++c) live.wrapCharSet.add(c);
  live.underlineChar = 196;
  live.showEmptyDirs = 1;
  live.showStatus = 1;
  live.showSizes = 1;
  live.showDownloads = 1;
  live.showDates = 1;
  live.autoDescColumn = 1;
  live.newestDate.set(hostdata::dates.today);
  live.oldestDate.set({1970, 1, 1, 4});
}

std::string fileSetNameFrom(const std::string& text) {
  std::string name = store::upperCase(text);
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  if (name.size() > 8) name.resize(8);
  return name;
}

FileSetLoad loadFileSet(int argc, char** argv) {
  FileSetLoad result;
  for (int i = 1; i < argc; ++i) {
    std::string p = store::upperCase(argv[i]);
    if (p.size() >= 3 && (p.compare(0, 3, "/N:") == 0 || p.compare(0, 3, "-N:") == 0)) {
      live.fileSetName = fileSetNameFrom(p.substr(3));
      result.namedBy = argv[i];
    }
  }
  live.configFileName = live.fileSetName.str() + ".CFG";

  platform::DosFile f;
  std::string path = dirs.programDir + live.configFileName.str();
  result.openCode = platform::openExisting(f, path);
  if (result.openCode != 0) {  // no such file set: defaults stay
    result.where = platform::failurePlace(f);
    result.failure = whereAndWhy(f, result.openCode);
    return result;
  }
  FileSetConfig loaded;
  size_t got = 0;
  int code = platform::readBytes(f, &loaded, sizeof loaded, got);
  if (code == 0 && got < sizeof loaded) code = 100;
  if (code != 0) {
    platform::closeFile(f);
    platform::runtimeError(code, "reading " + path, f);
  }
  code = platform::closeFile(f);
  if (code != 0) platform::runtimeError(code, "closing " + path, f);
  std::memcpy(&live, &loaded, sizeof live);
  live.newestDate.set(hostdata::dates.today);
  result.loaded = true;
  return result;
}

bool readFileSet(const std::string& path, FileSetConfig& record) {
  platform::DosFile f;
  if (platform::openExisting(f, path) != 0) return false;
  FileSetConfig loaded;
  size_t got = 0;
  int code = platform::readBytes(f, &loaded, sizeof loaded, got);
  platform::closeFile(f);
  if (code != 0 || got < sizeof loaded) return false;
  std::memcpy(&record, &loaded, sizeof record);
  return true;
}

bool saveFileSet(const FileSetConfig& record, std::string* whyNot) {
  FileSetConfig copy;
  std::memcpy(&copy, &record, sizeof copy);
  std::string path = dirs.programDir + copy.configFileName.str();
  if (!store::fileExists(path)) {
    std::string base = copy.fileSetName.str();
    copy.dirMaskName = base + ".MSK";
    copy.headerMaskName = base + ".HDR";
    copy.footnoteMaskName = base + ".FTN";
    copy.dizMaskName = base + ".DIZ";
  }
  platform::DosFile f;
  int code = platform::createFile(f, path);
  if (code == 0) {
    code = platform::writeBytes(f, &copy, sizeof copy);
    int closeCode = platform::closeFile(f);
    if (code == 0) code = closeCode;
  }
  if (code != 0 && whyNot) *whyNot = whereAndWhy(f, code);
  return code == 0;
}

void saveFileSetAs(FileSetConfig& record, const std::string& name, bool cancelled) {
  std::string n = name;
  size_t lead = 0;
  while (lead < n.size() && n[lead] == ' ') ++lead;
  n = platform::namePart(n.substr(lead));
  size_t dot = n.find('.');
  if (dot != std::string::npos) n.resize(dot);
  if (!n.empty()) record.fileSetName = n;
  if (cancelled) return;
  record.configFileName = record.fileSetName.str() + ".CFG";
  saveFileSet(record);
}

}  // namespace settings
