/*
 * Fills the `services` table with functions that ask Linux for the time, a sleep or the free
 * memory. The table is set when the program starts and again by resetServices(), which undoes
 * whatever was put into it since. The memory figure's cache lives inside its function, so a reset
 * does not clear it.
 */
#include "platform/services.h"

#include <malloc.h>
#include <time.h>

#include <cstdio>
#include <cstring>

namespace platform {

LocalDateTime localTimeOf(int64_t secondsSince1970) {
  struct tm tm {};
  const time_t secs = static_cast<time_t>(secondsSince1970);
  localtime_r(&secs, &tm);
  LocalDateTime t;
  // struct tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024. The
  // hundredths stay 0 here; realLocalTime() adds them.
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.weekday = tm.tm_wday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.utcOffsetMinutes = static_cast<int>(tm.tm_gmtoff / 60);
  return t;
}
namespace {

LocalDateTime realLocalTime() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  LocalDateTime t = localTimeOf(ts.tv_sec);
  t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return t;
}

uint64_t clockMs(clockid_t clock) {
  struct timespec ts {};
  clock_gettime(clock, &ts);
  // Widened before multiplying, and cut to whole milliseconds: 2 s and 345678901 ns give 2345.
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

uint64_t realMonotonicMs() { return clockMs(CLOCK_MONOTONIC); }
uint64_t realCoarseMonotonicMs() { return clockMs(CLOCK_MONOTONIC_COARSE); }

void realSleepMs(int ms) {
  if (ms <= 0) ms = 1;
  struct timespec ts {};
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  // A signal ends nanosleep early with the remaining time written back to `ts`, so the loop sleeps
  // only what is left.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

int64_t readMemAvailable();

// MemAvailable of /proc/meminfo, capped at 2^31 - 1 like the DOS heap figure.
// The kernel builds the whole meminfo text on every read (about 20 us), and
// the listing asks once per file: the figure is kept for 100 ms.
int64_t realLargestFreeBlock() {
  static uint64_t readAtMs = 0;
  static int64_t cached = -1;
  static unsigned calls = 0;
  // Even the clock is looked at only every 64th call.
  if (cached >= 0 && (++calls & 63) != 0) return cached;
  uint64_t nowMs = realMonotonicMs();
  if (cached < 0 || nowMs - readAtMs >= 100) {
    cached = readMemAvailable();
    readAtMs = nowMs;
  }
  return cached;
}

int64_t readMemAvailable() {
  const int64_t cap = 2147483647;
  FILE* f = std::fopen("/proc/meminfo", "r");
  // An unreadable file or a missing line counts as plenty of memory, not as none.
  if (!f) return cap;
  char line[256];
  int64_t kb = -1;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "MemAvailable:", 13) == 0) {
      long long v = 0;
      if (std::sscanf(line + 13, "%lld", &v) == 1) kb = v;
      break;
    }
  }
  std::fclose(f);
  if (kb < 0) return cap;
  int64_t bytes = kb * 1024;
  // The file counts in units of 1024 bytes: 2097152 of them make 2^31, one above the cap, and give
  // 2147483647.
  return bytes > cap ? cap : bytes;
}

Services realServices() {
  Services s{};
  s.localTime = realLocalTime;
  s.monotonicMs = realMonotonicMs;
  s.coarseMonotonicMs = realCoarseMonotonicMs;
  s.sleepMs = realSleepMs;
  s.largestFreeBlock = realLargestFreeBlock;
  s.injectIoError = nullptr;
  s.dosVersion = 70;
  s.namelessTemporaries = true;
  return s;
}

}  // namespace

Services services = realServices();

void resetServices() { services = realServices(); }

// glibc does not take back arenas it has already made, so this belongs before the helper threads
// start.
void limitThreadHeaps() { mallopt(M_ARENA_MAX, 2); }

}  // namespace platform
