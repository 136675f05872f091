#include "platform/ziparchive.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>

#include "platform/codes.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace platform {
namespace {

constexpr uint32_t kDosArchiveAttribute = 0x20;
// One below zlib's usual level 6: the archive of a text listing comes out
// about 7 % larger for three quarters of the time, so making it costs
// about what gzip -1 of the listing costs (libzip's own default, 9, is the
// slowest).
constexpr zip_uint32_t kDeflateLevel = 5;

// The archive's own file for libzip: reads and writes go to the caller's
// descriptor, so the archive lands in the file the caller chose (an
// exclusive, locked temporary) rather than one libzip would make.
struct DescriptorArchive {
  int fd = -1;
  zip_error_t error{};
};

zip_int64_t failWith(DescriptorArchive& a, int zipError) {
  zip_error_set(&a.error, zipError, errno);
  return -1;
}

zip_int64_t seekDescriptor(DescriptorArchive& a, void* data, zip_uint64_t length) {
  struct stat st {};
  if (::fstat(a.fd, &st) != 0) return failWith(a, ZIP_ER_SEEK);
  const off_t here = ::lseek(a.fd, 0, SEEK_CUR);
  if (here < 0) return failWith(a, ZIP_ER_SEEK);
  zip_int64_t to = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(here), static_cast<zip_uint64_t>(st.st_size),
                                                  data, length, &a.error);
  if (to < 0) return -1;
  if (::lseek(a.fd, static_cast<off_t>(to), SEEK_SET) < 0) return failWith(a, ZIP_ER_SEEK);
  return 0;
}

zip_int64_t archiveCallback(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  DescriptorArchive& a = *static_cast<DescriptorArchive*>(user);
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_OPEN:
      return ::lseek(a.fd, 0, SEEK_SET) < 0 ? failWith(a, ZIP_ER_SEEK) : 0;
    case ZIP_SOURCE_READ: {
      ssize_t n;
      do {
        n = ::read(a.fd, data, length);
      } while (n < 0 && errno == EINTR);
      return n < 0 ? failWith(a, ZIP_ER_READ) : n;
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &a.error);
      if (st == nullptr) return -1;
      struct stat fs {};
      if (::fstat(a.fd, &fs) != 0) return failWith(a, ZIP_ER_READ);
      zip_stat_init(st);
      st->size = static_cast<zip_uint64_t>(fs.st_size);
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&a.error, data, length);
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_SEEK_WRITE:
      return seekDescriptor(a, data, length);
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_TELL_WRITE: {
      const off_t here = ::lseek(a.fd, 0, SEEK_CUR);
      return here < 0 ? failWith(a, ZIP_ER_TELL) : static_cast<zip_int64_t>(here);
    }
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
      // The archive is written from the start of an emptied file.
      if (::ftruncate(a.fd, 0) != 0 || ::lseek(a.fd, 0, SEEK_SET) < 0) return failWith(a, ZIP_ER_WRITE);
      return 0;
    case ZIP_SOURCE_WRITE:
      if (writeWhole(a.fd, -1, data, static_cast<size_t>(length)) != 0) return failWith(a, ZIP_ER_WRITE);
      return static_cast<zip_int64_t>(length);
    default:
      zip_error_set(&a.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// How a member's name is stored: plain ASCII as it is; a name in UTF-8
// (as Linux names are) in UTF-8, which libzip marks with the UTF-8 flag
// (general purpose bit 11), as Info-ZIP's zip does; other bytes as code
// page 437, the DOS unzippers' own.
zip_flags_t nameEncoding(const std::string& name) {
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return !ascii && isValidUtf8(name) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437;
}

// The member's host system: FAT with the archive attribute; a member with
// a UTF-8 name is made on Unix (a regular file, mode 0644, the archive
// attribute kept), as Info-ZIP's zip stores it, since unzippers convert
// the names of FAT members from code page 437 whatever their flag says.
bool setHostSystem(zip_t* archive, zip_uint64_t i, bool utf8Name) {
  constexpr zip_uint32_t kUnixRegularFile = 0100644;
  if (!utf8Name) return zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_DOS, kDosArchiveAttribute) == 0;
  return zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, kUnixRegularFile << 16 | kDosArchiveAttribute) == 0;
}

// The DOS code of a libzip failure: the system's errno where there is one.
int dosCodeOf(zip_error_t* error, IoOp op) {
  if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0) {
    return dosErrorFromErrno(zip_error_code_system(error), op);
  }
  return zip_error_code_zip(error) == ZIP_ER_MEMORY ? kDosNoMemory : kDosAccessDenied;
}

}  // namespace

uint16_t dosDateWord(const LocalDateTime& t) {
  if (t.year < 1980) return (0 << 9) | (1 << 5) | 1;
  return static_cast<uint16_t>(((t.year - 1980) & 0x7F) << 9 | (t.month & 0x0F) << 5 | (t.day & 0x1F));
}

uint16_t dosTimeWord(const LocalDateTime& t) {
  if (t.year < 1980) return 0;
  return static_cast<uint16_t>((t.hour & 0x1F) << 11 | (t.minute & 0x3F) << 5 | ((t.second / 2) & 0x1F));
}

int writeZipArchive(int fd, const std::vector<ZipMember>& members, const LocalDateTime& when,
                    std::string& failure) {
  DescriptorArchive target;
  target.fd = fd;
  zip_error_init(&target.error);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* archiveSource = zip_source_function_create(archiveCallback, &target, &error);
  if (archiveSource == nullptr) {
    failure = zip_error_strerror(&error);
    zip_error_fini(&error);
    zip_error_fini(&target.error);
    return kDosNoMemory;
  }
  zip_t* archive = zip_open_from_source(archiveSource, ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    failure = zip_error_strerror(&error);
    int code = dosCodeOf(&error, IoOp::Create);
    zip_source_free(archiveSource);
    zip_error_fini(&error);
    zip_error_fini(&target.error);
    return code;
  }
  int code = 0;
  for (const ZipMember& m : members) {
    zip_source_t* source = zip_source_file_create(m.linuxPath.c_str(), 0, -1, &error);
    if (source == nullptr) {
      failure = m.linuxPath + ": " + zip_error_strerror(&error);
      code = dosCodeOf(&error, IoOp::Read);
      break;
    }
    const zip_int64_t index = zip_file_add(archive, m.name.c_str(), source, nameEncoding(m.name) | ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(source);
      failure = m.name + ": " + zip_strerror(archive);
      code = dosCodeOf(zip_get_error(archive), IoOp::Read);
      break;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, kDeflateLevel) != 0 ||
        zip_file_set_dostime(archive, i, dosTimeWord(when), dosDateWord(when), 0) != 0 ||
        !setHostSystem(archive, i, nameEncoding(m.name) == ZIP_FL_ENC_UTF_8)) {
      failure = m.name + ": " + zip_strerror(archive);
      code = kDosAccessDenied;
      break;
    }
  }
  if (code == 0) {
    // Writing happens here: members are read and deflated into the file.
    zip_source_keep(archiveSource);
    if (zip_close(archive) != 0) {
      failure = zip_strerror(archive);
      code = dosCodeOf(zip_get_error(archive), IoOp::Write);
      zip_discard(archive);
    }
    zip_source_free(archiveSource);
  } else {
    zip_discard(archive);
  }
  zip_error_fini(&error);
  zip_error_fini(&target.error);
  return code;
}

}  // namespace platform

namespace platform {

ZipMemberRead readZipMember(const std::string& linuxPath, const std::vector<std::string>& names, size_t most,
                            std::string& text, std::string& failure) {
  text.clear();
  int error = 0;
  zip_t* archive = zip_open(linuxPath.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_error_t e;
    zip_error_init_with_code(&e, error);
    failure = zip_error_strerror(&e);
    zip_error_fini(&e);
    return ZipMemberRead::Failed;
  }
  ZipMemberRead result = ZipMemberRead::Absent;
  for (const std::string& name : names) {
    const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE | ZIP_FL_NODIR);
    if (index < 0) continue;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
      failure = name + ": " + zip_strerror(archive);
      result = ZipMemberRead::Failed;
      break;
    }
    if (st.size > most) {
      failure = name + " is larger than " + std::to_string(most / 1024) + " KB";
      result = ZipMemberRead::Failed;
      break;
    }
    zip_file_t* member = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (member == nullptr) {
      failure = name + ": " + zip_strerror(archive);
      result = ZipMemberRead::Failed;
      break;
    }
    text.resize(static_cast<size_t>(st.size));
    const zip_int64_t got = text.empty() ? 0 : zip_fread(member, text.data(), text.size());
    if (got != static_cast<zip_int64_t>(text.size())) {
      failure = name + ": " + zip_file_strerror(member);
      text.clear();
      result = ZipMemberRead::Failed;
    } else {
      result = ZipMemberRead::Read;
    }
    zip_fclose(member);
    break;
  }
  zip_discard(archive);
  return result;
}

}  // namespace platform
