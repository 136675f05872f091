// Message lines: halts, errors and memory shortfalls.
//
// They go to standard error, never to standard output, so a redirected
// listing holds none of them. While the full-screen display owns the
// terminal they are held back and written once it has been released.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Writes one line (a line end is added) to standard error, or queues it
// while messages are deferred.
void writeMessageLine(std::string_view line);

// One warning line: "Quillory: warning: " and the text, routed like a
// message line; nothing while warnings are off (--quiet).
void writeWarning(std::string_view text);
void setWarningsEnabled(bool enabled);
// Warnings of the run so far, written or not (--quiet): --strict counts them.
long warningCount();

// While deferred, lines are queued instead of written. Turning deferral off
// writes the queue out in order.
void setMessagesDeferred(bool deferred);

// Where the lines queued (or captured) so far end, and the lines queued
// since such a mark: what one step of the run reported, to be shown on the
// screen as well (they still reach standard error in turn).
size_t messageMark();
std::vector<std::string> messagesSince(size_t mark);

// In a signal handler: writes the queued lines with write() alone.
void writeDeferredMessagesInSignal();

// Tests: every line written since the last call, and the queue emptied.
// When capture is on, nothing reaches standard error.
void setMessageCapture(bool capture);
std::string takeCapturedMessages();

}  // namespace platform
