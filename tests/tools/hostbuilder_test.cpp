/*
 * Turns short text descriptions into host directories on disk and checks the bytes that come out.
 * Text goes through parse and build into a TempDir, readBytes or readRecordFile loads the result,
 * and RecordFile turns the file's own header into record positions. Trees and chains are followed
 * by record number, counted from 1, with 0 as the end. Expected offsets are plain numbers, so a
 * shift in the stored layout fails here.
 */
#include "tools/hostbuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "tools/hostdescription.h"
#include "tools_test_util.h"

namespace fs = std::filesystem;
using namespace toolstest;

namespace {

// Uses EXPECT because ASSERT needs a function returning void. After a parse error the test is
// marked failed, but the model is still handed on.
tools::HostModel parse(const std::string& text) {
  tools::DescriptionResult r = tools::parseHostDescription(text);
  EXPECT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors[0]);
  return r.host;
}

// A failed ASSERT leaves only this function and the calling test carries on, so a caller that
// indexes into the output needs its own size check.
void build(const std::string& text, const TempDir& dir) {
  std::string error;
  ASSERT_TRUE(tools::writeHost(parse(text), dir.str(), error)) << error;
}

// A whole record file in memory. Its header gives the record size at 2, the offset of the first
// record at 4 and the head of the free list at 8, so one struct reads files with 256-byte and
// 312-byte records alike.
struct RecordFile {
  std::vector<uint8_t> bytes;
  int recordSize() const { return readLe16(bytes.data() + 2); }
  int32_t dataOffset() const { return le32(bytes, 4); }
  int32_t freeHead() const { return le32(bytes, 8); }
  // Counts records, free ones included, from the file length: 1076 bytes with data at 140 and
  // 312-byte records give 936 / 312 = 3. A partial last record is dropped. The header must hold a
  // nonzero record size and an offset within the file.
  int32_t count() const { return static_cast<int32_t>((bytes.size() - dataOffset()) / recordSize()); }
  // Record 1 is the first, so with data at 268 and 256-byte records, record 3 begins at 268 + 2 *
  // 256 = 780. Record 0 means none and must not be passed in.
  size_t at(int32_t n) const { return static_cast<size_t>(dataOffset() + (n - 1) * recordSize()); }
};

RecordFile readRecordFile(const fs::path& p) {
  RecordFile f{readBytes(p)};
  EXPECT_GE(f.bytes.size(), 12u) << p;
  return f;
}

// In-order walk of a tree whose records keep left/right at offsets 1 and 5
// and a name at 17; also reports the tree's height.
std::vector<std::string> inOrder(const RecordFile& f, int32_t root, size_t nameCap, int& height) {
  std::vector<std::string> names;
  std::function<int(int32_t)> walk = [&](int32_t n) -> int {
    if (n == 0) return 0;
    EXPECT_TRUE(n >= 1 && n <= f.count()) << n;
    // EXPECT_TRUE records the failure but does not stop, so the range is tested again to keep f.at
    // from pointing outside the file.
    if (n < 1 || n > f.count()) return 0;
    size_t r = f.at(n);
    int hl = walk(le32(f.bytes, r + 1));
    names.push_back(pstr(f.bytes, r + 17, nameCap));
    int hr = walk(le32(f.bytes, r + 5));
    return 1 + std::max(hl, hr);
  };
  height = walk(root);
  return names;
}

// Smallest height h whose full tree of 2^h - 1 nodes holds n. For 100 it is 7, since 63 is too few
// and 127 is enough; 0 gives 0.
int minimalHeight(size_t n) {
  int h = 0;
  while ((size_t{1} << h) - 1 < n) ++h;
  return h;
}

// The sizes 128, 3145729 and 0 exercise the rounding to 128-byte units, GAMES and ARCADE have no
// files, and the areas stand in reverse name order so that record order and tree order differ.
const char kSmallHost[] = R"(
config nodes=3 version=201 pause=2
colors normal=0x17 barfg=14 barbg=4 value=0x1F frame=0x19 accent=0x1E warning=0xCE indicator=0x70 menutext=0x1B
dospaths C:\BBS
area UTILS access=300 attrs=AC title="General Utilities" free=1234 cost=25
file ZIPTOOL.ZIP size=1000 date=1993-06-01 dl=5 desc="Zip tool"
file ARCVIEW.ZIP size=128 date=1993-06-01 dl=7 plus star desc="Viewer"
file BIGFILE.ARJ size=3145729 date=1995-01-31 dl=12345 plus=3
file OLDONE.TXT size=0 date=87-03-04 extra="first extra" extra="second extra"
area GAMES title="Games" cost=0
area ARCADE
)";

}  // namespace

TEST(HostBuilderConfig, WritesTheConfigurationAndNodeFiles) {
  TempDir dir;
  build(kSmallHost, dir);
  auto cfg = readBytes(dir.path / "BBS" / "CONFIG.SL2");
  ASSERT_EQ(cfg.size(), 6858u);
  EXPECT_EQ(le16(cfg, 59), 3);
  EXPECT_EQ(le16(cfg, 61), 201);
  EXPECT_EQ(pstr(cfg, 155, 255), "C:\\BBS\\DATA\\");
  EXPECT_EQ(cfg[816], 2);
  // The two zeros are bytes that no colour setting fills, which leaves nine nonzero ones for the
  // count below.
  const uint8_t colours[] = {0x17, 14, 4, 0, 0x1F, 0x19, 0, 0x1E, 0xCE, 0x70, 0x1B};
  for (size_t i = 0; i < sizeof colours; ++i) EXPECT_EQ(cfg[2147 + i], colours[i]) << "offset " << 2147 + i;
  // Everything else is zero.
  size_t nonZero = std::count_if(cfg.begin(), cfg.end(), [](uint8_t b) { return b != 0; });
  EXPECT_EQ(nonZero, 1u + 1u + 13u + 1u + 9u);  // counts, version, path, pause, colours

  EXPECT_EQ(fs::file_size(dir.path / "BBS" / "DATA" / "NODES.SL2"), 4u * 128u);
}

TEST(HostBuilderConfig, BuildsDamagedConfigurationsOnRequest) {
  TempDir dir;
  // Without noderecords=1, four nodes would give five records, one more than the nodes. With no
  // dospaths line the files lie directly under the output directory.
  build("config configsize=6857 noderecords=1 nodes=4\narea A\n", dir);
  EXPECT_EQ(fs::file_size(dir.path / "CONFIG.SL2"), 6857u);
  EXPECT_EQ(fs::file_size(dir.path / "DATA" / "NODES.SL2"), 128u);
}

TEST(HostBuilderConfig, DefaultColoursAreSet) {
  tools::HostOptions o;
  auto cfg = tools::encodeConfig(o, "X");
  EXPECT_EQ(cfg[2147], 0x07);
  EXPECT_EQ(cfg[2149] * 16 + cfg[2148], 0x1F);
  EXPECT_EQ(cfg[2157], 0x0B);
}

TEST(HostBuilderFileDir, AreasFormABalancedNameTree) {
  TempDir dir;
  build(kSmallHost, dir);
  RecordFile f = readRecordFile(dir.path / "BBS" / "DATA" / "FILEDIR.SL2");
  EXPECT_EQ(readLe16(f.bytes.data()), 10);
  EXPECT_EQ(f.recordSize(), 312);
  EXPECT_EQ(f.dataOffset(), 140);
  EXPECT_EQ(f.freeHead(), 0);
  ASSERT_EQ(f.count(), 3);
  int height = 0;
  // The root's record number is the first field after the 12-byte header. Three names fit in
  // height 2 only with GAMES as the root.
  EXPECT_EQ(inOrder(f, le32(f.bytes, 12), 8, height), (std::vector<std::string>{"ARCADE", "GAMES", "UTILS"}));
  EXPECT_EQ(height, 2);
  // Records in input order: UTILS is record 1.
  size_t r = f.at(1);
  EXPECT_EQ(pstr(f.bytes, r + 17, 8), "UTILS");
  EXPECT_EQ(pstr(f.bytes, r + 26, 40), "C:\\BBS\\DATA\\");
  EXPECT_EQ(pstr(f.bytes, r + 67, 40), "General Utilities");
  EXPECT_EQ(readLe16(f.bytes.data() + r + 108), 300);
  // Letters count from bit 1, so A is 2, C is 8 and the byte is 10.
  EXPECT_EQ(f.bytes[r + 110], (1 << 1) | (1 << 3));  // attributes 1 (A) and 3 (C)
}

TEST(HostBuilderFileDir, DirectoryCopiesMayDifferFromTheHeader) {
  TempDir dir;
  // The dirtitle, diraccess and dirattrs settings reach only the FILEDIR.SL2 record; the area's
  // own file keeps the plain ones. Without them both places get the same values.
  build("area X access=10 attrs=A title=Header dirtitle=Directory diraccess=20 dirattrs=B\n", dir);
  RecordFile f = readRecordFile(dir.path / "DATA" / "FILEDIR.SL2");
  EXPECT_EQ(pstr(f.bytes, f.at(1) + 67, 40), "Directory");
  EXPECT_EQ(readLe16(f.bytes.data() + f.at(1) + 108), 20);
  EXPECT_EQ(f.bytes[f.at(1) + 110], 1 << 2);
  RecordFile db = readRecordFile(dir.path / "DATA" / "X.SL2");
  EXPECT_EQ(pstr(db.bytes, 12 + 17, 40), "Header");
  EXPECT_EQ(db.bytes[12 + 12], 10);
  EXPECT_EQ(db.bytes[12 + 13], 1 << 1);
}

TEST(HostBuilderArea, HeaderAndFileRecords) {
  TempDir dir;
  build(kSmallHost, dir);
  RecordFile f = readRecordFile(dir.path / "BBS" / "DATA" / "UTILS.SL2");
  EXPECT_EQ(readLe16(f.bytes.data()), 10);
  EXPECT_EQ(f.recordSize(), 256);
  EXPECT_EQ(f.dataOffset(), 268);
  ASSERT_EQ(f.count(), 4);
  const size_t h = 12;
  EXPECT_EQ(le32(f.bytes, h + 8), 4);                 // fileCount
  // Only the low byte is kept here, 44 for 300, while the directory record holds the full 300 in
  // two bytes.
  EXPECT_EQ(f.bytes[h + 12], 300 & 0xFF);             // access level byte
  EXPECT_EQ(f.bytes[h + 13], (1 << 1) | (1 << 3));
  EXPECT_EQ(pstr(f.bytes, h + 17, 40), "General Utilities");
  EXPECT_EQ(pstr(f.bytes, h + 85, 38), "C:\\BBS\\FILES\\UTILS\\");
  EXPECT_EQ(le16(f.bytes, h + 136), 1234);
  EXPECT_EQ(le16(f.bytes, h + 140), 25);

  size_t r = f.at(3);  // BIGFILE.ARJ
  EXPECT_EQ(pstr(f.bytes, r + 17, 12), "BIGFILE.ARJ");
  EXPECT_EQ(le32(f.bytes, r + 194), 24577);  // 3,145,729 bytes rounded up to 128-byte units
  EXPECT_EQ(f.bytes[r + 204], 95);
  EXPECT_EQ(f.bytes[r + 205], 1);
  EXPECT_EQ(f.bytes[r + 206], 31);
  EXPECT_EQ(le32(f.bytes, r + 207), 12345);
  // The three plus marks lie at 211 to 213 and the star follows at 214. A bare plus sets the
  // first, as ARCVIEW.ZIP shows.
  EXPECT_EQ(f.bytes[r + 211], 0);
  EXPECT_EQ(f.bytes[r + 213], 1);  // plus=3 sets the third byte
  EXPECT_EQ(f.bytes[r + 214], 0);
  EXPECT_EQ(le32(f.bytes, r + 215), 0);

  r = f.at(2);  // ARCVIEW.ZIP
  EXPECT_EQ(le32(f.bytes, r + 194), 1);
  EXPECT_EQ(f.bytes[r + 211], 1);
  EXPECT_EQ(f.bytes[r + 214], 1);
  EXPECT_EQ(pstr(f.bytes, r + 30, 40), "Viewer");

  r = f.at(4);  // OLDONE.TXT
  EXPECT_EQ(le32(f.bytes, r + 194), 0);
  EXPECT_EQ(f.bytes[r + 204], 87);
  EXPECT_EQ(pstr(f.bytes, r + 71, 60), "first extra");
  EXPECT_EQ(pstr(f.bytes, r + 132, 60), "second extra");
}

TEST(HostBuilderArea, EmptyAreaHasEmptyTreeAndChain) {
  TempDir dir;
  build(kSmallHost, dir);
  RecordFile f = readRecordFile(dir.path / "BBS" / "DATA" / "GAMES.SL2");
  // The file ends where its first record would begin. The zeros at 12, 16 and 20 are the tree
  // root, the head of the date chain and the file count.
  EXPECT_EQ(f.bytes.size(), 268u);
  EXPECT_EQ(le32(f.bytes, 12), 0);
  EXPECT_EQ(le32(f.bytes, 16), 0);
  EXPECT_EQ(le32(f.bytes, 20), 0);
  EXPECT_EQ(fs::file_size(dir.path / "BBS" / "DATA" / "GAMES.EDF"), 140u);
}

TEST(HostBuilderArea, NameTreeIsBalancedAndInByteOrder) {
  std::string text = "area BIG\n";
  std::vector<std::string> names;
  // 37 and 100 share no factor, so (i * 37) % 100 gives each number from 0 to 99 once and the
  // names are unique. For i = 1 the name is A37.ZIP, for i = 4 it is 948.ZIP.
  for (int i = 0; i < 100; ++i) {
    // Shuffled input; lower case and digits sort by byte value.
    std::string name = std::string(1, "qAzb9_M"[i % 7]) + std::to_string((i * 37) % 100) + ".ZIP";
    names.push_back(name);
    text += "file " + name + "\n";
  }
  TempDir dir;
  build(text, dir);
  RecordFile f = readRecordFile(dir.path / "DATA" / "BIG.SL2");
  int height = 0;
  std::vector<std::string> walked = inOrder(f, le32(f.bytes, 12), 12, height);
  // std::string compares characters as unsigned bytes, which puts the first characters in the
  // order 9, A, M, _, b, q, z.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(walked, names);
  EXPECT_EQ(height, minimalHeight(100));
}

TEST(HostBuilderArea, BalancedTreeOverEveryCount) {
  // Goes past 63 to cover both sides of a full tree: 63 nodes still fit in height 6, 64 need 7.
  // Zero records must give root 0.
  for (int n = 0; n <= 64; ++n) {
    std::vector<int32_t> order(static_cast<size_t>(n));
    // Numbers run downward, 3, 2, 1 for n = 3, so a tree built from list positions instead of the
    // record numbers would fail.
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = n - i;  // any record numbers
    std::vector<int32_t> left, right;
    int32_t root = tools::buildBalancedTree(order, left, right);
    std::vector<int32_t> walked;
    std::function<int(int32_t)> walk = [&](int32_t r) -> int {
      if (!r) return 0;
      int hl = walk(left[static_cast<size_t>(r)]);
      walked.push_back(r);
      return 1 + std::max(hl, walk(right[static_cast<size_t>(r)]));
    };
    EXPECT_EQ(walk(root), minimalHeight(static_cast<size_t>(n))) << n;
    EXPECT_EQ(walked, order) << n;
  }
}

TEST(HostBuilderArea, DateChainOrders) {
  const std::string files = R"(
area A
file ONE date=1993-05-01
file TWO date=1995-01-01
file THREE date=1993-05-01
file FOUR date=1989-12-31
file FIVE date=2001-02-03
)";
  // ONE and THREE share a date and keep their input order in both directions, so oldest is not
  // newest reversed, which would put THREE before ONE.
  struct Case {
    const char* option;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {"FIVE", "TWO", "ONE", "THREE", "FOUR"}},  // newest first, ties in input order
      {"config datechain=newest\n", {"FIVE", "TWO", "ONE", "THREE", "FOUR"}},
      {"config datechain=oldest\n", {"FOUR", "ONE", "THREE", "TWO", "FIVE"}},
      {"config datechain=input\n", {"ONE", "TWO", "THREE", "FOUR", "FIVE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    TempDir dir;
    build(std::string(c.option) + files, dir);
    RecordFile f = readRecordFile(dir.path / "DATA" / "A.SL2");
    std::vector<std::string> chain;
    // The chain head is at 16 in the file, and a record's link to the next is at its offset 13.
    // Stopping at ten names keeps a circular chain from hanging the test.
    for (int32_t n = le32(f.bytes, 16); n != 0 && chain.size() < 10; n = le32(f.bytes, f.at(n) + 13))
      chain.push_back(pstr(f.bytes, f.at(n) + 17, 12));
    EXPECT_EQ(chain, c.expected);
  }
}

namespace {

// The decoded lines of the description chain starting at record n.
std::vector<std::string> readChain(const RecordFile& edf, int32_t n, std::vector<int>* lengths = nullptr) {
  // Lives outside the record loop because a line may run on into the next record. Only a carriage
  // return ends a line, so text after the last one is not returned.
  std::string pending;
  std::vector<std::string> lines;
  // Ends at link 0, at a number beyond the file, or after 1000 records if the links form a loop.
  for (int guard = 0; n > 0 && n <= edf.count() && guard < 1000; ++guard) {
    size_t r = edf.at(n);
    int len = edf.bytes[r + 1];
    if (lengths) lengths->push_back(len);
    for (int i = 0; i < len; ++i) {
      char c = static_cast<char>(edf.bytes[r + 2 + i]);
      if (c == '\r') {
        lines.push_back(referenceDecode(pending));
        pending.clear();
      } else {
        pending.push_back(c);
      }
    }
    n = le32(edf.bytes, r + 252);
  }
  return lines;
}

}  // namespace

TEST(HostBuilderEdf, DescriptionsChainAcrossRecords) {
  TempDir dir;
  build(R"(
config edfchunk=10
area A
file NODESC.ZIP
file LONG.ZIP
  edf "The first line of the description, long enough to span records"
  edf "and the second one"
  edf ""
file SHORT.ZIP
  edf "ab"
)",
        dir);
  RecordFile sl2 = readRecordFile(dir.path / "DATA" / "A.SL2");
  RecordFile edf = readRecordFile(dir.path / "DATA" / "A.EDF");
  EXPECT_EQ(readLe16(edf.bytes.data()), 10);
  EXPECT_EQ(edf.recordSize(), 256);
  EXPECT_EQ(edf.dataOffset(), 140);
  // A file without edf lines links to record 0 and uses up no record, so LONG.ZIP starts at record
  // 1.
  EXPECT_EQ(le32(sl2.bytes, sl2.at(1) + 215), 0);

  int32_t first = le32(sl2.bytes, sl2.at(2) + 215);
  EXPECT_EQ(first, 1);
  std::vector<int> lengths;
  EXPECT_EQ(readChain(edf, first, &lengths),
            (std::vector<std::string>{"The first line of the description, long enough to span records",
                                      "and the second one", ""}));
  ASSERT_GT(lengths.size(), 2u);
  // The last record takes what is left and may be short, so it is not compared.
  for (size_t i = 0; i + 1 < lengths.size(); ++i) EXPECT_EQ(lengths[i], 10);

  int32_t second = le32(sl2.bytes, sl2.at(3) + 215);
  // Chains are laid out one after another. The second text fits in one record, which makes its
  // number also the record count.
  EXPECT_EQ(second, first + static_cast<int32_t>(lengths.size()));
  EXPECT_EQ(readChain(edf, second), std::vector<std::string>{"ab"});
  EXPECT_EQ(edf.count(), second);
  EXPECT_EQ(edf.bytes.size(), 140u + 256u * static_cast<size_t>(edf.count()));
}

TEST(HostBuilderEdf, RawAndPlainPiecesAreStoredAsAsked) {
  TempDir dir;
  // edf adds a carriage return after its text and edfraw adds nothing, so the three pieces join in
  // one record as 5 + 8 + 15 bytes.
  build(R"(
config edf=plain
area A
file F.ZIP edfrecord=99
  edfraw "ab\x0dcd"
  edf "the end"
  edfraw "tail without CR"
)",
        dir);
  RecordFile sl2 = readRecordFile(dir.path / "DATA" / "A.SL2");
  RecordFile edf = readRecordFile(dir.path / "DATA" / "A.EDF");
  // edfrecord changes only the link stored with the file; the text still goes to record 1.
  EXPECT_EQ(le32(sl2.bytes, sl2.at(1) + 215), 99);
  std::string text(reinterpret_cast<const char*>(edf.bytes.data() + edf.at(1) + 2), edf.bytes[edf.at(1) + 1]);
  EXPECT_EQ(text, "ab\rcdthe end\rtail without CR");
}

TEST(HostBuilderEdf, LongDescriptionUsesFullRecords) {
  std::string text = "area A\nfile F\n";
  for (int i = 0; i < 40; ++i) text += "  edf \"Line " + std::to_string(i) + " of a description with many lines\"\n";
  TempDir dir;
  build(text, dir);
  RecordFile sl2 = readRecordFile(dir.path / "DATA" / "A.SL2");
  RecordFile edf = readRecordFile(dir.path / "DATA" / "A.EDF");
  std::vector<int> lengths;
  std::vector<std::string> lines = readChain(edf, le32(sl2.bytes, sl2.at(1) + 215), &lengths);
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_EQ(lines[39], "Line 39 of a description with many lines");
  // With no edfchunk given, text fills the 250 bytes between offset 2 and the link at 252.
  for (size_t i = 0; i + 1 < lengths.size(); ++i) EXPECT_EQ(lengths[i], 250);
}

TEST(HostBuilderLayout, LowerCaseOnDiskKeepsStoredCapitals) {
  TempDir dir;
  // Only names on disk turn to lower case. The check that BBS is absent needs a file system that
  // tells case apart.
  build("dospaths C:\\BBS\nlowercase\nconfig placeholders\narea GAMES\nfile GAME.ZIP size=300\n", dir);
  EXPECT_TRUE(fs::exists(dir.path / "bbs" / "config.sl2"));
  EXPECT_TRUE(fs::exists(dir.path / "bbs" / "data" / "filedir.sl2"));
  EXPECT_TRUE(fs::exists(dir.path / "bbs" / "data" / "games.sl2"));
  EXPECT_TRUE(fs::exists(dir.path / "bbs" / "data" / "games.edf"));
  EXPECT_EQ(fs::file_size(dir.path / "bbs" / "files" / "games" / "game.zip"), 300u);
  EXPECT_FALSE(fs::exists(dir.path / "BBS"));
  auto cfg = readBytes(dir.path / "bbs" / "config.sl2");
  EXPECT_EQ(pstr(cfg, 155, 255), "C:\\BBS\\DATA\\");
}

TEST(HostBuilderLayout, LinuxPathsPointIntoTheOutputDirectory) {
  TempDir dir;
  // Without dospaths the stored paths begin with the real output directory. With /DB/ added it
  // must fit in 40 characters, and with /F/ in 38, so the temporary directory needs a short path.
  build("area A dbdir=DB filedir=F\n", dir);
  auto cfg = readBytes(dir.path / "CONFIG.SL2");
  EXPECT_EQ(pstr(cfg, 155, 255), dir.str() + "/DATA/");
  RecordFile f = readRecordFile(dir.path / "DATA" / "FILEDIR.SL2");
  EXPECT_EQ(pstr(f.bytes, f.at(1) + 26, 40), dir.str() + "/DB/");
  RecordFile db = readRecordFile(dir.path / "DB" / "A.SL2");
  EXPECT_EQ(pstr(db.bytes, 12 + 85, 38), dir.str() + "/F/");
}

TEST(HostBuilderLayout, PathsTooLongForTheirFieldAreRefused) {
  TempDir dir;
  std::string error;
  // Fifty characters exceed the field before any prefix is added. writeHost is called directly
  // because build would count the refusal as a failure.
  tools::HostModel model = parse("area A dbdir=" + std::string(50, 'D') + "\n");
  EXPECT_FALSE(tools::writeHost(model, dir.str(), error));
  EXPECT_NE(error.find("longer than the 40 characters"), std::string::npos) << error;
}

TEST(HostBuilderLayout, PlaceholdersAndMissingPieces) {
  TempDir dir;
  build(R"(
config placeholders
area A
file THERE.ZIP size=5000
file GONE.ZIP size=10 nofile
area NODB nodb
area NOEDF noedf
)",
        dir);
  EXPECT_EQ(fs::file_size(dir.path / "FILES" / "A" / "THERE.ZIP"), 5000u);
  EXPECT_FALSE(fs::exists(dir.path / "FILES" / "A" / "GONE.ZIP"));
  EXPECT_FALSE(fs::exists(dir.path / "DATA" / "NODB.SL2"));
  EXPECT_TRUE(fs::exists(dir.path / "DATA" / "NOEDF.SL2"));
  EXPECT_FALSE(fs::exists(dir.path / "DATA" / "NOEDF.EDF"));
  RecordFile f = readRecordFile(dir.path / "DATA" / "FILEDIR.SL2");
  // nodb leaves out the area's own file but not its directory record, so all three areas are
  // counted.
  EXPECT_EQ(f.count(), 3);
}

TEST(HostBuilderLayout, FreeRecordsAreChained) {
  TempDir dir;
  // One area, one file and one short description give one live record in each of the three files.
  // Three free ones follow, so the count is 4 and the free list starts at 2.
  build("config freerecords=3\narea A\nfile X.ZIP\n  edf \"x\"\n", dir);
  for (const char* name : {"A.SL2", "A.EDF", "FILEDIR.SL2"}) {
    SCOPED_TRACE(name);
    RecordFile f = readRecordFile(dir.path / "DATA" / name);
    ASSERT_EQ(f.count(), 4);
    EXPECT_EQ(f.freeHead(), 2);
    std::vector<int32_t> chain;
    for (int32_t n = f.freeHead(); n != 0 && chain.size() < 10; n = le32(f.bytes, f.at(n) + 2)) {
      // A free record has 0xFF in its first byte and links to the next free one at offset 2, with
      // 0 ending the list.
      EXPECT_EQ(f.bytes[f.at(n)], 0xFF);
      EXPECT_EQ(f.bytes[f.at(n) + 1], 0);
      chain.push_back(n);
    }
    EXPECT_EQ(chain, (std::vector<int32_t>{2, 3, 4}));
  }
}
