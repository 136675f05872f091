// .EDF chains and the line decoder. Input: a 4-byte little-endian first
// record number, then the whole .EDF file. Each CR-ended piece of the
// input is also decoded as a stored line on its own.
#include "fuzz_common.h"
#include "hostdata/areadb.h"
#include "store/pstring.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::initOnce();
  fuzzsupport::InScratch inScratch;
  const std::string& dir = fuzzsupport::scratchDir();
  if (size < 4) return 0;
  int32_t first = readLe32s(data);
  std::string_view file(reinterpret_cast<const char*>(data) + 4, size - 4);
  fuzzsupport::writeFile(dir + "CHAIN.EDF", file);

  size_t start = 0;
  while (start <= file.size()) {
    size_t end = file.find('\r', start);
    if (end == std::string_view::npos) end = file.size();
    std::string line(file.substr(start, std::min<size_t>(end - start, 255)));
    hostdata::decodeEdfLine(line);
    if (line.size() > 255) __builtin_trap();
    start = end + 1;
  }

  hostdata::AreaDatabase db;
  fuzzsupport::guarded([&] {
    db.edf.path = dir + "CHAIN.EDF";
    if (!hostdata::openShared(db.edf)) return;
    hostdata::DescriptionLines desc;
    const hostdata::SharedFile& edf = db.edf;
    for (int32_t n : {first, 1, 2}) {
      bool found = hostdata::readExtendedDescription(db, n, desc);
      if (desc.count() > 400 || desc.length > hostdata::DescriptionLines::kCapacity) __builtin_trap();
      for (size_t i = 0; i < desc.count(); ++i) {
        if (desc.line(i).size() > 255) __builtin_trap();
      }
      if (!found || edf.recordSize < 256) continue;
      // The reader against the plain rule: follow the chain once, split the
      // text at CRs, cut each stored line at 255 and decode it alone.
      std::vector<std::string> expected;
      std::vector<bool> seen;
      std::string pending;
      const int64_t records = (static_cast<int64_t>(file.size()) - edf.dataOffset) / edf.recordSize;
      for (int32_t r = n; r > 0 && r <= records && expected.size() < 400;) {
        if (seen.size() <= static_cast<size_t>(r)) seen.resize(static_cast<size_t>(r) + 1);
        if (seen[static_cast<size_t>(r)]) break;
        seen[static_cast<size_t>(r)] = true;
        std::string_view record = file.substr(static_cast<size_t>(edf.dataOffset + (r - 1) * int64_t(edf.recordSize)), 256);
        size_t length = std::min<size_t>(static_cast<uint8_t>(record[1]), 250);
        for (size_t i = 0; i < length; ++i) {
          char c = record[2 + i];
          if (c != '\r') {
            if (pending.size() < 255) pending += c;
            continue;
          }
          if (expected.size() < 400) {
            hostdata::decodeEdfLine(pending);
            expected.push_back(pending);
          }
          pending.clear();
        }
        r = readLe32s(reinterpret_cast<const uint8_t*>(record.data()) + 252);
      }
      if (expected.size() != desc.count()) __builtin_trap();
      for (size_t i = 0; i < expected.size(); ++i) {
        if (desc.line(i) != expected[i]) __builtin_trap();
      }
    }
  });
  hostdata::closeAreaDatabase(db);
  return 0;
}
