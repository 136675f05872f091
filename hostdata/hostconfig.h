// The host configuration: CONFIG.SL2 (one 6,858-byte record) and NODES.SL2
// (128-byte records, no header).
//
// Bytes used of CONFIG.SL2 (all others are opaque and never written):
//   59  s16 nodeCount (above 1: multi-node)   61  s16 configVersion (>= 200)
//   155 length-prefixed dataPath (prefix of the shared data files)
//   816 pauseMethod
//   2147 colour 1, 2148/2149 colour 2 foreground/background, 2151 colour 3,
//   2152 colour 4, 2154..2157 colours 5..8
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace hostdata {

constexpr int32_t kHostConfigSize = 6858;

struct HostConfigState {
  std::string configDir;             // "" = current directory, else VUZIZ + separator
  uint8_t record[kHostConfigSize] = {};
  int16_t nodeCount = 0;
  int16_t configVersion = 0;
  std::string dataPath;
  uint8_t hostColours[8] = {};       // entries 1..8
  platform::DosFile configFile;
  platform::DosFile nodeFile;
  bool configOpen = false;
  bool nodesOpen = false;
  bool nodeFileExtended = false;  // NODES.SL2 was given the records it lacked
  // What made the last readHostConfig fail, as the line shown after
  // "Could not open CONFIG.SL2!": the places searched, or the file that
  // could not be opened with its Linux path and the reason.
  std::string failure;
};
extern HostConfigState hostConfig;

// Resets the state (open mode, empty configDir, zero record).
void initHostConfig();
// Finds and reads CONFIG.SL2, then opens and sizes NODES.SL2. True on
// success (both stay open). Ends the run itself (code 1) on a version
// mismatch.
bool readHostConfig();
void closeHostFiles();
// hostColours from the record last read.
void loadHostColours();
// The start-up step, the one read of the host configuration in a run:
// "Could not open CONFIG.SL2!  Halting." / "Error code = 37" and code 37
// when readHostConfig fails; loads hostColours. The files stay open until
// closeHostFiles (the exit path, or its stop handler).
void startHostData();

}  // namespace hostdata
