// Walks over the record links of a SharedFile: the in-order walk of a name
// tree (left link at record offset 1, right link at 5) and the walk of a
// chain. They keep an explicit stack instead of recursing, so a tree as
// deep as the file walks in constant stack, and they remember the records
// met in a bitmap (one bit per record), so a link back to a record already
// met ends that branch instead of looping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "hostdata/sharedfile.h"

namespace hostdata {

// Record numbers met in one walk.
struct RecordSet {
  std::vector<uint64_t> words;
  bool trackTouched = false;     // remember which words to clear (short walks of a big file)
  std::vector<uint32_t> touched;
};

bool recordSeen(const RecordSet& set, int32_t n);
void markRecord(RecordSet& set, int32_t n);
void clearRecordSet(RecordSet& set);

// `visit` gets each record's bytes (at least minBytes, zero past recordSize),
// good until the walked file is read again.
using RecordVisitor = std::function<void(const uint8_t* record)>;

// A walk given one of these passes over a linked record that the file does
// not hold (it ends before it), with the links that record would give,
// instead of ending the run with a READ error: another node may have
// written the header that links it and not yet the record. The first such
// record is waited for (holdsRecord); once one has stayed missing, the
// others of the walk are passed over at once.
struct MissingRecords {
  int32_t known = 0;  // records the file was last seen to hold
  int32_t first = 0;  // the first record still missing, 0 = none
  int32_t count = 0;  // how many were passed over
};

// False for a linked record n that the file does not hold when the walk
// passes such records over (`missing` given), counting it there; a closed
// file or a link below 1 is left to the read, which reports it.
bool mayReadLinked(SharedFile& f, int32_t n, MissingRecords* missing);

// The in-order walk of a name tree on any source of its links, with the
// stack and the guard against links back: `enters(n)` says whether record
// n is entered (false: the branch ends there), `links(n, left, right)`
// reads its links, going down and again once its left subtree is walked,
// and `visit(n)` comes after the links of n were read last.
template <class Enters, class Links, class Visit>
void walkLinksInOrder(int32_t root, RecordSet& seen, std::vector<int32_t>& waiting, Enters enters, Links links,
                      Visit visit) {
  waiting.clear();
  int32_t n = root;
  int32_t left = 0;
  int32_t right = 0;
  for (;;) {
    while (n != 0 && !recordSeen(seen, n) && enters(n)) {
      links(n, left, right);
      markRecord(seen, n);
      if (left != 0) {
        waiting.push_back(n);
        n = left;
        continue;
      }
      visit(n);
      n = right;
    }
    if (waiting.empty()) return;
    const int32_t parent = waiting.back();
    waiting.pop_back();
    links(parent, left, right);
    visit(parent);
    n = right;
  }
}

// In-order walk from root: a record with a left subtree is read again after
// that subtree (the buffer is shared by all levels).
void walkTreeInOrder(SharedFile& f, int32_t root, size_t minBytes, const RecordVisitor& visit,
                     MissingRecords* missing = nullptr);

// How many records of the file hold a name and are no free record, passing
// over those in `reached` (the records a walk met; null: none): what a walk
// of a sound file would have met besides. Both kinds of tree keep the
// length of their record's name at offset 17 (0: a blank record, such as
// one a node has appended and not linked yet). Only the records passed
// over by `reached` are not read.
int32_t namedRecordsNotIn(SharedFile& f, const RecordSet* reached);

}  // namespace hostdata
