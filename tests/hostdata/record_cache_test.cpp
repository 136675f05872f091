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

std::string header(int32_t dataOffset) {
  uint8_t h[12] = {};
  writeLe16(h, 10);
  writeLe16(h + 2, 256);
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

}  // namespace
