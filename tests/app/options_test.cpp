/*
 * Checks how app::splitLinuxOptions sorts a command line into settings, unknown double-dash words
 * and words left for the rest of the program. Each test sends its words through split, which
 * returns both results as one value to compare. A word taken as an option, known or not, must not
 * turn up again in the rest.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Split {
  app::LinuxOptions options;
  std::vector<std::string> rest;
};

// args is a copy because the splitter takes writable char pointers; the leftovers become strings
// before that copy dies on return.
Split split(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  Split s;
  std::vector<char*> rest;
  app::splitLinuxOptions(static_cast<int>(argv.size()), argv.data(), s.options, rest);
  EXPECT_EQ(rest.back(), nullptr);
  // The list ends with a null pointer, so the loop stops one element early.
  for (size_t i = 0; i + 1 < rest.size(); ++i) s.rest.emplace_back(rest[i]);
  return s;
}

// A lone "-" stays in the rest, but "--" is reported as unknown.
TEST(LinuxOptions, TakenOutOfTheCommandLineInOrder) {
  Split s = split({"quillory", "100", "--quiet", "/GAMES", "--format=json", "-Y", "--charset=utf-8",
                   "--newline=lf", "--Frobnicate", "@OUT.TXT", "-", "--"});
  EXPECT_EQ(s.rest, (std::vector<std::string>{"quillory", "100", "/GAMES", "-Y", "@OUT.TXT", "-"}));
  EXPECT_TRUE(s.options.quiet);
  EXPECT_FALSE(s.options.help);
  EXPECT_EQ(s.options.format, "json");
  EXPECT_EQ(s.options.charset, "utf-8");
  EXPECT_EQ(s.options.newline, "lf");
  // Kept as typed, not upper-cased, for the warning that names them.
  EXPECT_EQ(s.options.unknown, (std::vector<std::string>{"--Frobnicate", "--"}));
}

// Either case of the short v counts, while "/V" and "-vv" pass through untouched. Long names are
// case-sensitive: "--Strict" leaves strict false, yet still vanishes from the rest.
TEST(LinuxOptions, StrictAndVerboseWithTheShortV) {
  const struct {
    std::vector<std::string> args;
    bool strict, verbose;
    std::vector<std::string> rest;
  } cases[] = {
      {{"quillory", "--strict", "100"}, true, false, {"quillory", "100"}},
      {{"quillory", "--verbose"}, false, true, {"quillory"}},
      {{"quillory", "-v", "/GAMES"}, false, true, {"quillory", "/GAMES"}},
      {{"quillory", "-V"}, false, true, {"quillory"}},
      {{"quillory", "/V", "-vv", "--Strict"}, false, false, {"quillory", "/V", "-vv"}},
  };
  for (const auto& c : cases) {
    Split s = split(c.args);
    // args[1] labels a failure, so each case needs at least two words.
    EXPECT_EQ(s.options.strict, c.strict) << c.args[1];
    EXPECT_EQ(s.options.verbose, c.verbose) << c.args[1];
    EXPECT_EQ(s.rest, c.rest) << c.args[1];
  }
}

TEST(LinuxOptions, DefaultsLeaveTheHostFormat) {
  Split s = split({"quillory", "--help", "--version", "--format"});
  EXPECT_TRUE(s.options.help);
  EXPECT_TRUE(s.options.version);
  EXPECT_EQ(s.options.charset, "cp437");
  EXPECT_EQ(s.options.newline, "crlf");
  EXPECT_EQ(s.options.format, "text");
  EXPECT_EQ(s.options.unknown, (std::vector<std::string>{"--format"}));  // no value: not the option
  EXPECT_EQ(s.rest, (std::vector<std::string>{"quillory"}));
}

}  // namespace
