#include "hostdata/hostconfig.h"

#include <cstring>

#include "hostdata/multitasker.h"
#include "hostdata/sharedfile.h"
#include "platform/codes.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/tempfiles.h"
#include "store/pstring.h"

namespace hostdata {

HostConfigState hostConfig;

namespace {

constexpr int kNodeRecordSize = 128;

// The second line names the file found (a stray copy in the current
// directory is looked at before VUZIZ) and what is wrong with it.
[[noreturn]] void versionMismatch(const std::string& configPath, const std::string& why) {
  platform::writeMessageLine("Version mismatch -- Please run CONFIG program");
  const std::string linuxPath = platform::absoluteLinuxPath(configPath);
  platform::writeMessageLine("  " + (linuxPath.empty() ? configPath : linuxPath) + ": " + why);
  closeHostFiles();
  platform::stopProgram(platform::kExitVersionMismatch);
}

// Whether CONFIG.SL2 is in configDir. Something there that is no regular
// file (a FIFO, a directory) ends the search too: it is refused, not
// passed over as missing. `notRegular` then tells what it is.
bool findConfig(int64_t& size, int& notRegular) {
  platform::addTrailingSeparator(hostConfig.configDir);
  notRegular = 0;
  return platform::pathKind(hostConfig.configDir + "CONFIG.SL2", &size, &notRegular) != platform::PathKind::missing;
}

// "<Linux path> (<reason>)" of a failed open.
std::string failedOpen(const platform::DosFile& f, int code) {
  return platform::failurePlace(f) + " (" + platform::failureReason(platform::failurePlace(f), code, f.sysError) + ")";
}

bool openNodeFile() {
  int code = platform::openExisting(hostConfig.nodeFile, hostConfig.dataPath + "NODES.SL2");
  if (code == 0) return true;
  std::string tried = failedOpen(hostConfig.nodeFile, code);
  code = platform::openExisting(hostConfig.nodeFile, hostConfig.configDir + "NODES.SL2");
  if (code == 0) return true;
  std::string second = failedOpen(hostConfig.nodeFile, code);
  hostConfig.failure = "  NODES.SL2 could not be opened: " + tried;
  if (second != tried) hostConfig.failure += ", nor " + second;
  return false;
}

// Where CONFIG.SL2 was looked for, for the line after the halt; `source`
// says where the directory came from.
std::string placeSearched(const std::string& dir, const std::string& source) {
  if (dir.empty()) return "the current directory " + platform::currentDirectory();
  platform::ResolvedPath r = platform::resolvePath(dir);
  if (!r.ok) return dir + " (" + source + "; drive " + dir.substr(0, 2) + " is not mapped in QUILLORY_DRIVES)";
  return r.path + " (" + source + ")";
}

std::string notFoundText(bool searchedVuziz) {
  std::string text = "  CONFIG.SL2 was not found in " + placeSearched(std::string(), std::string());
  if (!searchedVuziz) return text + " (VUZIZ is not set)";
  return text + " nor in " + placeSearched(hostConfig.configDir, "VUZIZ");
}

// Makes NODES.SL2 hold records 0 .. nodeCount; a longer file is left alone.
void sizeNodeFile() {
  platform::DosFile& f = hostConfig.nodeFile;
  int64_t length = 0;
  if (int code = platform::fileLength(f, length)) platform::runtimeError(code, "measuring " + f.path, f);
  int64_t have = length / kNodeRecordSize;
  if (have > hostConfig.nodeCount) return;
  if (!f.writable) {
    // A host that cannot be written (a read-only copy) is listed as it is:
    // the listing needs none of the missing records.
    platform::writeWarning(f.path + " holds " + std::to_string(have) + " node records of the " +
                           std::to_string(hostConfig.nodeCount + 1) +
                           " the host's node count needs; it cannot be written and is left as it is");
    return;
  }
  static const uint8_t zeros[kNodeRecordSize] = {};
  for (int64_t i = have; i <= hostConfig.nodeCount; ++i) {
    writeAt(f, f.path, zeros, i * kNodeRecordSize, kNodeRecordSize);
    hostConfig.nodeFileExtended = true;
  }
}

void takeFields() {
  const uint8_t* r = hostConfig.record;
  hostConfig.nodeCount = readLe16s(r + 59);
  hostConfig.configVersion = readLe16s(r + 61);
  hostConfig.dataPath = readPString(r + 155, 255);
}

}  // namespace

void initHostConfig() {
  closeHostFiles();
  hostConfig = HostConfigState{};
  platform::addStopHandler(closeHostFiles);
}

bool readHostConfig() {
  platform::addStopHandler(closeHostFiles);
  bool ok = true;
  hostConfig.failure.clear();
  int64_t size = 0;
  int notRegular = 0;
  const std::string searchedFirst = hostConfig.configDir;
  bool found = findConfig(size, notRegular);
  bool searchedVuziz = false;
  if (!found && hostConfig.configDir.empty()) {
    // Used whole: a Linux path is often longer than the 60 characters of DOS.
    hostConfig.configDir = platform::getEnv("VUZIZ");
    searchedVuziz = !hostConfig.configDir.empty();
    found = findConfig(size, notRegular);
  }
  const std::string configPath = hostConfig.configDir + "CONFIG.SL2";
  if (!found) {
    ok = false;
    hostConfig.failure = searchedFirst.empty() ? notFoundText(searchedVuziz)
                                               : "  CONFIG.SL2 was not found in " + placeSearched(searchedFirst, "VUZIZ");
  } else if (notRegular != 0) {
    ok = false;
    platform::DosFile& f = hostConfig.configFile;
    f = platform::DosFile{};
    f.path = configPath;
    f.linuxPath = platform::resolvePath(configPath).path;
    f.sysError = notRegular;
    hostConfig.failure = platform::failureDetail(f, platform::kDosAccessDenied);
  } else {
    if (size != kHostConfigSize) {
      versionMismatch(configPath, std::to_string(size) + " bytes, not the " + std::to_string(kHostConfigSize) +
                                      " of the host version read");
    }
    if (int openCode = platform::openExisting(hostConfig.configFile, configPath)) {
      ok = false;
      hostConfig.failure = platform::failureDetail(hostConfig.configFile, openCode);
    } else {
      hostConfig.configOpen = true;
      std::memset(hostConfig.record, 0, sizeof hostConfig.record);
      size_t got = 0;
      int code = platform::readBytesAt(hostConfig.configFile, 0, hostConfig.record, kHostConfigSize, got);
      if (code == 0 && got != static_cast<size_t>(kHostConfigSize)) code = platform::kDosReadPastEnd;
      if (code != 0) platform::runtimeError(code, "reading " + configPath, hostConfig.configFile);
      takeFields();
      sharedLayer.multiNode = hostConfig.nodeCount > 1;
      timeSlice.pauseMethod = hostConfig.record[816];
      if (hostConfig.configVersion < 200) {
        versionMismatch(configPath, "made by version " + std::to_string(hostConfig.configVersion) +
                                        " of the host; 200 or later is read");
      }
    }
  }
  if (ok) {
    if (openNodeFile()) {
      hostConfig.nodesOpen = true;
      sizeNodeFile();
    } else {
      ok = false;
    }
  }
  if (!ok) closeHostFiles();
  return ok;
}

void closeHostFiles() {
  // Closing a file that is already closed does nothing.
  if (hostConfig.configOpen) platform::closeFile(hostConfig.configFile);
  if (hostConfig.nodesOpen) platform::closeFile(hostConfig.nodeFile);
}

void loadHostColours() {
  const uint8_t* r = hostConfig.record;
  unsigned second = (r[2149] * 16u + r[2148]) & 0xFFu;
  if (second > 127) second -= 128;  // the blink bit is dropped
  const uint8_t colours[8] = {r[2147], static_cast<uint8_t>(second), r[2151], r[2152],
                              r[2154], r[2155], r[2156], r[2157]};
  std::memcpy(hostConfig.hostColours, colours, sizeof colours);
}

void startHostData() {
  if (!readHostConfig()) {
    platform::writeMessageLine("Could not open CONFIG.SL2!  Halting.");
    if (!hostConfig.failure.empty()) platform::writeMessageLine(hostConfig.failure);
    platform::writeMessageLine("Error code = 37");
    platform::stopProgram(platform::kExitNoConfig);
  }
  loadHostColours();
}

}  // namespace hostdata
