#include "hostdata/recordwalk.h"

#include <algorithm>

#include "store/pstring.h"

namespace hostdata {

namespace {

constexpr size_t kLeftLink = 1;
constexpr size_t kRightLink = 5;
constexpr size_t kNameLength = 17;

std::vector<uint8_t> recordBuffer(const SharedFile& f, size_t minBytes) {
  return std::vector<uint8_t>(std::max<size_t>(f.recordSize, minBytes));
}

// Sized for the file as it is now; markRecord grows it if the file grows.
// (A closed file gets an empty set: its first read reports the error.)
RecordSet setForFile(SharedFile& f) {
  RecordSet set;
  if (f.isOpen) set.words.assign(static_cast<size_t>(recordCount(f)) / 64 + 1, 0);
  return set;
}

}  // namespace

bool mayReadLinked(SharedFile& f, int32_t n, MissingRecords* missing) {
  if (!missing || !f.isOpen || n < 1 || holdsRecord(f, n, missing->known, missing->first == 0)) return true;
  if (missing->first == 0) missing->first = n;
  ++missing->count;
  return false;
}

bool recordSeen(const RecordSet& set, int32_t n) {
  if (n < 0) return false;
  size_t word = static_cast<uint32_t>(n) / 64;
  return word < set.words.size() && ((set.words[word] >> (n % 64)) & 1u);
}

// Only called for records that were read, so n is bounded by the file.
void markRecord(RecordSet& set, int32_t n) {
  if (n < 0) return;
  size_t word = static_cast<uint32_t>(n) / 64;
  if (word >= set.words.size()) set.words.resize(word + 1, 0);
  if (set.trackTouched && set.words[word] == 0) set.touched.push_back(static_cast<uint32_t>(word));
  set.words[word] |= uint64_t{1} << (n % 64);
}

void clearRecordSet(RecordSet& set) {
  if (set.trackTouched) {
    for (uint32_t word : set.touched) set.words[word] = 0;
    set.touched.clear();
  } else {
    std::fill(set.words.begin(), set.words.end(), 0);
  }
}

void walkTreeInOrder(SharedFile& f, int32_t root, size_t minBytes, const RecordVisitor& visit,
                     MissingRecords* missing) {
  if (root == 0) return;
  std::vector<uint8_t> buffer = recordBuffer(f, minBytes);
  RecordSet seen = setForFile(f);
  std::vector<int32_t> waiting;  // records whose left subtree is being walked
  // The links are taken before the visit: a record read without a copy is
  // only good until the file is read again.
  const uint8_t* record = nullptr;
  walkLinksInOrder(
      root, seen, waiting, [&](int32_t n) { return mayReadLinked(f, n, missing); },
      [&](int32_t n, int32_t& left, int32_t& right) {
        record = readRecordView(f, n, buffer.data(), minBytes);
        left = readLe32s(record + kLeftLink);
        right = readLe32s(record + kRightLink);
      },
      [&](int32_t) { visit(record); });
}

int32_t namedRecordsNotIn(SharedFile& f, const RecordSet* reached) {
  const int32_t count = f.isOpen ? recordCount(f) : 0;
  std::vector<uint8_t> buffer = recordBuffer(f, kNameLength + 1);
  int32_t named = 0;
  for (int32_t n = 1; n <= count; ++n) {
    if (reached && recordSeen(*reached, n)) continue;
    const uint8_t* record = readRecordView(f, n, buffer.data(), kNameLength + 1);
    // A free record: byte 0 0xFF, byte 1 0, then the next free record.
    const bool free = record[0] == 0xFF && record[1] == 0;
    if (!free && record[kNameLength] != 0) ++named;
  }
  return named;
}

}  // namespace hostdata
