// What the host builder writes: a host described as plain values. The
// description parser (hostdescription.h) and the generator
// (hostgenerator.h) fill these; the writer (hostbuilder.h) turns them into
// the host's files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// How stored paths are spelled.
enum class PathStyle {
  Dos,    // "C:\BBS\DATA\": drive C: stands for the output directory
  Linux,  // the absolute Linux path of the output directory
};

// Order of an area's date chain.
enum class DateOrder { NewestFirst, OldestFirst, Input };

// How the "edf" lines of a description are stored.
enum class EdfStyle { Compressed, Plain };

struct ColourSet {
  uint8_t normal = 0x07;     // light grey on black
  uint8_t barForeground = 15;
  uint8_t barBackground = 1;  // white on blue
  uint8_t value = 0x0F;
  uint8_t frame = 0x09;
  uint8_t accent = 0x0E;
  uint8_t warning = 0x8C;
  uint8_t indicator = 0x4F;
  uint8_t menuText = 0x0B;
};

struct HostOptions {
  int16_t nodeCount = 1;
  int16_t configVersion = 200;
  uint8_t pauseMethod = 0;
  int32_t configSize = 6858;   // anything else builds a damaged CONFIG.SL2
  int32_t nodeRecords = -1;    // records in NODES.SL2; -1: nodeCount + 1
  ColourSet colours;

  PathStyle pathStyle = PathStyle::Dos;
  char drive = 'C';
  std::string homeDir = "BBS";  // below the drive (DOS) or the output directory; "" = the top
  std::string dataDir = "DATA";  // below homeDir: FILEDIR.SL2, NODES.SL2, area databases
  bool lowerCaseOnDisk = false;  // stored names in capitals, on-disk names in lower case

  DateOrder dateOrder = DateOrder::NewestFirst;
  EdfStyle edfStyle = EdfStyle::Compressed;
  int edfChunk = 250;          // text bytes per .EDF record (1..250)
  int32_t freeRecords = 0;     // free records appended to every record file
  bool placeholders = false;   // create each area's file directory with its files
};

// One piece of a file's extended description.
struct EdfPiece {
  bool raw = false;   // raw: the bytes exactly as stored, no CR added
  std::string text;   // otherwise: one description line, encoded, CR added
};

struct FileModel {
  std::string name;             // up to 12 characters
  std::string description;      // up to 40
  std::vector<std::string> extraLines;  // up to 2, each up to 60
  int64_t sizeBytes = 0;
  int64_t sizeBlocks = -1;      // -1: sizeBytes in 128-byte units, rounded up
  int fullYear = 1993;          // for the date chain's order
  uint8_t date[3] = {93, 1, 1};  // stored year (two digits), month, day
  int32_t downloads = 0;
  uint8_t plusMarks[3] = {};
  uint8_t starMark = 0;
  std::vector<EdfPiece> edf;
  int32_t edfRecordOverride = -1;  // -1: the first record of its chain (0 without one)
  bool placeholder = true;      // with HostOptions::placeholders: create the file
};

struct AreaModel {
  std::string name;             // up to 8 characters
  std::string title;            // up to 40
  uint16_t accessLevel = 0;
  uint32_t attributes = 0;      // bit n = attribute n (1..24 = letters A..X)
  int16_t freeKilobytes = 0;
  int16_t costTenths = 0;
  std::string dbDir;            // below homeDir; "" = dataDir
  std::string fileDir;          // below homeDir; "" = FILES/<name>
  // FILEDIR.SL2's copies of title, access level and attributes, when they
  // are to differ from the database header's (unset: the same).
  std::optional<std::string> dirTitle;
  std::optional<uint16_t> dirAccessLevel;
  std::optional<uint32_t> dirAttributes;
  bool writeDatabase = true;    // false: only the FILEDIR.SL2 record
  bool writeEdf = true;         // false: no .EDF file
  int32_t fileCountOverride = -1;
  std::vector<FileModel> files;
};

struct HostModel {
  HostOptions options;
  std::vector<AreaModel> areas;
};

}  // namespace tools
