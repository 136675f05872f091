/*
 * Takes the local time from the platform service, keeps today's date in one shared state, and does
 * the calendar arithmetic and text formatting for dates. The month and day steps widen the year
 * through fullYear and move the weekday along with the date, and longDateText then prints that
 * stored weekday without computing it. Weekdays run from 0 for Sunday to 6.
 */
#include "hostdata/dates.h"

#include <cstdio>

#include "platform/services.h"

namespace hostdata {

DateState dates;

// The shared date changes only when this runs, so a run that passes midnight keeps the old day
// until the next call.
void readToday() {
  platform::LocalDateTime t = platform::services.localTime();
  dates.today.year = static_cast<uint16_t>(t.year);
  dates.today.month = static_cast<uint16_t>(t.month);
  dates.today.day = static_cast<uint16_t>(t.day);
  dates.today.weekday = static_cast<uint16_t>(t.weekday);
}

// Two-digit years pivot at 70: 70 gives 1970, 69 gives 2069. Years from 100 up pass unchanged.
uint16_t fullYear(uint16_t year) {
  if (year <= 99) return static_cast<uint16_t>(year >= 70 ? 1900 + year : 2000 + year);
  return year;
}

// Counts every fourth year as leap, with no century rule; isCalendarDate applies the full
// Gregorian rule instead.
bool isLeapYear(uint16_t year) { return fullYear(year) % 4 == 0; }

namespace {

// Days since a fixed start by the host's calendar.
long dayNumber(int year, int month, int day) {
  long y = year - 1;
  // y / 4 adds the leap days of the years already completed; the current year's own comes in
  // through daysInMonth.
  long n = y * 365 + y / 4;
  for (int m = 1; m < month; ++m) n += daysInMonth(static_cast<uint16_t>(year), m);
  return n + day;
}

}  // namespace

int weekdayOf(int year, int month, int day) {
  // 1 January 1970 was a Thursday.
  long fromEpoch = dayNumber(year, month, day) - dayNumber(1970, 1, 1);
  // The remainder is negative for dates before 1970, so 7 is added before the final modulo; 4 is
  // Thursday. For 31 December 1969: -1 + 7 + 4 = 10, giving 3, Wednesday.
  return static_cast<int>(((fromEpoch % 7) + 7 + 4) % 7);
}

int daysInMonth(uint16_t year, int month) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return isLeapYear(year) ? 29 : 28;
    default:
      return 31;
  }
}

std::string monthName(int month) {
  static const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};
  return (month >= 1 && month <= 12) ? names[month - 1] : "";
}

std::string dayName(int weekday) {
  static const char* names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return (weekday >= 0 && weekday <= 6) ? names[weekday] : "";
}

int weekdayBack(int weekday, unsigned n) {
  // n steps of one day back, -1 wrapping to 6; n mod 7 steps give the same.
  int w = weekday - static_cast<int>(n % 7);
  while (w < 0) w += 7;
  return w;
}

CalendarDate monthsBack(CalendarDate date, unsigned n) {
  CalendarDate d = date;
  d.year = fullYear(d.year);
  for (unsigned i = 0; i < n; ++i) {
    if (--d.month == 0) {
      d.month = 12;
      --d.year;
    }
    // Going back a month spans the length of the month entered: 15 March 2024 to 15 February is 29
    // days, so Friday becomes Thursday. The day number is carried over unchanged.
    d.weekday = static_cast<uint16_t>(weekdayBack(d.weekday, static_cast<unsigned>(daysInMonth(d.year, d.month))));
  }
  return d;
}

CalendarDate daysBack(CalendarDate date, unsigned n) {
  CalendarDate d = date;
  d.year = fullYear(d.year);
  for (unsigned i = 0; i < n; ++i) {
    --d.day;
    d.weekday = static_cast<uint16_t>(weekdayBack(d.weekday, 1));
    if (d.day == 0) {
      if (--d.month == 0) {
        d.month = 12;
        --d.year;
      }
      // The length is looked up after month and year have moved, so 1 March 2024 steps back to 29
      // February.
      d.day = static_cast<uint16_t>(daysInMonth(d.year, d.month));
    }
  }
  return d;
}

// Years are compared as stored, so both dates must use the same year form. Equal dates give false.
bool dateBefore(const CalendarDate& a, const CalendarDate& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

std::string timeText() {
  platform::LocalDateTime t = platform::services.localTime();
  int hour = t.hour > 12 ? t.hour - 12 : t.hour;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", hour, t.minute, t.second, t.hour < 12 ? "AM" : "PM");
  return buf;
}

std::string longDateText(const CalendarDate& date, bool dayFirst) {
  std::string text = dayName(date.weekday) + ", ";
  if (dayFirst) {
    text += std::to_string(date.day) + " " + monthName(date.month) + " " + std::to_string(date.year);
  } else {
    text += monthName(date.month) + " " + std::to_string(date.day) + ", " + std::to_string(date.year);
  }
  return text;
}

bool isCalendarDate(int year, int month, int day) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  // Only 29 February depends on the year; the table settles every other day.
  if (month == 2 && day == 29) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1];
}

std::string isoDateText(int year, int month, int day) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

std::string utcOffsetText(int minutes) {
  const int m = minutes < 0 ? -minutes : minutes;
  char buf[16];
  // The sign is printed separately because the hours lose it below one hour: -30 gives -00:30.
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", minutes < 0 ? '-' : '+', m / 60, m % 60);
  return buf;
}

std::string isoDateTimeText(const platform::LocalDateTime& t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "T%02d:%02d:%02d", t.hour, t.minute, t.second);
  return isoDateText(t.year, t.month, t.day) + buf + utcOffsetText(t.utcOffsetMinutes);
}

}  // namespace hostdata
