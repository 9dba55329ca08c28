// Delta-T = TT - UT. The integration runs in TT; screens show UT = TT - DeltaT
// when a Delta-T mode is on.
#pragma once
#include <string>
#include <string_view>

#include "core/time_origins.h"

namespace travo::timescale {

// Session-wide Delta-T choice. mode: 0 off, 1 automatic (observed table and built-in model; the
// ephemeris screen also uses -1 for "on"), 2 fixed value a, 3 custom
// polynomial a + b T + c T^2 with T in Julian years from J2000.
struct DeltaTSettings {
  int mode = 0;
  double a = 0;  // seconds
  double b = 0;  // seconds per year
  double c = 0;  // seconds per year^2
};

// Delta-T in days at the epoch. Callers call it only when the mode is not 0;
// mode 0 and -1 are treated as automatic.
double DeltaT(DaysJ2000Tt epoch, const DeltaTSettings& settings);

// The time shown for an epoch: TT when the mode is 0, else UT = TT - DeltaT
// (local time adds the zone offset of calendar.h).
DaysJ2000 ShownTime(DaysJ2000Tt epoch, const DeltaTSettings& settings);
// The label of that time: "TT" (Delta-T off), "UT" (on), "LT" (horizontal
// coordinates on: the site's zone time).
const char* TimeScaleLabel(const DeltaTSettings& settings, bool horizontal);

// The built-in model alone, in seconds, at the decimal year y.
double DeltaTModelSeconds(double year);

// The table of observed and reconstructed Delta-T ("DELTAT.DAT" in ascDir):
// '#' comment lines, then "year seconds" per line at equally spaced decimal
// years of TT. Once loaded, the automatic mode follows it: a cubic through
// the nodes (value and rate continuous) from kDeltaTJoinBefore years after
// its first node to kDeltaTJoinAfter years before its last, blended smoothly
// into the built-in model over those two stretches (no jump in Delta-T or its
// rate at either end), and the built-in model alone outside the table's span.
// A missing file throws RunError 53, a malformed one RunError 62; the table
// loaded before stays in use then.
void LoadDeltaTTable(const std::string& path);
// Forgets the table: Auto is the built-in model alone again.
void ClearDeltaTTable();
// The span of the loaded table in decimal years (first > last when none).
struct DeltaTTableSpan {
  double first = 1, last = 0;
};
DeltaTTableSpan LoadedDeltaTTableSpan();
constexpr double kDeltaTJoinBefore = 40;  // years
constexpr double kDeltaTJoinAfter = 20;   // years

// The automatic mode in seconds at the decimal year y: the table where it
// applies, joined to the built-in model as described above.
double DeltaTAutoSeconds(double year);

// Value of a typed or stored number of seconds (or coefficient): its leading
// numeric part, 0 when there is none (a non-numeric entry counts as 0).
double DeltaTNumber(std::string_view text);

// "DELTAT.COF": three numbers a, b, c (free format). A missing or unreadable
// file throws RunError 53; missing numbers read as end-of-file (RunError 62).
void ReadDeltaTCoefficients(const std::string& path, DeltaTSettings& settings);
// Writes a, b, c one per line, through a temporary file renamed over the old
// one, so an interrupted write never loses the user's coefficients.
void WriteDeltaTCoefficients(const std::string& path, const DeltaTSettings& settings);

}  // namespace travo::timescale
