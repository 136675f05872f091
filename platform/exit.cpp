#include "platform/exit.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/messages.h"

namespace platform {
namespace {
std::vector<StopHandler>& handlers() {
  static std::vector<StopHandler> list;
  return list;
}
// Fixed storage: the signal handler reads it without allocating.
constexpr int kSignalCleanupSlots = 8;
constexpr size_t kSignalCleanupPathMax = 4096;
struct SignalCleanupSlot {
  char path[kSignalCleanupPathMax];
  volatile sig_atomic_t inUse;
};
SignalCleanupSlot signalCleanup[kSignalCleanupSlots];

SignalCleanupSlot* slotOf(const std::string& path) {
  for (auto& slot : signalCleanup)
    if (slot.inUse && path == slot.path) return &slot;
  return nullptr;
}
}  // namespace

void removeOnFatalSignal(const std::string& path) {
  if (path.empty() || path.size() >= kSignalCleanupPathMax || slotOf(path)) return;
  for (auto& slot : signalCleanup) {
    if (slot.inUse) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.inUse = 1;
    return;
  }
}

void keepOnFatalSignal(const std::string& path) {
  if (SignalCleanupSlot* slot = slotOf(path)) slot->inUse = 0;
}

void removeFilesForFatalSignal() {
  for (auto& slot : signalCleanup)
    if (slot.inUse) unlink(slot.path);
}

void addStopHandler(StopHandler handler) {
  auto& list = handlers();
  if (std::find(list.begin(), list.end(), handler) == list.end()) list.push_back(handler);
}

void runStopHandlers() {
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

}  // namespace platform
