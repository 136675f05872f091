// Multitasker detection, time-slice release and the retry pause.
//
// On Linux there is no DOS multitasker to find or to ask for an idle call:
// detection only puts the pause clock at its start-up value, and releasing
// a time slice sleeps about a millisecond; the pause clocks are the monotonic clock in
// 55 ms ticks (methods 0 and 2) and the wall clock's hundredths (method 1).
// Nothing ever spins.
#pragma once

#include <cstdint>

namespace hostdata {

struct TimeSliceState {
  uint8_t pauseMethod = 1;  // 1 at start-up, then byte 816 of CONFIG.SL2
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
