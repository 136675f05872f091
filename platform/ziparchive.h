// The download archive: a ZIP file written with libzip, the one module
// that calls it.
//
// The archive is made for DOS unzippers and upload processors: every member
// deflated, stored under its bare name (no directories), with the DOS date
// and time given, the FAT host system and the archive attribute, and no
// extra fields. It is written into a file the caller has opened (the
// temporary of a replacement), never through a name libzip picks itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"
#include "platform/tempfiles.h"

namespace platform {

struct ZipMember {
  std::string name;       // the name in the archive
  std::string linuxPath;  // the file whose bytes it holds
};

// Writes the archive of `members`, in order, into the empty file open for
// reading and writing on `fd` (left open). Returns 0, or a DOS error code
// with `failure` saying what went wrong.
int writeZipArchive(int fd, const std::vector<ZipMember>& members, const LocalDateTime& when,
                    std::string& failure);

// Reading one member of an archive a sysop's directory holds (an upload's
// FILE_ID.DIZ): the first of `names` the archive holds (matched without
// regard to case), read whole when it is at most `most` bytes. Absent: it
// holds none of them; Failed: the archive or the member could not be read,
// with `failure` saying why.
enum class ZipMemberRead { Read, Absent, Failed };
ZipMemberRead readZipMember(const std::string& linuxPath, const std::vector<std::string>& names, size_t most,
                            std::string& text, std::string& failure);

// The DOS date and time words of a local time (years before 1980 give
// 1 January 1980, the first DOS date).
uint16_t dosDateWord(const LocalDateTime& t);
uint16_t dosTimeWord(const LocalDateTime& t);

}  // namespace platform
