// The word-wrap character grid: where each character sits, every movement
// rule, and the editor itself on the in-memory screen.
#include <gtest/gtest.h>

#include "menu/xconfig_format.h"
#include "screen/screen_fixture.h"
#include "settings/settings.h"
#include "support/exit_code.h"
#include "support/scripted_keys.h"

namespace {

using menu::GridCell;
using namespace testsupport;

int charAfter(int ch, uint8_t scan) { return menu::gridCharacter(menu::moveInCharGrid(menu::gridCellOf(ch), scan)); }

TEST(CharGrid, CellsHoldCharactersInCodeOrder) {
  struct Case {
    int x, y, ch;
  };
  const Case cases[] = {{1, 1, 33}, {3, 1, 34}, {33, 1, 49}, {1, 2, 50}, {33, 13, 253}, {1, 14, 254}, {1, 13, 237}};
  for (const Case& c : cases) {
    EXPECT_EQ(menu::gridCharacter({c.x, c.y}), c.ch) << c.x << "," << c.y;
    GridCell back = menu::gridCellOf(c.ch);
    EXPECT_EQ(back.x, c.x) << c.ch;
    EXPECT_EQ(back.y, c.y) << c.ch;
  }
}

TEST(CharGrid, MovementRules) {
  struct Case {
    int from;
    int key;
    int to;
  };
  const Case cases[] = {
      {254, kRightKey, 33}, {33, kLeftKey, 254},  {33, kUpKey, 253},     {254, kDownKey, 34},
      {34, kUpKey, 254},    {49, kRightKey, 50},  {50, kLeftKey, 49},    {253, kRightKey, 254},
      {254, kLeftKey, 253}, {237, kDownKey, 254}, {238, kDownKey, 35},   {253, kDownKey, 33},
      {35, kUpKey, 238},    {50, kUpKey, 33},     {100, kHomeKey, 33},   {100, kEndKey, 254},
      {100, kPgUpKey, 100}, {33, kDownKey, 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(charAfter(c.from, static_cast<uint8_t>(c.key)), c.to) << c.from << " key " << c.key;
  }
}

// Right and Left walk all 222 characters in code order; Up and Down walk
// them column by column; each comes back to where it began.
TEST(CharGrid, WalksVisitEveryCharacterOnce) {
  std::vector<int> right{33}, down{33};
  for (int i = 0; i < 222; ++i) right.push_back(charAfter(right.back(), 77));
  for (int i = 0; i < 222; ++i) down.push_back(charAfter(down.back(), 80));
  for (int i = 0; i < 222; ++i) EXPECT_EQ(right[static_cast<size_t>(i)], 33 + i);
  EXPECT_EQ(right.back(), 33);
  EXPECT_EQ(down.back(), 33);
  std::vector<int> column{33, 50, 67};
  EXPECT_EQ(std::vector<int>(down.begin(), down.begin() + 3), column);
  EXPECT_EQ(down[13], 254);
  EXPECT_EQ(down[14], 34);
  EXPECT_EQ(down[221], 253);
  std::vector<int> seen(down.begin(), down.end() - 1);
  std::sort(seen.begin(), seen.end());
  for (int i = 0; i < 222; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], 33 + i);
  // Left and Up undo Right and Down.
  for (int ch = 33; ch <= 254; ++ch) {
    EXPECT_EQ(charAfter(charAfter(ch, 77), 75), ch);
    EXPECT_EQ(charAfter(charAfter(ch, 80), 72), ch);
  }
}

struct CharGridScreen : ScreenTest {
  settings::FileSetConfig cfg;
  void SetUp() override {
    ScreenTest::SetUp();
    settings::resetFileSetConfig();
    cfg = settings::live;
  }
  // Runs the grid editor on the keys; true when it returned (Esc), false
  // when it was still waiting for keys.
  bool runGrid(const std::vector<int>& keys) {
    scriptKeys(keys);
    return exitCodeOf([&] { menu::editWrapCharSet(cfg); }) == -1;
  }
  // Screen position of character ch.
  static int columnOf(int ch) { return menu::kCharGridLeft - 1 + menu::gridCellOf(ch).x; }
  static int rowOf(int ch) { return menu::kCharGridTop - 1 + menu::gridCellOf(ch).y; }
};

TEST_F(CharGridScreen, DefaultSetInTwoColours) {
  // The grid is cleared on leaving: look at it before Esc.
  EXPECT_FALSE(runGrid({kExt, kEndKey}));
  for (int ch = 33; ch <= 254; ++ch) {
    ASSERT_EQ(platform::screenImage.chars[rowOf(ch) - 1][columnOf(ch) - 1], ch) << ch;
    EXPECT_EQ(screenAttr(columnOf(ch), rowOf(ch)), ch <= 127 ? kNormal : kAccent) << ch;
  }
  EXPECT_EQ(screenText(rowOf(254), 24, 57), std::string("\xFE") + std::string(33, ' '));
  EXPECT_EQ(imageCursorColumn(), 24);
  EXPECT_EQ(imageCursorRow(), 23) << "End puts the cursor on 254";
  EXPECT_TRUE(platform::screenImage.cursorVisible);
}

TEST_F(CharGridScreen, SpaceThreeTimesTogglesAndMovesOn) {
  EXPECT_FALSE(runGrid({' ', ' ', ' '}));
  for (int ch : {33, 34, 35}) {
    EXPECT_FALSE(cfg.wrapCharSet.has(static_cast<unsigned>(ch))) << ch;
    EXPECT_EQ(screenAttr(columnOf(ch), rowOf(ch)), kAccent) << ch;
  }
  EXPECT_TRUE(cfg.wrapCharSet.has(36));
  EXPECT_EQ(imageCursorColumn(), columnOf(36));
  EXPECT_EQ(imageCursorRow(), rowOf(36));

  // Enter on a non-member puts it in; Esc leaves the grid window cleared.
  EXPECT_TRUE(runGrid({kExt, kEndKey, 13, 27}));
  EXPECT_TRUE(cfg.wrapCharSet.has(254));
  EXPECT_FALSE(cfg.wrapCharSet.has(33)) << "a second opening changes only what is pressed";
  EXPECT_FALSE(platform::screenImage.cursorVisible);
  for (int row = 10; row <= 23; ++row) EXPECT_EQ(screenLine(row), "") << row;
  EXPECT_EQ(screen::state.window.top, 9) << "the work window is current again";
  EXPECT_FALSE(cfg.wrapCharSet.has(32));
  EXPECT_FALSE(cfg.wrapCharSet.has(255));
}

}  // namespace
