/*
 * Lists a directory's entries and reads the size and local modification time of regular files.
 * Listing takes an entry's kind from readdir where it is given and asks the system again only for
 * links and unknown types. Stamps are read by path, or by name against a descriptor from
 * openDirectory, which closeDirectory releases.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>

namespace platform {
namespace {

EntryKind kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::regularFile;
  if (S_ISDIR(mode)) return EntryKind::directory;
  return EntryKind::other;
}

}  // namespace

bool forEachDirectoryEntry(const std::string& linuxDir,
                           const std::function<void(std::string_view name, EntryKind kind)>& onEntry, int& sysError) {
  sysError = 0;
  DIR* d = ::opendir(linuxDir.empty() ? "." : linuxDir.c_str());
  if (!d) {
    sysError = errno;
    return false;
  }
  const int dirFd = ::dirfd(d);
  for (;;) {
    // readdir returns null both at the end and on failure; only errno, cleared before each call,
    // tells them apart.
    errno = 0;
    struct dirent* e = ::readdir(d);
    if (!e) {
      sysError = errno;
      break;
    }
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    EntryKind kind = EntryKind::other;
    if (e->d_type == DT_REG) {
      kind = EntryKind::regularFile;
    } else if (e->d_type == DT_DIR) {
      kind = EntryKind::directory;
    } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      // Only links and file systems that do not say are asked again.
      struct stat st {};
      // Follows the link. A dangling one fails here, stays `other` and is still reported.
      if (::fstatat(dirFd, e->d_name, &st, 0) == 0) kind = kindOfMode(st.st_mode);
    }
    onEntry(name, kind);
  }
  ::closedir(d);
  return sysError == 0;
}

namespace {

// Leaves `stamp` untouched when the file is not a regular one.
bool takeStamp(const struct stat& st, FileStamp& stamp) {
  if (!S_ISREG(st.st_mode)) return false;
  stamp.size = static_cast<int64_t>(st.st_size);
  stamp.modified = localTimeOf(st.st_mtim.tv_sec);
  return true;
}

}  // namespace

bool stampOfFile(const std::string& linuxPath, FileStamp& stamp) {
  struct stat st {};
  return ::stat(linuxPath.c_str(), &st) == 0 && takeStamp(st, stamp);
}

int openDirectory(const std::string& linuxDir) {
  // O_CLOEXEC keeps the descriptor out of programs started later.
  return ::open(linuxDir.empty() ? "." : linuxDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void closeDirectory(int dirFd) {
  if (dirFd >= 0) ::close(dirFd);
}

bool stampOfFileIn(int dirFd, const std::string& name, FileStamp& stamp) {
  struct stat st {};
  return dirFd >= 0 && ::fstatat(dirFd, name.c_str(), &st, 0) == 0 && takeStamp(st, stamp);
}

}  // namespace platform
