#include "platform/ziparchive.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/codes.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/standardstreams.h"
#include "platform/threads.h"

namespace platform {
namespace {

constexpr uint32_t kDosArchiveAttribute = 0x20;
// zlib's usual balance of size and time (libzip's own default is the slowest).
constexpr zip_uint32_t kDeflateLevel = 6;
// How libzip sets up zlib for a member: a raw stream (no zlib header) with
// the largest window and memory. A member deflated ahead must use the same
// to come out the same.
constexpr int kDeflateWindowBits = -MAX_WBITS;
constexpr int kDeflateMemLevel = MAX_MEM_LEVEL;
constexpr size_t kDeflatedPiece = 64 * 1024;   // written to the temporary at a time
constexpr size_t kDeflaterRead = 128 * 1024;    // of the file, read at a time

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
    case ZIP_SOURCE_WRITE: {
      const char* p = static_cast<const char*>(data);
      zip_uint64_t left = length;
      while (left > 0) {
        ssize_t n = ::write(a.fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failWith(a, ZIP_ER_WRITE);
        p += n;
        left -= static_cast<zip_uint64_t>(n);
      }
      return static_cast<zip_int64_t>(length);
    }
    default:
      zip_error_set(&a.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// A member deflated ahead, for libzip: its stream as it stands, with the
// length and CRC of the bytes it stands for, so libzip copies it as it
// copies a member of another archive.
struct DeflatedSource {
  int fd = -1;
  off_t at = 0;
  uint64_t size = 0;
  uint64_t streamSize = 0;
  uint32_t crc = 0;
  zip_error_t error{};
};

zip_int64_t deflatedCallback(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  DeflatedSource& d = *static_cast<DeflatedSource*>(user);
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    case ZIP_SOURCE_OPEN:
      d.at = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      ssize_t n;
      do {
        n = ::pread(d.fd, data, length, d.at);
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        zip_error_set(&d.error, ZIP_ER_READ, errno);
        return -1;
      }
      d.at += n;
      return n;
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &d.error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->size = d.size;
      st->comp_size = d.streamSize;
      st->crc = d.crc;
      st->comp_method = ZIP_CM_DEFLATE;
      st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&d.error, data, length);
    default:
      zip_error_set(&d.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// The source of a deflated member when it stands for the file as it is
// now (its length checked again here), else null.
zip_source_t* deflatedSourceOf(const ZipMember& m, DeflatedSource& d, zip_error_t* error) {
  const AheadDeflater* ahead = m.deflated;
  if (ahead == nullptr || !ahead->usable()) return nullptr;
  struct stat file {};
  struct stat stream {};
  if (::stat(m.linuxPath.c_str(), &file) != 0 || static_cast<uint64_t>(file.st_size) != ahead->size()) return nullptr;
  if (::fstat(ahead->streamFd(), &stream) != 0) return nullptr;
  d.fd = ahead->streamFd();
  d.size = ahead->size();
  d.streamSize = static_cast<uint64_t>(stream.st_size);
  d.crc = ahead->crc();
  zip_error_init(&d.error);
  return zip_source_function_create(deflatedCallback, &d, error);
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
  // Read by libzip until the archive is closed.
  std::vector<DeflatedSource> deflated(members.size());
  for (size_t k = 0; k < members.size(); ++k) {
    const ZipMember& m = members[k];
    zip_source_t* source = deflatedSourceOf(m, deflated[k], &error);
    if (source == nullptr) source = zip_source_file_create(m.linuxPath.c_str(), 0, -1, &error);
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
  for (DeflatedSource& d : deflated) zip_error_fini(&d.error);
  zip_error_fini(&error);
  zip_error_fini(&target.error);
  return code;
}

struct AheadDeflater::State {
  int fd = -1;  // the file's, our own
  z_stream z{};
  std::vector<unsigned char> out = std::vector<unsigned char>(kDeflatedPiece);
  size_t used = 0;  // of out, not written to the temporary yet
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t available = 0;  // bytes in the file so far
  bool ending = false;     // no more will come
  bool failed = false;     // the stream is not to be used
  std::thread thread;
};

AheadDeflater::AheadDeflater() = default;

AheadDeflater::~AheadDeflater() { discard(); }

bool AheadDeflater::start(int fd, const std::string& linuxDir) {
  discard();
  if (createTempFile(temp_, linuxDir, "quillory-deflated") != 0) return false;
  auto st = std::make_unique<State>();
  st->fd = duplicateDescriptor(fd);
  if (st->fd < 0 || deflateInit2(&st->z, static_cast<int>(kDeflateLevel), Z_DEFLATED, kDeflateWindowBits,
                                 kDeflateMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    if (st->fd >= 0) ::close(st->fd);
    removeTempFile(temp_);
    return false;
  }
  size_ = 0;
  crc_ = static_cast<uint32_t>(crc32(0, nullptr, 0));
  usable_ = false;
  state_ = std::move(st);
  if (helperThreadsAllowed(1) == 0 || !startThread(state_->thread, [this] { run(); })) {
    discard();
    return false;
  }
  return true;
}

void AheadDeflater::written(size_t count) {
  if (!state_) return;
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->available += count;
  state_->changed.notify_one();
}

void AheadDeflater::spoil() {
  if (!state_) return;
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->failed = true;
  state_->changed.notify_one();
}

// The thread: reads the file as far as it is written and deflates it; at
// the end, the stream's end. A failure spoils the stream.
void AheadDeflater::run() {
  State& st = *state_;
  z_stream& z = st.z;
  std::vector<unsigned char> in(kDeflaterRead);
  bool failed = false;
  // What zlib made, out to the temporary: the whole buffer, or all with `last`.
  auto writeOut = [&](bool last) {
    if (!last && st.used < st.out.size()) return;
    if (writeBytes(temp_.file, st.out.data(), st.used) != 0) failed = true;
    st.used = 0;
  };
  auto deflateSome = [&](int flush) {
    z.next_out = st.out.data() + st.used;
    z.avail_out = static_cast<uInt>(st.out.size() - st.used);
    const int r = deflate(&z, flush);
    if (r == Z_STREAM_ERROR) failed = true;
    st.used = st.out.size() - z.avail_out;
    return r;
  };
  for (;;) {
    uint64_t upTo = 0;
    {
      std::unique_lock<std::mutex> lock(st.mutex);
      st.changed.wait(lock, [&] { return st.failed || st.ending || st.available > size_; });
      if (st.failed) failed = true;
      upTo = st.available;
      if (failed || (st.ending && upTo == size_)) break;
    }
    while (size_ < upTo && !failed) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(upTo - size_, in.size()));
      ssize_t n;
      do {
        n = ::pread(st.fd, in.data(), want, static_cast<off_t>(size_));
      } while (n < 0 && errno == EINTR);
      if (n <= 0) {
        failed = true;
        break;
      }
      crc_ = static_cast<uint32_t>(crc32_z(crc_, in.data(), static_cast<size_t>(n)));
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(n);
      // Until zlib has taken it all and has room left: nothing is pending.
      do {
        deflateSome(Z_NO_FLUSH);
        writeOut(false);
      } while (!failed && (z.avail_in > 0 || z.avail_out == 0));
      size_ += static_cast<uint64_t>(n);
    }
  }
  int r = Z_OK;
  while (!failed && r != Z_STREAM_END) {
    r = deflateSome(Z_FINISH);
    writeOut(r == Z_STREAM_END);
  }
  if (failed) {
    std::lock_guard<std::mutex> lock(st.mutex);
    st.failed = true;
  }
}

bool AheadDeflater::endThread() {
  if (state_->thread.joinable()) state_->thread.join();
  const bool failed = state_->failed;
  deflateEnd(&state_->z);
  ::close(state_->fd);
  state_.reset();
  return !failed;
}

bool AheadDeflater::finish(uint64_t fileSize) {
  if (!state_) return false;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->ending = true;
    // Short of the file: what is left to deflate would be thrown away.
    if (state_->available != fileSize) state_->failed = true;
    state_->changed.notify_one();
  }
  usable_ = endThread() && size_ == fileSize;
  if (!usable_) removeTempFile(temp_);
  return usable_;
}

void AheadDeflater::discard() {
  if (state_) {
    spoil();
    endThread();
  }
  removeTempFile(temp_);
  usable_ = false;
}

}  // namespace platform
