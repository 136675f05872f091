#include "hostdata/multitasker.h"

#include "platform/console.h"

#include "platform/services.h"

namespace hostdata {

TimeSliceState timeSlice;
void (*pauseHook)(int ticks) = nullptr;

namespace {

constexpr uint64_t kTickMs = 55;

// Methods 0 and 2 count PC timer ticks; here they come from the monotonic
// clock, so no midnight wrap or date advance can occur.
uint32_t tickCount() { return static_cast<uint32_t>(platform::services.monotonicMs() / kTickMs); }

int hundredths() { return platform::services.localTime().hundredths; }

// Method 0: the low word of the tick count, measured in steps.
void pauseByTickWord(int n) {
  uint16_t first = static_cast<uint16_t>(tickCount());
  uint16_t edge = first;
  while (edge == first) {
    releaseTimeSlice();
    edge = static_cast<uint16_t>(tickCount());
  }
  long remaining = n;
  do {
    releaseTimeSlice();
    uint16_t now = static_cast<uint16_t>(tickCount());
    remaining -= static_cast<uint16_t>(now - edge);
    edge = now;
  } while (remaining > 0);
}

// Method 1: hundredths of a second of the time of day; 9 ticks are 49.
void pauseByHundredths(int n) {
  long amount = static_cast<long>(n) * 5 + n / 2;
  int first = hundredths();
  int edge = first;
  while (edge == first) {
    releaseTimeSlice();
    edge = hundredths();
  }
  do {
    releaseTimeSlice();
    int now = hundredths();
    amount -= now >= edge ? now - edge : (100 - edge) + now;
    edge = now;
  } while (amount > 0);
}

// Method 2: the full tick count against a target.
void pauseByTickCount(int n) {
  int32_t first = static_cast<int32_t>(tickCount());
  int32_t edge = first;
  while (edge == first) {
    releaseTimeSlice();
    edge = static_cast<int32_t>(tickCount());
  }
  int64_t target = static_cast<int64_t>(edge) + n;
  for (;;) {
    releaseTimeSlice();
    int32_t now = static_cast<int32_t>(tickCount());
    if (now >= target || now < edge) return;
  }
}

}  // namespace

void detectMultitasker() {
  // None of the DOS multitaskers exists on Linux: kind 0.
  timeSlice = TimeSliceState{};
}

void releaseTimeSlice() { platform::services.sleepMs(1); }

void pauseTicks(int n) {
  // The display shows what the program is waiting on.
  platform::consoleFlushBeforeWait();
  if (pauseHook) {
    pauseHook(n);
    return;
  }
  switch (timeSlice.pauseMethod) {
    case 0:
      pauseByTickWord(n);
      break;
    case 1:
      pauseByHundredths(n);
      break;
    case 2:
      pauseByTickCount(n);
      break;
    default:
      break;
  }
}

}  // namespace hostdata
