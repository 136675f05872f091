#include "platform/messages.h"

#include <unistd.h>

namespace platform {
namespace {
struct MessageState {
  bool deferred = false;
  bool capture = false;
  std::string queue;
  std::string captured;
};
MessageState& state() {
  static MessageState s;
  return s;
}

void writeAll(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void emit(std::string_view text) {
  auto& s = state();
  if (s.capture) {
    s.captured.append(text);
  } else if (s.deferred) {
    s.queue.append(text);
  } else {
    writeAll(std::string(text));
  }
}
}  // namespace

void writeMessageLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  emit(text);
}

void writeMessageText(std::string_view text) { emit(text); }

namespace {
bool& warningsEnabled() {
  static bool enabled = true;
  return enabled;
}
}  // namespace

void writeWarning(std::string_view text) {
  if (!warningsEnabled()) return;
  std::string line = "Quillory: warning: ";
  line += text;
  writeMessageLine(line);
}

void setWarningsEnabled(bool enabled) { warningsEnabled() = enabled; }

void setMessagesDeferred(bool deferred) {
  auto& s = state();
  s.deferred = deferred;
  if (!deferred && !s.queue.empty()) {
    writeAll(s.queue);
    s.queue.clear();
  }
}

void setMessageCapture(bool capture) {
  state().capture = capture;
  state().captured.clear();
}

std::string takeCapturedMessages() {
  std::string out = std::move(state().captured);
  state().captured.clear();
  return out;
}

}  // namespace platform
