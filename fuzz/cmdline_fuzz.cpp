// The command line: the input split at line ends, NULs and blanks into
// parameters, applied on top of the defaults, then the settings finished
// (descColumn, configFileName, the -W save).
#include "fuzz_common.h"
#include "app/cmdline.h"
#include "app/driver.h"
#include "listing/selection.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::initOnce();
  fuzzsupport::InScratch inScratch;
  // programDir lies four levels deep, so a file-set name such as
  // "..\..\.." (eight characters) still saves inside the scratch directory.
  static const std::string programDir = [] {
    std::string p = fuzzsupport::scratchDir() + "p/q/r/s/";
    std::filesystem::create_directories(p);
    return p;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);

  app::run = app::RunState{};
  settings::dirs.programDir = programDir;
  app::commandLine = app::CommandLineState{};
  settings::resetFileSetConfig();
  fuzzsupport::guarded([&] {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find_first_of(std::string("\n\0 ", 3), start);
      if (end == std::string::npos) end = text.size();
      if (end > start) app::applyParameter(text.substr(start, end - start));
      start = end + 1;
    }
    app::finishSettings();
  });
  app::removeTemporaryFiles();
  return 0;
}
