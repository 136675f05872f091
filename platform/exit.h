// Fatal stops and the program's single exit path.
//
// Only main() ends the program. Deep fatal stops throw ProgramExit, which
// main() catches; on the way the stop handlers run (each data layer closes
// its host files, releasing held locks) and the screen is released.
//
// A signal (SIGINT, SIGTERM, SIGHUP, SIGPIPE) cannot take that path: its
// handler removes the files registered below, gives the terminal back and
// ends the process with 128 + the signal. A write into a closed pipe that
// did not raise SIGPIPE (the signal ignored) stops with the same 141.
#pragma once

#include <signal.h>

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

// Ends the program with `code` by throwing ProgramExit.
[[noreturn]] void stopProgram(int code);

// The unchecked-I/O exit: reports "Runtime error N <what>" and stops with N.
[[noreturn]] void runtimeError(int code, const std::string& what);
// The same with a second line that names the Linux path of `file` and the
// system's reason (failureDetail).
[[noreturn]] void runtimeError(int code, const std::string& what, const DosFile& file);
// The same with a second line given (empty: none).
[[noreturn]] void runtimeErrorWithDetail(int code, const std::string& what, const std::string& detail);

// A listing cut off by a closed pipe: stops with kExitBrokenPipe.
[[noreturn]] void stopOnBrokenPipe();

// Installs the handlers of SIGINT, SIGTERM, SIGHUP and SIGPIPE (once); a
// signal that the process was started with ignored stays ignored.
void installTerminationHandlers();

// Holds SIGINT, SIGTERM, SIGHUP and SIGPIPE back while it lives (they are
// delivered when it ends): a file is made and named for removal by a
// signal in one step, so a signal in between cannot leave it behind.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// Files (Linux paths) a signal removes: the temporaries and the partial
// output; the handler cannot run the stop handlers. A path is named once.
// False when the path cannot be named (no slot free, or longer than a
// slot holds): the caller must not make a file the signal would leave.
constexpr int kCleanupSlots = 32;
constexpr size_t kCleanupPathRoom = 4096;  // with the closing zero
[[nodiscard]] bool removeOnFatalSignal(const std::string& linuxPath);
void keepOnFatalSignal(const std::string& linuxPath);
// Removes them; safe in a signal handler.
void removeFilesForFatalSignal();

// Run by the signal handler before the process ends; only
// async-signal-safe calls (the console sets it while it owns the terminal).
extern void (*signalTerminalRestore)();

}  // namespace platform
