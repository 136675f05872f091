// The exit code a piece of code stops the program with.
#pragma once

#include "platform/exit.h"

namespace testsupport {

// Runs body and returns the code of the ProgramExit it stopped with, or -1
// when it returned.
template <typename F>
int exitCodeOf(F&& body) {
  try {
    body();
  } catch (const platform::ProgramExit& e) {
    return e.code;
  }
  return -1;
}

}  // namespace testsupport
