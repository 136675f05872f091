// Fatal stops and the program's single exit path.
//
// Only main() ends the program. Deep fatal stops throw ProgramExit, which
// main() catches; on the way the stop handlers run (each data layer closes
// its host files, releasing held locks) and the screen is released.
#pragma once

#include <string>

#include "platform/files.h"

namespace platform {

struct ProgramExit {
  int code;
};

using StopHandler = void (*)();

// Registers a handler that runs once when the program ends, also on a fatal
// stop. Handlers run in reverse order of registration; registering the same
// handler twice keeps one entry.
void addStopHandler(StopHandler handler);

// Runs every registered stop handler once (later calls do nothing until a
// handler is registered again). Exceptions from handlers are swallowed.
void runStopHandlers();

// Drops every registered handler without running it (tests).
void clearStopHandlers();

// Temporary files that a fatal signal (Ctrl-C, SIGTERM, SIGHUP) must not
// leave behind: the signal handler cannot run the stop handlers, so it
// removes the files named here. Up to 8 paths; a path is named once.
void removeOnFatalSignal(const std::string& path);
void keepOnFatalSignal(const std::string& path);
// Removes them; safe in a signal handler.
void removeFilesForFatalSignal();

// Ends the program with `code` by throwing ProgramExit.
[[noreturn]] void stopProgram(int code);

// The unchecked-I/O exit: reports "Runtime error N <what>" and stops with N.
[[noreturn]] void runtimeError(int code, const std::string& what);
// The same with a second line that names the Linux path of `file` and the
// system's reason (failureDetail).
[[noreturn]] void runtimeError(int code, const std::string& what, const DosFile& file);
// The same with a second line given (empty: none).
[[noreturn]] void runtimeErrorWithDetail(int code, const std::string& what, const std::string& detail);

}  // namespace platform
