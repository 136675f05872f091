// An area's file database: <dbPath><name>.SL2 with one FileEntry per file
// (a name tree and a date chain) and <dbPath><name>.EDF with the extended
// descriptions as chains of 256-byte records in a compact encoding.
//
// .SL2 owner header (256 bytes at offset 12): 0 s32 nameTreeRoot,
//   4 s32 dateChainFirst, 8 s32 fileCount, 12 accessLevel, 13 attributes (4),
//   17 string[40] title, 85 string[38] filePath, 136 s16 freeKilobytes,
//   140 s16 costTenths.
// .SL2 record (256 bytes): 1 s32 leftRecord, 5 s32 rightRecord,
//   13 s32 nextByDate, 17 string[12] fileName, 30 string[40] description,
//   71 and 132 string[60] extraLines, 194 s32 sizeBlocks (128-byte units),
//   204 fileDate (year 0..99, month, day), 207 s32 downloads,
//   211 plusMarks (3), 214 starMark, 215 s32 edfRecord.
// .EDF record (256 bytes): 1 text length (0..250), 2 text (lines ended by
//   CR, continuing across records), 252 s32 next record (0 = end).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hostdata/fileareas.h"
#include "hostdata/recordwalk.h"
#include "hostdata/sharedfile.h"
#include "store/pstring.h"

namespace hostdata {

struct AreaDbHeader {
  int32_t nameTreeRoot = 0;
  int32_t dateChainFirst = 0;
  int32_t fileCount = 0;
  uint8_t accessLevel = 0;
  ByteSet<4, 0> attributes;
  std::string title;
  std::string filePath;
  int16_t freeKilobytes = 0;
  int16_t costTenths = 0;
};

struct FileEntry {
  int32_t leftRecord = 0;
  int32_t rightRecord = 0;
  int32_t nextByDate = 0;
  std::string fileName;
  std::string description;
  std::string extraLines[2];
  int32_t sizeBlocks = 0;
  uint8_t fileDate[3] = {};  // year (two digits), month, day
  int32_t downloads = 0;
  uint8_t plusMarks[3] = {};
  uint8_t starMark = 0;
  int32_t edfRecord = 0;
};

// One file's decoded extended description (at most 400 lines, each cut at
// 255 characters). The lines lie one after another in `text`, each followed
// by one blank, so that the used part of `text` is at once the joined text
// that re-wrapping works on. `text` is sized once to kCapacity and then
// written in place; `length` bytes of it are used (left uncleared, so only
// the pages written are taken).
struct DescriptionLines {
  static constexpr size_t kCapacity = 400 * 256 + 512;
  std::vector<char, UninitializedAllocator<char>> text;
  size_t length = 0;
  std::vector<uint32_t> ends;  // where line i ends in text (its blank follows)

  size_t count() const { return ends.size(); }
  bool empty() const { return ends.empty(); }
  size_t lineStart(size_t i) const { return i ? ends[i - 1] + 1 : 0; }
  std::string_view line(size_t i) const {
    return std::string_view(text.data() + lineStart(i), ends[i] - lineStart(i));
  }
  // Every line followed by its blank.
  std::string_view joined() const { return std::string_view(text.data(), length); }
  void clear() {
    length = 0;
    ends.clear();
  }
};

// The files of an open area in listing order, and what each record holds
// of links, size and date: a walk made over the .SL2 read in the order of
// the file (in large reads, or through a read cache that holds it whole),
// so the tree's order costs no scattered reads, and an area's totals are
// known before its files are listed.
struct AreaOrder {
  struct Record {
    int32_t left = 0;
    int32_t right = 0;
    int32_t nextByDate = 0;
    int32_t sizeBlocks = 0;
    uint8_t fileDate[3] = {};
  };
  std::vector<Record> byNumber;  // index: record number (0 unused)
  std::vector<int32_t> listed;   // record numbers in listing order
  // An .SL2 too large for the read cache to hold whole is read for the
  // listing a window of listed files at a time: their records read in the
  // order of the file, in large reads where they lie close together.
  bool readInWindows = false;
  struct Window {
    size_t first = 0;  // listed position of the first file held
    size_t count = 0;  // files in the window (0: none held)
    std::vector<uint8_t> bytes;                    // each file's record, as far as its last field
    std::vector<uint8_t> held;                     // per file: 1 once read
    std::vector<std::pair<int32_t, uint32_t>> wanted;  // record number, place in the window
  } window;
  // The .EDF records of the window's descriptions, read the first time one
  // of them is asked for: the chains' records sorted by number and read in
  // the order of the file, in large reads, as the window's own records are
  // (an .EDF too large for the read cache would otherwise cost a read or
  // more per description). A record not held is read the usual way.
  struct DescriptionHold {
    bool filled = false;            // filled for the window as it is now
    std::vector<uint8_t> bytes;     // the records held, kept to 256 bytes each
    std::vector<int32_t> keys;      // hash of record numbers (0: empty slot) ...
    std::vector<uint32_t> places;   // ... and each one's place in bytes
    std::vector<int32_t> wanted;    // records still to read, in the order of the file
    std::vector<int32_t> next;      // links leading out of what one round read
  } descriptions;
  // Buffers kept between areas.
  RecordSet seen;
  std::vector<int32_t> waiting;
  std::vector<uint8_t> piece;
};

// Buffers of the description reader, kept with the open database so a
// description of many lines costs no allocation per line and step.
struct EdfScratch {
  std::string line;     // a line that takes the decoder's steps one by one
  std::string steps;    // the output of one of those steps
  std::string pending;  // a line that goes on in the next record
  std::vector<uint8_t> record;
};

struct FilesBbsArea;

// One open area database: what a listing pass holds while it walks an
// area. It is closed when another area is opened into it, by
// closeAreaDatabase, and at the latest when it is dropped.
struct AreaDatabase {
  SharedFile sl2;
  SharedFile edf;
  AreaDbHeader header;
  std::string name;
  RecordSet edfSeen{{}, true, {}};  // records of the description chain being read
  int32_t edfRecordsSeen = 0;       // .EDF length in records as last measured
  EdfScratch scratch;
  AreaOrder order;
  bool quiet = false;  // opened by openAreaRecords: what its order finds wrong is not told
  // A FILES.BBS directory (null: a host database): its index stands for
  // the .SL2 and .EDF, which stay closed (hostdata/filesbbs.h).
  std::unique_ptr<FilesBbsArea> filesBbs;

  AreaDatabase();
  ~AreaDatabase();
  AreaDatabase(const AreaDatabase&) = delete;
  AreaDatabase& operator=(const AreaDatabase&) = delete;
};

// Opens <dbPath><name>.SL2 (false when it cannot be opened) and its .EDF,
// creating a missing .EDF empty; the last area of that name in `areas`
// gives the directory and is refreshed from the header. What `db` held
// before is closed first.
bool openAreaDatabase(AreaDatabase& db, std::vector<FileArea>& areas, const std::string& name);
// The .SL2 and its header only, as openAreaDatabase opens them, for a count
// ahead of the walk: no .EDF is opened or created, and nothing is told of
// what the records' order finds wrong (the walk, which opens the area
// again, tells it).
bool openAreaRecords(AreaDatabase& db, std::vector<FileArea>& areas, const std::string& name);
void closeAreaDatabase(AreaDatabase& db);
// Record n's entry, through the read cache.
void readFileEntry(AreaDatabase& db, int32_t n, FileEntry& dest);
int32_t readNameTreeRoot(AreaDatabase& db);
int32_t readDateChainFirst(AreaDatabase& db);
// False (and `out` empty) when the file has no extended description: n is
// 0, negative or past the end of the .EDF, or the area has no .EDF open.
// A chain that links back to a record already read ends there; reading
// stops after 400 lines.
bool readExtendedDescription(AreaDatabase& db, int32_t n, DescriptionLines& out);
void freeDescriptionLines(DescriptionLines& lines);
// Decodes one stored line in place: flags byte, high-bit spaces, runs,
// digrams; the result is cut at 255 characters.
void decodeEdfLine(std::string& line);
// The same from `n` stored bytes into `out`, which has room for
// kDecodedLineRoom bytes (the decoder may write past the decoded length);
// returns the decoded length (at most 255).
constexpr size_t kDecodedLineRoom = 512;
size_t decodeEdfLineTo(const uint8_t* stored, size_t n, char* out, EdfScratch& scratch);

// The bytes a reader read last from a text file at `at` (a FILES.BBS
// area's, hostdata/filesbbs.h), so that files whose lines lie one after
// another cost one read between them.
struct ReadWindow {
  std::vector<uint8_t> bytes;
  uint64_t at = 0;
  size_t length = 0;     // 0: none held
  bool lastHit = false;  // the last file asked for lay in the window
};

// Reading an open database's files on another thread while its own thread
// leaves the database alone (a walk's records read ahead of it): only what
// the read caches hold whole, and the files themselves by plain reads that
// never wait, retry, warn or stop the run. Where that is not enough the
// answer says so, and the database's own thread reads that file itself.
// Each such reader keeps a SharedReader of its own.
struct SharedReader {
  RecordSet edfSeen{{}, true, {}};
  int32_t edfRecordsKnown = 0;  // .EDF length in records as this reader last measured it
  EdfScratch scratch;
  // The .EDF records read last, a few at once: a description's chain
  // mostly goes on in the records after its first.
  std::vector<uint8_t> edfWindow;
  int32_t edfWindowFirst = 0;  // record number of the first held (0: none)
  int32_t edfWindowCount = 0;
  // Descriptors of the reader's own onto the area's files (-1: the
  // database's are shared).
  int sl2Fd = -1;
  int edfFd = -1;
  ReadWindow linesWindow;
};
// The reader's own descriptors onto the open area's files, for its reads
// of this area, and closed again; also the window of another area's
// records is dropped. Without `descriptions` the reader leaves the .EDF
// alone (its own thread may read it meanwhile).
void startSharedReader(SharedReader& reader, const AreaDatabase& db, bool descriptions);
void endSharedReader(SharedReader& reader);
// False when the record could not be read so.
bool readListedEntryWhileShared(const AreaDatabase& db, SharedReader& reader, int32_t n, FileEntry& dest);
// None: the file has no extended description (as readExtendedDescription
// answers false); Failed: it could not be read so.
enum class DescriptionRead { None, Read, Failed };
DescriptionRead readExtendedDescriptionWhileShared(const AreaDatabase& db, SharedReader& reader, int32_t n,
                                                   DescriptionLines& out);

// Decoders of the stored forms (also used by the walk and the fuzzers).
AreaDbHeader decodeAreaDbHeader(const uint8_t* bytes256);
FileEntry decodeFileEntry(const uint8_t* bytes256);

// Runs parts 0 .. count-1 of a job, each once, several perhaps at the same
// time on other threads; returns when every part has run. The parts throw
// nothing.
struct PartRunner {
  void (*run)(void* self, size_t count, void (*part)(void* job, size_t k), void* job) = nullptr;
  void* self = nullptr;
};

// The walks over an open area's records, into db.order: listed gets the
// records in name order (in-order walk of the name tree from `root`) or in
// date order (the date chain from `first`). They do not recurse, and a
// record met a second time in one walk ends that branch, so a damaged file
// never loops or overflows the stack. A record past the file's end is
// waited for, as one that another node announced and is still appending;
// if the file still ends before it, it is passed over (the area is listed
// as far as the file reaches) with a warning naming the area. A record
// number below 1 is a READ error (exit code 2), before anything is listed.
// They start with a scan of every record's links and fields; with `parts`,
// a large file is scanned in parts at once, each by plain reads (a part
// that could not be read so is scanned again afterwards the usual way, with
// its waits, retries and messages), and the database is the parts' until
// they end.
// Where the walk reaches fewer files than the area's header counts or its
// .SL2 holds in use (a damaged link), or a link leads past the file's end,
// one warning names the area and both counts; what is listed stays what the
// walk reached.
void listNameOrder(AreaDatabase& db, int32_t root, const PartRunner* parts = nullptr);
void listDateOrder(AreaDatabase& db, int32_t first, const PartRunner* parts = nullptr);
// An area whose header counts no files is not walked: the same warning
// when its .SL2 holds file records in use all the same.
void warnOfFilesNotWalked(AreaDatabase& db);
// Keeps of db.order.listed the records for which `keep` is true
// (given each record's fields as scanned), in order.
template <typename Keep>
void keepListed(AreaDatabase& db, const Keep& keep);
// The entry of the listed file at position i of db.order.listed: from the
// read cache when it holds the .SL2 whole, else from the window of listed
// files around it (read in the order of the file); a record that could not
// be read so is read on its own, with the usual waits, retries and messages.
void readListedEntry(AreaDatabase& db, size_t i, FileEntry& dest);
// Asks the processor for a listed record that will be read soon.
void prefetchListed(const AreaDatabase& db, int32_t n);

template <typename Keep>
void keepListed(AreaDatabase& db, const Keep& keep) {
  AreaOrder& order = db.order;
  constexpr size_t kAhead = 16;  // fields scattered over the file: asked for early
  const size_t count = order.listed.size();
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(&order.byNumber[static_cast<size_t>(order.listed[i + kAhead])]);
    const int32_t n = order.listed[i];
    if (keep(order.byNumber[static_cast<size_t>(n)])) order.listed[kept++] = n;
  }
  order.listed.resize(kept);
  order.window.count = 0;
  order.descriptions.filled = false;
}

}  // namespace hostdata
