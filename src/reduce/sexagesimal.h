// Sexagesimal texts of angles and right ascensions for the ephemeris tables.
// precision p is a power of ten: the seconds are shown to 1/p.
#pragma once
#include <string>

#include "core/real.h"

namespace travo::reduce {

enum class AngleForm {
  kLatitude,   // reduced into (-90, 90] by steps of 180 degrees, with a sign "+" or "-"
  kLongitude,  // reduced into [0, 360] by steps of 360 degrees, no sign
};

// x in radians. Latitude: "+DD MM SS.ss"; longitude: "DDD MM SS.ss". The
// seconds field is "##.##" (p >= 100), "##.# " (5 <= p < 100) or "##   ".
// Rounding carries 60 seconds into the minutes and 60 minutes into the degrees.
std::string FormatAngle(Real x, AngleForm form, int precision);

// alpha in radians, as hours reduced into [0, 24]: "HH MM SS.sss" with the
// seconds "##.###" (p >= 1000), "##.## " (50 <= p < 1000) or "##.#  ".
std::string FormatRightAscension(Real alpha, int precision);

// Degrees, minutes, seconds and the seconds' fraction (in units of 1/p) of a
// non-negative value in degrees or hours, with the carries made.
struct Sexagesimal {
  long long whole = 0;
  int minutes = 0, seconds = 0, fraction = 0;
};
Sexagesimal SplitSexagesimal(Real value, int precision);

}  // namespace travo::reduce
