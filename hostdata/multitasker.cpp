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

// Every pause: wait for the clock to change, so the pause starts on an
// edge; then release a time slice and read the clock again until
// `passed(edge, now)` says the time is up. `passed` may move the edge on.
// Between two readings there is always a released time slice.
template <typename Read, typename Passed>
void pauseOnClock(Read read, Passed passed) {
  const auto first = read();
  auto edge = first;
  while (edge == first) {
    releaseTimeSlice();
    edge = read();
  }
  for (;;) {
    releaseTimeSlice();
    if (passed(edge, read())) return;
  }
}

// Method 0: the low word of the tick count, measured in steps.
void pauseByTickWord(int n) {
  long remaining = n;
  pauseOnClock([] { return static_cast<uint16_t>(tickCount()); },
               [&](uint16_t& edge, uint16_t now) {
                 remaining -= static_cast<uint16_t>(now - edge);
                 edge = now;
                 return remaining <= 0;
               });
}

// Method 1: hundredths of a second of the time of day; 9 ticks are 49.
void pauseByHundredths(int n) {
  long amount = static_cast<long>(n) * 5 + n / 2;
  pauseOnClock(hundredths, [&](int& edge, int now) {
    amount -= now >= edge ? now - edge : (100 - edge) + now;
    edge = now;
    return amount <= 0;
  });
}

// Method 2: the full tick count against a target; a count below the edge
// (restarted) ends the pause too.
void pauseByTickCount(int n) {
  pauseOnClock([] { return static_cast<int32_t>(tickCount()); },
               [n](int32_t& edge, int32_t now) { return now >= static_cast<int64_t>(edge) + n || now < edge; });
}

}  // namespace

void detectMultitasker() {
  // None of the DOS multitaskers exists on Linux: only the pause clock is
  // set, to the DOS time of day until the host configuration names one.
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
