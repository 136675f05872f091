// The program driver: start-up order, the pass loop and output assembly.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// Run-time values of the driver (not stored in any file). One instance.
struct RunState {
  int argc = 0;
  char** argv = nullptr;
  bool interactiveMode = false;
  bool writeConfigRequested = false;
  std::string programDir;    // trailing "/"; home of file sets, masks, list temporaries
  std::string bbsHomeDir;    // VUZIZ with a trailing separator; home of MAIN.DIR
  std::string startTimeText;
  // 32-bit: a host of 100,000 files must not count negative.
  int32_t areasListed = 0;
  int32_t filesListed = 0;
  int32_t areaFileCount = 0;
  int64_t areaByteTotal = 0;  // 64-bit: areas past 2 GiB must not wrap
  int passNumber = 0;         // 1 on the first pass
  std::string currentAreaName;  // the area being processed (status lines)
};
extern RunState run;

// The whole program: returns the exit code.
int runProgram(int argc, char** argv);

// Deletes the two list temporaries in programDir and the spill file, each
// only when it exists.
void removeTemporaryFiles();

// "Quillory v0.99.9" and the character 0xE1.
extern const char kProgramLine[];

}  // namespace app
