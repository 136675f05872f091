#include "app/usage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settingtable.h"

namespace {

// The toggles of --help, two to a line under their heading: each "-X" and
// its words from the setting table (whose texts are pinned with the
// table), the second of a line at column 34.
TEST(Usage, TogglesTwoToALine) {
  const std::string text = app::usageText();
  const std::string heading = "Toggles (-X or /X, each flips the file set's value):\n";
  const size_t at = text.find(heading);
  ASSERT_NE(at, std::string::npos) << text;
  const std::string block = text.substr(at + heading.size(), text.find("\n\n", at) + 1 - at - heading.size());
  std::vector<std::string> items;
  for (const settings::Setting& s : settings::settingTable()) {
    if (s.toggle) items.push_back(std::string("-") + s.toggle + " " + s.usage);
  }
  ASSERT_EQ(items.size(), 12u);
  std::string expected;
  for (size_t i = 0; i < items.size(); i += 2) {
    const std::string left = "  " + items[i];
    ASSERT_LT(left.size(), 33u) << left;
    expected += left + std::string(33 - left.size(), ' ') + items[i + 1] + "\n";
  }
  EXPECT_EQ(block, expected);
}

// The commands of --help, the option lines of the setting table among them
// in their places (their texts from the table, pinned with it).
TEST(Usage, CommandsWithTheSettingOptionsInTheirPlaces) {
  const std::string text = app::usageText();
  const std::string heading = "Commands:\n";
  const size_t at = text.find(heading);
  ASSERT_NE(at, std::string::npos) << text;
  const std::string block = text.substr(at + heading.size(), text.find("\n\n", at) + 1 - at - heading.size());
  EXPECT_EQ(block,
            std::string("  N             highest access level listed, 1..255 (256 or more: the menu)\n"
            "  #LETTERS      leave out areas with any of these attributes (A..X); also -A:\n"
            "  /NAME  -NAME  include / exclude the area NAME (includes set the order)\n"
            "  /@FILE -@FILE include / exclude the areas named in FILE, one per line\n"
            "  -N:NAME       use the file set NAME.CFG of the program directory\n") +
            "  -W:" + settings::settingOfOption('W')->optionUsage + "\n" +
            "  -U:" + settings::settingOfOption('U')->optionUsage + "\n" +
            "  -R:LIMITER    dates: -MM/DD/YY oldest, +MM/DD/YY newest (also ISO:\n"
      "                -YYYY-MM-DD, +YYYY-MM-DD), Yn, Mn, Dn back\n"
            "  -E:" + settings::settingOfOption('E')->optionUsage + "\n" +
            "  @FILE         write the listing to FILE (else to the file set's output,\n"
            "                or standard output when it names none)\n"
            "  @-            write the listing to standard output, whatever the file\n"
            "                set names\n"
            "  ?             open the set-up menu\n");
}

}  // namespace
