#include "platform/writebehind.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/codes.h"
#include "platform/threads.h"

namespace platform {

namespace {

constexpr size_t kMostWaiting = 1;  // pieces handed over and not yet written
// Written bytes are sent on to the disk in steps of this many: each step is
// a request to the disk (on a virtual machine a costly exit to its host),
// so fewer and larger ones.
constexpr long long kWriteOutStep = 4 << 20;

// A regular file's written bytes are sent on to the disk as they are
// written, without waiting: replacing or closing a file whose pages are
// all still dirty makes the file system write them out there and then, in
// the program's own thread, after the last byte.
bool startsWriteOut(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

WriteBehind::WriteBehind(int fd, std::string linuxPath) : fd_(fd), linuxPath_(std::move(linuxPath)) {
  writeOut_ = startsWriteOut(fd);
  if (writeOut_) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    writeOut_ = at >= 0;
    writtenTo_ = at;
    writtenOutTo_ = at;
  }
  // Its signals blocked (platform::startThread): their handlers run in the
  // program's own thread, and a write to a pipe without a reader gives
  // EPIPE here instead.
  platform::startThread(thread_, [this] { run(); });
}

WriteBehind::~WriteBehind() {
  int ignored = 0;
  finish(ignored);
}

void WriteBehind::startWriteOut() {
  // Only a hint to the system: a failure here changes nothing written.
  ::sync_file_range(fd_, writtenOutTo_, writtenTo_ - writtenOutTo_, SYNC_FILE_RANGE_WRITE);
  writtenOutTo_ = writtenTo_;
}

void WriteBehind::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) {  // stopping, and all written
      if (writeOut_ && errorCode_ == 0 && writtenTo_ > writtenOutTo_) startWriteOut();
      return;
    }
    Piece piece = std::move(waiting_.front());
    waiting_.pop_front();
    writing_ = true;
    const bool write = errorCode_ == 0;
    lock.unlock();
    int sysError = 0;
    const int code = write ? writeWhileShared(fd_, linuxPath_, piece.bytes.data(), piece.used, sysError) : 0;
    if (write && code == 0 && writeOut_) {
      writtenTo_ += static_cast<off_t>(piece.used);
      if (writtenTo_ - writtenOutTo_ >= kWriteOutStep) startWriteOut();
    }
    lock.lock();
    if (code != 0 && errorCode_ == 0) {
      errorCode_ = code;
      errorErrno_ = sysError;
    }
    writing_ = false;
    free_.push_back(std::move(piece.bytes));
    changed_.notify_all();
  }
}

int WriteBehind::failure(int& sysError) {
  if (errorCode_ != 0) sysError = errorErrno_;
  return errorCode_;
}

int WriteBehind::handOver(std::string& buffer, size_t used, int& sysError) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) return failure(sysError);
  changed_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
  if (errorCode_ == 0 && used > 0) {
    waiting_.push_back(Piece{std::move(buffer), used});
    changed_.notify_all();
    if (!free_.empty()) {
      buffer = std::move(free_.back());
      free_.pop_back();
    } else {
      buffer = std::string();
    }
  }
  return failure(sysError);
}

int WriteBehind::finish(int& sysError) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable()) return failure(sysError);
    changed_.wait(lock, [this] { return waiting_.empty() && !writing_; });
    stopping_ = true;
    changed_.notify_all();
  }
  thread_.join();
  free_.clear();
  return failure(sysError);
}

}  // namespace platform
