// A settings file (file set) and the layout of one file line under it.
// Input: the file set's bytes (465 make a full record); the bytes after
// the first 465 are one .SL2 file record (zero-padded to 256) laid out
// with those settings. Its description link is taken modulo the records of
// a fixed .EDF, so extended descriptions are laid out too.
#include <algorithm>
#include <cstring>

#include "fuzz_common.h"
#include "listing/pass.h"
#include "listing/layout.h"
#include "settings/settings.h"
#include "hostdata/areadb.h"
#include "store/linestore.h"
#include "store/pstring.h"

namespace {

// Four .EDF records: plain lines, a marker line, a chain over two records
// with runs and high-bit spaces, and lines that start with blanks.
std::string fixedEdf() {
  const std::string texts[] = {
      "The first line of a description\rand a second, longer line that wraps\r",
      "----------------\r\x02Spaced\xA0words\xA0here\r",
      "\x01\x10=" "title\r  indented line\r",
      " starts with a blank\r\x04\x80\x81\x82\r",
  };
  std::string file(140, '\0');
  uint8_t header[12] = {};
  writeLe16(header, 10);
  writeLe16(header + 2, 256);
  writeLe32(header + 4, 140);
  file.replace(0, 12, reinterpret_cast<const char*>(header), 12);
  int32_t n = 0;
  for (const std::string& t : texts) {
    ++n;
    uint8_t record[256] = {};
    record[1] = static_cast<uint8_t>(t.size());
    std::memcpy(record + 2, t.data(), t.size());
    writeLe32(record + 252, n == 2 ? 3 : 0);
    file.append(reinterpret_cast<const char*>(record), sizeof record);
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::initOnce();
  fuzzsupport::InScratch inScratch;
  const std::string& dir = fuzzsupport::scratchDir();
  static const bool edfWritten = (fuzzsupport::writeFile(dir + "FIXED.EDF", fixedEdf()), true);
  (void)edfWritten;
  const size_t recordSize = sizeof(settings::FileSetConfig);
  fuzzsupport::writeFile(dir + "FUZZ.CFG", {reinterpret_cast<const char*>(data), std::min(size, recordSize)});
  settings::dirs.programDir = dir;
  listing::Pass pass;

  // The start-up load: a short file is the unchecked-I/O exit.
  fuzzsupport::guarded([&] {
    settings::resetFileSetConfig();
    char arg0[] = "quillory", arg1[] = "-N:FUZZ";
    char* argv[] = {arg0, arg1, nullptr};
    settings::loadFileSet(2, argv);
  });

  fuzzsupport::guarded([&] {
    settings::resetFileSetConfig();
    if (!settings::readFileSet(dir + "FUZZ.CFG", settings::live)) return;
    uint8_t record[256] = {};
    if (size > recordSize) std::memcpy(record, data + recordSize, std::min<size_t>(size - recordSize, sizeof record));
    hostdata::FileEntry entry = hostdata::decodeFileEntry(record);
    if (entry.edfRecord != 0) entry.edfRecord = static_cast<int32_t>(static_cast<uint32_t>(entry.edfRecord) % 5);
    pass.database.edf.path = dir + "FIXED.EDF";
    hostdata::openShared(pass.database.edf);
    store::allocateStores(pass.stores);
    listing::buildFileLines(pass, entry);
    listing::buildColumnKey(pass.stores.areaHeaderStore);
  });
  store::freeStores(pass.stores);
  hostdata::closeAreaDatabase(pass.database);
  return 0;
}
