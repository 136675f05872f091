/*
 * Loads and saves the settings record as a raw memory image in the program directory, and reduces
 * typed or stored text to a name such a file may carry. loadFileSet needs the defaults in `live`
 * and the directory in `dirs` beforehand. Reads land in a scratch record that is copied over only
 * when complete; saves run from saveFileSetAs through saveFileSet, which checks the name, to
 * writeFileSet. Paths too long for the record stay whole in `runPaths`.
 */
#include "settings/settings.h"

#include <cstring>

#include "platform/codes.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/replacefile.h"
#include "store/diskfiles.h"
#include "store/text.h"

namespace settings {

FileSetConfig live;
ProgramDirs dirs;

namespace {

// A file set read whole. `opened` false: no such file (or no access), with
// the open's DOS code; else the DOS codes of the read (100 when the file is
// shorter than the record) and of the close. `file` tells where and why.
struct RecordRead {
  bool opened = false;
  int openCode = 0;
  int readCode = 0;
  int closeCode = 0;
  int64_t size = 0;
  // Still needed after the close: callers take the place and system error of a failure from it.
  platform::DosFile file;
};

// After a failed open the read and close codes stay 0, so `opened` must be tested before them.
RecordRead readRecord(const std::string& path, FileSetConfig& record) {
  RecordRead r;
  platform::DosFile& f = r.file;
  r.openCode = platform::openExisting(f, path);
  if (r.openCode != 0) return r;
  r.opened = true;
  // The size is only reported, so failing to get it does not fail the load.
  if (platform::fileLength(f, r.size) != 0) r.size = 0;
  size_t got = 0;
  r.readCode = platform::readBytes(f, &record, sizeof record, got);
  // A short file is no error to the read itself: 400 bytes with code 0 become code 100 here.
  if (r.readCode == 0 && got < sizeof record) r.readCode = platform::kDosReadPastEnd;
  r.closeCode = platform::closeFile(f);
  return r;
}

std::string whyNotRead(const RecordRead& r) {
  const std::string place = platform::failurePlace(r.file);
  if (r.opened && r.readCode == platform::kDosReadPastEnd) return place + ": shorter than a file set (465 bytes)";
  const int code = r.opened ? r.readCode : r.openCode;
  return place + ": " + platform::failureReason(place, code, r.file.sysError);
}

// A name to write a settings file under: a plain name of programDir, and
// no wildcard ("*.CFG" would be taken for every set by a DOS search).
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name[0] != '.' && name.find_first_of("/\\:*?") == std::string::npos;
}

}  // namespace

void resetFileSetConfig() {
  // Fields not set below rely on these zeros, such as sortType (Alpha-Sort) and dateFormat (USA).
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
  // 1 January 1970 was a Thursday: 4, counting from Sunday as 0.
  live.oldestDate.set({1970, 1, 1, 4});
}

// The directory part goes before the search for a dot, so "../sets/monthly.cfg" gives "monthly";
// the other way round its leading dots would leave nothing. Wildcards pass through and are refused
// by isPlainFileName when saving.
std::string fileSetNamePart(const std::string& text, size_t most) {
  std::string name = text;
  const size_t lead = name.find_first_not_of(' ');
  name.erase(0, lead == std::string::npos ? name.size() : lead);
  const size_t cut = name.find_last_of("/\\:");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  if (name.size() > most) name.resize(most);
  return name;
}

std::string fileSetNameFrom(const std::string& text) { return fileSetNamePart(store::upperCase(text)); }

// `was` is written only on a change. A stored "../A.B" becomes "A"; an empty name with the
// fallback "MONTHLY.CFG" becomes "MONTHLY".
bool cleanStoredFileSetName(FileSetConfig& record, const std::string& fallback, std::string& was) {
  const std::string stored = record.fileSetName.str();
  std::string clean = fileSetNamePart(stored);
  if (clean.empty()) clean = fileSetNamePart(fallback);
  if (clean == stored) return false;
  was = stored;
  record.fileSetName = clean;
  return true;
}

FileSetLoad loadFileSet(int argc, char** argv) {
  FileSetLoad result;
  for (int i = 1; i < argc; ++i) {
    std::string p = store::upperCase(argv[i]);
    if (p.size() >= 3 && (p.compare(0, 3, "/N:") == 0 || p.compare(0, 3, "-N:") == 0)) {
      // A parameter that names no set ("-N:", "-N:.") leaves the name.
      const std::string name = fileSetNameFrom(p.substr(3));
      if (name.empty()) continue;
      live.fileSetName = name;
      result.namedBy = argv[i];
    }
  }
  // Eight characters plus ".CFG" just fill the 12-character field, so the extension is not cut.
  live.configFileName = live.fileSetName.str() + ".CFG";

  std::string path = dirs.programDir + live.configFileName.str();
  FileSetConfig loaded;
  RecordRead r = readRecord(path, loaded);
  if (!r.opened) {  // no such file set: defaults stay
    result.openCode = r.openCode;
    result.notRegular = r.file.sysError < 0;
    result.where = platform::failurePlace(r.file);
    result.failure = result.where + ": " + platform::failureReason(result.where, r.openCode, r.file.sysError);
    return result;
  }
  // A set that is there but unreadable must stop the run here; going on would copy an incomplete
  // record over the defaults.
  if (r.readCode != 0) platform::runtimeError(r.readCode, "reading " + path, r.file);
  if (r.closeCode != 0) platform::runtimeError(r.closeCode, "closing " + path, r.file);
  std::memcpy(&live, &loaded, sizeof live);
  // The newest date in the file may be from an earlier day, so today's replaces it; oldestDate
  // stays as stored.
  live.newestDate.set(hostdata::dates.today);
  result.loaded = true;
  result.size = r.size;
  result.where = platform::failurePlace(r.file);
  std::string was;
  if (cleanStoredFileSetName(live, live.configFileName.str(), was)) result.storedName = was;
  return result;
}

// Unlike loadFileSet, this reports a failed read instead of ending the run, and leaves names and
// dates as stored. `record` is untouched on failure.
bool readFileSet(const std::string& path, FileSetConfig& record, std::string* whyNot) {
  FileSetConfig loaded;
  RecordRead r = readRecord(path, loaded);
  if (!r.opened || r.readCode != 0) {
    if (whyNot) *whyNot = whyNotRead(r);
    return false;
  }
  std::memcpy(&record, &loaded, sizeof record);
  return true;
}

RunPaths runPaths;
EditedLists editedLists;

void assignPath(PString<78>& field, std::string& whole, const std::string& value) {
  field = value;
  whole = value;
}

std::string pathOf(const PString<78>& field, const std::string& whole) {
  const std::string stored = field.str();
  constexpr size_t kField = 78;
  // A 100-character path is returned whole while the field holds its first 78 characters; once the
  // field is changed to "OUT.TXT", the field wins.
  const bool cutFromWhole = stored.size() == kField && whole.size() > kField && whole.compare(0, kField, stored) == 0;
  return cutFromWhole ? whole : stored;
}

std::string outputPath() { return pathOf(live.outputFileName, runPaths.outputFileName); }
std::string includeListPath() { return pathOf(live.includeListName, runPaths.includeListName); }
std::string excludeListPath() { return pathOf(live.excludeListName, runPaths.excludeListName); }

namespace {
// A save keeps what fits the record's field; it says so when a path of the
// run had to be cut.
void warnOfCutPath(const char* what, const PString<78>& field, const std::string& whole, const std::string& file) {
  // pathOf gives more than the field holds only when it chose the whole path, which is when the
  // record loses characters.
  if (pathOf(field, whole).size() > field.str().size()) {
    platform::writeWarning(std::string(what) + " was cut to 78 characters in " + file + ": " + whole);
  }
}
}  // namespace

bool writeFileSet(const std::string& path, const FileSetConfig& record, std::string* whyNot) {
  return platform::replaceFileContents(path, &record, sizeof record, whyNot) == 0;
}

bool saveFileSet(const FileSetConfig& record, std::string* whyNot) {
  const std::string file = record.configFileName.str();
  if (!isPlainFileName(file)) {
    // Never outside programDir, never a hidden file in it.
    if (whyNot) *whyNot = "\"" + file + "\" is no file-set name";
    return false;
  }
  warnOfCutPath("the output file name", record.outputFileName, runPaths.outputFileName, file);
  warnOfCutPath("the include list name", record.includeListName, runPaths.includeListName, file);
  warnOfCutPath("the exclude list name", record.excludeListName, runPaths.excludeListName, file);
  FileSetConfig copy;
  std::memcpy(&copy, &record, sizeof copy);
  std::string path = dirs.programDir + file;
  // Only a new set has its mask names derived: "MONTHLY" gives "MONTHLY.MSK". An existing one is
  // written with the names in the record, so masks chosen for it survive.
  if (!store::fileExists(path)) {
    std::string base = copy.fileSetName.str();
    copy.dirMaskName = base + ".MSK";
    copy.headerMaskName = base + ".HDR";
    copy.footnoteMaskName = base + ".FTN";
    copy.dizMaskName = base + ".DIZ";
  }
  return writeFileSet(path, copy, whyNot);
}

std::vector<NamedMask> masksOfSet(const FileSetConfig& record) {
  std::vector<NamedMask> masks{{"directory mask", record.dirMaskName.str()},
                               {"list header mask", record.headerMaskName.str()},
                               {"footnote mask", record.footnoteMaskName.str()},
                               {"FILE_ID.DIZ mask", record.dizMaskName.str()}};
  for (NamedMask& m : masks) {
    // Without the empty test, programDir alone would be looked up, and an unnamed mask would seem
    // to exist.
    m.exists = !m.name.empty() && platform::pathKind(dirs.programDir + m.name) != platform::PathKind::missing;
  }
  return masks;
}

// A typed "sets/monthly.cfg" is saved as "monthly.CFG"; an empty entry keeps the present name.
// Cancelling returns false with `whyNot` untouched.
bool saveFileSetAs(FileSetConfig& record, const std::string& name, bool cancelled, std::string* whyNot) {
  if (cancelled) return false;
  // The names change with the write only: a failed save leaves the record.
  FileSetConfig named;
  std::memcpy(&named, &record, sizeof named);
  const std::string n = fileSetNamePart(name);
  if (!n.empty()) named.fileSetName = n;
  std::string was;
  // A name kept from the record may itself be no plain one, so it is cleaned before the file name
  // is made from it.
  cleanStoredFileSetName(named, record.configFileName.str(), was);
  named.configFileName = named.fileSetName.str() + ".CFG";
  if (!saveFileSet(named, whyNot)) return false;
  std::memcpy(&record, &named, sizeof record);
  return true;
}

}  // namespace settings
