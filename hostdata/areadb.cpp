#include "hostdata/areadb.h"

#include <algorithm>
#include <cstring>

#include "hostdata/fileareas.h"
#include "hostdata/filesbbs.h"
#include "platform/files.h"
#include "platform/messages.h"

namespace hostdata {

namespace {

constexpr size_t kRecordBytes = 256;      // bytes of an .SL2 or .EDF record that are read
constexpr uint32_t kOwnerHeaderSize = 256;
constexpr size_t kEdfTextLimit = 250;
constexpr size_t kEdfNextLink = 252;
constexpr size_t kLineLimit = 255;
constexpr size_t kMaxDescriptionLines = 400;
// The records a description may read: what 400 lines of 255 stored bytes
// and their carriage returns fill. A longer chain (a damaged one, lines
// without ends) adds nothing a description can show, and every file that
// points into it would walk it all.
constexpr int kMaxDescriptionRecords =
    static_cast<int>((kMaxDescriptionLines * (kLineLimit + 1) + kEdfTextLimit - 1) / kEdfTextLimit);
constexpr int kRunExpansionGuard = 4096;

// Cleared and appended to rather than assigned: a string that keeps its
// room between entries then costs a copy and a length, without assign's
// test for text that lies inside the string itself.
void assignPString(std::string& dest, const uint8_t* p, size_t cap) {
  size_t n = std::min<size_t>(p[0], cap);
  dest.clear();
  dest.append(reinterpret_cast<const char*>(p + 1), n);
}

// Fills `e` in place, so a walk reuses the string buffers of one entry.
void decodeFileEntryInto(const uint8_t* r, FileEntry& e) {
  e.leftRecord = readLe32s(r + 1);
  e.rightRecord = readLe32s(r + 5);
  e.nextByDate = readLe32s(r + 13);
  assignPString(e.fileName, r + 17, 12);
  assignPString(e.description, r + 30, 40);
  assignPString(e.extraLines[0], r + 71, 60);
  assignPString(e.extraLines[1], r + 132, 60);
  e.sizeBlocks = readLe32s(r + 194);
  std::memcpy(e.fileDate, r + 204, 3);
  e.downloads = readLe32s(r + 207);
  std::memcpy(e.plusMarks, r + 211, 3);
  e.starMark = r[214];
  e.edfRecord = readLe32s(r + 215);
}

int32_t readOwnerWord(AreaDatabase& db, size_t offset) {
  uint8_t bytes[12] = {};
  readAt(db.sl2, bytes, 12, sizeof bytes);
  return readLe32s(bytes + offset);
}

void cutLine(std::string& line) {
  if (line.size() > kLineLimit) line.resize(kLineLimit);
}

const char* digramText(unsigned char c) {
  static const char* const table[32] = {
      nullptr, nullptr, nullptr, "th", "he", "in", "es",  "re", "an",  "te",  "er",
      "or",    "to",    "\r",    "le", "CR", "se", "ou",  "at", "is",  "nd",  "il",
      "en",    "co",    "ed",    "ti", "\x1a", "it", "the", "you", "and", "ing"};
  return c < 32 ? table[c] : nullptr;
}

}  // namespace

AreaDbHeader decodeAreaDbHeader(const uint8_t* b) {
  AreaDbHeader h;
  h.nameTreeRoot = readLe32s(b);
  h.dateChainFirst = readLe32s(b + 4);
  h.fileCount = readLe32s(b + 8);
  h.accessLevel = b[12];
  std::memcpy(h.attributes.bits, b + 13, 4);
  h.title = readPString(b + 17, 40);
  h.filePath = readPString(b + 85, 38);
  h.freeKilobytes = readLe16s(b + 136);
  h.costTenths = readLe16s(b + 140);
  return h;
}

FileEntry decodeFileEntry(const uint8_t* bytes256) {
  FileEntry e;
  decodeFileEntryInto(bytes256, e);
  return e;
}

AreaDatabase::AreaDatabase() = default;
AreaDatabase::~AreaDatabase() { closeAreaDatabase(*this); }

namespace {

// openAreaRecords for `area`, the last of `areas` named `name` (null:
// none is): the one place an area's kind decides what is opened.
bool openRecordsOf(AreaDatabase& db, std::vector<FileArea>& areas, const FileArea* area, const std::string& name,
                   bool quiet) {
  if (db.sl2.isOpen || db.filesBbs) closeAreaDatabase(db);
  if (area && area->kind == AreaKind::FilesBbs) return openFilesBbsArea(db, *area, quiet);
  const std::string dbPath = area ? area->dbPath : std::string();
  db.sl2.path = dbPath + name + ".SL2";
  db.edf.path = dbPath + name + ".EDF";
  db.quiet = quiet;
  // Nothing read of the area before stays in the window.
  db.order.window.count = 0;
  db.order.readInWindows = false;
  db.order.descriptions.filled = false;
  if (!openShared(db.sl2)) return false;
  db.name = name.substr(0, 8);
  db.edfRecordsSeen = 0;
  uint8_t owner[kOwnerHeaderSize] = {};
  readAt(db.sl2, owner, 12, kOwnerHeaderSize);
  db.header = decodeAreaDbHeader(owner);
  refreshAreaFromHeader(areas, name, db.header);
  return true;
}

}  // namespace

bool openAreaRecords(AreaDatabase& db, std::vector<FileArea>& areas, const std::string& name) {
  return openRecordsOf(db, areas, findArea(areas, name), name, true);
}

bool openAreaDatabase(AreaDatabase& db, std::vector<FileArea>& areas, const std::string& name) {
  const bool opened = openRecordsOf(db, areas, findArea(areas, name), name, false);
  if (!opened || db.filesBbs) return opened;
  if (!openShared(db.edf)) {
    // Only a missing file is created: one that exists but cannot be opened
    // (or has a damaged header) is kept, and the area goes without
    // extended descriptions. Creation fails quietly on a read-only host.
    int what = 0;
    const platform::PathKind kind = platform::pathKind(db.edf.path, nullptr, &what);
    if (kind == platform::PathKind::missing) {
      db.edf.recordSize = 256;
      db.edf.dataOffset = 128;
      createShared(db.edf, 0);
    } else if (kind == platform::PathKind::other) {
      platform::writeWarning("area " + db.name + " is listed without extended descriptions: " +
                             platform::failurePlace(db.edf.file) + " " + platform::notRegularText(what));
    } else if (db.edf.openError == platform::kDosReadPastEnd) {
      platform::writeWarning("area " + db.name + " is listed without extended descriptions: " +
                             platform::failurePlace(db.edf.file) + " (its header is damaged)");
    }
  }
  return true;
}

void closeAreaDatabase(AreaDatabase& db) {
  closeFilesBbsArea(db);
  closeShared(db.sl2);
  closeShared(db.edf);
  db.edfRecordsSeen = 0;
}

void readFileEntry(AreaDatabase& db, int32_t n, FileEntry& dest) {
  if (db.filesBbs) return readFilesBbsEntry(db, n, dest);
  std::vector<uint8_t>& buffer = db.order.piece;
  if (buffer.size() < std::max<size_t>(db.sl2.recordSize, kRecordBytes)) {
    buffer.resize(std::max<size_t>(db.sl2.recordSize, kRecordBytes));
  }
  decodeFileEntryInto(readRecordView(db.sl2, n, buffer.data(), kRecordBytes), dest);
}

int32_t readNameTreeRoot(AreaDatabase& db) { return db.filesBbs ? db.header.nameTreeRoot : readOwnerWord(db, 0); }
int32_t readDateChainFirst(AreaDatabase& db) { return db.filesBbs ? db.header.dateChainFirst : readOwnerWord(db, 4); }

namespace {

// Flags 2 and 4 in one pass, for a line whose high-bit step cannot pass 255
// characters: each byte is looked up in a table of what the two steps make
// of it (a high-bit byte gives a blank and the byte less 128, and that
// byte's digram). A run mark (code 1, or 129 when the high-bit step makes
// one of it) and a carriage return have length 0: the table cannot expand a
// run (runs come between the two steps), and a carriage return ends a
// stored line.
// An entry packs the text (up to four bytes, as they lie in memory) into
// its low 32 bits and the text's length into its top byte: one load finds
// both. An entry of length 0 has kStopMark set instead, so a pass can OR
// the entries together and test once, after the line, whether one stopped
// it.
using Expansion = uint64_t;
constexpr Expansion kStopMark = Expansion(1) << 40;
constexpr int kLengthShift = 56;

// The three tables (high-bit spaces; digrams; both), built when the program
// starts: a line's decoding then finds its table without a test.
struct ExpansionTables {
  Expansion tables[3][256];
  ExpansionTables() {
    for (int f = 0; f < 3; ++f) {
      bool highBit = f != 1;
      bool digrams = f != 0;
      for (int c = 0; c < 256; ++c) {
        std::string out;
        auto add = [&](unsigned char b) {
          const char* d = digrams && b < 32 ? digramText(b) : nullptr;
          out += d ? std::string(d) : std::string(1, static_cast<char>(b));
        };
        // 129 with the high-bit step gives a blank and a run mark, which
        // the run step then expands: that line takes the steps one by one.
        if (c == 1 || c == 13 || (highBit && c == 129)) {
          tables[f][c] = kStopMark;
          continue;
        }
        if (highBit && c >= 128) {
          add(' ');
          add(static_cast<unsigned char>(c - 128));
        } else {
          add(static_cast<unsigned char>(c));
        }
        uint32_t text = 0;
        std::memcpy(&text, out.data(), out.size());
        tables[f][c] = text | (Expansion(out.size()) << kLengthShift);
      }
    }
  }
};
const ExpansionTables kExpansionTables;

inline const Expansion* expansionTable(int flags) {
  return kExpansionTables.tables[(flags & 6) == 2 ? 0 : (flags & 6) == 4 ? 1 : 2];
}

// Longest text after the flags byte that the table pass takes: twice it
// must stay within 255 characters.
constexpr size_t kTableTextLimit = kLineLimit / 2;

// The table pass over [in, inEnd), at most kTableTextLimit bytes, into
// out (room for 4 bytes per byte read): false, and `out` of no use, when a
// byte of length 0 lies in it. Without a test per byte: the entries' stop
// marks are gathered and looked at once.
bool expandByTable(const uint8_t* in, const uint8_t* inEnd, const Expansion* table, char* out, size_t& decoded) {
  char* o = out;
  Expansion marks = 0;
  auto take = [&o, &marks, table](uint8_t byte) {
    const Expansion e = table[byte];
    const uint32_t text = static_cast<uint32_t>(e);
    std::memcpy(o, &text, sizeof text);
    o += e >> kLengthShift;
    marks |= e;
  };
  for (; in + 4 <= inEnd; in += 4) {
    take(in[0]);
    take(in[1]);
    take(in[2]);
    take(in[3]);
  }
  for (; in < inEnd; ++in) take(*in);
  decoded = std::min(static_cast<size_t>(o - out), kLineLimit);
  return (marks & kStopMark) == 0;
}

// The table pass over a stored line that starts at `in` and ends at its
// carriage return, found in the same pass: the CR's position, or null, and
// `out` of no use, when a byte of length 0 other than the CR comes first or
// no CR lies within kTableTextLimit bytes and before inEnd. The entries of
// four bytes are looked at together: only a group that holds a byte of
// length 0 goes byte by byte.
const uint8_t* expandLineByTable(const uint8_t* in, const uint8_t* inEnd, const Expansion* table, char* out,
                                 size_t& decoded) {
  const uint8_t* const end = std::min(inEnd, in + kTableTextLimit + 1);
  char* o = out;
  auto put = [&o](Expansion e) {
    const uint32_t text = static_cast<uint32_t>(e);
    std::memcpy(o, &text, sizeof text);
    o += e >> kLengthShift;
  };
  for (; in + 4 <= end; in += 4) {
    const Expansion e0 = table[in[0]];
    const Expansion e1 = table[in[1]];
    const Expansion e2 = table[in[2]];
    const Expansion e3 = table[in[3]];
    if (((e0 | e1 | e2 | e3) & kStopMark) != 0) break;
    put(e0);
    put(e1);
    put(e2);
    put(e3);
  }
  for (; in < end; ++in) {
    const Expansion e = table[*in];
    if (e & kStopMark) {
      if (*in != 13) return nullptr;
      decoded = std::min(static_cast<size_t>(o - out), kLineLimit);
      return in;
    }
    put(e);
  }
  return nullptr;
}

// Every step on a std::string, for lines with runs or long ones; `scratch`
// takes each step's output.
void decodeInSteps(std::string& line, std::string& scratch) {
  int flags = 0;
  if (!line.empty() && line[0] >= 2 && line[0] <= 6) flags = line[0];
  if (flags) line.erase(0, 1);
  if (flags & 2) {
    scratch.resize(line.size() * 2);
    char* o = scratch.data();
    for (char ch : line) {
      unsigned char c = static_cast<unsigned char>(ch);
      if (c >= 128) {
        *o++ = ' ';
        *o++ = static_cast<char>(c - 128);
      } else {
        *o++ = ch;
      }
    }
    scratch.resize(static_cast<size_t>(o - scratch.data()));
    line.swap(scratch);
    cutLine(line);
  }
  // Runs: 1, n, c is n copies of c (n = 0 means 13), never past 255 characters.
  // Nothing before the first mark can hold one, so each search goes on from
  // the last mark's position (an expanded run of code 1 is looked at again).
  size_t from = 0;
  for (int guard = 0; guard < kRunExpansionGuard; ++guard) {
    size_t p = line.find('\x01', from);
    from = p;
    if (p == std::string::npos || line.size() - p - 1 < 2) break;
    size_t n = static_cast<unsigned char>(line[p + 1]);
    if (n == 0) n = 13;
    size_t room = line.size() < kLineLimit ? kLineLimit - line.size() : 0;
    n = std::min(n, room);
    char c = line[p + 2];
    line.replace(p, 3, n, c);
  }
  if (flags & 4) {
    scratch.resize(line.size() * 3);
    char* o = scratch.data();
    for (char ch : line) {
      unsigned char c = static_cast<unsigned char>(ch);
      const char* text = c < 32 ? digramText(c) : nullptr;
      if (!text) {
        *o++ = ch;
      } else {
        *o++ = text[0];
        if (text[1]) {
          *o++ = text[1];
          if (text[2]) *o++ = text[2];
        }
      }
    }
    scratch.resize(static_cast<size_t>(o - scratch.data()));
    line.swap(scratch);
  }
  cutLine(line);
}

}  // namespace

size_t decodeEdfLineTo(const uint8_t* stored, size_t n, char* out, EdfScratch& scratch) {
  int flags = 0;
  if (n > 0 && stored[0] >= 2 && stored[0] <= 6) flags = stored[0];
  if (flags == 0 && n <= kLineLimit && !std::memchr(stored, 1, n)) {
    std::memcpy(out, stored, n);  // nothing to expand
    return n;
  }
  if (flags && n - 1 <= kTableTextLimit) {
    size_t decoded = 0;
    if (expandByTable(stored + 1, stored + n, expansionTable(flags), out, decoded)) return decoded;
  }
  std::string& line = scratch.line;
  line.assign(reinterpret_cast<const char*>(stored), n);
  decodeInSteps(line, scratch.steps);
  std::memcpy(out, line.data(), line.size());
  return line.size();
}

void decodeEdfLine(std::string& line) {
  char out[kDecodedLineRoom];
  EdfScratch scratch;
  line.assign(out, decodeEdfLineTo(reinterpret_cast<const uint8_t*>(line.data()), line.size(), out, scratch));
}

namespace {

enum class ChainRead { None, Read, Failed };

// A description's chain from record n into `out`. `inFile(link)` tells
// whether the .EDF holds that record (false: the chain ends there);
// `fetch(n, buffer)` gives its bytes (at least kRecordBytes), or null when
// it cannot be read now, which gives Failed (the lines read so far are
// then of no use). `records` has room for one record.
template <typename InFile, typename Fetch>
ChainRead readDescriptionChain(int32_t n, DescriptionLines& out, EdfScratch& scratch, RecordSet& seen,
                               const InFile& inFile, const Fetch& fetch) {
  out.clear();
  if (n <= 0 || !inFile(n)) return ChainRead::None;
  // A caller that keeps its DescriptionLines between files reuses its
  // memory: the text is sized once and lines are decoded into it in place.
  if (out.text.size() < DescriptionLines::kCapacity) out.text.resize(DescriptionLines::kCapacity);
  // A line that goes on in the next record is gathered here; one that lies
  // inside a record is decoded straight from it. Never over 255 bytes.
  std::string& pending = scratch.pending;
  pending.clear();
  size_t lines = 0;
  // A line decoded at the end of the text gets its end mark and blank.
  auto addLine = [&](size_t decoded) {
    out.length += decoded;
    out.ends.push_back(static_cast<uint32_t>(out.length));
    out.text[out.length++] = ' ';
    ++lines;
  };
  clearRecordSet(seen);
  int records = 0;
  ChainRead result = ChainRead::Read;
  while (n > 0 && inFile(n) && !recordSeen(seen, n) && lines < kMaxDescriptionLines &&
         records++ < kMaxDescriptionRecords) {
    const uint8_t* record = fetch(n);
    if (!record) {
      result = ChainRead::Failed;
      break;
    }
    markRecord(seen, n);
    size_t length = std::min<size_t>(record[1], kEdfTextLimit);
    const uint8_t* text = record + 2;
    // Each carriage return completes a line; text after the last one goes
    // on in the next record.
    size_t i = 0;
    while (i < length) {
      if (pending.empty() && lines < kMaxDescriptionLines && text[i] >= 2 && text[i] <= 6) {
        // The usual line: flags, no run, short, and inside this record;
        // anything else is done below.
        size_t decoded = 0;
        if (const uint8_t* cr = expandLineByTable(text + i + 1, text + length, expansionTable(text[i]),
                                                  out.text.data() + out.length, decoded)) {
          addLine(decoded);
          i = static_cast<size_t>(cr - text) + 1;
          continue;
        }
      }
      const void* cr = std::memchr(text + i, 13, length - i);
      size_t end = cr ? static_cast<size_t>(static_cast<const uint8_t*>(cr) - text) : length;
      size_t take = std::min(end - i, kLineLimit - std::min(pending.size(), kLineLimit));
      if (!cr) {
        pending.append(reinterpret_cast<const char*>(text + i), take);
        break;
      }
      if (lines < kMaxDescriptionLines) {
        const uint8_t* stored = text + i;
        size_t storedLength = take;
        if (!pending.empty()) {
          pending.append(reinterpret_cast<const char*>(text + i), take);
          stored = reinterpret_cast<const uint8_t*>(pending.data());
          storedLength = pending.size();
        }
        // Room: each line takes at most 256 bytes with its blank, and the
        // capacity leaves kDecodedLineRoom after the last one.
        addLine(decodeEdfLineTo(stored, storedLength, out.text.data() + out.length, scratch));
      }
      pending.clear();
      i = end + 1;
    }
    n = readLe32s(record + kEdfNextLink);
  }
  clearRecordSet(seen);
  return result;
}

// The window's descriptions (defined with the window, below).
void fillDescriptionHold(AreaDatabase& db);
const uint8_t* heldDescriptionRecord(const AreaOrder::DescriptionHold& hold, int32_t n);

}  // namespace

bool readExtendedDescription(AreaDatabase& db, int32_t n, DescriptionLines& out) {
  if (db.filesBbs) return readFilesBbsDescription(db, n, out);
  SharedFile& edf = db.edf;
  out.clear();
  if (!edf.isOpen) return false;
  // The end test takes the file's length afresh whenever a link lies beyond
  // the length last seen; host files only grow, so a link inside that
  // length needs no new measurement (each one would cost a system call).
  int32_t& count = db.edfRecordsSeen;
  auto inFile = [&](int32_t link) {
    if (link > count) count = recordCount(edf);
    return link <= count;
  };
  std::vector<uint8_t>& buffer = db.scratch.record;
  buffer.resize(std::max<size_t>(edf.recordSize, kRecordBytes));
  // A listing read in windows reads the window's descriptions together.
  const bool windowed = db.order.readInWindows && db.order.window.count > 0;
  if (windowed && !db.order.descriptions.filled) fillDescriptionHold(db);
  auto fetch = [&](int32_t record) {
    if (windowed) {
      if (const uint8_t* held = heldDescriptionRecord(db.order.descriptions, record)) return held;
    }
    return readRecordView(edf, record, buffer.data(), kRecordBytes);
  };
  return readDescriptionChain(n, out, db.scratch, db.edfSeen, inFile, fetch) == ChainRead::Read;
}

void startSharedReader(SharedReader& reader, const AreaDatabase& db, bool descriptions) {
  endSharedReader(reader);
  if (db.filesBbs) return startFilesBbsReader(reader, db);
  // A file held whole in the read cache is not read again.
  if (db.sl2.isOpen && !db.sl2.cacheWhole) reader.sl2Fd = platform::openOwnReader(db.sl2.file);
  if (descriptions && db.edf.isOpen && !db.edf.cacheWhole) reader.edfFd = platform::openOwnReader(db.edf.file);
}

void endSharedReader(SharedReader& reader) {
  platform::closeOwnReader(reader.sl2Fd);
  platform::closeOwnReader(reader.edfFd);
  reader.sl2Fd = -1;
  reader.edfFd = -1;
  reader.edfWindowCount = 0;
}

bool readListedEntryWhileShared(const AreaDatabase& db, SharedReader& reader, int32_t n, FileEntry& dest) {
  if (db.filesBbs) return readFilesBbsEntryWhileShared(db, reader, n, dest);
  std::vector<uint8_t>& buffer = reader.scratch.record;
  buffer.resize(std::max<size_t>(db.sl2.recordSize, kRecordBytes));
  const uint8_t* record = recordWhileShared(db.sl2, reader.sl2Fd, n, buffer.data(), kRecordBytes);
  if (!record) return false;
  decodeFileEntryInto(record, dest);
  return true;
}

namespace {

constexpr int32_t kEdfWindowRecords = 8;

// Record n of the .EDF for a reader on another thread: from the read cache
// when it holds the file whole, else from the reader's window of the
// records read last, read afresh from n on when n lies outside it.
const uint8_t* edfRecordWhileShared(const SharedFile& edf, SharedReader& reader, int32_t n) {
  if (edf.cacheWhole) {
    if (const uint8_t* held = heldRecord(edf, n); held && edf.recordSize >= kRecordBytes) return held;
  }
  const size_t recordSize = edf.recordSize;
  const size_t room = std::max(recordSize, kRecordBytes);
  if (n < reader.edfWindowFirst || n >= reader.edfWindowFirst + reader.edfWindowCount) {
    // As many records as the file holds from n on, up to the window.
    const int32_t count = std::clamp(reader.edfRecordsKnown - n + 1, 1, kEdfWindowRecords);
    reader.edfWindow.resize(static_cast<size_t>(count - 1) * recordSize + room);
    reader.edfWindowCount = 0;
    if (!platform::readWhileShared(edf.file, reader.edfFd >= 0 ? reader.edfFd : edf.file.fd, recordPosition(edf, n), reader.edfWindow.data(),
                                   static_cast<size_t>(count) * recordSize)) {
      return nullptr;
    }
    if (recordSize < kRecordBytes) {
      // Each record is handed with zeros after its end: a short record
      // cannot be read in place, so the window holds just the one.
      std::memset(reader.edfWindow.data() + recordSize, 0, kRecordBytes - recordSize);
      reader.edfWindowFirst = n;
      reader.edfWindowCount = 1;
      return reader.edfWindow.data();
    }
    reader.edfWindowFirst = n;
    reader.edfWindowCount = count;
  }
  return reader.edfWindow.data() + static_cast<size_t>(n - reader.edfWindowFirst) * recordSize;
}

}  // namespace

DescriptionRead readExtendedDescriptionWhileShared(const AreaDatabase& db, SharedReader& reader, int32_t n,
                                                   DescriptionLines& out) {
  if (db.filesBbs) return readFilesBbsDescriptionWhileShared(db, reader, n, out);
  const SharedFile& edf = db.edf;
  out.clear();
  if (!edf.isOpen) return DescriptionRead::None;
  bool measured = true;
  auto inFile = [&](int32_t link) {
    if (link > reader.edfRecordsKnown && edf.recordSize > 0) {
      const int64_t length = platform::lengthWhileShared(edf.file, reader.edfFd >= 0 ? reader.edfFd : edf.file.fd);
      if (length < 0) {
        measured = false;
        return false;
      }
      reader.edfRecordsKnown =
          static_cast<int32_t>(std::clamp<int64_t>((length - edf.dataOffset) / edf.recordSize, 0, INT32_MAX));
    }
    return edf.recordSize > 0 && link <= reader.edfRecordsKnown;
  };
  auto fetch = [&](int32_t record) { return edfRecordWhileShared(edf, reader, record); };
  const ChainRead read = readDescriptionChain(n, out, reader.scratch, reader.edfSeen, inFile, fetch);
  if (!measured || read == ChainRead::Failed) return DescriptionRead::Failed;
  return read == ChainRead::Read ? DescriptionRead::Read : DescriptionRead::None;
}

void freeDescriptionLines(DescriptionLines& lines) {
  lines = DescriptionLines{};
}

namespace {

// An area whose database still ends before a record its links name is
// listed as far as the file reaches, and the sysop is told.
void warnOfMissingRecords(const AreaDatabase& db, const MissingRecords& missing, const std::string& reachedText = {}) {
  if (missing.first == 0 || db.quiet) return;
  platform::writeWarning("area " + db.name + " is listed only as far as its database reaches: " +
                         platform::failurePlace(db.sl2.file) + " ends before record " +
                         std::to_string(missing.first) + ", which it links" +
                         (reachedText.empty() ? "" : "; " + reachedText));
}

// What a walk that met the records of db.order (listed, seen) fell short
// of: "its name tree reaches 291 of the 300 files its header counts" (or
// "... of the 300 file records its database holds"); empty when it reached
// them all.
std::string filesNotReached(AreaDatabase& db, const char* walk) {
  const int64_t walked = static_cast<int64_t>(db.order.listed.size());
  const int64_t counted = db.header.fileCount;
  // Only a file holding more records than were reached can hold more files
  // (with none reached, the set of the records met may be another walk's).
  const RecordSet* met = walked > 0 ? &db.order.seen : nullptr;
  const int64_t held = walked < recordCount(db.sl2) ? walked + namedRecordsNotIn(db.sl2, met) : 0;
  if (counted <= walked && held <= walked) return {};
  const bool byHeader = counted >= held;
  return std::string("its ") + walk + " reaches " + std::to_string(walked) + " of the " +
         std::to_string(byHeader ? counted : held) +
         (byHeader ? " files its header counts" : " file records its database holds");
}

// After an area's walk: one warning when it listed less than the area
// holds (a damaged link), naming the area and both counts, or when a link
// led past the file's end.
void warnOfFilesNotListed(AreaDatabase& db, const char* walk, const MissingRecords& missing) {
  if (db.quiet) return;
  const std::string reached = filesNotReached(db, walk);
  if (missing.first != 0) {
    warnOfMissingRecords(db, missing, reached);
  } else if (!reached.empty()) {
    platform::writeWarning("area " + db.name + " is listed only in part: " + reached);
  }
}

}  // namespace

namespace {

constexpr size_t kLeftLink = 1;
constexpr size_t kRightLink = 5;
constexpr size_t kDateLink = 13;
constexpr size_t kSizeField = 194;
constexpr size_t kDateField = 204;
constexpr size_t kScanPieceBytes = 256 * 1024;  // a large read of whole records

AreaOrder::Record recordOf(const uint8_t* r) {
  AreaOrder::Record rec;
  rec.left = readLe32s(r + kLeftLink);
  rec.right = readLe32s(r + kRightLink);
  rec.nextByDate = readLe32s(r + kDateLink);
  rec.sizeBlocks = readLe32s(r + kSizeField);
  std::memcpy(rec.fileDate, r + kDateField, 3);
  return rec;
}

// `records` records read at once, the first of them record `first`, into
// the scan; a record shorter than the fields read is taken with zeros
// after its end, as a single read of it gives.
void scanPiece(AreaDatabase& db, const uint8_t* bytes, int32_t first, int32_t records) {
  const size_t recordSize = db.sl2.recordSize;
  uint8_t shortRecord[kRecordBytes];
  for (int32_t i = 0; i < records; ++i) {
    const uint8_t* r = bytes + static_cast<size_t>(i) * recordSize;
    if (recordSize < kRecordBytes) {
      std::memset(shortRecord, 0, sizeof shortRecord);
      std::memcpy(shortRecord, r, recordSize);
      r = shortRecord;
    }
    db.order.byNumber[static_cast<size_t>(first + i)] = recordOf(r);
  }
}

// Records first..last of the .SL2 into the scan: through the read cache
// when it holds the file whole (the listing then reads from it), else in
// large reads.
void scanRange(AreaDatabase& db, bool throughCache, int32_t first, int32_t last) {
  AreaOrder& order = db.order;
  SharedFile& f = db.sl2;
  const size_t recordSize = f.recordSize;
  std::vector<uint8_t>& piece = order.piece;
  if (throughCache) {
    piece.resize(std::max(recordSize, kRecordBytes));
    for (int32_t n = first; n <= last; ++n) {
      order.byNumber[static_cast<size_t>(n)] = recordOf(readRecordView(f, n, piece.data(), kRecordBytes));
    }
    return;
  }
  const int32_t perPiece = static_cast<int32_t>(std::max<size_t>(1, kScanPieceBytes / recordSize));
  piece.resize(static_cast<size_t>(perPiece) * recordSize);
  for (int32_t at = first; at <= last; at += perPiece) {
    const int32_t records = std::min(perPiece, last - at + 1);
    readAt(f, piece.data(), recordPosition(f, at), static_cast<uint32_t>(static_cast<size_t>(records) * recordSize));
    scanPiece(db, piece.data(), at, records);
  }
}

// A scan in parts, each of one read cache block's records (64 KB) when
// the cache holds the file whole, else of 16 KB read onto the reader's
// stack: while they run, each touches only its own records of the scan,
// its own block of the cache and its own mark.
struct ScanInParts {
  AreaDatabase* db = nullptr;
  bool throughCache = false;
  int32_t count = 0;
  int32_t perPart = 0;
  std::vector<uint8_t> scanned;  // per part: 1 once scanned
};
constexpr size_t kScanPartBytes = 16 * 1024;
// Below this many parts a file is scanned in one go: starting the others
// costs more than it saves.
constexpr size_t kFewestScanParts = 8;

void scanPartWhileShared(void* job, size_t k) {
  ScanInParts& scan = *static_cast<ScanInParts*>(job);
  AreaDatabase& db = *scan.db;
  SharedFile& f = db.sl2;
  const size_t recordSize = f.recordSize;
  const int32_t first = static_cast<int32_t>(k) * scan.perPart + 1;
  const int32_t records = std::min(scan.perPart, scan.count - first + 1);
  const uint8_t* bytes = nullptr;
  uint8_t piece[kScanPartBytes];
  if (scan.throughCache) {
    if (!fillCacheBlockWhileShared(f, static_cast<int64_t>(k), records)) return;
    bytes = heldRecord(f, first);
    if (!bytes) return;
  } else {
    if (!platform::readWhileShared(f.file, f.file.fd, recordPosition(f, first), piece, static_cast<size_t>(records) * recordSize)) {
      return;
    }
    bytes = piece;
  }
  scanPiece(db, bytes, first, records);
  scan.scanned[k] = 1;
}

// Every record the .SL2 has now, in the order of the file.
void scanRecords(AreaDatabase& db, const PartRunner* runner) {
  AreaOrder& order = db.order;
  SharedFile& f = db.sl2;
  const int32_t count = f.isOpen ? recordCount(f) : 0;
  order.byNumber.assign(static_cast<size_t>(count) + 1, AreaOrder::Record{});
  order.window.count = 0;
  order.descriptions.filled = false;
  order.readInWindows = false;
  if (count == 0) return;
  const bool throughCache = recordsHeldWhole(f);
  order.readInWindows = !throughCache;
  if (runner && runner->run && (throughCache || f.recordSize <= kScanPartBytes)) {
    ScanInParts scan;
    scan.db = &db;
    scan.throughCache = throughCache;
    scan.count = count;
    scan.perPart = throughCache ? static_cast<int32_t>(f.cacheBlockRecords)
                                : static_cast<int32_t>(std::max<size_t>(1, kScanPartBytes / f.recordSize));
    const size_t parts = static_cast<size_t>((count + scan.perPart - 1) / scan.perPart);
    if (parts >= kFewestScanParts) {
      scan.scanned.assign(parts, 0);
      runner->run(runner->self, parts, scanPartWhileShared, &scan);
      for (size_t k = 0; k < parts; ++k) {
        if (scan.scanned[k]) continue;
        const int32_t first = static_cast<int32_t>(k) * scan.perPart + 1;
        scanRange(db, throughCache, first, std::min(count, first + scan.perPart - 1));
      }
      // The walks go through the records in no order: brought into this
      // thread's cache from the others' in one sweep first.
      const char* p = reinterpret_cast<const char*>(order.byNumber.data());
      const size_t bytes = order.byNumber.size() * sizeof(AreaOrder::Record);
      for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(p + at);
      return;
    }
  }
  scanRange(db, throughCache, 1, count);
}

// Record n's links and fields: from the scan, or read now for a number
// outside it (a record the file gained since, or the READ error of a link
// outside the file).
AreaOrder::Record recordAt(AreaDatabase& db, int32_t n) {
  AreaOrder& order = db.order;
  if (n >= 1 && static_cast<size_t>(n) < order.byNumber.size()) return order.byNumber[static_cast<size_t>(n)];
  std::vector<uint8_t> buffer(std::max<size_t>(db.sl2.recordSize, kRecordBytes));
  const AreaOrder::Record rec = recordOf(readRecordView(db.sl2, n, buffer.data(), kRecordBytes));
  order.byNumber.resize(static_cast<size_t>(n) + 1);
  order.byNumber[static_cast<size_t>(n)] = rec;
  return rec;
}

// False for a linked record that the file does not hold: a record the
// scan holds is there; any other is asked of the file as every walk asks.
bool mayList(AreaDatabase& db, int32_t n, MissingRecords& missing) {
  const AreaOrder& order = db.order;
  if (n >= 1 && static_cast<size_t>(n) < order.byNumber.size()) return true;
  return mayReadLinked(db.sl2, n, &missing);
}

// A set as long as the file, cleared.
void startSeen(AreaOrder& order) {
  order.seen.words.assign(order.byNumber.size() / 64 + 1, 0);
  order.seen.touched.clear();
}

// The start of a walk of the `what` from record `start`: the list emptied
// and, when there is a record to start from, the records scanned and none
// seen yet. False when there is none (the files the area holds are told
// of as not listed).
bool startWalk(AreaDatabase& db, int32_t start, const char* what, const PartRunner* parts) {
  db.order.listed.clear();
  if (start == 0) {
    warnOfFilesNotListed(db, what, MissingRecords{});
    return false;
  }
  scanRecords(db, parts);
  startSeen(db.order);
  return true;
}

}  // namespace

void listNameOrder(AreaDatabase& db, int32_t root, const PartRunner* parts) {
  if (db.filesBbs) return listFilesBbsNameOrder(db);
  if (!startWalk(db, root, "name tree", parts)) return;
  AreaOrder& order = db.order;
  MissingRecords missing;
  // walkTreeInOrder's walk, on the scanned links.
  walkLinksInOrder(
      root, order.seen, order.waiting, [&](int32_t n) { return mayList(db, n, missing); },
      [&](int32_t n, int32_t& left, int32_t& right) {
        const AreaOrder::Record rec = recordAt(db, n);
        // The right subtree is walked later: its record asked for now.
        if (rec.right > 0 && static_cast<size_t>(rec.right) < order.byNumber.size()) {
          __builtin_prefetch(&order.byNumber[static_cast<size_t>(rec.right)]);
        }
        left = rec.left;
        right = rec.right;
      },
      [&](int32_t n) { order.listed.push_back(n); });
  warnOfFilesNotListed(db, "name tree", missing);
}

void listDateOrder(AreaDatabase& db, int32_t first, const PartRunner* parts) {
  if (db.filesBbs) return listFilesBbsDateOrder(db);
  if (!startWalk(db, first, "date chain", parts)) return;
  AreaOrder& order = db.order;
  MissingRecords missing;
  for (int32_t n = first; n != 0 && !recordSeen(order.seen, n) && mayList(db, n, missing);) {
    const AreaOrder::Record rec = recordAt(db, n);
    markRecord(order.seen, n);
    order.listed.push_back(n);
    n = rec.nextByDate;
  }
  warnOfFilesNotListed(db, "date chain", missing);
}

void warnOfFilesNotWalked(AreaDatabase& db) {
  if (db.quiet || db.filesBbs || db.header.fileCount != 0) return;
  const int32_t held = namedRecordsNotIn(db.sl2, nullptr);
  if (held == 0) return;
  platform::writeWarning("area " + db.name +
                         " is listed only in part: its header counts no files, its database holds " +
                         std::to_string(held) + (held == 1 ? " file record" : " file records"));
}

void prefetchListed(const AreaDatabase& db, int32_t n) {
  if (const uint8_t* r = heldRecord(db.sl2, n)) {
    for (size_t at = 0; at < kRecordBytes; at += 64) __builtin_prefetch(r + at);
  }
}

namespace {

// The window's records (1.25 MB; with the hold of their descriptions
// about 2.25 MB): a file read in windows is read once per window, and a
// read of the whole file costs about what a few thousand reads of single
// records cost, so a window takes thousands of files.
// Each record is kept only as far as an entry's last field (the .EDF
// record number at 215) reaches: more files to a window, fewer reads of
// the whole file in a listing order that jumps about in it.
constexpr size_t kWindowBytes = 5 << 18;
constexpr size_t kEdfRecordField = 215;
constexpr size_t kListedBytes = kEdfRecordField + 4;
// Records between two wanted ones that are read through rather than
// starting another read: reading a record costs far less than a read.
constexpr int32_t kMostGapRecords = 64;

// The window of listed files from position `first` on: their records
// sorted by number and read in the order of the file, records that lie
// close together in one read of up to 256 KB. Each read is one plain
// read: a record it did not give (a failure, a file that ends before it)
// is not held, and is read on its own when it is listed.
void fillWindow(AreaDatabase& db, size_t first) {
  AreaOrder& order = db.order;
  AreaOrder::Window& w = order.window;
  SharedFile& f = db.sl2;
  const size_t recordSize = f.recordSize;
  order.descriptions.filled = false;
  w.first = first;
  w.count = std::min(kWindowBytes / kListedBytes, order.listed.size() - first);
  w.bytes.resize(w.count * kListedBytes);
  w.held.assign(w.count, 0);
  w.wanted.clear();
  for (size_t k = 0; k < w.count; ++k) w.wanted.emplace_back(order.listed[first + k], static_cast<uint32_t>(k));
  std::sort(w.wanted.begin(), w.wanted.end());
  const int32_t spanRecords = static_cast<int32_t>(std::max<size_t>(1, kScanPieceBytes / recordSize));
  std::vector<uint8_t>& piece = order.piece;
  if (piece.size() < static_cast<size_t>(spanRecords) * recordSize) piece.resize(static_cast<size_t>(spanRecords) * recordSize);
  const size_t kept = std::min(recordSize, kListedBytes);
  for (size_t j = 0; j < w.wanted.size();) {
    const int32_t start = w.wanted[j].first;
    size_t end = j + 1;
    while (end < w.wanted.size() && w.wanted[end].first - w.wanted[end - 1].first <= kMostGapRecords &&
           w.wanted[end].first - start < spanRecords) {
      ++end;
    }
    const size_t bytes = static_cast<size_t>(w.wanted[end - 1].first - start + 1) * recordSize;
    size_t got = 0;
    if (platform::readBytesAt(f.file, recordPosition(f, start), piece.data(), bytes, got) == 0) {
      for (size_t k = j; k < end; ++k) {
        const size_t at = static_cast<size_t>(w.wanted[k].first - start) * recordSize;
        if (at + recordSize > got) break;
        uint8_t* dest = w.bytes.data() + static_cast<size_t>(w.wanted[k].second) * kListedBytes;
        std::memcpy(dest, piece.data() + at, kept);
        if (kept < kListedBytes) std::memset(dest + kept, 0, kListedBytes - kept);
        w.held[w.wanted[k].second] = 1;
      }
    }
    j = end;
  }
}

// The hold's budget: about what the descriptions of a window's files take
// (a third of the files with one, of two records on average).
constexpr size_t kHoldBytes = 1 << 20;
constexpr size_t kHoldRecords = kHoldBytes / kRecordBytes;
constexpr int kHoldSlotBits = 14;  // a hash of at least twice kHoldRecords slots
constexpr size_t kHoldSlots = size_t(1) << kHoldSlotBits;
static_assert(kHoldSlots >= 2 * kHoldRecords, "the hold's hash is never more than half full");
// Records read past the last wanted one of a read: a description's chain
// mostly goes on in the records after its first.
constexpr int32_t kChainTailRecords = 16;
// Rounds of reads: each reads where the chains that the one before read
// lead on outside what it read.
constexpr int kHoldRounds = 4;

size_t holdSlot(int32_t n) { return (static_cast<uint32_t>(n) * 2654435761u) >> (32 - kHoldSlotBits); }

const uint8_t* heldDescriptionRecord(const AreaOrder::DescriptionHold& hold, int32_t n) {
  if (!hold.filled || hold.keys.empty() || n <= 0) return nullptr;
  for (size_t s = holdSlot(n);; s = (s + 1) & (kHoldSlots - 1)) {
    if (hold.keys[s] == n) return hold.bytes.data() + static_cast<size_t>(hold.places[s]) * kRecordBytes;
    if (hold.keys[s] == 0) return nullptr;
  }
}

void holdRecord(AreaOrder::DescriptionHold& hold, int32_t n, const uint8_t* record) {
  size_t s = holdSlot(n);
  while (hold.keys[s] != 0) s = (s + 1) & (kHoldSlots - 1);
  hold.keys[s] = n;
  hold.places[s] = static_cast<uint32_t>(hold.bytes.size() / kRecordBytes);
  hold.bytes.insert(hold.bytes.end(), record, record + kRecordBytes);
}

// The .EDF records of the descriptions of the window's files: their first
// records sorted by number and read in the order of the file, those close
// together in one read of up to 256 KB (and a few records past the last),
// each chain followed as far as the read holds it; where a chain leads on
// outside, the next round reads there. Each read is one plain read: a
// record it did not give (a failure, a file that ends before it, a hold
// that is full) is not held, and the description reads it the usual way,
// with its waits, retries and messages.
void fillDescriptionHold(AreaDatabase& db) {
  AreaOrder& order = db.order;
  const AreaOrder::Window& w = order.window;
  AreaOrder::DescriptionHold& hold = order.descriptions;
  SharedFile& edf = db.edf;
  hold.filled = true;
  hold.bytes.clear();
  hold.wanted.clear();
  // Short records are read one by one (each is handed with zeros after its
  // end); a file the read cache holds whole is read from it.
  if (!edf.isOpen || edf.recordSize < kRecordBytes || recordsHeldWhole(edf)) {
    hold.keys.clear();
    return;
  }
  hold.keys.assign(kHoldSlots, 0);
  hold.places.resize(kHoldSlots);
  hold.bytes.reserve(kHoldBytes);
  for (size_t k = 0; k < w.count; ++k) {
    if (!w.held[k]) continue;
    const int32_t n = readLe32s(w.bytes.data() + k * kListedBytes + kEdfRecordField);
    if (n > 0) hold.wanted.push_back(n);
  }
  const size_t recordSize = edf.recordSize;
  const int32_t spanRecords = static_cast<int32_t>(std::max<size_t>(1, kScanPieceBytes / recordSize));
  std::vector<uint8_t>& piece = order.piece;
  if (piece.size() < static_cast<size_t>(spanRecords) * recordSize) piece.resize(static_cast<size_t>(spanRecords) * recordSize);
  for (int round = 0; round < kHoldRounds && !hold.wanted.empty(); ++round) {
    std::vector<int32_t>& wanted = hold.wanted;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    hold.next.clear();
    for (size_t j = 0; j < wanted.size() && hold.bytes.size() < kHoldBytes;) {
      if (heldDescriptionRecord(hold, wanted[j])) {
        ++j;
        continue;
      }
      const int32_t start = wanted[j];
      size_t end = j + 1;
      while (end < wanted.size() && wanted[end] - wanted[end - 1] <= kMostGapRecords &&
             wanted[end] - start < spanRecords) {
        ++end;
      }
      const int32_t last = std::min(wanted[end - 1] + kChainTailRecords, start + spanRecords - 1);
      const size_t bytes = static_cast<size_t>(last - start + 1) * recordSize;
      size_t got = 0;
      if (platform::readBytesAt(edf.file, recordPosition(edf, start), piece.data(), bytes, got) == 0) {
        const int32_t gotRecords = static_cast<int32_t>(got / recordSize);
        // Past what a short read gave the file ends: no round reads there.
        const bool fileGoesOn = got == bytes;
        for (size_t k = j; k < end; ++k) {
          int32_t r = wanted[k];
          for (int records = 0; r > 0 && records < kMaxDescriptionRecords && hold.bytes.size() < kHoldBytes; ++records) {
            if (r < start || r >= start + gotRecords) {
              if (r < start || fileGoesOn) hold.next.push_back(r);
              break;
            }
            if (heldDescriptionRecord(hold, r)) break;  // met before: read on from there already
            const uint8_t* record = piece.data() + static_cast<size_t>(r - start) * recordSize;
            holdRecord(hold, r, record);
            r = readLe32s(record + kEdfNextLink);
          }
        }
      }
      j = end;
    }
    wanted.swap(hold.next);
  }
}

}  // namespace

void readListedEntry(AreaDatabase& db, size_t i, FileEntry& dest) {
  AreaOrder& order = db.order;
  if (order.readInWindows && db.sl2.isOpen && db.sl2.recordSize > 0) {
    AreaOrder::Window& w = order.window;
    if (w.count == 0 || i < w.first || i >= w.first + w.count) fillWindow(db, i);
    if (w.held[i - w.first]) {
      decodeFileEntryInto(w.bytes.data() + (i - w.first) * kListedBytes, dest);
      return;
    }
  }
  readFileEntry(db, order.listed[i], dest);
}

}  // namespace hostdata
