// An area's database pair. Input: a 4-byte little-endian length L, then L
// bytes of the .SL2 file, then the .EDF file (the rest). The files are
// walked in name order and in date order, every file's description read,
// and the first records read directly.
#include <algorithm>

#include "fuzz_common.h"
#include "hostdata/areadb.h"
#include "hostdata/fileareas.h"
#include "hostdata/sharedfile.h"
#include "store/pstring.h"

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
    hostdata::DescriptionLines desc;
    auto visit = [&](hostdata::FileEntry& e) {
      hostdata::readExtendedDescription(db, e.edfRecord, desc);
      hostdata::freeDescriptionLines(desc);
    };
    hostdata::walkNameOrder(db, hostdata::readNameTreeRoot(db), visit);
    hostdata::walkDateOrder(db, hostdata::readDateChainFirst(db), visit);
    int32_t count = hostdata::recordCount(db.sl2);
    hostdata::FileEntry entry;
    for (int32_t n = 1; n <= std::min<int32_t>(count, 4); ++n) hostdata::readFileEntry(db, n, entry);
  });
  hostdata::closeAreaDatabase(db);
  hostdata::freeAreaList();
  return 0;
}
