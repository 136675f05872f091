#include "platform/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/paths.h"

namespace platform {
namespace {

int injected(IoOp op, const std::string& linuxPath) {
  if (!services.injectIoError) return 0;
  return services.injectIoError(op, linuxPath.c_str());
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool globMatch(const char* p, const char* n) {
  while (*p) {
    if (*p == '*') {
      while (*p == '*') ++p;
      if (!*p) return true;
      for (; *n; ++n) {
        if (globMatch(p, n)) return true;
      }
      return globMatch(p, n);
    }
    if (!*n) return false;
    if (*p != '?' && upperAscii(*p) != upperAscii(*n)) return false;
    ++p;
    ++n;
  }
  return *n == '\0';
}

int openResolved(DosFile& f, const std::string& path, int flags, IoOp op) {
  f = DosFile{};
  f.path = path;
  ResolvedPath r = resolvePath(path);
  if (!r.ok) return 3;
  f.linuxPath = r.path;
  if (int code = injected(op, r.path)) return code;
  int fd = ::open(r.path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return dosErrorFromErrno(errno, op);
  f.fd = fd;
  f.writable = (flags & O_ACCMODE) != O_RDONLY;
  return 0;
}

int64_t driveSpace(int drive, bool freeSpace) {
  if (drive < 3 || drive > 26) return -1;
  std::string dir;
  auto maps = driveMappings();
  if (maps.empty()) {
    if (drive != 3) return -1;
    dir.push_back('.');
  } else {
    char letter = static_cast<char>('A' + drive - 1);
    bool found = false;
    for (const auto& m : maps) {
      if (m.letter == letter) {
        dir = m.dir;
        found = true;
      }
    }
    if (!found) return -1;
  }
  struct statvfs vfs {};
  if (::statvfs(dir.c_str(), &vfs) != 0) return -1;
  uint64_t blocks = freeSpace ? vfs.f_bavail : vfs.f_blocks;
  return static_cast<int64_t>(blocks * vfs.f_frsize);
}

}  // namespace

int dosErrorFromErrno(int err, IoOp op) {
  if (op == IoOp::Lock) {
    switch (err) {
      case EAGAIN:
      case EACCES:
        return 33;
      case ENOLCK:
        return 36;
      case EBADF:
        return 6;
      default:
        return 1;
    }
  }
  switch (err) {
    case ENOENT:
      return op == IoOp::Create ? 3 : 2;  // creating in a missing directory
    case ENOTDIR:
    case ENAMETOOLONG:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 5;
    case EBADF:
      return 6;
    case ENOMEM:
      return 8;
    case ENOSPC:
    case EDQUOT:
      return op == IoOp::Write ? 101 : 5;
    default:
      return op == IoOp::Read ? 100 : (op == IoOp::Write ? 101 : 5);
  }
}

int openExisting(DosFile& f, const std::string& path) {
  int code = openResolved(f, path, O_RDWR, IoOp::Open);
  if (code == 5) code = openResolved(f, path, O_RDONLY, IoOp::Open);
  if (code == 0) {
    struct stat st {};
    if (::fstat(f.fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(f.fd);
      f.fd = -1;
      return 5;
    }
  }
  return code;
}

int createFile(DosFile& f, const std::string& path) {
  return openResolved(f, path, O_RDWR | O_CREAT | O_TRUNC, IoOp::Create);
}

int openAppend(DosFile& f, const std::string& path) {
  int code = openResolved(f, path, O_RDWR, IoOp::Open);
  if (code != 0) return code;
  if (::lseek(f.fd, 0, SEEK_END) < 0) {
    int e = dosErrorFromErrno(errno, IoOp::Seek);
    closeFile(f);
    return e;
  }
  return 0;
}

int closeFile(DosFile& f) {
  if (f.fd < 0) return 6;
  int code = injected(IoOp::Close, f.linuxPath);
  int rc = ::close(f.fd);
  f.fd = -1;
  if (code) return code;
  return rc == 0 ? 0 : dosErrorFromErrno(errno, IoOp::Close);
}

int seekTo(DosFile& f, int64_t position) {
  if (f.fd < 0) return 103;
  if (position < 0) return 25;  // seek error
  if (int code = injected(IoOp::Seek, f.linuxPath)) return code;
  if (::lseek(f.fd, static_cast<off_t>(position), SEEK_SET) < 0) {
    return dosErrorFromErrno(errno, IoOp::Seek);
  }
  return 0;
}

int readBytes(DosFile& f, void* dest, size_t count, size_t& got) {
  got = 0;
  if (f.fd < 0) return 103;
  if (int code = injected(IoOp::Read, f.linuxPath)) return code;
  char* p = static_cast<char*>(dest);
  while (got < count) {
    ssize_t n = ::read(f.fd, p + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return dosErrorFromErrno(errno, IoOp::Read);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

int readBytesAt(DosFile& f, int64_t position, void* dest, size_t count, size_t& got) {
  got = 0;
  if (f.fd < 0) return 103;
  if (position < 0) return 25;
  if (int code = injected(IoOp::Read, f.linuxPath)) return code;
  char* p = static_cast<char*>(dest);
  while (got < count) {
    ssize_t n = ::pread(f.fd, p + got, count - got, static_cast<off_t>(position + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return dosErrorFromErrno(errno, IoOp::Read);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

int writeBytesAt(DosFile& f, int64_t position, const void* src, size_t count) {
  if (f.fd < 0) return 103;
  if (position < 0) return 25;
  if (int code = injected(IoOp::Write, f.linuxPath)) return code;
  const char* p = static_cast<const char*>(src);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(f.fd, p + done, count - done, static_cast<off_t>(position + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return dosErrorFromErrno(errno, IoOp::Write);
    }
    if (n == 0) return 101;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int writeBytes(DosFile& f, const void* src, size_t count) {
  if (f.fd < 0) return 103;
  if (int code = injected(IoOp::Write, f.linuxPath)) return code;
  const char* p = static_cast<const char*>(src);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(f.fd, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return dosErrorFromErrno(errno, IoOp::Write);
    }
    if (n == 0) return 101;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int fileLength(DosFile& f, int64_t& length) {
  length = 0;
  if (f.fd < 0) return 103;
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return dosErrorFromErrno(errno, IoOp::Read);
  length = static_cast<int64_t>(st.st_size);
  return 0;
}

int lockRange(DosFile& f, bool lock, int64_t offset, int64_t length) {
  if (f.fd < 0) return 6;
  if (int code = injected(IoOp::Lock, f.linuxPath)) return code;
  struct flock fl {};
  fl.l_type = static_cast<short>(lock ? (f.writable ? F_WRLCK : F_RDLCK) : F_UNLCK);
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;
  if (::fcntl(f.fd, F_OFD_SETLK, &fl) != 0) return dosErrorFromErrno(errno, IoOp::Lock);
  return 0;
}

int commitFile(DosFile& f) {
  if (f.fd < 0) return 6;
  if (::fsync(f.fd) != 0) return dosErrorFromErrno(errno, IoOp::Write);
  return 0;
}

int findFile(const std::string& path) {
  int64_t size = 0;
  return findFile(path, size);
}

int findFile(const std::string& path, int64_t& size) {
  size = 0;
  ResolvedPath r = resolvePath(path);
  if (!r.ok) return 3;
  struct stat st {};
  if (::stat(r.path.c_str(), &st) != 0) return errno == ENOTDIR ? 3 : 2;
  if (!S_ISREG(st.st_mode)) return 2;
  size = static_cast<int64_t>(st.st_size);
  return 0;
}

int removeFile(const std::string& path) {
  ResolvedPath r = resolvePath(path);
  if (!r.ok) return 3;
  if (::unlink(r.path.c_str()) != 0) return dosErrorFromErrno(errno, IoOp::Create);
  return 0;
}

bool matchesDosPattern(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*" || pattern == "*") return true;
  return globMatch(pattern.c_str(), name.c_str());
}

int64_t patternBytes(const std::string& pattern) {
  std::string p = pattern;
  size_t cut = p.find_last_of("/\\:");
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
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += static_cast<int64_t>(st.st_size);
  }
  ::closedir(d);
  return total;
}

int64_t driveFreeBytes(int drive) { return driveSpace(drive, true); }
int64_t driveTotalBytes(int drive) { return driveSpace(drive, false); }

bool isReplaceableFile(const std::string& path, std::string& linuxPath) {
  ResolvedPath r = resolvePath(path);
  if (!r.ok) return false;
  linuxPath = r.path;
  struct stat st {};
  if (::stat(r.path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

int renameLinuxFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return dosErrorFromErrno(errno, IoOp::Create);
  return 0;
}

void unlinkLinuxFile(const std::string& linuxPath) { ::unlink(linuxPath.c_str()); }

int createPrivateTempFile(const std::string& prefix, std::string& linuxPath) {
  std::string dir = getEnv("TMPDIR");
  if (dir.empty()) dir = "/tmp";
  if (dir.back() != '/') dir.push_back('/');
  std::string name = dir + prefix + "XXXXXX";
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return dosErrorFromErrno(errno, IoOp::Create);
  ::close(fd);
  linuxPath = name;
  return 0;
}

int acquireRunLock(const std::string& path, void (*beforeWaiting)()) {
  ResolvedPath r = resolvePath(path);
  if (!r.ok) return 3;
  static std::vector<std::string> held;
  if (std::find(held.begin(), held.end(), r.path) != held.end()) return 0;
  int fd = ::open(r.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return dosErrorFromErrno(errno, IoOp::Create);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    if (beforeWaiting) beforeWaiting();
    // Blocks in the kernel until the other run ends: no spinning.
    while (::fcntl(fd, F_OFD_SETLKW, &fl) != 0) {
      if (errno != EINTR) {
        ::close(fd);
        return dosErrorFromErrno(errno, IoOp::Lock);
      }
    }
  }
  held.push_back(r.path);
  return 0;  // the descriptor stays open (and locked) until the process ends
}

int copyRestOfFile(DosFile& from, DosFile& to) {
  if (from.fd < 0 || to.fd < 0) return 103;
  if (int code = injected(IoOp::Write, to.linuxPath)) return code;
  bool inKernel = true;
  char buffer[64 * 1024];
  for (;;) {
    if (inKernel) {
      ssize_t n = ::copy_file_range(from.fd, nullptr, to.fd, nullptr, 1 << 30, 0);
      if (n > 0) continue;
      if (n == 0) return 0;
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF) {
        return dosErrorFromErrno(errno, IoOp::Write);
      }
      inKernel = false;  // not between these two files: plain copy
    }
    ssize_t got = ::read(from.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return dosErrorFromErrno(errno, IoOp::Read);
    if (got == 0) return 0;
    if (int code = writeBytes(to, buffer, static_cast<size_t>(got))) return code;
  }
}

}  // namespace platform
