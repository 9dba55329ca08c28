// Calendar conversions against published Julian Days and the documented edge cases.
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>

#include "timescale/calendar.h"

using namespace travo::timescale;

namespace {

constexpr double kJ2000 = 2451545.0;

struct DateCase {
  int year, month;
  double day;
  double jd;  // full Julian Day
};

// Published Julian Days (the worked examples of the standard calendar
// algorithm, both calendars, negative years and the reform gap).
const DateCase kDates[] = {
    {2000, 1, 1.5, 2451545.0},   {1957, 10, 4.81, 2436116.31}, {333, 1, 27.5, 1842713.0},
    {1987, 1, 27.0, 2446822.5},  {1987, 6, 19.5, 2446966.0},   {1988, 1, 27.0, 2447187.5},
    {1988, 6, 19.5, 2447332.0},  {1900, 1, 1.0, 2415020.5},    {1600, 1, 1.0, 2305447.5},
    {1600, 12, 31.0, 2305812.5}, {837, 4, 10.3, 2026871.8},    {-123, 12, 31.0, 1676496.5},
    {-122, 1, 1.0, 1676497.5},   {-1000, 7, 12.5, 1356001.0},  {-1000, 2, 29.0, 1355866.5},
    {-1001, 8, 17.9, 1355671.4}, {-4712, 1, 1.5, 0.0},         {1582, 10, 15.0, 2299160.5},
    {1582, 10, 4.0, 2299159.5},  {-584, 5, 28.63, 1507900.13},
};

TEST(Calendar, JulianFromCalendarMatchesPublishedDays) {
  for (const auto& c : kDates) {
    EXPECT_NEAR(JulianFromCalendar(c.year, c.month, c.day), c.jd - kJ2000, 1e-8)
        << c.year << "/" << c.month << "/" << c.day;
  }
}

TEST(Calendar, CalendarFromJulianDayInvertsPublishedDays) {
  for (const auto& c : kDates) {
    int y = 0, m = 0;
    double d = 0;
    CalendarFromJulianDay(c.jd, y, m, d);
    EXPECT_EQ(y, c.year) << c.jd;
    EXPECT_EQ(m, c.month) << c.jd;
    EXPECT_NEAR(d, c.day, 1e-8) << c.jd;
  }
}

TEST(Calendar, ReformGapAndZeroMonthDay) {
  // 1582 October 4 and 15 are consecutive days; the non-existent days in
  // between are taken as Julian-calendar dates.
  EXPECT_DOUBLE_EQ(JulianFromCalendar(1582, 10, 15.0), -152384.5);
  EXPECT_DOUBLE_EQ(JulianFromCalendar(1582, 10, 4.0), -152385.5);
  EXPECT_DOUBLE_EQ(JulianFromCalendar(1582, 10, 10.0), JulianFromCalendar(1582, 10, 4.0) + 6);
  EXPECT_NEAR(JulianFromCalendar(1582, 10, 14.99), JulianFromCalendar(1582, 10, 4.0) + 10.99, 1e-8);
  // Month 0 and day 0 are taken as 1; a fractional day below 1 is kept (the
  // previous day's evening, as the "now" entry can produce).
  EXPECT_DOUBLE_EQ(JulianFromCalendar(2000, 0, 0), JulianFromCalendar(2000, 1, 1));
  EXPECT_DOUBLE_EQ(JulianFromCalendar(2000, 1, 0.75), JulianFromCalendar(1999, 12, 31.75));
}

// x (JD2000 + 0.5) of a civil date and a time of day in seconds, the date's
// midnight from the Swiss Ephemeris (Julian calendar before the reform).
double EpochOf(int year, int month, int day, double seconds) {
  const bool gregorian = year > 1582 || (year == 1582 && (month > 10 || (month == 10 && day >= 15)));
  const double midnight = swe_julday(year, month, day, 0.0, gregorian ? SE_GREG_CAL : SE_JUL_CAL);
  return (midnight - kJ2000 + 0.5) + seconds / 86400;
}

constexpr double kH = 3600, kM = 60;

struct EpochCase {
  int year, month, day;
  double seconds;  // time of day
  TimeUnit unit;
  const char* date;  // shown, after the carry
  const char* time;
};

TEST(Calendar, TimesRoundToTheirUnitAndCarryIntoTheDate) {
  constexpr TimeUnit kMin = TimeUnit::kMinute, kSec = TimeUnit::kSecond, kCs = TimeUnit::kCentisecond;
  const EpochCase cases[] = {
      // J2000.0 in each unit.
      {2000, 1, 1, 12 * kH, kMin, "  2000/01/01", "12:00"},
      {2000, 1, 1, 12 * kH, kSec, "  2000/01/01", "12:00:00"},
      {2000, 1, 1, 12 * kH, kCs, "  2000/01/01", "12:00:00.00"},
      // To the nearest unit, down and up.
      {2000, 1, 1, 12 * kH + 34 * kM + 29.4, kMin, "  2000/01/01", "12:34"},
      {2000, 1, 1, 12 * kH + 34 * kM + 30.6, kMin, "  2000/01/01", "12:35"},
      {2000, 1, 1, 12 * kH + 34 * kM + 29.4, kSec, "  2000/01/01", "12:34:29"},
      {2000, 1, 1, 12 * kH + 34 * kM + 29.6, kSec, "  2000/01/01", "12:34:30"},
      {2000, 1, 1, 12 * kH + 34 * kM + 29.404, kCs, "  2000/01/01", "12:34:29.40"},
      {2000, 1, 1, 12 * kH + 34 * kM + 29.406, kCs, "  2000/01/01", "12:34:29.41"},
      // The carries: 60 seconds into the minute, 60 minutes into the hour.
      {2000, 1, 1, 12 * kH + 34 * kM + 59.7, kSec, "  2000/01/01", "12:35:00"},
      {2000, 1, 1, 12 * kH + 34 * kM + 59.996, kCs, "  2000/01/01", "12:35:00.00"},
      {2000, 1, 1, 12 * kH + 59 * kM + 59.6, kSec, "  2000/01/01", "13:00:00"},
      {2000, 1, 1, 7 * kH + 59 * kM + 40, kMin, "  2000/01/01", "08:00"},
      // Into the day, the month, the year; a leap day and the reform gap.
      {2000, 1, 1, 23 * kH + 59 * kM + 59.6, kSec, "  2000/01/02", "00:00:00"},
      {2000, 1, 1, 23 * kH + 59 * kM + 59.994, kCs, "  2000/01/01", "23:59:59.99"},
      {2000, 1, 1, 23 * kH + 59 * kM + 59.996, kCs, "  2000/01/02", "00:00:00.00"},
      {2024, 1, 31, 23 * kH + 59 * kM + 45, kMin, "  2024/02/01", "00:00"},
      {2024, 2, 28, 23 * kH + 59 * kM + 59.8, kSec, "  2024/02/29", "00:00:00"},
      {2024, 2, 29, 23 * kH + 59 * kM + 59.8, kSec, "  2024/03/01", "00:00:00"},
      {2023, 2, 28, 23 * kH + 59 * kM + 30.5, kMin, "  2023/03/01", "00:00"},
      {2023, 12, 31, 23 * kH + 59 * kM + 30.5, kMin, "  2024/01/01", "00:00"},
      {1582, 10, 4, 23 * kH + 59 * kM + 59.8, kSec, "  1582/10/15", "00:00:00"},
      // Astronomical years before 1: year 0 follows year -1; JD 0 is -4712/01/01 noon.
      {-1, 12, 31, 23 * kH + 59 * kM + 59.7, kSec, "     0/01/01", "00:00:00"},
      {-4713, 12, 31, 23 * kH + 59 * kM + 45, kMin, " -4712/01/01", "00:00"},
      {-4712, 1, 1, 12 * kH, kSec, " -4712/01/01", "12:00:00"},
      {-44, 3, 15, 11 * kH + 59 * kM + 59.5001, kSec, "   -44/03/15", "12:00:00"},
      // Sputnik: 1957 October 4.81 = 19:26:24.
      {1957, 10, 4, 0.81 * 86400, kSec, "  1957/10/04", "19:26:24"},
  };
  for (const auto& c : cases) {
    const CalendarParts p = CalendarFromEpoch(EpochOf(c.year, c.month, c.day, c.seconds), 0, c.unit);
    const std::string what = std::to_string(c.year) + "/" + std::to_string(c.month) + "/" +
                             std::to_string(c.day) + " + " + std::to_string(c.seconds) + " s";
    EXPECT_EQ(p.dateText, c.date) << what;
    EXPECT_EQ(p.timeText, c.time) << what;
    // The day's name is that of the date shown (the Swiss Ephemeris' at its noon; 0 = Monday there).
    const double shownNoon = EpochOf(p.year, p.month, p.day, 12 * kH) + kJ2000 - 0.5;
    EXPECT_EQ(p.weekday, (swe_day_of_week(shownNoon) + 1) % 7) << what;
  }
}

TEST(Calendar, CalendarFromEpochFields) {
  // 1987 June 19.5 + 3 h 25 min 7.25 s.
  const double x = 2446966.0 - kJ2000 + 0.5 + (3 * 3600 + 25 * 60 + 7.25) / 86400;
  const CalendarParts p = CalendarFromEpoch(x, 0, TimeUnit::kCentisecond);
  EXPECT_EQ(p.year, 1987);
  EXPECT_EQ(p.month, 6);
  EXPECT_EQ(p.day, 19);
  EXPECT_EQ(p.hour, 15);
  EXPECT_EQ(p.minute, 25);
  EXPECT_EQ(p.second, 7);
  EXPECT_EQ(p.centiseconds, 25);
  // Printed to the minute the finer fields are 0.
  const CalendarParts m = CalendarFromEpoch(x, 0, TimeUnit::kMinute);
  EXPECT_EQ(m.minute, 25);
  EXPECT_EQ(m.second, 0);
  EXPECT_EQ(m.centiseconds, 0);
}

TEST(Calendar, ZoneOffsetShiftsTheDate) {
  // 2000 January 1, 20:00 TT shown nine hours east: 05:00 on January 2.
  const double x = 0.5 + 8.0 / 24;
  const CalendarParts p = CalendarFromEpoch(x, 9.0 / 24);
  EXPECT_EQ(p.dateText, "  2000/01/02");
  EXPECT_EQ(p.timeText, "05:00:00");
  const CalendarParts west = CalendarFromEpoch(0.5 - 11.0 / 24, -2.0 / 24);
  EXPECT_EQ(west.dateText, "  1999/12/31");
  EXPECT_EQ(west.timeText, "23:00:00");
}

TEST(Calendar, DayOfWeek) {
  struct Case {
    double jd;
    int day;  // 0 = Sunday
  } cases[] = {
      {2451545.0, 6},   // 2000 January 1: Saturday
      {2434923.5, 3},   // 1954 June 30: Wednesday
      {2299160.5, 5},   // 1582 October 15: Friday
      {2299159.5, 4},   // 1582 October 4: Thursday
      {2436116.31, 5},  // 1957 October 4: Friday
      {0.0, 1},         // -4712 January 1: Monday
      {-1.0, 0},        // the day before: Sunday (negative Julian Days)
      {-0.4, 1},
      {-10000000.0, 5}, // -1e7 = 4 (mod 7) days after a Monday
  };
  for (const auto& c : cases) EXPECT_EQ(DayOfWeek(c.jd), c.day) << c.jd;
  // Consecutive days cycle through 0..6 across JD 0.
  for (int k = -20; k < 20; ++k) EXPECT_EQ(DayOfWeek(k + 1.0), (DayOfWeek(k) + 1) % 7) << k;
}

}  // namespace

namespace {

TEST(Calendar, DayOfWeekChangesAtMidnightExactly) {
  // Around 0h of several dates, from 11 minutes before to 11 minutes after:
  // the name is the Swiss Ephemeris' (0 = Monday there) and that of the date
  // CalendarFromEpoch shows. 2024 April 8 is a Monday; at 23:58:45 the
  // former large-offset sum read Tuesday.
  struct Case {
    int year, month, day;
    bool swe;  // within the oracle's exact range of Julian Days
  } cases[] = {
      {2024, 4, 9, true}, {2000, 1, 1, true}, {1582, 10, 15, true}, {3000, 3, 1, true},
      {-4712, 1, 2, false}, {-30000, 6, 1, false}, {200000, 1, 1, false},
  };
  const double offsets[] = {-660, -600, -75, -1, -0.01, -0.002, 0, 0.001, 0.01, 1, 75, 660};
  for (const Case& c : cases) {
    const double midnight = JulianFromCalendar(c.year, c.month, c.day) + kJ2000;
    ASSERT_EQ(midnight - std::floor(midnight), 0.5);
    for (double off : offsets) {
      const double jd = midnight + off / 86400;
      const int day = DayOfWeek(jd);
      if (c.swe) {
        // The name turns half a centisecond early, with the date shown.
        EXPECT_EQ(day, (swe_day_of_week(jd + 0.005 / 86400) + 1) % 7) << c.year << " " << off;
      }
      // The ephemeris screen shows the date to the centisecond beside the name.
      const CalendarParts p = CalendarFromEpoch(jd - kJ2000 + 0.5, 0, TimeUnit::kCentisecond);
      const double shownNoon = JulianFromCalendar(p.year, p.month, p.day + 0.5) + kJ2000;
      EXPECT_EQ(day, DayOfWeek(shownNoon)) << c.year << " " << off;
      EXPECT_EQ(day, p.weekday) << c.year << " " << off;
      EXPECT_EQ(day, (DayOfWeek(midnight) + (off < -0.005 ? 6 : 0)) % 7) << c.year << " " << off;
    }
  }
  EXPECT_EQ(DayOfWeek(JulianFromCalendar(2024, 4, 8.999131944) + kJ2000), 1);  // 23:58:45
}

TEST(Calendar, RoundTripOverTheWholeSpan) {
  // Both conversions use the mathematical floor, so they hold for negative
  // Julian Days (before -4712) and for the long-term span of the integration.
  for (int y : {-1000000, -100001, -10000, -5001, -4713, -4712, -1, 0, 1, 1582, 1600, 1900, 2000,
                2100, 9999, 100000, 1000000}) {
    for (int m = 1; m <= 12; ++m) {
      for (double d : {1.0, 15.5, 28.25}) {
        const double jd = JulianFromCalendar(y, m, d) + kJ2000;
        int yy = 0, mm = 0;
        double dd = 0;
        CalendarFromJulianDay(jd, yy, mm, dd);
        ASSERT_EQ(yy, y) << y << "/" << m << "/" << d;
        ASSERT_EQ(mm, m) << y << "/" << m << "/" << d;
        ASSERT_NEAR(dd, d, 1e-6) << y << "/" << m << "/" << d;
        const CalendarParts p = CalendarFromEpoch(jd - kJ2000 + 0.5);
        ASSERT_EQ(p.year, y);
        ASSERT_EQ(p.month, m);
        ASSERT_EQ(p.day, static_cast<int>(d));
      }
    }
  }
  // Far beyond any data set the fields stay meaningful numbers, not garbage.
  EXPECT_EQ(DayOfWeek(-1e14), DayOfWeek(-1e14 + 7));
  EXPECT_GE(DayOfWeek(-1e14), 0);
  EXPECT_GT(CalendarFromEpoch(1e15).year, 0);
  EXPECT_LT(CalendarFromEpoch(-1e15).year, 0);
}

TEST(Calendar, ZoneOffsetIsTheNearestWholeHour) {
  const double deg = M_PI / 180;
  EXPECT_DOUBLE_EQ(ZoneOffsetDays(0), 0);
  EXPECT_DOUBLE_EQ(ZoneOffsetDays(135 * deg), 9.0 / 24);
  EXPECT_DOUBLE_EQ(ZoneOffsetDays(7.4 * deg), 0);      // 0.49 h
  EXPECT_DOUBLE_EQ(ZoneOffsetDays(7.6 * deg), 1.0 / 24);  // 0.51 h
  EXPECT_DOUBLE_EQ(ZoneOffsetDays(-74 * deg), -5.0 / 24);
  EXPECT_DOUBLE_EQ(ZoneOffsetDays(-7.6 * deg), -1.0 / 24);
}

}  // namespace
