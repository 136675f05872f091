/*
 * Turns a model of a bulletin board host into its binary files on disk: a database and optional
 * text file per area, then the area directory, node file and configuration. One HostWriter carries
 * the options, resolved directories, written areas, statistics and error text through the whole
 * job. beginHost must run first because it resets that state; each writeArea then adds an entry to
 * the area list, and finishHost turns the list into the directory, so it comes last. writeHost
 * runs this sequence for a complete model. Inner helpers throw BuildError, which the public steps
 * catch and turn into false plus an error text.
 */
#include "tools/hostbuilder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <stdexcept>
#include <system_error>

#include "store/pstring.h"
#include "tools/edfencode.h"

namespace fs = std::filesystem;

namespace tools {
namespace {

// Failures inside the writer travel as this and become HostWriter::error.
struct BuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Accepts both slash styles and drops empty parts, so leading, trailing and doubled separators
// vanish: "/FILES\A//" gives FILES and A. An empty path gives no parts.
std::vector<std::string> splitComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// Works on A to Z by hand, so the result does not depend on the locale and bytes of 128 and up
// stay as they are.
std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Affects only the name used on the real file system; names stored inside the host files keep
// their case.
std::string diskName(const HostWriter& w, const std::string& name) {
  return w.options.lowerCaseOnDisk ? lowerAscii(name) : name;
}

void makeDirectories(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw BuildError("cannot create directory " + dir + ": " + ec.message());
}

void writeWholeFile(HostWriter& w, const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw BuildError("cannot create " + path);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Buffered data may reach the disk only here, so the stream is tested again after closing; the
  // byte count grows only once that test has passed.
  out.close();
  if (!out) throw BuildError("cannot write " + path);
  w.stats.bytesWritten += static_cast<int64_t>(size);
}

void writeWholeFile(HostWriter& w, const std::string& path, const std::vector<uint8_t>& data) {
  writeWholeFile(w, path, data.data(), data.size());
}

// Appends `count` free records of `recordSize` bytes, chained in order, and
// returns the new free head (0 when none).
int32_t appendFreeRecords(std::vector<uint8_t>& file, int32_t usedRecords, int recordSize, int32_t count) {
  if (count <= 0) return 0;
  size_t start = file.size();
  file.resize(start + static_cast<size_t>(count) * static_cast<size_t>(recordSize), 0);
  for (int32_t i = 1; i <= count; ++i) {
    uint8_t* r = file.data() + start + static_cast<size_t>(i - 1) * static_cast<size_t>(recordSize);
    r[0] = 0xFF;
    r[1] = 0;
    // Links are record numbers counted from 1, with 0 ending the chain. With 5 used records and a
    // count of 2, record 6 links to 7, record 7 holds 0, and 6 is returned as the head.
    writeLe32(r + 2, static_cast<uint32_t>(i < count ? usedRecords + i + 1 : 0));
  }
  return usedRecords + 1;
}

// Stores the low byte first, one byte at a time, so the destination needs no alignment.
void writeAttributes(uint8_t* dest4, uint32_t attributes) {
  for (int b = 0; b < 4; ++b) dest4[b] = static_cast<uint8_t>(attributes >> (8 * b));
}

void placeFiles(HostWriter& w, const AreaModel& area, const HostDir& fileDir) {
  makeDirectories(fileDir.disk);
  for (const FileModel& f : area.files) {
    if (!f.placeholder) continue;
    std::string path = fileDir.disk + "/" + diskName(w, f.name);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      if (!out) throw BuildError("cannot create " + path);
    }
    std::error_code ec;
    // Growing the empty file sets its length without writing the content from here; the added
    // bytes read as zero. A negative size counts as 0.
    fs::resize_file(path, static_cast<uintmax_t>(std::max<int64_t>(f.sizeBytes, 0)), ec);
    if (ec) throw BuildError("cannot size " + path + ": " + ec.message());
  }
}

// Builds both files in memory before writing either. Records are numbered by their place in
// area.files, starting at 1, and the name tree, date chain and text links all refer to those
// numbers. The text file comes first because each file entry must hold the number of its first
// text record.
void writeAreaDatabase(HostWriter& w, const AreaModel& area, const HostDir& dbDir, const HostDir& fileDir) {
  const auto n = static_cast<int32_t>(area.files.size());
  // Record numbers and links are signed 32-bit values, so the count is checked before n is used
  // for any size or loop.
  if (area.files.size() > 0x7FFFFFF0u) throw BuildError("area " + area.name + " has too many files");

  // Name tree over the records sorted by file name (ties keep input order).
  std::vector<int32_t> byName(area.files.size());
  std::iota(byName.begin(), byName.end(), 1);
  std::stable_sort(byName.begin(), byName.end(), [&](int32_t a, int32_t b) {
    return area.files[a - 1].name < area.files[b - 1].name;
  });
  std::vector<int32_t> left, right;
  int32_t root = buildBalancedTree(byName, left, right);

  std::vector<int32_t> chain = dateChainOrder(area.files, w.options.dateOrder);
  // Indexed by record number, so slot 0 is unused. The last record of the chain gets no assignment
  // and keeps 0, which ends it.
  std::vector<int32_t> nextByDate(area.files.size() + 1, 0);
  for (size_t i = 0; i + 1 < chain.size(); ++i) nextByDate[chain[i]] = chain[i + 1];
  int32_t dateFirst = chain.empty() ? 0 : chain.front();

  // The .EDF file, built first so every file knows its first record.
  std::vector<uint8_t> edf(12 + kEdfOwnerSize, 0);
  std::vector<int32_t> edfFirst(area.files.size() + 1, 0);
  int32_t edfCount = 0;
  // The lower bound of 1 matters: with a chunk of 0 the loop below would never advance.
  const int chunk = std::clamp(w.options.edfChunk, 1, kEdfTextMax);
  for (int32_t i = 1; i <= n; ++i) {
    std::string text = edfText(area.files[i - 1], w.options.edfStyle);
    // A file without text gets no record and keeps 0 as its first record number.
    if (text.empty()) continue;
    edfFirst[i] = edfCount + 1;
    // Cuts the text into linked records regardless of line ends. With a chunk of 100, a text of
    // 250 bytes takes three records of 100, 100 and 50 bytes; the first two link to the next
    // number and the third holds 0.
    for (size_t pos = 0; pos < text.size(); pos += static_cast<size_t>(chunk)) {
      size_t len = std::min(text.size() - pos, static_cast<size_t>(chunk));
      ++edfCount;
      size_t at = edf.size();
      edf.resize(at + kEdfRecordSize, 0);
      // Taken afresh after each resize, since growing the vector may move its storage.
      uint8_t* r = edf.data() + at;
      r[1] = static_cast<uint8_t>(len);
      std::memcpy(r + 2, text.data() + pos, len);
      bool last = pos + len >= text.size();
      writeLe32(r + 252, static_cast<uint32_t>(last ? 0 : edfCount + 1));
    }
  }
  int32_t edfFree = appendFreeRecords(edf, edfCount, kEdfRecordSize, w.options.freeRecords);
  // Filled in last because the free head is known only after the free records have been appended.
  encodeSharedHeader(edf.data(), kEdfRecordSize, 12 + kEdfOwnerSize, edfFree);

  std::vector<uint8_t> sl2(12 + kAreaOwnerSize + static_cast<size_t>(n) * kFileRecordSize, 0);
  for (int32_t i = 1; i <= n; ++i) {
    const FileModel& f = area.files[i - 1];
    // An override of 0 or more replaces the real link, so a model can give an entry any record
    // number, including 0 for none.
    int32_t edfRecord = f.edfRecordOverride >= 0 ? f.edfRecordOverride : edfFirst[i];
    encodeFileEntry(sl2.data() + 12 + kAreaOwnerSize + static_cast<size_t>(i - 1) * kFileRecordSize, f,
                    left[i], right[i], nextByDate[i], edfRecord);
  }
  int32_t sl2Free = appendFreeRecords(sl2, n, kFileRecordSize, w.options.freeRecords);
  encodeSharedHeader(sl2.data(), kFileRecordSize, 12 + kAreaOwnerSize, sl2Free);
  int32_t fileCount = area.fileCountOverride >= 0 ? area.fileCountOverride : n;
  encodeAreaHeader(sl2.data() + 12, area, fileDir.stored, root, dateFirst, fileCount);

  makeDirectories(dbDir.disk);
  writeWholeFile(w, dbDir.disk + "/" + diskName(w, area.name + ".SL2"), sl2);
  if (area.writeEdf) writeWholeFile(w, dbDir.disk + "/" + diskName(w, area.name + ".EDF"), edf);
  w.stats.files += n;
  w.stats.edfRecords += edfCount;
}

}  // namespace

// Rounds up to whole 128-byte blocks: 1 and 128 bytes give 1, 129 bytes give 2. Zero or negative
// sizes give 0, and the result is capped at the largest signed 32-bit value.
int32_t sizeInBlocks(int64_t bytes) {
  if (bytes <= 0) return 0;
  int64_t blocks = (bytes + 127) / 128;
  return blocks > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(blocks);
}

// Resolves a directory below the home directory into two forms: `disk`, where files are really
// written, and `stored`, the text put into host files, which ends in a separator. Capacity limits
// only the stored form. When it is too long, `out` is still filled in but the result is false.
bool hostDir(HostWriter& w, const std::string& relative, size_t capacity, HostDir& out) {
  std::vector<std::string> parts = splitComponents(w.options.homeDir);
  for (auto& p : splitComponents(relative)) parts.push_back(p);
  HostDir d;
  d.disk = w.outDir;
  for (const auto& p : parts) d.disk += "/" + diskName(w, p);
  if (w.options.pathStyle == PathStyle::Dos) {
    d.stored = std::string(1, w.options.drive) + ":\\";
    for (const auto& p : parts) d.stored += p + "\\";
  } else {
    d.stored = w.outDir + "/";
    for (const auto& p : parts) d.stored += p + "/";
  }
  out = d;
  if (d.stored.size() > capacity) {
    w.error = "path " + d.stored + " is longer than the " + std::to_string(capacity) +
                                       " characters the host file can hold" +
                                       (w.options.pathStyle == PathStyle::Linux ? " (use DOS paths)" : "");
    return false;
  }
  return true;
}

// Unlike the stored form from hostDir, this has no closing backslash, except for the bare root:
// drive C with BBS gives C:\BBS, with no home directory C:\.
std::string dosHomePath(const HostOptions& o) {
  std::string path = std::string(1, o.drive) + ":";
  std::vector<std::string> parts = splitComponents(o.homeDir);
  if (parts.empty()) return path + "\\";
  for (const auto& p : parts) path += "\\" + p;
  return path;
}

std::vector<uint8_t> encodeConfig(const HostOptions& o, const std::string& dataPath) {
  // The buffer always reaches offset 2157, the highest one written below, whatever configSize
  // says. The final resize then cuts it to the requested size, dropping fields beyond that.
  std::vector<uint8_t> rec(static_cast<size_t>(std::max(o.configSize, 2158)), 0);
  writeLe16(rec.data() + 59, static_cast<uint16_t>(o.nodeCount));
  writeLe16(rec.data() + 61, static_cast<uint16_t>(o.configVersion));
  writePString(rec.data() + 155, 255, dataPath);
  rec[816] = o.pauseMethod;
  rec[2147] = o.colours.normal;
  rec[2148] = o.colours.barForeground;
  rec[2149] = o.colours.barBackground;
  rec[2151] = o.colours.value;
  rec[2152] = o.colours.frame;
  rec[2154] = o.colours.accent;
  rec[2155] = o.colours.warning;
  rec[2156] = o.colours.indicator;
  rec[2157] = o.colours.menuText;
  rec.resize(static_cast<size_t>(std::max(o.configSize, 0)));
  return rec;
}

void encodeSharedHeader(uint8_t* d, uint16_t recordSize, int32_t dataOffset, int32_t freeHead) {
  writeLe16(d, 10);
  writeLe16(d + 2, recordSize);
  writeLe32(d + 4, static_cast<uint32_t>(dataOffset));
  writeLe32(d + 8, static_cast<uint32_t>(freeHead));
}

// Expects a zeroed record: byte 0 is left alone, whereas free records carry 0xFF there. Each
// string takes a length byte plus its capacity, so the name at 17 with capacity 8 ends just before
// the path at 26.
void encodeFileDirRecord(uint8_t* d, const WrittenArea& a, int32_t left, int32_t right) {
  writeLe32(d + 1, static_cast<uint32_t>(left));
  writeLe32(d + 5, static_cast<uint32_t>(right));
  writePString(d + 17, 8, a.name);
  writePString(d + 26, 40, a.dbPath);
  writePString(d + 67, 40, a.title);
  writeLe16(d + 108, a.accessLevel);
  writeAttributes(d + 110, a.attributes);
}

void encodeAreaHeader(uint8_t* d, const AreaModel& a, const std::string& filePath, int32_t nameRoot,
                      int32_t dateFirst, int32_t fileCount) {
  writeLe32(d + 0, static_cast<uint32_t>(nameRoot));
  writeLe32(d + 4, static_cast<uint32_t>(dateFirst));
  writeLe32(d + 8, static_cast<uint32_t>(fileCount));
  // Only the low byte of the level fits here; the area's record in the directory file has 16 bits
  // for it.
  d[12] = static_cast<uint8_t>(a.accessLevel);
  writeAttributes(d + 13, a.attributes);
  writePString(d + 17, 40, a.title);
  // The capacity of 38 is the limit writeArea passes to hostDir for the file directory, so the two
  // must change together.
  writePString(d + 85, 38, filePath);
  writeLe16(d + 136, static_cast<uint16_t>(a.freeKilobytes));
  writeLe16(d + 140, static_cast<uint16_t>(a.costTenths));
}

void encodeFileEntry(uint8_t* d, const FileModel& f, int32_t left, int32_t right, int32_t nextByDate,
                     int32_t edfRecord) {
  writeLe32(d + 1, static_cast<uint32_t>(left));
  writeLe32(d + 5, static_cast<uint32_t>(right));
  writeLe32(d + 13, static_cast<uint32_t>(nextByDate));
  writePString(d + 17, 12, f.name);
  writePString(d + 30, 40, f.description);
  // The entry has room for two extra lines; further ones are not written here.
  if (f.extraLines.size() > 0) writePString(d + 71, 60, f.extraLines[0]);
  if (f.extraLines.size() > 1) writePString(d + 132, 60, f.extraLines[1]);
  // A block count given in the model wins over the one derived from the byte size, so the two may
  // differ on purpose.
  int64_t blocks = f.sizeBlocks >= 0 ? f.sizeBlocks : sizeInBlocks(f.sizeBytes);
  writeLe32(d + 194, static_cast<uint32_t>(std::min<int64_t>(blocks, 0x7FFFFFFF)));
  std::memcpy(d + 204, f.date, 3);
  writeLe32(d + 207, static_cast<uint32_t>(f.downloads));
  std::memcpy(d + 211, f.plusMarks, 3);
  d[214] = f.starMark;
  writeLe32(d + 215, static_cast<uint32_t>(edfRecord));
}

// Links records into a search tree by making the middle of each range the parent of its two
// halves. For the name order 3, 1, 2 the root is 1, with 3 on its left and 2 on its right. Both
// link vectors are indexed by record number, 0 meaning no child; empty input returns root 0.
int32_t buildBalancedTree(const std::vector<int32_t>& inNameOrder, std::vector<int32_t>& left,
                          std::vector<int32_t>& right) {
  int32_t highest = 0;
  for (int32_t r : inNameOrder) highest = std::max(highest, r);
  left.assign(static_cast<size_t>(highest) + 1, 0);
  right.assign(static_cast<size_t>(highest) + 1, 0);
  if (inNameOrder.empty()) return 0;
  // Iterative: each pending range [lo, hi) hangs below `parent` on one side.
  struct Range {
    size_t lo, hi;
    int32_t parent;
    bool onLeft;
  };
  std::vector<Range> pending{{0, inNameOrder.size(), 0, false}};
  int32_t root = 0;
  while (!pending.empty()) {
    Range r = pending.back();
    pending.pop_back();
    if (r.lo >= r.hi) continue;
    size_t mid = r.lo + (r.hi - r.lo) / 2;
    int32_t rec = inNameOrder[mid];
    // Record numbers start at 1, so parent 0 can only mean the starting range.
    if (r.parent == 0)
      root = rec;
    else
      (r.onLeft ? left : right)[static_cast<size_t>(r.parent)] = rec;
    pending.push_back({r.lo, mid, rec, true});
    pending.push_back({mid + 1, r.hi, rec, false});
  }
  return root;
}

// Returns record numbers in chain order. Any order other than the two sorted ones keeps the input
// order. Equal dates also keep it in both directions, so newest first is not simply the reverse of
// oldest first.
std::vector<int32_t> dateChainOrder(const std::vector<FileModel>& files, DateOrder order) {
  std::vector<int32_t> recs(files.size());
  std::iota(recs.begin(), recs.end(), 1);
  auto key = [&](int32_t r) {
    const FileModel& f = files[static_cast<size_t>(r) - 1];
    // Packs the date into one number that compares field by field. Year 1993 with bytes 7 and 4
    // gives 130615044, above 130614814 for bytes 6 and 30. The year comes from fullYear; date[0]
    // takes no part.
    return (static_cast<int64_t>(f.fullYear) * 256 + f.date[1]) * 256 + f.date[2];
  };
  if (order == DateOrder::NewestFirst)
    std::stable_sort(recs.begin(), recs.end(), [&](int32_t a, int32_t b) { return key(a) > key(b); });
  else if (order == DateOrder::OldestFirst)
    std::stable_sort(recs.begin(), recs.end(), [&](int32_t a, int32_t b) { return key(a) < key(b); });
  return recs;
}

std::string edfText(const FileModel& file, EdfStyle style) {
  std::string out;
  for (const EdfPiece& p : file.edf) {
    if (p.raw) {
      // Raw pieces go in unchanged and get no closing carriage return, so they must bring their
      // own if they need one.
      out += p.text;
    } else {
      out += style == EdfStyle::Plain ? encodeEdfLinePlain(p.text) : encodeEdfLine(p.text);
      // Encoded lines never contain a carriage return themselves, so this one marks the line's end
      // unambiguously.
      out.push_back('\r');
    }
  }
  return out;
}

bool beginHost(HostWriter& w, const HostOptions& options, const std::string& outDir) {
  w = HostWriter{};
  w.options = options;
  std::error_code ec;
  fs::create_directories(outDir, ec);
  fs::path abs = fs::absolute(outDir, ec);
  if (ec) {
    w.error = "cannot use output directory " + outDir + ": " + ec.message();
    return false;
  }
  // Normalising keeps a closing slash, which the loop below strips, because hostDir adds its own
  // separator after this path.
  w.outDir = abs.lexically_normal().string();
  while (w.outDir.size() > 1 && w.outDir.back() == '/') w.outDir.pop_back();
  if (!hostDir(w, "", 255, w.home) || !hostDir(w, options.dataDir, 255, w.data)) return false;
  try {
    makeDirectories(w.data.disk);
  } catch (const BuildError& e) {
    w.error = e.what();
    return false;
  }
  return true;
}

bool writeArea(HostWriter& w, const AreaModel& area) {
  HostDir dbDir, fileDir;
  // The limits of 40 and 38 match the path fields in the directory record and the area header.
  // Empty settings fall back to the data directory and to FILES/ plus the area name, both below
  // the home directory.
  if (!hostDir(w, area.dbDir.empty() ? w.options.dataDir : area.dbDir, 40, dbDir)) return false;
  if (!hostDir(w, area.fileDir.empty() ? "FILES/" + area.name : area.fileDir, 38, fileDir)) return false;
  try {
    if (area.writeDatabase) writeAreaDatabase(w, area, dbDir, fileDir);
    if (w.options.placeholders) placeFiles(w, area, fileDir);
  } catch (const BuildError& e) {
    w.error = e.what();
    return false;
  }
  // The area is listed only after its files were written, but also when its database was switched
  // off. The optional dir values let the directory entry disagree with the area's own header.
  WrittenArea a;
  a.name = area.name;
  a.dbPath = dbDir.stored;
  a.title = area.dirTitle.value_or(area.title);
  a.accessLevel = area.dirAccessLevel.value_or(area.accessLevel);
  a.attributes = area.dirAttributes.value_or(area.attributes);
  w.areas.push_back(std::move(a));
  ++w.stats.areas;
  return true;
}

bool finishHost(HostWriter& w) {
  try {
    // Directory records stay in the order of the writeArea calls; only the tree links follow the
    // names.
    std::vector<int32_t> byName(w.areas.size());
    std::iota(byName.begin(), byName.end(), 1);
    std::stable_sort(byName.begin(), byName.end(),
                     [&](int32_t a, int32_t b) { return w.areas[a - 1].name < w.areas[b - 1].name; });
    std::vector<int32_t> left, right;
    int32_t root = buildBalancedTree(byName, left, right);
    const auto n = static_cast<int32_t>(w.areas.size());
    std::vector<uint8_t> dir(12 + kFileDirOwnerSize + static_cast<size_t>(n) * kFileDirRecordSize, 0);
    for (int32_t i = 1; i <= n; ++i)
      encodeFileDirRecord(dir.data() + 12 + kFileDirOwnerSize + static_cast<size_t>(i - 1) * kFileDirRecordSize,
                          w.areas[i - 1], left[i], right[i]);
    int32_t dirFree = appendFreeRecords(dir, n, kFileDirRecordSize, w.options.freeRecords);
    encodeSharedHeader(dir.data(), kFileDirRecordSize, 12 + kFileDirOwnerSize, dirFree);
    // The tree root is the first field after the 12-byte shared header.
    writeLe32(dir.data() + 12, static_cast<uint32_t>(root));
    writeWholeFile(w, w.data.disk + "/" + diskName(w, "FILEDIR.SL2"), dir);

    // Unless a record count is given, there is one record more than there are nodes: 4 nodes give
    // 5 records, and a negative node count still gives 1. All of them are zero-filled.
    int32_t nodes = w.options.nodeRecords >= 0 ? w.options.nodeRecords : std::max<int32_t>(w.options.nodeCount, 0) + 1;
    std::vector<uint8_t> nodeFile(static_cast<size_t>(nodes) * kNodeRecordSize, 0);
    writeWholeFile(w, w.data.disk + "/" + diskName(w, "NODES.SL2"), nodeFile);

    makeDirectories(w.home.disk);
    writeWholeFile(w, w.home.disk + "/" + diskName(w, "CONFIG.SL2"), encodeConfig(w.options, w.data.stored));
  } catch (const BuildError& e) {
    w.error = e.what();
    return false;
  }
  return true;
}

// Stops at the first failing step and leaves files already written in place. The error text and
// statistics are handed back either way, so after a failure the statistics cover the part that was
// done.
bool writeHost(const HostModel& host, const std::string& outDir, std::string& error, HostStats* stats) {
  HostWriter w;
  bool ok = beginHost(w, host.options, outDir);
  for (size_t i = 0; ok && i < host.areas.size(); ++i) ok = writeArea(w, host.areas[i]);
  ok = ok && finishHost(w);
  error = w.error;
  if (stats) *stats = w.stats;
  return ok;
}

}  // namespace tools
