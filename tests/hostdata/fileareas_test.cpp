/*
 * Builds small FILEDIR.SL2 images in a test directory, has readAreas() load them into the global
 * areaList, and compares names, fields and captured messages with what was written. An image is a
 * binary tree kept in records counted from 1: the first four bytes of the owner header name the
 * root, and the two numbers given to areaRecord() are the left and right links, 0 for none. Later
 * tests pass the loaded list through areasInListOrder(), findArea() and refreshAreaFromHeader(),
 * so readAreas() has to run first.
 */
#include "hostdata/host_fixture.h"

using namespace hostdata;
using namespace hosttest;

namespace {

// Works on the global areaList, so a filtered list has to be assigned there before it can be
// compared.
std::vector<std::string> areaNames() {
  std::vector<std::string> names;
  for (const FileArea& a : areaList) names.push_back(a.name);
  return names;
}

class FileAreasTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    hostConfig.dataPath = dir_ + "/";
  }

  // UPLOADS at the root, GAMES to its left, UTILS to its right.
  void writeThreeAreas(uint16_t recordSize = 312) {
    // The records go in as UPLOADS, GAMES, UTILS, which is not the tree's order, so a reader that
    // ignored the links would be noticed.
    Bytes owner(60, 0);
    put32(owner, 0, 1);
    writeFile(path("FILEDIR.SL2"),
              sharedImage(recordSize, owner,
                          {areaRecord("UPLOADS", 2, 3, "C:\\FILES\\UP\\", "New uploads", 10, 0x2),
                           areaRecord("GAMES", 0, 0, "C:\\FILES\\GAMES\\", "Games", 20, 0x6),
                           areaRecord("UTILS", 0, 0, "D:\\UT\\", "Utilities", 300, 0x01000000)}));
  }
};

TEST_F(FileAreasTest, AreasComeInTheTreesOrder) {
  writeThreeAreas();
  readAreas();
  EXPECT_EQ(areaNames(), (std::vector<std::string>{"GAMES", "UPLOADS", "UTILS"}));
  EXPECT_FALSE(fileDirFile.isOpen);
  const FileArea& up = areaList[1];
  EXPECT_EQ(up.dbPath, "C:\\FILES\\UP\\");
  EXPECT_EQ(up.title, "New uploads");
  EXPECT_EQ(up.accessLevel, 10);
  // Attribute numbers are bit positions: 0x2 sets 1, 0x6 sets 1 and 2, and 0x01000000 sets 24. The
  // level 300 of UTILS does not fit in one byte.
  EXPECT_TRUE(up.attributes.has(1));
  EXPECT_FALSE(up.attributes.has(2));
  EXPECT_TRUE(areaList[0].attributes.has(1) && areaList[0].attributes.has(2));
  EXPECT_EQ(areaList[2].accessLevel, 300);
  EXPECT_TRUE(areaList[2].attributes.has(24));
  EXPECT_EQ(messages(), "");
}

// The step between records comes from the shared header. Stepping by 312 here would look for
// record 2 88 bytes early.
TEST_F(FileAreasTest, LongerRecordsAreReadWhole) {
  writeThreeAreas(400);
  readAreas();
  EXPECT_EQ(areaNames(), (std::vector<std::string>{"GAMES", "UPLOADS", "UTILS"}));
}

TEST_F(FileAreasTest, ReadingAgainReplacesTheList) {
  writeThreeAreas();
  readAreas();
  readAreas();
  EXPECT_EQ(areaList.size(), 3u);
}

// The list is what the tree gives; where that is less than the file holds
// (a root of 0, a changed link) the sysop is told, with both counts. Free
// and blank records are no areas.
TEST_F(FileAreasTest, ATreeThatReachesFewerAreasThanTheFileHoldsIsSaid) {
  Bytes freeRecord(312, 0);
  freeRecord[0] = 0xFF;
  struct Case {
    const char* what;
    int32_t root;
    std::vector<Bytes> records;
    std::vector<std::string> areas;
    std::string reached;  // "N of the M" in the warning; empty: no warning
  };
  // In the lost-link case GAMES is in the file but no link leads to it, so 2 of 3 are reached. In
  // the link-back case the root's left link names the root itself; that visit is skipped, both
  // areas are listed, and the free record does not count, so there is no warning.
  const std::vector<Case> cases = {
      {"an empty file", 0, {}, {}, ""},
      {"root 0 over free and blank records", 0, {freeRecord, Bytes(312, 0)}, {}, ""},
      {"root 0 over an area", 0, {areaRecord("GAMES", 0, 0)}, {}, "0 of the 1"},
      {"a left link lost", 1, {areaRecord("UPLOADS", 0, 3), areaRecord("GAMES", 0, 0), areaRecord("UTILS", 0, 0)},
       {"UPLOADS", "UTILS"}, "2 of the 3"},
      {"a link back to the root", 1, {areaRecord("UPLOADS", 1, 2), areaRecord("UTILS", 0, 0), freeRecord},
       {"UPLOADS", "UTILS"}, ""},
  };
  for (const Case& c : cases) {
    Bytes owner(60, 0);
    put32(owner, 0, c.root);
    writeFile(path("FILEDIR.SL2"), sharedImage(312, owner, c.records));
    readAreas();
    EXPECT_EQ(areaNames(), c.areas) << c.what;
    EXPECT_FALSE(fileDirFile.isOpen) << c.what;
    EXPECT_EQ(messages(), c.reached.empty() ? "" : "Quillory: warning: the name tree of " + path("FILEDIR.SL2") +
                                                      " reaches " + c.reached +
                                                      " area records it holds: the other areas are not listed\n")
        << c.what;
  }
}

// No area list, no listing: a missing FILEDIR.SL2 stops the run.
TEST_F(FileAreasTest, MissingFileStopsTheRun) {
  EXPECT_EQ(testsupport::exitCodeOf([] { readAreas(); }), 2);
  EXPECT_TRUE(areaList.empty());
  EXPECT_EQ(messages(), "READ Error 2 on file " + path("FILEDIR.SL2") + "\n  " + path("FILEDIR.SL2") + ": No such file or directory\n");
}

// M leads left to B, which has no left link and is listed; B leads right to C, whose link to 1 is
// already visited, so C is listed; its link to 2 is skipped too, and M comes last.
TEST_F(FileAreasTest, TreeThatLinksBackListsEachAreaOnce) {
  Bytes owner(60, 0);
  put32(owner, 0, 1);
  // 1 -> left 2 -> right 3 -> left 1 (back to the root) and right 2.
  writeFile(path("FILEDIR.SL2"),
            sharedImage(312, owner, {areaRecord("M", 2, 0), areaRecord("B", 0, 3), areaRecord("C", 1, 2)}));
  readAreas();
  EXPECT_EQ(areaNames(), (std::vector<std::string>{"B", "C", "M"}));
}

TEST_F(FileAreasTest, RecordNumberPastTheEndIsAReadError) {
  Bytes owner(60, 0);
  put32(owner, 0, 1);
  writeFile(path("FILEDIR.SL2"), sharedImage(312, owner, {areaRecord("M", 7, 0)}));
  EXPECT_EQ(exitCodeOf([] { readAreas(); }), 2);
  EXPECT_EQ(messages(), "READ Error 100 on file " + path("FILEDIR.SL2") + "\n  " + path("FILEDIR.SL2") + ": the file ends before the data read\n");
  // The stop comes in the middle of the walk, before the file is closed. Closing it is left to the
  // stop handlers, which the test runs by hand.
  EXPECT_TRUE(fileDirFile.isOpen);
  platform::runStopHandlers();
  EXPECT_FALSE(fileDirFile.isOpen);
}

// A list that matches no area gives the full host list back. In the 255 case GAMES and 250 blanks
// fill the line exactly, so XYZ is dropped and the blanks are trimmed.
TEST_F(FileAreasTest, ListFileSelectsAndOrdersAreas) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {"spaces and lower case", "   uploads   \r\n", {"UPLOADS"}},
      {"comments and blank lines only", "#UPLOADS\r\n\r\n   \r\n", {"GAMES", "UPLOADS", "UTILS"}},
      {"unknown names only", "NOSUCH\r\nOTHER\r\n", {"GAMES", "UPLOADS", "UTILS"}},
      {"order and repeats", "UTILS\r\nGAMES\r\nUTILS\r\n", {"UTILS", "GAMES", "UTILS"}},
      {"LF and CR line ends, no final end", "games\nutils\rUPLOADS", {"GAMES", "UTILS", "UPLOADS"}},
      {"Ctrl-Z ends the file", "GAMES\r\n\x1aUTILS\r\n", {"GAMES"}},
      {"tabs are not trimmed", "\tGAMES\r\nUTILS\r\n", {"UTILS"}},
      {"comment after a name is part of it", "GAMES #x\r\nUTILS\r\n", {"UTILS"}},
      {"line cut at 255", "GAMES" + std::string(250, ' ') + "XYZ\r\nUTILS\r\n", {"GAMES", "UTILS"}},
  };
  writeThreeAreas();
  readAreas();
  // Each case filters this full copy; filtering areaList itself would start from the previous
  // case's result.
  const std::vector<FileArea> host = areaList;
  for (const Case& c : cases) {
    writeText(path("LIST.TXT"), c.text);
    areaList = areasInListOrder(host, path("LIST.TXT"));
    EXPECT_EQ(areaNames(), c.expected) << c.name;
  }
  EXPECT_EQ(areasInListOrder(host, path("MISSING.TXT")).size(), 3u);
  EXPECT_EQ(messages(), "");
}

TEST_F(FileAreasTest, FilteredCopiesKeepEveryField) {
  writeThreeAreas();
  readAreas();
  writeText(path("LIST.TXT"), "UTILS\r\n");
  const std::vector<FileArea> host = areaList;
  areaList = areasInListOrder(host, path("LIST.TXT"));
  EXPECT_EQ(host.size(), 3u);  // the host's list is left as read
  ASSERT_EQ(areaList.size(), 1u);
  EXPECT_EQ(areaList[0].dbPath, "D:\\UT\\");
  EXPECT_EQ(areaList[0].title, "Utilities");
  EXPECT_EQ(areaList[0].accessLevel, 300);
  EXPECT_TRUE(areaList[0].attributes.has(24));
}

TEST_F(FileAreasTest, FindAndRefreshUseTheLastAreaOfTheName) {
  writeThreeAreas();
  readAreas();
  writeText(path("LIST.TXT"), "UTILS\r\nGAMES\r\nUTILS\r\n");
  areaList = areasInListOrder(areaList, path("LIST.TXT"));
  EXPECT_EQ(findArea(areaList, "UTILS"), &areaList[2]);
  EXPECT_EQ(findArea(areaList, "GAMES"), &areaList[1]);
  EXPECT_EQ(findArea(areaList, "UPLOADS"), nullptr);

  AreaDbHeader header;
  header.title = std::string(45, 'T');
  header.accessLevel = 200;
  header.attributes.add(5);
  // The header's attributes replace the old set instead of joining it, so 24 goes when 5 comes.
  // The title of 45 characters is kept to 40.
  refreshAreaFromHeader(areaList, "UTILS", header);
  EXPECT_EQ(areaList[2].title, std::string(40, 'T'));
  EXPECT_EQ(areaList[2].accessLevel, 200);
  EXPECT_TRUE(areaList[2].attributes.has(5));
  EXPECT_FALSE(areaList[2].attributes.has(24));
  EXPECT_EQ(areaList[0].title, "Utilities");  // the first UTILS is not touched
  refreshAreaFromHeader(areaList, "NOSUCH", header);    // nothing to refresh
}

}  // namespace
