// Replaceable system services: the clock, sleeping, free memory, the DOS
// version and I/O fault injection.
//
// Everything that tests must be able to replace goes through the one
// `services` table, a plain struct of function pointers (no class
// hierarchy). resetServices() puts the real implementations back.
#pragma once

#include <cstdint>

namespace platform {

struct LocalDateTime {
  int year = 1970;     // four digits
  int month = 1;       // 1..12
  int day = 1;         // 1..31
  int weekday = 4;     // 0 = Sunday
  int hour = 0;        // 0..23
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  int utcOffsetMinutes = 0;  // local time less UTC
};

// The local date and time of a moment in seconds since 1970 (UTC), to the
// second.
LocalDateTime localTimeOf(int64_t secondsSince1970);

// Which I/O operation a fault hook is asked about.
enum class IoOp { Open, Create, Read, Write, Seek, Close, Lock, Stat };

struct Services {
  // Local date and time of day.
  LocalDateTime (*localTime)();
  // Monotonic milliseconds (pause clocks).
  uint64_t (*monotonicMs)();
  // The same in steps of a few milliseconds, for a fraction of the cost:
  // the screen's refresh interval, asked about after every listed file.
  uint64_t (*coarseMonotonicMs)();
  // Blocks the process for about `ms` milliseconds (a time-slice release).
  void (*sleepMs)(int ms);
  // Largest free heap block in bytes.
  int64_t (*largestFreeBlock)();
  // Returns a DOS error code to inject for this operation on `linuxPath`,
  // or 0 to let the operation run. Null means no injection. Asked by
  // platform/files before each system call on a file (injectedFault), from
  // whichever thread makes it: the read-ahead helpers and the writer ask too.
  int (*injectIoError)(IoOp op, const char* linuxPath);
  // DOS version as major * 10 + minor / 10.
  int dosVersion;
  // False to make temporaries as on a file system without nameless files
  // (their other way is tested so).
  bool namelessTemporaries;
};

extern Services services;

void resetServices();

// The memory allocator keeps two heaps: the program's own thread's and one
// that the helper threads share. A heap for every thread would take far
// more memory than their few allocations need.
void limitThreadHeaps();

}  // namespace platform
