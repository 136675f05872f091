#include "hostdata/filesbbs.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "hostdata/dates.h"
#include "platform/codes.h"
#include "platform/cp437.h"
#include "platform/directory.h"
#include "platform/messages.h"
#include "platform/ziparchive.h"

namespace hostdata {

bool sayFilesBbsCounts = false;

namespace {

constexpr size_t kNameColumn = 12;     // the listing's name column
constexpr size_t kDescriptionField = 40;
constexpr size_t kLineLimit = 255;     // an extended description's line
constexpr size_t kMostLines = 400;     // and its lines
// Of a line only this much is looked at while the index is built (its
// first word and whether it is UTF-8); a longer line is still skipped whole.
constexpr size_t kLineHead = 4096;
// One file's lines are read back from its entry on: a small read where the
// files asked for lie apart (the date order, a catalogue in no order), a
// window of many where they follow one another; more, up to kMostSpan
// (400 lines of 255 characters with room for their marks and blanks), as
// long as a file's lines go on past what was read.
constexpr size_t kFirstRead = 1024;
constexpr size_t kWindowRead = 16 * 1024;
constexpr size_t kMostSpan = 256 * 1024;
// The index's sentinel: a file FILES.BBS does not name.
constexpr uint32_t kNotNamed = UINT32_MAX;
constexpr size_t kStreamPiece = 64 * 1024;
constexpr size_t kMostDizBytes = 64 * 1024;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimEnd(std::string_view s) {
  while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view trimStart(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  return s;
}

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Byte order of the upper-cased names, as the listing's name order is,
// of their first `most` characters. Bytes that are the same need no
// upper-casing: most are.
int compareNames(std::string_view a, std::string_view b, size_t most) {
  const size_t n = std::min({a.size(), b.size(), most});
  const auto* x = reinterpret_cast<const unsigned char*>(a.data());
  const auto* y = reinterpret_cast<const unsigned char*>(b.data());
  for (size_t i = 0; i < n; ++i) {
    if (x[i] == y[i]) continue;
    const auto ux = static_cast<unsigned char>(upperAscii(static_cast<char>(x[i])));
    const auto uy = static_cast<unsigned char>(upperAscii(static_cast<char>(y[i])));
    if (ux != uy) return ux < uy ? -1 : 1;
  }
  const size_t la = std::min(a.size(), most);
  const size_t lb = std::min(b.size(), most);
  return la == lb ? 0 : la < lb ? -1 : 1;
}

bool sameNameInAnyCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compareNames(a, b, a.size()) == 0;
}

// "[12]": the counter's value and what follows it.
bool takeCounter(std::string_view& rest, int32_t& downloads) {
  if (rest.empty() || rest.front() != '[') return false;
  const size_t close = rest.find(']');
  if (close == std::string_view::npos) return false;
  const std::string_view inside = trimEnd(trimStart(rest.substr(1, close - 1)));
  if (inside.empty() || inside.size() > 9) return false;
  int32_t n = 0;
  for (char c : inside) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  downloads = n;
  rest = trimStart(rest.substr(close + 1));
  return true;
}

// A word of digits, with commas between them ("123,456").
size_t sizeWordLength(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || (s[i] == ',' && i > 0 && i + 1 < s.size()))) ++i;
  if (i == 0 || s[i - 1] == ',') return 0;
  return i < s.size() && !isBlank(s[i]) ? 0 : i;
}

// "03-12-94", "03/12/94" (or a four-digit year), ended by a blank or the line.
size_t dateWordLength(std::string_view s) {
  auto digits = [&](size_t at, size_t n) {
    if (at + n > s.size()) return false;
    for (size_t k = at; k < at + n; ++k) {
      if (s[k] < '0' || s[k] > '9') return false;
    }
    return true;
  };
  if (!digits(0, 2) || s.size() < 8 || (s[2] != '-' && s[2] != '/') || s[5] != s[2] || !digits(3, 2)) return 0;
  size_t n = digits(6, 4) ? 10 : digits(6, 2) ? 8 : 0;
  if (n == 0 || (n < s.size() && !isBlank(s[n]))) return 0;
  return n;
}

// The listers' "size  date" at the start of `rest`.
bool takeSizeAndDate(std::string_view& rest) {
  const size_t size = sizeWordLength(rest);
  if (size == 0) return false;
  const std::string_view after = trimStart(rest.substr(size));
  if (after.size() == rest.size() - size) return false;  // no blank between them
  const size_t date = dateWordLength(after);
  if (date == 0) return false;
  rest = trimStart(after.substr(date));
  return true;
}

// The lines of `text` (CR LF or LF ends each; the last may have none).
template <typename OnLine>
void forEachLineOf(std::string_view text, const OnLine& onLine) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    if (!onLine(text.substr(pos, end - pos))) return;
    pos = next;
  }
}

// What one file's lines give: the entry's fields and, when asked for, its
// extended description.
struct EntryText {
  FileEntry* dest = nullptr;
  DescriptionLines* lines = nullptr;
  bool extended = false;  // a line of extended description was met

  void addExtended(std::string_view text) {
    extended = true;
    if (!lines || lines->count() >= kMostLines) return;
    DescriptionLines& out = *lines;
    const size_t n = std::min(text.size(), kLineLimit);
    std::memcpy(out.text.data() + out.length, text.data(), n);
    out.length += n;
    out.ends.push_back(static_cast<uint32_t>(out.length));
    out.text[out.length++] = ' ';
  }
  void addFirst(std::string_view text) {
    std::string_view description;
    std::string_view rest;
    splitFirstDescriptionLine(text, description, rest);
    if (dest) dest->description.assign(description);
    if (!rest.empty()) addExtended(rest);
  }
};

void startLines(DescriptionLines* lines) {
  if (!lines) return;
  lines->clear();
  if (lines->text.size() < DescriptionLines::kCapacity) lines->text.resize(DescriptionLines::kCapacity);
}

bool isZipName(std::string_view name) {
  return name.size() > 4 && sameNameInAnyCase(name.substr(name.size() - 4), ".ZIP");
}

// The file's size and date, from the index.
void startEntry(const AreaDatabase& db, int32_t n, FileEntry& dest) {
  dest = FileEntry{};
  const AreaOrder::Record& r = db.order.byNumber[static_cast<size_t>(n)];
  dest.sizeBlocks = r.sizeBlocks;
  std::memcpy(dest.fileDate, r.fileDate, 3);
}

// The texts of file n from its lines in `bytes` (read back from its entry
// on, perhaps with the lines after its own), and its name as
// listed: upper-cased and cut to the name column. `zipName`: the entry
// has no description and names a ZIP archive, as FILES.BBS spells it
// (empty otherwise).
void takeEntryLines(const FilesBbsArea& area, int32_t n, std::string_view bytes, std::string& line, EntryText& text,
                    std::string* zipName) {
  const FilesBbsFile& f = area.files[static_cast<size_t>(n) - 1];
  bool first = true;
  bool wantsDiz = false;
  std::string_view description;
  if (zipName) zipName->clear();
  forEachLineOf(bytes, [&](std::string_view raw) {
    if (first) {
      first = false;
      if (kindOfFilesBbsLine(raw) != FilesBbsLineKind::Entry) return false;
      const std::string_view rawName = parseFilesBbsEntryLine(raw).name;
      line.assign(raw);
      if (area.utf8) platform::utf8LineToCp437(line, f.at == 0);
      const FilesBbsEntryLine entry = parseFilesBbsEntryLine(line);
      if (text.dest) {
        text.dest->fileName.assign(entry.name.substr(0, kNameColumn));
        for (char& c : text.dest->fileName) c = upperAscii(c);
        text.dest->downloads = entry.downloads;
      }
      description = entry.description;
      wantsDiz = description.empty() && isZipName(rawName);
      if (wantsDiz && zipName) zipName->assign(rawName);
      // The entry's own line ends here; its text goes first.
      if (!wantsDiz) text.addFirst(description);
      return true;
    }
    line.assign(raw);
    if (area.utf8) platform::utf8LineToCp437(line, false);
    if (kindOfFilesBbsLine(line) != FilesBbsLineKind::Continuation) return false;
    if (wantsDiz) {
      // A description on the lines below: no archive is asked.
      wantsDiz = false;
      if (zipName) zipName->clear();
      text.addFirst(description);
    }
    text.addExtended(continuationText(line));
    return true;
  });
}

// The DIZ's lines as the entry's: the first gives the description.
void takeDizLines(std::string_view diz, EntryText& text) {
  // A DOS end-of-file mark and the blank lines after the last text go.
  const size_t eof = diz.find('\x1a');
  if (eof != std::string_view::npos) diz = diz.substr(0, eof);
  while (!diz.empty() && (diz.back() == '\n' || diz.back() == '\r' || isBlank(diz.back()))) diz.remove_suffix(1);
  bool first = true;
  forEachLineOf(diz, [&](std::string_view raw) {
    const std::string_view l = trimEnd(raw);
    if (first) {
      first = false;
      text.addFirst(l);
    } else {
      text.addExtended(l);
    }
    return true;
  });
}

// FILE_ID.DIZ (or DESC.SDI) of file n, the archive FILES.BBS names
// `name`, read once for its entry and its description; a fault of the
// archive is a warning, and the file goes without.
const std::string& dizOf(AreaDatabase& db, int32_t n, const std::string& name) {
  FilesBbsArea& area = *db.filesBbs;
  if (area.dizHeld && area.dizRecord == n) return area.dizText;
  area.dizRecord = n;
  area.dizHeld = true;
  // Only a file of the directory itself (FILES.BBS may have changed since
  // it was indexed); the directory's spelling of the name, which FILES.BBS
  // need not match.
  if (name.find('/') != std::string::npos) return area.dizText = std::string();
  std::string path = area.directory + name;
  platform::FileStamp stamp;
  if (!platform::stampOfFile(path, stamp)) {
    const std::vector<std::string> spelt = platform::namesInAnyCase(area.directory, name);
    if (!spelt.empty()) path = area.directory + spelt.front();
  }
  std::string failure;
  const platform::ZipMemberRead read =
      platform::readZipMember(path, {"FILE_ID.DIZ", "DESC.SDI"}, kMostDizBytes, area.dizText, failure);
  if (read == platform::ZipMemberRead::Failed) {
    area.dizText.clear();
    platform::writeWarning("area " + db.name + ": " + name + " is listed without a description: its archive could not be read (" +
                           failure + ")");
  }
  return area.dizText;
}

// Whether `text`, read from an entry on, holds the entry's lines whole:
// after them comes a line that is no continuation (complete or not).
bool holdsTheLinesWhole(std::string_view text) {
  size_t pos = text.find('\n');
  if (pos == std::string_view::npos) return false;
  for (++pos; pos < text.size();) {
    const size_t nl = text.find('\n', pos);
    const std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (!line.empty() && !isBlank(line.front())) return true;  // the next entry's first byte is enough
    if (nl == std::string_view::npos) return false;
    if (kindOfFilesBbsLine(line) != FilesBbsLineKind::Continuation) return true;
    pos = nl + 1;
  }
  return false;
}

// File n's lines from FILES.BBS, through `window`, by `read(position,
// dest, count, got)` (false: the read failed): from the window when they
// lie in it whole, else read afresh from the entry on.
template <typename Read>
bool readLinesOf(const FilesBbsArea& area, int32_t n, ReadWindow& window, std::string_view& text, const Read& read) {
  const uint64_t at = area.files[static_cast<size_t>(n) - 1].at;
  if (window.length > 0 && at >= window.at && at < window.at + window.length) {
    const size_t from = static_cast<size_t>(at - window.at);
    text = std::string_view(reinterpret_cast<const char*>(window.bytes.data()) + from, window.length - from);
    // A window that ends before its read's size ends at the end of the file.
    if (window.length < window.bytes.size() || holdsTheLinesWhole(text)) {
      window.lastHit = true;
      return true;
    }
  }
  for (size_t want = window.lastHit ? kWindowRead : kFirstRead;; want *= 8) {
    want = std::min(want, kMostSpan);
    if (window.bytes.size() != want) window.bytes.resize(want);
    size_t got = 0;
    window.length = 0;
    if (!read(static_cast<int64_t>(at), window.bytes.data(), want, got)) return false;
    window.at = at;
    window.length = got;
    text = std::string_view(reinterpret_cast<const char*>(window.bytes.data()), got);
    if (got < want || want >= kMostSpan || holdsTheLinesWhole(text)) break;
  }
  window.lastHit = false;
  return true;
}

// Reads file n's lines back: the database's own thread.
std::string_view readBack(AreaDatabase& db, int32_t n) {
  FilesBbsArea& area = *db.filesBbs;
  std::string_view text;
  int code = 0;
  const bool ok = readLinesOf(area, n, area.window, text, [&](int64_t at, void* dest, size_t count, size_t& got) {
    code = platform::readBytesAt(area.file, at, dest, count, got);
    return code == 0;
  });
  if (!ok) {
    text = {};
    if (!area.rereadWarned) {
      area.rereadWarned = true;
      platform::writeWarning("area " + db.name + " is listed without some descriptions: " +
                             platform::failurePlace(area.file) + " could not be read again (" +
                             platform::failureReason(area.file.linuxPath, code, area.file.sysError) + ")");
    }
  }
  return text;
}

void readOwn(AreaDatabase& db, int32_t n, FileEntry* dest, DescriptionLines* lines) {
  FilesBbsArea& area = *db.filesBbs;
  EntryText text{dest, lines, false};
  startLines(lines);
  std::string& zipName = area.scratch.steps;
  takeEntryLines(area, n, readBack(db, n), area.scratch.line, text, &zipName);
  if (!zipName.empty()) takeDizLines(dizOf(db, n, zipName), text);
  if (dest) dest->edfRecord = text.extended ? n : 0;
}

// --- building the index ---

// The directory's regular files: their names one after another in blocks
// of 64 KB (each after its length; blocks, not one buffer, so a large
// directory's names are never copied to a buffer twice their size), and
// where each starts, in the listing's name order (the upper-cased names'
// first 12 characters, then the whole names), which is also the order the
// lookup of FILES.BBS's names needs.
struct DirectoryNames {
  static constexpr uint32_t kBlockBits = 16;
  std::vector<std::unique_ptr<char[]>> blocks;
  uint32_t used = 1u << kBlockBits;  // of the last block
  std::vector<uint32_t> sorted;
  std::string filesBbs;  // FILES.BBS as the directory spells it
  std::string_view at(uint32_t offset) const {
    const char* p = blocks[offset >> kBlockBits].get() + (offset & ((1u << kBlockBits) - 1));
    return std::string_view(p + 1, static_cast<uint8_t>(p[0]));
  }
  uint32_t add(std::string_view name) {
    if (used + 1 + name.size() > (1u << kBlockBits)) {
      blocks.push_back(std::make_unique<char[]>(size_t{1} << kBlockBits));
      used = 0;
    }
    char* p = blocks.back().get() + used;
    p[0] = static_cast<char>(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    const uint32_t offset = static_cast<uint32_t>((blocks.size() - 1) << kBlockBits) + used;
    used += static_cast<uint32_t>(1 + name.size());
    return offset;
  }
};

int compareListed(std::string_view a, std::string_view b) {
  const int c = compareNames(a, b, kNameColumn);
  return c != 0 ? c : compareNames(a, b, SIZE_MAX);
}

bool listDirectory(const std::string& dir, DirectoryNames& d, int& sysError) {
  const bool ok = platform::forEachDirectoryEntry(
      dir,
      [&](std::string_view name, platform::EntryKind kind) {
        if (kind != platform::EntryKind::regularFile || name.size() > 255) return;
        if (sameNameInAnyCase(name, "FILES.BBS")) {
          // Of two spellings the capitals' is taken, as a DOS board's is.
          if (d.filesBbs.empty() || name == "FILES.BBS") d.filesBbs.assign(name);
          return;
        }
        d.sorted.push_back(d.add(name));
      },
      sysError);
  if (!ok) return false;
  std::sort(d.sorted.begin(), d.sorted.end(), [&](uint32_t a, uint32_t b) {
    const int c = compareListed(d.at(a), d.at(b));
    return c != 0 ? c < 0 : d.at(a) < d.at(b);
  });
  return true;
}

// The sorted place of the directory's file named `name` in any case, or
// -1. A catalogue in name order names the place after the last one found:
// that is tried first.
int64_t findName(const DirectoryNames& d, std::string_view name, int64_t last) {
  const size_t next = static_cast<size_t>(last + 1);
  if (last >= 0 && next < d.sorted.size() && compareListed(d.at(d.sorted[next]), name) == 0) {
    return static_cast<int64_t>(next);
  }
  auto it = std::lower_bound(d.sorted.begin(), d.sorted.end(), name,
                             [&](uint32_t a, std::string_view n) { return compareListed(d.at(a), n) < 0; });
  if (it == d.sorted.end() || compareListed(d.at(*it), name) != 0) return -1;
  return it - d.sorted.begin();
}

// FILES.BBS's lines as they are streamed: where each of the directory's
// files has its entry (by sorted place; kNotNamed: none).
struct IndexBuild {
  DirectoryNames dir;
  std::vector<FilesBbsFile> byPlace;
  int64_t lastFound = -1;
  int32_t linesNamingNoFile = 0;
  size_t named = 0;
  bool utf8Valid = true;
  bool multiByte = false;
  int lineNo = 0;
  int firstUnmapped = 0;  // the first line with a character CP437 lacks, if the file is UTF-8
  std::string decoded;
};

void takeIndexLine(IndexBuild& b, std::string_view head, uint64_t at) {
  ++b.lineNo;
  if (b.utf8Valid) {
    bool multiByte = false;
    if (!platform::isUtf8Line(head, kLineHead, multiByte)) {
      b.utf8Valid = false;
    } else if (multiByte) {
      b.multiByte = true;
      // Said as for a mask read as UTF-8: once, naming the first such line.
      b.decoded.assign(head);
      if (b.firstUnmapped == 0 && platform::utf8LineToCp437(b.decoded, at == 0)) b.firstUnmapped = b.lineNo;
    }
  }
  switch (kindOfFilesBbsLine(head)) {
    case FilesBbsLineKind::Blank:
    case FilesBbsLineKind::Continuation:
      return;  // read back with the entry above it
    case FilesBbsLineKind::Entry:
      break;
  }
  const int64_t place = findName(b.dir, parseFilesBbsEntryLine(head).name, b.lastFound);
  if (place < 0) {
    ++b.linesNamingNoFile;
    return;
  }
  b.lastFound = place;
  FilesBbsFile& f = b.byPlace[static_cast<size_t>(place)];
  if (f.at != kNotNamed) return;  // a second entry for one file
  f.at = static_cast<uint32_t>(at);
  ++b.named;
}

// FILES.BBS read once, in pieces, line by line; a DOS end-of-file mark
// ends it, and so does its 4 GB (the index's reach), with a warning.
// Returns the DOS code of a failed read.
int streamFilesBbs(platform::DosFile& file, IndexBuild& b, bool& cut) {
  std::vector<char> piece(kStreamPiece);
  std::string head;  // the start of the line being read
  uint64_t lineAt = 0;
  uint64_t pos = 0;
  bool started = false;
  cut = false;
  for (;;) {
    size_t got = 0;
    const int code = platform::readBytesAt(file, static_cast<int64_t>(pos), piece.data(), piece.size(), got);
    if (code != 0) return code;
    std::string_view data(piece.data(), got);
    bool ended = got == 0;
    const size_t eof = data.find('\x1a');
    if (eof != std::string_view::npos) {
      data = data.substr(0, eof);
      ended = true;
    }
    if (pos + data.size() >= kNotNamed) {
      data = data.substr(0, kNotNamed - 1 - pos);
      ended = cut = true;
    }
    if (!started) {
      started = true;
      // A byte-order mark is no part of the first name.
      if (data.substr(0, 3) == "\xEF\xBB\xBF") {
        data.remove_prefix(3);
        pos = 3;
        lineAt = 3;
      }
    }
    size_t i = 0;
    while (i < data.size()) {
      const size_t nl = data.find('\n', i);
      const size_t stop = nl == std::string_view::npos ? data.size() : nl;
      if (head.size() < kLineHead) head.append(data.substr(i, std::min(stop - i, kLineHead - head.size())));
      if (nl == std::string_view::npos) break;
      const uint64_t end = pos + nl + 1;
      takeIndexLine(b, trimEnd(head), lineAt);
      head.clear();
      lineAt = end;
      i = nl + 1;
    }
    pos += data.size();
    if (ended) {
      if (!head.empty() || lineAt < pos) takeIndexLine(b, trimEnd(head), lineAt);
      return 0;
    }
  }
}

void setOpenFailure(AreaDatabase& db, const platform::DosFile& file, int code) {
  db.sl2.file = file;
  db.sl2.openError = code;
}

std::string countOf(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

FilesBbsLineKind kindOfFilesBbsLine(std::string_view line) {
  line = trimEnd(line);
  if (line.empty()) return FilesBbsLineKind::Blank;
  if (isBlank(line.front())) {
    return trimStart(line).empty() ? FilesBbsLineKind::Blank : FilesBbsLineKind::Continuation;
  }
  return FilesBbsLineKind::Entry;
}

std::string_view continuationText(std::string_view line) {
  std::string_view text = trimEnd(trimStart(line));
  if (!text.empty() && (text.front() == '|' || text.front() == '+')) {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return text;
}

FilesBbsEntryLine parseFilesBbsEntryLine(std::string_view line) {
  FilesBbsEntryLine e;
  line = trimEnd(line);
  size_t nameEnd = 0;
  while (nameEnd < line.size() && !isBlank(line[nameEnd])) ++nameEnd;
  e.name = line.substr(0, nameEnd);
  std::string_view rest = trimStart(line.substr(nameEnd));
  // Either may come first; each is taken once.
  bool counter = false;
  bool sizeAndDate = false;
  for (int round = 0; round < 2; ++round) {
    if (!counter) counter = takeCounter(rest, e.downloads);
    if (!sizeAndDate) sizeAndDate = takeSizeAndDate(rest);
  }
  e.description = rest;
  return e;
}

void splitFirstDescriptionLine(std::string_view text, std::string_view& description, std::string_view& rest) {
  text = trimEnd(text);
  if (text.size() <= kDescriptionField) {
    description = text;
    rest = {};
    return;
  }
  // The most whole words that fit the field: a blank right after its 40th
  // character cuts there.
  size_t cut = kDescriptionField;
  for (size_t i = kDescriptionField + 1; i-- > 1;) {
    if (text[i] == ' ') {
      cut = i;
      break;
    }
  }
  description = trimEnd(text.substr(0, cut));
  rest = trimStart(text.substr(cut));
}

bool openFilesBbsArea(AreaDatabase& db, const FileArea& area, bool quiet) {
  closeFilesBbsArea(db);
  db.quiet = quiet;
  db.name = area.name.substr(0, 8);
  db.filesBbs = std::make_unique<FilesBbsArea>();
  FilesBbsArea& a = *db.filesBbs;
  a.directory = area.dbPath;
  if (!a.directory.empty() && a.directory.back() != '/') a.directory.push_back('/');
  IndexBuild b;
  int sysError = 0;
  platform::DosFile failed;
  if (!listDirectory(a.directory, b.dir, sysError)) {
    failed.path = failed.linuxPath = a.directory;
    failed.sysError = sysError;
    setOpenFailure(db, failed, platform::dosErrorFromErrno(sysError, platform::IoOp::Open));
    return false;
  }
  if (b.dir.filesBbs.empty()) {
    failed.path = failed.linuxPath = a.directory + "FILES.BBS";
    setOpenFailure(db, failed, platform::kDosFileNotFound);
    return false;
  }
  const std::string path = a.directory + b.dir.filesBbs;
  if (int code = platform::openExisting(a.file, path)) {
    setOpenFailure(db, a.file, code);
    return false;
  }
  b.byPlace.assign(b.dir.sorted.size(), FilesBbsFile{kNotNamed});
  bool cut = false;
  if (int code = streamFilesBbs(a.file, b, cut)) {
    platform::closeFile(a.file);
    setOpenFailure(db, a.file, code);
    return false;
  }
  a.utf8 = b.utf8Valid && b.multiByte;
  const size_t filesNotNamed = b.dir.sorted.size() - b.named;
  // The named files in name order, each stat'ed once for its size and
  // date; one gone since the directory was read is not listed. The places
  // are in name order already: the index is kept in place. The stamps are
  // held compactly until the names are dropped, and only then spread into
  // the records (the larger of the two never beside the names).
  struct Stamp {
    int32_t sizeBlocks;
    uint8_t fileDate[3];
  };
  std::vector<Stamp> stamps;
  stamps.reserve(b.named);
  size_t kept = 0;
  int32_t gone = 0;
  int32_t namesCut = 0;
  std::string firstCut;
  std::string name;
  const int dirFd = platform::openDirectory(a.directory);
  for (size_t p = 0; p < b.byPlace.size(); ++p) {
    if (b.byPlace[p].at == kNotNamed) continue;
    name.assign(b.dir.at(b.dir.sorted[p]));
    platform::FileStamp stamp;
    if (!platform::stampOfFileIn(dirFd, name, stamp)) {
      ++gone;
      continue;
    }
    if (name.size() > kNameColumn && namesCut++ == 0) firstCut = name;
    stamps.push_back({static_cast<int32_t>(std::min<int64_t>((stamp.size + 127) / 128, INT32_MAX)),
                      {static_cast<uint8_t>(stamp.modified.year % 100), static_cast<uint8_t>(stamp.modified.month),
                       static_cast<uint8_t>(stamp.modified.day)}});
    b.byPlace[kept++] = b.byPlace[p];
  }
  platform::closeDirectory(dirFd);
  b.dir = DirectoryNames{};
  b.byPlace.resize(kept);
  a.files = std::move(b.byPlace);
  AreaOrder& order = db.order;
  order.byNumber.assign(kept + 1, AreaOrder::Record{});
  for (size_t k = 0; k < kept; ++k) {
    AreaOrder::Record& r = order.byNumber[k + 1];
    r.sizeBlocks = stamps[k].sizeBlocks;
    std::memcpy(r.fileDate, stamps[k].fileDate, 3);
  }
  stamps = {};
  order.listed.clear();
  order.readInWindows = false;
  order.window.count = 0;

  AreaDbHeader& h = db.header;
  h = AreaDbHeader{};
  h.fileCount = static_cast<int32_t>(std::min<size_t>(kept, INT32_MAX));
  h.nameTreeRoot = kept ? 1 : 0;
  h.dateChainFirst = kept ? 1 : 0;
  h.title = area.title;
  h.filePath = a.directory;
  if (!quiet) {
    if (cut) {
      platform::writeWarning("area " + db.name + " is listed only in part: " + path +
                             " is larger than 4 GB, and only its first 4 GB are read");
    }
    if (a.utf8 && b.firstUnmapped > 0) platform::warnUnmappedCharacters(path, b.firstUnmapped);
    if (namesCut > 0) {
      platform::writeWarning("area " + db.name + ": " + countOf(namesCut, "file name is", "file names are") +
                             " longer than 12 characters and listed cut to 12 (the first: " + firstCut + ")");
    }
    if (sayFilesBbsCounts) {
      platform::writeMessageLine("Quillory: " + path + ": " + countOf(b.linesNamingNoFile + gone, "line names", "lines name") +
                                 " no file there, " + countOf(static_cast<int64_t>(filesNotNamed), "file", "files") +
                                 " of its directory " + (filesNotNamed == 1 ? "is" : "are") + " not named");
    }
  }
  return true;
}

void closeFilesBbsArea(AreaDatabase& db) {
  if (db.filesBbs && db.filesBbs->file.fd >= 0) platform::closeFile(db.filesBbs->file);
  db.filesBbs.reset();
}

void listFilesBbsNameOrder(AreaDatabase& db) {
  std::vector<int32_t>& listed = db.order.listed;
  listed.resize(db.filesBbs->files.size());
  for (size_t i = 0; i < listed.size(); ++i) listed[i] = static_cast<int32_t>(i + 1);
}

void listFilesBbsDateOrder(AreaDatabase& db) {
  listFilesBbsNameOrder(db);
  const std::vector<AreaOrder::Record>& byNumber = db.order.byNumber;
  auto key = [&](int32_t n) {
    const uint8_t* d = byNumber[static_cast<size_t>(n)].fileDate;
    return (static_cast<uint32_t>(fullYear(d[0])) << 16) | (uint32_t(d[1]) << 8) | d[2];
  };
  // Record numbers are in name order: among equal dates they decide (a
  // sort in place: a stable one would take a buffer of the whole list).
  std::sort(db.order.listed.begin(), db.order.listed.end(), [&](int32_t x, int32_t y) {
    const uint32_t kx = key(x);
    const uint32_t ky = key(y);
    return kx != ky ? kx < ky : x < y;
  });
}

void readFilesBbsEntry(AreaDatabase& db, int32_t n, FileEntry& dest) {
  if (n < 1 || static_cast<size_t>(n) > db.filesBbs->files.size()) {
    dest = FileEntry{};
    return;
  }
  startEntry(db, n, dest);
  readOwn(db, n, &dest, nullptr);
}

bool readFilesBbsDescription(AreaDatabase& db, int32_t n, DescriptionLines& out) {
  out.clear();
  if (n < 1 || static_cast<size_t>(n) > db.filesBbs->files.size()) return false;
  readOwn(db, n, nullptr, &out);
  return !out.empty();
}

void startFilesBbsReader(SharedReader& reader, const AreaDatabase& db) {
  reader.sl2Fd = platform::openOwnReader(db.filesBbs->file);
  reader.linesWindow.length = 0;  // another area's
}

namespace {

// File n's lines read on another thread (never a warning, never a wait);
// false when they could not be read so or the archive is to be asked.
bool readShared(const AreaDatabase& db, SharedReader& reader, int32_t n, FileEntry* dest, DescriptionLines* lines) {
  const FilesBbsArea& area = *db.filesBbs;
  if (n < 1 || static_cast<size_t>(n) > area.files.size()) return false;
  const int fd = reader.sl2Fd >= 0 ? reader.sl2Fd : area.file.fd;
  std::string_view bytes;
  const bool read = readLinesOf(area, n, reader.linesWindow, bytes, [&](int64_t at, void* to, size_t count, size_t& got) {
    return platform::readWhole(fd, at, to, count, got) == 0;
  });
  if (!read) return false;
  EntryText text{dest, lines, false};
  startLines(lines);
  std::string& zipName = reader.scratch.steps;
  takeEntryLines(area, n, bytes, reader.scratch.line, text, &zipName);
  if (!zipName.empty()) return false;
  if (dest) dest->edfRecord = text.extended ? n : 0;
  return true;
}

}  // namespace

bool readFilesBbsEntryWhileShared(const AreaDatabase& db, SharedReader& reader, int32_t n, FileEntry& dest) {
  if (n < 1 || static_cast<size_t>(n) > db.filesBbs->files.size()) return false;
  startEntry(db, n, dest);
  return readShared(db, reader, n, &dest, nullptr);
}

DescriptionRead readFilesBbsDescriptionWhileShared(const AreaDatabase& db, SharedReader& reader, int32_t n,
                                                   DescriptionLines& out) {
  out.clear();
  if (!readShared(db, reader, n, nullptr, &out)) return DescriptionRead::Failed;
  return out.empty() ? DescriptionRead::None : DescriptionRead::Read;
}

}  // namespace hostdata
