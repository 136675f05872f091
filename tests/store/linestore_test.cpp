/*
 * Checks that the stores give back a listing complete and in order, whether it fits in memory or
 * partly goes to a spill file. The first three tests fill the area stores, append them to the
 * listing store and compare what assemble() writes with the expected bytes. The last one fakes the
 * amount of free memory and checks the messages and the exit code.
 */
#include <gtest/gtest.h>

#include "platform/exit.h"
#include "platform/messages.h"
#include "platform/services.h"
#include "store/linestore.h"
#include "support/tempdir.h"
#include "support/exit_code.h"

namespace {

// Members are destroyed in reverse order, so cwd restores the old working directory before dir
// deletes the folder.
struct LineStoreTest : ::testing::Test {
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::ScopedCwd> cwd;
  store::StoreState stores;
  void SetUp() override {
    // From here on, a file created under a relative name lands in dir.
    cwd = std::make_unique<testsupport::ScopedCwd>(dir.path);
    store::allocateStores(stores);
  }
  void TearDown() override {
    store::freeStores(stores);
    platform::resetServices();
  }
  // Writes the listing as the output step does: spill file, then memory.
  std::string assemble() {
    store::TextWriter out;
    store::memoryTextWrite(out, "mem");
    // The spill file holds the older text, so copying it after the listing store would put the end
    // of the listing first.
    if (stores.spillUsed) store::copySpillFile(stores, out);
    store::writeStoreTo(stores.listingStore, out);
    store::closeTextWrite(out);
    return out.memory;
  }
};

TEST_F(LineStoreTest, SmallBodyStaysInMemory) {
  store::appendLine(stores.areaFilesStore, "one");
  store::appendStore(stores, stores.areaFilesStore);
  store::appendLine(stores.areaHeaderStore, "two");
  store::appendStore(stores, stores.areaHeaderStore);
  // 5 + a boundary + 5 + a boundary, as the display has always counted it;
  // the boundaries are beside the text, not in it.
  EXPECT_EQ(store::storeCount(stores.listingStore), 12);
  EXPECT_EQ(stores.listingStore.bytes, "one\r\ntwo\r\n");
  // Appending empties the source store, which lets the next area reuse it.
  EXPECT_EQ(store::storeCount(stores.areaFilesStore), 0);
  EXPECT_FALSE(stores.spillUsed);
  EXPECT_EQ(testsupport::namesStartingWith(dir.path, "DAZOZU.TMP"), std::vector<std::string>{});
  EXPECT_EQ(assemble(), "one\r\ntwo\r\n");
}

TEST_F(LineStoreTest, LargeBodyComesOutInOrderThroughSpill) {
  std::string expected;
  for (int area = 0; area < 45; ++area) {
    std::string header = "== area " + std::to_string(area) + " ==";
    store::appendLine(stores.areaHeaderStore, header);
    expected += header + "\r\n";
    for (int line = 0; line < 60; ++line) {
      std::string text = "area " + std::to_string(area) + " line " + std::to_string(line) + std::string(60, '.');
      store::appendLine(stores.areaFilesStore, text);
      expected += text + "\r\n";
    }
    store::appendStore(stores, stores.areaHeaderStore);
    store::appendStore(stores, stores.areaFilesStore);
  }
  // The shortest file line has 13 + 60 + 2 = 75 bytes, and 45 x 60 of them give at least 202500,
  // enough to force a spill.
  ASSERT_GT(expected.size(), 200000u);
  EXPECT_TRUE(stores.spillUsed);
  EXPECT_LE(store::storeCount(stores.listingStore), store::kBigStoreLimit);
  EXPECT_EQ(assemble(), expected);
}

TEST_F(LineStoreTest, OneAreaAboveTheLimitKeepsEveryByteInOrder) {
  std::string expected = "before\r\nheader\r\n";
  store::appendLine(stores.areaHeaderStore, "before");
  store::appendStore(stores, stores.areaHeaderStore);
  store::appendLine(stores.areaHeaderStore, "header");
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "file line " + std::to_string(i) + std::string(50, 'x') + "\r\n";
  // One append of 196890 bytes, while "header" still waits in its own store; the two appends below
  // decide their order.
  store::appendText(stores.areaFilesStore, big);
  expected += big + "after\r\n";
  store::appendStore(stores, stores.areaHeaderStore);
  store::appendStore(stores, stores.areaFilesStore);
  store::appendLine(stores.areaHeaderStore, "after");
  store::appendStore(stores, stores.areaHeaderStore);
  EXPECT_EQ(assemble(), expected);
}

int64_t free60000() { return 60000; }
int64_t free30000() { return 30000; }

TEST_F(LineStoreTest, ShortfallMessagesAndExit203) {
  platform::services.largestFreeBlock = free60000;
  platform::setMessageCapture(true);
  // A separate state, because SetUp has already allocated the fixture's own.
  store::StoreState other;
  EXPECT_EQ(testsupport::exitCodeOf([&other] { store::allocateStores(other); }), 203);
  std::string msg = platform::takeCapturedMessages();
  EXPECT_NE(msg.find("Quillory requires 98.07k more memory to run."), std::string::npos) << msg;
  EXPECT_NE(msg.find("Halting with error code 203"), std::string::npos);

  platform::services.largestFreeBlock = free30000;
  EXPECT_EQ(testsupport::exitCodeOf([] { store::checkWrapBufferMemory(); }), 203);
  msg = platform::takeCapturedMessages();
  EXPECT_NE(msg.find("Error!!"), std::string::npos);
  EXPECT_NE(msg.find("Quillory requires 0.40k more memory to include extended descriptions."), std::string::npos) << msg;
  EXPECT_NE(msg.find("descriptions with the -1,/1 command line parameter."), std::string::npos);
  // The checks above are all EXPECT, so a mismatch still reaches this line and capture does not
  // stay on for later tests.
  platform::setMessageCapture(false);
}

}  // namespace
