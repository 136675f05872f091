/*
 * Checks the date helpers against fixed values: widening of short years, the leap rule, stepping
 * back by months and days, comparison, and the time and date texts. The one test that needs a
 * current time puts its own function into platform::services and resets it afterwards, so the real
 * clock plays no part. Weekdays count from 0, with 1 as Monday and 6 as Saturday.
 */
#include <gtest/gtest.h>

#include "hostdata/dates.h"
#include "platform/services.h"

namespace {

using hostdata::CalendarDate;

TEST(Dates, FullYearAndLeapRule) {
  // Years 0 to 69 are widened into the 2000s and 70 to 99 into the 1900s; from 100 on a year is
  // kept as given.
  struct {
    uint16_t in, out;
  } years[] = {{93, 1993}, {70, 1970}, {69, 2069}, {5, 2005}, {0, 2000}, {100, 100}, {1994, 1994}};
  for (auto y : years) EXPECT_EQ(hostdata::fullYear(y.in), y.out) << y.in;
  EXPECT_TRUE(hostdata::isLeapYear(96));
  EXPECT_TRUE(hostdata::isLeapYear(1996));
  EXPECT_TRUE(hostdata::isLeapYear(1900));  // no century exception
  EXPECT_TRUE(hostdata::isLeapYear(2100));
  EXPECT_FALSE(hostdata::isLeapYear(1997));
  EXPECT_EQ(hostdata::daysInMonth(96, 2), 29);
  EXPECT_EQ(hostdata::daysInMonth(1995, 2), 28);
  EXPECT_EQ(hostdata::daysInMonth(1995, 12), 31);
  EXPECT_EQ(hostdata::daysInMonth(1995, 4), 30);
}

TEST(Dates, SteppingBackKeepsWeekday) {
  CalendarDate jan15{1994, 1, 15, 6};  // a Saturday
  // The weekday moves by the days passed over: 31 days are 4 weeks and 3 days, so Saturday 6
  // becomes 3. Twelve months here are 365 days, 52 weeks and 1 day, which gives 5.
  CalendarDate m1 = hostdata::monthsBack(jan15, 1);
  EXPECT_EQ(m1.year, 1993);
  EXPECT_EQ(m1.month, 12);
  EXPECT_EQ(m1.day, 15);
  EXPECT_EQ(m1.weekday, 3);  // Wednesday
  CalendarDate m12 = hostdata::monthsBack(jan15, 12);
  EXPECT_EQ(m12.year, 1993);
  EXPECT_EQ(m12.month, 1);
  EXPECT_EQ(m12.weekday, 5);  // Friday
  CalendarDate mar1{1996, 3, 1, 5};
  CalendarDate d = hostdata::daysBack(mar1, 1);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
  EXPECT_EQ(d.weekday, 4);
  // The month step keeps the day even where the month is shorter.
  CalendarDate mar31{1995, 3, 31, 5};
  CalendarDate feb = hostdata::monthsBack(mar31, 1);
  EXPECT_EQ(feb.month, 2);
  EXPECT_EQ(feb.day, 31);
  // A two-digit year is widened first.
  EXPECT_EQ(hostdata::daysBack(CalendarDate{94, 1, 1, 6}, 1).year, 1993);
  EXPECT_EQ(hostdata::weekdayBack(0, 1), 6);
  EXPECT_EQ(hostdata::weekdayBack(3, 7), 3);
  EXPECT_EQ(hostdata::weekdayBack(3, 0), 3);
}

TEST(Dates, Comparison) {
  // Only the weekdays differ, and they must not count.
  EXPECT_FALSE(hostdata::dateBefore({1993, 12, 31, 0}, {1993, 12, 31, 5}));
  EXPECT_TRUE(hostdata::dateBefore({1993, 12, 31, 0}, {1994, 1, 1, 0}));
  EXPECT_FALSE(hostdata::dateBefore({1994, 1, 1, 0}, {1993, 12, 31, 0}));
  EXPECT_TRUE(hostdata::dateBefore({1994, 1, 30, 0}, {1994, 2, 1, 0}));
}

// Kept outside the clock function so that a test can change the time without installing another
// function.
platform::LocalDateTime fixedTime;
platform::LocalDateTime fixedClock() { return fixedTime; }

TEST(Dates, TimeAndLongDateTexts) {
  platform::services.localTime = fixedClock;
  // Hour 0 is shown as 0, not 12, while 13 becomes 1; only minutes and seconds are padded.
  struct {
    int h, m, s;
    const char* text;
  } times[] = {{0, 5, 9, "0:05:09 AM"}, {12, 0, 0, "12:00:00 PM"}, {13, 7, 0, "1:07:00 PM"}, {23, 59, 59, "11:59:59 PM"}};
  for (auto t : times) {
    fixedTime.hour = t.h;
    fixedTime.minute = t.m;
    fixedTime.second = t.s;
    EXPECT_EQ(hostdata::timeText(), t.text);
  }
  fixedTime = {1993, 7, 5, 1, 10, 0, 0, 0};
  hostdata::readToday();
  EXPECT_EQ(hostdata::dates.today.year, 1993);
  EXPECT_EQ(hostdata::dates.today.weekday, 1);
  platform::resetServices();
  CalendarDate july5{1993, 7, 5, 1};
  EXPECT_EQ(hostdata::longDateText(july5, true), "Monday, 5 July 1993");
  EXPECT_EQ(hostdata::longDateText(july5, false), "Monday, July 5, 1993");
}

}  // namespace
