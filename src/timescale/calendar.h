// Julian dates and the civil calendar. Epochs are JD2000 = JD - 2451545.0
// (DaysJ2000, core/time_origins.h) in the scale the caller holds them in.
// Julian calendar up to 1582 October 4, Gregorian from 1582 October 15;
// years are astronomical (year 0 is 1 BC).
#pragma once
#include <string>

#include "core/time_origins.h"

namespace travo::timescale {

struct CalendarParts {
  int year = 0, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int milliseconds = 0;       // 0..995
  std::string dateText;       // "  2000/01/01" (year in six characters)
  std::string timeText;       // "12:00:00"
  std::string shortTimeText;  // "12:00" (minutes rounded)
};

// Calendar date (day may carry the time of day as a fraction) -> JD2000.
// A month or day of 0 is taken as 1.
DaysJ2000 JulianFromCalendar(int year, int month, double day);

// x = JD2000 + 0.5 -> calendar parts. zoneOffsetDays is the local-time offset L
// (0 unless the horizontal toggle is on; then the site's zone time, in days).
CalendarParts CalendarFromEpoch(CalendarDays x, double zoneOffsetDays = 0);

// Full Julian Day -> year, month, day with its fraction.
void CalendarFromJulianDay(JulianDay jd, int& year, int& month, double& day);

// Full Julian Day -> 0..6, 0 = Sunday.
int DayOfWeek(JulianDay jd);

// Local-time offset L of CalendarFromEpoch for a site at east longitude
// lambda (radians): the zone time of its nearest whole hour, in days.
double ZoneOffsetDays(double eastLongitude);

}  // namespace travo::timescale
