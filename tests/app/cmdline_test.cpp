/*
 * Drives the command-line parser one parameter at a time and checks what it leaves in the
 * process-wide settings, run flags and captured warnings. A fixture puts that shared state back
 * and pins today to a fixed Monday, since the date limiters are measured from it. Most tests walk
 * a table: reset, apply one parameter, and in some run app::finishSettings, then compare. Where a
 * loop leaves the reset out, later cases build on what earlier ones left. Message capture and the
 * warning switch are outside the fixture's reset, so the tests that change them set them back
 * themselves.
 */
#include <gtest/gtest.h>

#include "app/cmdline.h"
#include "app/driver.h"
#include "settings/settings.h"
#include "hostdata/dates.h"
#include "platform/messages.h"

namespace {

using settings::live;

struct CommandLineTest : ::testing::Test {
  void SetUp() override {
    app::run = app::RunState{};
    app::commandLine = app::CommandLineState{};
    // Cases that leave the newest date alone expect 1993-7-5, and D, M and Y windows count back
    // from here, so another day would change nearly all the expected dates.
    hostdata::dates.today = {1993, 7, 5, 1};  // Monday, 5 July 1993
    settings::resetFileSetConfig();
  }
  // Parameters take effect in order, and their effects pile up over several calls until SetUp runs
  // again.
  void apply(std::initializer_list<const char*> params) {
    for (const char* p : params) app::applyParameter(p);
  }
  // Fields are not padded and the weekday counts from Sunday as 0, so 5 July 1993 reads
  // "1993-7-5/1". Including the weekday makes a date whose weekday was not worked out again fail
  // the comparison.
  static std::string ymd(const hostdata::CalendarDate& d) {
    return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day) + "/" +
           std::to_string(d.weekday);
  }
};

// A number above 255, or one with a stray letter, switches to interactive mode, while "0" and
// "050" only leave the level at 255. The fourteen-digit case shows that a number too long for 32
// bits must not wrap into the valid range.
TEST_F(CommandLineTest, AccessLevelNumbers) {
  struct {
    const char* param;
    int maxAccess;
    bool interactive;
  } cases[] = {{"200", 200, false}, {"255", 255, false}, {"300", 255, true}, {"2X", 255, true},
               {"0", 255, false},   {"050", 255, false}, {"99999999999999", 255, true}};
  for (auto c : cases) {
    // GoogleTest calls SetUp once per test, not per case. Without this call the 200 of the first
    // case and the interactive flag set by "300" would still be there when "0" is checked.
    SetUp();
    apply({c.param});
    EXPECT_EQ(settings::live.maxAccess.get(), c.maxAccess) << c.param;
    EXPECT_EQ(app::run.interactiveMode, c.interactive) << c.param;
  }
}

TEST_F(CommandLineTest, DescriptionColumnAndUnderline) {
  apply({"-W:75"});
  app::finishSettings();
  EXPECT_EQ(settings::live.descColumn, 75);
  EXPECT_EQ(settings::live.autoDescColumn, 0);
  // All three are refused, being above 75, below 0 and no number. The check follows without
  // finishSettings, so it sees what the parameters themselves left.
  apply({"-W:76", "/W:-3", "-W:x"});
  EXPECT_EQ(settings::live.descColumn, 75);
  // Zero asks for an automatic column instead of column 0. It comes out as 39 here, and as 15 once
  // the four toggles below have been applied.
  apply({"-W:0"});
  app::finishSettings();
  EXPECT_EQ(settings::live.autoDescColumn, 1);
  EXPECT_EQ(settings::live.descColumn, 39);
  apply({"-S", "-Z", "-U", "-D"});
  app::finishSettings();
  EXPECT_EQ(settings::live.descColumn, 15);

  // Two or more digits are a character code and a single character stands for itself, except that
  // "1" gives code 1 and not the digit's code 49. A code is kept in one byte, so 300 becomes 300 -
  // 256 = 44.
  struct {
    const char* param;
    int underline;
  } under[] = {{"-U:45", '-'}, {"-U:-", '-'}, {"/u:=", '='}, {"-U:1", 1}, {"-U:300", 44}, {"-U:", 44}};
  // There is no SetUp between these cases on purpose: "-U:" has no value and must keep the 44 that
  // "-U:300" left.
  for (auto u : under) {
    apply({u.param});
    EXPECT_EQ(settings::live.underlineChar, u.underline) << u.param;
  }
}

TEST_F(CommandLineTest, TogglesFlipAndOutputKeepsItsSpelling) {
  // Without a colon these letters are toggles. The same letters in "-W:", "-E:", "-R:" and "-A:"
  // take a value and do something else, as the other tests show.
  apply({"-1", "/B", "-Y", "-F", "/O", "-E", "-R", "/W", "/A"});
  EXPECT_EQ(settings::live.shortDescriptions, 1);
  EXPECT_EQ(settings::live.blankLineAfterEdf, 1);
  EXPECT_EQ(settings::live.showEmptyDirs, 0);
  EXPECT_EQ(settings::live.fileInfoOnly, 1);
  EXPECT_EQ(settings::live.dirInfoOnly, 1);
  EXPECT_EQ(settings::live.dateFormat, 1);
  EXPECT_EQ(settings::live.sortType, 1);
  EXPECT_TRUE(app::run.writeConfigRequested);
  // Giving them a second time brings both back to 0, which proves that a toggle flips the setting
  // and does not just switch it on.
  apply({"-1", "-E"});
  EXPECT_EQ(settings::live.shortDescriptions, 0);
  EXPECT_EQ(settings::live.dateFormat, 0);
  apply({"@/tmp/Out.txt"});
  EXPECT_EQ(settings::live.outputFileName.str(), "/tmp/Out.txt");
  apply({"-?"});
  EXPECT_TRUE(app::run.interactiveMode);
}

TEST_F(CommandLineTest, AttributesAndWrapSet) {
  // An attribute's number is its letter's code minus 64, so A is 65 - 64 = 1 and C is 3. The
  // letters given are taken out of the allowed set, and B, number 2, stays.
  apply({"#AC"});
  EXPECT_FALSE(settings::live.allowedAttributes.has(1));
  EXPECT_TRUE(settings::live.allowedAttributes.has(2));
  EXPECT_FALSE(settings::live.allowedAttributes.has(3));
  SetUp();
  apply({"-A:ac"});
  EXPECT_FALSE(settings::live.allowedAttributes.has(1));
  EXPECT_FALSE(settings::live.allowedAttributes.has(3));
  apply({"#\x7F"});  // code 63: outside the set's 0..31
  EXPECT_TRUE(settings::live.allowedAttributes.has(2));
  // 0xC4 is above 127, where a plain char can be negative, so the byte has to reach the set as
  // 196.
  apply({"-E:A\xC4"});
  EXPECT_FALSE(settings::live.wrapCharSet.has('A'));
  EXPECT_TRUE(settings::live.wrapCharSet.has(0xC4));
}

TEST_F(CommandLineTest, DatedLimiters) {
  apply({"-R:-12/31/92"});
  EXPECT_EQ(ymd(settings::live.oldestDate.get()), "1992-12-31/4");  // a Thursday
  EXPECT_EQ(settings::live.oldestLimitGiven, 1);
  apply({"-R:-01/01/93"});  // only the first dated limiter of a run counts
  EXPECT_EQ(ymd(settings::live.oldestDate.get()), "1992-12-31/4");

  SetUp();
  // Format 1 reads the day first, making 1.2.93 the first of February. The same text under format
  // 2 below is the second of January.
  settings::live.dateFormat = 1;
  apply({"-R:-1.2.93"});
  EXPECT_EQ(ymd(settings::live.oldestDate.get()), "1993-2-1/1");

  SetUp();
  settings::live.dateFormat = 2;  // stored elsewhere: limiters are typed day first only for 1
  apply({"-R:-1.2.93"});
  EXPECT_EQ(ymd(settings::live.oldestDate.get()), "1993-1-2/6");

  SetUp();
  apply({"-R:+12/31/99"});  // after today: no limiter
  EXPECT_EQ(ymd(settings::live.newestDate.get()), "1993-7-5/1");
  EXPECT_EQ(settings::live.newestLimitGiven, 0);
  apply({"-R:+2/30/93"});  // no calendar date
  EXPECT_EQ(settings::live.newestLimitGiven, 0);
  // Today itself is still accepted. The two refused limiters before it did not use up the run's
  // one dated limiter, or this one would be passed over.
  apply({"-R:+7/5/93"});
  EXPECT_EQ(settings::live.newestLimitGiven, 1);
  EXPECT_EQ(ymd(settings::live.newestDate.get()), "1993-7-5/1");
}

TEST_F(CommandLineTest, RelativeLimiters) {
  // June has 30 days, so 30 days before 5 July is 5 June.
  apply({"-R:D30"});
  EXPECT_EQ(ymd(settings::live.oldestDate.get()), "1993-6-5/6");
  apply({"-R:+06/01/93"});
  EXPECT_EQ(ymd(settings::live.oldestDate.get()), "1993-6-5/6");
  EXPECT_EQ(ymd(settings::live.newestDate.get()), "1993-6-1/2");
  apply({"-R:M1"});
  EXPECT_EQ(ymd(settings::live.oldestDate.get()), "1993-6-5/6");
  // A relative limiter replaces the oldest date set before it, unlike a second dated one. The
  // newest date set by "-R:+06/01/93" is not touched by these counts.
  apply({"-R:Y2"});
  EXPECT_EQ(ymd(settings::live.oldestDate.get()), "1991-7-5/5");
  apply({"-R:DX"});  // a bad count changes nothing and clears both flags
  EXPECT_EQ(ymd(settings::live.oldestDate.get()), "1991-7-5/5");
  EXPECT_EQ(settings::live.oldestLimitGiven, 0);
  EXPECT_EQ(settings::live.newestLimitGiven, 0);
}

// A four-digit year is that year in either date order; a count is taken
// with every digit, and a window that would begin before 1 January 1970
// begins there.
TEST_F(CommandLineTest, FourDigitYearsAndLongCounts) {
  // D8586 is the longest day count that needs no cut: 23 years of 365 days plus 6 leap days is
  // 8401, and 185 more days lead from 1 January to 5 July 1993. M282 is 23 years and 6 months,
  // which lands on 5 January 1970 with the day of the month kept.
  struct {
    const char* param;
    bool european;
    const char* oldest;
    const char* newest;
  } cases[] = {
      {"-R:-01/01/1990", false, "1990-1-1/1", "1993-7-5/1"},
      {"-R:+12/31/1995", false, "1970-1-1/4", "1993-7-5/1"},  // after today: nothing changes
      {"-R:+12/31/1992", false, "1970-1-1/4", "1992-12-31/4"},
      {"-R:-1.1.1990", true, "1990-1-1/1", "1993-7-5/1"},
      {"-R:-12/31/92", false, "1992-12-31/4", "1993-7-5/1"},
      {"-R:D1000", false, "1990-10-9/2", "1993-7-5/1"},
      {"-R:D8586", false, "1970-1-1/4", "1993-7-5/1"},  // exactly back to 1 January 1970
      {"-R:D10000", false, "1970-1-1/4", "1993-7-5/1"},
      {"-R:D99999999999", false, "1970-1-1/4", "1993-7-5/1"},
      {"-R:M1000", false, "1970-1-1/4", "1993-7-5/1"},
      {"-R:M282", false, "1970-1-5/1", "1993-7-5/1"},
      {"-R:Y23", false, "1970-7-5/0", "1993-7-5/1"},
      {"-R:Y99999", false, "1970-1-1/4", "1993-7-5/1"},
  };
  for (auto c : cases) {
    SetUp();
    // Has to come before apply, because a limiter is read in the date format in force at that
    // moment.
    settings::live.dateFormat = c.european ? 1 : 0;
    apply({c.param});
    EXPECT_EQ(ymd(settings::live.oldestDate.get()), c.oldest) << c.param;
    EXPECT_EQ(ymd(settings::live.newestDate.get()), c.newest) << c.param;
  }
}

// An ISO date: a first field of four digits is the year, then the month
// and the day, in either date format; what is no date stays a warning.
TEST_F(CommandLineTest, IsoDatesYearFirst) {
  // The refused dates also pin the field order. Read as year, day, month, 1993/12/01 would be 12
  // January and 1993-13-01 would be 13 January, both before today and so accepted.
  struct {
    const char* param;
    bool european;
    const char* oldest;
    const char* newest;
    bool taken;
  } cases[] = {
      {"-R:-1990-01-02", false, "1990-1-2/2", "1993-7-5/1", true},
      {"-R:-1990-01-02", true, "1990-1-2/2", "1993-7-5/1", true},
      {"-R:+1992-12-31", false, "1970-1-1/4", "1992-12-31/4", true},
      {"-R:+1992-12-31", true, "1970-1-1/4", "1992-12-31/4", true},
      {"-R:-1993-2-1", false, "1993-2-1/1", "1993-7-5/1", true},
      {"-R:-1993/12/01", false, "1970-1-1/4", "1993-7-5/1", false},  // after today
      {"-R:-1993-02-30", false, "1970-1-1/4", "1993-7-5/1", false},  // no calendar date
      {"-R:-1993-13-01", true, "1970-1-1/4", "1993-7-5/1", false},
      {"-R:-1993-01-", false, "1970-1-1/4", "1993-7-5/1", false},
      {"-R:-1993", false, "1970-1-1/4", "1993-7-5/1", false},
      {"-R:-19930102", false, "1970-1-1/4", "1993-7-5/1", false},
  };
  for (auto c : cases) {
    SetUp();
    settings::live.dateFormat = c.european ? 1 : 0;
    // SetUp does not set the count back, so the case compares it before and after instead of
    // expecting a fixed number.
    const long warnings = platform::warningCount();
    apply({c.param});
    EXPECT_EQ(ymd(settings::live.oldestDate.get()), c.oldest) << c.param;
    EXPECT_EQ(ymd(settings::live.newestDate.get()), c.newest) << c.param;
    EXPECT_EQ(platform::warningCount() == warnings, c.taken) << c.param;
  }
}

// "-N:" takes the name part of what follows, in the program directory; what
// the rule dropped or cut is said, and a parameter that names nothing
// leaves the name.
TEST_F(CommandLineTest, FileSetNamesFromTheCommandLine) {
  struct {
    const char* param;
    const char* name;
    const char* warning;  // "" = none
  } cases[] = {
      {"-N:weekly", "WEEKLY", ""},
      {"-N:test.cfg", "TEST", ""},
      {"-N:ABCDEFGHI", "ABCDEFGH", "the file-set name \"ABCDEFGHI\" of \"-N:ABCDEFGHI\" was cut to ABCDEFGH"},
      {"-N:../../zz", "ZZ", "the directory in \"-N:../../zz\" is not used"},
      {"/N:C:\\SETS\\NIGHT", "NIGHT", "the directory in \"/N:C:\\SETS\\NIGHT\" is not used"},
      {"-N:", "Quillory", "parameter \"-N:\" ignored: it names no file set"},
      {"-N:.", "Quillory", "parameter \"-N:.\" ignored: it names no file set"},
      {"-N:..", "Quillory", "parameter \"-N:..\" ignored"},
  };
  platform::setMessageCapture(true);
  for (auto c : cases) {
    SetUp();
    apply({c.param});
    app::finishSettings();
    // Taken after finishSettings, so a warning from either step counts. The text must hold this
    // case's messages alone, because the check below looks at its very start.
    const std::string messages = platform::takeCapturedMessages();
    EXPECT_EQ(settings::live.fileSetName.str(), c.name) << c.param;
    EXPECT_EQ(settings::live.configFileName.str(), std::string(c.name) + ".CFG") << c.param;
    if (*c.warning == '\0') {
      EXPECT_EQ(messages, "") << c.param;
    } else {
      // rfind with position 0 can match only at the start, so this tests a prefix, and the table
      // may leave out the end of a message.
      EXPECT_EQ(messages.rfind(std::string("Quillory: warning: ") + c.warning, 0), 0u) << c.param << ": " << messages;
    }
  }
  platform::setMessageCapture(false);
}

// A parameter that changes nothing is named as typed in one warning line;
// one that does what it says gets none. (Names and list files, which need a
// host, are tried in the integration tests.)
TEST_F(CommandLineTest, ParametersThatChangeNothingAreWarnedAbout) {
  // Two wordings are told apart for bad limiters: one with a sign or a D, M or Y is "not a valid
  // date", while one with neither "is no date". "300" gets no warning although it is out of range,
  // because it has an effect: interactive mode.
  struct {
    const char* param;
    const char* warning;  // "" = no warning
  } cases[] = {
      {"abc", "parameter \"abc\" ignored: it is no command or toggle"},
      {"allfiles.txt", "parameter \"allfiles.txt\" ignored"},
      {"0", "parameter \"0\" ignored: an access level is 1..255"},
      {"050", "parameter \"050\" ignored"},
      {"-Q", "parameter \"-Q\" ignored: Q is no toggle"},
      {"/q", "parameter \"/q\" ignored: q is no toggle"},
      {"-", "parameter \"-\" ignored: no toggle letter"},
      {"#Z", "attribute letters \"Z\" of \"#Z\" ignored: attributes are A..X"},
      {"#az@", "attribute letters \"Z@\" of \"#az@\" ignored"},
      {"#", "parameter \"#\" ignored: no attribute letters given"},
      {"-A:Y", "attribute letters \"Y\" of \"-A:Y\" ignored"},
      {"-W:76", "parameter \"-W:76\" ignored: the column is a number 0..75"},
      {"/W:x", "parameter \"/W:x\" ignored: the column is a number 0..75"},
      {"-U:", "parameter \"-U:\" ignored: no character after the colon"},
      {"-x:1", "parameter \"-x:1\" ignored: X: is no option"},
      {"-R:D30x", "date limiter \"-R:D30x\" is not a valid date"},
      {"-R:DX", "date limiter \"-R:DX\" is not a valid date"},
      {"-R:-2/30/93", "date limiter \"-R:-2/30/93\" is not a valid date"},
      {"-R:13/45/99", "date limiter \"-R:13/45/99\" ignored: it is no date"},
      {"-R:", "date limiter \"-R:\" ignored: it is no date"},
      {"-R:+12/31/99", "date limiter \"-R:+12/31/99\" lies after today"},
      {"200", ""}, {"300", ""}, {"-S", ""}, {"/1", ""}, {"#AX", ""}, {"-A:bc", ""}, {"-W:0", ""},
      {"-U:45", ""}, {"-U:-", ""}, {"-R:D30", ""}, {"-R:m6", ""}, {"-R:-12/31/92", ""}, {"-R:+7/5/93", ""},
      {"-E:abc", ""}, {"@out.txt", ""}, {"?", ""}, {"-N:weekly", ""},
  };
  platform::setMessageCapture(true);
  for (auto c : cases) {
    SetUp();
    apply({c.param});
    std::string messages = platform::takeCapturedMessages();
    if (*c.warning == '\0') {
      EXPECT_EQ(messages, "") << c.param;
      continue;
    }
    EXPECT_EQ(messages.rfind(std::string("Quillory: warning: ") + c.warning, 0), 0u) << c.param << ": " << messages;
    // The first line break must be the last character, so there is exactly one line. For an empty
    // text both sides would be npos and agree, which is why the prefix check above has to catch a
    // missing warning.
    EXPECT_EQ(messages.find('\n'), messages.size() - 1) << c.param << ": one line, " << messages;
  }
  platform::setMessageCapture(false);
}

TEST_F(CommandLineTest, WarningsAreOffWhenQuiet) {
  platform::setMessageCapture(true);
  platform::setWarningsEnabled(false);
  apply({"-Q", "#Z", "-R:DX"});
  // Switched on again before the messages are taken, so an empty text means that nothing was
  // recorded while warnings were off.
  platform::setWarningsEnabled(true);
  EXPECT_EQ(platform::takeCapturedMessages(), "");
  EXPECT_EQ(settings::live.oldestLimitGiven, 0);  // what the parameters do is unchanged
  platform::setMessageCapture(false);
}

}  // namespace
