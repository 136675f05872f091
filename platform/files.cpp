/*
 * Gives file access under DOS-style paths and result codes on top of Linux calls. An open resolves
 * the path, fills a DosFile and keeps its descriptor; reads, writes, seeks and locks then work on
 * that object. When a system call on it fails, errno goes into its sysError and a DOS code is
 * returned, and failureDetail later turns both into a message. Operations that can be made to fail
 * on purpose ask injectedFault before their system call. Other functions take Linux paths or bare
 * descriptors and hand errno back through a parameter or drop it.
 */
#include "platform/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ascii.h"
#include "platform/codes.h"
#include "platform/exit.h"
#include "platform/paths.h"
#include "platform/standardstreams.h"

namespace platform {
namespace {


// Matches without regard to ASCII case. After a '*' the rest of the pattern is tried at each
// remaining position: for "*.ZIP" and "a.b.zip", ".ZIP" fails at "a" and at ".b", then fits
// ".zip".
bool globMatch(const char* p, const char* n) {
  while (*p) {
    if (*p == '*') {
      while (*p == '*') ++p;
      // A '*' at the end takes whatever is left of the name, also nothing.
      if (!*p) return true;
      for (; *n; ++n) {
        if (globMatch(p, n)) return true;
      }
      // The name is used up and the pattern goes on with something other than '*', so this gives
      // false.
      return globMatch(p, n);
    }
    // A '?' needs a character too, so "A?" does not match "a".
    if (!*n) return false;
    if (*p != '?' && upperAscii(*p) != upperAscii(*n)) return false;
    ++p;
    ++n;
  }
  return *n == '\0';
}

// The DOS code of a call on `f` that failed with errno, which is kept for
// the message.
int failed(DosFile& f, IoOp op) {
  // errno is saved first, before another call can change it.
  f.sysError = errno;
  return dosErrorFromErrno(f.sysError, op);
}

// A data file may be a regular file or /dev/null (an empty file by
// another name); 0 when it may be read, else its type bits.
int refusedType(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return 0;
  if (S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && minor(st.st_rdev) == 3) return 0;
  // Callers keep this value negated in sysError, so that a refused type (below zero) cannot be
  // mistaken for an errno (above zero).
  return static_cast<int>(st.st_mode & S_IFMT);
}

int openResolved(DosFile& f, const std::string& path, int flags, IoOp op) {
  if (int code = prepareOpen(f, path, op)) return code;
  // Never on 0, 1 or 2: what is written to standard output or error must
  // not reach a host file.
  int fd = aboveStandardStreams(::open(f.linuxPath.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666));
  if (fd < 0) return failed(f, op);
  f.fd = fd;
  // lockRange reads this to choose between a write lock and a read lock.
  f.writable = (flags & O_ACCMODE) != O_RDONLY;
  return 0;
}

int64_t driveSpace(int drive, bool freeSpace) {
  // Drives count from 1 for A, so 3 is C and 26 is Z; the letter below comes from 'A' + 3 - 1.
  if (drive < 3 || drive > 26) return -1;
  std::string dir;
  auto maps = driveMappings();
  // With no mappings, drive C alone exists and stands for the current directory.
  if (maps.empty()) {
    if (drive != 3) return -1;
    dir.push_back('.');
  } else {
    if (!findDrive(maps, static_cast<char>('A' + drive - 1), dir)) return -1;
  }
  struct statvfs vfs {};
  if (::statvfs(dir.c_str(), &vfs) != 0) return -1;
  // f_bavail leaves out the blocks reserved for privileged users. Both counts are in units of
  // f_frsize, not f_bsize.
  uint64_t blocks = freeSpace ? vfs.f_bavail : vfs.f_blocks;
  return static_cast<int64_t>(blocks * vfs.f_frsize);
}

}  // namespace

// Without a hook nothing fails. A result other than 0 is handed on as the DOS code of the
// operation, with no errno behind it.
int injectedFault(IoOp op, const std::string& linuxPath) {
  if (!services.injectIoError) return 0;
  return services.injectIoError(op, linuxPath.c_str());
}

int prepareOpen(DosFile& f, const std::string& path, IoOp op) {
  // Wipes the whole object, its descriptor included, without closing it: a file still open in `f`
  // must be closed before this.
  f = DosFile{};
  f.path = path;
  ResolvedPath r = resolvePath(path);
  if (!r.ok) return kDosPathNotFound;
  // Set before the fault is asked for, so a message about an injected failure can still name the
  // Linux path.
  f.linuxPath = r.path;
  return injectedFault(op, f.linuxPath);
}

namespace {

// What a DOS code means, for a failure that left no errno (an injected
// fault, a short read or write, an unmapped drive).
const char* dosCodeText(int code) {
  switch (code) {
    case kDosInvalidFunction: return "the file system has no region locks";
    case kDosFileNotFound: return strerror(ENOENT);
    case kDosPathNotFound: return "path not found";
    case kDosTooManyOpenFiles: return strerror(EMFILE);
    case kDosAccessDenied: return strerror(EACCES);
    case kDosInvalidHandle: return strerror(EBADF);
    case kDosNoMemory: return strerror(ENOMEM);
    case kDosSeekError: return "seek error (no such record)";
    case kDosLockViolation: return "locked by another process";
    case kDosShareBufferOverflow: return "too many region locks";
    case kDosReadPastEnd: return "the file ends before the data read";
    case kDosDiskFull: return strerror(ENOSPC);
    case kDosFileNotOpen: return "file not open";
    default: return "I/O error";
  }
}

}  // namespace

// Looks for an unmapped drive first, since such a path never reached a system call. After that a
// negative sysError names a file type, a positive one is an errno, and 0 leaves only the DOS code
// to explain.
std::string failureReason(const std::string& path, int code, int sysError) {
  if (path.size() >= 2 && path[1] == ':' && !resolvePath(path).ok) {
    return std::string("drive ") + path.substr(0, 2) + " is not mapped in QUILLORY_DRIVES";
  }
  if (sysError < 0) return notRegularText(sysError);
  return sysError != 0 ? strerror(sysError) : dosCodeText(code);
}

std::string failurePlace(const DosFile& f) {
  if (f.linuxPath.empty()) return f.path;  // a name ("standard output"), or a path that did not resolve
  if (f.linuxPath[0] == '/') return f.linuxPath;
  // A relative path is shown from the current directory as it is now, not as it was when the file
  // was opened.
  return currentDirectory() + "/" + f.linuxPath;
}

std::string failureDetail(const std::string& path, int code, int sysError) {
  if (path.empty()) return {};
  return "  " + path + ": " + failureReason(path, code, sysError);
}

std::string failureDetail(const DosFile& f, int code) { return failureDetail(failurePlace(f), code, f.sysError); }

std::string currentDirectory() {
  char buf[4096];
  // Fails also when the path does not fit the buffer; "." still makes a usable relative path.
  if (::getcwd(buf, sizeof buf) == nullptr) return ".";
  return buf;
}

int dosErrorFromErrno(int err, IoOp op) {
  // Locks have their own table because the same errno means something else there: EACCES is a
  // conflict with another lock, not a missing permission.
  if (op == IoOp::Lock) {
    switch (err) {
      case EAGAIN:
      case EACCES:
        return kDosLockViolation;
      case ENOLCK:
        return kDosShareBufferOverflow;
      case EBADF:
        return kDosInvalidHandle;
      default:
        return kDosInvalidFunction;
    }
  }
  switch (err) {
    case ENOENT:
      // creating in a missing directory
      return op == IoOp::Create ? kDosPathNotFound : kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kDosAccessDenied;
    case EBADF:
      return kDosInvalidHandle;
    case ENOMEM:
      return kDosNoMemory;
    case ENOSPC:
    case EDQUOT:
      // A full disk during a write is kDosDiskFull; when it stops another operation, such as
      // creating a file, the code is kDosAccessDenied.
      return op == IoOp::Write ? kDosDiskFull : kDosAccessDenied;
    default:
      // Any other errno is judged by the operation: EIO gives kDosReadPastEnd on a read,
      // kDosDiskFull on a write and kDosAccessDenied elsewhere. The exact reason survives only
      // where the caller keeps errno.
      return op == IoOp::Read ? kDosReadPastEnd : (op == IoOp::Write ? kDosDiskFull : kDosAccessDenied);
  }
}

namespace {

// The file just opened (with O_NONBLOCK) is checked and made blocking
// again; anything that is no regular file is closed and refused.
int keepOnlyRegular(DosFile& f, bool pipeTaken) {
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) {
    // Taken before the close below, which may change errno.
    f.sysError = errno;
    ::close(f.fd);
    f.fd = -1;
    return dosErrorFromErrno(f.sysError, IoOp::Open);
  }
  const int type = refusedType(st);
  if (type != 0 && !(pipeTaken && S_ISFIFO(st.st_mode))) {
    ::close(f.fd);
    f.fd = -1;
    // The negated type bits let notRegularText say later what the path was, such as a directory.
    f.sysError = -type;
    return kDosAccessDenied;
  }
  // Of the flags F_SETFL sets, the open gave only O_NONBLOCK: none clears it.
  ::fcntl(f.fd, F_SETFL, 0);
  // Recorded for regular files only; for a pipe or /dev/null the field keeps its default.
  if (S_ISREG(st.st_mode)) f.openedLength = static_cast<int64_t>(st.st_size);
  return 0;
}

}  // namespace

int openExisting(DosFile& f, const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a device or FIFO before its type has been checked.
  // The second try below starts again from an empty DosFile, so `writable` tells which of the two
  // succeeded.
  int code = openResolved(f, path, O_RDWR | O_NONBLOCK, IoOp::Open);
  // A directory (EISDIR) or a read-only file: read-only, which also tells
  // the directory apart below.
  if (code == kDosAccessDenied) code = openResolved(f, path, O_RDONLY | O_NONBLOCK, IoOp::Open);
  if (code != 0) return code;
  return keepOnlyRegular(f, false);
}

int openStream(DosFile& f, const std::string& path) {
  int code = openResolved(f, path, O_RDONLY | O_NONBLOCK, IoOp::Open);
  if (code != 0) return code;
  if (!isPipe(f)) return keepOnlyRegular(f, false);
  // A FIFO opened without waiting would read as empty until its writer
  // comes: it is opened again the way a shell opens it, waiting for one.
  ::close(f.fd);
  f.fd = -1;
  // Without O_NONBLOCK this waits until some process opens the FIFO for writing.
  code = openResolved(f, path, O_RDONLY, IoOp::Open);
  if (code != 0) return code;
  // The type is checked again because the name may lead to another file by now; a pipe and a
  // regular file are both accepted.
  return keepOnlyRegular(f, true);
}

bool isPipe(const DosFile& f) {
  struct stat st {};
  return f.fd >= 0 && ::fstat(f.fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

PathKind pathKind(const std::string& path, int64_t* size, int* sysError) {
  ResolvedPath r = resolvePath(path);
  struct stat st {};
  // An unmapped drive and any failure of stat count as missing, so this does not prove that the
  // name is free.
  if (!r.ok || ::stat(r.path.c_str(), &st) != 0) return PathKind::missing;
  // `sysError` is written only for a refused type and `size` only for an accepted one; in the
  // other cases they keep the caller's values.
  if (const int type = refusedType(st)) {
    if (sysError) *sysError = -type;
    return PathKind::other;
  }
  if (size) *size = static_cast<int64_t>(st.st_size);
  return PathKind::regular;
}

std::string notRegularText(int negatedType) {
  switch (static_cast<mode_t>(-negatedType)) {
    case S_IFIFO: return "is a FIFO";
    case S_IFDIR: return "is a directory";
    case S_IFCHR: return "is a character device";
    case S_IFBLK: return "is a block device";
    case S_IFSOCK: return "is a socket";
    default: return "is not a regular file";
  }
}

int createFile(DosFile& f, const std::string& path) {
  // O_TRUNC empties an existing file at once, so its old content is gone as soon as this succeeds.
  return openResolved(f, path, O_RDWR | O_CREAT | O_TRUNC, IoOp::Create);
}


int closeFile(DosFile& f) {
  if (f.fd < 0) return kDosInvalidHandle;
  // The fault is only remembered here: the descriptor is closed all the same, so an injected
  // failure leaks nothing.
  int code = injectedFault(IoOp::Close, f.linuxPath);
  int rc = ::close(f.fd);
  // Dropped even when close fails: Linux has released the number by then, and a second close could
  // hit another file that was given it.
  f.fd = -1;
  if (code) return code;
  return rc == 0 ? 0 : failed(f, IoOp::Close);
}

int seekTo(DosFile& f, int64_t position) {
  if (f.fd < 0) return kDosFileNotOpen;
  // A position past the end is not refused here; lseek allows it for regular files.
  if (position < 0) return kDosSeekError;
  if (int code = injectedFault(IoOp::Seek, f.linuxPath)) return code;
  if (::lseek(f.fd, static_cast<off_t>(position), SEEK_SET) < 0) {
    return failed(f, IoOp::Seek);
  }
  return 0;
}

namespace {

// Reads until `count` bytes or the end of the file; `position` < 0 reads
// at the file's own position.
int readFully(DosFile& f, int64_t position, void* dest, size_t count, size_t& got) {
  got = 0;
  if (f.fd < 0) return kDosFileNotOpen;
  if (int code = injectedFault(IoOp::Read, f.linuxPath)) return code;
  // failed reads errno itself, which is still as the failing read in readWhole left it.
  if (readWhole(f.fd, position, dest, count, got) != 0) return failed(f, IoOp::Read);
  return 0;
}

}  // namespace

// Returns 0 or an errno. Reaching the end of the file is no error: it shows as `got` below
// `count`. With a position of 0 or more pread is used, which leaves the descriptor's own position
// where it was.
int readWhole(int fd, int64_t position, void* dest, size_t count, size_t& got) {
  got = 0;
  char* p = static_cast<char*>(dest);
  while (got < count) {
    ssize_t n = position < 0 ? ::read(fd, p + got, count - got)
                             : ::pread(fd, p + got, count - got, static_cast<off_t>(position + got));
    if (n < 0) {
      // A signal came before any byte was read, so the same call is made again.
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

// Goes on after a short write: if 100 bytes are asked for and 60 are taken, the next call sends
// the other 40 from offset 60. After an error, part of the data may already be in the file.
int writeWhole(int fd, int64_t position, const void* src, size_t count) {
  const char* p = static_cast<const char*>(src);
  size_t done = 0;
  while (done < count) {
    ssize_t n = position < 0 ? ::write(fd, p + done, count - done)
                             : ::pwrite(fd, p + done, count - done, static_cast<off_t>(position + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Trying again could loop for ever, and errno says nothing about this case, so it has a result
    // of its own.
    if (n == 0) return kWroteNothing;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int readBytes(DosFile& f, void* dest, size_t count, size_t& got) { return readFully(f, -1, dest, count, got); }

int readBytesAt(DosFile& f, int64_t position, void* dest, size_t count, size_t& got) {
  got = 0;
  // Must be refused here, because readFully takes a negative position to mean the file's own. A
  // closed file goes on to readFully, which reports it as not open.
  if (f.fd >= 0 && position < 0) return kDosSeekError;
  return readFully(f, position, dest, count, got);
}

int writeBytesAt(DosFile& f, int64_t position, const void* src, size_t count) {
  if (f.fd < 0) return kDosFileNotOpen;
  if (position < 0) return kDosSeekError;
  if (int code = injectedFault(IoOp::Write, f.linuxPath)) return code;
  const int error = writeWhole(f.fd, position, src, count);
  if (error == kWroteNothing) return kDosDiskFull;
  return error != 0 ? failed(f, IoOp::Write) : 0;
}

int writeBytes(DosFile& f, const void* src, size_t count) {
  if (f.fd < 0) return kDosFileNotOpen;
  if (int code = injectedFault(IoOp::Write, f.linuxPath)) return code;
  // Writing at the descriptor's own position also works on a pipe, where pwrite would fail.
  const int error = writeWhole(f.fd, -1, src, count);
  if (error == kWroteNothing) return kDosDiskFull;
  // The reader of the listing went away (SIGPIPE ignored): as the signal would.
  if (error == EPIPE) stopOnBrokenPipe();
  return error != 0 ? failed(f, IoOp::Write) : 0;
}

int fileLength(DosFile& f, int64_t& length) {
  length = 0;
  if (f.fd < 0) return kDosFileNotOpen;
  if (int code = injectedFault(IoOp::Stat, f.linuxPath)) return code;
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return failed(f, IoOp::Read);
  length = static_cast<int64_t>(st.st_size);
  return 0;
}

// Opening through /proc makes a separate open file with its own position, which dup would share
// with `f`. Closing it therefore does not drop the locks that lockRange took through `f`.
int openOwnReader(const DosFile& f) {
  if (f.fd < 0) return -1;
  // The open file itself, whatever its name is now.
  const std::string self = "/proc/self/fd/" + std::to_string(f.fd);
  return aboveStandardStreams(::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

void closeOwnReader(int fd) {
  if (fd >= 0) ::close(fd);
}

// Takes `f` as const and records no error in it, so it changes nothing that other users of `f`
// see. A read that ends early counts as a failure, not as a short result.
bool readWhileShared(const DosFile& f, int fd, int64_t position, void* dest, size_t count) {
  if (fd < 0 || position < 0 || injectedFault(IoOp::Read, f.linuxPath) != 0) return false;
  size_t got = 0;
  return readWhole(fd, position, dest, count, got) == 0 && got == count;
}

// Every failure gives -1, injected ones included; the reason is not kept.
int64_t lengthWhileShared(const DosFile& f, int fd) {
  struct stat st {};
  if (fd < 0 || injectedFault(IoOp::Stat, f.linuxPath) != 0 || ::fstat(fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int writeWhileShared(int fd, const std::string& linuxPath, const void* src, size_t count, int& sysError) {
  if (int code = injectedFault(IoOp::Write, linuxPath)) {
    // An injected fault has no errno; 0 makes failureReason fall back on the text of the DOS code.
    sysError = 0;
    return code;
  }
  const int error = writeWhole(fd, -1, src, count);
  if (error == kWroteNothing) {
    // No errno was set, so the nearest one is supplied for the message.
    sysError = ENOSPC;
    return kDosDiskFull;
  }
  if (error != 0) {
    sysError = error;
    return dosErrorFromErrno(sysError, IoOp::Write);
  }
  return 0;
}

int lockRange(DosFile& f, LockAction action, int64_t offset, int64_t length) {
  const bool lock = action == LockAction::Lock;
  if (f.fd < 0) return kDosInvalidHandle;
  if (int code = injectedFault(IoOp::Lock, f.linuxPath)) return code;
  struct flock fl {};
  // The system refuses a write lock on a descriptor opened only for reading, so a read-only file
  // gets a shared lock.
  fl.l_type = static_cast<short>(lock ? (f.writable ? F_WRLCK : F_RDLCK) : F_UNLCK);
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  // A length of 0 reaches to the end of the file however far it grows.
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;
  // Does not wait: a conflict fails at once and becomes kDosLockViolation. The lock belongs to the
  // open file, not the process, so two opens of one file in this program can also conflict.
  if (::fcntl(f.fd, F_OFD_SETLK, &fl) != 0) return failed(f, IoOp::Lock);
  return 0;
}

int commitFile(DosFile& f) {
  if (f.fd < 0) return kDosInvalidHandle;
  // Returns once the system reports the data as written to the device, so it can be slow.
  if (::fsync(f.fd) != 0) return failed(f, IoOp::Write);
  return 0;
}

int findFile(const std::string& path) {
  int64_t size = 0;
  return findFile(path, size);
}

int findFile(const std::string& path, int64_t& size) {
  size = 0;
  ResolvedPath r = resolvePath(path);
  if (!r.ok) return kDosPathNotFound;
  struct stat st {};
  if (::stat(r.path.c_str(), &st) != 0) return errno == ENOTDIR ? 3 : 2;
  // Stricter than pathKind: /dev/null is not found here, just as a directory is not.
  if (!S_ISREG(st.st_mode)) return kDosFileNotFound;
  size = static_cast<int64_t>(st.st_size);
  return 0;
}

int removeFile(const std::string& path) {
  ResolvedPath r = resolvePath(path);
  if (!r.ok) return kDosPathNotFound;
  if (::unlink(r.path.c_str()) != 0) return dosErrorFromErrno(errno, IoOp::Create);
  return 0;
}

bool sameFile(const std::string& a, const std::string& b) {
  ResolvedPath ra = resolvePath(a);
  ResolvedPath rb = resolvePath(b);
  struct stat sa {};
  struct stat sb {};
  if (!ra.ok || !rb.ok || ::stat(ra.path.c_str(), &sa) != 0 || ::stat(rb.path.c_str(), &sb) != 0) return false;
  // Device and inode together identify a file, so hard links and symbolic links to one file count
  // as the same. If either path cannot be looked up, the answer is false.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Can return several names, since a Linux directory may hold both "README" and "readme"; they come
// in the order the system lists them. A directory that cannot be read gives an empty list.
std::vector<std::string> namesInAnyCase(const std::string& dir, const std::string& name) {
  std::vector<std::string> names;
  ResolvedPath r = resolvePath(dir.empty() ? std::string(".") : dir);
  if (!r.ok) return names;
  DIR* d = ::opendir(r.path.c_str());
  if (!d) return names;
  while (struct dirent* e = ::readdir(d)) {
    const std::string found = e->d_name;
    // Equal lengths are settled first, which keeps name[i] within bounds in the loop.
    bool same = found.size() == name.size();
    for (size_t i = 0; same && i < found.size(); ++i) same = upperAscii(found[i]) == upperAscii(name[i]);
    if (same) names.push_back(found);
  }
  ::closedir(d);
  return names;
}

bool matchesDosPattern(const std::string& pattern, const std::string& name) {
  // Needed for names without a dot: globMatch would demand one for "*.*".
  if (pattern == "*.*" || pattern == "*") return true;
  return globMatch(pattern.c_str(), name.c_str());
}

int64_t patternBytes(const std::string& pattern) {
  std::string p = pattern;
  size_t cut = p.find_last_of("/\\:");
  // The separator stays with the directory, so "C:*.ZIP" splits into "C:" and "*.ZIP" and the
  // drive can still be resolved.
  std::string dirPart = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
  std::string namePat = cut == std::string::npos ? p : p.substr(cut + 1);
  if (namePat.empty()) return 0;
  std::string linuxDir = ".";
  if (!dirPart.empty()) {
    ResolvedPath r = resolvePath(dirPart);
    if (!r.ok) return 0;
    linuxDir = r.path;
  }
  DIR* d = ::opendir(linuxDir.c_str());
  if (!d) return 0;
  int64_t total = 0;
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (!matchesDosPattern(namePat, e->d_name)) continue;
    std::string full = linuxDir + "/" + e->d_name;
    struct stat st {};
    // stat follows links, so a link to a regular file adds the size of its target. Directories add
    // nothing and are not entered.
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += static_cast<int64_t>(st.st_size);
  }
  ::closedir(d);
  return total;
}

int64_t driveFreeBytes(int drive) { return driveSpace(drive, true); }
int64_t driveTotalBytes(int drive) { return driveSpace(drive, false); }

// True also when nothing is there yet. `linuxPath` is filled as soon as the path resolves, even if
// the answer is then false.
bool isReplaceableFile(const std::string& path, std::string& linuxPath) {
  ResolvedPath r = resolvePath(path);
  if (!r.ok) return false;
  linuxPath = r.path;
  struct stat st {};
  if (::stat(r.path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

int renameLinuxFile(const std::string& from, const std::string& to) {
  // An existing target is replaced in one step. Both names must be on the same file system, or
  // rename fails.
  if (::rename(from.c_str(), to.c_str()) != 0) return dosErrorFromErrno(errno, IoOp::Create);
  return 0;
}

void unlinkLinuxFile(const std::string& linuxPath) { ::unlink(linuxPath.c_str()); }

// Waits until no other open of the directory holds the lock. The lock lasts as long as the
// returned descriptor, which goes to releaseDirectoryLock.
int lockDirectory(const std::string& linuxDir, int& sysError) {
  sysError = 0;
  const int fd = aboveStandardStreams(::open(linuxDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd < 0) {
    sysError = errno;
    return -1;
  }
  // A signal's handler ends the run from inside the wait; anything else
  // that interrupts it waits again.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    sysError = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

void releaseDirectoryLock(int fd) {
  // Closing the descriptor is what gives up the lock.
  if (fd >= 0) ::close(fd);
}

bool isSymbolicLink(const std::string& linuxPath) {
  struct stat st {};
  return ::lstat(linuxPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool regularFileStartsWith(const std::string& linuxPath, std::string_view prefix) {
  // O_NOFOLLOW makes a symbolic link at the end of the path fail to open, and O_NONBLOCK keeps a
  // FIFO from holding the call up before its type is known.
  const int fd = aboveStandardStreams(::open(linuxPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd < 0) return false;
  struct stat st {};
  // A file shorter than the prefix is ruled out without reading. An empty prefix matches any
  // regular file that opens.
  bool starts = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) >= prefix.size();
  if (starts) {
    std::string head(prefix.size(), '\0');
    size_t got = 0;
    starts = readWhole(fd, 0, head.data(), head.size(), got) == 0 && got == head.size() && head == prefix;
  }
  ::close(fd);
  return starts;
}

int appendToLinuxFile(const std::string& linuxPath, std::string_view text, int& sysError) {
  sysError = 0;
  const int fd = aboveStandardStreams(
      ::open(linuxPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd < 0) {
    sysError = errno;
    return dosErrorFromErrno(sysError, IoOp::Create);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    sysError = EINVAL;
    ::close(fd);
    return kDosAccessDenied;
  }
  ssize_t n;
  do {
    // One call, not writeWhole: with O_APPEND each write goes to the end as it is at that moment,
    // so text sent in pieces could get another process's lines in between.
    n = ::write(fd, text.data(), text.size());
  } while (n < 0 && errno == EINTR);
  int code = 0;
  if (n < 0 || static_cast<size_t>(n) != text.size()) {
    // A short write sets no errno, so ENOSPC stands in for it.
    sysError = n < 0 ? errno : ENOSPC;
    code = dosErrorFromErrno(sysError, IoOp::Write);
  }
  // Some file systems report a write error only at close. An earlier failure keeps its own code.
  if (::close(fd) != 0 && code == 0) {
    sysError = errno;
    code = dosErrorFromErrno(sysError, IoOp::Write);
  }
  return code;
}


// Splits the pattern and filters entries as patternBytes does, but returns names and sizes. An
// empty result can mean no match, an unmapped drive or an unreadable directory.
std::vector<FoundFile> findFiles(const std::string& pattern) {
  std::vector<FoundFile> found;
  size_t cut = pattern.find_last_of("/\\:");
  std::string dirPart = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
  std::string namePat = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  if (namePat.empty()) return found;
  std::string linuxDir = ".";
  if (!dirPart.empty()) {
    ResolvedPath r = resolvePath(dirPart);
    if (!r.ok) return found;
    linuxDir = r.path;
  }
  DIR* d = ::opendir(linuxDir.c_str());
  if (!d) return found;
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (!matchesDosPattern(namePat, e->d_name)) continue;
    std::string full = linuxDir + "/" + e->d_name;
    struct stat st {};
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      found.push_back({e->d_name, static_cast<int64_t>(st.st_size)});
    }
  }
  ::closedir(d);
  return found;
}

// Copies from the current position of `from` to that of `to`, and both move on. After a failure
// `writing` tells which side to name in the message.
int copyRestOfFile(DosFile& from, DosFile& to, bool& writing) {
  writing = true;
  if (from.fd < 0 || to.fd < 0) return kDosFileNotOpen;
  if (int code = injectedFault(IoOp::Write, to.linuxPath)) return code;
  bool inKernel = true;
  char buffer[64 * 1024];
  for (;;) {
    if (inKernel) {
      // The null offsets make the kernel use and advance the files' own positions, so the plain
      // copy below can take over wherever this stopped.
      ssize_t n = ::copy_file_range(from.fd, nullptr, to.fd, nullptr, 1 << 30, 0);
      if (n > 0) continue;
      if (n == 0) return 0;
      if (errno == EINTR) continue;
      // These errors mean that the kernel cannot copy between this pair, for example across file
      // systems (EXDEV); any other is a real failure.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF) {
        // Either side may have failed; a full disk or a write error is the
        // output's, a read error (EIO) the source's.
        writing = errno != EIO;
        return failed(writing ? to : from, writing ? IoOp::Write : IoOp::Read);
      }
      inKernel = false;  // not between these two files: plain copy
    }
    ssize_t got = ::read(from.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      writing = false;
      return failed(from, IoOp::Read);
    }
    if (got == 0) return 0;
    // `writing` is still true here, so a failure is put down to the output.
    if (int code = writeBytes(to, buffer, static_cast<size_t>(got))) return code;
  }
}

}  // namespace platform
