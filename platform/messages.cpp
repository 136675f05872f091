/*
 * Routes message text to the capture buffer, the deferred queue or standard error, tried in that
 * order by emit. writeWarning builds on writeMessageLine, which adds the line end and calls emit.
 * The flags and both buffers sit in one static state, so a mode set by one call steers later
 * writes.
 */
#include "platform/messages.h"

#include <signal.h>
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

// Loops because write() may take only part of the text; an error or a zero return ends the
// attempt.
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
    // A signal handler may read the queue: it never sees it half changed.
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    s.queue.append(text);
    // Puts back the earlier mask instead of unblocking everything, so signals the caller had
    // blocked stay blocked.
    sigprocmask(SIG_SETMASK, &old, nullptr);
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


namespace {
bool& warningsEnabled() {
  static bool enabled = true;
  return enabled;
}
}  // namespace

namespace {
long& warningsMade() {
  static long count = 0;
  return count;
}
}  // namespace

void writeWarning(std::string_view text) {
  ++warningsMade();
  if (!warningsEnabled()) return;
  std::string line = "Quillory: warning: ";
  line += text;
  writeMessageLine(line);
}

void setWarningsEnabled(bool enabled) { warningsEnabled() = enabled; }

long warningCount() { return warningsMade(); }

void setMessagesDeferred(bool deferred) {
  auto& s = state();
  s.deferred = deferred;
  if (!deferred && !s.queue.empty()) {
    writeAll(s.queue);
    s.queue.clear();
  }
}

namespace {
const std::string& heldText() {
  const auto& s = state();
  return s.capture ? s.captured : s.queue;
}
}  // namespace

size_t messageMark() { return heldText().size(); }

// With "a\nb\n" held and mark 2, this gives just "b". A mark past the end, as after the queue was
// flushed, gives no lines.
std::vector<std::string> messagesSince(size_t mark) {
  const std::string& text = heldText();
  std::vector<std::string> lines;
  size_t at = mark <= text.size() ? mark : text.size();
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

void writeDeferredMessagesInSignal() {
  const auto& s = state();
  if (!s.deferred || s.queue.empty()) return;
  (void)!::write(STDERR_FILENO, s.queue.data(), s.queue.size());
}

// Switching either way drops the captured text, so takeCapturedMessages has to come before capture
// is turned off.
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
