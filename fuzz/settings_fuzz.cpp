// A settings file (file set) and the layout of one file line under it.
// Input: the file set's bytes (465 make a full record); the bytes after
// the first 465 are one .SL2 file record (zero-padded to 256) laid out
// with those settings.
#include <algorithm>
#include <cstring>

#include "fuzz_common.h"
#include "generator/driver.h"
#include "generator/layout.h"
#include "generator/settings.h"
#include "hostdata/areadb.h"
#include "store/linestore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::initOnce();
  const std::string& dir = fuzzsupport::scratchDir();
  const size_t recordSize = sizeof(generator::FileSetConfig);
  fuzzsupport::writeFile(dir + "FUZZ.CFG", {reinterpret_cast<const char*>(data), std::min(size, recordSize)});
  generator::run = generator::RunState{};
  generator::run.programDir = dir;

  // The start-up load: a short file is the unchecked-I/O exit.
  fuzzsupport::guarded([&] {
    generator::resetFileSetConfig();
    char arg0[] = "quillory", arg1[] = "-N:FUZZ";
    char* argv[] = {arg0, arg1, nullptr};
    generator::loadFileSet(2, argv);
  });

  fuzzsupport::guarded([&] {
    generator::resetFileSetConfig();
    if (!generator::readFileSet(dir + "FUZZ.CFG", generator::settings)) return;
    uint8_t record[256] = {};
    if (size > recordSize) std::memcpy(record, data + recordSize, std::min<size_t>(size - recordSize, sizeof record));
    hostdata::FileEntry entry = hostdata::decodeFileEntry(record);
    store::allocateStores();
    generator::buildFileLines(entry);
    generator::buildColumnKey(store::stores.areaHeaderStore);
  });
  store::freeStores();
  hostdata::closeAreaDatabase();
  return 0;
}
