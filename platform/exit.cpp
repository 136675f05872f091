#include "platform/exit.h"

#include <algorithm>
#include <vector>

#include "platform/messages.h"

namespace platform {
namespace {
std::vector<StopHandler>& handlers() {
  static std::vector<StopHandler> list;
  return list;
}
}  // namespace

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
