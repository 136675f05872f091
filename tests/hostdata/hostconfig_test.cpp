/*
 * Checks how CONFIG.SL2 and NODES.SL2 are found, accepted and opened, and what the read leaves in
 * the global hostConfig, sharedLayer and timeSlice. A test builds an image with configBytes,
 * writes it into the scratch directory, may set the current directory and VUZIZ to steer the
 * search, then calls readHostConfig or startHostData. Open handles are judged by fd, and results
 * by the global state, the file sizes and the captured messages. The state outlives a single read,
 * so tests that loop over cases call initHostConfig first in each round and closeHostFiles before
 * the next.
 */
#include "hostdata/host_fixture.h"
#include "platform/tempfiles.h"

using namespace hostdata;
using namespace hosttest;

namespace {

struct ConfigFields {
  int16_t nodeCount = 1;
  int16_t version = 200;
  std::string dataPath;
  uint8_t pauseMethod = 0;
};

Bytes configBytes(const ConfigFields& c, size_t size = kHostConfigSize) {
  Bytes b(size, 0);
  // The pattern changes from byte to byte, so comparing the record with the file shows a shift or
  // a gap that zeros would hide.
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7);  // opaque bytes
  // Below 2200 bytes only the pattern is returned. That covers the empty file, where the fields
  // below would lie outside the buffer, while 6857 and 6859 bytes still get theirs.
  if (size < 2200) return b;
  put16(b, 59, static_cast<uint16_t>(c.nodeCount));
  put16(b, 61, static_cast<uint16_t>(c.version));
  putPString(b, 155, c.dataPath);
  b[816] = c.pauseMethod;
  return b;
}

class HostConfigTest : public HostTest {
 protected:
  void makeDir(const std::string& name) { std::filesystem::create_directories(path(name)); }
  int64_t sizeOf(const std::string& name) { return static_cast<int64_t>(std::filesystem::file_size(path(name))); }
};

// The second config in VUZIZ's directory is a decoy with 9 nodes and pause method 0, so the values
// 1 and 2 below can only come from the current directory.
TEST_F(HostConfigTest, FoundInTheCurrentDirectoryWithoutLookingAtVuziz) {
  writeFile(path("CONFIG.SL2"), configBytes({1, 200, "", 2}));
  writeFile(path("NODES.SL2"), Bytes(256, 0));
  makeDir("other");
  writeFile(path("other/CONFIG.SL2"), configBytes({9, 200, "", 0}));
  ::setenv("VUZIZ", path("other").c_str(), 1);

  ASSERT_TRUE(readHostConfig());
  EXPECT_EQ(hostConfig.configDir, "");
  EXPECT_EQ(hostConfig.nodeCount, 1);
  EXPECT_EQ(hostConfig.configVersion, 200);
  EXPECT_FALSE(sharedLayer.multiNode);
  EXPECT_EQ(timeSlice.pauseMethod, 2);
  EXPECT_TRUE(hostConfig.configOpen);
  EXPECT_TRUE(hostConfig.nodesOpen);
  EXPECT_GE(hostConfig.configFile.fd, 0);
  EXPECT_GE(hostConfig.nodeFile.fd, 0);
  EXPECT_EQ(Bytes(hostConfig.record, hostConfig.record + kHostConfigSize), readFile(path("CONFIG.SL2")));
  closeHostFiles();
  EXPECT_LT(hostConfig.configFile.fd, 0);
  EXPECT_LT(hostConfig.nodeFile.fd, 0);
  closeHostFiles();  // a second close is harmless
}

TEST_F(HostConfigTest, FoundThroughVuzizGivenWithoutSeparator) {
  makeDir("host");
  makeDir("work");
  writeFile(path("host/CONFIG.SL2"), configBytes({2, 250, "", 0}));
  writeFile(path("host/NODES.SL2"), Bytes(3 * 128, 0));
  std::filesystem::current_path(path("work"));
  ::setenv("VUZIZ", path("host").c_str(), 1);

  ASSERT_TRUE(readHostConfig());
  EXPECT_EQ(hostConfig.configDir, path("host") + "/");
  EXPECT_TRUE(sharedLayer.multiNode);
  // dataPath is empty, so NODES.SL2 was not in the current directory and
  // the one beside CONFIG.SL2 was used.
  EXPECT_EQ(hostConfig.nodeFile.path, path("host") + "/NODES.SL2");
  EXPECT_FALSE(std::filesystem::exists(path("work/NODES.SL2")));
}

// Both names on disk differ in case from the ones asked for, so the lookup has to ignore case as
// DOS does. hostConfig keeps the DOS text, with only a slash added. NODES.SL2 grows from one
// record to (3 + 1) * 128 = 512 bytes, which shows that the mapped file was opened.
TEST_F(HostConfigTest, VuzizAsADosPathOnAMappedDrive) {
  makeDir("drive_c/bbs/data");
  writeFile(path("drive_c/bbs/config.sl2"), configBytes({3, 200, "C:\\BBS\\DATA\\", 1}));
  writeFile(path("drive_c/bbs/data/Nodes.Sl2"), Bytes(128, 0));
  ::setenv("QUILLORY_DRIVES", ("C=" + path("drive_c")).c_str(), 1);
  ::setenv("VUZIZ", "C:\\BBS", 1);
  makeDir("work");
  std::filesystem::current_path(path("work"));

  ASSERT_TRUE(readHostConfig());
  EXPECT_EQ(hostConfig.configDir, "C:\\BBS/");
  EXPECT_EQ(hostConfig.dataPath, "C:\\BBS\\DATA\\");
  EXPECT_EQ(sizeOf("drive_c/bbs/data/Nodes.Sl2"), 4 * 128);
  EXPECT_EQ(messages(), "");
}

// A name ending in a colon stays as it is: on DOS, C: means the drive's current directory, while a
// separator after it would mean the root.
TEST_F(HostConfigTest, VuzizAsABareDriveGetsNoSeparator) {
  makeDir("drive_c");
  writeFile(path("drive_c/CONFIG.SL2"), configBytes({1, 200, "", 0}));
  writeFile(path("drive_c/NODES.SL2"), Bytes(256, 0));
  ::setenv("QUILLORY_DRIVES", ("C=" + path("drive_c")).c_str(), 1);
  ::setenv("VUZIZ", "C:", 1);
  makeDir("work");
  std::filesystem::current_path(path("work"));
  ASSERT_TRUE(readHostConfig());
  EXPECT_EQ(hostConfig.configDir, "C:");
}

TEST_F(HostConfigTest, MissingConfigHaltsWithCode37) {
  makeDir("empty");
  ::setenv("VUZIZ", path("empty").c_str(), 1);
  EXPECT_EQ(exitCodeOf([] { startHostData(); }), 37);
  // The fixed lines, and between them where the program looked.
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(messages(), "Could not open CONFIG.SL2!  Halting.\n  CONFIG.SL2 was not found in the current directory " + cwd +
                            " nor in " + path("empty") + "/ (VUZIZ)\nError code = 37\n");
  ::unsetenv("VUZIZ");
  // Puts the state back to before the first search, so the second start looks again and reports
  // the other wording.
  initHostConfig();
  EXPECT_EQ(exitCodeOf([] { startHostData(); }), 37);
  EXPECT_FALSE(readHostConfig());  // a later call only reports failure
  EXPECT_EQ(messages(), "Could not open CONFIG.SL2!  Halting.\n  CONFIG.SL2 was not found in the current directory " + cwd +
                            " (VUZIZ is not set)\nError code = 37\n");
}

// configOpen stays true after this failure although the handle is closed, so the flag alone does
// not prove an open file; fd does.
TEST_F(HostConfigTest, MissingNodeFileFailsAndClosesTheConfig) {
  writeFile(path("CONFIG.SL2"), configBytes({1, 200, path("nowhere/"), 0}));
  EXPECT_FALSE(readHostConfig());
  EXPECT_TRUE(hostConfig.configOpen);
  EXPECT_LT(hostConfig.configFile.fd, 0);
  EXPECT_EQ(exitCodeOf([] { startHostData(); }), 37);
}

TEST_F(HostConfigTest, WrongSizeOrOldVersionIsAVersionMismatch) {
  struct Case {
    size_t size;
    int16_t version;
    int exitCode;     // -1: accepted
    const char* why;  // the second line's reason after the file's path
  } cases[] = {{6857, 200, 1, "6857 bytes, not the 6858 of the host version read"},
               {6859, 200, 1, "6859 bytes, not the 6858 of the host version read"},
               {0, 200, 1, "0 bytes, not the 6858 of the host version read"},
               {6858, 199, 1, "made by version 199 of the host; 200 or later is read"},
               {6858, -5, 1, "made by version -5 of the host; 200 or later is read"},
               {6858, 200, -1, ""}};
  writeFile(path("NODES.SL2"), Bytes(256, 0));
  for (const Case& c : cases) {
    initHostConfig();
    writeFile(path("CONFIG.SL2"), configBytes({1, c.version, "", 0}, c.size));
    EXPECT_EQ(exitCodeOf([] { readHostConfig(); }), c.exitCode) << c.size << " " << c.version;
    EXPECT_EQ(messages(), c.exitCode == 1 ? "Version mismatch -- Please run CONFIG program\n  " +
                                                platform::absoluteLinuxPath(path("CONFIG.SL2")) + ": " + c.why + "\n"
                                          : "");
    if (c.exitCode == 1) {
      EXPECT_LT(hostConfig.configFile.fd, 0) << "closed before the exit";
      // A file of the wrong size is not even opened.
      EXPECT_EQ(hostConfig.configOpen, c.size == 6858);
    }
    closeHostFiles();
  }
}

// The file must hold nodeCount + 1 records of 128 bytes: 4 nodes need 640, -1 needs none. A longer
// file is not cut, as 1024 bytes for 2 nodes show. With 3 nodes and 300 bytes, the two whole
// records stay and the 44 bytes after them give way to zeros up to 512.
TEST_F(HostConfigTest, NodeFileGetsARecordForEveryNode) {
  struct Case {
    int16_t nodeCount;
    size_t before;
    size_t after;
  } cases[] = {{4, 256, 640}, {1, 256, 256}, {2, 1024, 1024}, {0, 0, 128}, {3, 300, 512}, {-1, 0, 0}};
  for (const Case& c : cases) {
    initHostConfig();
    writeFile(path("CONFIG.SL2"), configBytes({c.nodeCount, 200, "", 0}));
    Bytes nodes(c.before, 0x11);
    writeFile(path("NODES.SL2"), nodes);
    ASSERT_TRUE(readHostConfig()) << c.nodeCount;
    closeHostFiles();
    Bytes now = readFile(path("NODES.SL2"));
    ASSERT_EQ(now.size(), c.after) << c.nodeCount << " " << c.before;
    // Whole records already there are kept; the new ones are zero.
    size_t kept = c.after == c.before ? c.before : c.before / 128 * 128;
    for (size_t i = 0; i < now.size(); ++i) ASSERT_EQ(now[i], i < kept ? 0x11 : 0) << i;
  }
}

// Both files start with one record, so the one that grew to 3 * 128 = 384 bytes is the one that
// was opened.
TEST_F(HostConfigTest, NodeFileUnderDataPathWinsOverTheOneBesideTheConfig) {
  makeDir("data");
  writeFile(path("CONFIG.SL2"), configBytes({2, 200, path("data") + "/", 0}));
  writeFile(path("NODES.SL2"), Bytes(128, 0));
  writeFile(path("data/NODES.SL2"), Bytes(128, 0));
  ASSERT_TRUE(readHostConfig());
  closeHostFiles();
  EXPECT_EQ(sizeOf("data/NODES.SL2"), 3 * 128);
  EXPECT_EQ(sizeOf("NODES.SL2"), 128);
}

TEST_F(HostConfigTest, MultiNodeFromTheNodeCount) {
  // An empty file is enough, since the read extends it, but it must exist: a missing one fails the
  // read.
  writeFile(path("NODES.SL2"), Bytes(0));
  for (int16_t n : {-3, 0, 1, 2, 250}) {
    initHostConfig();
    writeFile(path("CONFIG.SL2"), configBytes({n, 200, "", 0}));
    ASSERT_TRUE(readHostConfig());
    EXPECT_EQ(sharedLayer.multiNode, n > 1) << n;
    closeHostFiles();
  }
}

// Entry 2 is packed from two bytes, foreground at 2148 and background at 2149; the others are
// single bytes. Bytes 2150 and 2153 belong to no entry and keep the pattern values 202 and 223, so
// a read that strayed onto them would show.
TEST_F(HostConfigTest, StartUpLoadsTheColoursAndClosesTheFiles) {
  Bytes b = configBytes({1, 200, "", 0});
  b[2147] = 0x1F;
  b[2148] = 14;  // colour 2: yellow on
  b[2149] = 9;   // light blue: 9 * 16 + 14 = 158, the blink bit dropped gives 30
  b[2151] = 0x30;
  b[2152] = 0x4E;
  b[2154] = 0x07;
  b[2155] = 0x70;
  b[2156] = 0x8C;  // kept as stored
  b[2157] = 0x02;
  writeFile(path("CONFIG.SL2"), b);
  writeFile(path("NODES.SL2"), Bytes(256, 0));
  startHostData();
  const uint8_t expected[8] = {0x1F, 30, 0x30, 0x4E, 0x07, 0x70, 0x8C, 0x02};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(hostConfig.hostColours[i], expected[i]) << "entry " << i + 1;
  // The one read of the run keeps the files open for the run.
  EXPECT_GE(hostConfig.configFile.fd, 0);
  EXPECT_GE(hostConfig.nodeFile.fd, 0);
  closeHostFiles();

  b[2149] = 3;  // 3 * 16 + 14 = 62 stays
  writeFile(path("CONFIG.SL2"), b);
  startHostData();
  EXPECT_EQ(hostConfig.hostColours[1], 62);
}

// The current directory has no config and VUZIZ is gone by the second read, so only the directory
// remembered from the first can lead to the file.
TEST_F(HostConfigTest, LaterReadLooksInTheDirectoryFoundFirst) {
  makeDir("host");
  makeDir("work");
  writeFile(path("host/CONFIG.SL2"), configBytes({1, 200, "", 0}));
  writeFile(path("host/NODES.SL2"), Bytes(256, 0));
  std::filesystem::current_path(path("work"));
  ::setenv("VUZIZ", path("host").c_str(), 1);
  startHostData();
  ::unsetenv("VUZIZ");
  ASSERT_TRUE(readHostConfig());
  EXPECT_EQ(hostConfig.configDir, path("host") + "/");
  EXPECT_TRUE(hostConfig.configFile.fd >= 0 && hostConfig.nodeFile.fd >= 0);
}

// SetUp clears the stop handlers before it starts the host-data state, so the handler run here was
// registered after that, by the set-up or by the read.
TEST_F(HostConfigTest, StopHandlerClosesTheHostFiles) {
  writeFile(path("CONFIG.SL2"), configBytes({1, 200, "", 0}));
  writeFile(path("NODES.SL2"), Bytes(256, 0));
  ASSERT_TRUE(readHostConfig());
  platform::runStopHandlers();
  EXPECT_LT(hostConfig.configFile.fd, 0);
  EXPECT_LT(hostConfig.nodeFile.fd, 0);
}

}  // namespace
