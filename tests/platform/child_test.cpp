/*
 * Runs small shell scripts through runChildProgram and checks the number it gives back: 0 once the
 * program has started, 2 or 5 when it could not. The scripts write a marker file beside
 * themselves, which proves that they ran, or ran on after a signal. The last test sets COMSPEC and
 * SHELL for the whole process to check which interpreter is chosen, then puts both back.
 */
#include "platform/child.h"

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/tempdir.h"

using namespace testsupport;

namespace {

class ChildProgram : public ::testing::Test {
 protected:
  // A shell script in the temporary directory, executable.
  std::string script(const std::string& name, const std::string& body) {
    // The name is appended directly, so dir.path has to end in a separator.
    std::string path = dir.path + name;
    writeFile(path, "#!/bin/sh\n" + body);
    // Without the execute bit the start would be refused with code 5, as for plain.txt below.
    chmod(path.c_str(), 0755);
    return path;
  }
  TempDir dir;
};

TEST_F(ChildProgram, StartedProgramGivesZeroWhateverItsOwnExitCode) {
  // Exit code 7 makes sure that the 0 expected next cannot be the script's own result.
  std::string path = script("ok.sh", "echo ran > \"$(dirname \"$0\")/marker\"\nexit 7\n");
  EXPECT_EQ(platform::runChildProgram(path, -1), 0);
  EXPECT_EQ(readFile(dir.path + "marker"), "ran\n");
}

TEST_F(ChildProgram, ProgramsThatCannotStartGiveTheirDosCode) {
  std::string plain = dir.path + "plain.txt";
  writeFile(plain, "not a program\n");
  chmod(plain.c_str(), 0644);
  const struct {
    std::string path;
    int code;
  } cases[] = {
      {dir.path + "missing", 2},
      {dir.path + "nodir/sh", 2},
      {"", 2},
      {plain, 5},           // not executable
      {dir.path, 5},        // a directory
  };
  for (const auto& c : cases) EXPECT_EQ(platform::runChildProgram(c.path, -1), c.code) << c.path;
}

TEST_F(ChildProgram, ThePathIsAFileNameNeverAShellCommand) {
  // A shell would run the part after ";" as a second command.
  std::string path = script("a;touch pwned", "exit 0\n");
  ASSERT_EQ(platform::runChildProgram(path, -1), 0);
  EXPECT_FALSE(fileExistsOnDisk(dir.path + "pwned"));
  // From inside the directory, a stray "touch pwned" would create its file exactly where the check
  // below looks.
  ScopedCwd cwd(dir.path);
  EXPECT_EQ(platform::runChildProgram("a;touch pwned", -1), 0);  // relative to the current directory
  EXPECT_FALSE(fileExistsOnDisk(dir.path + "pwned"));
}

TEST_F(ChildProgram, CtrlCToTheChildDoesNotEndTheProgramAndItsHandlerComesBack) {
  // The script signals its parent, which is this test process: with SIGINT at its default action
  // the whole test run would end here.
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  // Without a terminal the child shares Quillory's process group: what
  // Ctrl-C sends to the group reaches both.
  std::string path = script("int.sh", "kill -INT $PPID\necho alive > \"$(dirname \"$0\")/marker\"\n");
  EXPECT_EQ(platform::runChildProgram(path, -1), 0);
  EXPECT_EQ(readFile(dir.path + "marker"), "alive\n");
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(ChildProgram, AChildStoppedByCtrlZIsContinuedNotWaitedForForever) {
  // The script stops itself, and its second line can run only after someone continues it. A plain
  // wait for its exit would hang.
  std::string path = script("stop.sh", "kill -TSTP $$\necho continued > \"$(dirname \"$0\")/marker\"\n");
  EXPECT_EQ(platform::runChildProgram(path, -1), 0);
  EXPECT_EQ(readFile(dir.path + "marker"), "continued\n");
}

TEST(CommandInterpreter, ComspecThenShellThenBinSh) {
  const char* savedComspec = std::getenv("COMSPEC");
  const char* savedShell = std::getenv("SHELL");
  // Copied because setenv may invalidate what getenv returned. The pointers serve later only to
  // tell an unset variable from an empty one.
  std::string keepComspec = savedComspec ? savedComspec : "";
  std::string keepShell = savedShell ? savedShell : "";
  // An empty COMSPEC counts as unset: the third row falls through to SHELL.
  const struct {
    const char* comspec;
    const char* shell;
    const char* want;
  } cases[] = {
      {"/opt/x/my shell", "/bin/bash", "/opt/x/my shell"},
      {nullptr, "/bin/bash", "/bin/bash"},
      {"", "/bin/zsh", "/bin/zsh"},
      {nullptr, nullptr, "/bin/sh"},
  };
  for (const auto& c : cases) {
    if (c.comspec) setenv("COMSPEC", c.comspec, 1); else unsetenv("COMSPEC");
    if (c.shell) setenv("SHELL", c.shell, 1); else unsetenv("SHELL");
    EXPECT_EQ(platform::commandInterpreterPath(), c.want);
  }
  // A path longer than DOS's 79 characters is used whole.
  std::string longPath = "/" + std::string(120, 'p') + "/sh";
  setenv("COMSPEC", longPath.c_str(), 1);
  EXPECT_EQ(platform::commandInterpreterPath(), longPath);
  if (savedComspec) setenv("COMSPEC", keepComspec.c_str(), 1); else unsetenv("COMSPEC");
  if (savedShell) setenv("SHELL", keepShell.c_str(), 1); else unsetenv("SHELL");
}

}  // namespace
