/*
 * Answers questions about files and drives through the platform layer, settling empty paths here
 * and summing drives before formatSize renders the total.
 */
#include "store/diskfiles.h"

#include "platform/files.h"
#include "store/sizes.h"

namespace store {
namespace {

int64_t sumDrives(int64_t (*space)(int)) {
  int64_t total = 0;
  for (int drive = 3; drive <= 26; ++drive) {
    int64_t v = space(drive);
    // A -1 ends the scan, so later drives are not counted; zero and other negative values just add
    // nothing.
    if (v == -1) break;
    if (v > 0) total += v;
  }
  return total;
}

}  // namespace

bool fileExists(const std::string& path) { return !path.empty() && platform::findFile(path) == 0; }

int deleteFile(const std::string& path) {
  if (path.empty()) return 2;
  int code = platform::findFile(path);
  // Nothing is removed unless findFile returned 0; its code goes back unchanged.
  if (code != 0) return code;
  return platform::removeFile(path);
}

int64_t directoryBytes(const std::string& pattern) {
  std::string p = pattern.size() > 79 ? pattern.substr(0, 79) : pattern;
  return platform::patternBytes(p);
}

std::string totalDiskFree() { return formatSize(sumDrives(platform::driveFreeBytes)); }
std::string totalDiskSize() { return formatSize(sumDrives(platform::driveTotalBytes)); }

}  // namespace store
