// The walk over one open area's files, in name or date order, keeping the
// files whose date lies inside the range (oldestDate exclusive, newestDate
// inclusive).
#pragma once

#include <cstdint>

#include "hostdata/areadb.h"
#include "listing/pass.h"

namespace listing {

// Walks the area from `firstRecord` (the name tree's root for Alpha-Sort,
// the date chain's first record for Date-Sort) and lists every file in range.
void scanArea(Pass& pass, int32_t firstRecord);

// True when the file's date lies inside the configured range.
bool fileDateInRange(const hostdata::FileEntry& entry);

// Lists one file: its lines into the area's store, the counters.
void listFile(Pass& pass, const hostdata::FileEntry& entry);

}  // namespace listing
