#include "menu/setupmenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "menu/editor.h"
#include "menu/menuactions.h"
#include "menu/menubar.h"
#include "screen/screen_fixture.h"
#include "settings/settings.h"
#include "support/exit_code.h"
#include "support/scripted_keys.h"
#include "support/tempdir.h"

using namespace testsupport;

namespace {

constexpr int kEnter = 13, kEsc = 27, kCtrlY = 25;

// The title of the page on row 7, without its rule.
std::string shownTitle() {
  std::string row = screenText(7, 4, 76);
  return row.substr(0, row.find('\xC4'));
}

// The item drawn in barColor on row 24 (0 when none or more than one).
int highlightedItem() {
  int found = 0;
  for (int n = 1; n <= 10; ++n) {
    if (screenAttr(menu::menuItemColumn(n), 24) != kBar) continue;
    if (found) return 0;
    found = n;
  }
  return found;
}

class SetupMenu : public ScreenTest {
 protected:
  int shownPage = 0;  // kept from one menu pass to the next, as the driver keeps it
  void SetUp() override {
    ScreenTest::SetUp();
    shownPage = 0;
    menu::editor = menu::EditorState{};
    settings::resetFileSetConfig();
    settings::dirs.programDir = home.path;
  }
  void TearDown() override {
    settings::dirs = settings::ProgramDirs{};
    ScreenTest::TearDown();
  }
  // Runs one menu pass on `keys`: true when it returned (Run), false when
  // it was still waiting for a key when they ran out.
  bool runMenu(const std::vector<int>& keys) {
    scriptKeys(keys);
    int code = exitCodeOf([this] { shownPage = menu::runSetupMenu(shownPage); });
    EXPECT_TRUE(code == -1 || code == kKeysRanOut) << "stopped with " << code;
    return code == -1;
  }
  TempDir home;
};

TEST_F(SetupMenu, OpensOnTheHelpPageUnderBannerAndSyntaxLine) {
  EXPECT_FALSE(runMenu({}));
  EXPECT_EQ(screenText(3, 32, 48), "Quillory v0.99.9\xE1");
  EXPECT_EQ(screenText(5, 16, 61), "Syntax: QUILLORY [COMMANDS] [TOGGLES] [OUTPUT]");
  EXPECT_EQ(shownTitle(), "HELP ");
  EXPECT_EQ(screenLine(9), "    You may navigate this menu with your cursor keys, space-bar, the high-");
  EXPECT_EQ(highlightedItem(), 1);
  EXPECT_EQ(screenText(24, 5, 75), " Help  Commands  Toggles  Output  Load  X-Config  Save  Run  DOS  Quit ");
}

// What the menu shows after each key: the page it waits on.
struct LoopCase {
  const char* what;
  std::vector<int> keys;
  std::vector<int> pagesSeen;  // the page shown while waiting for each key, and after the last
};

const std::vector<LoopCase> kLoopCases = {
    {"Space walks the bar and wraps", {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1}},
    {"Right arrow walks and wraps", {kExt, kRightKey, kExt, kRightKey}, {1, 1, 2, 2, 3}},
    {"Left arrow on Help goes to Quit", {kExt, kLeftKey, kExt, kLeftKey}, {1, 1, 10, 10, 9}},
    {"a hot key moves there, either case", {'t', 'O', 'd'}, {1, 3, 4, 9}},
    {"the hot key of an item without action does nothing on it", {'c', 'c', 'C', kEnter}, {1, 2, 2, 2, 2}},
    {"Up, Down, function keys, Esc and other letters change nothing",
     {kExt, kUpKey, kExt, kDownKey, kExt, kF1Key, kExt, kHomeKey, kEsc, 'Z', '1', 9},
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"Enter on Help does nothing", {kEnter, ' ', kEnter}, {1, 1, 2, 2}},
};

TEST_F(SetupMenu, TheLoopMovesAsTheKeysSay) {
  for (const LoopCase& c : kLoopCases) {
    SCOPED_TRACE(c.what);
    shownPage = 0;
    std::vector<int> seen;
    std::vector<int> lit;
    scriptKeys(c.keys);
    observeKeyReads([&](int) {
      std::string title = shownTitle();
      const char* titles[] = {"HELP ", "COMMANDS ", "TOGGLES ", "OUTPUT ", "LOAD ",
                              "CONFIG ", "SAVE ", "RUN ", "DOS ", "QUIT "};
      int page = 0;
      for (int n = 1; n <= 10; ++n)
        if (title == titles[n - 1]) page = n;
      seen.push_back(page);
      lit.push_back(highlightedItem());
    });
    EXPECT_EQ(exitCodeOf([this] { shownPage = menu::runSetupMenu(shownPage); }), kKeysRanOut);
    // An extended key's scan code is read at once: the page before it is
    // seen twice.
    EXPECT_EQ(seen, c.pagesSeen);
    EXPECT_EQ(lit, c.pagesSeen) << "the item of the shown page is the one highlighted";
  }
}

TEST_F(SetupMenu, TheHotKeyOfTheShownPageRedrawsNothing) {
  uint32_t before = 0, after = 0;
  scriptKeys({'h', 'H'});
  observeKeyReads([&](int i) {
    if (i == 0) before = platform::screenImage.version;
    if (i == 2) after = platform::screenImage.version;
  });
  EXPECT_EQ(exitCodeOf([this] { shownPage = menu::runSetupMenu(shownPage); }), kKeysRanOut);
  EXPECT_EQ(after, before);
}

TEST_F(SetupMenu, RunLeavesTheMenuWithTheLowerAreaClearedAndTheBannerKept) {
  const std::vector<std::vector<int>> ways = {{'r', 'r'}, {'R', 'R'}, {'r', kEnter}, {kExt, kLeftKey, kExt, kLeftKey, kExt, kLeftKey, kEnter}};
  for (const auto& keys : ways) {
    shownPage = 0;
    fillScreenImage('.', 0x07);
    ASSERT_TRUE(runMenu(keys));
    EXPECT_EQ(keysLeft(), 0);
    EXPECT_EQ(screenText(3, 32, 48), "Quillory v0.99.9\xE1");
    for (int row = 5; row <= 25; ++row) {
      EXPECT_EQ(screenLine(row), "") << row;
      EXPECT_TRUE(attrSpan(row, 1, 80, kNormal)) << row;
    }
    EXPECT_EQ(screen::state.window.top, 1);
    EXPECT_EQ(screen::state.window.bottom, 25);
  }
}

TEST_F(SetupMenu, AfterARunTheMenuComesBackOnHelpWithRunDrawnNormal) {
  ASSERT_TRUE(runMenu({'r', 'r'}));
  // The run display leaves its rows; the next pass starts clean.
  screen::fullScreen();
  screen::gotoXY(1, 24);
  screen::writeText("Status row left by the run");
  EXPECT_FALSE(runMenu({}));
  EXPECT_EQ(shownTitle(), "HELP ");
  EXPECT_EQ(highlightedItem(), 1);
  EXPECT_EQ(screenAttr(menu::menuItemColumn(8), 24), kAccent);
  EXPECT_EQ(screenAttr(menu::menuItemColumn(8) + 2, 24), kMenuText);
  EXPECT_EQ(screenText(24, 1, 4), "    ");
}

TEST_F(SetupMenu, SaveWritesTheLiveSettingsUnderTheTypedName) {
  settings::live.maxAccess = 77;
  settings::live.outputFileName = "C:\\LISTS\\ALL.TXT";
  settings::live.dirMaskName = "LIVE.MSK";
  std::string promptRow, titleRow;
  uint8_t fieldAttr = 0;
  scriptKeys({'s', 's', 'w', 'e', 'e', 'k', 'l', 'y', kEnter});
  observeKeyReads([&](int i) {
    if (i == 8) {  // waiting for Enter: the name typed
      promptRow = screenText(11);
      titleRow = screenText(7, 72, 76);
      fieldAttr = screenAttr(39, 11);
    }
  });
  EXPECT_EQ(exitCodeOf([this] { shownPage = menu::runSetupMenu(shownPage); }), kKeysRanOut);
  EXPECT_EQ(promptRow, "   Please enter fileset name to save:  WEEKLY   " + std::string(32, ' '));
  EXPECT_EQ(titleRow, "\xC4 INS");
  EXPECT_EQ(fieldAttr, kBar);

  std::string saved = readFile(home.path + "WEEKLY.CFG");
  ASSERT_EQ(saved.size(), sizeof(settings::FileSetConfig));
  settings::FileSetConfig expected;
  std::memcpy(&expected, &settings::live, sizeof expected);
  EXPECT_EQ(settings::live.fileSetName.str(), "WEEKLY");
  EXPECT_EQ(settings::live.configFileName.str(), "WEEKLY.CFG");
  EXPECT_EQ(settings::live.dirMaskName.str(), "LIVE.MSK") << "the live record keeps its own masks";
  // A new file set gets masks of its own name in the file written.
  expected.dirMaskName = "WEEKLY.MSK";
  expected.headerMaskName = "WEEKLY.HDR";
  expected.footnoteMaskName = "WEEKLY.FTN";
  expected.dizMaskName = "WEEKLY.DIZ";
  EXPECT_EQ(saved, std::string(reinterpret_cast<const char*>(&expected), sizeof expected));

  // Back on the menu: the row cleared from column 4, Save highlighted, the
  // SAVE page still there.
  EXPECT_EQ(screenLine(11), "");
  EXPECT_EQ(highlightedItem(), 7);
  EXPECT_EQ(shownTitle(), "SAVE ");
  EXPECT_EQ(screenText(7, 72, 76), "\xC4\xC4\xC4\xC4\xC4");
}

// Save says on the prompt line what it wrote, with the masks the saved
// set names that are not there yet, until the next key; a Run's result
// comes back with the menu the same way. Nothing else on the screen
// changes, and the next key acts as always.
TEST_F(SetupMenu, WhatWasDoneIsSaidOnThePromptLineUntilTheNextKey) {
  const struct {
    const char* what;
    std::vector<std::string> masks;
    std::vector<int> keys;  // after them, 'z' (no item) is the next key
    std::string done;       // handed to the menu, as by a Run before
    std::string said;
  } cases[] = {
      {"save of a new set", {}, {'s', 's', 'd', 'a', 'i', 'l', 'y', kEnter}, "",
       "Saved DAILY.CFG; masks missing: DAILY.MSK/.HDR/.FTN/.DIZ"},
      {"save with its masks there", {"DAILY.MSK", "DAILY.HDR", "DAILY.FTN", "DAILY.DIZ"},
       {'s', 's', 'd', 'a', 'i', 'l', 'y', kEnter}, "", "Saved DAILY.CFG"},
      {"a run before", {}, {}, "Wrote 88,986,223 bytes to ALLFILES.TXT in 0.3 s",
       "Wrote 88,986,223 bytes to ALLFILES.TXT in 0.3 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    settings::dirs.programDir = dir.path;
    settings::resetFileSetConfig();
    for (const std::string& m : c.masks) writeFile(dir.path + m, "mask");
    std::vector<int> keys = c.keys;
    keys.push_back('z');
    const int next = static_cast<int>(c.keys.size());
    std::string said, back;
    std::vector<std::string> rowsSaid, rowsBack;
    uint8_t attr = 0;
    scriptKeys(keys);
    observeKeyReads([&](int i) {
      if (i != next && i != next + 1) return;
      std::vector<std::string>& rows = i == next ? rowsSaid : rowsBack;
      for (int r = 1; r <= 25; ++r) rows.push_back(r == 8 ? "" : screenText(r));
      (i == next ? said : back) = screenLine(8);
      if (i == next) attr = screenAttr(2, 8);
    });
    shownPage = 0;
    EXPECT_EQ(exitCodeOf([&] { shownPage = menu::runSetupMenu(shownPage, c.done); }), kKeysRanOut);
    EXPECT_EQ(said, " " + c.said);
    EXPECT_EQ(attr, kNormal);
    EXPECT_EQ(back, "") << "the prompt line as it was";
    EXPECT_EQ(rowsSaid, rowsBack) << "nothing but the prompt line changed";
  }
  // Without a Run before, the menu opens with nothing said.
  settings::dirs.programDir = home.path;
  std::string first = "not read";
  scriptKeys({});
  observeKeyReads([&](int i) {
    if (i == 0) first = screenLine(8);
  });
  EXPECT_EQ(exitCodeOf([&] { shownPage = menu::runSetupMenu(0); }), kKeysRanOut);
  EXPECT_EQ(first, "");
}

TEST_F(SetupMenu, SaveTakesTheNamePartOfWhatIsTyped) {
  const struct {
    std::vector<int> name;
    const char* file;
  } cases[] = {
      {{'w', 'k', '.', 't', 'x', 't'}, "WK.CFG"},
      {{'c', ':', '\\', 'x', '\\', 'n', 'i'}, "NI.CFG"},
      {{' ', ' ', 'l', 'e', 'a', 'd'}, "LEAD.CFG"},
      {{kCtrlY}, "Quillory.CFG"},  // an empty field saves under the current name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    settings::resetFileSetConfig();
    shownPage = 0;
    std::vector<int> keys = {'s', 's'};
    keys.insert(keys.end(), c.name.begin(), c.name.end());
    keys.push_back(kEnter);
    EXPECT_FALSE(runMenu(keys));
    EXPECT_EQ(keysLeft(), 0);
    EXPECT_TRUE(fileExistsOnDisk(home.path + c.file));
    EXPECT_EQ(settings::live.configFileName.str(), c.file);
  }
}

TEST_F(SetupMenu, ACancelledSaveWritesNothing) {
  EXPECT_FALSE(runMenu({'s', 's', 'x', 'y', kEsc}));
  EXPECT_FALSE(fileExistsOnDisk(home.path + "XY.CFG"));
  EXPECT_FALSE(fileExistsOnDisk(home.path + "Quillory.CFG"));
  EXPECT_EQ(settings::live.fileSetName.str(), "Quillory");
  EXPECT_EQ(highlightedItem(), 7);
}

}  // namespace

// The terminal shrunk below 80 x 24 while the menu is open, at whatever
// screen: the terminal says so in place of the cut-off screen, the keys
// typed meanwhile are dropped (nobody sees what they would act on), and
// once it is large enough the screen is drawn whole again where it was.
struct SizeEvent {
  int key;                    // the read's result: a key byte, or -1 (none came, as after a resize)
  int width = 0, height = 0;  // the terminal's size from this read on (0: unchanged)
};

TEST_F(SetupMenu, ATooSmallTerminalSaysSoDropsKeysAndComesBackWhereItWas) {
  const struct {
    const char* what;
    int openWidth, openHeight;
    std::vector<SizeEvent> events;
    std::string pageSaid;  // the too-small page's two rows, as last shown
    int row;               // a screen row afterwards ...
    std::string rowHas;    // ... and text it holds
  } cases[] = {
      {"shrunk on HELP, then grown back", 80, 25,
       {{-1, 60, 20}, {'x'}, {kExt}, {kRightKey}, {' '}, {kEnter}, {-1, 80, 24}, {' '}},
       "Terminal too small: 60 x 20|The menu needs 80 x 24", 7, "COMMANDS "},
      {"too small when the menu opens", 79, 30, {{' '}, {' '}, {-1, 80, 25}, {' '}},
       "Terminal too small: 79 x 30|The menu needs 80 x 24", 7, "COMMANDS "},
      {"each new size is said again", 80, 25, {{-1, 60, 20}, {'q'}, {-1, 100, 10}, {'q'}, {-1, 80, 25}, {'t'}},
       "Terminal too small: 100 x 10|The menu needs 80 x 24", 7, "TOGGLES "},
      {"shrunk in LOAD: Esc typed meanwhile does not leave it", 80, 25,
       {{'l'}, {'l'}, {-1, 70, 30}, {kEsc}, {-1, 80, 24}},
       "Terminal too small: 70 x 30|The menu needs 80 x 24", 8, "<Enter> Load  <F1> Add"},
      {"shrunk in an X-Config field: letters typed meanwhile do not reach it", 80, 25,
       {{'x'}, {'x'}, {kEnter}, {-1, 80, 23}, {'Z'}, {'Z'}, {-1, 80, 25}},
       "Terminal too small: 80 x 23|The menu needs 80 x 24", 10, "File Set Name...........  Quillory "},
      {"shrunk at Save's name prompt: letters typed meanwhile do not reach it", 80, 25,
       {{'s'}, {'s'}, {-1, 70, 24}, {'Z'}, {-1, 80, 25}},
       "Terminal too small: 70 x 24|The menu needs 80 x 24", 11, "Please enter fileset name to save:  Quillory "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shownPage = 0;
    platform::consoleHooks.width = c.openWidth;
    platform::consoleHooks.height = c.openHeight;
    std::vector<int> keys;
    for (const SizeEvent& e : c.events) keys.push_back(e.key);
    std::vector<uint32_t> versions;
    std::string pageSaid;
    scriptKeys(keys);
    observeKeyReads([&](int i) {
      versions.push_back(platform::screenImage.version);
      const platform::TextPage& page = platform::consoleLastPage();
      if (page.width == platform::consoleHooks.width && page.height == platform::consoleHooks.height) {
        pageSaid.clear();
        for (const std::string& row : page.text) {
          const size_t from = row.find_first_not_of(' ');
          if (from != std::string::npos) pageSaid += (pageSaid.empty() ? "" : "|") + row.substr(from);
        }
      }
      if (i < static_cast<int>(c.events.size()) && c.events[static_cast<size_t>(i)].width != 0) {
        platform::consoleHooks.width = c.events[static_cast<size_t>(i)].width;
        platform::consoleHooks.height = c.events[static_cast<size_t>(i)].height;
      }
    });
    EXPECT_EQ(exitCodeOf([this] { shownPage = menu::runSetupMenu(shownPage); }), kKeysRanOut);
    EXPECT_EQ(pageSaid, c.pageSaid);
    EXPECT_NE(screenText(c.row).find(c.rowHas), std::string::npos) << screenText(c.row);
    // Grown back: the screen is drawn whole at once, though nothing in it changed.
    platform::resetConsoleHooks();
    if (versions.size() != c.events.size() + 1) {
      ADD_FAILURE() << "read " << versions.size() << " keys of " << c.events.size();
      continue;
    }
    const size_t grown = versions.size() - 1 - (c.events.back().key == -1 ? 0 : 1);
    EXPECT_GT(versions[grown], versions[grown - 1]);
  }
}
