/*
 * Feeds tables of strings to the menu functions that turn typed text into a number, an attribute
 * set or a date, and that split a stored file name. The number and date readers report failure by
 * returning false, so their output variable is preloaded with a value no row expects and has to
 * survive a refused text. The attribute test carries a single set through its rows, so each store
 * must replace the letters the row before left. The last test compares weekdays of typed dates
 * with hostdata's own stepping through the calendar.
 */
#include <gtest/gtest.h>

#include <string>

#include "menu/xconfig_values.h"
#include "screen/banner.h"

namespace {

TEST(WholeNumber, Syntax) {
  struct Case {
    const char* text;
    bool isNumber;
    long value;
  };
  // Leading blanks, then one optional sign, then decimal digits, or "$" and hex digits in either
  // case: "-$10" is -16 and " +$1a" is 26. Anything left over fails the whole text, even one
  // trailing blank, and so does a sign or "$" without digits.
  const Case cases[] = {
      {"255", true, 255},  {"  42", true, 42},   {"+7", true, 7},     {"-5", true, -5},   {"$FF", true, 255},
      {"$ff", true, 255},  {"-$10", true, -16},  {" +$1a", true, 26}, {"999", true, 999}, {"0", true, 0},
      {"", false, 0},      {"   ", false, 0},   {"12a", false, 0},   {"12 ", false, 0},  {"$", false, 0},
      {"-", false, 0},     {"$G", false, 0},    {"1 2", false, 0},   {"+-1", false, 0},  {"0x10", false, 0},
  };
  for (const Case& c : cases) {
    long v = -12345;
    EXPECT_EQ(menu::readWholeNumber(c.text, v), c.isNumber) << '"' << c.text << '"';
    if (c.isNumber) {
      EXPECT_EQ(v, c.value) << c.text;
    } else {
      EXPECT_EQ(v, -12345) << c.text << ": a failed read must leave the value";
    }
  }
  long huge = 0;
  ASSERT_TRUE(menu::readWholeNumber("99999999999999999999999", huge));
  EXPECT_GT(huge, 255) << "a huge number must stay huge (clamped later), never wrap";
  ASSERT_TRUE(menu::readWholeNumber("-99999999999999999999999", huge));
  EXPECT_LT(huge, 0);
}

TEST(FileNameParts, DirectoryAndExtension) {
  struct Case {
    const char* stored;
    const char* name;
    const char* ext;
  };
  // The directory ends at the last backslash, slash or colon. The extension starts at the last dot
  // after that and keeps it, so "A.B.C" gives "A.B" and ".C", while the dot in "DIR.X\\NAME"
  // belongs to the directory.
  const Case cases[] = {
      {"DEFAULT.MSK", "DEFAULT", ".MSK"}, {"MASKS\\AREA.TXT", "AREA", ".TXT"}, {"C:AREA.MSK", "AREA", ".MSK"},
      {"NOEXT", "NOEXT", ""},             {".MSK", "", ".MSK"},                {"A.B.C", "A.B", ".C"},
      {"DIR.X\\NAME", "NAME", ""},        {"", "", ""},                        {"/srv/x/Y.HDR", "Y", ".HDR"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(menu::fileNamePart(c.stored), c.name) << c.stored;
    EXPECT_EQ(menu::fileExtension(c.stored), c.ext) << c.stored;
  }
}

TEST(ExcludedAttributes, TextAndStore) {
  ByteSet<4, 0> allowed;
  menu::storeExcludedAttributes(allowed, "");
  EXPECT_EQ(screen::excludedAttributeLetters(allowed), "");
  // Letters A to X fill 24 places; members 0 and 27 lie outside them and are planted here to show
  // that a store leaves them alone.
  allowed.add(0);
  allowed.add(27);
  struct Case {
    const char* typed;
    const char* shown;
  };
  // Letters come back in alphabetical order, whatever order they were typed in. Digits, signs,
  // lower case and Y are dropped, so "cY" empties the field.
  const Case cases[] = {{"CX", "CX"}, {"C1-", "C"}, {"XC", "CX"}, {"cY", ""}, {"", ""}, {"ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKLMNOPQRSTUVWX"}};
  for (const Case& c : cases) {
    menu::storeExcludedAttributes(allowed, c.typed);
    EXPECT_EQ(screen::excludedAttributeLetters(allowed), c.shown) << c.typed;
    EXPECT_TRUE(allowed.has(0)) << "member 0 is not the field's to change";
    EXPECT_TRUE(allowed.has(27)) << "members 25..31 are not the field's to change";
    EXPECT_FALSE(allowed.has(25));
  }
}

TEST(TypedDate, RecordOrderSeparatorsAndCentury) {
  struct Case {
    const char* text;
    bool dayFirst;
    bool ok;
    int year, month, day, weekday;
  };
  // Weekdays count from Sunday as 0. Two-digit years from 70 up belong to 19xx and lower ones to
  // 20xx: 70 is 1970, 69 is 2069. The 1899 row expects Saturday although the real day was a
  // Sunday, because the extra 29 February 1900 shifts every earlier date by one weekday.
  const Case cases[] = {
      {"12/31/92", false, true, 1992, 12, 31, 4},  {"1.2.93", true, true, 1993, 2, 1, 1},
      {"2-1-1993", false, true, 1993, 2, 1, 1},    {"05/07/1993", true, true, 1993, 7, 5, 1},
      {"7/5/93", false, true, 1993, 7, 5, 1},      {"1/1/70", false, true, 1970, 1, 1, 4},
      {"1/1/69", false, true, 2069, 1, 1, 2},      {"29/2/96", true, true, 1996, 2, 29, 4},
      {"2/29/2000", false, true, 2000, 2, 29, 2},  {"12/23/2026", false, true, 2026, 12, 23, 3},
      // by the host's calendar, in which 1900 is a leap year
      {"31/12/1899", true, true, 1899, 12, 31, 6},
      // not dates, or not in this order
      {"13/1/93", false, false, 0, 0, 0, 0},       {"31/12/92", false, false, 0, 0, 0, 0},
      {"2/30/93", false, false, 0, 0, 0, 0},       {"2/29/95", false, false, 0, 0, 0, 0},
      {"0/1/93", false, false, 0, 0, 0, 0},        {"1/0/93", false, false, 0, 0, 0, 0},
      {"1/1/993", false, false, 0, 0, 0, 0},       {"1/1/3", false, false, 0, 0, 0, 0},
      {"1/1/19930", false, false, 0, 0, 0, 0},     {"123/1/93", false, false, 0, 0, 0, 0},
      {"1 1 93", false, false, 0, 0, 0, 0},        {"1/1/93 ", false, false, 0, 0, 0, 0},
      {"1/1", false, false, 0, 0, 0, 0},           {"", false, false, 0, 0, 0, 0},
      {"Thursday, January 1, 1970", false, false, 0, 0, 0, 0},
      {"Thursday, 1 January 1970", true, false, 0, 0, 0, 0},
      {"1/1/0093", false, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    hostdata::CalendarDate d{1111, 11, 11, 1};
    EXPECT_EQ(menu::readTypedDate(c.text, c.dayFirst, d), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(d.year, c.year) << c.text;
      EXPECT_EQ(d.month, c.month) << c.text;
      EXPECT_EQ(d.day, c.day) << c.text;
      EXPECT_EQ(d.weekday, c.weekday) << c.text;
    } else {
      EXPECT_EQ(d.year, 1111) << c.text << ": a failed read must leave the date";
    }
  }
}

// The weekday agrees with the calendar's own stepping back from a known day.
TEST(TypedDate, WeekdayMatchesSteppingBack) {
  // Steps of 17 days move the weekday by 3, so all seven come up, and 3000 steps cover about 139
  // years, back past the leap day of 1900. The year is written with four digits, which keeps the
  // century rule out of it.
  hostdata::CalendarDate day{2026, 12, 23, 3};
  for (int i = 0; i < 3000; ++i) {
    std::string text = std::to_string(day.month) + "/" + std::to_string(day.day) + "/" + std::to_string(day.year);
    hostdata::CalendarDate read;
    ASSERT_TRUE(menu::readTypedDate(text, false, read)) << text;
    ASSERT_EQ(read.weekday, day.weekday) << text;
    day = hostdata::daysBack(day, 17);
  }
}

}  // namespace
