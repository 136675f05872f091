/*
 * Exercises the menu actions that leave the menu page: the DOS shell, saving a file set and
 * quitting. Each test prepares the environment, the live settings or the screen, calls one action
 * and then reads the result from the screen image, the disk and the settings. Where an action
 * waits for keys or ends the program, it runs inside exitCodeOf, which gives -1 when the action
 * returned, kKeysRanOut when it still wanted a key, and otherwise the exit code. COMSPEC and the
 * settings are shared by the whole process, so the fixture sets them up anew around each test.
 */
#include "menu/menuactions.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "menu/menubar.h"
#include "screen/banner.h"
#include "screen/screen_fixture.h"
#include "settings/settings.h"
#include "support/exit_code.h"
#include "support/scripted_keys.h"
#include "platform/console.h"
#include "support/tempdir.h"

using namespace testsupport;

namespace {

class MenuActions : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The value is copied into savedComspec because the pointer getenv returns may not survive the
    // setenv calls in the tests.
    const char* c = std::getenv("COMSPEC");
    hadComspec = c != nullptr;
    if (c) savedComspec = c;
    settings::resetFileSetConfig();
    // The quit test expects this same 0x07 on row 25 and as the current attribute, so it is set to
    // a known value here.
    screen::state.startupAttribute = 0x07;
  }
  void TearDown() override {
    // Unset and empty are different states for an environment variable, so hadComspec decides
    // between them rather than savedComspec being empty.
    if (hadComspec)
      setenv("COMSPEC", savedComspec.c_str(), 1);
    else
      unsetenv("COMSPEC");
    ScreenTest::TearDown();
  }
  // The menu as the DOS item leaves it before it is performed.
  void menuOnDos() {
    screen::drawTitleBanner();
    menu::drawSyntaxLine();
    menu::drawMenuBar();
    // The 0 says that no page was shown before, so the DOS page is drawn in full.
    menu::showPage(0, menu::kItemDos);
  }
  void expectMenuRebuiltOnDos() {
    EXPECT_EQ(screenText(3, 32, 48), "Quillory v0.99.9\xE1");
    EXPECT_EQ(screenText(5, 16, 61), "Syntax: QUILLORY [COMMANDS] [TOGGLES] [OUTPUT]");
    EXPECT_EQ(screenText(7, 4, 7), "DOS ");
    EXPECT_EQ(screenLine(9), "    DOS will allow you to drop to DOS without loosing any runtime settings.");
    // Columns 65 to 69 are the whole DOS item, since Quit starts at column 70.
    EXPECT_TRUE(attrSpan(24, 65, 69, kBar));
    EXPECT_EQ(screenAttr(5, 24), kAccent) << "Help drawn normal";
    EXPECT_EQ(screenText(1, 1, 34), std::string(34, ' ')) << "the shell's message is gone";
    EXPECT_FALSE(platform::screenImage.cursorVisible);
  }
  TempDir dir;
  bool hadComspec = false;
  std::string savedComspec;
};

TEST_F(MenuActions, DosShellRunsComspecAndRebuildsTheMenu) {
  std::string shell = dir.path + "shell.sh";
  // The script writes its argument count to a file named ran in its own directory, which proves
  // both that it ran and that it was given no arguments.
  writeFile(shell, "#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/ran\"\n");
  chmod(shell.c_str(), 0755);
  setenv("COMSPEC", shell.c_str(), 1);
  settings::live.maxAccess = 42;
  settings::live.outputFileName = "KEEP.TXT";
  settings::FileSetConfig before;
  // A copy of the raw bytes lets the memcmp below notice a change in any field, not just the two
  // set above.
  std::memcpy(&before, &settings::live, sizeof before);
  menuOnDos();
  menu::dosShell();
  EXPECT_EQ(readFile(dir.path + "ran"), "0\n") << "run with no arguments";
  expectMenuRebuiltOnDos();
  EXPECT_EQ(std::memcmp(&before, &settings::live, sizeof before), 0) << "settings untouched";
}

// An interpreter that cannot be run is said on the prompt line, with the
// bell, and the menu stays as it was once a key is pressed.
TEST_F(MenuActions, AnInterpreterThatCannotStartIsSaid) {
  std::string notExecutable = dir.path + "plain.txt";
  writeFile(notExecutable, "echo\n");
  chmod(notExecutable.c_str(), 0644);
  struct Case {
    std::string comspec;
    const char* reason;
  };
  const Case cases[] = {
      {dir.path + "no-such-shell", "No such file or directory"},
      {dir.path, "it is a directory"},
      {notExecutable, "it is not executable"},
      {"/" + std::string(100 * 1024, 'x'), "the name is too long"},
  };
  for (const Case& c : cases) {
    setenv("COMSPEC", c.comspec.c_str(), 1);
    menuOnDos();
    const long bells = platform::consoleBellCount();
    // One key is enough to dismiss the message, so dosShell returns and exitCodeOf gives -1.
    scriptKeys({' '});
    EXPECT_EQ(exitCodeOf([] { menu::dosShell(); }), -1) << c.reason;
    EXPECT_EQ(platform::consoleBellCount(), bells + 1) << c.reason;
    EXPECT_EQ(screenLine(8), "") << "the prompt line is cleared after the key";
    // With no key to dismiss it, the second call stops while the message is still up, so its text
    // and colour can be read.
    scriptKeys({});
    EXPECT_EQ(exitCodeOf([] { menu::dosShell(); }), kKeysRanOut) << c.reason << ": a key is awaited";
    EXPECT_NE(screenLine(8).find(c.reason), std::string::npos) << screenLine(8);
    EXPECT_EQ(screenLine(8).rfind(" Cannot run ", 0), 0u) << screenLine(8);
    // The 100 KB name must be shortened, yet the check above still wants the reason on the row.
    EXPECT_LE(screenLine(8).size(), 80u);
    EXPECT_EQ(screenAttr(2, 8), kWarning);
    EXPECT_EQ(screenLine(9), "    DOS will allow you to drop to DOS without loosing any runtime settings.");
    EXPECT_TRUE(attrSpan(24, 65, 69, kBar));
  }
}

// A Save that cannot write says so and leaves the live names.
TEST_F(MenuActions, AFailedSaveIsSaidAndKeepsTheNames) {
  // This directory is never created, so the write fails whatever name is typed.
  settings::dirs.programDir = dir.path + "missing/";
  settings::live.fileSetName = "OLD";
  settings::live.configFileName = "OLD.CFG";
  const long bells = platform::consoleBellCount();
  scriptKeys({'N', 'E', 'W', 13});
  EXPECT_EQ(exitCodeOf([] { menu::saveCurrentFileSet(); }), kKeysRanOut);
  EXPECT_EQ(screenLine(8).rfind(" Not saved: ", 0), 0u) << screenLine(8);
  EXPECT_NE(screenLine(8).find("No such file or directory"), std::string::npos) << screenLine(8);
  EXPECT_EQ(platform::consoleBellCount(), bells + 1);
  EXPECT_EQ(settings::live.fileSetName.str(), "OLD");
  EXPECT_EQ(settings::live.configFileName.str(), "OLD.CFG");
}

// A typed name with a wildcard is no file-set name: nothing is saved (a
// DOS search would take "*.CFG" for every set).
TEST_F(MenuActions, ASaveUnderAWildcardNameIsRefused) {
  settings::dirs.programDir = dir.path;
  settings::live.fileSetName = "OLD";
  settings::live.configFileName = "OLD.CFG";
  for (const char* typed : {"*", "A?", "W*LY"}) {
    const long bells = platform::consoleBellCount();
    // The text becomes single key codes ended by Enter, so "A?" is sent as 65, 63, 13.
    std::vector<int> keys(typed, typed + std::strlen(typed));
    keys.push_back(13);
    scriptKeys(keys);
    EXPECT_EQ(exitCodeOf([] { menu::saveCurrentFileSet(); }), kKeysRanOut) << typed;
    const std::string file = std::string(typed) + ".CFG";
    EXPECT_EQ(screenLine(8).rfind(" Not saved: " + file + ": \"" + file + "\" is no file-set name", 0), 0u)
        << screenLine(8);
    EXPECT_EQ(platform::consoleBellCount(), bells + 1) << typed;
    EXPECT_FALSE(fileExistsOnDisk(dir.path + file)) << typed;
    EXPECT_EQ(settings::live.fileSetName.str(), "OLD");
    EXPECT_EQ(settings::live.configFileName.str(), "OLD.CFG");
  }
}

TEST_F(MenuActions, QuitEndsWithCodeZeroRow25ClearedAndTheCursorShown) {
  menuOnDos();
  // Filling the image with dots in another colour shows exactly what quitting touches: row 25 must
  // be wiped while row 24 keeps its dots.
  fillScreenImage('.', 0x1E);
  screen::hideCursor();
  EXPECT_EQ(exitCodeOf([] { menu::exitProgram(); }), 0);
  EXPECT_EQ(screenLine(25), "");
  EXPECT_TRUE(attrSpan(25, 1, 80, 0x07));
  EXPECT_EQ(screenText(24, 1, 80), std::string(80, '.'));
  EXPECT_EQ(imageCursorColumn(), 78);
  EXPECT_EQ(imageCursorRow(), 24);
  EXPECT_TRUE(platform::screenImage.cursorVisible);
  EXPECT_EQ(screen::state.currentAttribute, 0x07);
}

}  // namespace
