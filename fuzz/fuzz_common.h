// Shared set-up of the fuzz targets: a scratch directory per process, files
// written from the input, services that never sleep or read the machine's
// memory figures, and message lines kept off standard error.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "hostdata/dates.h"
#include "hostdata/multitasker.h"
#include "hostdata/sharedfile.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "platform/services.h"

namespace fuzzsupport {

inline void noPause(int) {}
inline void noSleep(int) {}
inline int64_t plentyOfMemory() { return 4 * 1024 * 1024; }
inline platform::LocalDateTime fixedClock() {
  platform::LocalDateTime t;
  t.year = 1994;
  t.month = 6;
  t.day = 15;
  t.weekday = 3;
  t.hour = 12;
  return t;
}

// The scratch directory of this process, with a trailing "/"; created on
// first use, removed at exit.
inline const std::string& scratchDir() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillory-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    static std::string keep = pattern;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(keep, ec);
    });
    return pattern + "/";
  }();
  return dir;
}

inline void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void removeFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// The scratch directory is the working directory while one input runs
// (FILE_ID.DIZ, %%NAME inclusions, the spill file); libFuzzer's own files
// (corpus, artifacts, relative paths given to it) stay where it was started.
struct InScratch {
  std::filesystem::path previous = std::filesystem::current_path();
  InScratch() { std::filesystem::current_path(scratchDir()); }
  ~InScratch() { std::filesystem::current_path(previous); }
  InScratch(const InScratch&) = delete;
  InScratch& operator=(const InScratch&) = delete;
};

// Once per process: services, pauses, messages, today.
inline void initOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  scratchDir();
  platform::resetServices();
  platform::services.sleepMs = noSleep;
  platform::services.largestFreeBlock = plentyOfMemory;
  platform::services.localTime = fixedClock;
  hostdata::pauseHook = noPause;
  platform::setMessageCapture(true);
  hostdata::readToday();
  hostdata::startSharedLayer();
}

// Runs `body`; a fatal stop is an expected outcome. Stop handlers run as at
// the end of the program, so every layer closes its files.
template <typename Body>
void guarded(Body body) {
  try {
    body();
  } catch (const platform::ProgramExit&) {
  }
  platform::runStopHandlers();
  platform::takeCapturedMessages();
}

}  // namespace fuzzsupport
