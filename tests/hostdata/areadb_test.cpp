#include <fcntl.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "hostdata/host_fixture.h"

using namespace hostdata;
using namespace hosttest;

namespace {

std::string bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s.push_back(static_cast<char>(c));
  return s;
}

TEST(DecodeEdfLine, EveryFormOfTheStoredLine) {
  struct Case {
    const char* what;
    std::string stored;
    std::string decoded;
  } cases[] = {
      {"flags 6: high-bit space and digram", bytes({6, 4, 225, 't'}), "he at"},
      {"run of five", bytes({1, 5, '-'}), "-----"},
      {"run count 0 means 13", bytes({1, 0, '='}), std::string(13, '=')},
      {"7 is no flags byte: only runs", bytes({7, 'a', 1, 3, 'x', 4}), bytes({7, 'a', 'x', 'x', 'x', 4})},
      {"no flags keeps high bytes", bytes({'a', 225}), bytes({'a', 225})},
      {"flags 2: spaces only", bytes({2, 225, 4}), bytes({' ', 'a', 4})},
      {"flags 3 includes 2", bytes({3, 0xC2}), " B"},
      {"flags 4: digrams only", bytes({4, 225, 3, 28}), bytes({225}) + "ththe"},
      {"flags 5 includes 4", bytes({5, 29, 30, 31}), "youanding"},
      {"every digram", bytes({4, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27,
                              28, 29, 30, 31}),
       "thheinesreanteerortoleCRseouatisndilencoedtiittheyouanding"},
      {"13 and 26 stand for themselves", bytes({4, 13, 'x', 26}), bytes({13, 'x', 26})},
      {"0, 2 and a lone run mark pass the digram step", bytes({4, 'a', 0, 2, 1, 'b'}), bytes({'a', 0, 2, 1, 'b'})},
      {"runs come before digrams", bytes({4, 1, 3, 4}), "hehehe"},
      {"high-bit spaces come before runs", bytes({2, 1, 2, 0xAD}), "  -"},
      {"a high-bit 129 makes a run mark", bytes({2, 0x81, 3, 'x'}), " xxx"},
      {"a high-bit 129 makes a run mark before digrams", bytes({6, 'a', 0x81, 2, 4}), "a hehe"},
      {"a run of run marks ends", bytes({1, 3, 1}), bytes({1})},
      {"run mark with one character after it", bytes({'x', 1, 5}), bytes({'x', 1, 5})},
      {"two runs", bytes({1, 2, 'a', '.', 1, 3, 'b'}), "aa.bbb"},
      {"empty", "", ""},
      {"flags byte alone", bytes({6}), ""},
      {"one byte after the flags", bytes({6, 28}), "the"},
      {"an odd length", bytes({2, 'a', 0xE2, 'c'}), "a bc"},
      {"a run mark first", bytes({6, 1, 3, 'x', 'y'}), "xxxy"},
      {"a run mark second", bytes({6, 'a', 1, 3, 'x'}), "axxx"},
      {"a run mark third", bytes({6, 'a', 'b', 1, 2, 'x'}), "abxx"},
      {"a run mark last", bytes({6, 'a', 'b', 1}), bytes({'a', 'b', 1})},
  };
  for (const Case& c : cases) {
    std::string line = c.stored;
    decodeEdfLine(line);
    EXPECT_EQ(line, c.decoded) << c.what;
  }
}

TEST(DecodeEdfLine, LinesStayWithin255Characters) {
  std::string spaced = bytes({2}) + std::string(200, static_cast<char>(0xE1));
  decodeEdfLine(spaced);
  EXPECT_EQ(spaced.size(), 255u);
  EXPECT_EQ(spaced.substr(0, 4), " a a");

  std::string digrams = bytes({4}) + std::string(200, static_cast<char>(28));
  decodeEdfLine(digrams);
  EXPECT_EQ(digrams.size(), 255u);
  EXPECT_EQ(digrams.substr(252), "the");

  // A run is cut to what fits: 250 + 3 characters leave room for 2 copies.
  std::string run = std::string(250, 'a') + bytes({1, 10, '-'});
  decodeEdfLine(run);
  EXPECT_EQ(run, std::string(250, 'a') + "--");

  std::string full = std::string(252, 'a') + bytes({1, 10, '-'});
  decodeEdfLine(full);
  EXPECT_EQ(full, std::string(252, 'a'));
}

class AreaDbTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    FileArea a;
    a.name = "GAMES";
    a.dbPath = dir_ + "/";
    a.title = "Old title";
    areaList = {a};
    readCounts = 0;
    readPath = path("GAMES.SL2");
  }

  void writeArea(const Bytes& owner, const std::vector<Bytes>& records, uint16_t recordSize = 256) {
    writeFile(path("GAMES.SL2"), sharedImage(recordSize, owner, records));
  }
  void writeEdf(const std::vector<Bytes>& records) {
    writeFile(path("GAMES.EDF"), sharedImage(256, Bytes(128, 0), records));
  }

  // The listing's walks: the area's files in name order (from the tree's
  // root) or date order (from the chain's first), each entry read as the
  // listing reads it.
  template <typename Visit>
  void walkNameOrder(AreaDatabase& db, int32_t root, const Visit& visit) {
    listNameOrder(db, root);
    visitListed(db, visit);
  }
  template <typename Visit>
  void walkDateOrder(AreaDatabase& db, int32_t first, const Visit& visit) {
    listDateOrder(db, first);
    visitListed(db, visit);
  }
  template <typename Visit>
  void visitListed(AreaDatabase& db, const Visit& visit) {
    FileEntry entry;
    for (size_t i = 0; i < db.order.listed.size(); ++i) {
      readListedEntry(db, i, entry);
      visit(entry);
    }
  }
  std::vector<std::string> nameWalk(int32_t root) {
    std::vector<std::string> names;
    walkNameOrder(areaDb, root, [&](FileEntry& e) { names.push_back(e.fileName); });
    return names;
  }
  std::vector<std::string> dateWalk(int32_t first) {
    std::vector<std::string> names;
    walkDateOrder(areaDb, first, [&](FileEntry& e) { names.push_back(e.fileName); });
    return names;
  }
  std::vector<std::string> description(int32_t n) {
    DescriptionLines lines;
    EXPECT_TRUE(readExtendedDescription(areaDb, n, lines)) << n;
    std::vector<std::string> list;
    for (size_t i = 0; i < lines.count(); ++i) list.emplace_back(lines.line(i));
    return list;
  }

  static inline int readCounts = 0;
  static inline std::string readPath;
  static int countReads(platform::IoOp op, const char* p) {
    if (op == platform::IoOp::Read && readPath == p) ++readCounts;
    return 0;
  }
};

TEST_F(AreaDbTest, OpenReadsTheHeaderAndCreatesAMissingEdf) {
  Bytes owner = areaOwner(1, 1, 1, "Games and more", 40, 0x10);
  putPString(owner, 85, "C:\\FILES\\GAMES\\");
  put16(owner, 136, static_cast<uint16_t>(-12));
  put16(owner, 140, 15);
  writeArea(owner, {fileRecord("DOOM.ZIP")});
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  EXPECT_EQ(areaDb.name, "GAMES");
  EXPECT_EQ(areaDb.header.nameTreeRoot, 1);
  EXPECT_EQ(areaDb.header.fileCount, 1);
  EXPECT_EQ(areaDb.header.title, "Games and more");
  EXPECT_EQ(areaDb.header.filePath, "C:\\FILES\\GAMES\\");
  EXPECT_EQ(areaDb.header.freeKilobytes, -12);
  EXPECT_EQ(areaDb.header.costTenths, 15);
  EXPECT_EQ(areaList[0].title, "Games and more");
  EXPECT_EQ(areaList[0].accessLevel, 40);
  EXPECT_TRUE(areaList[0].attributes.has(4));

  EXPECT_TRUE(areaDb.edf.isOpen);
  Bytes edf = readFile(path("GAMES.EDF"));
  ASSERT_EQ(edf.size(), 140u);
  EXPECT_EQ(decodeSharedHeader(edf.data()).freeHead, 1);
  EXPECT_EQ(decodeSharedHeader(edf.data()).recordSize, 256);
  DescriptionLines lines;
  EXPECT_FALSE(readExtendedDescription(areaDb, 1, lines));
  EXPECT_EQ(messages(), "");
}

TEST_F(AreaDbTest, MissingOrBrokenSl2FailsTheOpen) {
  EXPECT_FALSE(openAreaDatabase(areaDb, areaList, "GAMES"));
  writeArea(areaOwner(0, 0), {});
  Bytes broken = readFile(path("GAMES.SL2"));
  put16(broken, 2, 0);  // record size 0
  writeFile(path("GAMES.SL2"), broken);
  EXPECT_FALSE(openAreaDatabase(areaDb, areaList, "GAMES"));
  EXPECT_FALSE(areaDb.sl2.isOpen);
  EXPECT_FALSE(std::filesystem::exists(path("GAMES.EDF")));
  EXPECT_EQ(messages(), "");
}

TEST_F(AreaDbTest, DamagedEdfIsKeptAndTheAreaHasNoDescriptions) {
  writeArea(areaOwner(1, 1), {fileRecord("A.ZIP", 0, 0, 0, 1)});
  Bytes edf = sharedImage(256, Bytes(128, 0), {edfRecord("text\r", 0)});
  put16(edf, 2, 0);
  writeFile(path("GAMES.EDF"), edf);
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  EXPECT_FALSE(areaDb.edf.isOpen);
  DescriptionLines lines;
  EXPECT_FALSE(readExtendedDescription(areaDb, 1, lines));
  EXPECT_EQ(readFile(path("GAMES.EDF")), edf);
  EXPECT_EQ(messages(), "Quillory: warning: area GAMES is listed without extended descriptions: " + path("GAMES.EDF") +
                            " (its header is damaged)\n");
}

// A file too short for its 12 header bytes (emptied by a crash, made with
// touch) is a damaged header like one of record size 0: an .SL2 fails the
// open, so the area is skipped with its warning; an .EDF leaves the area
// without descriptions. Neither ends the run.
TEST_F(AreaDbTest, FilesTooShortForTheirHeaderAreDamagedHeaders) {
  for (size_t size : {0u, 5u, 11u}) {
    SCOPED_TRACE(size);
    closeAreaDatabase(areaDb);
    std::filesystem::remove(path("GAMES.EDF"));
    writeFile(path("GAMES.SL2"), Bytes(size, 0x0a));
    int code = exitCodeOf([&] { EXPECT_FALSE(openAreaDatabase(areaDb, areaList, "GAMES")); });
    EXPECT_EQ(code, -1);  // returned, no exit
    EXPECT_EQ(areaDb.sl2.openError, platform::kDosReadPastEnd);
    EXPECT_FALSE(areaDb.sl2.isOpen);
    EXPECT_FALSE(std::filesystem::exists(path("GAMES.EDF")));
    EXPECT_EQ(messages(), "");

    writeArea(areaOwner(1, 1), {fileRecord("A.ZIP", 0, 0, 0, 1)});
    writeFile(path("GAMES.EDF"), Bytes(size, 0x0a));
    code = exitCodeOf([&] { EXPECT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES")); });
    EXPECT_EQ(code, -1);  // returned, no exit
    EXPECT_FALSE(areaDb.edf.isOpen);
    DescriptionLines lines;
    EXPECT_FALSE(readExtendedDescription(areaDb, 1, lines));
    EXPECT_EQ(nameWalk(1), (std::vector<std::string>{"A.ZIP"}));
    EXPECT_EQ(readFile(path("GAMES.EDF")), Bytes(size, 0x0a));
    EXPECT_EQ(messages(), "Quillory: warning: area GAMES is listed without extended descriptions: " +
                              path("GAMES.EDF") + " (its header is damaged)\n");
  }
}

TEST_F(AreaDbTest, EdfThatCannotBeCreatedMeansNoDescriptions) {
  writeArea(areaOwner(1, 1), {fileRecord("A.ZIP", 0, 0, 0, 1)});
  platform::services.injectIoError = [](platform::IoOp op, const char*) { return op == platform::IoOp::Create ? 5 : 0; };
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  EXPECT_FALSE(areaDb.edf.isOpen);
  DescriptionLines lines;
  EXPECT_FALSE(readExtendedDescription(areaDb, 1, lines));
  EXPECT_EQ(nameWalk(1), (std::vector<std::string>{"A.ZIP"}));
  EXPECT_EQ(messages(), "");
}

TEST_F(AreaDbTest, OpeningAnotherAreaClosesThePrevious) {
  FileArea other;
  other.name = "UTILS";
  other.dbPath = dir_ + "/";
  areaList.push_back(other);
  writeArea(areaOwner(0, 0, 0, "G"), {});
  writeFile(path("UTILS.SL2"), sharedImage(256, areaOwner(0, 0, 0, "U"), {}));
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  int firstFd = areaDb.sl2.file.fd;
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "UTILS"));
  EXPECT_EQ(areaDb.name, "UTILS");
  EXPECT_EQ(areaDb.header.title, "U");
  EXPECT_EQ(areaDb.sl2.file.fd, firstFd);  // the old descriptor was released first
  EXPECT_EQ(areaList[0].title, "G");
  EXPECT_EQ(areaList[1].title, "U");
  closeAreaDatabase(areaDb);
  EXPECT_FALSE(areaDb.sl2.isOpen);
  EXPECT_FALSE(areaDb.edf.isOpen);
}

// Whoever holds an open database and drops it closes its files: nothing of
// a walked area stays open after its owner (a listing pass) is gone.
TEST_F(AreaDbTest, DroppedDatabaseClosesItsFiles) {
  writeArea(areaOwner(0, 0, 0, "G"), {});
  int sl2Fd = -1;
  int edfFd = -1;
  {
    AreaDatabase db;
    ASSERT_TRUE(openAreaDatabase(db, areaList, "GAMES"));
    sl2Fd = db.sl2.file.fd;
    edfFd = db.edf.file.fd;
    ASSERT_GE(sl2Fd, 0);
    ASSERT_GE(edfFd, 0);
  }
  EXPECT_EQ(::fcntl(sl2Fd, F_GETFD), -1);
  EXPECT_EQ(::fcntl(edfFd, F_GETFD), -1);
}

TEST_F(AreaDbTest, WalkStartsAreReadAfresh) {
  writeArea(areaOwner(2, 3), {fileRecord("A"), fileRecord("B"), fileRecord("C")});
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  EXPECT_EQ(readNameTreeRoot(areaDb), 2);
  EXPECT_EQ(readDateChainFirst(areaDb), 3);
  Bytes b = readFile(path("GAMES.SL2"));
  put32(b, 12, 1);
  put32(b, 16, 2);
  writeFile(path("GAMES.SL2"), b);
  EXPECT_EQ(readNameTreeRoot(areaDb), 1);
  EXPECT_EQ(readDateChainFirst(areaDb), 2);
}

TEST_F(AreaDbTest, FileEntryFields) {
  Bytes r = fileRecord("DOOM.ZIP", 2, 3, 4, 5);
  putPString(r, 30, "The game");
  putPString(r, 71, "first extra line");
  putPString(r, 132, "second extra line");
  put32(r, 194, 1234);
  r[204] = 94;
  r[205] = 12;
  r[206] = 31;
  put32(r, 207, 77);
  r[212] = 1;
  r[214] = 1;
  writeArea(areaOwner(1, 1), {r}, 312);
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  FileEntry e;
  readFileEntry(areaDb, 1, e);
  EXPECT_EQ(e.leftRecord, 2);
  EXPECT_EQ(e.rightRecord, 3);
  EXPECT_EQ(e.nextByDate, 4);
  EXPECT_EQ(e.fileName, "DOOM.ZIP");
  EXPECT_EQ(e.description, "The game");
  EXPECT_EQ(e.extraLines[0], "first extra line");
  EXPECT_EQ(e.extraLines[1], "second extra line");
  EXPECT_EQ(e.sizeBlocks, 1234);
  EXPECT_EQ(e.fileDate[0], 94);
  EXPECT_EQ(e.fileDate[1], 12);
  EXPECT_EQ(e.fileDate[2], 31);
  EXPECT_EQ(e.downloads, 77);
  EXPECT_EQ(e.plusMarks[1], 1);
  EXPECT_EQ(e.starMark, 1);
  EXPECT_EQ(e.edfRecord, 5);
}

// The walk reads a small .SL2 once, in one block, whatever the tree's
// order: the records with a left subtree are not read again.
TEST_F(AreaDbTest, NameWalkIsInOrderAndReadsTheFileOnce) {
  // D(1) with left B(2) [left A(4), right C(5)] and right E(3).
  writeArea(areaOwner(1, 0), {fileRecord("D", 2, 3), fileRecord("B", 4, 5), fileRecord("E"), fileRecord("A"),
                              fileRecord("C")});
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  platform::services.injectIoError = countReads;
  EXPECT_EQ(nameWalk(1), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(readCounts, 1);
  EXPECT_EQ(nameWalk(0), std::vector<std::string>{});
}

TEST_F(AreaDbTest, DateWalkFollowsTheChain) {
  writeArea(areaOwner(0, 3), {fileRecord("A", 0, 0, 0), fileRecord("B", 0, 0, 1), fileRecord("C", 0, 0, 2)});
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  EXPECT_EQ(dateWalk(3), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(dateWalk(0), std::vector<std::string>{});
}

TEST_F(AreaDbTest, WalksThatLinkBackEndAtTheRepeatedRecord) {
  // Left links in a ring, a right link back to the root, a date chain that
  // closes on its second record.
  writeArea(areaOwner(1, 1), {fileRecord("C", 2, 0, 2), fileRecord("B", 3, 1, 3), fileRecord("A", 1, 2, 2)});
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  EXPECT_EQ(nameWalk(1), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(dateWalk(1), (std::vector<std::string>{"C", "B", "A"}));
  // A record that is its own child.
  writeArea(areaOwner(1, 1), {fileRecord("X", 1, 1, 1)});
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  EXPECT_EQ(nameWalk(1), (std::vector<std::string>{"X"}));
  EXPECT_EQ(dateWalk(1), (std::vector<std::string>{"X"}));
}

TEST_F(AreaDbTest, DegenerateTreeOfAHundredThousandRecordsWalks) {
  const int32_t n = 100000;
  // Record i has record i + 1 as its left child: a line as deep as the file.
  Bytes image = sharedImage(256, areaOwner(1, 1), {});
  image.resize(image.size() + static_cast<size_t>(n) * 256, 0);
  for (int32_t i = 1; i <= n; ++i) {
    uint8_t* r = image.data() + 268 + static_cast<size_t>(i - 1) * 256;
    writeLe32(r + 1, static_cast<uint32_t>(i < n ? i + 1 : 0));
    writeLe32(r + 13, static_cast<uint32_t>(i < n ? i + 1 : 0));
    writeLe32(r + 17 + 1, static_cast<uint32_t>(i));  // the name carries the number
    r[17] = 4;
  }
  writeFile(path("GAMES.SL2"), image);
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  int32_t expected = n;
  bool inOrder = true;
  walkNameOrder(areaDb, 1, [&](FileEntry& e) {
    inOrder = inOrder && readLe32s(reinterpret_cast<const uint8_t*>(e.fileName.data())) == expected;
    --expected;
  });
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(expected, 0);
  int32_t count = 0;
  walkDateOrder(areaDb, 1, [&](FileEntry&) { ++count; });
  EXPECT_EQ(count, n);
}

// The listing's order (one scan of the file, then the walk over the
// scanned links), damaged links included, whether the file is read through
// the cache or, larger than the cache holds whole, in windows of listed
// files read in the order of the file.
TEST_F(AreaDbTest, ListedOrderInNameAndDateOrder) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* what;
    Bytes owner;
    std::vector<Bytes> records;
    Names byName;
    Names byDate;
  };
  std::vector<Case> cases = {
      {"tree and chain",
       areaOwner(1, 3),
       {fileRecord("D", 2, 3, 0), fileRecord("B", 4, 5, 1), fileRecord("E", 0, 0, 2), fileRecord("A", 0, 0, 5),
        fileRecord("C", 0, 0, 4)},
       {"A", "B", "C", "D", "E"},
       {"E", "B", "D"}},
      {"links back",
       areaOwner(1, 1),
       {fileRecord("C", 2, 0, 2), fileRecord("B", 3, 1, 3), fileRecord("A", 1, 2, 2)},
       {"A", "B", "C"},
       {"C", "B", "A"}},
      {"its own child", areaOwner(1, 1), {fileRecord("X", 1, 1, 1)}, {"X"}, {"X"}},
      {"empty", areaOwner(0, 0), {}, {}, {}},
  };
  // Larger than the read cache holds whole: a line as deep as the file,
  // and a tree whose name order jumps about the file (record i holds name
  // i * 7919 modulo the count, and the tree lists the names in order).
  const int32_t n = 30000;
  Case deep{"deep", areaOwner(1, 1), {}, {}, {}};
  for (int32_t i = 1; i <= n; ++i) {
    deep.records.push_back(fileRecord("F" + std::to_string(i), i < n ? i + 1 : 0, 0, i < n ? i + 1 : 0));
    deep.byName.push_back("F" + std::to_string(n + 1 - i));
    deep.byDate.push_back("F" + std::to_string(i));
  }
  cases.push_back(deep);
  Case scattered{"scattered", Bytes{}, {}, {}, {}};
  {
    // Record of name k: the k-th in name order; a chain by name, each the
    // right child of the one before, and the date chain the other way.
    std::vector<int32_t> recordOfName(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) recordOfName[static_cast<size_t>((int64_t(i) * 7919) % n)] = i;
    std::vector<Bytes> records(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
      const int32_t r = recordOfName[static_cast<size_t>(k)];
      const int32_t next = k + 1 < n ? recordOfName[static_cast<size_t>(k + 1)] : 0;
      const int32_t before = k > 0 ? recordOfName[static_cast<size_t>(k - 1)] : 0;
      char name[16];
      std::snprintf(name, sizeof name, "N%05d", k);
      records[static_cast<size_t>(r - 1)] = fileRecord(name, 0, next, before);
      scattered.byName.push_back(name);
    }
    scattered.byDate.assign(scattered.byName.rbegin(), scattered.byName.rend());
    scattered.owner = areaOwner(recordOfName[0], recordOfName[static_cast<size_t>(n - 1)]);
    scattered.records = std::move(records);
  }
  cases.push_back(scattered);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeArea(c.owner, c.records);
    ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
    EXPECT_EQ(nameWalk(readNameTreeRoot(areaDb)), c.byName);
    EXPECT_EQ(dateWalk(readDateChainFirst(areaDb)), c.byDate);
    closeAreaDatabase(areaDb);
  }
}

// The scan in parts (threads reading the file at once) gives the listing
// exactly what the scan in one go gives: every record's links, size and
// date, the same order, and the same read cache, whether the cache holds
// the file whole or it is read in pieces; parts that were not read (they
// failed) are scanned afterwards by the walk's own thread.
TEST_F(AreaDbTest, ScanInPartsListsWhatOneScanLists) {
  // A random tree over 3,000 names, held in the cache whole, and a line of
  // 30,000 records, read in pieces.
  struct Case {
    const char* what;
    int32_t count;
    bool tree;
  } cases[] = {{"cached tree", 3000, true}, {"line read in pieces", 30000, false}};
  // Runners: every part on four threads at once; every part but each
  // third (as if those reads had failed); none at all.
  struct Runner {
    const char* what;
    hostdata::PartRunner runner;
  };
  const auto onThreads = [](void*, size_t count, void (*part)(void*, size_t), void* job) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (size_t k = next++; k < count; k = next++) part(job, k);
      });
    }
    for (std::thread& t : threads) t.join();
  };
  const auto someParts = [](void*, size_t count, void (*part)(void*, size_t), void* job) {
    for (size_t k = 0; k < count; ++k) {
      if (k % 3 != 1) part(job, k);
    }
  };
  const auto noParts = [](void*, size_t, void (*)(void*, size_t), void*) {};
  const Runner runners[] = {{"on threads", {onThreads, nullptr}},
                            {"some parts", {someParts, nullptr}},
                            {"no parts", {noParts, nullptr}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Bytes> records;
    std::vector<int32_t> left(static_cast<size_t>(c.count) + 1, 0), right(left);
    for (int32_t i = 1; i <= c.count; ++i) {
      // Names in no order of the records; sizes and dates from the number.
      const int32_t key = static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % c.count);
      if (c.tree && i > 1) {
        for (int32_t at = 1;;) {
          const int32_t atKey = static_cast<int32_t>((static_cast<int64_t>(at) * 7919) % c.count);
          std::vector<int32_t>& side = key < atKey ? left : right;
          if (side[static_cast<size_t>(at)] == 0) {
            side[static_cast<size_t>(at)] = i;
            break;
          }
          at = side[static_cast<size_t>(at)];
        }
      }
      Bytes r = fileRecord("F" + std::to_string(key), 0, 0, i < c.count ? i + 1 : 0);
      put32(r, 194, i * 3);
      r[204] = static_cast<uint8_t>(80 + i % 20);
      r[205] = static_cast<uint8_t>(1 + i % 12);
      r[206] = static_cast<uint8_t>(1 + i % 28);
      records.push_back(r);
    }
    for (int32_t i = 1; i <= c.count; ++i) {
      const size_t at = static_cast<size_t>(i);
      put32(records[at - 1], 1, c.tree ? left[at] : (i < c.count ? i + 1 : 0));
      put32(records[at - 1], 5, c.tree ? right[at] : 0);
    }
    writeArea(areaOwner(1, 1), records);
    ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
    listNameOrder(areaDb, 1);
    const std::vector<int32_t> byName = areaDb.order.listed;
    const std::vector<AreaOrder::Record> scanned = areaDb.order.byNumber;
    const bool cachedWhole = areaDb.sl2.cacheWhole;
    EXPECT_EQ(cachedWhole, c.tree);
    listDateOrder(areaDb, 1);
    const std::vector<int32_t> byDate = areaDb.order.listed;
    ASSERT_EQ(byName.size(), static_cast<size_t>(c.count));
    closeAreaDatabase(areaDb);
    for (const Runner& r : runners) {
      SCOPED_TRACE(r.what);
      ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
      listNameOrder(areaDb, 1, &r.runner);
      EXPECT_EQ(areaDb.order.listed, byName);
      ASSERT_EQ(areaDb.order.byNumber.size(), scanned.size());
      for (size_t n = 1; n < scanned.size(); ++n) {
        const AreaOrder::Record& a = areaDb.order.byNumber[n];
        const AreaOrder::Record& b = scanned[n];
        ASSERT_TRUE(a.left == b.left && a.right == b.right && a.nextByDate == b.nextByDate &&
                    a.sizeBlocks == b.sizeBlocks && std::memcmp(a.fileDate, b.fileDate, 3) == 0)
            << "record " << n;
      }
      // What the cache holds is what the file holds.
      FileEntry e;
      for (int32_t n : {1, c.count / 2, c.count}) {
        readFileEntry(areaDb, n, e);
        EXPECT_EQ(e.fileName, "F" + std::to_string((static_cast<int64_t>(n) * 7919) % c.count));
        EXPECT_EQ(e.sizeBlocks, n * 3);
      }
      listDateOrder(areaDb, 1, &r.runner);
      EXPECT_EQ(areaDb.order.listed, byDate);
      closeAreaDatabase(areaDb);
    }
  }
}

// A link past the file's end is waited for, then passed over with the
// walks' warning; a negative one is their READ error, before anything is
// listed.
TEST_F(AreaDbTest, ListedOrderPassesOverMissingRecordsAsTheWalksDo) {
  writeArea(areaOwner(1, 1), {fileRecord("A", 0, 9, 9)});
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  const std::string warning = "Quillory: warning: area GAMES is listed only as far as its database reaches: " +
                              path("GAMES.SL2") + " ends before record 9, which it links\n";
  pauseCalls = 0;
  listNameOrder(areaDb, 1);
  EXPECT_EQ(areaDb.order.listed, std::vector<int32_t>{1});
  EXPECT_EQ(pauseCalls, 121);
  EXPECT_EQ(messages(), warning);
  listDateOrder(areaDb, 1);
  EXPECT_EQ(areaDb.order.listed, std::vector<int32_t>{1});
  EXPECT_EQ(messages(), warning);
  writeArea(areaOwner(1, 1), {fileRecord("A", 7, 8), fileRecord("B", 0, 0)});
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  pauseCalls = 0;
  listNameOrder(areaDb, 1);
  EXPECT_EQ(pauseCalls, 121);
  EXPECT_NE(messages().find("ends before record 7"), std::string::npos);
  writeArea(areaOwner(1, 1), {fileRecord("A", -3, 0)});
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  EXPECT_EQ(exitCodeOf([&] { listNameOrder(areaDb, 1); }), 2);
  EXPECT_EQ(messages(), "READ Error 25 on file " + path("GAMES.SL2") + "\n  " + path("GAMES.SL2") +
                            ": seek error (no such record)\n");
}

// A link past the file's end may name a record that another node is still
// appending: it is waited for with the pauses of a refused access, then
// passed over, and the area is named in a warning; the walk goes on with
// what the file holds.
TEST_F(AreaDbTest, RecordPastTheEndIsWaitedForThenPassedOver) {
  writeArea(areaOwner(1, 1), {fileRecord("A", 0, 9, 9)});
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  const std::string warning = "Quillory: warning: area GAMES is listed only as far as its database reaches: " +
                              path("GAMES.SL2") + " ends before record 9, which it links\n";
  std::vector<std::string> names;
  pauseCalls = 0;
  walkNameOrder(areaDb, 1, [&](FileEntry& e) { names.push_back(e.fileName); });
  EXPECT_EQ(names, (std::vector<std::string>{"A"}));
  EXPECT_EQ(pauseCalls, 121);
  EXPECT_EQ(messages(), warning);
  names.clear();
  walkDateOrder(areaDb, 1, [&](FileEntry& e) { names.push_back(e.fileName); });
  EXPECT_EQ(names, (std::vector<std::string>{"A"}));
  EXPECT_EQ(messages(), warning);
  // Once one record stayed missing, the others of that walk are not waited
  // for again: a damaged tree costs one wait.
  writeArea(areaOwner(1, 1), {fileRecord("A", 7, 8), fileRecord("B", 0, 0)});
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  pauseCalls = 0;
  walkNameOrder(areaDb, 1, [](FileEntry&) {});
  EXPECT_EQ(pauseCalls, 121);
  EXPECT_NE(messages().find("ends before record 7"), std::string::npos);
  // A negative link is no record at all: a READ error.
  writeArea(areaOwner(1, 1), {fileRecord("A", -3, 0)});
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  EXPECT_EQ(exitCodeOf([&] { walkNameOrder(areaDb, 1, [](FileEntry&) {}); }), 2);
  EXPECT_EQ(messages(), "READ Error 25 on file " + path("GAMES.SL2") + "\n  " + path("GAMES.SL2") + ": seek error (no such record)\n");
}

TEST_F(AreaDbTest, WalkingAClosedDatabaseIsAReadError) {
  EXPECT_EQ(nameWalk(0), std::vector<std::string>{});
  EXPECT_EQ(exitCodeOf([&] { nameWalk(1); }), 2);
  EXPECT_EQ(messages(), "READ Error 103 on file \n");
}

TEST_F(AreaDbTest, ShortOwnerHeaderIsAReadError) {
  writeFile(path("GAMES.SL2"), sharedImage(256, Bytes(100, 0), {}));
  EXPECT_EQ(exitCodeOf([&] { openAreaDatabase(areaDb, areaList, "GAMES"); }), 2);
  EXPECT_EQ(messages(), "READ Error 100 on file " + path("GAMES.SL2") + "\n  " + path("GAMES.SL2") + ": the file ends before the data read\n");
}

// An .EDF whose header claims records shorter than 256 bytes: the text
// length, text and link past the record's end read as zero, whatever file
// was read before.
TEST_F(AreaDbTest, ShortEdfRecordsReadTheSameAfterAnyOtherFile) {
  Bytes wide = edfRecord(std::string(250, 'w'), 2);
  wide.resize(20000, 0);  // too wide for the read cache: read through the same buffer
  writeFile(path("WIDE.EDF"), sharedImage(20000, Bytes(128, 0), {wide, wide}));
  writeFile(path("SHORT.EDF"), sharedImage(100, Bytes(128, 0), {edfRecord("ab\r", 0), edfRecord("cd\r", 0)}));
  auto read = [&](const std::string& name, int32_t n) {
    closeShared(areaDb.edf);
    areaDb.edfRecordsSeen = 0;
    areaDb.edf = SharedFile{};
    areaDb.edf.path = path(name);
    EXPECT_TRUE(openShared(areaDb.edf)) << name;
    DescriptionLines lines;
    EXPECT_TRUE(readExtendedDescription(areaDb, n, lines)) << name;
    std::vector<std::string> list;
    for (size_t i = 0; i < lines.count(); ++i) list.emplace_back(lines.line(i));
    return list;
  };
  const std::vector<std::string> fresh = read("SHORT.EDF", 1);
  EXPECT_EQ(fresh, (std::vector<std::string>{"ab"}));
  read("WIDE.EDF", 1);
  EXPECT_EQ(read("SHORT.EDF", 1), fresh);
  EXPECT_EQ(messages(), "");
}

TEST_F(AreaDbTest, DescriptionsAcrossRecordChains) {
  writeArea(areaOwner(0, 0), {});
  writeEdf({
      edfRecord("ab\rcd", 2),                         // 1: a line continues into record 2
      edfRecord("ef\r", 0),                           // 2
      edfRecord("ab\rcd", 0),                         // 3: last piece without CR
      edfRecord(bytes({6, 4, 225, 't', 13}), 0),      // 4: stored encoding
      edfRecord("x\r", 6),                            // 5: chain back to itself via 6
      edfRecord("y\r", 5),                            // 6
      edfRecord("\r\r", 99),                          // 7: empty lines, link past the end
      edfRecord("z\r", -4),                           // 8: negative link ends the chain
  });
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  EXPECT_EQ(description(1), (std::vector<std::string>{"ab", "cdef"}));
  EXPECT_EQ(description(3), (std::vector<std::string>{"ab"}));
  EXPECT_EQ(description(4), (std::vector<std::string>{"he at"}));
  EXPECT_EQ(description(5), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(description(6), (std::vector<std::string>{"y", "x"}));
  EXPECT_EQ(description(7), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(description(8), (std::vector<std::string>{"z"}));
  for (int32_t n : {0, -1, 9, 1000}) {
    DescriptionLines lines;
    ASSERT_TRUE(readExtendedDescription(areaDb, 1, lines));
    ASSERT_FALSE(lines.empty());
    EXPECT_FALSE(readExtendedDescription(areaDb, n, lines)) << n;
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(lines.length, 0u);
  }
  EXPECT_EQ(messages(), "");
}

TEST_F(AreaDbTest, DescriptionLimits) {
  writeArea(areaOwner(0, 0), {});
  std::vector<Bytes> records;
  // 1-2: a 300-character line split over two records is cut at 255.
  records.push_back(edfRecord(std::string(200, 'a'), 2));
  records.push_back(edfRecord(std::string(100, 'b') + "\r", 0));
  // 3-6: 500 lines, of which 400 are kept.
  for (int i = 0; i < 4; ++i) {
    std::string text;
    for (int j = 0; j < 125; ++j) text += "L\r";
    records.push_back(edfRecord(text, i < 3 ? 3 + i + 1 : 0));
  }
  // 7: a text length above 250 reads only the 250 text bytes (the link
  // that follows holds 13, which must not end a line).
  Bytes wide = edfRecord(std::string(250, 'w'), 13);
  wide[1] = 255;
  records.push_back(wide);
  writeEdf(records);
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  std::vector<std::string> cut = description(1);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0], std::string(200, 'a') + std::string(55, 'b'));
  std::vector<std::string> many = description(3);
  EXPECT_EQ(many.size(), 400u);
  EXPECT_EQ(many.back(), "L");
  EXPECT_EQ(description(4).size(), 375u);
  EXPECT_EQ(description(7), std::vector<std::string>{});
}

}  // namespace

namespace hostdata {
namespace {

// A chain of records without line ends: a description reads no more
// records than 400 full lines would fill, however long the chain, so each
// of many files pointing into it costs no more than a full description.
TEST_F(AreaDbTest, ChainWithoutLineEndsIsReadNoFurtherThanAFullDescription) {
  writeArea(areaOwner(0, 0), {});
  std::vector<Bytes> records;
  // Longer than the read cache holds whole: its records are read one by one.
  const int32_t chain = 30000;
  for (int32_t n = 1; n <= chain; ++n) records.push_back(edfRecord(std::string(250, 'x'), n < chain ? n + 1 : 0));
  writeEdf(records);
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  readPath = path("GAMES.EDF");
  platform::services.injectIoError = countReads;  // every record read then reaches the file
  EXPECT_TRUE(description(1).empty());
  platform::resetServices();
  EXPECT_GT(readCounts, 0);
  EXPECT_LE(readCounts, 410 + 2);  // 400 x 256 bytes in 250-byte records, and the length checks
}

// An area too large for the read cache, listed in a name order that jumps
// about its files, reads the descriptions of a window of listed files
// together, in large reads: every description is what it is when read on
// its own (chains that go on in the next record, far away, back to
// themselves, past the file's end, a description two files share, chains
// longer than the rounds of reads follow), and the .EDF costs far fewer
// reads than there are descriptions.
TEST_F(AreaDbTest, WindowsReadTheirDescriptionsTogether) {
  const int32_t n = 30000;
  std::vector<int32_t> recordOfName(static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i) recordOfName[static_cast<size_t>((int64_t(i) * 7919) % n)] = i;
  // The descriptions in the order of the records, as a host appends them;
  // the far records of the chains that jump lie after them all.
  std::vector<Bytes> near, far;
  std::vector<int32_t> edfOf(static_cast<size_t>(n) + 1, 0);
  struct Jump {
    int32_t record;  // in `near` (from 1), whose link goes to far[farIndex]
    size_t farIndex;
  };
  std::vector<Jump> jumps;
  for (int32_t r = 1; r <= n; ++r) {
    const int32_t first = static_cast<int32_t>(near.size()) + 1;
    const std::string tag = std::to_string(r);
    // A third of the files with a description, as on a host.
    switch (r % 24) {
      default:
        break;
      case 1:
        near.push_back(edfRecord("one " + tag + "\r", 0));
        edfOf[static_cast<size_t>(r)] = first;
        break;
      case 2:
        near.push_back(edfRecord(std::string(200, 'a') + tag, first + 1));
        near.push_back(edfRecord(" goes on\rsecond " + tag + "\r", 0));
        edfOf[static_cast<size_t>(r)] = first;
        break;
      case 3:
        near.push_back(edfRecord("near " + tag + "\r", 0));
        jumps.push_back({first, far.size()});
        far.push_back(edfRecord("far " + tag + "\r", 0));
        edfOf[static_cast<size_t>(r)] = first;
        break;
      case 4:
        near.push_back(edfRecord("loop " + tag + "\r", first));
        edfOf[static_cast<size_t>(r)] = first;
        break;
      case 5:
        near.push_back(edfRecord("past the end " + tag + "\r", 1 << 30));
        edfOf[static_cast<size_t>(r)] = first;
        break;
      case 6:
        edfOf[static_cast<size_t>(r)] = edfOf[static_cast<size_t>(r - 1)];  // the file before's
        break;
      case 7:
        // Four records, jumping from the near ones to the far ones and back.
        near.push_back(edfRecord("hop 0 " + tag + "\r", 0));
        near.push_back(edfRecord("hop 2 " + tag + "\r", 0));
        jumps.push_back({first, far.size()});
        far.push_back(edfRecord("hop 1 " + tag + "\r", first + 1));
        jumps.push_back({first + 1, far.size()});
        far.push_back(edfRecord("hop 3 " + tag + "\r", 0));
        edfOf[static_cast<size_t>(r)] = first;
        break;
    }
  }
  // Far: more than one large read away from every near record, and the
  // file past what the read cache holds whole.
  const int32_t farStart = static_cast<int32_t>(near.size()) + 24576 + 1;
  for (const Jump& j : jumps) put32(near[static_cast<size_t>(j.record - 1)], 252, farStart + static_cast<int32_t>(j.farIndex));
  std::vector<Bytes> edf = near;
  edf.resize(edf.size() + 24576, edfRecord("unlinked\r", 0));
  edf.insert(edf.end(), far.begin(), far.end());
  std::vector<Bytes> records(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    const int32_t r = recordOfName[static_cast<size_t>(k)];
    const int32_t next = k + 1 < n ? recordOfName[static_cast<size_t>(k + 1)] : 0;
    char name[16];
    std::snprintf(name, sizeof name, "N%05d", k);
    records[static_cast<size_t>(r - 1)] = fileRecord(name, 0, next, 0, edfOf[static_cast<size_t>(r)]);
  }
  writeArea(areaOwner(recordOfName[0], 0), records);
  writeEdf(edf);
  // What each description is, read on its own.
  AreaDatabase alone;
  ASSERT_TRUE(openAreaDatabase(alone, areaList, "GAMES"));
  auto linesOf = [](const DescriptionLines& d) {
    std::vector<std::string> list;
    for (size_t i = 0; i < d.count(); ++i) list.emplace_back(d.line(i));
    return list;
  };
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  listNameOrder(areaDb, recordOfName[0]);
  ASSERT_EQ(areaDb.order.listed.size(), static_cast<size_t>(n));
  EXPECT_TRUE(areaDb.order.readInWindows);
  EXPECT_FALSE(recordsHeldWhole(areaDb.edf));
  readPath = path("GAMES.EDF");
  readCounts = 0;
  platform::services.injectIoError = countReads;
  FileEntry entry;
  DescriptionLines inWindow, onItsOwn;
  int described = 0;
  std::vector<std::string> seen[8];
  for (size_t i = 0; i < areaDb.order.listed.size(); ++i) {
    readListedEntry(areaDb, i, entry);
    const bool has = readExtendedDescription(areaDb, entry.edfRecord, inWindow);
    described += has;
    platform::services.injectIoError = nullptr;
    const bool expected = readExtendedDescription(alone, entry.edfRecord, onItsOwn);
    platform::services.injectIoError = countReads;
    ASSERT_EQ(has, expected) << entry.fileName;
    ASSERT_EQ(linesOf(inWindow), linesOf(onItsOwn)) << entry.fileName;
    const int32_t r = areaDb.order.listed[i];
    if (has && r % 24 < 8 && seen[r % 24].empty()) seen[r % 24] = linesOf(inWindow);
  }
  platform::resetServices();
  // Each kind is there as it was written.
  EXPECT_EQ(seen[2].size(), 2u);
  EXPECT_EQ(seen[3].size(), 2u);
  EXPECT_EQ(seen[4].size(), 1u);
  EXPECT_EQ(seen[7].size(), 4u);
  EXPECT_EQ(described, n / 24 * 7);
  EXPECT_LT(readCounts, described / 4) << "reads of the .EDF for " << described << " descriptions";

  // Large reads that fail leave their records to the usual reads: the
  // first three reads of the .EDF fail, and every description is still
  // what it is on its own, without a word.
  closeAreaDatabase(areaDb);
  ASSERT_TRUE(openAreaDatabase(areaDb, areaList, "GAMES"));
  listNameOrder(areaDb, recordOfName[0]);
  readCounts = 0;
  const auto failFirstReads = [](platform::IoOp op, const char* p) {
    if (op != platform::IoOp::Read || readPath != p) return 0;
    return ++readCounts <= 3 ? 5 : 0;
  };
  for (size_t i = 0; i < areaDb.order.listed.size(); ++i) {
    readListedEntry(areaDb, i, entry);
    platform::services.injectIoError = failFirstReads;
    const bool has = readExtendedDescription(areaDb, entry.edfRecord, inWindow);
    platform::services.injectIoError = nullptr;
    ASSERT_EQ(has, readExtendedDescription(alone, entry.edfRecord, onItsOwn)) << entry.fileName;
    ASSERT_EQ(linesOf(inWindow), linesOf(onItsOwn)) << entry.fileName;
  }
  EXPECT_GT(readCounts, 3);
  EXPECT_EQ(messages(), "");
}

}  // namespace
}  // namespace hostdata
