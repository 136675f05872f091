// CONFIG.SL2 as read at start-up: the input is the whole file.
#include "fuzz_common.h"
#include "hostdata/hostconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::initOnce();
  fuzzsupport::InScratch inScratch;
  const std::string& dir = fuzzsupport::scratchDir();
  fuzzsupport::writeFile(dir + "CONFIG.SL2", {reinterpret_cast<const char*>(data), size});
  fuzzsupport::guarded([&] {
    hostdata::initHostConfig();
    hostdata::hostConfig.configDir = dir;
    // Colours are loaded only after a successful read; a fatal stop in either call skips the rest
    // of this body and ends in guarded.
    if (hostdata::readHostConfig()) hostdata::loadHostColours();
    hostdata::closeHostFiles();
  });
  // The scratch directory outlives this input, so a leftover NODES.SL2 could change how the next
  // one runs.
  fuzzsupport::removeFile(dir + "NODES.SL2");
  return 0;
}
