// Julian dates and the civil calendar. Epochs are JD2000 = JD - 2451545.0
// (DaysJ2000, core/time_origins.h) in the scale the caller holds them in.
// Julian calendar up to 1582 October 4, Gregorian from 1582 October 15;
// years are astronomical (year 0 is 1 BC).
#pragma once
#include <string>

#include "core/time_origins.h"

namespace travo::timescale {

// The last unit a time of day is printed to.
enum class TimeUnit {
  kMinute,       // "12:00"
  kSecond,       // "12:00:00"
  kCentisecond,  // "12:00:00.00"
};

// A date and time of day rounded to the nearest printed unit, the carry made
// into the minute, hour, day, month and year: 12:34:59.7 printed to the second
// is 12:35:00, 2023/12/31 23:59:30 printed to the minute is 2024/01/01 00:00.
struct CalendarParts {
  int year = 0, month = 1, day = 1;
  int weekday = 0;  // of the date shown, 0 = Sunday
  int hour = 0, minute = 0, second = 0;
  int centiseconds = 0;  // 0..99; 0 unless printed to the centisecond
  std::string dateText;  // "  2000/01/01" (year in six characters)
  std::string timeText;  // "12:00", "12:00:00" or "12:00:00.00", after the unit
};

// Calendar date (day may carry the time of day as a fraction) -> JD2000.
// A month or day of 0 is taken as 1.
DaysJ2000 JulianFromCalendar(int year, int month, double day);

// x = JD2000 + 0.5 -> calendar parts, rounded to `unit`. zoneOffsetDays is the
// local-time offset L (0 unless the horizontal toggle is on; then the site's
// zone time, in days). Every printed date and time goes through here.
CalendarParts CalendarFromEpoch(CalendarDays x, double zoneOffsetDays = 0,
                                TimeUnit unit = TimeUnit::kSecond);

// Full Julian Day -> year, month, day with its fraction.
void CalendarFromJulianDay(JulianDay jd, int& year, int& month, double& day);

// Full Julian Day -> 0..6, 0 = Sunday.
int DayOfWeek(JulianDay jd);

// Local-time offset L of CalendarFromEpoch for a site at east longitude
// lambda (radians): the zone time of its nearest whole hour, in days.
double ZoneOffsetDays(double eastLongitude);

}  // namespace travo::timescale
