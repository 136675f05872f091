/*
 * Checks generated hosts by their properties and not against fixed bytes, since the content
 * depends on a seed. generateHost writes whole hosts, whose files are compared between runs, while
 * generateArea returns a single area whose files can be inspected without reading a disk.
 */
#include "tools/hostgenerator.h"

#include <gtest/gtest.h>

#include <set>

#include "tools_test_util.h"

namespace fs = std::filesystem;
using namespace toolstest;

namespace {

tools::GeneratorOptions smallOptions(uint64_t seed) {
  tools::GeneratorOptions o;
  o.areas = 3;
  o.filesPerArea = 300;
  o.edfShare = 0.5;
  o.edfLinesMin = 2;
  o.edfLinesMax = 6;
  o.seed = seed;
  return o;
}

// Needs 1 to 8 characters before the dot and at most 3 after it. DOOMED.ZIP passes with 6 and 3;
// lower case fails.
bool is83(const std::string& name) {
  size_t dot = name.find('.');
  if (dot == std::string::npos || dot == 0 || dot > 8 || name.size() - dot - 1 > 3) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.')) return false;
  return true;
}

}  // namespace

TEST(HostGenerator, SameSeedSameHostOtherSeedOtherHost) {
  TempDir a, b, c;
  std::string error;
  ASSERT_TRUE(tools::generateHost(smallOptions(7), a.str(), error)) << error;
  ASSERT_TRUE(tools::generateHost(smallOptions(7), b.str(), error)) << error;
  ASSERT_TRUE(tools::generateHost(smallOptions(8), c.str(), error)) << error;
  const fs::path db = fs::path("BBS") / "DATA";
  // FILEDIR.SL2 stores directory paths, so equal bytes also mean that the output directory, which
  // differs between a and b, is not part of them.
  for (const char* name : {"FILEDIR.SL2", "UPLOADS.SL2", "UPLOADS.EDF", "UTILS.EDF"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readBytes(a.path / db / name), readBytes(b.path / db / name));
  }
  EXPECT_NE(readBytes(a.path / db / "GAMES.SL2"), readBytes(c.path / db / "GAMES.SL2"));
}

TEST(HostGenerator, AreasLookLikeARealBoard) {
  tools::GeneratorOptions o = smallOptions(1);
  tools::AreaModel area = tools::generateArea(o, 1);
  EXPECT_EQ(area.name, "GAMES");
  ASSERT_EQ(area.files.size(), 300u);
  std::set<std::string> names;
  int withEdf = 0;
  for (const auto& f : area.files) {
    EXPECT_TRUE(is83(f.name)) << f.name;
    names.insert(f.name);
    EXPECT_LE(f.description.size(), 40u);
    EXPECT_GE(f.fullYear, 1986);
    EXPECT_LE(f.fullYear, 1996);
    EXPECT_GE(f.sizeBytes, 2048);
    if (!f.edf.empty()) {
      ++withEdf;
      EXPECT_GE(f.edf.size(), 2u);
      EXPECT_LE(f.edf.size(), 6u);
    }
  }
  EXPECT_EQ(names.size(), area.files.size());  // unique within the area
  // Half of 300 files is about 150. The bounds leave room for chance, and the fixed seed keeps the
  // result the same on repeated runs.
  EXPECT_GT(withEdf, 100);
  EXPECT_LT(withEdf, 200);
  // An area does not depend on how many others are generated.
  o.areas = 40;
  EXPECT_EQ(tools::generateArea(o, 1).files[17].name, area.files[17].name);
  // Past the named themes areas are numbered.
  EXPECT_EQ(tools::generateArea(o, 60).name, "AREA61");
}

TEST(HostGenerator, DenseAreasStillGetUniqueNames) {
  tools::GeneratorOptions o = smallOptions(3);
  o.filesPerArea = 20000;
  o.edfShare = 0;
  tools::AreaModel area = tools::generateArea(o, 0);
  std::set<std::string> names;
  for (const auto& f : area.files) {
    // ASSERT stops at the first bad name, where EXPECT could report thousands.
    ASSERT_TRUE(is83(f.name)) << f.name;
    names.insert(f.name);
  }
  EXPECT_EQ(names.size(), 20000u);
}
