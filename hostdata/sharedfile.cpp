#include "hostdata/sharedfile.h"

#include "platform/services.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "hostdata/multitasker.h"
#include "platform/codes.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "store/pstring.h"

namespace hostdata {

SharedLayerState sharedLayer;

namespace {

constexpr int kRetryPauseTicks = 9;      // about half a second
constexpr int kLockAttempts = 46;        // about 23 seconds
constexpr int kReadWriteRetries = 120;   // 121 attempts, about a minute
constexpr int kShortRead = 100;
constexpr int kNotOpen = 103;
constexpr int kSeekError = 25;
constexpr size_t kRefreshPiece = 65520;  // largest block copied at once
constexpr int32_t kSharedHeaderBytes = 12;

// Refused by another node: worth retrying after a pause.
bool isRefused(int code) { return code == platform::kDosAccessDenied || code == platform::kDosLockViolation; }

}  // namespace

// The line after an error line: the Linux path and the reason. Codes that
// no system call gave (a short read, a record outside the file) must not
// carry the errno of an earlier, retried failure; a lock refusal says so
// better than EAGAIN's text.
std::string detailOf(const platform::DosFile& file, int code) {
  if (code == kShortRead || code == kNotOpen || code == kSeekError || code == platform::kDosLockViolation ||
      code == platform::kDosShareBufferOverflow || code == platform::kDosInvalidFunction) {
    return platform::failureDetail(file.linuxPath.empty() ? file.path : file.linuxPath, code);
  }
  return platform::failureDetail(file, code);
}

namespace {

// One read attempt from the file itself (the record cache below calls this
// on a miss).
int readOnce(platform::DosFile& file, void* dest, int64_t position, uint32_t count) {
  size_t got = 0;
  int code = platform::readBytesAt(file, position, dest, count, got);
  if (code == 0 && got < count) code = kShortRead;
  return code;
}

int writeOnce(platform::DosFile& file, const void* src, int64_t position, uint32_t count) {
  int code = platform::seekTo(file, position);
  if (code == 0) code = platform::writeBytes(file, src, count);
  return code;
}

int64_t measureLength(platform::DosFile& file, const std::string& path) {
  int64_t length = 0;
  if (int code = platform::fileLength(file, length)) platform::runtimeError(code, "measuring " + path, file);
  return length;
}

void refreshFileLength(platform::DosFile& file, const std::string& path);

// The layout is chosen again at the next read, from the length then.
void dropCache(SharedFile& f) { f.cacheSlots = 0; }

// No attempt made yet (readWithRetries' `tried`).
constexpr int kNotTried = -1;

// `tried`: what a first attempt made elsewhere gave (the read cache's read
// of the block that holds the bytes), which counts as the first of the
// attempts; kNotTried when none was made.
void readWithRetries(platform::DosFile& file, const std::string& path, void* dest, int64_t position,
                     uint32_t count, bool mayRefresh, int tried = kNotTried) {
  int attempts = 0;
  bool first = true;
  int code = 0;
  bool again = false;
  do {
    again = false;
    code = tried != kNotTried ? tried : readOnce(file, dest, position, count);
    tried = kNotTried;
    if (code == kShortRead && first && mayRefresh) {
      refreshFileLength(file, path);
      again = true;
    }
    if (isRefused(code)) {
      pauseTicks(kRetryPauseTicks);
      ++attempts;
    }
    first = false;
  } while (again || (isRefused(code) && attempts <= kReadWriteRetries));
  if (code != 0) reportFileError(path, FileOperation::Read, code, detailOf(file, code));
}

// DOS keeps a length per handle, so a handle can miss what another node
// appended until a second handle is opened and the grown part is written
// back through the first. On Linux the length belongs to the file and
// opening the second handle is enough to revalidate it on network file
// systems; the copy runs only if this handle still sees less afterwards.
// Writing back data that another node may be changing at the same moment
// would undo its change, so nothing is copied when the lengths agree.
void refreshFileLength(platform::DosFile& file, const std::string& path) {
  platform::DosFile second;
  if (platform::openExisting(second, path) != 0) return;
  int64_t current = measureLength(second, path);
  int64_t seen = measureLength(file, path);
  if (current > seen && file.writable) {
    std::vector<uint8_t> piece(std::min<int64_t>(current - seen, kRefreshPiece));
    for (int64_t pos = seen; pos < current; pos += static_cast<int64_t>(piece.size())) {
      uint32_t n = static_cast<uint32_t>(std::min<int64_t>(current - pos, static_cast<int64_t>(piece.size())));
      readWithRetries(second, path, piece.data(), pos, n, false);
      writeAt(file, path, piece.data(), pos, n);
    }
  }
  if (int code = platform::closeFile(second)) platform::runtimeError(code, "closing " + path, second);
}

}  // namespace

void startSharedLayer() {
  sharedLayer.dosVersion = platform::services.dosVersion;
  sharedLayer.multiNode = false;
}

void encodeSharedHeader(const SharedFileHeader& h, uint8_t out[12]) {
  writeLe16(out, h.headerTag);
  writeLe16(out + 2, h.recordSize);
  writeLe32(out + 4, static_cast<uint32_t>(h.dataOffset));
  writeLe32(out + 8, static_cast<uint32_t>(h.freeHead));
}

SharedFileHeader decodeSharedHeader(const uint8_t in[12]) {
  SharedFileHeader h;
  h.headerTag = readLe16(in);
  h.recordSize = readLe16(in + 2);
  h.dataOffset = readLe32s(in + 4);
  h.freeHead = readLe32s(in + 8);
  return h;
}

int lockRange(platform::LockAction action, platform::DosFile& file, int64_t offset, int64_t length) {
  if (!sharedLayer.multiNode) return 0;
  if (sharedLayer.dosVersion < 33) {
    platform::writeMessageLine("DOS 3.3 or higher is required for running multinode systems.");
    platform::stopProgram(platform::kExitHostFileFailure);
  }
  int attempts = 0;
  int code = 0;
  do {
    code = platform::lockRange(file, action, offset, length);
    if (code != 0) {
      checkShareError(code);
      pauseTicks(kRetryPauseTicks);
      ++attempts;
    }
  } while (code != 0 && attempts < kLockAttempts);
  return code;
}

void checkShareError(int code) {
  const char* text = nullptr;
  switch (code) {
    case platform::kDosInvalidFunction:
      text = "Share not detected.  Load SHARE.EXE or equivalent.";
      break;
    case platform::kDosInvalidHandle:
      text = "Invalid file handle";
      break;
    case platform::kDosShareBufferOverflow:
      text = "SHARE buffer overflow";
      break;
    default:
      return;
  }
  platform::writeMessageLine("");
  platform::writeMessageLine(text);
  platform::stopProgram(platform::kExitHostFileFailure);
}

void reportFileError(const std::string& path, FileOperation op, int code, const std::string& detail) {
  static const char* const words[] = {"LOCK", "UNLOCK", "READ", "WRITE"};
  platform::writeMessageLine(std::string(words[static_cast<int>(op)]) + " Error " + std::to_string(code) +
                             " on file " + path);
  if (!detail.empty()) platform::writeMessageLine(detail);
  if (op == FileOperation::Read || op == FileOperation::Write) platform::stopProgram(platform::kExitHostFileFailure);
}

bool lockHeader(SharedFile& f) {
  if (f.lockDepth > 0) {
    ++f.lockDepth;
    return true;
  }
  dropCache(f);
  int code = lockRange(platform::LockAction::Lock, f.file, 0, 12);
  if (code != 0) {
    reportFileError(f.path, FileOperation::Lock, code, detailOf(f.file, code));
    return false;
  }
  f.lockDepth = 1;
  return true;
}

void unlockHeader(SharedFile& f) {
  if (f.lockDepth <= 0) return;
  if (--f.lockDepth > 0) return;
  int code = lockRange(platform::LockAction::Unlock, f.file, 0, 12);
  if (code != 0) reportFileError(f.path, FileOperation::Unlock, code, detailOf(f.file, code));
}

void readHeader(SharedFile& f, uint8_t dest[12]) {
  if (!lockHeader(f)) return;
  readAt(f, dest, 0, 12);
  unlockHeader(f);
}

void writeHeader(SharedFile& f, const uint8_t src[12]) {
  uint8_t copy[12];
  std::memcpy(copy, src, sizeof copy);
  if (!lockHeader(f)) return;
  writeAt(f, copy, 0, 12);
  unlockHeader(f);
}

bool openShared(SharedFile& f) {
  if (f.isOpen) closeShared(f);
  dropCache(f);
  // Start from a zero header: when the lock is refused the header is not
  // read, and a zero record size then fails the open instead of carrying
  // on with another file's layout.
  f.header = SharedFileHeader{};
  f.recordSize = 0;
  f.dataOffset = 0;
  f.openError = platform::openExisting(f.file, f.path);
  if (f.openError != 0) return false;
  f.isOpen = true;
  f.lockDepth = 0;
  // A file too short to hold the 12 header bytes (left empty by a crash, or
  // made by hand) has a damaged header, as one of record size 0 has: the
  // caller passes it over instead of ending the run on a short read.
  const int64_t length = f.file.openedLength >= 0 ? f.file.openedLength : measureLength(f.file, f.path);
  if (length < kSharedHeaderBytes) {
    f.openError = platform::kDosReadPastEnd;
    closeShared(f);
    return false;
  }
  uint8_t bytes[12];
  encodeSharedHeader(f.header, bytes);
  // readHeader, telling a refused lock apart.
  const bool locked = lockHeader(f);
  if (locked) {
    readAt(f, bytes, 0, 12);
    unlockHeader(f);
  }
  f.header = decodeSharedHeader(bytes);
  f.recordSize = f.header.recordSize;
  f.dataOffset = f.header.dataOffset;
  // Record 1 follows the 12 header bytes and the owner header: an offset
  // below 12 is a damaged header (a negative one would make the record
  // count, and the walks' bitmaps sized by it, run to thousands of millions).
  if (f.recordSize == 0 || f.dataOffset < kSharedHeaderBytes) {
    f.openError = locked ? platform::kDosReadPastEnd : platform::kDosLockViolation;
    closeShared(f);
    return false;
  }
  return true;
}

bool createShared(SharedFile& f, int32_t count) {
  if (f.isOpen) closeShared(f);
  if (platform::createFile(f.file, f.path) != 0) return false;
  f.dataOffset += 12;
  f.header = SharedFileHeader{10, f.recordSize, f.dataOffset, 0};
  f.isOpen = true;
  f.lockDepth = 0;
  uint8_t bytes[12];
  encodeSharedHeader(f.header, bytes);
  writeHeader(f, bytes);
  if (f.dataOffset > 12) {
    std::vector<uint8_t> zeros(static_cast<size_t>(f.dataOffset - 12));
    writeAt(f, zeros.data(), 12, static_cast<uint32_t>(zeros.size()));
  }
  addFreeRecords(f, count >= 0 ? count : 16);
  return true;
}

void closeShared(SharedFile& f) {
  dropCache(f);
  if (!f.isOpen) return;
  if (f.lockDepth > 0) {
    f.lockDepth = 1;
    unlockHeader(f);
  }
  platform::closeFile(f.file);
  f.isOpen = false;
}

void readAt(platform::DosFile& file, const std::string& path, void* dest, int64_t position, uint32_t count) {
  readWithRetries(file, path, dest, position, count, true);
}

void writeAt(platform::DosFile& file, const std::string& path, const void* src, int64_t position,
             uint32_t count) {
  int attempts = 0;
  int code = 0;
  do {
    code = writeOnce(file, src, position, count);
    if (isRefused(code)) {
      pauseTicks(kRetryPauseTicks);
      ++attempts;
    }
  } while (isRefused(code) && attempts <= kReadWriteRetries);
  if (code != 0) reportFileError(path, FileOperation::Write, code, detailOf(file, code));
}

void readAt(SharedFile& f, void* dest, int64_t position, uint32_t count) {
  readWithRetries(f.file, f.path, dest, position, count, true);
}

void writeAt(SharedFile& f, const void* src, int64_t position, uint32_t count) {
  dropCache(f);
  writeAt(f.file, f.path, src, position, count);
}

int64_t recordPosition(const SharedFile& f, int32_t n) {
  return static_cast<int64_t>(f.dataOffset) + (static_cast<int64_t>(n) - 1) * f.recordSize;
}

int32_t recordCount(SharedFile& f) {
  if (f.recordSize == 0) return 0;
  int64_t length = measureLength(f.file, f.path);
  int64_t n = (length - f.dataOffset) / f.recordSize;
  return static_cast<int32_t>(std::clamp<int64_t>(n, 0, INT32_MAX));
}

namespace {

// The cache's budget for one file. A file whose records fit (an area of
// 20,000 files has an .SL2 of 5 MB) is held whole after one read of each
// block, whatever order the walks take; a larger one is cached record by
// record within the same memory.
constexpr int64_t kCacheBudget = 6 << 20;
constexpr int64_t kWholeFileBlockBytes = 64 * 1024;  // one read of the file held whole
// A larger file is read in no particular order, and a cache of a part of
// it saves few reads: it keeps to much less, in blocks of a few records, so
// a description's chain, whose records mostly follow one another, costs
// one read (a read of 2 KB costs about what one of a record costs).
constexpr int64_t kPartCacheBudget = 512 << 10;
constexpr int64_t kPartBlockBytes = 2 * 1024;

// Chooses the cache's layout for the file as long as it is now: the whole
// file in blocks of 64 KB, or blocks of 2 KB direct-mapped.
void sizeCache(SharedFile& f) {
  const int64_t recordSize = f.recordSize;
  // A length that cannot be measured takes the record-by-record layout.
  int64_t length = 0;
  const bool measured = platform::fileLength(f.file, length) == 0;
  f.cacheLength = measured ? length : -1;
  const int64_t dataBytes = measured ? std::max<int64_t>(0, length - f.dataOffset) : kCacheBudget;
  int64_t perBlock = 1;
  int64_t slots = 0;
  f.cacheWhole = dataBytes + kWholeFileBlockBytes <= kCacheBudget;
  if (f.cacheWhole) {
    perBlock = std::max<int64_t>(1, kWholeFileBlockBytes / recordSize);
    // One slot more: a record the file gains meanwhile is cached too.
    slots = dataBytes / (perBlock * recordSize) + 2;
  } else {
    perBlock = std::max<int64_t>(1, kPartBlockBytes / recordSize);
    slots = std::max<int64_t>(1, kPartCacheBudget / (perBlock * recordSize));
  }
  const size_t bytes = static_cast<size_t>(slots * perBlock * recordSize);
  if (f.cache.size() < bytes) f.cache.resize(bytes);
  f.cacheSlots = static_cast<size_t>(slots);
  f.cacheBlockRecords = perBlock;
  f.cacheBlock.assign(f.cacheSlots, -1);
  f.cacheBytes.assign(f.cacheSlots, 0);
}

size_t cacheSlotOf(const SharedFile& f, int64_t block) {
  return static_cast<size_t>(block % static_cast<int64_t>(f.cacheSlots));
}

uint8_t* cacheSlotBytes(SharedFile& f, size_t slot) {
  return f.cache.data() + slot * static_cast<size_t>(f.cacheBlockRecords * f.recordSize);
}

// Record n in the block cache, read into it when needed; null when the file
// does not hold the whole record now, `tried` then being what the block's
// read gave (kShortRead: the file ends before the record), the first
// attempt of the caller's plain read, which retries, reports or refreshes.
const uint8_t* cachedRecord(SharedFile& f, int32_t n, int& tried) {
  if (f.cacheSlots == 0) sizeCache(f);
  const int64_t perBlock = f.cacheBlockRecords;
  const int64_t blockBytes = perBlock * f.recordSize;
  const int64_t block = (static_cast<int64_t>(n) - 1) / perBlock;
  const size_t slot = cacheSlotOf(f, block);
  const int64_t offset = ((static_cast<int64_t>(n) - 1) % perBlock) * f.recordSize;
  uint8_t* bytes = cacheSlotBytes(f, slot);
  if (f.cacheBlock[slot] != block || offset + f.recordSize > f.cacheBytes[slot]) {
    const int64_t start = recordPosition(f, static_cast<int32_t>(block * perBlock + 1));
    // No further than the file reached when the layout was chosen (a read
    // past the end costs a second read that finds it), but always through
    // the record.
    int64_t want = blockBytes;
    if (f.cacheLength >= 0) want = std::clamp<int64_t>(f.cacheLength - start, offset + f.recordSize, blockBytes);
    // One plain read of the block: any failure or a file that ends before
    // the record leaves it to the caller's read with its retries and refresh.
    f.cacheBlock[slot] = -1;
    size_t got = 0;
    tried = platform::readBytesAt(f.file, start, bytes, static_cast<size_t>(want), got);
    if (tried != 0) return nullptr;
    const int64_t records = static_cast<int64_t>(got) / f.recordSize;
    if (records * f.recordSize < offset + f.recordSize) {
      tried = kShortRead;
      return nullptr;
    }
    f.cacheBlock[slot] = block;
    f.cacheBytes[slot] = static_cast<uint32_t>(records * f.recordSize);
  }
  return bytes + offset;
}

// Whether readRecord may go through the cache.
bool cacheUsable(const SharedFile& f) { return f.isOpen && f.recordSize > 0; }

}  // namespace

void readRecord(SharedFile& f, int32_t n, void* dest) {
  // Record numbers start at 1; a smaller one would read the headers as a
  // record, so it fails like any other record outside the file.
  if (n < 1) {
    int code = f.isOpen ? kSeekError : kNotOpen;
    reportFileError(f.path, FileOperation::Read, code, detailOf(f.file, code));
  }
  int tried = kNotTried;
  if (cacheUsable(f)) {
    if (const uint8_t* cached = cachedRecord(f, n, tried)) {
      std::memcpy(dest, cached, f.recordSize);
      return;
    }
  }
  readWithRetries(f.file, f.path, dest, recordPosition(f, n), f.recordSize, true, tried);
}

const uint8_t* readRecordView(SharedFile& f, int32_t n, uint8_t* buffer, size_t minBytes) {
  if (n >= 1 && f.recordSize >= minBytes && cacheUsable(f)) {
    int tried = kNotTried;
    if (const uint8_t* cached = cachedRecord(f, n, tried)) return cached;
    readWithRetries(f.file, f.path, buffer, recordPosition(f, n), f.recordSize, true, tried);
    return buffer;
  }
  // A record shorter than minBytes leaves the rest of the buffer zero, never
  // bytes of a record read before.
  if (f.recordSize < minBytes) std::memset(buffer + f.recordSize, 0, minBytes - f.recordSize);
  readRecord(f, n, buffer);
  return buffer;
}

bool recordsHeldWhole(SharedFile& f) {
  if (!cacheUsable(f)) return false;
  int64_t length = 0;
  if (f.cacheSlots == 0) {
    sizeCache(f);  // measures the length
    length = f.cacheLength;
    if (length < 0) return false;
  } else if (platform::fileLength(f.file, length) != 0) {
    return false;
  }
  const int64_t blocks = (std::max<int64_t>(0, length - f.dataOffset) / f.recordSize + f.cacheBlockRecords - 1) /
                         f.cacheBlockRecords;
  return f.cacheWhole && blocks <= static_cast<int64_t>(f.cacheSlots);
}

const uint8_t* heldRecord(const SharedFile& f, int32_t n) {
  if (f.cacheSlots == 0 || n < 1) return nullptr;
  const int64_t perBlock = f.cacheBlockRecords;
  const int64_t block = (static_cast<int64_t>(n) - 1) / perBlock;
  const size_t slot = cacheSlotOf(f, block);
  const int64_t offset = ((static_cast<int64_t>(n) - 1) % perBlock) * f.recordSize;
  if (f.cacheBlock[slot] != block || offset + f.recordSize > f.cacheBytes[slot]) return nullptr;
  return f.cache.data() + slot * static_cast<size_t>(perBlock * f.recordSize) + offset;
}

bool fillCacheBlockWhileShared(SharedFile& f, int64_t block, int32_t records) {
  if (!f.isOpen || f.cacheSlots == 0 || block < 0 || records < 1 || records > f.cacheBlockRecords) return false;
  const size_t slot = cacheSlotOf(f, block);
  const size_t bytes = static_cast<size_t>(records) * f.recordSize;
  const int64_t start = recordPosition(f, static_cast<int32_t>(block * f.cacheBlockRecords + 1));
  f.cacheBlock[slot] = -1;
  if (!platform::readWhileShared(f.file, f.file.fd, start, cacheSlotBytes(f, slot), bytes)) return false;
  f.cacheBlock[slot] = block;
  f.cacheBytes[slot] = static_cast<uint32_t>(bytes);
  return true;
}

const uint8_t* recordWhileShared(const SharedFile& f, int fd, int32_t n, uint8_t* buffer, size_t minBytes) {
  if (!f.isOpen || n < 1 || f.recordSize == 0) return nullptr;
  if (f.cacheWhole) {
    if (const uint8_t* held = heldRecord(f, n)) {
      if (f.recordSize >= minBytes) return held;
    }
  }
  if (f.recordSize < minBytes) std::memset(buffer + f.recordSize, 0, minBytes - f.recordSize);
  return platform::readWhileShared(f.file, fd >= 0 ? fd : f.file.fd, recordPosition(f, n), buffer, f.recordSize) ? buffer
                                                                                                       : nullptr;
}

bool holdsRecord(SharedFile& f, int32_t n, int32_t& known, bool wait) {
  if (n <= known) return true;
  for (int attempts = 0;; ++attempts) {
    known = recordCount(f);
    if (n <= known) return true;
    if (!wait || attempts > kReadWriteRetries) return false;
    pauseTicks(kRetryPauseTicks);
    refreshLength(f);
  }
}

void addFreeRecords(SharedFile& f, int32_t count) {
  // A free record needs six bytes for its mark and link.
  if (count < 0 || f.recordSize < 6) return;
  std::vector<uint8_t> buffer(static_cast<size_t>(count) * f.recordSize);
  refreshLength(f);
  uint8_t bytes[12];
  encodeSharedHeader(f.header, bytes);
  readHeader(f, bytes);
  f.header = decodeSharedHeader(bytes);
  int32_t n = recordCount(f);
  for (int32_t i = 1; i <= count; ++i) {
    uint8_t* slot = buffer.data() + static_cast<size_t>(i - 1) * f.recordSize;
    slot[0] = 0xFF;
    slot[1] = 0;
    writeLe32(slot + 2, static_cast<uint32_t>(i < count ? n + i + 1 : f.header.freeHead));
  }
  if (count > 0) writeAt(f, buffer.data(), recordPosition(f, n + 1), static_cast<uint32_t>(buffer.size()));
  commitFile(f);
  f.header.freeHead = n + 1;
  encodeSharedHeader(f.header, bytes);
  writeHeader(f, bytes);
}

void refreshLength(SharedFile& f) {
  dropCache(f);
  refreshFileLength(f.file, f.path);
}

void commitFile(SharedFile& f) { platform::commitFile(f.file); }

}  // namespace hostdata
