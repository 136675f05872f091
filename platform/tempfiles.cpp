#include "platform/tempfiles.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <strings.h>
#include <cstring>

#include "platform/codes.h"
#include "platform/exit.h"
#include "platform/paths.h"

namespace platform {
namespace {

constexpr size_t kRandomPart = 6;

bool lockWhole(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

}  // namespace

std::string directoryOf(const std::string& linuxPath) {
  size_t slash = linuxPath.rfind('/');
  if (slash == std::string::npos) return "./";
  return linuxPath.substr(0, slash + 1);
}

std::string privateTempDir() {
  std::string dir = getEnv("TMPDIR");
  if (dir.empty()) dir = "/tmp";
  if (dir.back() != '/') dir.push_back('/');
  return dir;
}

std::string absoluteLinuxPath(const std::string& path) {
  ResolvedPath r = resolvePath(path);
  if (!r.ok || r.path.empty()) return {};
  if (r.path[0] == '/') return r.path;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return {};
  std::string abs = cwd;
  if (abs.back() != '/') abs.push_back('/');
  return abs + r.path;
}

bool namesSameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  auto split = [](const std::string& p, std::string& dir, std::string& name) {
    size_t slash = p.rfind('/');
    name = slash == std::string::npos ? p : p.substr(slash + 1);
    std::string d = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    char real[PATH_MAX];
    dir = ::realpath(d.c_str(), real) ? real : d;
  };
  std::string dirA, nameA, dirB, nameB;
  split(a, dirA, nameA);
  split(b, dirB, nameB);
  return dirA == dirB && ::strcasecmp(nameA.c_str(), nameB.c_str()) == 0;
}

int createTempFile(TempFile& t, const std::string& linuxDir, const std::string& baseName) {
  t = TempFile{};
  std::string name = linuxDir + baseName + kTemporaryMark + std::string(kRandomPart, 'X');
  // mkostemp: O_CREAT | O_EXCL (a planted name or link fails and another
  // name is tried), mode 0600.
  // Made and named for removal with the termination signals held back.
  TerminationSignalsHeld held;
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    t.file.sysError = errno;
    return dosErrorFromErrno(t.file.sysError, IoOp::Create);
  }
  if (services.injectIoError) {
    if (int code = services.injectIoError(IoOp::Create, name.c_str())) {
      ::close(fd);
      ::unlink(name.c_str());
      return code;
    }
  }
  lockWhole(fd);
  t.holdFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  t.file.fd = fd;
  t.file.writable = true;
  t.file.path = name;
  t.file.linuxPath = name;
  t.path = name;
  removeOnFatalSignal(absoluteLinuxPath(name));
  return 0;
}

void removeTempFile(TempFile& t) {
  if (!t.path.empty()) {
    ::unlink(t.path.c_str());
    keepOnFatalSignal(absoluteLinuxPath(t.path));
  }
  releaseTempFile(t);
}

void releaseTempFile(TempFile& t) {
  if (!t.path.empty()) keepOnFatalSignal(absoluteLinuxPath(t.path));
  if (t.file.fd >= 0) ::close(t.file.fd);
  if (t.holdFd >= 0) ::close(t.holdFd);
  t = TempFile{};
}

bool isTemporaryName(const std::string& name) {
  size_t mark = name.rfind(kTemporaryMark);
  return mark != std::string::npos && name.size() - mark - std::strlen(kTemporaryMark) == kRandomPart;
}

void removeAbandonedTemporaries(const std::string& directory) {
  std::string linuxDir = directory;
  if (!linuxDir.empty() && linuxDir.back() != '/') linuxDir.push_back('/');
  DIR* d = ::opendir(linuxDir.empty() ? "." : linuxDir.c_str());
  if (!d) return;
  while (struct dirent* e = ::readdir(d)) {
    if (!isTemporaryName(e->d_name)) continue;
    std::string path = linuxDir + e->d_name;
    struct stat named {};
    // Nothing but a regular file is even opened (a device may act on it).
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) continue;
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // Only this user's files, and only when no live run holds the lock (the
    // name still naming the file that was opened).
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && lockWhole(fd) &&
        ::lstat(path.c_str(), &named) == 0 && named.st_ino == st.st_ino && named.st_dev == st.st_dev) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(d);
}

int createExclusiveFile(DosFile& f, const std::string& path) {
  if (int code = prepareOpen(f, path, IoOp::Create)) return code;
  const std::string& linuxPath = f.linuxPath;
  // Made and named for removal with the termination signals held back.
  TerminationSignalsHeld held;
  int fd = -1;
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    fd = ::open(linuxPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST && attempt == 0) {
      // Whatever holds the name (a file left behind, a planted link) goes;
      // a link is removed, never followed.
      ::unlink(linuxPath.c_str());
      continue;
    }
    if (fd < 0) {
      f.sysError = errno;  // for the failure's second line
      return dosErrorFromErrno(f.sysError, IoOp::Create);
    }
  }
  f.fd = fd;
  f.writable = true;
  removeOnFatalSignal(absoluteLinuxPath(path));
  return 0;
}

int appendNoFollow(DosFile& f, const std::string& path) {
  if (int code = prepareOpen(f, path, IoOp::Open)) return code;
  int fd = ::open(f.linuxPath.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    f.sysError = errno;
    return f.sysError == ELOOP ? kDosAccessDenied : dosErrorFromErrno(f.sysError, IoOp::Open);
  }
  f.fd = fd;
  f.writable = true;
  return 0;
}

}  // namespace platform
