// The numbers the program reports and ends with: DOS error codes (what the
// messages show and the unchecked-I/O exit ends with) and exit codes.
#pragma once

namespace platform {

// DOS error codes, as the platform maps errno to them.
enum DosError : int {
  kDosInvalidFunction = 1,  // no lock support ("Share not detected")
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,     // also an unmapped drive
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosNoMemory = 8,
  kDosSeekError = 25,
  kDosLockViolation = 33,
  kDosShareBufferOverflow = 36,
  kDosReadPastEnd = 100,    // a read that got less than asked (a short settings file)
  kDosDiskFull = 101,
  kDosFileNotOpen = 103,
};

// Exit codes of the program (the unchecked-I/O exit ends with the DOS code).
enum ExitCode : int {
  kExitOk = 0,
  kExitVersionMismatch = 1,    // CONFIG.SL2 of the wrong size or version
  kExitHostFileFailure = 2,    // sharing, lock, read or write failure after the retries
  kExitNoConfig = 37,          // CONFIG.SL2 not found at start-up
  kExitUsage = 64,             // sysexits.h EX_USAGE
  kExitDataError = 65,         // sysexits.h EX_DATAERR: a warning under --strict
  kExitSignalBase = 128,       // ended by a signal: 128 + its number
  kExitBrokenPipe = 141,       // 128 + SIGPIPE: the listing's reader went away
  kExitNoMemory = 203,
};

// Locking or unlocking a region.
enum class LockAction { Lock, Unlock };

}  // namespace platform
