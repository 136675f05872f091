// DOS file services on Linux: open, create, read, write, seek, length,
// region locks, commit, delete, directory search and disk space.
//
// Every function takes DOS-style paths (resolved through resolvePath) and
// returns a DOS error code: 0 success, 2 file not found, 3 path not found,
// 4 too many open files, 5 access denied, 6 invalid handle, 8 not enough
// memory, 33 lock violation, 36 lock table overflow, 1 no lock support,
// 101 disk full on a write, 103 file not open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codes.h"

#include "platform/services.h"

namespace platform {

struct DosFile {
  int fd = -1;
  bool writable = false;  // opened read/write (locks are write locks)
  std::string path;       // the path as the program named it (messages)
  std::string linuxPath;  // where it was found
  // errno of the last failed call (0: none, or a fault without one); for an
  // open refused because the path names no regular file, that file's type
  // bits negated (-S_IFIFO, -S_IFDIR, ...), which failureReason words.
  int sysError = 0;
  // The file's length as openExisting or openStream found it (-1: unknown).
  int64_t openedLength = -1;
};

// The line after a message that names a failure on `f` with DOS code
// `code`: "  <Linux path>: <the system's reason>" (the DOS path when it did
// not resolve; the DOS code's meaning when no errno is known).
std::string failureDetail(const DosFile& f, int code);
// The same for a path that was never opened (rename, search).
std::string failureDetail(const std::string& path, int code, int sysError = 0);
// Its parts: where (the Linux path, else the path as named) and why.
std::string failurePlace(const DosFile& f);
std::string failureReason(const std::string& path, int code, int sysError = 0);

// The current directory (messages that say where the program looked).
std::string currentDirectory();

// errno -> DOS error code, for an operation of kind `op`.
int dosErrorFromErrno(int err, IoOp op);

// The fault a test injects into operation `op` on `linuxPath` (0: none):
// every system call on a file is asked about here first, on whatever
// thread it runs, so the paths users get are the paths tests fault.
int injectedFault(IoOp op, const std::string& linuxPath);

// The first steps of every open: `f` starts afresh, named after `path`;
// its Linux path is resolved and an injected fault is taken. The DOS code
// (kDosPathNotFound when the path does not resolve), 0 to go on.
int prepareOpen(DosFile& f, const std::string& path, IoOp op);

// Opens an existing regular file for reading and writing (deny-none); when
// write access is refused it opens read-only, so a read-only host copy can
// still be read. Every data file goes through here: the open never waits
// (O_NONBLOCK, cleared once the file is known), and anything but a regular
// file or /dev/null (a FIFO, a device, a directory, a socket) is refused
// with 5, its sysError saying what it is, so nothing named where a file
// belongs can hang the run.
int openExisting(DosFile& f, const std::string& path);

// Opens, read-only, a file the user hands over as a stream (a list file on
// the command line): as the shell would, a pipe or FIFO is taken too (a
// FIFO's open waits for its writer, as a shell redirection does); a
// directory or device is refused as by openExisting.
int openStream(DosFile& f, const std::string& path);
// True when the open file is a pipe or FIFO (it can be read only once).
bool isPipe(const DosFile& f);

// What a path names once its links are followed, told without opening it
// (so a FIFO cannot make the caller wait): nothing, a regular file or
// /dev/null (its size in `size` when given), or anything else, whose open
// openExisting refuses (`sysError` then gets what failureReason words, as
// an open's refusal would).
enum class PathKind { missing, regular, other };
PathKind pathKind(const std::string& path, int64_t* size = nullptr, int* sysError = nullptr);

// "is a FIFO", "is a directory", ... for a negated file type (sysError of
// a refused open).
std::string notRegularText(int negatedType);

// Creates or truncates a file (mode 0666 less the umask).
int createFile(DosFile& f, const std::string& path);

// Closing a closed file returns 6.
int closeFile(DosFile& f);

int seekTo(DosFile& f, int64_t position);

// Reads up to `count` bytes at the current position; `got` tells how many
// were read (fewer only at the end of the file).
int readBytes(DosFile& f, void* dest, size_t count, size_t& got);

// Reads at an explicit position without moving the file position.
int readBytesAt(DosFile& f, int64_t position, void* dest, size_t count, size_t& got);

// Writes `count` bytes at the current position; a short write is 101.
int writeBytes(DosFile& f, const void* src, size_t count);
// Writes at an explicit position without moving the file position.
int writeBytesAt(DosFile& f, int64_t position, const void* src, size_t count);

int fileLength(DosFile& f, int64_t& length);

// The plain loops under every whole read and write of a descriptor: a call
// a signal interrupts (EINTR) is made again, and a short count goes on
// from where it stopped; `position` < 0 reads or writes at the
// descriptor's own position, else there (pread/pwrite). Neither touches
// errno after the call that failed, nor injects faults.
// Reads until `count` bytes or the end of the file (`got` of them): 0, or
// the failed read's errno.
int readWhole(int fd, int64_t position, void* dest, size_t count, size_t& got);
// Writes all `count` bytes: 0, the failed write's errno, or kWroteNothing
// when a write took no byte.
constexpr int kWroteNothing = -1;
int writeWhole(int fd, int64_t position, const void* src, size_t count);

// For a reader on another thread that shares an open file with its own:
// they touch nothing of the file's DosFile and keep no error; a failure,
// an injected fault too, is only answered (the file's own thread then
// reads with its waits, retries and messages).
// A descriptor of its own onto the same file, so the threads' reads do not
// contend for one (-1 when none can be had: the shared one is used).
int openOwnReader(const DosFile& f);
void closeOwnReader(int fd);
// True when all `count` bytes at `position` were read from `fd`, a
// descriptor of `f`'s file (f's own, or one of openOwnReader's).
bool readWhileShared(const DosFile& f, int fd, int64_t position, void* dest, size_t count);
// The length of `f`'s file through `fd`, or -1.
int64_t lengthWhileShared(const DosFile& f, int fd);
// Writes all `count` bytes at the position of `fd`, a descriptor of the
// file at `linuxPath`, for a writer on another thread: the DOS code (a
// short write is 101), errno in sysError.
int writeWhileShared(int fd, const std::string& linuxPath, const void* src, size_t count, int& sysError);

// Region lock (lock = true) or unlock on [offset, offset + length), as an
// open-file-description lock that never waits: a write lock on a read/write
// handle, a read lock on a read-only one. A conflict gives 33.
int lockRange(DosFile& f, LockAction action, int64_t offset, int64_t length);

// Flushes the file to disk.
int commitFile(DosFile& f);

// 0 when `path` names an existing regular file (hidden files included);
// directories never match. Otherwise 2 (or 3 for an unresolvable path).
int findFile(const std::string& path);
// The same search, also giving the size of the file found.
int findFile(const std::string& path, int64_t& size);

// Deletes a file; returns the DOS error code.
int removeFile(const std::string& path);

// True when both paths (DOS or Linux, links followed) name one file: the
// same device and inode.
bool sameFile(const std::string& a, const std::string& b);

// The names in directory `dir` equal to `name` without regard to the case
// of ASCII letters, whatever they are (links, dangling ones too).
std::vector<std::string> namesInAnyCase(const std::string& dir, const std::string& name);

// Sum of the sizes of the regular files that the DOS search pattern (the
// last component may hold "*" and "?"; "*.*" matches every name) finds.
int64_t patternBytes(const std::string& pattern);

// Free and total bytes of DOS drive `drive` (3 = C:, 4 = D:, ...): mapped
// drives from QUILLORY_DRIVES; with no mapping at all, drive C: is the
// current directory's file system. -1 for a drive that does not exist.
int64_t driveFreeBytes(int drive);
int64_t driveTotalBytes(int drive);

// True when the DOS wildcard pattern matches the name (ASCII case-blind).
bool matchesDosPattern(const std::string& pattern, const std::string& name);

// True when `path` names a regular file or nothing yet (a listing written
// there may go to a temporary file first and be renamed over it); false for
// devices, pipes and unresolvable paths. Gives the Linux path.
bool isReplaceableFile(const std::string& path, std::string& linuxPath);
int renameLinuxFile(const std::string& fromLinuxPath, const std::string& toLinuxPath);


// The regular files that the DOS search pattern finds (the last component
// may hold "*" and "?", matched without regard to case), in the order the
// directory gives them; hidden files included, directories never.
struct FoundFile {
  std::string name;  // as spelt on disk
  int64_t size = 0;
};
std::vector<FoundFile> findFiles(const std::string& pattern);
void unlinkLinuxFile(const std::string& linuxPath);

// Waits for and takes the exclusive lock of a directory (flock on the
// directory itself), so runs that write into one directory follow each
// other; the descriptor that holds it, or -1 (sysError says why). The lock
// goes with releaseDirectoryLock, or with the process.
int lockDirectory(const std::string& linuxDir, int& sysError);
void releaseDirectoryLock(int fd);

// True when `linuxPath` itself is a symbolic link (dangling or not).
bool isSymbolicLink(const std::string& linuxPath);

// True when `linuxPath` is itself a regular file (no link) whose contents
// begin with `prefix`; it is opened without waiting and never followed.
bool regularFileStartsWith(const std::string& linuxPath, std::string_view prefix);

// Appends `text` to the file (made, mode 0666 less the umask, when it is
// not there; never through a link) in one write. Returns the DOS error code, the reason in sysError.
int appendToLinuxFile(const std::string& linuxPath, std::string_view text, int& sysError);

// Appends everything from `from`'s position to its end at `to`'s position,
// inside the kernel where it can (copy_file_range), else by reading and
// writing. Returns the DOS error code; `writing` tells whether it was `to`
// that failed.
int copyRestOfFile(DosFile& from, DosFile& to, bool& writing);

}  // namespace platform
