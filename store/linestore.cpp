#include "store/linestore.h"

#include <cstring>

#include "platform/codes.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "platform/services.h"
#include "store/sizes.h"

namespace store {


namespace {

// Which store the free-memory check is for: the shortfall figure covers
// the stores still to come and the wrap buffer.
enum class StoreKind { BigFirst, BigSecond, SmallFirst, SmallSecond, SmallThird };

[[noreturn]] void reportShortfall(int64_t missing) {
  platform::writeMessageLine("");
  platform::writeMessageLine("Quillory requires " + formatSize(missing) + " more memory to run.");
  platform::writeMessageLine("Halting with error code 203");
  platform::writeMessageLine(" ");
  platform::stopProgram(platform::kExitNoMemory);
}

// Stops the program with the shortfall when the largest free block cannot
// hold the store about to be allocated.
void requireFreeMemory(StoreKind kind) {
  int64_t free = platform::services.largestFreeBlock();
  switch (kind) {
    case StoreKind::BigFirst:
      if (free < kBigStoreBlock) reportShortfall((130022 - free) + kWrapBufferBlock);
      break;
    case StoreKind::BigSecond:
      if (free < kBigStoreBlock) reportShortfall((65017 - free) + kWrapBufferBlock);
      break;
    case StoreKind::SmallFirst:
      if (free < kSmallStoreBlock) reportShortfall((12015 - free) + kWrapBufferBlock);
      break;
    case StoreKind::SmallSecond:
      if (free < kSmallStoreBlock) reportShortfall((8010 - free) + kWrapBufferBlock);
      break;
    case StoreKind::SmallThird:
      if (free < kSmallStoreBlock) reportShortfall((4005 - free) + kWrapBufferBlock);
      break;
  }
}

void allocate(LineStore& s, StoreKind kind, size_t reserve) {
  requireFreeMemory(kind);
  s.bytes.clear();
  s.boundaries = 0;
  s.bytes.reserve(reserve);
  s.allocated = true;
}

void release(LineStore& s) {
  s.bytes.clear();
  s.boundaries = 0;
  s.bytes.shrink_to_fit();
  s.allocated = false;
}

// Hands the pieces of `bytes` between its zero bytes to `take`.
template <typename Take>
void forEachPiece(std::string_view bytes, const Take& take) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    const void* z = std::memchr(bytes.data() + pos, 0, bytes.size() - pos);
    size_t end = z ? static_cast<size_t>(static_cast<const char*>(z) - bytes.data()) : bytes.size();
    if (end > pos) take(bytes.substr(pos, end - pos));
    pos = end + 1;
  }
}

// Writes `bytes` without its zero bytes.
void writeWithoutZeros(TextWriter& out, std::string_view bytes) {
  forEachPiece(bytes, [&out](std::string_view piece) { writeText(out, piece); });
}

}  // namespace

void allocateStores(StoreState& stores) {
  allocate(stores.listingStore, StoreKind::BigFirst, kBigStoreBlock);
  allocate(stores.areaFilesStore, StoreKind::BigSecond, kBigStoreBlock);
  allocate(stores.areaHeaderStore, StoreKind::SmallSecond, kSmallStoreBlock);
}

void freeStores(StoreState& stores) {
  release(stores.areaHeaderStore);
  release(stores.areaFilesStore);
  release(stores.listingStore);
}

void allocateMaskStore(StoreState& stores) { allocate(stores.maskStore, StoreKind::SmallFirst, kSmallStoreBlock); }
void freeMaskStore(StoreState& stores) { release(stores.maskStore); }

void checkWrapBufferMemory() {
  int64_t free = platform::services.largestFreeBlock();
  if (free >= kWrapBufferBlock) return;
  platform::writeMessageLine("Error!!");
  platform::writeMessageLine("Quillory requires " + formatSize(kWrapBufferBlock - free) +
                             " more memory to include extended descriptions.");
  platform::writeMessageLine("Please reconfigure your system for more memory or disable extended");
  platform::writeMessageLine("descriptions with the -1,/1 command line parameter.");
  platform::writeMessageLine("Halting with error code 203 ");
  platform::stopProgram(platform::kExitNoMemory);
}

void clearStore(LineStore& s) {
  s.bytes.clear();
  s.boundaries = 0;
}

void appendText(LineStore& s, std::string_view text) { s.bytes.append(text); }

void appendLine(LineStore& s, std::string_view text) {
  s.bytes.append(text);
  s.bytes.append("\r\n");
}

void appendStore(StoreState& stores, LineStore& source) {
  LineStore& listing = stores.listingStore;
  stores.bodyBytes += source.bytes.size();
  if (storeCount(listing) + storeCount(source) > kBigStoreLimit) flushToSpill(stores, listing);
  // Written as the pass goes, a store of an area's file lines goes on
  // without a copy into the listing store; otherwise only one larger than
  // the listing store itself does. Either way it follows what was flushed
  // before it, so the order holds.
  const bool straight = stores.bodyOutlet ? storeCount(source) >= kBigStoreLimit / 2
                                            : storeCount(source) > kBigStoreLimit;
  if (straight) {
    if (storeCount(listing) != 0) flushToSpill(stores, listing);
    flushToSpill(stores, source);
  } else {
    listing.bytes.append(source.bytes);
    if (!stores.marksStoredText) ++listing.boundaries;
  }
  clearStore(source);
  if (stores.hooks.cacheUsed) stores.hooks.cacheUsed(storeCount(listing));
}

void writeStoredBytes(TextWriter& out, std::string_view bytes, bool marked) {
  if (marked) {
    writeText(out, bytes);
  } else {
    writeWithoutZeros(out, bytes);
  }
}

void writeStoreTo(LineStore& s, TextWriter& out, bool marked) {
  writeStoredBytes(out, s.bytes, marked);
  clearStore(s);
}

StoreState::~StoreState() { removeSpillFile(*this); }

void removeSpillFile(StoreState& stores) {
  platform::removeTempFile(stores.spill);
  stores.spillFileName.clear();
  stores.spillUsed = false;
}

void flushToSpill(StoreState& stores, LineStore& s) {
  if (stores.hooks.flushing) stores.hooks.flushing(storeCount(stores.listingStore));
  if (stores.bodyOutlet) {
    stores.bodyOutlet(s.bytes);
    clearStore(s);
    if (stores.hooks.flushDone) stores.hooks.flushDone();
    return;
  }
  // The first flush of a pass makes its spill file, a name of its own that
  // never was there before; later flushes append through its descriptor.
  TextWriter out;
  int code = stores.spillUsed ? appendPrivateTextWrite(out, stores.spill)
                              : createPrivateTextWrite(out, stores.spill, "", kSpillFileName);
  const std::string what = stores.spillUsed ? stores.spillFileName : std::string(kSpillFileName);
  if (code != 0) platform::runtimeError(code, "opening " + what, out.file);
  stores.spillFileName = stores.spill.path;
  stores.spillUsed = true;
  writeStoreTo(s, out, stores.marksStoredText);
  code = closeTextWrite(out);
  if (code != 0) platform::runtimeError(code, "writing " + stores.spillFileName, out.file);
  if (stores.hooks.flushDone) stores.hooks.flushDone();
}

void readSpillFile(const StoreState& stores, const std::function<void(std::string_view)>& take) {
  TextReader in;
  int code = openTextRead(in, stores.spillFileName);
  if (code != 0) platform::runtimeError(code, "opening " + stores.spillFileName, in.file);
  std::string chunk(64 * 1024, '\0');
  for (;;) {
    size_t got = 0;
    code = platform::readBytes(in.file, chunk.data(), chunk.size(), got);
    if (code != 0) platform::runtimeError(code, "reading " + stores.spillFileName, in.file);
    if (got == 0) break;
    take(std::string_view(chunk.data(), got));
  }
  closeTextRead(in);
}

void copySpillFile(const StoreState& stores, TextWriter& out) {
  if (out.toMemory || out.error != 0 || !writesAsStored(out)) {
    readSpillFile(stores, [&out](std::string_view piece) { writeText(out, piece); });
    return;
  }
  // Straight from file to file: the spill file may be as large as the listing.
  TextReader in;
  int code = openTextRead(in, stores.spillFileName);
  if (code != 0) platform::runtimeError(code, "opening " + stores.spillFileName, in.file);
  flushTextWrite(out);
  finishWriteBehind(out);  // what the writer has goes first
  bool writing = false;
  code = platform::copyRestOfFile(in.file, out.file, writing);
  if (code != 0) {
    closeTextRead(in);
    // A full disk is the output's, not the spill file's.
    if (writing) platform::runtimeError(code, "writing " + out.file.path, out.file);
    platform::runtimeError(code, "reading " + stores.spillFileName, in.file);
  }
  int64_t copied = 0;
  if (platform::fileLength(in.file, copied) == 0) out.bytesWritten += copied;
  closeTextRead(in);
}

std::string storeText(const LineStore& s, bool marked) {
  if (marked) return s.bytes;
  std::string out;
  out.reserve(s.bytes.size());
  for (char c : s.bytes) {
    if (c != '\0') out += c;
  }
  return out;
}

}  // namespace store
