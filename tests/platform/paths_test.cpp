/*
 * Checks how paths are taken apart, how the program's directory is found, how directories are made
 * and how drive letters are mapped to host directories. The last two depend on environment
 * variables, which the tests change through ScopedEnv so that nothing leaks into later tests. The
 * drive test also switches on the shared message capture and must switch it off again.
 */
#include <gtest/gtest.h>

#include "platform/paths.h"

TEST(NamePart, StripsDirectoryAndDrive) {
  EXPECT_EQ(platform::namePart("C:\\LISTS\\ALLFILES.TXT"), "ALLFILES.TXT");
  EXPECT_EQ(platform::namePart("C:X.TXT"), "X.TXT");
  EXPECT_EQ(platform::namePart("/a/b"), "b");
}

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/messages.h"
#include "support/tempdir.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
struct ScopedEnv {
  std::string name;
  // Tells a variable that was unset from one that was set but empty; old is "" in both cases.
  bool had;
  std::string old;
  // The members are initialised in declaration order, so had is known before old uses it. A null
  // value means the variable is unset for the test.
  ScopedEnv(const char* n, const char* value) : name(n), had(std::getenv(n) != nullptr), old(had ? std::getenv(n) : "") {
    if (value) {
      ::setenv(n, value, 1);
    } else {
      ::unsetenv(n);
    }
  }
  ~ScopedEnv() {
    if (had) {
      ::setenv(name.c_str(), old.c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
};

}  // namespace

TEST(ProgramDir, BuildTreeBinaryKeepsItsOwnDirectoryAndQuilloryHomeWins) {
  ScopedEnv home("QUILLORY_HOME", nullptr);
  char exe[4096];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string exeDir(exe, static_cast<size_t>(n));
  exeDir.resize(exeDir.rfind('/') + 1);
  // The test binary sits beside the build tree's marker, as quillory does.
  ASSERT_TRUE(testsupport::fileExistsOnDisk(exeDir + platform::kBuildTreeMarker));
  EXPECT_EQ(platform::findProgramDir(), exeDir);
  // Destroyed before home, so the variable goes back to unset first and then to its value from
  // before the test.
  ScopedEnv set("QUILLORY_HOME", "/srv/quillory");
  EXPECT_EQ(platform::findProgramDir(), "/srv/quillory/");
}

TEST(ProgramDir, MakeDirectoriesCreatesTheMissingParentsForTheUserOnly) {
  testsupport::TempDir dir;
  const std::string nested = dir.path + "config/quillory/";
  EXPECT_TRUE(platform::makeDirectories(nested));
  struct stat st {};
  ASSERT_EQ(::stat(nested.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Owner-only bits pass unchanged through a usual umask such as 022, so the mode can be compared
  // exactly.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(platform::makeDirectories(nested));  // already there
  testsupport::writeFile(dir.path + "file", "");
  // A regular file stands where a parent directory is needed.
  EXPECT_FALSE(platform::makeDirectories(dir.path + "file/sub"));
}

TEST(DriveTable, MalformedEntriesAreQuotedWhenTheirDriveIsMissing) {
  struct {
    const char* table;
    // Well-formed entries are not quoted, as D=/mnt shows, and neither are the empty pieces
    // between semicolons.
    const char* quoted;  // the entries quoted after the unmapped drive C:
  } cases[] = {
      {"C:/srv/bbs", "C:/srv/bbs"},
      {"C=", "C="},
      {"CC=/srv;D=/mnt", "CC=/srv"},
      {"=/srv;;", "=/srv"},
      {"D=/mnt;", ""},
      {"", ""},
  };
  platform::setMessageCapture(true);
  for (auto c : cases) {
    ScopedEnv drives("QUILLORY_DRIVES", c.table);
    platform::resetDriveWarnings();
    EXPECT_FALSE(platform::resolvePath("C:\\BBS\\CONFIG.SL2").ok) << c.table;
    std::string expected = "Drive C: is not mapped (set QUILLORY_DRIVES)\n";
    if (*c.quoted) expected += std::string("  QUILLORY_DRIVES entry \"") + c.quoted + "\" is not of the form X=/dir\n";
    // The exact match in each round also needs the capture to be emptied when taken, or the second
    // case would still hold the first one's text.
    EXPECT_EQ(platform::takeCapturedMessages(), expected) << c.table;
  }
  // A lower-case letter in the table maps the upper-case drive.
  ScopedEnv drives("QUILLORY_DRIVES", "c=/srv/bbs");
  EXPECT_TRUE(platform::resolvePath("C:\\X").ok);
  platform::setMessageCapture(false);
  platform::resetDriveWarnings();
}
