// What the board offers for download beside the listing: FILE_ID.DIZ and
// the archive of --zip. FILE_ID.DIZ that cannot be written whole is refused
// before anything is written, and is never seen empty or cut by another
// run's archive; the archive's place is checked before the listing is
// touched, a failed run keeps the previous archive, and names outside
// ASCII are stored as unzip reads them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/background.h"
#include "support/hostrun.h"
#include "support/hosts.h"

namespace {

using testsupport::HostRun;
using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::temporariesIn;
using testsupport::writeFile;

const char kPython[] = "/usr/bin/python3";
const char kUnzip[] = "/usr/bin/unzip";

const std::string kHost = testsupport::twoAreasHost(1);

const char kDiz[] = "All the files of the board, every night\r\n";

// A host with the DIZ mask in its file set ZIPS (which names no output).
void buildWithDiz(HostRun& h) {
  h.build(kHost);
  writeFile(h.home.path + "ZIPS.DIZ", kDiz);
  ASSERT_EQ(h.run({"-N:ZIPS", "-W"}).exitCode, 0);
  ::unlink((h.work.path + "FILE_ID.DIZ").c_str());
}

// One member of an archive as unzip extracts it.
std::string memberOf(const std::string& archive, const std::string& member) {
  return testsupport::runProgram({kUnzip, "-p", archive, member}, {}, "/").out;
}

// FILE_ID.DIZ that is a FIFO (a run would wait for a reader for ever), a
// link to a device (it would fill the archive), a directory, or the
// listing itself, stops the run with exit code 64 before anything is
// written. A set whose DIZ mask does not exist makes no FILE_ID.DIZ, so the
// listing may have that name.
TEST(FileIdDiz, ThatCannotBeWrittenWholeIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::vector<std::string> params;
    int exitCode;
  } cases[] = {
      {"a FIFO", {"-N:ZIPS", "--zip", "@L.TXT"}, 64},
      {"a link to /dev/zero", {"-N:ZIPS", "--zip", "@L.TXT"}, 64},
      {"a directory", {"-N:ZIPS", "@L.TXT"}, 64},
      {"the listing", {"-N:ZIPS", "@FILE_ID.DIZ"}, 64},
      {"the listing, with no DIZ mask", {"-N:NODIZ", "@FILE_ID.DIZ"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostRun h;
    buildWithDiz(h);
    ASSERT_EQ(h.run({"-N:NODIZ", "-W"}).exitCode, 0);
    const std::string diz = h.work.path + "FILE_ID.DIZ";
    const std::string what = c.what;
    if (what == "a FIFO") {
      ASSERT_EQ(::mkfifo(diz.c_str(), 0644), 0);
    } else if (what == "a link to /dev/zero") {
      ASSERT_EQ(::symlink("/dev/zero", diz.c_str()), 0);
    } else if (what == "a directory") {
      ASSERT_EQ(::mkdir(diz.c_str(), 0755), 0);
    } else {
      writeFile(diz, "the DIZ before\r\n");
    }
    std::vector<std::string> argv{QUILLORY_BINARY};
    argv.insert(argv.end(), c.params.begin(), c.params.end());
    ProgramResult r = testsupport::runProgram(argv, h.env(), h.work.path, -1, 20);
    ASSERT_FALSE(r.timedOut) << "the run waited";
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    if (c.exitCode != 0) {
      EXPECT_NE(r.err.find("FILE_ID.DIZ"), std::string::npos) << r.err;
      EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "L.TXT"));
      EXPECT_FALSE(testsupport::fileExistsOnDisk(h.work.path + "L.ZIP"));
      if (what == "the listing") {
        EXPECT_EQ(readFile(diz), "the DIZ before\r\n");
      }
    } else {
      EXPECT_NE(readFile(diz).find("PKZIP.EXE"), std::string::npos);
    }
    EXPECT_EQ(temporariesIn(h.work.path), std::vector<std::string>{});
  }
}

// Runs that share the current directory each write FILE_ID.DIZ and put it
// into their archives: it is replaced whole, never truncated and written
// in place, so no archive holds an empty or cut one. The DIZ mask pulls in
// a large file, so that a DIZ written in place would be seen half made.
TEST(FileIdDiz, RunsSharingADirectoryNeverArchiveAnEmptyOrCutOne) {
  HostRun h;
  h.build(kHost);
  std::string news;
  for (int i = 0; i < 4000; ++i) news += "News line " + std::to_string(i) + " of the board's bulletin\r\n";
  writeFile(h.work.path + "NEWS.TXT", news);
  writeFile(h.home.path + "RACE.DIZ", "The board's files\r\n%%NEWS.TXT\r\n");
  ASSERT_EQ(h.run({"-N:RACE", "-W"}).exitCode, 0);
  // What one run alone writes.
  ASSERT_EQ(h.run({"-N:RACE", "@ALONE.TXT"}).exitCode, 0);
  const std::string expected = readFile(h.work.path + "FILE_ID.DIZ");
  ASSERT_EQ(expected.compare(0, 19, "The board's files\r\n"), 0);
  ASSERT_GT(expected.size(), news.size());
  constexpr int kAtOnce = 8;
  int bad = 0;
  for (int round = 0; round < 10; ++round) {
    std::vector<testsupport::Started> runs;
    for (int i = 0; i < kAtOnce; ++i) {
      runs.push_back(testsupport::start(h, {"-N:RACE", "--zip", "@L" + std::to_string(i) + ".TXT"}, -1, false,
                                        "err" + std::to_string(i) + ".txt"));
    }
    for (int i = 0; i < kAtOnce; ++i) {
      ASSERT_EQ(runs[i].wait(), 0) << readFile(runs[i].errPath);
      if (memberOf(h.work.path + "L" + std::to_string(i) + ".ZIP", "FILE_ID.DIZ") != expected) ++bad;
    }
  }
  EXPECT_EQ(bad, 0) << "archives with an empty or cut FILE_ID.DIZ";
  EXPECT_TRUE(readFile(h.work.path + "FILE_ID.DIZ") == expected);
}

// Names outside ASCII: the member's name is stored in UTF-8 with the UTF-8
// flag (general purpose bit 11), as Info-ZIP stores it, so unzip lists it
// as it was given; an ASCII name stays a plain DOS name.
TEST(DownloadArchive, NamesOutsideAsciiAreStoredInUtf8WithTheFlag) {
  struct Case {
    std::vector<std::string> params;
    std::string archive;
    std::string member;
  } cases[] = {
      {{"@Liste-ä.txt", "--zip"}, "Liste-ä.zip", "Liste-ä.txt"},
      {{"@L.TXT", "--zip=Zä.ZIP"}, "Zä.ZIP", "L.TXT"},
      {{"255", "--zip=Größe.ZIP"}, "Größe.ZIP", "Größe.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    HostRun h;
    h.build(kHost);
    ProgramResult r = h.run(c.params);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string archive = h.work.path + c.archive;
    ProgramResult list = testsupport::runProgram({kUnzip, "-Z1", archive}, {{"LC_ALL", "C.UTF-8"}}, "/");
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out, c.member + "\n");
    ProgramResult flags = testsupport::runProgram(
        {kPython, "-c", "import sys, zipfile\nfor i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.filename, i.flag_bits & 0x800)",
         archive},
        {}, "/");
    const bool ascii = c.member.find_first_of("\xc3") == std::string::npos;
    EXPECT_EQ(flags.out, c.member + (ascii ? " 0\n" : " 2048\n")) << flags.err;
    const std::string listing = c.params[0][0] == '@' ? readFile(h.work.path + c.params[0].substr(1)) : r.out;
    EXPECT_TRUE(memberOf(archive, c.member) == listing) << "the member is not the listing";
  }
}

// The archive's place is checked, and its temporary made, before anything
// is written; a run that fails after the archive is written (standard
// output full or closed) keeps the previous archive, and so does one
// whose archive cannot be written; a read-only archive says so.
TEST(DownloadArchive, AFailedRunKeepsThePreviousArchiveAndListing) {
  struct Case {
    const char* what;
    std::vector<std::string> params;
    int exitCode;
    const char* message;
  } cases[] = {
      {"standard output full", {"--zip=S.ZIP"}, 101, "Runtime error 101 writing standard output"},
      {"standard output closed", {"--zip=S.ZIP"}, 141, ""},
      {"a missing directory", {"@L.TXT", "--zip=NODIR/S.ZIP"}, 3, "Runtime error 3 creating NODIR/S.ZIP"},
      {"a read-only archive", {"@L.TXT", "--zip=S.ZIP"}, 5, "S.ZIP: the file is read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostRun h;
    h.build(kHost);
    const std::string what = c.what;
    const std::string archive = h.work.path + (what == "a missing directory" ? "NODIR/S.ZIP" : "S.ZIP");
    // The previous run listed one area; this one would list both.
    if (what == "a missing directory") {
      ASSERT_EQ(h.run({"/UTILS", "@L.TXT"}).exitCode, 0);
    } else {
      ASSERT_EQ(h.run({"/UTILS", "@L.TXT", "--zip=S.ZIP"}).exitCode, 0);
    }
    const std::string listingBefore = readFile(h.work.path + "L.TXT");
    const std::string archiveBefore = testsupport::fileExistsOnDisk(archive) ? readFile(archive) : "";
    std::vector<std::string> params{"255"};
    params.insert(params.end(), c.params.begin(), c.params.end());
    int code = -1;
    std::string err;
    if (what.rfind("standard output", 0) == 0) {
      int fds[2] = {-1, -1};
      int out = -1;
      if (what == "standard output full") {
        out = ::open("/dev/full", O_WRONLY);
      } else {
        ASSERT_EQ(::pipe(fds), 0);
        ::close(fds[0]);
        out = fds[1];
      }
      ASSERT_GE(out, 0);
      testsupport::Started run = testsupport::start(h, params, out);
      ::close(out);
      code = run.wait();
      err = readFile(run.errPath);
    } else if (what == "a read-only archive") {
      ASSERT_EQ(::chmod(archive.c_str(), 0444), 0);
      ASSERT_EQ(::chmod((h.work.path + "L.TXT").c_str(), 0666), 0);
      ASSERT_EQ(::chmod(h.work.path.c_str(), 0777), 0);
      ProgramResult r = h.runWithPermissions(params);
      ::chmod(h.work.path.c_str(), 0700);
      code = r.exitCode;
      err = r.err;
    } else {
      ProgramResult r = h.run(params);
      code = r.exitCode;
      err = r.err;
    }
    EXPECT_EQ(code, c.exitCode) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_TRUE(readFile(h.work.path + "L.TXT") == listingBefore) << "the listing was replaced";
    if (!archiveBefore.empty()) {
      EXPECT_TRUE(readFile(archive) == archiveBefore) << "the archive was replaced";
    }
    EXPECT_EQ(temporariesIn(h.work.path), std::vector<std::string>{});
  }
}

}  // namespace
