// Running a child program (the set-up menu's command interpreter).
//
// The program is started with fork and execv, with no arguments and never
// through a shell command line, so nothing typed or stored can change what
// runs. On a terminal the child gets its own process group in the
// terminal's foreground: Ctrl-C and Ctrl-Z typed to it reach it alone, and
// Quillory waits.
#pragma once

#include <string>

namespace platform {

// Runs the program at `path` (used whole) and waits for it to end.
// `terminalFd` is the terminal to hand to the child, or -1. Returns 0 when
// the program was started (its own exit code is not looked at), else the
// DOS code of the failure: 2 not found, 5 access denied, 8 not enough
// memory.
int runChildProgram(const std::string& path, int terminalFd);

// The interpreter of the DOS shell: COMSPEC, else SHELL, else /bin/sh.
std::string commandInterpreterPath();

// Why the program at `path` cannot be run ("" when it can, as far as can
// be told before starting it): no such file, a directory, not executable,
// a name too long for the system.
std::string whyNotRunnable(const std::string& path);

}  // namespace platform
