#include "listing/masks.h"

#include "platform/ascii.h"
#include "listing/layout.h"
#include "listing/output.h"
#include "listing/pass.h"
#include "settings/settings.h"
#include "settings/settingtable.h"
#include "hostdata/areadb.h"
#include "hostdata/dates.h"
#include "platform/exit.h"
#include "platform/codes.h"
#include "platform/files.h"
#include "platform/tempfiles.h"
#include "platform/messages.h"
#include "store/linestore.h"
#include "store/diskfiles.h"
#include "store/sizes.h"
#include "store/text.h"

namespace listing {

namespace {

enum class Placement { Left, Centred, Right };

using platform::upperAscii;

Placement placementAt(const std::string& line, size_t j) {
  if (j + 3 < line.size() && line[j + 2] == ':') {
    char kind = upperAscii(line[j + 3]);
    if (kind == 'C') return Placement::Centred;
    if (kind == 'R') return Placement::Right;
  }
  return Placement::Left;
}

// A start left of the line's first column becomes the first column.
size_t clampStart(long start, const std::string& line) {
  if (start < 0) return 0;
  return static_cast<size_t>(start) > line.size() ? line.size() : static_cast<size_t>(start);
}

void overwriteAt(std::string& line, long start, const std::string& text) {
  size_t s = clampStart(start, line);
  size_t end = s + text.size();
  line = line.substr(0, s) + text + (end < line.size() ? line.substr(end) : std::string());
}

void insertAt(std::string& line, long start, const std::string& text) {
  line.insert(clampStart(start, line), text);
}

std::string attributeLetters(const ByteSet<4, 0>& attributes) {
  std::string letters;
  for (unsigned n = 1; n <= 24; ++n) {
    if (attributes.has(n)) letters += static_cast<char>(64 + n);
  }
  return letters.empty() ? "None!" : letters;
}

bool dirFieldValue(const Pass& pass, char letter, const hostdata::FileArea& area, std::string& value) {
  const PassCounters& counters = pass.counters;
  const hostdata::AreaDbHeader& header = pass.database.header;
  switch (letter) {
    case 'A': value = std::to_string(header.accessLevel); return true;
    case 'B': value = attributeLetters(header.attributes); return true;
    case 'C': value = fileCountText(header.fileCount); return true;
    case 'D': value = area.title; return true;
    case 'F': value = freeText(header.freeKilobytes); return true;
    case 'N': value = area.name; return true;
    case 'S': value = store::formatSize(counters.areaByteTotal); return true;
    case 'T': value = store::formatSize(store::directoryBytes(header.filePath + "*.*")); return true;
    case 'V': value = costText(header.costTenths); return true;
    case 'W': value = std::to_string(counters.areaFileCount); return true;
    default: return false;
  }
}

std::string longDate(const settings::StoredDate& date) {
  return hostdata::longDateText(date.get(), settings::datesDayFirst(settings::live));
}

bool listFieldValue(const Pass& pass, char letter, bool headerTime, std::string& value) {
  switch (letter) {
    case 'A': value = store::totalDiskFree(); return true;
    case 'B': value = settings::sortTypeText(settings::walksByDate(settings::live)); return true;  // as the walk reads it
    case 'C': value = std::to_string(pass.counters.areasListed); return true;
    case 'D': value = hostdata::longDateText(hostdata::dates.today, settings::datesDayFirst(settings::live)); return true;
    case 'F': value = std::to_string(pass.counters.filesListed); return true;
    case 'M': value = longDate(settings::live.oldestDate); return true;
    case 'S': value = store::totalDiskSize(); return true;
    case 'T': value = headerTime ? pass.startTimeText : hostdata::timeText(); return true;
    case 'X': value = longDate(settings::live.newestDate); return true;
    default: return false;
  }
}

// Frees the mask store however the expansion ends.
struct MaskStoreGuard {
  explicit MaskStoreGuard(store::StoreState& s) : stores(s) { store::allocateMaskStore(stores); }
  ~MaskStoreGuard() { store::freeMaskStore(stores); }
  store::StoreState& stores;
  MaskStoreGuard(const MaskStoreGuard&) = delete;
  MaskStoreGuard& operator=(const MaskStoreGuard&) = delete;
};

// A file that is there but no regular file (a FIFO, a directory) is not
// passed over as missing: its open refuses it, and says what it is.
void includeFile(const std::string& name, store::TextWriter& out) {
  if (name.empty() || platform::pathKind(name) == platform::PathKind::missing) return;
  platform::DosFile failed;
  int code = store::forEachTextLine(
      name, store::CtrlZ::IsText,
      [&](const std::string& line) {
        store::writeText(out, line);
        store::writeText(out, "\r\n");
        return true;
      },
      store::TextSource::Sysop, &failed);
  if (code != 0) platform::runtimeError(code, "opening " + name, failed);
}

// The mask store's text to `out`, then the store emptied.
void writeMaskStore(store::LineStore& maskStore, store::TextWriter& out) {
  std::string text = store::storeText(maskStore);
  store::clearStore(maskStore);
  writeMaskText(text, out);
  int code = store::flushTextWrite(out);
  if (code != 0) platform::runtimeError(code, "writing " + out.file.path, out.file);
}

// Replaced whole, as the listing is: runs that share the current
// directory, or a full disk, never leave an empty or cut FILE_ID.DIZ for an
// archive to take.
void writeDizFile(const std::string& text) {
  TextReplacement diz;
  beginTextReplacement(diz, kDizFileName);
  writeMaskText(text, diz.writer);
  finishTextReplacement(diz);
}

// Where the list mask of `role` is; empty when the file set names none or
// it does not exist.
std::string listMaskPath(MaskRole role) {
  const std::string name = maskFileName(role);
  if (name.empty()) return std::string();
  std::string path = settings::dirs.programDir + name;
  if (platform::pathKind(path) == platform::PathKind::missing) return std::string();
  return path;
}

}  // namespace

void checkDizTarget() {
  if (listMaskPath(MaskRole::Diz).empty()) return;
  const std::string mask = maskFileName(MaskRole::Diz);
  std::string linuxPath;
  if (!platform::isReplaceableFile(kDizFileName, linuxPath)) {
    int refused = 0;
    const bool other = platform::pathKind(kDizFileName, nullptr, &refused) == platform::PathKind::other;
    platform::writeMessageLine(std::string("Quillory: the mask ") + mask + " cannot make " + kDizFileName + ": " +
                               platform::absoluteLinuxPath(kDizFileName) + " " +
                               (other ? platform::notRegularText(refused) : "cannot be reached"));
    platform::stopProgram(platform::kExitUsage);
  }
  const std::string output = settings::outputPath();
  if (!output.empty() &&
      platform::namesSameFile(platform::absoluteLinuxPath(output), platform::absoluteLinuxPath(kDizFileName))) {
    platform::writeMessageLine("Quillory: the listing " + output + " would be replaced by the " + kDizFileName +
                               " that the mask " + mask + " makes");
    platform::stopProgram(platform::kExitUsage);
  }
}

void placeField(std::string& line, size_t j, const std::string& value) {
  const long at = static_cast<long>(j);
  const long length = static_cast<long>(value.size());
  switch (placementAt(line, j)) {
    case Placement::Left:
      if (length == 0 || length > 78) {
        insertAt(line, at, value);
      } else {
        overwriteAt(line, at, length <= 3 ? store::padRight(value, 4) : value);
      }
      break;
    case Placement::Right:
      // The value ends on the code's last character, j + 3.
      if (length == 0 || length > 78) {
        insertAt(line, at + 4 - length, value);
      } else if (length <= 3) {
        overwriteAt(line, at, store::padLeft(value, 4));
      } else {
        overwriteAt(line, at + 4 - length, value);
      }
      break;
    case Placement::Centred: {
      const long half = length / 2;
      if (length >= 80) {
        insertAt(line, at - half, value);
      } else {
        overwriteAt(line, at - half, store::padRight(value, static_cast<size_t>(half + 4)));
      }
      break;
    }
  }
}

namespace {

// Replaces each field code of the line that `valueOf(letter, value)` knows,
// cutting the line to `width` after each. With `inclusions`, %% starts a
// file inclusion, so neither of its signs is a field code. Values may shift
// text, but the scan stops where the line first ended.
template <typename ValueOf>
void expandFieldCodes(std::string& line, size_t width, bool inclusions, ValueOf valueOf) {
  const size_t scanEnd = line.size();
  for (size_t j = 0; j < scanEnd && j + 1 < line.size(); ++j) {
    if (line[j] != '%') continue;
    if (inclusions && (line[j + 1] == '%' || (j > 0 && line[j - 1] == '%'))) continue;
    std::string value;
    if (!valueOf(upperAscii(line[j + 1]), value)) continue;
    placeField(line, j, value);
    if (line.size() > width) line.resize(width);
  }
}

}  // namespace

void expandDirMaskLine(const Pass& pass, std::string& line, const hostdata::FileArea& area) {
  expandFieldCodes(line, kDirMaskWidth, false, [&](char letter, std::string& value) {
    return dirFieldValue(pass, letter, area, value);
  });
}

void expandListMaskLine(const Pass& pass, std::string& line, bool headerTime) {
  expandFieldCodes(line, kListMaskWidth, true, [&](char letter, std::string& value) {
    return listFieldValue(pass, letter, headerTime, value);
  });
}

void writeMaskText(const std::string& text, store::TextWriter& out) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t mark = text.find("%%", pos);
    if (mark == std::string::npos) {
      store::writeText(out, std::string_view(text).substr(pos));
      break;
    }
    store::writeText(out, std::string_view(text).substr(pos, mark - pos));
    size_t end = mark + 2;
    while (end < text.size()) {
      unsigned char c = static_cast<unsigned char>(text[end]);
      if (c <= 32 || c == 0xFF) break;
      ++end;
    }
    includeFile(text.substr(mark + 2, end - mark - 2), out);
    pos = end + 1;  // the character that ended the name is dropped
  }
}

void loadDirMask(Pass& pass) {
  MaskState& masks = pass.masks;
  masks.dirMaskLines.assign(kMaskMaxLines, std::string());
  masks.dirMaskLineCount = 0;
  masks.dirMaskLoaded = false;
  const std::string name = maskFileName(MaskRole::Directory);
  if (name.empty()) return;
  const std::string path = settings::dirs.programDir + name;
  if (platform::pathKind(path) == platform::PathKind::missing) return;

  store::TextReader in;
  if (store::openTextRead(in, path) != 0) {
    // The built-in header stands in; one that is there but can never be
    // read (a FIFO, a directory) is worth a word.
    if (in.file.sysError < 0) {
      platform::writeWarning("the directory mask " + platform::failurePlace(in.file) + " is not used: it " +
                             platform::notRegularText(in.file.sysError));
    }
    return;
  }
  std::vector<std::string> lines;
  bool ok = store::readTextLines(in, lines, kMaskMaxLines, kDirMaskWidth, store::TextSource::Sysop) == 0;
  if (store::closeTextRead(in) != 0) ok = false;
  const int count = static_cast<int>(lines.size());
  for (int i = 0; i < count; ++i) masks.dirMaskLines[static_cast<size_t>(i)] = lines[static_cast<size_t>(i)];
  if (count < kMaskMaxLines) masks.dirMaskLines[static_cast<size_t>(count)] = std::string(1, kMaskEndMark);
  masks.dirMaskLineCount = count;
  masks.dirMaskLoaded = ok;
}

void buildMaskAreaHeader(Pass& pass, const hostdata::FileArea& area) {
  if (settings::live.fileInfoOnly) return;
  const MaskState& masks = pass.masks;
  for (int i = 0; i < masks.dirMaskLineCount; ++i) {
    std::string line = masks.dirMaskLines[static_cast<size_t>(i)];
    expandDirMaskLine(pass, line, area);
    if (!line.empty() && line[0] == kMaskEndMark) continue;
    if (pass.stores.marksStoredText && line.find('\r') != std::string::npos) {
      // A mask line holds no CR of its own (it ends there): any CR is the
      // area's title or name, stored text, whose CR LF must stay no line
      // end. (A TAB may be the sysop's and stays a tab.)
      std::string marked;
      for (char c : line) {
        marked += c;
        if (c == '\r') marked += '\0';
      }
      line.swap(marked);
    }
    store::appendLine(pass.stores.areaHeaderStore, line);
  }
  if (pass.counters.areaFileCount != 0) buildColumnKey(pass.stores.areaHeaderStore);
}

std::string maskFileName(MaskRole role) {
  switch (role) {
    case MaskRole::Directory: return settings::live.dirMaskName.str();
    case MaskRole::Header: return settings::live.headerMaskName.str();
    case MaskRole::Footnote: return settings::live.footnoteMaskName.str();
    case MaskRole::Diz: return settings::live.dizMaskName.str();
  }
  return std::string();
}

bool sameMaskFile(MaskRole a, MaskRole b) {
  const std::string name = maskFileName(a);
  return !name.empty() && name == maskFileName(b);
}

namespace {

// The list mask at `path`, of `role`, expanded into the mask store.
void expandListMask(Pass& pass, MaskRole role, const std::string& path, store::LineStore& maskStore) {
  const bool headerTime = role == MaskRole::Header || sameMaskFile(role, MaskRole::Header);
  store::TextReader in;
  int code = store::openTextRead(in, path);
  if (code != 0) platform::runtimeError(code, "opening " + path, in.file);
  // An empty mask gives one empty line.
  std::vector<std::string> lines;
  code = store::readTextLines(in, lines, kMaskMaxLines, kListMaskWidth, store::TextSource::Sysop, true);
  if (code != 0) platform::runtimeError(code, "reading " + path, in.file);
  for (std::string& line : lines) {
    expandListMaskLine(pass, line, headerTime);
    store::appendLine(maskStore, line);
  }
  code = store::closeTextRead(in);
  if (code != 0) platform::runtimeError(code, "closing " + path, in.file);
}

}  // namespace

void expandMaskFile(Pass& pass, MaskRole role, store::TextWriter& output) {
  const std::string path = listMaskPath(role);
  if (path.empty()) return;
  MaskStoreGuard guard(pass.stores);
  expandListMask(pass, role, path, pass.stores.maskStore);
  writeMaskStore(pass.stores.maskStore, output);
}

void makeDizFile(Pass& pass) {
  const std::string path = listMaskPath(MaskRole::Diz);
  if (path.empty()) return;
  MaskStoreGuard guard(pass.stores);
  expandListMask(pass, MaskRole::Diz, path, pass.stores.maskStore);
  writeDizFile(store::storeText(pass.stores.maskStore));
  pass.masks.dizWritten = true;
}

}  // namespace listing
