// readRecord's block cache must never hide data that another node added or
// that this program wrote.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "hostdata/sharedfile.h"
#include "store/pstring.h"
#include "support/tempdir.h"

namespace {

std::string recordOf(char fill) { return std::string(256, fill); }

std::string header(int32_t dataOffset, uint16_t recordSize = 256) {
  uint8_t h[12] = {};
  writeLe16(h, 10);
  writeLe16(h + 2, recordSize);
  writeLe32(h + 4, static_cast<uint32_t>(dataOffset));
  return std::string(reinterpret_cast<char*>(h), 12);
}

std::string readOne(hostdata::SharedFile& f, int32_t n) {
  std::string out(256, '\0');
  hostdata::readRecord(f, n, out.data());
  return out;
}

TEST(RecordCache, SeesAppendedRecordsAndReopenedChanges) {
  testsupport::TempDir dir;
  std::string path = dir.path + "AREA.SL2";
  testsupport::writeFile(path, header(12) + recordOf('a') + recordOf('b'));
  hostdata::SharedFile f;
  f.path = path;
  ASSERT_TRUE(hostdata::openShared(f));
  EXPECT_EQ(readOne(f, 1), recordOf('a'));
  EXPECT_EQ(readOne(f, 2), recordOf('b'));

  // Another node appends a record and changes record 1 in place.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_EQ(::write(fd, recordOf('c').data(), 256), 256);
  ::close(fd);
  fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_EQ(::pwrite(fd, recordOf('z').data(), 256, 12), 256);
  ::close(fd);
  EXPECT_EQ(readOne(f, 3), recordOf('c'));  // beyond what the cache held: read afresh

  // Our own write drops the cache.
  hostdata::writeAt(f, recordOf('w').data(), 12 + 256, 256);
  EXPECT_EQ(readOne(f, 2), recordOf('w'));
  EXPECT_EQ(readOne(f, 1), recordOf('z'));

  hostdata::closeShared(f);
  ASSERT_TRUE(hostdata::openShared(f));
  EXPECT_EQ(readOne(f, 1), recordOf('z'));
  hostdata::closeShared(f);
}

// A damaged header may claim records of up to 65,535 bytes: the cache of
// such a file stays small, and records still read right.
TEST(RecordCache, HugeRecordSizesKeepTheCacheSmall) {
  testsupport::TempDir dir;
  for (uint16_t size : {uint16_t(300), uint16_t(9000), uint16_t(16384), uint16_t(16385), uint16_t(65535)}) {
    std::string path = dir.path + "HUGE" + std::to_string(size) + ".SL2";
    std::string records;
    for (char fill : {'p', 'q', 'r'}) records += std::string(size, fill);
    testsupport::writeFile(path, header(12, size) + records);
    hostdata::SharedFile f;
    f.path = path;
    ASSERT_TRUE(hostdata::openShared(f)) << size;
    for (int32_t n : {3, 1, 2}) {
      std::string out(size, '\0');
      hostdata::readRecord(f, n, out.data());
      EXPECT_EQ(out, std::string(size, static_cast<char>('p' + n - 1))) << size << " record " << n;
    }
    EXPECT_LE(f.cache.size(), size_t(1) << 20) << size;
    hostdata::closeShared(f);
  }
}

// A file held whole and one larger than the cache's budget read the same
// records in a scattered order, the larger one with the cache within its
// budget.
TEST(RecordCache, SmallAndLargeFilesReadRightInAnyOrder) {
  testsupport::TempDir dir;
  for (int32_t records : {100, 30000}) {
    std::string path = dir.path + "AREA" + std::to_string(records) + ".SL2";
    std::string image = header(12);
    for (int32_t n = 1; n <= records; ++n) {
      std::string r(256, static_cast<char>('a' + n % 26));
      writeLe32(reinterpret_cast<uint8_t*>(r.data()), static_cast<uint32_t>(n));
      image += r;
    }
    testsupport::writeFile(path, image);
    hostdata::SharedFile f;
    f.path = path;
    ASSERT_TRUE(hostdata::openShared(f)) << records;
    EXPECT_EQ(hostdata::recordsHeldWhole(f), records == 100);
    for (int32_t i = 0; i < 3 * records; ++i) {
      const int32_t n = static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % records) + 1;
      const std::string got = readOne(f, n);
      ASSERT_EQ(readLe32s(reinterpret_cast<const uint8_t*>(got.data())), n) << records;
      ASSERT_EQ(got.substr(4), std::string(252, static_cast<char>('a' + n % 26))) << records << " record " << n;
    }
    EXPECT_LE(f.cache.size(), size_t(6) << 20) << records;
    hostdata::closeShared(f);
  }
}

}  // namespace
