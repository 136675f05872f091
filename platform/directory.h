// A Linux directory's entries and a file's size and modification time, for
// sources that read a directory of files as they lie (FILES.BBS trees).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace platform {

enum class EntryKind { regularFile, directory, other };

// Each entry of the directory at `linuxDir` but "." and "..", in the order
// the system gives them, with what it is (a symbolic link counts as what it
// leads to). False, with errno's value in `sysError`, when the directory
// cannot be read.
bool forEachDirectoryEntry(const std::string& linuxDir,
                           const std::function<void(std::string_view name, EntryKind kind)>& onEntry, int& sysError);

struct FileStamp {
  int64_t size = 0;
  LocalDateTime modified;  // the modification time in local time
};
// The size and modification time of the regular file at `linuxPath`;
// false when it is gone or is no regular file.
bool stampOfFile(const std::string& linuxPath, FileStamp& stamp);
// The same for many files of one directory, each looked up in the
// directory opened once (-1: it could not be opened).
int openDirectory(const std::string& linuxDir);
void closeDirectory(int dirFd);
bool stampOfFileIn(int dirFd, const std::string& name, FileStamp& stamp);

}  // namespace platform
