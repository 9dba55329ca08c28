// Delta-T = TT - UT. The integration runs in TT; screens show UT = TT - DeltaT
// when a Delta-T mode is on.
#pragma once
#include <string>
#include <string_view>

#include "core/time_origins.h"

namespace travo::timescale {

// How UT is had from TT. kOn is the plain switch value "on" (-1) of the
// ephemeris screen's toggles; it follows the automatic model like kAuto.
enum class DeltaTMode : int {
  kOn = -1,
  kOff = 0,
  kAuto = 1,    // observed table and built-in model
  kFixed = 2,   // the value a
  kCustom = 3,  // the polynomial a + b T + c T^2, T in Julian years from J2000
};

// Session-wide Delta-T choice.
struct DeltaTSettings {
  DeltaTMode mode = DeltaTMode::kOff;
  double a = 0;  // seconds
  double b = 0;  // seconds per year
  double c = 0;  // seconds per year^2
};

// Whether a Delta-T mode is on: the screens then show UT.
inline bool DeltaTOn(const DeltaTSettings& settings) { return settings.mode != DeltaTMode::kOff; }

// Delta-T in days at the epoch (TT, JD2000): 0 when the mode is off, the
// value or polynomial of the fixed and custom modes, else the automatic model.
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
// the nodes (value and rate continuous) up to kDeltaTJoinAfter years before its
// last node, blended smoothly into the built-in model over that stretch, the
// built-in model alone after the table. Before the table: when the table
// reaches back to kDeltaTReconstructionStart (the reconstruction of Stephenson,
// Morrison & Hohenkerk 2016 from -720), that reconstruction's long-term
// parabola joined to the first node in value and rate (BeforeTable in
// delta_t.cpp); a shorter table is blended into the built-in model over its
// first kDeltaTJoinBefore years, with the model alone before it.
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
constexpr double kDeltaTJoinBefore = 40;              // years
constexpr double kDeltaTJoinAfter = 20;               // years
constexpr double kDeltaTReconstructionStart = -720;   // decimal year
constexpr double kDeltaTParabolaJoin = 10;            // years before the first node

// What Auto follows: the table with the long-term parabola (the default), or
// the built-in polynomials alone (DeltaTModelSeconds), which the user chooses
// at start-up (travo --deltat-poly).
enum class DeltaTAutoModel { kReconstruction, kPolynomials };
void SetDeltaTAutoModel(DeltaTAutoModel model);
DeltaTAutoModel CurrentDeltaTAutoModel();

// The automatic mode in seconds at the decimal year y, as described above.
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
