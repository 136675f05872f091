#include "platform/tempfiles.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <cstdlib>
#include <strings.h>
#include <cstring>

#include "platform/codes.h"
#include "platform/exit.h"
#include "platform/paths.h"
#include "platform/standardstreams.h"

namespace platform {
namespace {

constexpr size_t kRandomPart = 6;
constexpr mode_t kTemporaryMode = 0600;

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

namespace {

// A file as this program makes its temporaries: this user's, of mode 0600
// and one name.
bool madeLikeATemporary(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == kTemporaryMode &&
         st.st_nlink == 1;
}

// When this process started, by the coarse clock that stamps files (a
// stamp is never behind it): the sweep leaves alone whatever was changed
// since. A file a killed run changed in the last tick before this run
// started is left for a later run too.
struct timespec processStart() {
  static const struct timespec start = [] {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    return ts;
  }();
  return start;
}
// Taken while the program starts, before any run of it can sweep.
[[maybe_unused]] const struct timespec startTaken = processStart();

bool madeAfterStart(const struct stat& st) {
  const struct timespec start = processStart();
  if (st.st_ctim.tv_sec != start.tv_sec) return st.st_ctim.tv_sec > start.tv_sec;
  return st.st_ctim.tv_nsec >= start.tv_nsec;
}

// Six characters of [A-Za-z0-9] for a new name.
void fillRandomPart(std::string& name) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kRandomPart];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    unsigned long mix = static_cast<unsigned long>(ts.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 20);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(mix);
      mix = mix * 6364136223846793005UL + 1442695040888963407UL;
    }
  }
  for (size_t i = 0; i < kRandomPart; ++i) name[name.size() - kRandomPart + i] = kLetters[bytes[i] % 62];
}

// The file is made without a name, locked, and only then linked under a
// new name of the pattern: no other run's sweep ever sees it unlocked.
// Returns the descriptor, -1 with errno set when the directory refuses
// the file, or -2 when the file system cannot make a nameless file.
int createNamedLocked(const std::string& linuxDir, std::string& name) {
  if (!services.namelessTemporaries) return -2;
  const char* dir = linuxDir.empty() ? "." : linuxDir.c_str();
  int fd = aboveStandardStreams(::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, kTemporaryMode));
  if (fd < 0) return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? -2 : -1;
  lockWhole(fd);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    fillRandomPart(name);
    // Linking never replaces what holds the name (a file, a planted link).
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
    if (errno == EEXIST) continue;
    // Without /proc the descriptor itself is linked, where that is allowed.
    if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return fd;
    if (errno == EEXIST) continue;
    break;
  }
  const int err = errno;
  ::close(fd);
  errno = err;
  return err == ENOENT || err == EPERM ? -2 : -1;
}

}  // namespace

int createTempFile(TempFile& t, const std::string& linuxDir, const std::string& baseName) {
  t = TempFile{};
  std::string name = linuxDir + baseName + kTemporaryMark + std::string(kRandomPart, 'X');
  // Made and named for removal with the termination signals held back.
  TerminationSignalsHeld held;
  int fd = createNamedLocked(linuxDir, name);
  if (fd == -2) {
    // mkostemp: O_CREAT | O_EXCL (a planted name or link fails and another
    // name is tried), mode 0600; locked at once. A sweep leaves a file
    // younger than the sweeping run alone, so the moment between the two
    // steps cannot lose it.
    name.replace(name.size() - kRandomPart, kRandomPart, kRandomPart, 'X');
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0 && (fd = aboveStandardStreams(fd)) < 0) {
      const int err = errno;
      ::unlink(name.c_str());
      errno = err;
    }
    if (fd >= 0) lockWhole(fd);
  }
  if (fd < 0) {
    t.file.sysError = errno;
    return dosErrorFromErrno(t.file.sysError, IoOp::Create);
  }
  // Exactly 0600 whatever the umask: the mark the sweep knows its own by.
  ::fchmod(fd, kTemporaryMode);
  if (int code = injectedFault(IoOp::Create, name)) {
    ::close(fd);
    ::unlink(name.c_str());
    return code;
  }
  // A temporary a signal would leave behind is not made: every slot is
  // taken, or the path is longer than a slot holds.
  const std::string absolute = absoluteLinuxPath(name);
  if (!removeOnFatalSignal(absolute)) {
    ::close(fd);
    ::unlink(name.c_str());
    t.file.sysError = absolute.size() >= kCleanupPathRoom ? ENAMETOOLONG : EMFILE;
    return dosErrorFromErrno(t.file.sysError, IoOp::Create);
  }
  t.holdFd = duplicateDescriptor(fd);
  t.file.fd = fd;
  t.file.writable = true;
  t.file.path = name;
  t.file.linuxPath = name;
  t.path = name;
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
    // Nothing but a file made like a temporary is even opened (a device
    // may act on it; a sysop's or another user's file of a name like it is
    // left alone).
    if (::lstat(path.c_str(), &named) != 0 || !madeLikeATemporary(named)) continue;
    int fd = aboveStandardStreams(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd < 0) continue;
    struct stat st {};
    // Only when no live run holds the lock (the name still naming the file
    // that was opened, still made like a temporary). A file made after this
    // run started may be a live run's that is not locked yet: it is left
    // for a later run.
    if (::fstat(fd, &st) == 0 && madeLikeATemporary(st) && !madeAfterStart(st) && lockWhole(fd) &&
        ::lstat(path.c_str(), &named) == 0 && named.st_ino == st.st_ino && named.st_dev == st.st_dev) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(d);
}

DosFile appendToTempFile(const TempFile& t) {
  DosFile f;
  f.path = t.path;
  f.linuxPath = t.path;
  if (t.holdFd < 0) {
    f.sysError = EBADF;
    return f;
  }
  // A second descriptor of the open file itself: no name is looked up again.
  f.fd = duplicateDescriptor(t.holdFd);
  if (f.fd < 0) {
    f.sysError = errno;
    return f;
  }
  ::lseek(f.fd, 0, SEEK_END);
  f.writable = true;
  return f;
}

}  // namespace platform
