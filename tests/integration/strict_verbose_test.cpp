// Runs for cron: --strict makes every warning an error (exit 65), before
// anything is written when the warning is known before the listing starts;
// --verbose (-v) ends with a summary and names each area left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "support/hostrun.h"

namespace {

using testsupport::HostRun;
using testsupport::ProgramResult;

const char kAreas[] = R"(config nodes=1
area UPLOADS title="New uploads"
file ALPHA.ZIP size=10k date=93-01-01 desc="alpha"
file BETA.ZIP size=20k date=93-02-01 desc="beta"
area GAMES access=10 attrs=A title="Games"
file CHESS.ZIP size=5k date=93-03-01 desc="chess"
area MODEMS access=20 attrs=AB title="Modems"
file TERM.ZIP size=1k date=93-03-01 desc="terminal"
area SYSOP access=250 title="Sysop only"
file SECRET.ZIP size=1k date=93-01-01 desc="secret"
area UTILS title="Utilities"
file PKZIP.EXE size=40k date=93-04-01 desc="zip"
)";

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct CronRun : ::testing::Test {
  HostRun h;
  void SetUp() override { h.build(kAreas); }
  bool written(const std::string& name = "OUT.TXT") const {
    return testsupport::fileExistsOnDisk(h.work.path + name);
  }
};

const char kStoppedBefore[] = "Quillory: --strict: 1 warning before the listing; nothing was written";

TEST_F(CronRun, StrictStopsOnAWarningKnownBeforeTheListingWithNothingWritten) {
  testsupport::writeFile(h.home.path + "KNOWN.CFG", std::string(465, '\0'));
  const struct {
    const char* what;
    std::vector<std::string> params;
    std::string warning;  // the start of the warning line; empty: none
  } cases[] = {
      {"a mistyped include name", {"/GAMSE"}, "Quillory: warning: area \"GAMSE\" named by \"/GAMSE\""},
      {"a parameter ignored", {"-Q"}, "Quillory: warning: parameter \"-Q\" ignored"},
      {"a date limiter that is no date", {"-R:-13/45/93"}, "Quillory: warning: date limiter \"-R:-13/45/93\""},
      {"a file set that does not exist", {"-N:NOSUCH"}, "Quillory: warning: no file set NOSUCH.CFG in "},
      {"a list file that does not exist", {"/@NOLIST.TXT"}, "Quillory: warning: list file \"NOLIST.TXT\""},
      {"a feed's entries without the feed", {"--feed-entries=30"},
       "Quillory: warning: option \"--feed-entries=30\" does nothing without --format=atom"},
      {"the feed's page without the feed", {"--base-url=https://bbs.example.org/a.html", "--format=html"},
       "Quillory: warning: option \"--base-url=https://bbs.example.org/a.html\" does nothing without --format=atom"},
      {"a character set for a form that is always UTF-8", {"--charset=cp437", "--format=json"},
       "Quillory: warning: option \"--charset=cp437\" does nothing with --format=json"},
      {"a -W save with nothing written either", {"-N:NEWSET", "-W", "-Q"}, "Quillory: warning: parameter \"-Q\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> params = c.params;
    params.insert(params.end(), {"--strict", "@OUT.TXT"});
    ProgramResult r = h.run(params);
    EXPECT_EQ(r.exitCode, 65) << r.err;
    std::vector<std::string> lines = linesOf(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[0].rfind(c.warning, 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], kStoppedBefore);
    EXPECT_FALSE(written());
    EXPECT_FALSE(testsupport::fileExistsOnDisk(h.home.path + "NEWSET.CFG"));
    // Without --strict the same run lists and ends with 0.
    params.pop_back();
    params.pop_back();
    params.push_back("@OUT.TXT");
    ProgramResult lenient = h.run(params);
    EXPECT_EQ(lenient.exitCode, 0) << lenient.err;
    EXPECT_TRUE(written());
    std::filesystem::remove(h.work.path + "OUT.TXT");
    std::filesystem::remove(h.home.path + "NEWSET.CFG");
  }
  // --quiet keeps the warnings off standard error, not their weight.
  ProgramResult quiet = h.run({"/GAMSE", "--strict", "--quiet", "@OUT.TXT"});
  EXPECT_EQ(quiet.exitCode, 65);
  EXPECT_EQ(quiet.err, std::string(kStoppedBefore) + "\n");
  EXPECT_FALSE(written());
  // A clean run is not touched.
  ProgramResult clean = h.run({"/GAMES", "-N:KNOWN", "--strict", "@OUT.TXT"});
  EXPECT_EQ(clean.exitCode, 0) << clean.err;
  EXPECT_EQ(clean.err, "");
  EXPECT_TRUE(written());
}

// What a run writes before its listing (the node records NODES.SL2 lacked,
// a -W file set whose save warned) is something: --strict then says that no
// listing was written, and "nothing" only where nothing was.
TEST(CronRunWrites, StrictSaysNoListingWasWrittenWhenAnotherFileWas) {
  HostRun h;
  std::string host = kAreas;
  host.replace(host.find("config nodes=1"), 14, "config nodes=4 noderecords=1");
  h.build(host);
  const std::string nodes = h.hostFile("BBS/DATA/NODES.SL2");
  const std::string longDir = h.work.path + std::string(80, 'd') + "/";
  const struct {
    const char* what;
    std::vector<std::string> params;
    const char* warning;  // the start of the first line
    const char* end;      // the end of the last line
    std::uintmax_t nodesAfter;
  } cases[] = {
      {"NODES.SL2 extended from 128 to 640 bytes", {"/GAMSE"}, "Quillory: warning: area \"GAMSE\"",
       "; no listing was written", 640},
      {"NODES.SL2 as long as the host needs", {"/GAMSE"}, "Quillory: warning: area \"GAMSE\"",
       "; nothing was written", 640},
      {"a -W save that cut the output path", {"-N:NEWSET", "-W", "@" + longDir + "OUT.TXT"},
       "Quillory: warning: the output file name was cut to 78 characters in NEWSET.CFG", "; no listing was written",
       640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> params = c.params;
    params.push_back("--strict");
    ProgramResult r = h.run(params);
    EXPECT_EQ(r.exitCode, 65) << r.err;
    std::vector<std::string> lines = linesOf(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[0].rfind(c.warning, 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], std::string("Quillory: --strict: 1 warning before the listing") + c.end);
    EXPECT_EQ(std::filesystem::file_size(nodes), c.nodesAfter);
    EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "OUT.TXT"));
    EXPECT_FALSE(testsupport::fileExistsOnDisk(longDir + "OUT.TXT"));
  }
  EXPECT_TRUE(testsupport::fileExistsOnDisk(h.home.path + "NEWSET.CFG")) << "the -W save was written";
}

TEST_F(CronRun, StrictWritesTheListingOnAWarningDuringThePassAndEndsWith65) {
  std::filesystem::remove(h.hostFile("BBS/DATA/UTILS.SL2"));
  ProgramResult r = h.run({"--strict", "@OUT.TXT"});
  EXPECT_EQ(r.exitCode, 65);
  std::vector<std::string> lines = linesOf(r.err);
  ASSERT_EQ(lines.size(), 2u) << r.err;
  EXPECT_EQ(lines[0].rfind("Quillory: warning: area UTILS skipped", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "Quillory: --strict: 1 warning; the listing was written, exit code 65");
  ASSERT_TRUE(written());
  EXPECT_NE(testsupport::readFile(h.work.path + "OUT.TXT").find("ALPHA.ZIP"), std::string::npos);
  // The same warnings without --strict: exit 0.
  EXPECT_EQ(h.run({"@OUT.TXT"}).exitCode, 0);
}

// A sysop who excludes an area whose database is broken has said what to do
// with it: the run neither warns of it nor fails --strict, and its files
// (a missing .EDF would be made) are not touched.
TEST_F(CronRun, AnAreaExcludedByNameIsNotOpened) {
  std::filesystem::remove(h.hostFile("BBS/DATA/UTILS.SL2"));
  std::filesystem::remove(h.hostFile("BBS/DATA/GAMES.EDF"));
  testsupport::writeFile(h.work.path + "SKIP.LST", "UTILS\r\nGAMES\r\n");
  for (const std::vector<std::string>& exclude : {std::vector<std::string>{"-UTILS", "-GAMES"},
                                                  std::vector<std::string>{"-@SKIP.LST"}}) {
    std::vector<std::string> params = exclude;
    params.insert(params.end(), {"--strict", "-v", "@OUT.TXT"});
    ProgramResult r = h.run(params);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines = linesOf(r.err);
    ASSERT_EQ(lines.size(), 3u) << r.err;
    EXPECT_EQ(lines[0], "Quillory: GAMES: excluded on the command line");
    EXPECT_EQ(lines[1], "Quillory: UTILS: excluded on the command line");
    EXPECT_TRUE(written());
    EXPECT_FALSE(testsupport::fileExistsOnDisk(h.hostFile("BBS/DATA/GAMES.EDF")));
  }
  // Not excluded, the same area is still warned about.
  ProgramResult r = h.run({"--strict", "@OUT.TXT"});
  EXPECT_EQ(r.exitCode, 65);
  EXPECT_EQ(r.err.rfind("Quillory: warning: area UTILS skipped", 0), 0u) << r.err;
}

// The summary's figures: areas and files listed, their sizes, the bytes
// written and where, and a line for every area the selection left out.
TEST_F(CronRun, VerboseNamesWhatWasLeftOutAndSumsUpTheRun) {
  testsupport::writeFile(h.work.path + "SKIP.LST", "UTILS\r\n");
  const struct {
    const char* what;
    std::vector<std::string> params;
    std::vector<std::string> leftOut;
    std::string listed;  // the summary up to "wrote"
    std::string where;
  } cases[] = {
      {"access level, attributes and an exclude name",
       {"-v", "15", "#B", "-UTILS", "@OUT.TXT"},
       {"Quillory: MODEMS: attribute B excluded", "Quillory: SYSOP: access level 250 above 15",
        "Quillory: UTILS: excluded on the command line"},
       "Quillory: listed 2 areas, 3 files of 35,840 bytes; wrote ",
       " bytes to OUT.TXT in "},
      {"two attributes, and -V as well as -v",
       {"-V", "#AB", "@OUT.TXT"},
       {"Quillory: GAMES: attribute A excluded", "Quillory: MODEMS: attributes A, B excluded"},
       "Quillory: listed 3 areas, 4 files of 72,704 bytes; wrote ",
       " bytes to OUT.TXT in "},
      {"an exclude list and standard output",
       {"--verbose", "-@SKIP.LST", "--format=json"},
       {"Quillory: UTILS: excluded on the command line"},
       "Quillory: listed 4 areas, 5 files of 37,888 bytes; wrote ",
       " bytes to standard output in "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(h.work.path + "OUT.TXT");
    ProgramResult r = h.run(c.params);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines = linesOf(r.err);
    ASSERT_EQ(lines.size(), c.leftOut.size() + 1) << r.err;
    for (size_t i = 0; i < c.leftOut.size(); ++i) EXPECT_EQ(lines[i], c.leftOut[i]);
    const std::string& summary = lines.back();
    ASSERT_EQ(summary.rfind(c.listed, 0), 0u) << summary;
    const size_t figure = c.listed.size();
    const size_t end = summary.find(c.where, figure);
    ASSERT_NE(end, std::string::npos) << summary;
    std::string bytes = summary.substr(figure, end - figure);
    bytes.erase(std::remove(bytes.begin(), bytes.end(), ','), bytes.end());
    const size_t made = written() ? testsupport::readFile(h.work.path + "OUT.TXT").size() : r.out.size();
    EXPECT_EQ(bytes, std::to_string(made)) << summary;
    EXPECT_EQ(summary.substr(summary.size() - 2), " s") << summary;
  }
  // Without it, nothing is said.
  ProgramResult quiet = h.run({"15", "#B", "-UTILS", "@OUT.TXT"});
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.err, "");
}

// A list file of the file set (not the command line) is named.
TEST_F(CronRun, VerboseNamesTheStoredExcludeList) {
  testsupport::writeFile(h.work.path + "SKIP.LST", "SYSOP\r\n");
  ASSERT_EQ(h.run({"-N:NIGHT", "-@SKIP.LST", "-W", "@OUT.TXT"}).exitCode, 0);
  ProgramResult r = h.run({"-N:NIGHT", "-v", "@OUT.TXT"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> lines = linesOf(r.err);
  // The new set's four masks come first (none is written).
  ASSERT_EQ(lines.size(), 6u) << r.err;
  EXPECT_EQ(lines[4], "Quillory: SYSOP: excluded by the list SKIP.LST");
  EXPECT_EQ(lines[5].rfind("Quillory: listed 4 areas, 5 files of ", 0), 0u) << lines[5];
}

// A set saved under a new name names NAME.MSK, .HDR, .FTN and .DIZ, and
// lists without those the sysop has not written: --verbose names each.
TEST_F(CronRun, VerboseNamesEachMaskOfTheSetThatIsMissing) {
  ASSERT_EQ(h.run({"-N:NIGHT", "-W", "@OUT.TXT"}).exitCode, 0);
  testsupport::writeFile(h.home.path + "NIGHT.HDR", "The board's files\r\n");
  testsupport::writeFile(h.home.path + "night.diz", "All the files\r\n");  // found in any case
  ProgramResult r = h.run({"-N:NIGHT", "-v", "@OUT.TXT"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> lines = linesOf(r.err);
  ASSERT_EQ(lines.size(), 3u) << r.err;
  EXPECT_EQ(lines[0], "Quillory: the directory mask NIGHT.MSK of NIGHT.CFG does not exist (looked for " + h.home.path +
                          "NIGHT.MSK); none is used");
  EXPECT_EQ(lines[1], "Quillory: the footnote mask NIGHT.FTN of NIGHT.CFG does not exist (looked for " + h.home.path +
                          "NIGHT.FTN); none is used");
  EXPECT_EQ(lines[2].rfind("Quillory: listed ", 0), 0u) << lines[2];
  // Without --verbose nothing is said: a mask that is not there is simply not used.
  EXPECT_EQ(h.run({"-N:NIGHT", "@OUT.TXT"}).err, "");
}

}  // namespace
