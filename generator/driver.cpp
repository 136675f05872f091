/*
 * Resets the shared run state and stores the program's arguments there.
 */
#include "generator/driver.h"

#include "platform/exit.h"

namespace generator {

RunState run;

int runProgram(int argc, char** argv) {
  run = RunState{};
  run.argc = argc;
  run.argv = argv;
  return 0;
}

}  // namespace generator
