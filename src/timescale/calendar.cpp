// Julian dates and the civil calendar (Julian calendar up to 1582 October 4,
// Gregorian from 1582 October 15; astronomical year numbering).
#include "timescale/calendar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace travo::timescale {

namespace {

// Half a centisecond in days: an instant that much before midnight is shown,
// to the centisecond, as 00:00:00.00 of the next date.
constexpr double kHalfCentisecond = 0.005 / 86400;
// First day of the Gregorian calendar, 1582 October 15.0, as a full JD day number.
constexpr double kLastJulianDayNumber = 2299160.0;

// Calendar fields of epochs far outside any data set stay inside int.
int ToInt(double v) {
  constexpr double kLimit = 2147483647.0;
  return static_cast<int>(std::max(-kLimit, std::min(kLimit, v)));
}

// Z (integer day number, as a double) -> year, month, day of month (integer part).
void DayNumberToDate(double z, int& year, int& month, double& dayInt) {
  double a = z;
  if (z > kLastJulianDayNumber) {
    const double alpha = std::floor((z - 1867216.25) / 36524.25);
    a = z + 1 + alpha - std::floor(alpha / 4);
  }
  const double b = a + 1524;
  const double c = std::floor((b - 122.1) / 365.25);
  const double d = std::floor(365.25 * c);
  const double e = std::floor((b - d) / 30.6001);
  dayInt = b - d - std::floor(30.6001 * e);
  month = static_cast<int>(e < 14 ? e - 1 : e - 13);
  year = ToInt(month < 3 ? c - 4715 : c - 4716);
}

std::string TwoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

}  // namespace

DaysJ2000 JulianFromCalendar(int year, int month, double day) {
  if (month == 0) month = 1;
  if (day == 0) day = 1;
  double y = year;
  double m = month;
  if (m < 3) {
    y -= 1;
    m += 12;
  }
  // Before 1582 October 15.0 (on the shifted year/month) the Julian calendar holds.
  double b = 0;
  const bool julian = y < 1582 || (y == 1582 && m < 10) || (y == 1582 && m == 10 && day < 15);
  if (!julian) {
    const double a = std::floor(y / 100);
    b = 2 - a + std::floor(a / 4);
  }
  return std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + day + b - 1524.5 -
         kJulianDayJ2000;
}

CalendarParts CalendarFromEpoch(CalendarDays x, double zoneOffsetDays, TimeUnit unit) {
  CalendarParts p;
  // The time of day is counted in whole printed units from the day's start
  // and rounded there, so the carry runs through the day number into the
  // date. The day is split off before the JD offset is added: the fraction
  // keeps the resolution of x (a JD near 2.5e6 holds only 40 us).
  const double perDay = unit == TimeUnit::kMinute   ? 1440.0
                        : unit == TimeUnit::kSecond ? 86400.0
                                                    : 8640000.0;
  double t = x + zoneOffsetDays;
  if (!std::isfinite(t)) t = 0;
  const double whole = std::floor(t);
  double units = std::nearbyint((t - whole) * perDay);
  double z = kJulianDayJ2000 + whole;
  if (units >= perDay) {
    units -= perDay;
    z += 1;
  }

  double dayInt = 0;
  DayNumberToDate(z, p.year, p.month, dayInt);
  p.day = static_cast<int>(dayInt);
  // The noon of the day shown is the Julian Day z: floor(z + 1.5) mod 7.
  const double w = std::fmod(z + 1, 7.0);
  p.weekday = static_cast<int>(w < 0 ? w + 7 : w);

  const long long n = static_cast<long long>(units);
  const long long perMinute = unit == TimeUnit::kMinute ? 1 : unit == TimeUnit::kSecond ? 60 : 6000;
  const long long minutes = n / perMinute;
  p.hour = static_cast<int>(minutes / 60);
  p.minute = static_cast<int>(minutes % 60);
  const long long rest = n % perMinute;
  if (unit == TimeUnit::kSecond) p.second = static_cast<int>(rest);
  if (unit == TimeUnit::kCentisecond) {
    p.second = static_cast<int>(rest / 100);
    p.centiseconds = static_cast<int>(rest % 100);
  }

  char year[32];
  std::snprintf(year, sizeof year, "%6d", p.year);
  p.dateText = std::string(year) + "/" + TwoDigits(p.month) + "/" + TwoDigits(p.day);
  p.timeText = TwoDigits(p.hour) + ":" + TwoDigits(p.minute);
  if (unit != TimeUnit::kMinute) p.timeText += ":" + TwoDigits(p.second);
  if (unit == TimeUnit::kCentisecond) p.timeText += "." + TwoDigits(p.centiseconds);
  return p;
}

void CalendarFromJulianDay(JulianDay jd, int& year, int& month, double& day) {
  const double m = jd + 0.5;
  const double z = std::floor(m);
  const double f = m - z;
  double dayInt = 0;
  DayNumberToDate(z, year, month, dayInt);
  day = dayInt + f;
}

int DayOfWeek(JulianDay jd) {
  // floor(jd + 1.5) mod 7, in exact arithmetic: the day starts at the fraction
  // 0.5 of the Julian Day, less half a centisecond, so the name changes with
  // the date the ephemeris screen shows beside it. (Adding a large multiple of 7
  // instead would leave 1/64 day of resolution.) jd - floor(jd) is exact, and
  // so are whole numbers up to 2^53; past 2^52 every double is whole.
  const double whole = std::floor(jd);
  const double n = whole + (jd - whole >= 0.5 - kHalfCentisecond ? 2 : 1);
  const int d = static_cast<int>(std::fmod(n, 7.0));
  return d < 0 ? d + 7 : d;
}

double ZoneOffsetDays(double eastLongitude) {
  return std::floor(12 * eastLongitude / M_PI + 0.5) / 24;
}

}  // namespace travo::timescale
