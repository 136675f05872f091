#include "platform/replacefile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/paths.h"
#include "platform/standardstreams.h"

namespace platform {
namespace {

constexpr int kMaxLinkDepth = 40;  // as the kernel's own limit

mode_t creationMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The temporary takes over the old file's owner, group and mode, as writing
// the old file in place would have kept them.
void takeOverAttributes(int fd, const std::string& targetPath) {
  struct stat old {};
  if (::stat(targetPath.c_str(), &old) != 0) {
    ::fchmod(fd, creationMode());
    return;
  }
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    // Owner and group where allowed (root; a group of the runner's own).
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Neither may be set: the new file keeps the runner's own.
    }
  }
  ::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

std::string followLinks(const std::string& linuxPath) {
  std::string path = linuxPath;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[4096];
    ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return path;
    std::string next(target, static_cast<size_t>(n));
    path = next[0] == '/' ? next : directoryOf(path) + next;
  }
  return path;
}

const char kReadOnlyReason[] = "the file is read-only";

namespace {

int startReplacing(FileReplacement& r, const std::string& linuxPath, bool mayWriteInPlace) {
  r = FileReplacement{};
  r.targetPath = followLinks(linuxPath);
  struct stat existing {};
  if (::stat(r.targetPath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      ::faccessat(AT_FDCWD, r.targetPath.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES) {
    r.readOnly = true;
    return kDosAccessDenied;
  }
  const std::string dir = directoryOf(r.targetPath);
  const size_t slash = r.targetPath.rfind('/');
  const std::string base = slash == std::string::npos ? r.targetPath : r.targetPath.substr(slash + 1);
  int code = createTempFile(r.temp, dir, base);
  if (code == 0) {
    r.file = r.temp.file;
    r.temp.file.fd = -1;  // the writer owns and closes it; holdFd keeps the lock
    return 0;
  }
  r.sysError = r.temp.file.sysError;
  if (!mayWriteInPlace) return code;
  struct stat st {};
  if (::stat(r.targetPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return code;
  int fd = aboveStandardStreams(::open(r.targetPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (fd < 0) return code;
  r.file.fd = fd;
  r.file.writable = true;
  r.file.path = r.targetPath;
  r.file.linuxPath = r.targetPath;
  r.inPlace = true;
  return 0;
}

}  // namespace

int beginReplacement(FileReplacement& r, const std::string& linuxPath, bool mayWriteInPlace) {
  const int code = startReplacing(r, linuxPath, mayWriteInPlace);
  // The system's reason, for the failure's message: the temporary's own
  // when it could not be made (a later look at a missing listing would only
  // say that it is missing), else that of the last step tried.
  if (code != 0 && r.sysError == 0) r.sysError = errno;
  return code;
}

int commitReplacement(FileReplacement& r) {
  if (r.inPlace || r.temp.path.empty()) return 0;
  takeOverAttributes(r.temp.holdFd, r.targetPath);
  if (::rename(r.temp.path.c_str(), r.targetPath.c_str()) != 0) {
    r.sysError = errno;
    return dosErrorFromErrno(r.sysError, IoOp::Create);
  }
  releaseTempFile(r.temp);
  return 0;
}

void abandonReplacement(FileReplacement& r) {
  if (!r.inPlace) removeTempFile(r.temp);
  r = FileReplacement{};
}

int replaceFileContents(const std::string& path, const void* data, size_t count, std::string* failure) {
  std::string linuxPath;
  // An unresolvable path, or a device or directory that a rename must not replace.
  if (!isReplaceableFile(path, linuxPath)) {
    if (failure) {
      struct stat st {};
      int err = linuxPath.empty() || ::stat(linuxPath.c_str(), &st) == 0 ? 0 : errno;
      std::string place = linuxPath.empty() ? path : linuxPath;
      *failure = place + ": " + (err != 0           ? std::string(strerror(err))
                                 : linuxPath.empty() ? failureReason(path, kDosPathNotFound)
                                                     : std::string("not a regular file"));
    }
    return linuxPath.empty() ? kDosPathNotFound : kDosAccessDenied;
  }
  FileReplacement r;
  int code = beginReplacement(r, linuxPath, false);
  if (code != 0) {
    if (failure) {
      *failure = r.readOnly ? r.targetPath + ": " + kReadOnlyReason
                            : failureDetail(directoryOf(followLinks(linuxPath)), code, r.sysError).substr(2);
    }
    return code;
  }
  code = writeBytes(r.file, data, count);
  if (code == 0) code = commitFile(r.file);
  int closed = closeFile(r.file);
  if (code == 0) code = closed;
  if (code != 0 && failure) *failure = failureDetail(r.file, code).substr(2);
  if (code == 0) {
    code = commitReplacement(r);
    if (code != 0 && failure) *failure = failureDetail(r.targetPath, code, errno).substr(2);
  }
  if (code != 0) abandonReplacement(r);
  return code;
}

}  // namespace platform
