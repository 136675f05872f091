// An area's database pair. Input: a 4-byte little-endian length L, then L
// bytes of the .SL2 file, then the .EDF file (the rest). The files are put
// in name order and in date order as the listing's walk does it, once
// scanned whole and once in parts; every listed file's entry and
// description is read as the walk reads it and as the read-ahead helpers
// read it, which must agree wherever the helpers' reads succeed; and the
// first records are read directly.
#include <algorithm>
#include <cstdlib>

#include "fuzz_common.h"
#include "hostdata/areadb.h"
#include "hostdata/fileareas.h"
#include "hostdata/sharedfile.h"
#include "store/pstring.h"

namespace {

// Runs a scan's parts one after another on this thread.
void runPartsInTurn(void*, size_t count, void (*part)(void* job, size_t k), void* job) {
  for (size_t k = 0; k < count; ++k) part(job, k);
}

bool sameEntry(const hostdata::FileEntry& a, const hostdata::FileEntry& b) {
  return a.fileName == b.fileName && a.description == b.description && a.extraLines[0] == b.extraLines[0] &&
         a.extraLines[1] == b.extraLines[1] && a.sizeBlocks == b.sizeBlocks && a.edfRecord == b.edfRecord &&
         a.downloads == b.downloads && std::equal(a.fileDate, a.fileDate + 3, b.fileDate);
}

// Every listed file read the walk's way and the helpers' way.
void readListed(hostdata::AreaDatabase& db) {
  hostdata::DescriptionLines desc;
  hostdata::DescriptionLines sharedDesc;
  hostdata::SharedReader reader;
  hostdata::startSharedReader(reader, db, true);
  hostdata::FileEntry entry;
  hostdata::FileEntry shared;
  for (size_t i = 0; i < db.order.listed.size(); ++i) {
    const bool sharedRead = hostdata::readListedEntryWhileShared(db, reader, db.order.listed[i], shared);
    hostdata::readListedEntry(db, i, entry);
    if (sharedRead && !sameEntry(shared, entry)) std::abort();
    const hostdata::DescriptionRead read = hostdata::readExtendedDescriptionWhileShared(db, reader, entry.edfRecord, sharedDesc);
    const bool has = hostdata::readExtendedDescription(db, entry.edfRecord, desc);
    if (read != hostdata::DescriptionRead::Failed &&
        (has != (read == hostdata::DescriptionRead::Read) || (has && desc.joined() != sharedDesc.joined()))) {
      std::abort();
    }
  }
  hostdata::endSharedReader(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::initOnce();
  fuzzsupport::InScratch inScratch;
  const std::string& dir = fuzzsupport::scratchDir();
  if (size < 4) return 0;
  size_t sl2Length = std::min<size_t>(readLe32(data), size - 4);
  const char* bytes = reinterpret_cast<const char*>(data) + 4;
  fuzzsupport::writeFile(dir + "FUZZ.SL2", {bytes, sl2Length});
  fuzzsupport::writeFile(dir + "FUZZ.EDF", {bytes + sl2Length, size - 4 - sl2Length});

  hostdata::FileArea area;
  area.name = "FUZZ";
  area.dbPath = dir;
  hostdata::areaList.assign(1, area);
  hostdata::AreaDatabase db;
  fuzzsupport::guarded([&] {
    if (!hostdata::openAreaDatabase(db, hostdata::areaList, "FUZZ")) return;
    const hostdata::PartRunner inTurn{runPartsInTurn, nullptr};
    for (const hostdata::PartRunner* parts : {static_cast<const hostdata::PartRunner*>(nullptr), &inTurn}) {
      hostdata::listNameOrder(db, hostdata::readNameTreeRoot(db), parts);
      readListed(db);
      hostdata::listDateOrder(db, hostdata::readDateChainFirst(db), parts);
      readListed(db);
    }
    int32_t count = hostdata::recordCount(db.sl2);
    hostdata::FileEntry entry;
    for (int32_t n = 1; n <= std::min<int32_t>(count, 4); ++n) hostdata::readFileEntry(db, n, entry);
  });
  hostdata::closeAreaDatabase(db);
  hostdata::freeAreaList();
  return 0;
}
