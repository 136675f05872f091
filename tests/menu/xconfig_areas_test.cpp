// The include and exclude area pickers: how a list file is rewritten, and
// the picker on the screen over a scratch list file.
#include "menu/xconfig_areas.h"

#include "hostdata/fileareas.h"
#include "menu/xconfig_fixture.h"
#include "support/tempdir.h"

using namespace testsupport;

namespace {

// Checks the area lists at two levels: the line functions on plain strings, then the picker itself
// with scripted keys on the in-memory screen. The picker tests share a fixture that fills the
// global area list before each test and empties it afterwards. A picker test puts a scratch path
// into cfg, runs the keys and compares the screen rows or the bytes of the file. A run whose keys
// end with Esc returns true. One that runs out of keys returns false and leaves the picker's
// screen to look at.
TEST(AreaListFile, LineNames) {
  struct Case {
    const char* line;
    const char* name;
  };
  // An empty result means that the line names no area. Leading control characters go the way of
  // blanks, but 0x7F at the end stays. The last literal is in two pieces because a hex escape
  // would otherwise take in the A as a third digit.
  const Case cases[] = {{"UPLOADS", "UPLOADS"}, {"  games \t", "GAMES"}, {"# comment", ""}, {"  #X", ""},
                        {"", ""},               {"\x01" "A\x7F", "A\x7F"}};
  for (const Case& c : cases) EXPECT_EQ(menu::listLineName(c.line), c.name) << c.line;
}

TEST(AreaListFile, RewriteKeepsCommentsAndOrder) {
  const std::vector<std::string> areas = {"APPS", "GAMES", "TEXT", "UPLOADS"};
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::set<std::string> marked;
    std::vector<std::string> result;
  };
  // Names match without regard to case, and a kept line keeps its spelling: "apps" stays "apps"
  // although the area is APPS. In the third case UPLOADS holds its place, and the new names follow
  // in the order of areas, APPS before TEXT, since a set carries no marking order.
  const std::vector<Case> cases = {
      {"unchanged", {"# nightly", "UPLOADS", "apps"}, {"UPLOADS", "APPS"}, {"# nightly", "UPLOADS", "apps"}},
      {"unmarked dropped, comment kept",
       {"# nightly", "UPLOADS", "", "APPS"},
       {"APPS"},
       {"# nightly", "", "APPS"}},
      {"newly marked appended in host order", {"UPLOADS"}, {"UPLOADS", "TEXT", "APPS"}, {"UPLOADS", "APPS", "TEXT"}},
      {"a line naming no area stays", {"OLDAREA", "GAMES"}, {}, {"OLDAREA"}},
      {"a name given twice stays twice", {"GAMES", "TEXT", "GAMES"}, {"GAMES", "TEXT"}, {"GAMES", "TEXT", "GAMES"}},
      {"empty file", {}, {"GAMES"}, {"GAMES"}},
  };
  for (const Case& c : cases) EXPECT_EQ(menu::rewriteListLines(c.lines, areas, c.marked), c.result) << c.what;
}

class AreaPicker : public XConfigScreen {
 protected:
  TempDir dir;
  void SetUp() override {
    // The base goes first: it resets the screen and cfg that the picker works on.
    XConfigScreen::SetUp();
    hostdata::areaList.clear();
    // The names are out of alphabetical order, so the rows show whether the picker sorts them.
    for (const char* name : {"UPLOADS", "APPS", "GAMES", "TEXT"}) {
      hostdata::FileArea a;
      a.name = name;
      a.title = std::string("Title of ") + name;
      hostdata::areaList.push_back(a);
    }
  }
  void TearDown() override {
    // The list is global and outlives the fixture, so areas left here would show up in later tests
    // of the same process.
    hostdata::areaList.clear();
    XConfigScreen::TearDown();
  }
  bool runPicker(menu::AreaList which, const std::vector<int>& keys) {
    return runOn(keys, [&] { menu::editAreaPicker(cfg, which); });
  }
};

TEST_F(AreaPicker, MarksFromTheListFileAndWritesChanges) {
  const std::string list = dir.path + "NIGHTLY.LST";
  writeFile(list, "# nightly list\r\nUPLOADS\r\ngames\r\n");
  cfg.includeListName = list;
  EXPECT_FALSE(runPicker(menu::AreaList::include, {}));
  EXPECT_EQ(screenLine(row(1)), "   Include list: " + list);
  EXPECT_EQ(screenLine(row(3)), "     APPS      Title of APPS") << "alphabetical order";
  EXPECT_EQ(screenLine(row(4)), "   * GAMES     Title of GAMES");
  EXPECT_EQ(screenLine(row(6)), "   * UPLOADS   Title of UPLOADS");
  EXPECT_EQ(screenAttr(5, row(3)), kBar);

  // Esc without a change writes nothing.
  EXPECT_TRUE(runPicker(menu::AreaList::include, {27}));
  EXPECT_EQ(readFile(list), "# nightly list\r\nUPLOADS\r\ngames\r\n");

  // Mark APPS, unmark GAMES (Down, Enter), End, PgUp, Home moves.
  EXPECT_EQ(screenLine(8), "") << "nothing written, nothing said";
  EXPECT_TRUE(runPicker(menu::AreaList::include,
                        {' ', kExt, kDownKey, 13, kExt, kEndKey, kExt, kPgUpKey, kExt, kHomeKey, 27}));
  EXPECT_EQ(readFile(list), "# nightly list\r\nUPLOADS\r\nAPPS\r\n");
  // What was written is said on the prompt line, in its colours.
  EXPECT_EQ(screenLine(8), " Wrote NIGHTLY.LST: 2 areas included");
  EXPECT_EQ(screenAttr(2, 8), kNormal);
}

TEST_F(AreaPicker, ExcludeListIsCreatedWhenMissing) {
  const std::string list = dir.path + "EXCL.LST";
  cfg.excludeListName = list;
  EXPECT_TRUE(runPicker(menu::AreaList::exclude, {kExt, kEndKey, ' ', kExt, kUpKey, ' ', 27}));
  EXPECT_EQ(readFile(list), "TEXT\r\nUPLOADS\r\n");
  EXPECT_EQ(screenLine(8), " Wrote EXCL.LST: 2 areas excluded");
}

TEST_F(AreaPicker, ManyAreasScroll) {
  hostdata::areaList.clear();
  for (int i = 0; i < 40; ++i) {
    hostdata::FileArea a;
    // The leading zero makes alphabetical order equal numeric order; without it AREA10 would sort
    // before AREA2.
    a.name = "AREA" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    hostdata::areaList.push_back(a);
  }
  cfg.includeListName = dir.path + "L.LST";
  EXPECT_FALSE(runPicker(menu::AreaList::include, {kExt, kEndKey}));
  EXPECT_EQ(screenLine(row(15)), "     AREA39");
  EXPECT_EQ(screenAttr(5, row(15)), kBar);
  // Rows 3 to 15 hold 13 areas, so with AREA39 at the bottom the top one is 39 - 12 = 27.
  EXPECT_EQ(screenLine(row(3)), "     AREA27") << "the last 13 areas fill the window";
  EXPECT_FALSE(runPicker(menu::AreaList::include, {kExt, kPgDnKey, kExt, kPgDnKey, kExt, kDownKey}));
  // Two pages of 13 and one Down make 13 + 13 + 1 = 27. The bar is then on the bottom row, so the
  // top area is 27 - 12 = 15.
  EXPECT_EQ(screenLine(row(15)), "     AREA27");
  EXPECT_EQ(screenAttr(5, row(15)), kBar);
  EXPECT_EQ(screenLine(row(3)), "     AREA15");
}

// Only the lines of the areas marked or unmarked change: a comment of any
// length, the order and the file's own line ends stay byte for byte.
TEST_F(AreaPicker, KeepsEveryOtherLineByteForByte) {
  const std::string comment = "# " + std::string(534, 'c');
  struct Case {
    const char* what;
    std::string before;
    std::vector<int> keys;
    std::string after;
  };
  // The bar opens on APPS, so a space alone marks it and one Down reaches GAMES. An added line
  // takes the line end already used in the file: LF, CR LF or a lone CR. Where the last line has
  // no end, one is put in first, or APPS would run on from "  uploads  ".
  const std::vector<Case> cases = {
      {"LF line ends, a long comment; GAMES unmarked",
       comment + "\nUPLOADS\ngames\n",
       {kExt, kDownKey, ' ', 27},
       comment + "\nUPLOADS\n"},
      {"LF line ends; APPS marked", "UPLOADS\n" + comment + "\n", {' ', 27}, "UPLOADS\n" + comment + "\nAPPS\n"},
      {"no line end after the last line; APPS marked", "UPLOADS\r\n  uploads  ", {' ', 27},
       "UPLOADS\r\n  uploads  \r\nAPPS\r\n"},
      {"a lone CR, a Ctrl-Z and trailing blanks", "\x1A\rTEXT \rUPLOADS\r", {' ', 27},
       "\x1A\rTEXT \rUPLOADS\rAPPS\r"},
  };
  for (const Case& c : cases) {
    const std::string list = dir.path + "KEEP.LST";
    writeFile(list, c.before);
    cfg.includeListName = list;
    EXPECT_TRUE(runPicker(menu::AreaList::include, c.keys)) << c.what;
    EXPECT_EQ(readFile(list), c.after) << c.what;
  }
}

// A list in UTF-8 is read as the listing reads it: an area CAF\x90 (CAFE
// with an acute accent in code page 437) named in UTF-8 shows marked and
// can be unmarked; one added to such a list is written in UTF-8.
TEST_F(AreaPicker, ReadsAUtf8ListAsTheListingDoes) {
  hostdata::FileArea cafe;
  cafe.name = "CAF\x90";
  cafe.title = "Coffee";
  hostdata::areaList.push_back(cafe);
  hostdata::FileArea zebra;
  zebra.name = "Z\x8E";
  zebra.title = "Stripes";
  hostdata::areaList.push_back(zebra);
  const std::string list = dir.path + "UTF8.LST";
  writeFile(list, "# caf\xC3\xA9 list\nCAF\xC3\x89\nUPLOADS\n");
  cfg.includeListName = list;
  EXPECT_FALSE(runPicker(menu::AreaList::include, {kExt, kEndKey}));
  // The sorted order is APPS, CAF\x90, GAMES, so the area is second, on row 4. The screen shows
  // the single code page byte, not the two UTF-8 bytes of the file.
  EXPECT_EQ(screenText(row(4), 4, 11), "* CAF\x90  ") << screenLine(row(4));
  // Unmark CAFE (second), mark Z-umlaut (last).
  EXPECT_TRUE(runPicker(menu::AreaList::include, {kExt, kDownKey, ' ', kExt, kEndKey, ' ', 27}));
  // Byte 0x8E of code page 437 is U+00C4, which is C3 84 in UTF-8. The accented letter in the
  // comment line stays as it was.
  EXPECT_EQ(readFile(list), "# caf\xC3\xA9 list\nUPLOADS\nZ\xC3\x84\n");
}

}  // namespace
