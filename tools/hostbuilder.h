// The host builder: writes a complete host in the formats of its files.
//
// Layout below the output directory (names as stored; with
// lowerCaseOnDisk the on-disk names are in lower case):
//   <home>/CONFIG.SL2            6,858 bytes
//   <home>/<data>/NODES.SL2      nodeCount + 1 records of 128 zero bytes
//   <home>/<data>/FILEDIR.SL2    the areas, a balanced name tree
//   <home>/<db>/<AREA>.SL2       owner header, files (name tree, date chain)
//   <home>/<db>/<AREA>.EDF       extended descriptions
//   <home>/FILES/<AREA>/...      placeholder files (optional)
// With DOS paths the output directory stands for the drive (C:), so the
// stored data path reads C:\BBS\DATA\ and a reader finds the files with
// QUILLORY_DRIVES=C=<output directory>. With Linux paths the stored paths
// are absolute Linux paths into the output directory.
//
// Record files all start with the 12-byte shared header (tag 10, record
// size, data offset, free head). Sizes chosen here:
//   FILEDIR.SL2  owner header 128 bytes, records 312 bytes
//   <AREA>.SL2   owner header 256 bytes, records 256 bytes
//   <AREA>.EDF   owner header 128 bytes, records 256 bytes
// Records are numbered in input order; the trees are balanced over the
// names in byte order. Free head is 0 (none) unless free records are asked
// for, which are appended and chained (byte 0 = 0xFF, bytes 2..5 = next).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/hostmodel.h"

namespace tools {

constexpr int kConfigSize = 6858;
constexpr int kNodeRecordSize = 128;
constexpr int kFileDirOwnerSize = 128;
constexpr int kFileDirRecordSize = 312;
constexpr int kAreaOwnerSize = 256;
constexpr int kFileRecordSize = 256;
constexpr int kEdfOwnerSize = 128;
constexpr int kEdfRecordSize = 256;
constexpr int kEdfTextMax = 250;

struct HostStats {
  int areas = 0;
  int64_t files = 0;
  int64_t edfRecords = 0;
  int64_t bytesWritten = 0;
};

// Where one host directory is stored and where it lands on disk.
struct HostDir {
  std::string stored;  // with its trailing separator
  std::string disk;    // Linux directory, no trailing "/"
};

// The FILEDIR.SL2 fields of an area written so far.
struct WrittenArea {
  std::string name;
  std::string dbPath;
  std::string title;
  uint16_t accessLevel = 0;
  uint32_t attributes = 0;
};

// A host being written: beginHost, writeArea for each area (any order),
// finishHost. The generator streams areas through it so a big host never
// sits in memory whole.
struct HostWriter {
  HostOptions options;
  std::string outDir;  // absolute
  HostDir home;
  HostDir data;
  std::vector<WrittenArea> areas;
  HostStats stats;
  std::string error;   // set when a step returns false
};

bool beginHost(HostWriter& w, const HostOptions& options, const std::string& outDir);
bool writeArea(HostWriter& w, const AreaModel& area);
bool finishHost(HostWriter& w);

// All three steps; false with `error` set on failure.
bool writeHost(const HostModel& host, const std::string& outDir, std::string& error,
               HostStats* stats = nullptr);

// A directory below the home directory ("DATA", "FILES/GAMES"; "/" or "\"
// separate components), as stored and on disk. False when the stored form
// is longer than `capacity` (error set).
bool hostDir(HostWriter& w, const std::string& relative, size_t capacity, HostDir& out);

// The home directory as a DOS path for VUZIZ ("C:\BBS"; "C:\" for the
// drive's top).
std::string dosHomePath(const HostOptions& options);

// The stored record encoders (exposed for tests).
std::vector<uint8_t> encodeConfig(const HostOptions& options, const std::string& dataPath);
void encodeSharedHeader(uint8_t* dest12, uint16_t recordSize, int32_t dataOffset, int32_t freeHead);
void encodeFileDirRecord(uint8_t* dest, const WrittenArea& area, int32_t left, int32_t right);
void encodeAreaHeader(uint8_t* dest256, const AreaModel& area, const std::string& filePath,
                      int32_t nameRoot, int32_t dateFirst, int32_t fileCount);
void encodeFileEntry(uint8_t* dest256, const FileModel& file, int32_t left, int32_t right,
                     int32_t nextByDate, int32_t edfRecord);

// A balanced search tree over records given in name order (1-based record
// numbers): fills left/right (indexed by record number, size at least the
// largest number + 1) and returns the root (0 for none).
int32_t buildBalancedTree(const std::vector<int32_t>& inNameOrder, std::vector<int32_t>& left,
                          std::vector<int32_t>& right);

// Record numbers of `files` (1-based, input order) in date-chain order.
std::vector<int32_t> dateChainOrder(const std::vector<FileModel>& files, DateOrder order);

// The stored bytes of one file's extended description (lines with CRs).
std::string edfText(const FileModel& file, EdfStyle style);

// The size field: bytes in 128-byte units, rounded up.
int32_t sizeInBlocks(int64_t bytes);

}  // namespace tools
