// The line stores in which the listing is collected, and the spill file.
//
// A LineStore is a block of text bytes with a fill count. Each store moved
// into the listing store counts one byte more in its fill, the boundary
// between them (kept beside the text, not in it: a UTF-8 or HTML listing's
// stores count none). Zero bytes of the text have no glyph and are never
// written out of a code page 437 listing. The listing store is flushed to the spill file
// DAZOZU.TMP in the current directory whenever the next store would take it
// past 65,000 bytes; the output step copies the spill file in front of what
// is still in memory. The spill file is the pass's own: it is named
// DAZOZU.TMP.QTMP-XXXXXX (a temporary of platform/tempfiles.h), so passes of
// other runs in the same directory never meet, and it goes with the pass.
//
// Stores grow as needed: one area's file lines may exceed 65,000 bytes and
// an expanded mask or area header may exceed 4,000; nothing is cut.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/tempfiles.h"
#include "store/textfile.h"

namespace store {

constexpr int32_t kBigStoreLimit = 65000;
constexpr int32_t kBigStoreBlock = 65005;
constexpr int32_t kSmallStoreBlock = 4005;
constexpr int32_t kWrapBufferBlock = 30405;
constexpr int32_t kWrapBufferLimit = 30400;

struct LineStore {
  std::string bytes;
  int32_t boundaries = 0;  // stores moved into this one: the fill count is bytes.size() + boundaries
  bool allocated = false;
};

// Status display hooks (set by the driver; null = nothing shown).
struct StoreHooks {
  void (*cacheUsed)(long fill) = nullptr;
  void (*flushing)(long fill) = nullptr;
  void (*flushDone)() = nullptr;
};

// The name the spill files of a listing pass start with, in the current
// directory. The bare name is no file of this program's (an older one may
// still use it): it is never written nor deleted.
constexpr const char kSpillFileName[] = "DAZOZU.TMP";

// The four stores of one listing pass and its spill file. A pass builds its
// own and drops it at its end.
struct StoreState {
  LineStore listingStore;
  LineStore areaFilesStore;
  LineStore areaHeaderStore;
  LineStore maskStore;
  platform::TempFile spill;  // made at the first flush
  std::string spillFileName;  // its path once made
  bool spillUsed = false;
  // When set, flushes hand the store's bytes as it holds them (with the
  // marks of stored text) to this, the listing being written, instead of
  // the spill file.
  std::function<void(std::string_view)> bodyOutlet;
  // Bytes of the stores moved into the listing's body so far (their text,
  // not the boundaries counted in the listing store's fill).
  uint64_t bodyBytes = 0;
  StoreHooks hooks;
  // A UTF-8 or HTML listing: its stored text carries the zero marks of
  // store::storedTextMarked, so no boundary is counted and every zero byte
  // goes on to the writer (which turns the marks into glyphs and drops
  // them), through the spill file too.
  bool marksStoredText = false;

  StoreState() = default;
  // The spill file goes with the stores, also when a fatal stop unwinds the
  // pass.
  ~StoreState();
  StoreState(const StoreState&) = delete;
  StoreState& operator=(const StoreState&) = delete;
};

// Deletes the spill file of the stores (nothing when there is none).
void removeSpillFile(StoreState& stores);

// Free-memory checks and allocation (exit code 203 with the shortfall message).
void allocateStores(StoreState& stores);
void freeStores(StoreState& stores);
void allocateMaskStore(StoreState& stores);
void freeMaskStore(StoreState& stores);
// The wrap buffer's own free-memory check (exit 203 with its message).
void checkWrapBufferMemory();

inline int32_t storeCount(const LineStore& s) { return static_cast<int32_t>(s.bytes.size()) + s.boundaries; }
void clearStore(LineStore& s);
void appendText(LineStore& s, std::string_view text);
void appendLine(LineStore& s, std::string_view text);

// Moves `source` to the end of the listing store (flushing the listing
// store first when together they would pass 65,000 bytes) and clears it.
void appendStore(StoreState& stores, LineStore& source);

// Writes the store's non-zero bytes (with `marked`, all of them) to the end
// of the open writer and clears the store.
void writeStoreTo(LineStore& s, TextWriter& out, bool marked = false);
// The same of bytes as a store holds them.
void writeStoredBytes(TextWriter& out, std::string_view bytes, bool marked);
void flushToSpill(StoreState& stores, LineStore& s);
// Appends the spill file's bytes to the open writer.
void copySpillFile(const StoreState& stores, TextWriter& out);
// Hands the spill file's bytes to `take`, in pieces, in order.
void readSpillFile(const StoreState& stores, const std::function<void(std::string_view)>& take);

// Bytes of a store as they are written (zero bytes removed; with `marked`,
// the zero marks kept).
std::string storeText(const LineStore& s, bool marked = false);

}  // namespace store
