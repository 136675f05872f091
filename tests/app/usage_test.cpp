#include "app/usage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The toggles of --help, two to a line under their heading.
TEST(Usage, TogglesTwoToALine) {
  const std::string text = app::usageText();
  const std::string heading = "Toggles (-X or /X, each flips the file set's value):\n";
  const size_t at = text.find(heading);
  ASSERT_NE(at, std::string::npos) << text;
  const std::string block = text.substr(at + heading.size(), text.find("\n\n", at) + 1 - at - heading.size());
  EXPECT_EQ(block,
            "  -1 long/short descriptions     -B blank line after extended descriptions\n"
            "  -Y show empty areas            -F directory info off\n"
            "  -O file listings off           -S status flags\n"
            "  -Z sizes                       -U download counts\n"
            "  -D dates                       -E USA/European dates\n"
            "  -R alpha/date sort             -W save the settings as the file set\n");
}

// The commands of --help, the option lines of the setting table among them
// in their places.
TEST(Usage, CommandsWithTheSettingOptionsInTheirPlaces) {
  const std::string text = app::usageText();
  const std::string heading = "Commands:\n";
  const size_t at = text.find(heading);
  ASSERT_NE(at, std::string::npos) << text;
  const std::string block = text.substr(at + heading.size(), text.find("\n\n", at) + 1 - at - heading.size());
  EXPECT_EQ(block,
            "  N             highest access level listed, 1..255 (256 or more: the menu)\n"
            "  #LETTERS      leave out areas with any of these attributes (A..X); also -A:\n"
            "  /NAME  -NAME  include / exclude the area NAME (includes set the order)\n"
            "  /@FILE -@FILE include / exclude the areas named in FILE, one per line\n"
            "  -N:NAME       use the file set NAME.CFG of the program directory\n"
            "  -W:NN         column of extended descriptions (0..75, 0 = worked out)\n"
            "  -U:X          underline character of the column key (a character or code)\n"
            "  -R:LIMITER    dates: -MM/DD/YY oldest, +MM/DD/YY newest (also ISO:\n"
      "                -YYYY-MM-DD, +YYYY-MM-DD), Yn, Mn, Dn back\n"
            "  -E:CHARS      flip the characters' membership of the wrap set\n"
            "  @FILE         write the listing to FILE (else to the file set's output,\n"
            "                or standard output when it names none)\n"
            "  @-            write the listing to standard output, whatever the file\n"
            "                set names\n"
            "  ?             open the set-up menu\n");
}

}  // namespace
