// File sets on disk as the program writes and reads them: only plain names
// in the program directory are written, read-only files are kept, and odd
// files named by -N: are told about.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/hostrun.h"

namespace {

using testsupport::HostRun;
using testsupport::ProgramResult;

const char kHost[] = R"(area UPLOADS title="New uploads"
file ALPHA.ZIP size=10k date=93-01-01 desc="alpha"
)";

// The program directory two levels down in a scratch directory, so that
// a file written ".." or "../.." from it lands where the test can see it.
struct FileSetFiles : ::testing::Test {
  HostRun h;
  std::string home;
  void SetUp() override {
    h.build(kHost);
    home = h.home.path + "one/two/";
    ::mkdir((h.home.path + "one").c_str(), 0777);
    ::mkdir(home.c_str(), 0777);
  }
  ProgramResult run(const std::vector<std::string>& params) const { return h.run(params, {{"QUILLORY_HOME", home}}); }
  ProgramResult runWithPermissions(const std::vector<std::string>& params) const {
    return h.runWithPermissions(params, {{"QUILLORY_HOME", home}});
  }

  // A set saved by the program itself, with the stored name then changed.
  std::string makeSet(const std::string& file, const std::string& storedName = "") {
    ProgramResult r = run({"-N:" + file.substr(0, file.find('.')), "-W", "-O", "@/dev/null"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string bytes = testsupport::readFile(home + file);
    EXPECT_EQ(bytes.size(), 465u) << file;
    if (!storedName.empty()) {
      bytes[0] = static_cast<char>(storedName.size());
      std::memcpy(&bytes[1], storedName.data(), storedName.size());
      testsupport::writeFile(home + file, bytes);
    }
    return bytes;
  }
  std::vector<std::string> homeFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(home)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  bool existsOutside(const std::string& name) {
    return testsupport::fileExistsOnDisk(h.home.path + "one/" + name) ||
           testsupport::fileExistsOnDisk(h.home.path + name);
  }
};

// A stored name that holds a path is cleaned, said, and the save lands in
// the program directory under its name part.
TEST_F(FileSetFiles, StoredPathNameIsCleanedBeforeASave) {
  const std::string before = makeSet("QUILLORY.CFG", "../../zz");
  ProgramResult r = run({"-W", "1", "-O", "@/dev/null"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("\"../../zz\" stored in file set QUILLORY.CFG is no file-set name: zz is used"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(existsOutside("zz.CFG"));
  EXPECT_TRUE(testsupport::fileExistsOnDisk(home + "zz.CFG"));
  EXPECT_EQ(testsupport::readFile(home + "QUILLORY.CFG"), before);
}

// "-N:" and "-N:." name no set: the default one is used, no hidden ".CFG".
TEST_F(FileSetFiles, EmptyNameNeverSavesAHiddenFile) {
  for (const char* param : {"-N:", "-N:.", "-N:..", "-N:/"}) {
    ProgramResult r = run({param, "-W", "-O", "@/dev/null"});
    EXPECT_EQ(r.exitCode, 0) << param << r.err;
    EXPECT_NE(r.err.find("it names no file set"), std::string::npos) << param << ": " << r.err;
    EXPECT_FALSE(testsupport::fileExistsOnDisk(home + ".CFG")) << param;
    EXPECT_TRUE(testsupport::fileExistsOnDisk(home + "Quillory.CFG")) << param;
  }
}

// Files that LOAD would not list: loaded as one record with a warning when
// longer, refused (defaults, and a warning) when no regular file, and a
// pipe never makes the run wait.
TEST_F(FileSetFiles, OddFilesNamedByN) {
  const std::string set = makeSet("ODD.CFG");
  testsupport::writeFile(home + "LONG.CFG", set + std::string(1024 * 1024, 'x'));
  ASSERT_EQ(::symlink("/dev/zero", (home + "ZERO.CFG").c_str()), 0);
  ::mkfifo((home + "PIPE.CFG").c_str(), 0644);
  struct Case {
    const char* param;
    const char* warning;
  } cases[] = {
      {"-N:LONG", "file set LONG.CFG (" /* path */},
      {"-N:ZERO", "ZERO.CFG: is a character device); the defaults are used"},
      {"-N:PIPE", "PIPE.CFG: is a FIFO); the defaults are used"},
      {"-N:ABCDEFGHI", "the file-set name \"ABCDEFGHI\" of \"-N:ABCDEFGHI\" was cut to ABCDEFGH"},
  };
  for (const Case& c : cases) {
    ProgramResult r = run({c.param, "@OUT.TXT"});
    EXPECT_EQ(r.exitCode, 0) << c.param << r.err;
    EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.param << ": " << r.err;
  }
  ProgramResult r = run({"-N:LONG", "@OUT.TXT"});
  EXPECT_NE(r.err.find("is 1049041 bytes long, not 465: its first 465 bytes are used"), std::string::npos) << r.err;
}

// A file the user may not write is kept: -W warns and keeps the set, a
// listing stops with Runtime error 5 and says the file is read-only.
TEST_F(FileSetFiles, ReadOnlyFilesAreKept) {
  const std::string set = makeSet("P.CFG");
  ASSERT_EQ(::chmod((home + "P.CFG").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(home.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(h.work.path.c_str(), 0777), 0);
  ProgramResult r = runWithPermissions({"-N:P", "-W", "1", "-O", "@/dev/null"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("-W: the settings could not be saved as P.CFG: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("P.CFG: the file is read-only"), std::string::npos) << r.err;
  EXPECT_EQ(testsupport::readFile(home + "P.CFG"), set);

  testsupport::writeFile(h.work.path + "OUT.TXT", "old listing");
  ASSERT_EQ(::chmod((h.work.path + "OUT.TXT").c_str(), 0444), 0);
  r = runWithPermissions({"@OUT.TXT"});
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_EQ(r.err, "Runtime error 5 creating OUT.TXT\n  " + h.work.path + "OUT.TXT: the file is read-only\n");
  EXPECT_EQ(testsupport::readFile(h.work.path + "OUT.TXT"), "old listing");
}

// A file-set name with a wildcard is refused by -W as any name that is no
// plain name is: one warning (so --strict stops), nothing written, the sets
// that such a name would match as a DOS pattern kept as they are.
TEST_F(FileSetFiles, WildcardNamesAreNeverSaved) {
  const std::string ab = makeSet("AB.CFG");
  const std::string a1 = makeSet("A1.CFG");
  struct Case {
    const char* param;
    const char* file;
  } cases[] = {{"-N:*", "*.CFG"}, {"-N:A?", "A?.CFG"}, {"-N:*.*", "*.CFG"}, {"-N:?B", "?B.CFG"}};
  for (const Case& c : cases) {
    for (bool strict : {false, true}) {
      std::vector<std::string> params{c.param, "-W", "1", "@OUT.TXT"};
      if (strict) params.push_back("--strict");
      ProgramResult r = run(params);
      EXPECT_EQ(r.exitCode, strict ? 65 : 0) << c.param << ": " << r.err;
      EXPECT_NE(r.err.find(std::string("-W: the settings could not be saved as ") + c.file + ": \"" + c.file +
                           "\" is no file-set name"),
                std::string::npos)
          << c.param << ": " << r.err;
      EXPECT_EQ(homeFiles(), (std::vector<std::string>{"A1.CFG", "AB.CFG"})) << c.param;
      EXPECT_EQ(testsupport::readFile(home + "AB.CFG"), ab) << c.param;
      EXPECT_EQ(testsupport::readFile(home + "A1.CFG"), a1) << c.param;
    }
  }
}

}  // namespace
