// Writing a large output while the program goes on making it: filled
// buffers are handed to a thread of this module that writes them to the
// file in order, so the system's work of taking the bytes overlaps the
// work of making the next ones. One buffer at most waits while another is
// written; the caller that hands over the next waits meanwhile. The caller
// starts the thread only when the run may have one (--threads), and writes
// for itself when the system gives none.
//
// The thread only writes, and sends a regular file's written bytes on to
// the disk as it goes (without waiting for them). A failure is kept and given back to the caller at
// its next hand-over or at the end (its DOS code, the system's errno in
// the file's sysError); what is handed over after it is not written. A
// reader that went away (EPIPE) is told to the caller the same way, who
// stops as the signal would: the thread keeps the termination signals
// blocked, so every handler runs in the program's own thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/files.h"

namespace platform {

class WriteBehind {
 public:
  // Starts the thread that writes to `fd` (open for writing, owned by the
  // caller, who closes it after finish()). `linuxPath` names the file to
  // the fault injection of tests.
  explicit WriteBehind(int fd, std::string linuxPath = {});
  // False when the system gave no thread: nothing may be handed over, and
  // the caller writes for itself.
  bool started() const { return thread_.joinable(); }
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Takes the first `used` bytes of `buffer` to be written after what was
  // handed over before, and leaves in `buffer` an empty one to fill next
  // (its storage kept from an earlier hand-over when there is one). Returns
  // the first failure so far (0: none); errno of it in `sysError`.
  int handOver(std::string& buffer, size_t used, int& sysError);
  // Waits until everything handed over is written and stops the thread;
  // returns the first failure (errno in sysError). Safe to call twice.
  int finish(int& sysError);

 private:
  struct Piece {
    std::string bytes;
    size_t used = 0;
  };
  void run();
  void startWriteOut();
  int failure(int& sysError);

  int fd_;
  std::string linuxPath_;
  bool writeOut_ = false;  // a regular file: written bytes are sent on as they go
  long long writtenTo_ = 0;  // where the next piece starts in the file
  long long writtenOutTo_ = 0;  // the bytes before are on their way to the disk
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece> waiting_;     // handed over, not written yet
  std::vector<std::string> free_; // written, storage to give back
  bool writing_ = false;          // the thread holds a piece
  bool stopping_ = false;
  int errorCode_ = 0;
  int errorErrno_ = 0;
  std::thread thread_;
};

}  // namespace platform
