// Runs the built program on hosts made by the host builder and compares
// the listing with expectations worked out by hand from the layout rules.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>

#include "support/hostrun.h"
#include "support/runprog.h"
#include "support/tempdir.h"

namespace {

using testsupport::ProgramResult;

const std::string kRule(78, '\xC4');
const std::string kProgramLine = std::string(31, ' ') + "Quillory v0.99.9\xE1";

struct ListingTest : ::testing::Test {
  testsupport::TempDir host;
  testsupport::TempDir home;
  testsupport::TempDir work;

  ProgramResult run(std::vector<std::string> params, testsupport::EnvList extra = {}) {
    std::vector<std::string> argv{QUILLORY_BINARY};
    argv.insert(argv.end(), params.begin(), params.end());
    // The host stores DOS paths on drive C:, which stands for the host folder.
    testsupport::EnvList env{{"QUILLORY_HOME", home.path}, {"VUZIZ", "C:\\BBS"}, {"QUILLORY_DRIVES", "C=" + host.path}};
    env.insert(env.end(), extra.begin(), extra.end());
    return testsupport::runProgram(argv, env, work.path);
  }
  std::string output() { return testsupport::readFile(work.path + "OUT.TXT"); }
};

std::string crlf(std::initializer_list<std::string> lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

TEST_F(ListingTest, MissingHostConfigurationStopsWith37) {
  ProgramResult r = run({"@OUT.TXT"});
  EXPECT_EQ(r.exitCode, 37);
  // The fixed lines stay; between them, the places searched.
  EXPECT_EQ(r.err.rfind("Could not open CONFIG.SL2!  Halting.\n  CONFIG.SL2 was not found in the current directory ", 0), 0u)
      << r.err;
  EXPECT_NE(r.err.find(" nor in " + host.path + "BBS/ (VUZIZ)\nError code = 37\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(testsupport::fileExistsOnDisk(work.path + "OUT.TXT"));
}

TEST_F(ListingTest, HostWithoutAreasGivesTheBareListing) {
  testsupport::buildHost("dospaths C:\\BBS\nconfig nodes=1\n", host.path);
  ProgramResult r = run({"@out.txt"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // A new output file gets the spelling typed.
  EXPECT_EQ(testsupport::readFile(work.path + "out.txt"), "\r\n" + kProgramLine + "\r\n");
  EXPECT_FALSE(testsupport::fileExistsOnDisk(work.path + "OUT.TXT"));
}

TEST_F(ListingTest, BuiltInHeaderFileLinesAndDescriptions) {
  testsupport::buildHost(R"(dospaths C:\BBS
config nodes=1
area UPLOADS title="New Uploads" free=1200 cost=25
file ALPHA.ZIP size=1536 date=93-12-31 dl=250 plus desc="First file"
  edf "This is a long description that will wrap across the line because it is long"
  edf "  Supercalifragilisticexpialidociousandevenlongerword1 end"
file BETA.ARJ size=3145728 date=94-01-05 dl=12345 star desc="Second file"
  edf "\xDA\xC4\xC4\xBF"
  edf " \xB3ab\xB3"
file GAMMA.TXT size=0 date=2005-06-07 dl=0 desc="Third" extra="an extra line"
)",
                         host.path);
  ProgramResult r = run({"@OUT.TXT"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string indent(38, ' ');
  std::string underline = std::string(12, '\xC4') + " " + std::string(2, '\xC4') + " " + std::string(6, '\xC4') +
                          " " + std::string(3, '\xC4') + "  " + std::string(8, '\xC4') + "  ";
  underline += std::string(75 - underline.size(), '\xC4');
  std::string totals = "Files: 3            Size: 3.00m";
  totals += std::string(49 - totals.size(), ' ') + "Cost: 2.5:1";
  totals += std::string(67 - totals.size(), ' ') + "Free: 1200k";
  std::string expected = crlf({
      "",
      kProgramLine,
      "",
      kRule,
      std::string(36, ' ') + "UPLOADS",
      std::string(34, ' ') + "New Uploads",
      totals,
      "",
      kRule,
      " Filename    St   Size  Dl    Date    Description",
      underline,
      "ALPHA.ZIP    +    1.5k 250  12-31-93  First file",
      indent + "This is a long description that will ",
      indent + "wrap across the line because it is ",
      indent + "long ",
      indent + "Supercalifragilisticexpialidociousande-",
      indent + "venlongerword1 end ",
      "BETA.ARJ      *   3.0m12345    1-5-94  Second file",
      std::string(39, ' ') + "\xDA\xC4\xC4\xBF",
      std::string(39, ' ') + " \xB3" "ab\xB3",
      "GAMMA.TXT         0.0k   0     6-7-5  Third",
      indent + "an extra line ",
  });
  EXPECT_EQ(output(), expected);
}

TEST_F(ListingTest, RedirectedStandardOutputHoldsOnlyTheListing) {
  testsupport::buildHost(R"(dospaths C:\BBS
config nodes=1
area UTILS title="Utilities"
file PKZ204G.EXE size=200k date=93-02-01 dl=5 desc="PKZIP 2.04g"
)",
                         host.path);
  ProgramResult toFile = run({"@OUT.TXT", "-B"});
  ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
  ProgramResult toStdout = run({"-B"});
  ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err;
  EXPECT_EQ(toStdout.err, "");
  EXPECT_EQ(toStdout.out, output());
  EXPECT_NE(output().find("PKZ204G.EXE"), std::string::npos);
}

// "@-" sends the listing to standard output even when the file set names an
// output file; that file is left as it was, and no file "-" is made.
TEST_F(ListingTest, AtDashIsStandardOutputWhateverTheFileSetNames) {
  testsupport::buildHost(R"(dospaths C:\BBS
config nodes=1
area UTILS title="Utilities"
file PKZ204G.EXE size=200k date=93-02-01 dl=5 desc="PKZIP 2.04g"
)",
                         host.path);
  ASSERT_EQ(run({"-N:DEMO", "-W", "@OUT.TXT"}).exitCode, 0);
  const std::string saved = output();
  ASSERT_NE(saved.find("PKZ204G.EXE"), std::string::npos);
  ProgramResult json = run({"-N:DEMO", "--format=json", "10", "@-"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(json.out.rfind("{", 0), 0u) << json.out;
  EXPECT_NE(json.out.find("\"PKZ204G.EXE\""), std::string::npos);
  EXPECT_EQ(output(), saved) << "the file set's output is not touched";
  EXPECT_FALSE(testsupport::fileExistsOnDisk(work.path + "-"));
  // A file named "-" is still made when asked for with a path.
  ASSERT_EQ(run({"-N:DEMO", "@./-"}).exitCode, 0);
  EXPECT_EQ(testsupport::readFile(work.path + "-"), saved);
}

TEST_F(ListingTest, FailedWriteKeepsThePreviousListing) {
  testsupport::buildHost("dospaths C:\\BBS\nconfig nodes=1\narea UTILS title=\"Utilities\"\nfile A.ZIP size=1k date=93-02-01\n", host.path);
  testsupport::writeFile(work.path + "OUT.TXT", "previous listing\r\n");
  ProgramResult full = run({"@/dev/full"});
  EXPECT_EQ(full.exitCode, 101);
  EXPECT_NE(full.err.find("Runtime error 101"), std::string::npos) << full.err;
  ProgramResult missingDir = run({"@NO/SUCH/DIR/OUT.TXT"});
  EXPECT_EQ(missingDir.exitCode, 3);
  EXPECT_EQ(output(), "previous listing\r\n");
}

}  // namespace

namespace {

// A listing far beyond the 65,000-byte store: to a file it is written
// straight into the temporary file (or through the spill file when the
// header mask depends on the walk); to standard output through the spill
// file. All three give the same bytes.
TEST(LargeListing, FileAndStandardOutputAgreeWithAndWithoutSpill) {
  testsupport::HostRun h;
  std::string description = "config nodes=1\n";
  for (int area = 0; area < 3; ++area) {
    description += "area AREA" + std::to_string(area) + " title=\"Area number " + std::to_string(area) + "\"\n";
    for (int f = 0; f < 700; ++f) {
      description += "file F" + std::to_string(f) + ".ZIP size=" + std::to_string(1000 + f * 37) +
                     " date=93-02-0" + std::to_string(1 + f % 9) + " desc=\"file number " + std::to_string(f) + "\"\n";
      if (f % 3 == 0) description += "  edf \"an extended description that is long enough to wrap over two lines at least\"\n";
    }
  }
  h.build(description);
  auto run = [&](std::vector<std::string> params) {
    testsupport::ProgramResult r = h.run(params);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r;
  };
  run({"@OUT.TXT"});
  std::string streamed = testsupport::readFile(h.work.path + "OUT.TXT");
  ASSERT_GT(streamed.size(), 200000u);
  EXPECT_TRUE(run({"255"}).out == streamed);
  EXPECT_EQ(testsupport::namesStartingWith(h.work.path, "DAZOZU.TMP"), std::vector<std::string>{});
  EXPECT_EQ(testsupport::namesStartingWith(h.work.path, "OUT.TXT.QTMP"), std::vector<std::string>{});

  // A header mask with a field of the walk's results: the spill path.
  run({"-N:COUNTED", "-W", "255"});  // saved without an output file
  testsupport::writeFile(h.home.path + "COUNTED.HDR", "Files: %F   \r\n");
  run({"-N:COUNTED", "@OUT.TXT"});
  std::string counted = testsupport::readFile(h.work.path + "OUT.TXT");
  EXPECT_EQ(counted.substr(0, counted.find("\r\n")), "Files: 2100 ");
  EXPECT_TRUE(counted.substr(counted.find("\r\n") + 2) == streamed);
  EXPECT_TRUE(run({"-N:COUNTED", "255"}).out == counted);
  // A header mask without fields is written before the walk.
  testsupport::writeFile(h.home.path + "COUNTED.HDR", "Our files\r\n");
  run({"-N:COUNTED", "@OUT.TXT"});
  EXPECT_TRUE(testsupport::readFile(h.work.path + "OUT.TXT") == "Our files\r\n" + streamed);
}

}  // namespace

namespace {

TEST(DateColumn, UsaAndEuropeanOrder) {
  testsupport::HostRun h;
  h.build("config nodes=1\narea UTILS title=\"Utilities\"\n"
          "file A.ZIP size=1k date=93-12-31 desc=\"a\"\nfile B.ZIP size=1k date=2005-01-05 desc=\"b\"\n");
  ASSERT_EQ(h.run({"@OUT.TXT"}).exitCode, 0);
  std::string usa = testsupport::readFile(h.work.path + "OUT.TXT");
  EXPECT_NE(usa.find("A.ZIP             1.0k   0  12-31-93  a\r\n"), std::string::npos);
  EXPECT_NE(usa.find("B.ZIP             1.0k   0     1-5-5  b\r\n"), std::string::npos);
  ASSERT_EQ(h.run({"-E", "@OUT.TXT"}).exitCode, 0);
  std::string european = testsupport::readFile(h.work.path + "OUT.TXT");
  EXPECT_NE(european.find("A.ZIP             1.0k   0  31-12-93  a\r\n"), std::string::npos);
  EXPECT_NE(european.find("B.ZIP             1.0k   0     5-1-5  b\r\n"), std::string::npos);
}

}  // namespace

namespace {

// Paths given on the command line or in the environment are used whole;
// only a save into the 465-byte record cuts them, and says so.
TEST(LongPaths, HomeLongerThanItsFieldIsUsedWhole) {
  testsupport::HostRun h;
  const std::string deep = h.host.path + "a_directory_name_long_enough_to_pass_sixty_characters_in_all/";
  ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
  testsupport::buildHost("dospaths C:\\BBS\narea UPLOADS\nfile ALPHA.ZIP size=1k date=93-01-01 desc=\"alpha\"\n", deep);
  const std::string home = deep + "BBS";
  ASSERT_GT(home.size(), 78u);
  testsupport::ProgramResult r = h.run({"@OUT.TXT"}, {{"VUZIZ", home}, {"QUILLORY_DRIVES", "C=" + deep}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(testsupport::readFile(h.work.path + "OUT.TXT").find("ALPHA.ZIP"), std::string::npos);
}

TEST(LongPaths, OutputLongerThanItsFieldIsUsedWholeAndCutOnlyWhenSaved) {
  testsupport::HostRun h;
  h.build("area UPLOADS\nfile ALPHA.ZIP size=1k date=93-01-01 desc=\"alpha\"\n");
  const std::string outDir = h.work.path + "listings_for_the_callers_of_every_node_of_this_host/";
  ASSERT_EQ(::mkdir(outDir.c_str(), 0755), 0);
  const std::string output = outDir + "ALLFILES.TXT";
  ASSERT_GT(output.size(), 78u);
  testsupport::ProgramResult r = h.run({"-N:LONG", "-W", "@" + output});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(testsupport::readFile(output).find("ALPHA.ZIP"), std::string::npos);
  // The warning shows the path whole, as the command line gave it.
  EXPECT_EQ(r.err, "Quillory: warning: the output file name was cut to 78 characters in LONG.CFG: " + output + "\n");
  std::string saved = testsupport::readFile(h.home.path + "LONG.CFG");
  ASSERT_EQ(saved.size(), 465u);
  EXPECT_EQ(static_cast<unsigned char>(saved[232]), 78);
}

}  // namespace
