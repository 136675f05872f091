// Dates and times: the calendar shared by the date filter, the limiters,
// the masks and the panels.
//
// Calendar rules are those of the host: a two-digit year 70..99 is 19xx and
// 0..69 is 20xx, and every year divisible by 4 is a leap year (there is no
// century exception).
#pragma once

#include <cstdint>
#include <string>

namespace platform {
struct LocalDateTime;
}

namespace hostdata {

struct CalendarDate {
  uint16_t year = 1970;  // four digits
  uint16_t month = 1;    // 1..12
  uint16_t day = 1;      // 1..31
  uint16_t weekday = 4;  // 0 = Sunday .. 6 = Saturday
};

struct DateState {
  CalendarDate today;  // read once at start-up
};
extern DateState dates;

// Reads `today` from the local clock.
void readToday();

uint16_t fullYear(uint16_t year);
bool isLeapYear(uint16_t year);
int daysInMonth(uint16_t year, int month);
// Whether the day exists in the Gregorian calendar (1900 had no 29
// February, 2000 had one): what a date written for other programs may name.
bool isCalendarDate(int year, int month, int day);
std::string monthName(int month);
std::string dayName(int weekday);
int weekdayBack(int weekday, unsigned n);
// The weekday (0 = Sunday) of a date by the host's calendar (every fourth
// year a leap year).
int weekdayOf(int year, int month, int day);

// The date n months (days) back, the weekday stepped with it.
CalendarDate monthsBack(CalendarDate date, unsigned n);
CalendarDate daysBack(CalendarDate date, unsigned n);

// True when a is strictly earlier than b (year, month, day; weekdays ignored).
bool dateBefore(const CalendarDate& a, const CalendarDate& b);

// "1:07:00 PM" for the time now.
std::string timeText();
// "Monday, July 5, 1993" or, day first, "Monday, 5 July 1993".
std::string longDateText(const CalendarDate& date, bool dayFirst);

// ISO 8601, for the JSON document and the feed: "1993-07-05"; "+01:00"
// (or "-05:30") for an offset from UTC in minutes; a local time as
// "1993-07-05T13:07:00+01:00".
std::string isoDateText(int year, int month, int day);
std::string utcOffsetText(int minutes);
std::string isoDateTimeText(const platform::LocalDateTime& t);

}  // namespace hostdata
