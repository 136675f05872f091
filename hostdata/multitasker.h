// Multitasker detection, time-slice release and the retry pause.
//
// On Linux no DOS multitasker is present (kind 0). Releasing a time slice
// sleeps about a millisecond; the pause clocks are the monotonic clock in
// 55 ms ticks (methods 0 and 2) and the wall clock's hundredths (method 1).
// Nothing ever spins.
#pragma once

#include <cstdint>

namespace hostdata {

enum class MultitaskerKind : uint8_t { None = 0, DoubleDos = 1, DesqView = 2, WindowsStandard = 3, WindowsEnhanced = 4, Os2 = 5 };

struct TimeSliceState {
  MultitaskerKind multitaskerKind = MultitaskerKind::None;
  bool useIdleCall = true;
  uint8_t pauseMethod = 1;
};
extern TimeSliceState timeSlice;

void detectMultitasker();
void releaseTimeSlice();
// Waits about n clock ticks of 55 ms each by the configured pauseMethod;
// methods above 2 do not pause at all.
void pauseTicks(int n);

// Tests: replaces the retry pause (null restores pauseTicks' own clock).
extern void (*pauseHook)(int ticks);

}  // namespace hostdata
