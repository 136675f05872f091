// FILEDIR.SL2 and the walk of its name tree: the input is the whole file,
// read on a single-node host and again on a multi-node one (header locks).
#include "fuzz_common.h"
#include "hostdata/fileareas.h"
#include "hostdata/hostconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::initOnce();
  fuzzsupport::InScratch inScratch;
  const std::string& dir = fuzzsupport::scratchDir();
  fuzzsupport::writeFile(dir + "FILEDIR.SL2", {reinterpret_cast<const char*>(data), size});
  for (bool multiNode : {false, true}) {
    fuzzsupport::guarded([&] {
      hostdata::hostConfig.dataPath = dir;
      hostdata::sharedLayer.multiNode = multiNode;
      hostdata::readAreas();
      for (const hostdata::FileArea& a : hostdata::areaList) hostdata::findArea(hostdata::areaList, a.name);
    });
    hostdata::freeAreaList();
  }
  hostdata::sharedLayer.multiNode = false;
  return 0;
}
