// Shared access to the host's record files.
//
// Layout of every record-structured host file (little-endian):
//   bytes 0..11   SharedFileHeader: headerTag (u16, 10 when we create it),
//                 recordSize (u16), dataOffset (s32, offset of record 1),
//                 freeHead (s32, first free record, 0 = none)
//   12..dataOffset-1  the owner header (its content belongs to the file kind)
//   then records 1, 2, ... of recordSize bytes; a trailing partial record
//   does not count.
// A free record has byte 0 = 0xFF, byte 1 = 0 and bytes 2..5 = the next
// free record.
//
// The only lock ever taken is a region lock on the 12 header bytes, and only
// on a multi-node host. Refused accesses are retried with half-second pauses
// (46 tries for a lock, 121 for a read); final failures are reported as
// "<OP> Error <code> on file <path>" and end the run with code 2 (reads and
// writes) or let it go on (locks).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "platform/files.h"

namespace hostdata {

// Leaves new elements uninitialized, so a large buffer costs no clearing
// and only the pages that are written become resident.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

struct SharedFileHeader {
  uint16_t headerTag = 0;
  uint16_t recordSize = 0;
  int32_t dataOffset = 0;
  int32_t freeHead = 0;
};

struct SharedFile {
  platform::DosFile file;
  std::string path;  // as assigned; used for a second handle and in messages
  bool isOpen = false;
  // Why the last openShared failed: the open's DOS code, kDosLockViolation
  // (header lock refused, reported already) or kDosReadPastEnd (a damaged
  // header); 0 after a good open.
  int openError = 0;
  int16_t lockDepth = 0;
  uint16_t recordSize = 0;
  int32_t dataOffset = 0;
  SharedFileHeader header;
  // readRecord's cache: blocks of whole records, each slot holding one
  // block. Dropped by every write, header lock, length refresh, open and
  // close, so data another node changed is read again at the points where
  // the host announces it. Its layout is chosen afresh after each drop,
  // from the file's length then: a file within the cache's budget gets a
  // slot for every block (each block read once, in large reads); a larger
  // one gets slots of a 2 KB block, direct-mapped, within 512 KB.
  std::vector<uint8_t, UninitializedAllocator<uint8_t>> cache;  // cacheSlots blocks of cacheBlockBytes
  std::vector<int64_t> cacheBlock;   // block held by each slot, -1 = none
  std::vector<uint32_t> cacheBytes;  // bytes of whole records held by each slot
  size_t cacheSlots = 0;             // 0: layout not chosen since the last drop
  int64_t cacheBlockRecords = 0;     // records per block
  bool cacheWhole = false;           // a slot for every block of the file
  int64_t cacheLength = -1;          // the file's length when the layout was chosen (-1: unknown)
};

enum class FileOperation { Lock = 0, Unlock = 1, Read = 2, Write = 3 };

struct SharedLayerState {
  int dosVersion = 70;
  bool multiNode = false;
};
extern SharedLayerState sharedLayer;

// Start-up of the layer: the DOS version, multiNode false.
void startSharedLayer();

// The 12 header bytes, little-endian.
void encodeSharedHeader(const SharedFileHeader& h, uint8_t out[12]);
SharedFileHeader decodeSharedHeader(const uint8_t in[12]);

// Opens f.path and takes the record size and data offset from its header.
// Fails (the file closed again) when the header gives record size 0, which
// is also what a header left unread by a refused lock gives.
bool openShared(SharedFile& f);
bool createShared(SharedFile& f, int32_t count);  // recordSize and owner-header size in dataOffset preset
void closeShared(SharedFile& f);
bool lockHeader(SharedFile& f);
void unlockHeader(SharedFile& f);
void readHeader(SharedFile& f, uint8_t dest[12]);
void writeHeader(SharedFile& f, const uint8_t src[12]);

// Raw reads and writes with retries on any open DOS file; fatal on final
// failure. `path` is the name used in the error line.
void readAt(platform::DosFile& file, const std::string& path, void* dest, int64_t position, uint32_t count);
void writeAt(platform::DosFile& file, const std::string& path, const void* src, int64_t position, uint32_t count);
// SharedFile forms (they refresh the length through f.path on a short read).
void readAt(SharedFile& f, void* dest, int64_t position, uint32_t count);
void writeAt(SharedFile& f, const void* src, int64_t position, uint32_t count);

int64_t recordPosition(const SharedFile& f, int32_t n);
int32_t recordCount(SharedFile& f);
// Reads record n (recordSize bytes) into dest; a number below 1 or past the
// end is a READ error (exit code 2).
void readRecord(SharedFile& f, int32_t n, void* dest);
// The same without a copy where it can: the record's bytes in the read
// cache, or else read into `buffer` (at least max(recordSize, minBytes)
// bytes). The pointer is good until the next call on f; at least minBytes
// bytes may be read through it (a record shorter than that is read into
// the buffer, zero after its end).
const uint8_t* readRecordView(SharedFile& f, int32_t n, uint8_t* buffer, size_t minBytes);
// True when the read cache holds (or will hold, as it is read) every
// record the file has now, each block read once: a walk in any order then
// costs no more reads than one in the order of the file.
bool recordsHeldWhole(SharedFile& f);
// For readers on other threads filling a file's read cache at once: block
// `block` (its first `records` records, at most a block's) read into its
// slot with one plain read of the file's descriptor. Only that
// slot is touched, so readers of different blocks may fill them together
// while the file's own thread leaves `f` alone; the cache's layout must be
// chosen before (recordsHeldWhole). False when the read fails or comes
// short: the slot is then empty, for the file's own thread to read.
bool fillCacheBlockWhileShared(SharedFile& f, int64_t block, int32_t records);
// Record n's bytes if the read cache holds them now, else null; never reads.
const uint8_t* heldRecord(const SharedFile& f, int32_t n);
// Record n for a reader on another thread while the file's own thread
// leaves `f` alone: from the read cache when it holds the file whole, else
// by one plain read into `buffer` (max(recordSize, minBytes) bytes, zero
// after a short record). Null where that read fails or the file ends
// before the record: such a reader leaves the record to the file's own
// thread, whose reads wait, retry and report.
// `fd` is the reader's own descriptor of the file (-1: f's).
const uint8_t* recordWhileShared(const SharedFile& f, int fd, int32_t n, uint8_t* buffer, size_t minBytes);
// Whether the file holds record n whole, `known` being how many records
// it was last seen to hold (kept by the caller: files only grow, so a
// record inside that count needs no new measurement). A record past the
// end may be one that another node has announced in a header and is still
// appending: with `wait` the length is taken again after each of the
// pauses of a refused access (121 tries, about a minute) until it is there.
bool holdsRecord(SharedFile& f, int32_t n, int32_t& known, bool wait);
void addFreeRecords(SharedFile& f, int32_t count);
void refreshLength(SharedFile& f);
void commitFile(SharedFile& f);
int lockRange(platform::LockAction action, platform::DosFile& file, int64_t offset, int64_t length);
// "<OP> Error <code> on file <path>", then `detail` (the Linux path and the
// system's reason) when not empty; ends the run with code 2 for reads and
// writes.
void reportFileError(const std::string& path, FileOperation op, int code, const std::string& detail = {});
// The second line of a failure on `file`: its Linux path and the reason.
std::string detailOf(const platform::DosFile& file, int code);
void checkShareError(int code);

}  // namespace hostdata
