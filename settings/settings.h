// The run-time settings record and its file-set files.
//
// A file set is the file <fileSetName>.CFG in programDir holding exactly one
// raw copy of FileSetConfig: 465 bytes, no header, no version, no checksum.
// The struct below is that stored form, byte for byte (all members have
// alignment 1, and the offsets are checked at compile time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hostdata/dates.h"
#include "store/pstring.h"

namespace settings {

// A CalendarDate as stored: four little-endian words.
struct StoredDate {
  Le16 year, month, day, weekday;
  hostdata::CalendarDate get() const { return {year.get(), month.get(), day.get(), weekday.get()}; }
  void set(const hostdata::CalendarDate& d) {
    year = d.year;
    month = d.month;
    day = d.day;
    weekday = d.weekday;
  }
};

struct FileSetConfig {
  PString<8> fileSetName;          // 0
  PString<12> configFileName;      // 9
  PString<12> dirMaskName;         // 22
  PString<12> headerMaskName;      // 35
  PString<12> footnoteMaskName;    // 48
  PString<12> dizMaskName;         // 61
  PString<78> includeListName;     // 74
  PString<78> excludeListName;     // 153
  PString<78> outputFileName;      // 232
  Le16 maxAccess;                  // 311
  ByteSet<4, 0> allowedAttributes;  // 313: attributes 1..24 = letters A..X
  uint8_t newestLimitGiven;        // 317
  uint8_t oldestLimitGiven;        // 318
  StoredDate newestDate;           // 319
  StoredDate oldestDate;           // 327
  uint8_t autoDescColumn;          // 335
  uint8_t descColumn;              // 336
  uint8_t underlineChar;           // 337
  uint8_t blankLineAfterEdf;       // 338
  uint8_t shortDescriptions;       // 339
  uint8_t dirInfoOnly;             // 340
  uint8_t fileInfoOnly;            // 341
  uint8_t showEmptyDirs;           // 342
  uint8_t sortType;                // 343: 0 Alpha-Sort, 1 Date-Sort
  uint8_t showStatus;              // 344
  uint8_t showSizes;               // 345
  uint8_t showDownloads;           // 346
  uint8_t showDates;               // 347
  uint8_t dateFormat;              // 348: 0 USA, 1 European
  uint8_t reservedBlock[88];       // 349: kept as loaded, written back unchanged
  ByteSet<28, 4> wrapCharSet;      // 437: characters 32..255
};

static_assert(sizeof(FileSetConfig) == 465, "FileSetConfig is stored as 465 bytes");
static_assert(alignof(FileSetConfig) == 1, "FileSetConfig must have no padding");
static_assert(offsetof(FileSetConfig, configFileName) == 9);
static_assert(offsetof(FileSetConfig, dirMaskName) == 22);
static_assert(offsetof(FileSetConfig, headerMaskName) == 35);
static_assert(offsetof(FileSetConfig, footnoteMaskName) == 48);
static_assert(offsetof(FileSetConfig, dizMaskName) == 61);
static_assert(offsetof(FileSetConfig, includeListName) == 74);
static_assert(offsetof(FileSetConfig, excludeListName) == 153);
static_assert(offsetof(FileSetConfig, outputFileName) == 232);
static_assert(offsetof(FileSetConfig, maxAccess) == 311);
static_assert(offsetof(FileSetConfig, allowedAttributes) == 313);
static_assert(offsetof(FileSetConfig, newestLimitGiven) == 317);
static_assert(offsetof(FileSetConfig, oldestLimitGiven) == 318);
static_assert(offsetof(FileSetConfig, newestDate) == 319);
static_assert(offsetof(FileSetConfig, oldestDate) == 327);
static_assert(offsetof(FileSetConfig, autoDescColumn) == 335);
static_assert(offsetof(FileSetConfig, descColumn) == 336);
static_assert(offsetof(FileSetConfig, underlineChar) == 337);
static_assert(offsetof(FileSetConfig, blankLineAfterEdf) == 338);
static_assert(offsetof(FileSetConfig, shortDescriptions) == 339);
static_assert(offsetof(FileSetConfig, dirInfoOnly) == 340);
static_assert(offsetof(FileSetConfig, fileInfoOnly) == 341);
static_assert(offsetof(FileSetConfig, showEmptyDirs) == 342);
static_assert(offsetof(FileSetConfig, sortType) == 343);
static_assert(offsetof(FileSetConfig, showStatus) == 344);
static_assert(offsetof(FileSetConfig, showSizes) == 345);
static_assert(offsetof(FileSetConfig, showDownloads) == 346);
static_assert(offsetof(FileSetConfig, showDates) == 347);
static_assert(offsetof(FileSetConfig, dateFormat) == 348);
static_assert(offsetof(FileSetConfig, reservedBlock) == 349);
static_assert(offsetof(FileSetConfig, wrapCharSet) == 437);

// The one live settings record.
extern FileSetConfig live;

// Where the program keeps its files; set once at start-up.
struct ProgramDirs {
  std::string programDir;  // trailing "/": file sets, masks, list temporaries
  std::string bbsHomeDir;  // VUZIZ with a trailing separator: MAIN.DIR
};
extern ProgramDirs dirs;

// The paths of the run, whole: a path given on the command line (or made
// from VUZIZ) may be longer than its 78-character field in the record,
// which holds what fits. Each is used whole while its field still holds
// its cut form; a field changed since (the menu, a file set) gives its own
// value.
struct RunPaths {
  std::string outputFileName;
  std::string includeListName;
  std::string excludeListName;
};
extern RunPaths runPaths;

// Set by the menu's area pages when they rewrite the include or exclude
// list file of the live settings: the next pass reads that file again, not
// the lists the command line gave at start (which applied to the first pass).
struct EditedLists {
  bool include = false;
  bool exclude = false;
};
extern EditedLists editedLists;

// Sets the field (cut) and the whole path.
void assignPath(PString<78>& field, std::string& whole, const std::string& value);
// The path of the run for a field of the live record.
std::string pathOf(const PString<78>& field, const std::string& whole);
std::string outputPath();       // outputFileName
std::string includeListPath();  // includeListName
std::string excludeListPath();  // excludeListName

// Zeros, then the defaults.
void resetFileSetConfig();

// What the start-up load found.
struct FileSetLoad {
  std::string namedBy;   // the last "-N:" parameter as typed; empty: none
  bool loaded = false;
  int openCode = 0;      // DOS code of the failed open
  std::string where;     // the Linux path looked for
  std::string failure;   // "<Linux path>: <reason>" of the failed open
  bool notRegular = false;  // there, but no regular file (a FIFO, a directory): refused
  int64_t size = 0;         // of the file loaded (a set is 465 bytes)
  std::string storedName;   // the stored fileSetName when it was no plain name
};

// Chooses the start-up file set from the "-N:" parameters and loads it from
// programDir when it exists. Only a regular file is read (a pipe or device
// could block or never end); of a longer file the first 465 bytes are the
// record. A file shorter than 465 bytes ends the run with code 100 (the
// unchecked-I/O exit).
FileSetLoad loadFileSet(int argc, char** argv);

// Writes a copy of `record` to programDir + its configFileName. A file set
// that does not exist yet gets the mask names <fileSetName>.MSK/.HDR/.FTN/
// .DIZ in the copy written. False when it could not be written, with
// "<Linux path>: <reason>" in `whyNot` when given; the live record keeps
// its values either way. A configFileName that is no plain name in
// programDir (a directory part, "..", a hidden ".CFG", a wildcard "*" or
// "?") is refused, and so is an existing file the user may not write.
bool saveFileSet(const FileSetConfig& record, std::string* whyNot = nullptr);

// Save under a typed name: its file-set name part (fileSetNamePart)
// becomes fileSetName when not empty, and the record is saved as
// <fileSetName>.CFG. The record takes the new names only when the file
// was written; a cancelled entry changes nothing. True when a file was
// written; else `whyNot` (when given) says why.
bool saveFileSetAs(FileSetConfig& record, const std::string& name, bool cancelled, std::string* whyNot = nullptr);

// The four masks a file set names, in the order directory mask, list
// header, footnote, FILE_ID.DIZ: what each is for, its name (empty: none is
// named) and whether the program directory holds it. A new set names
// NAME.MSK ... before the sysop has written them, and a mask that is not
// there is simply not used.
struct NamedMask {
  const char* role;  // "directory mask", "list header mask", ...
  std::string name;
  bool exists = false;
};
std::vector<NamedMask> masksOfSet(const FileSetConfig& record);

// Writes `record` as the whole file at `path`. The bytes go to a new
// temporary file beside it, which is renamed over the old file only once
// complete, so a full disk or a crash leaves the previous file set intact.
bool writeFileSet(const std::string& path, const FileSetConfig& record, std::string* whyNot = nullptr);

// The one rule that makes a file-set name of any text: leading blanks
// off, everything up to the last "/", "\\" or ":" off, cut at the first "."
// (so ".." and a hidden name give nothing) and to 8 characters. Case is
// kept. A settings file is only ever written under such a name, so it
// stays in programDir. (`most` other than 8: how long the name was before
// the cut.)
std::string fileSetNamePart(const std::string& text, size_t most = 8);

// The "-N:" rule: upper-cased, then fileSetNamePart.
std::string fileSetNameFrom(const std::string& text);

// A stored fileSetName that is no plain name (a path, a dot, blanks in
// front) is replaced by its fileSetNamePart, or by `fallback` (the name the
// file was found under) when that is empty. True when the name changed; its
// old text is in `was`.
bool cleanStoredFileSetName(FileSetConfig& record, const std::string& fallback, std::string& was);

// Plain read of the first 465 bytes of a file set into `record`; false when
// the file cannot be opened, is no regular file or is too short, with
// "<Linux path>: <reason>" in `whyNot` when given.
bool readFileSet(const std::string& path, FileSetConfig& record, std::string* whyNot = nullptr);

}  // namespace settings
