// The program driver: start-up order, the pass loop and output assembly.
#pragma once

#include <cstdint>
#include <string>

namespace generator {

// Run-time values of the driver (not stored in any file). One instance.
struct RunState {
  int argc = 0;
  char** argv = nullptr;
  bool interactiveMode = false;
  bool writeConfigRequested = false;
  std::string programDir;    // trailing "/"; home of file sets, masks, list temporaries
  std::string bbsHomeDir;    // VUZIZ with a trailing separator; home of MAIN.DIR
  std::string startTimeText;
  int16_t areasListed = 0;
  int16_t filesListed = 0;
  int16_t areaFileCount = 0;
  int64_t areaByteTotal = 0;  // 64-bit: areas past 2 GiB must not wrap
  int passNumber = 0;         // 1 on the first pass
};
extern RunState run;

// The whole program: returns the exit code.
int runProgram(int argc, char** argv);

}  // namespace generator
