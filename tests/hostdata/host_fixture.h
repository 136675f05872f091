// Small byte-level fixtures for the host data tests: a scratch directory,
// record-file images, a counting pause and a reset of every host-data state.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "hostdata/areadb.h"
#include "hostdata/fileareas.h"
#include "hostdata/hostconfig.h"
#include "hostdata/multitasker.h"
#include "hostdata/sharedfile.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "store/pstring.h"
#include "support/exit_code.h"

namespace hosttest {

using Bytes = std::vector<uint8_t>;

// The old content is cut off first, so a shorter image leaves no tail of a longer one.
inline void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Writes a length byte at at and the text right after it, and leaves what follows untouched. The
// buffer must already reach at + 1 + text.size(), and the length must fit in one byte. With at 17
// and a two-letter text, b[17] becomes 2 and b[18] and b[19] hold the letters.
inline void putPString(Bytes& b, size_t at, const std::string& text) {
  b[at] = static_cast<uint8_t>(text.size());
  for (size_t i = 0; i < text.size(); ++i) b[at + 1 + i] = static_cast<uint8_t>(text[i]);
}
inline void put16(Bytes& b, size_t at, uint16_t v) { writeLe16(b.data() + at, v); }
inline void put32(Bytes& b, size_t at, int32_t v) { writeLe32(b.data() + at, static_cast<uint32_t>(v)); }

// A record file: header, owner header, records (each padded to recordSize).
inline Bytes sharedImage(uint16_t recordSize, const Bytes& owner, const std::vector<Bytes>& records) {
  // The data offset is 12 plus the owner header's size: with 128 owner bytes and 256-byte records,
  // record 1 starts at 140 and record 2 at 396. The zero fill leaves the free head at offset 8 as
  // 0.
  Bytes b(12 + owner.size() + records.size() * recordSize, 0);
  put16(b, 0, 10);
  put16(b, 2, recordSize);
  put32(b, 4, static_cast<int32_t>(12 + owner.size()));
  std::copy(owner.begin(), owner.end(), b.begin() + 12);
  size_t at = 12 + owner.size();
  for (const Bytes& r : records) {
    std::copy_n(r.begin(), std::min<size_t>(r.size(), recordSize), b.begin() + static_cast<std::ptrdiff_t>(at));
    at += recordSize;
  }
  return b;
}

// A FILEDIR.SL2 record (312 bytes).
inline Bytes areaRecord(const std::string& name, int32_t left, int32_t right, const std::string& dbPath = "",
                        const std::string& title = "", uint16_t level = 0, uint32_t attributes = 0) {
  // The strings have fixed room before the next field: 8 characters for name (17 + 1 + 8 = 26), 40
  // for dbPath and 40 for title. A longer one would be overwritten in part by the puts that follow
  // it.
  Bytes r(312, 0);
  put32(r, 1, left);
  put32(r, 5, right);
  putPString(r, 17, name);
  putPString(r, 26, dbPath);
  putPString(r, 67, title);
  put16(r, 108, level);
  writeLe32(r.data() + 110, attributes);
  return r;
}

// An area .SL2 record (256 bytes).
inline Bytes fileRecord(const std::string& name, int32_t left = 0, int32_t right = 0, int32_t nextByDate = 0,
                        int32_t edf = 0) {
  Bytes r(256, 0);
  put32(r, 1, left);
  put32(r, 5, right);
  put32(r, 13, nextByDate);
  putPString(r, 17, name);
  put32(r, 215, edf);
  return r;
}

// An .EDF record: text (at most 250 bytes) and the next record of the chain.
inline Bytes edfRecord(const std::string& text, int32_t next) {
  // The length byte is at 1 and the text starts at 2, so 250 characters end just before the link
  // at 252.
  Bytes r(256, 0);
  r[1] = static_cast<uint8_t>(text.size());
  for (size_t i = 0; i < text.size(); ++i) r[2 + i] = static_cast<uint8_t>(text[i]);
  put32(r, 252, next);
  return r;
}

// The 256-byte owner header of an area .SL2.
inline Bytes areaOwner(int32_t root, int32_t first, int32_t count = 0, const std::string& title = "",
                       uint8_t level = 0, uint32_t attributes = 0) {
  Bytes o(256, 0);
  put32(o, 0, root);
  put32(o, 4, first);
  put32(o, 8, count);
  o[12] = level;
  writeLe32(o.data() + 13, attributes);
  putPString(o, 17, title);
  return o;
}

// Retry pauses counted instead of waited.
inline int pauseCalls = 0;
// The tick count is ignored: pauseCalls counts pauses, however long each would have been.
inline void countPause(int) { ++pauseCalls; }

// Every host-data state back to start, with fast pauses and captured
// messages; the scratch directory is the current directory.
class HostTest : public ::testing::Test {
 protected:
  hostdata::AreaDatabase areaDb;  // the area database a test opens

  // A derived fixture calls this before it installs its own hooks, because resetServices puts the
  // service table back.
  void SetUp() override {
    platform::resetServices();
    platform::clearStopHandlers();
    platform::setMessageCapture(true);
    hostdata::detectMultitasker();
    hostdata::startSharedLayer();
    hostdata::initHostConfig();
    hostdata::freeAreaList();
    hostdata::fileDirFile = hostdata::SharedFile{};
    hostdata::pauseHook = countPause;
    pauseCalls = 0;
    std::random_device rd;
    dir_ = (std::filesystem::temp_directory_path() / ("qhost-" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(rd()))).string();
    std::filesystem::create_directories(dir_);
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    // Saved before they are unset, so that the tester's own environment cannot steer a test and is
    // still restored afterwards.
    saveEnv("VUZIZ");
    saveEnv("QUILLORY_DRIVES");
    ::unsetenv("VUZIZ");
    ::unsetenv("QUILLORY_DRIVES");
    platform::resetDriveWarnings();
  }

  // Files are closed before the services are reset and the directory is removed, and the old
  // current directory is restored before dir_ goes.
  void TearDown() override {
    hostdata::closeAreaDatabase(areaDb);
    hostdata::closeShared(hostdata::fileDirFile);
    hostdata::closeHostFiles();
    hostdata::pauseHook = nullptr;
    platform::clearStopHandlers();
    platform::resetServices();
    platform::setMessageCapture(false);
    std::filesystem::current_path(oldCwd_);
    for (auto& [name, value] : env_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    // Permissions are given back first because a directory without them cannot be emptied. The
    // error code keeps a failure here from throwing.
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs f and returns the exit code it stopped with, or -1 when it returned.
  template <typename F>
  int exitCodeOf(F&& f) {
    return testsupport::exitCodeOf(std::forward<F>(f));
  }

  // Taking the messages also empties the capture, so a call gives those written since the last
  // one.
  std::string messages() { return platform::takeCapturedMessages(); }

  std::string dir_;

 private:
  void saveEnv(const char* name) {
    // The value is copied at once, as a later setenv or unsetenv may invalidate the pointer. An
    // unset variable is stored as nullopt, which keeps it apart from one set to empty text.
    const char* v = std::getenv(name);
    env_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::filesystem::path oldCwd_;
  std::vector<std::pair<std::string, std::optional<std::string>>> env_;
};

}  // namespace hosttest
