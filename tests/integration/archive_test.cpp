// The download archive (--zip) read back by two readers that share nothing
// with the program: unzip's own test, and Python's zipfile with the raw
// headers (tests/support/zip_members.py). Each member is compared byte for
// byte with the file the run wrote.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/hostrun.h"
#include "support/hosts.h"
#include "support/json.h"

namespace {

using testsupport::HostRun;
using testsupport::JsonValue;
using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::temporariesIn;
using testsupport::writeFile;

const char kPython[] = "/usr/bin/python3";
const char kUnzip[] = "/usr/bin/unzip";

const std::string kHost = testsupport::twoAreasHost(1);

// 14:21:38 on 2 April 1994: DOS time keeps even seconds, so this one is exact.
ProgramResult runAt(const HostRun& h, const std::vector<std::string>& params) {
  // Every run of the program in these tests goes through here, since expectMembers has this date
  // and time written in as constants. Change one and the other must follow.
  return h.runAt("1994-04-02 14:21:38", params);
}

// A host with the DIZ mask in its file set ZIPS.
void buildWithDiz(HostRun& h) {
  h.build(kHost);
  // The mask lies in the program directory, while the text made from it turns up as FILE_ID.DIZ in
  // the work directory. The saving run's copy is removed, so a FILE_ID.DIZ seen later comes from
  // the test's own run. A failed ASSERT leaves only this helper; the calling test goes on.
  writeFile(h.home.path + "ZIPS.DIZ", "All the files of the board, every night\r\n");
  // Saved without an output: the set writes to standard output unless told.
  ASSERT_EQ(runAt(h, {"-N:ZIPS", "-W"}).exitCode, 0);
  ::unlink((h.work.path + "FILE_ID.DIZ").c_str());
}

// Two lower-case digits a byte, the form in which the member data is compared: byte 0xE1 gives
// digits 14 and 1, so "e1".
std::string hexOf(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  // Taken as unsigned, or a byte from 0x80 up could be negative where char is signed and index
  // before the table.
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Uses EXPECT throughout because a fatal ASSERT cannot stand in a function that returns a value.
// After a failure the caller still receives whatever was parsed.
JsonValue readArchive(const std::string& path) {
  ProgramResult t = testsupport::runProgram({kUnzip, "-tq", path}, {}, "/");
  EXPECT_EQ(t.exitCode, 0) << "unzip -t: " << t.out << t.err;
  ProgramResult r =
      testsupport::runProgram({kPython, std::string(QUILLORY_SOURCE_DIR) + "/tests/support/zip_members.py", path}, {}, "/");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  JsonValue v;
  std::string error;
  EXPECT_TRUE(testsupport::parseJson(r.out, v, error)) << error << r.out.substr(0, 200);
  return v;
}

struct Expected {
  std::string name;
  std::string bytes;
};

// Exactly these members in this order, each as a DOS unzipper wants it.
void expectMembers(const JsonValue& archive, const std::vector<Expected>& expected) {
  const auto& members = archive["members"].items;
  // Fatal, because the loop indexes members by the expected count. It is also what catches a
  // surplus member.
  ASSERT_EQ(members.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const JsonValue& m = members[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(m["name"].text, expected[i].name);
    // A zip keeps each name twice, in the central directory and before the data, and readers
    // differ in which they use.
    EXPECT_EQ(m["localName"].text, expected[i].name);
    // A plain == inside EXPECT_TRUE keeps a mismatch from printing both hex strings in full.
    EXPECT_TRUE(m["data"].text == hexOf(expected[i].bytes)) << "member differs from the file written";
    EXPECT_TRUE(m["crcOk"].boolean);
    EXPECT_FALSE(m["isDir"].boolean);
    EXPECT_EQ(m["method"].integer(), 8) << "deflate";
    EXPECT_EQ(m["centralMethod"].integer(), 8);
    // 0x0009 is bit 0 (encryption) and bit 3 (data descriptor); the other flag bits are left open.
    EXPECT_EQ(m["flags"].integer() & 0x0009, 0) << "neither encrypted nor with a data descriptor";
    EXPECT_EQ(m["extraLocal"].integer(), 0);
    EXPECT_EQ(m["extraCentral"].integer(), 0);
    EXPECT_EQ(m["madeBy"].integer(), 0) << "FAT";
    EXPECT_EQ(m["external"].integer(), 0x20) << "the archive attribute alone";
    // 2 April 1994, 14:21:38 in DOS words.
    EXPECT_EQ(m["dosDate"].integer(), (14 << 9) | (4 << 5) | 2);
    // Seconds are stored halved, 38 / 2 = 19, below the minutes at bit 5 and the hours at bit 11:
    // 28672 + 672 + 19 = 29363. The date word counts years from 1980, so its 14 is 1994.
    EXPECT_EQ(m["dosTime"].integer(), (14 << 11) | (21 << 5) | 19);
  }
}

TEST(DownloadArchive, HoldsTheListingAndTheDizOfTheRunInEachForm) {
  HostRun h;
  buildWithDiz(h);
  struct Case {
    std::vector<std::string> params;
    std::string output;
    std::string archive;
  } cases[] = {
      {{"--zip"}, "ALLFILES.TXT", "ALLFILES.ZIP"},
      {{"--zip", "--format=html"}, "webpage.htm", "webpage.zip"},
      {{"--zip", "--format=json", "--newline=lf"}, "LIST", "LIST.ZIP"},
      {{"--zip=NIGHTLY.ZIP", "--charset=utf-8"}, "ALL.UTF", "NIGHTLY.ZIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    std::vector<std::string> params{"-N:ZIPS"};
    params.insert(params.end(), c.params.begin(), c.params.end());
    params.push_back("@" + c.output);
    ProgramResult r = runAt(h, params);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string diz = readFile(h.work.path + "FILE_ID.DIZ");
    EXPECT_EQ(diz, "All the files of the board, every night\r\n");
    expectMembers(readArchive(h.work.path + c.archive), {{c.output, readFile(h.work.path + c.output)}, {"FILE_ID.DIZ", diz}});
    ::unlink((h.work.path + "FILE_ID.DIZ").c_str());
  }
}

// No file set is named here, so the run has no mask to write a FILE_ID.DIZ from. The old one in
// the work directory must not become a second member.
TEST(DownloadArchive, LeavesOutAFileIdDizThatThisRunDidNotWrite) {
  HostRun h;
  h.build(kHost);
  writeFile(h.work.path + "FILE_ID.DIZ", "an old description\r\n");
  ProgramResult r = runAt(h, {"--zip", "@ALLFILES.TXT"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  expectMembers(readArchive(h.work.path + "ALLFILES.ZIP"), {{"ALLFILES.TXT", readFile(h.work.path + "ALLFILES.TXT")}});
}

TEST(DownloadArchive, OfStandardOutputNeedsANameAndHoldsWhatWasWritten) {
  HostRun h;
  buildWithDiz(h);
  // With no @ output there is no file name to derive the archive's from.
  ProgramResult refused = runAt(h, {"-N:ZIPS", "--zip"});
  EXPECT_EQ(refused.exitCode, 64);
  EXPECT_NE(refused.err.find("--zip=ARCHIVE"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
  EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "FILE_ID.DIZ")) << "nothing is written before the refusal";

  // A DOS path this time: the archive is looked for below the host's own directory, not in the
  // work directory.
  ProgramResult r = runAt(h, {"-N:ZIPS", "--zip=C:\\BBS\\ALLFILES.ZIP"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Without this an empty output would match an empty member.
  ASSERT_GT(r.out.size(), 200u);
  expectMembers(readArchive(h.hostFile("BBS/ALLFILES.ZIP")),
                {{"ALLFILES.TXT", r.out}, {"FILE_ID.DIZ", readFile(h.work.path + "FILE_ID.DIZ")}});
  // The same listing as a file, but for the program line's time.
  ProgramResult again = runAt(h, {"-N:ZIPS", "@SAME.TXT"});
  ASSERT_EQ(again.exitCode, 0);
  // Both runs have the same clock through runAt, so the whole texts can be compared.
  EXPECT_TRUE(readFile(h.work.path + "SAME.TXT") == r.out);
}

TEST(DownloadArchive, IsReplacedWholeThroughALinkWithItsModeKept) {
  HostRun h;
  buildWithDiz(h);
  testsupport::TempDir www;
  ASSERT_EQ(runAt(h, {"-N:ZIPS", "--zip=" + www.path + "FILES.ZIP", "@ALLFILES.TXT"}).exitCode, 0);
  ASSERT_EQ(::chmod((www.path + "FILES.ZIP").c_str(), 0640), 0);
  ASSERT_EQ(::symlink((www.path + "FILES.ZIP").c_str(), (h.work.path + "ALLFILES.ZIP").c_str()), 0);
  // One file more: the archive must change.
  h.build(std::string(kHost) + "file ZMODEM.EXE size=8k date=93-05-01 desc=\"zmodem\"\n");
  ProgramResult r = runAt(h, {"-N:ZIPS", "--zip", "@ALLFILES.TXT"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  struct stat st {};
  // lstat looks at the link itself; the stat below looks at the file it points to.
  ASSERT_EQ(::lstat((h.work.path + "ALLFILES.ZIP").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  ASSERT_EQ(::stat((www.path + "FILES.ZIP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  const std::string listing = readFile(h.work.path + "ALLFILES.TXT");
  // Proves the second listing differs from the first, so an archive left unreplaced cannot match
  // it.
  EXPECT_NE(listing.find("ZMODEM.EXE"), std::string::npos);
  expectMembers(readArchive(www.path + "FILES.ZIP"),
                {{"ALLFILES.TXT", listing}, {"FILE_ID.DIZ", readFile(h.work.path + "FILE_ID.DIZ")}});
  // Looked for beside the real file, not beside the link.
  EXPECT_TRUE(temporariesIn(www.path).empty());
}

// The archive is named in the listing's spelling (links on the web are
// case-sensitive), and an archive of that name in another case is still
// the one replaced, under its own name.
TEST(DownloadArchive, TakesTheListingsSpellingAndReplacesItsNameInAnyCase) {
  HostRun h;
  buildWithDiz(h);
  ASSERT_EQ(runAt(h, {"-N:ZIPS", "--zip", "@allfiles.txt"}).exitCode, 0);
  EXPECT_EQ(testsupport::namesStartingWith(h.work.path, "allfiles."),
            (std::vector<std::string>{"allfiles.txt", "allfiles.zip"}));
  expectMembers(readArchive(h.work.path + "allfiles.zip"),
                {{"allfiles.txt", readFile(h.work.path + "allfiles.txt")}, {"FILE_ID.DIZ", readFile(h.work.path + "FILE_ID.DIZ")}});
  ASSERT_EQ(runAt(h, {"-N:ZIPS", "--zip", "@NIGHTLY.TXT"}).exitCode, 0);
  EXPECT_EQ(testsupport::namesStartingWith(h.work.path, "NIGHTLY."),
            (std::vector<std::string>{"NIGHTLY.TXT", "NIGHTLY.ZIP"}));
  writeFile(h.work.path + "LIST.ZIP", "the archive of an older run");
  ASSERT_EQ(runAt(h, {"-N:ZIPS", "--zip", "@list.txt"}).exitCode, 0);
  EXPECT_EQ(testsupport::namesStartingWith(h.work.path, "list."), (std::vector<std::string>{"list.txt"}));
  expectMembers(readArchive(h.work.path + "LIST.ZIP"),
                {{"list.txt", readFile(h.work.path + "list.txt")}, {"FILE_ID.DIZ", readFile(h.work.path + "FILE_ID.DIZ")}});
}

TEST(DownloadArchive, AFailedRunLeavesThePreviousArchiveAsItWas) {
  HostRun h;
  buildWithDiz(h);
  ASSERT_EQ(runAt(h, {"-N:ZIPS", "--zip", "@ALLFILES.TXT"}).exitCode, 0);
  const std::string before = readFile(h.work.path + "ALLFILES.ZIP");
  ASSERT_GT(before.size(), 100u);
  // FILE_ID.DIZ cannot be written (a directory holds its name): the run
  // stops after the listing, before the archive.
  ::unlink((h.work.path + "FILE_ID.DIZ").c_str());
  // A directory cannot be opened for writing even by root, so the failure does not hang on
  // permissions.
  ASSERT_EQ(::mkdir((h.work.path + "FILE_ID.DIZ").c_str(), 0755), 0);
  ProgramResult failed = runAt(h, {"-N:ZIPS", "--zip", "@ALLFILES.TXT"});
  EXPECT_NE(failed.exitCode, 0);
  EXPECT_NE(failed.err.find("FILE_ID.DIZ"), std::string::npos) << failed.err;
  EXPECT_TRUE(readFile(h.work.path + "ALLFILES.ZIP") == before);
  EXPECT_TRUE(temporariesIn(h.work.path).empty());
  // An archive that cannot be made (its directory is missing) fails the run
  // with the reason, and leaves nothing behind.
  ::rmdir((h.work.path + "FILE_ID.DIZ").c_str());
  ProgramResult nowhere = runAt(h, {"-N:ZIPS", "--zip=NOWHERE/A.ZIP", "@ALLFILES.TXT"});
  EXPECT_NE(nowhere.exitCode, 0);
  EXPECT_NE(nowhere.err.find("A.ZIP"), std::string::npos) << nowhere.err;
  EXPECT_TRUE(temporariesIn(h.work.path).empty());
}

TEST(DownloadArchive, RefusesToReplaceTheListingOrADevice) {
  HostRun h;
  h.build(kHost);
  // One host serves all five refusals, as none may write anything: a listing left by one round
  // would also fail the rounds after it.
  for (const std::vector<std::string>& params : std::vector<std::vector<std::string>>{
           {"--zip=ALLFILES.TXT", "@ALLFILES.TXT"}, {"--zip", "@/dev/null"}, {"--zip=/dev/null", "@ALLFILES.TXT"},
           // The pages of a directory are no one listing to put in an archive.
           {"--zip", "--format=html", "@SITE/"}, {"--zip=A.ZIP", "--format=html", "@SITE/"}}) {
    SCOPED_TRACE(testing::PrintToString(params));
    ProgramResult r = runAt(h, params);
    EXPECT_EQ(r.exitCode, 64) << r.err;
    EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "ALLFILES.TXT"));
    EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "SITE"));
  }
}

}  // namespace
