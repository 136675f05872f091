// Mask expansion. Input: the first line is a field value; the whole input
// is also a mask. Each line gets every field code placed, expanded as a
// directory-mask line and as a list-mask line; the input is then loaded
// as the directory mask and expanded as list header and FILE_ID.DIZ mask.
#include "fuzz_common.h"
#include "listing/pass.h"
#include "listing/masks.h"
#include "settings/settings.h"
#include "hostdata/areadb.h"
#include "hostdata/fileareas.h"
#include "store/linestore.h"
#include "store/textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::initOnce();
  fuzzsupport::InScratch inScratch;
  const std::string& dir = fuzzsupport::scratchDir();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string value = text.substr(0, std::min(text.find('\n'), size_t(255)));

  settings::dirs.programDir = dir;
  listing::Pass pass;
  pass.startTimeText = "12:00:00 PM";
  settings::resetFileSetConfig();
  hostdata::FileArea area;
  area.name = value.substr(0, 8);
  area.title = value.substr(0, 40);
  area.dbPath = dir;
  area.accessLevel = 7;
  pass.database.header.title = area.title;
  pass.database.header.fileCount = static_cast<int32_t>(size);
  pass.database.header.freeKilobytes = static_cast<int16_t>(size * 37);
  pass.database.header.costTenths = static_cast<int16_t>(size);

  fuzzsupport::guarded([&] {
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = std::min(text.find('\n', start), text.size());
      const std::string line = text.substr(start, std::min<size_t>(end - start, 255));
      for (size_t j = line.find('%'); j != std::string::npos; j = line.find('%', j + 1)) {
        std::string placed = line;
        listing::placeField(placed, j, value);
      }
      std::string dirLine = line.substr(0, listing::kDirMaskWidth);
      listing::expandDirMaskLine(pass, dirLine, area);
      std::string listLine = line;
      listing::expandListMaskLine(pass, listLine, false);
      start = end + 1;
    }
  });

  fuzzsupport::writeFile(dir + "FUZZ.MSK", text);
  fuzzsupport::writeFile(dir + "FUZZ.HDR", text);
  fuzzsupport::writeFile(dir + "FUZZ.DIZ", text);
  fuzzsupport::guarded([&] {
    settings::live.dirMaskName = "FUZZ.MSK";
    settings::live.headerMaskName = "FUZZ.HDR";
    settings::live.dizMaskName = "FUZZ.DIZ";
    store::allocateStores(pass.stores);
    listing::loadDirMask(pass);
    if (pass.masks.dirMaskLoaded) listing::buildMaskAreaHeader(pass, area);
    store::TextWriter out;
    store::memoryTextWrite(out, "listing");
    listing::expandMaskFile(pass, listing::MaskRole::Header, out);
    listing::makeDizFile(pass);
    store::closeTextWrite(out);
  });
  store::freeStores(pass.stores);
  return 0;
}
