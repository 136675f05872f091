#include "platform/exit.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/codes.h"
#include "platform/messages.h"

namespace platform {
namespace {
std::vector<StopHandler>& handlers() {
  static std::vector<StopHandler> list;
  return list;
}

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Fixed slots, so that the handler reads only memory that is complete
// whenever it may run: a slot is filled with the signals blocked. A run
// holds about ten at once at the most: the include and exclude lists'
// temporaries and a list's copy, the listing's replacement or the
// terminal's temporary, a site page's, the archive's, FILE_ID.DIZ's
// replacement and the spill file; kCleanupSlots
// leaves room to spare.
struct CleanupSlot {
  volatile sig_atomic_t used;
  char path[kCleanupPathRoom];
};
CleanupSlot cleanupSlots[kCleanupSlots];

extern "C" void onTerminationSignal(int sig) {
  removeFilesForFatalSignal();
  if (signalTerminalRestore) signalTerminalRestore();
  // Leaves without destructors or exit handlers, which could touch data the signal interrupted
  // halfway.
  _exit(kExitSignalBase + sig);
}
}  // namespace

void (*signalTerminalRestore)() = nullptr;

void addStopHandler(StopHandler handler) {
  auto& list = handlers();
  if (std::find(list.begin(), list.end(), handler) == list.end()) list.push_back(handler);
}

void runStopHandlers() {
  // The list is emptied before the first handler runs, so a nested call finds nothing to run
  // twice.
  auto list = std::move(handlers());
  handlers().clear();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    try {
      (*it)();
    } catch (...) {
      // A handler that fails must not keep the others from closing their files.
    }
  }
}

void clearStopHandlers() { handlers().clear(); }

void stopProgram(int code) { throw ProgramExit{code}; }

void runtimeError(int code, const std::string& what) { runtimeErrorWithDetail(code, what, std::string()); }

void runtimeError(int code, const std::string& what, const DosFile& file) {
  runtimeErrorWithDetail(code, what, failureDetail(file, code));
}

void runtimeErrorWithDetail(int code, const std::string& what, const std::string& detail) {
  std::string line = "Runtime error " + std::to_string(code);
  if (!what.empty()) line += " " + what;
  writeMessageLine(line);
  if (!detail.empty()) writeMessageLine(detail);
  stopProgram(code);
}

void stopOnBrokenPipe() { stopProgram(kExitBrokenPipe); }

void installTerminationHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : kTerminationSignals) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // nohup, or a background job of a script: the caller wants it ignored.
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    // Blocks the other signals during the handler, so a second one cannot interrupt the clean-up.
    sigfillset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

TerminationSignalsHeld::TerminationSignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kTerminationSignals) sigaddset(&set, s);
  // The former mask is kept, so holds may be nested: the inner one ends without unblocking the
  // signals.
  sigprocmask(SIG_BLOCK, &set, &old_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

void removeFilesForFatalSignal() {
  for (CleanupSlot& slot : cleanupSlots) {
    if (slot.used) ::unlink(slot.path);
  }
}

bool removeOnFatalSignal(const std::string& linuxPath) {
  if (linuxPath.empty() || linuxPath.size() >= kCleanupPathRoom) return false;
  TerminationSignalsHeld blocked;
  CleanupSlot* free = nullptr;
  for (CleanupSlot& slot : cleanupSlots) {
    if (slot.used && linuxPath == slot.path) return true;
    if (!slot.used && !free) free = &slot;
  }
  if (!free) return false;
  std::memcpy(free->path, linuxPath.c_str(), linuxPath.size() + 1);
  free->used = 1;
  return true;
}

void keepOnFatalSignal(const std::string& linuxPath) {
  TerminationSignalsHeld blocked;
  for (CleanupSlot& slot : cleanupSlots) {
    if (slot.used && linuxPath == slot.path) slot.used = 0;
  }
}

}  // namespace platform
