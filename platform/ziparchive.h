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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"
#include "platform/tempfiles.h"

namespace platform {

// A member deflated ahead, while its file is being written: a thread of
// its own reads the file's bytes as they reach it (written() tells how far
// that is) and deflates them exactly as writeZipArchive deflates a file
// (same level, window and memory) into a temporary, never holding up the
// writer. The archive then copies that stream instead of reading and
// deflating the file once more, and comes out byte for byte the same.
// A stream that does not stand for the whole file (a failure of its own,
// bytes that reached the file some other way or were replaced later) is
// not used: the archive deflates the file as usual.
class AheadDeflater {
 public:
  AheadDeflater();
  ~AheadDeflater();
  AheadDeflater(const AheadDeflater&) = delete;
  AheadDeflater& operator=(const AheadDeflater&) = delete;

  // Starts on the file open for reading on `fd` (from its start; a
  // descriptor of its own is kept), with the temporary made in linuxDir
  // (platform::createTempFile); false when that or the thread cannot be
  // had, and nothing is deflated.
  bool start(int fd, const std::string& linuxDir);
  // `count` more bytes are in the file (from any thread).
  void written(size_t count);
  // The file's bytes were changed after they were written: not used.
  void spoil();
  // Waits until what was written is deflated and ends the stream; true
  // when it is whole and stands for the file's `fileSize` bytes.
  bool finish(uint64_t fileSize);
  // After a true finish: the stream, and the length and CRC-32 of the
  // bytes it stands for.
  int streamFd() const { return temp_.file.fd; }
  uint64_t size() const { return size_; }
  uint32_t crc() const { return crc_; }
  bool usable() const { return usable_; }
  // Stops the thread; the temporary goes (also when dropped).
  void discard();

 private:
  struct State;
  void run();
  // Joins the thread and lets go of the stream's state; false when the
  // stream was spoiled or failed.
  bool endThread();
  std::unique_ptr<State> state_;
  TempFile temp_;
  uint64_t size_ = 0;  // bytes deflated (the thread's until it ends)
  uint32_t crc_ = 0;
  bool usable_ = false;
};

struct ZipMember {
  std::string name;       // the name in the archive
  std::string linuxPath;  // the file whose bytes it holds
  // The file deflated ahead (finished), used when it stands for the file
  // as it is now; null: the file is deflated here.
  const AheadDeflater* deflated = nullptr;
};

// Writes the archive of `members`, in order, into the empty file open for
// reading and writing on `fd` (left open). Returns 0, or a DOS error code
// with `failure` saying what went wrong.
int writeZipArchive(int fd, const std::vector<ZipMember>& members, const LocalDateTime& when,
                    std::string& failure);

// The DOS date and time words of a local time (years before 1980 give
// 1 January 1980, the first DOS date).
uint16_t dosDateWord(const LocalDateTime& t);
uint16_t dosTimeWord(const LocalDateTime& t);

}  // namespace platform
