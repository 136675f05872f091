/*
 * Checks how the double-dash options are separated from the older style of parameters, and how the
 * text of a count option becomes a number. A helper turns a list of strings into an argv, runs the
 * splitter and returns the filled options with the arguments left over. The tests then compare
 * both halves, since an argument must end up as an option, as an unknown name or in the rest.
 * Range checking is a separate step, so the splitter hands over count values as plain text.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Split {
  app::LinuxOptions options;
  std::vector<std::string> rest;
};

// The arguments are taken by value because argv needs writable char pointers, and these point into
// the strings of args. The leftovers are copied into s.rest before args goes away. argv gets no
// closing null here, so the splitter has to go by the count.
Split split(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  Split s;
  std::vector<char*> rest;
  app::splitLinuxOptions(static_cast<int>(argv.size()), argv.data(), s.options, rest);
  // The leftover list must end in a null pointer, as a C argv does. EXPECT is used because ASSERT
  // cannot stand in a function that returns a value.
  EXPECT_EQ(rest.back(), nullptr);
  // Stops before the closing null, from which no string may be built. Writing i + 1 < size() also
  // avoids the wrap of size() - 1 on an empty list.
  for (size_t i = 0; i + 1 < rest.size(); ++i) s.rest.emplace_back(rest[i]);
  return s;
}

TEST(LinuxOptions, TakenOutOfTheCommandLineInOrder) {
  Split s = split({"quillory", "100", "--quiet", "/GAMES", "--format=json", "-Y", "--charset=utf-8",
                   "--newline=lf", "--Frobnicate", "@OUT.TXT", "-", "--"});
  // A single "-" stays for the other parser, while "--" counts as an unknown option. The program
  // name keeps the first place.
  EXPECT_EQ(s.rest, (std::vector<std::string>{"quillory", "100", "/GAMES", "-Y", "@OUT.TXT", "-"}));
  EXPECT_TRUE(s.options.quiet);
  EXPECT_FALSE(s.options.help);
  EXPECT_EQ(s.options.format, "json");
  EXPECT_EQ(s.options.charset, "utf-8");
  EXPECT_EQ(s.options.newline, "lf");
  // Kept as typed, not upper-cased, for the warning that names them.
  EXPECT_EQ(s.options.unknown, (std::vector<std::string>{"--Frobnicate", "--"}));
}

TEST(LinuxOptions, StrictAndVerboseWithTheShortV) {
  // Only the exact "-v" and "-V" are taken as the short form. "/V" and "-vv" stay in the rest, and
  // "--Strict" is unknown because the case of long names matters.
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

// Each form an option is given in, and the near misses that are no option:
// a switch given a value, a value option without "=", a longer name.
TEST(LinuxOptions, ValueFormsAndNearMisses) {
  // An empty optional means that the option was not given, and "" that it was given with nothing
  // after the "=". zipArchive makes no such difference: "--zip" and "--zip=" both leave it empty.
  // The last one given wins, so a plain "--zip" clears the A.ZIP before it.
  const struct {
    std::vector<std::string> args;
    bool zip;
    std::string zipArchive;
    bool charsetGiven;
    std::string charset;
    std::optional<std::string> feedEntries, baseUrl, threads;
    std::vector<std::string> unknown;
  } cases[] = {
      {{"--zip"}, true, "", false, "cp437", {}, {}, {}, {}},
      {{"--zip=FILES.ZIP"}, true, "FILES.ZIP", false, "cp437", {}, {}, {}, {}},
      {{"--zip=A.ZIP", "--zip"}, true, "", false, "cp437", {}, {}, {}, {}},
      {{"--zip="}, true, "", false, "cp437", {}, {}, {}, {}},
      {{"--zipper"}, false, "", false, "cp437", {}, {}, {}, {"--zipper"}},
      {{"--charset=utf-8"}, false, "", true, "utf-8", {}, {}, {}, {}},
      {{"--charset="}, false, "", true, "", {}, {}, {}, {}},
      {{"--charset"}, false, "", false, "cp437", {}, {}, {}, {"--charset"}},
      {{"--feed-entries=20", "--base-url=https://x/", "--threads=0"}, false, "", false, "cp437", "20", "https://x/",
       "0", {}},
      {{"--feed-entries="}, false, "", false, "cp437", "", {}, {}, {}},
      {{"--threads"}, false, "", false, "cp437", {}, {}, {}, {"--threads"}},
      {{"--quiet=1", "--helpme", "--ZIP"}, false, "", false, "cp437", {}, {}, {}, {"--quiet=1", "--helpme", "--ZIP"}},
  };
  for (const auto& c : cases) {
    // The splitter expects a whole argv, so the program name goes first and must be all that is
    // left over.
    std::vector<std::string> args = {"quillory"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Split s = split(args);
    SCOPED_TRACE(c.args.front());
    EXPECT_EQ(s.options.zip, c.zip);
    EXPECT_EQ(s.options.zipArchive, c.zipArchive);
    EXPECT_EQ(s.options.charsetGiven, c.charsetGiven);
    EXPECT_EQ(s.options.charset, c.charset);
    EXPECT_EQ(s.options.feedEntries, c.feedEntries);
    EXPECT_EQ(s.options.baseUrl, c.baseUrl);
    EXPECT_EQ(s.options.threads, c.threads);
    EXPECT_EQ(s.options.unknown, c.unknown);
    // Holds for every case, so "--quiet=1" and "--helpme" must not switch on the option whose name
    // they begin with.
    EXPECT_FALSE(s.options.quiet);
    EXPECT_FALSE(s.options.help);
    EXPECT_EQ(s.rest, (std::vector<std::string>{"quillory"}));
  }
}

// A count option's value against the option's own range, both ends; six
// digits at the most; an option that is no count takes nothing.
TEST(LinuxOptions, CountsAreReadInTheOptionsRange) {
  // "0000050" would be 50, well inside the range, but is refused for its seven digits, while
  // "100000" has six and passes.
  const struct {
    const char* option;
    const char* text;
    bool taken;
    int32_t n;
  } cases[] = {
      {"threads", "0", true, 0},         {"threads", "1024", true, 1024}, {"threads", "1025", false, 0},
      {"threads", "-1", false, 0},       {"threads", "", false, 0},       {"threads", "4x", false, 0},
      {"feed-entries", "0", false, 0},   {"feed-entries", "1", true, 1},  {"feed-entries", "100000", true, 100000},
      {"feed-entries", "100001", false, 0}, {"feed-entries", "0000050", false, 0}, {"base-url", "5", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + "=" + c.text);
    // -7 lies outside both ranges, so a call that reports success without storing a number fails
    // the comparison. After a refusal n is not checked.
    int32_t n = -7;
    std::string range;
    EXPECT_EQ(app::readCount(c.option, c.text, n, range), c.taken);
    if (c.taken) {
      EXPECT_EQ(n, c.n);
    }
  }
  int32_t n = 0;
  std::string range;
  // The range text is filled in even though "x" is refused, so a caller can name the permitted
  // values in its message.
  app::readCount("threads", "x", n, range);
  EXPECT_EQ(range, "a number from 0 to 1024");
  app::readCount("feed-entries", "x", n, range);
  EXPECT_EQ(range, "a number from 1 to 100000");
}

}  // namespace
