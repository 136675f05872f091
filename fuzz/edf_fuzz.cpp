// .EDF chains and the line decoder. Input: a 4-byte little-endian first
// record number, then the whole .EDF file. Each CR-ended piece of the
// input is also decoded as a stored line on its own.
#include "fuzz_common.h"
#include "hostdata/areadb.h"
#include "store/pstring.h"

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

  fuzzsupport::guarded([&] {
    hostdata::initAreaDatabase();
    hostdata::areaDb.edf.path = dir + "CHAIN.EDF";
    if (!hostdata::openShared(hostdata::areaDb.edf)) return;
    hostdata::DescriptionLines desc;
    for (int32_t n : {first, 1, 2}) {
      hostdata::readExtendedDescription(n, desc);
      if (desc.count() > 400 || desc.length > hostdata::DescriptionLines::kCapacity) __builtin_trap();
      for (size_t i = 0; i < desc.count(); ++i) {
        if (desc.line(i).size() > 255) __builtin_trap();
      }
    }
  });
  hostdata::closeAreaDatabase();
  return 0;
}
