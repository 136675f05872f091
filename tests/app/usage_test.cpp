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

}  // namespace
