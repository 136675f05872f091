// Record files whose shared header puts record 1 before byte 12 (inputs
// found by fuzzing). Such a data offset overlays the records on the header
// itself; a negative one made the record count reach two thousand million,
// so the walk of a 24-byte FILEDIR.SL2 sized a 240 MB bitmap before its
// first read failed. The file is refused at open like a zero record size.
#include <gtest/gtest.h>

#include <string>

#include "hostdata/areadb.h"
#include "hostdata/fileareas.h"
#include "hostdata/hostconfig.h"
#include "hostdata/multitasker.h"
#include "hostdata/sharedfile.h"
#include "platform/exit.h"
#include "platform/messages.h"
#include "store/pstring.h"
#include "support/tempdir.h"
#include "support/exit_code.h"

namespace {

void noPause(int) {}

// A shared header followed by `rest` (owner header and records).
std::string recordFile(uint16_t recordSize, int32_t dataOffset, const std::string& rest) {
  uint8_t h[12] = {};
  writeLe16(h, 10);
  writeLe16(h + 2, recordSize);
  writeLe32(h + 4, static_cast<uint32_t>(dataOffset));
  return std::string(reinterpret_cast<const char*>(h), sizeof h) + rest;
}

struct DamagedHeader : ::testing::Test {
  testsupport::TempDir dir;
  void SetUp() override {
    hostdata::pauseHook = noPause;
    hostdata::sharedLayer.multiNode = false;
    platform::setMessageCapture(true);
  }
  void TearDown() override {
    platform::runStopHandlers();
    hostdata::freeAreaList();
    hostdata::pauseHook = nullptr;
    platform::takeCapturedMessages();
    platform::setMessageCapture(false);
  }
};

TEST_F(DamagedHeader, OpenRefusesRecordsBeforeTheOwnerHeader) {
  struct Case {
    const char* what;
    int32_t dataOffset;
    bool opens;
  };
  const Case cases[] = {
      {"negative", -2013241248, false},
      {"most negative", INT32_MIN, false},
      {"zero", 0, false},
      {"inside the shared header", 11, false},
      {"no owner header", 12, true},
      {"owner header of 4", 16, true},
  };
  for (const Case& c : cases) {
    hostdata::SharedFile f;
    f.path = dir.path + "X.SL2";
    testsupport::writeFile(f.path, recordFile(1, c.dataOffset, std::string(12, '\0')));
    EXPECT_EQ(hostdata::openShared(f), c.opens) << c.what;
    EXPECT_EQ(f.isOpen, c.opens) << c.what;
    hostdata::closeShared(f);
  }
}

// The fuzzer's input, byte for byte: record size 1, data offset
// 0x88006060, root record 155647.
// Without an area list there is no listing to make: the run stops.
TEST_F(DamagedHeader, FileDirWithNegativeDataOffsetStopsTheRun) {
  const std::string bytes("\xf6\xf5\x01\x00\x60\x60\x00\x88\x6d\x60\xff\xff"
                          "\xff\x5f\x02\x00\x2f\x00\xfb\x00\x00\x00\x0a\x02",
                          24);
  testsupport::writeFile(dir.path + "FILEDIR.SL2", bytes);
  hostdata::hostConfig.dataPath = dir.path;
  for (bool multiNode : {false, true}) {
    hostdata::sharedLayer.multiNode = multiNode;
    EXPECT_EQ(testsupport::exitCodeOf([] { hostdata::readAreas(); }), 2) << "multiNode " << multiNode;
    EXPECT_TRUE(hostdata::areaList.empty());
    EXPECT_EQ(platform::takeCapturedMessages(), "READ Error 100 on file " + dir.path + "FILEDIR.SL2\n  " + dir.path + "FILEDIR.SL2: its header is damaged\n");
  }
  hostdata::hostConfig.dataPath.clear();
}

TEST_F(DamagedHeader, AreaDatabaseWithNegativeDataOffsetIsNotOpened) {
  hostdata::FileArea area;
  area.name = "BAD";
  area.dbPath = dir.path;
  hostdata::areaList.assign(1, area);
  uint8_t root[4];
  writeLe32(root, 155647);
  testsupport::writeFile(dir.path + "BAD.SL2", recordFile(1, -2013241248, std::string(reinterpret_cast<char*>(root), 4) +
                                                                               std::string(252, '\0')));
  hostdata::AreaDatabase areaDb;
  EXPECT_FALSE(hostdata::openAreaDatabase(areaDb, hostdata::areaList, "BAD"));
}

}  // namespace
