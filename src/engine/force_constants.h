// Built-in constants of the force model for the two families of data sets:
// the DE421 sets (kinds 1, 2) and the DE406-based sets (kinds 3..6).
// Lengths in Gm, times in days; tc in Julian millennia (clamped by the frame).
#pragma once

namespace travo::engine {

// Fixed constants of the model, common to every data set.
constexpr double kSunJ2Factor = 1.453e-07;          // Gm^2, (3/2) J2 R^2 of the Sun
constexpr double kEarthMoonOnlyFactor = 0.0011346028;  // Gm^2, Sun on the Earth-Moon point
constexpr double kMarsdenDistance = 420.07;          // Gm, r0 of the cometary g(r)
constexpr double kMarsdenM = 2.15, kMarsdenN = 5.093, kMarsdenK = 4.6142;
constexpr double kSatelliteJ2Factor = -3.3031434e-07;  // Gm^2, -(15/2) J2 R^2 of the Earth
constexpr double kSatelliteJ3Factor = -1.64307e-12;    // Gm^3, (5/2) J3 R^3
constexpr double kSatelliteJ4Factor = 1.67146e-15;     // Gm^4, -(5/8) J4 R^4
constexpr double kDragScaleHeight = 8e-06;           // Gm, plus 0.16 x altitude
constexpr double kDragScaleSlope = 0.16;
constexpr double kTidalDivisor = 0.040700012;        // constant tidal term -> radial coefficient
constexpr double kSolarMassLossRate = -2.5e-16;      // per day, relative rate of the Sun's GM
constexpr double kMassLossCompensation = 9.13125e-11;  // per millennium (= 2.5e-16 x 365250)

// The constants of one data-set family.
struct DataSetConstants {
  double earthMoonScale;        // e0
  double earthMoonConstant;     // e1, Gm^2
  double earthFigure[3];        // earthFigureFactor: constant, tc^2, tc^4 terms, Gm^2
  double moonFigure[3];         // moonFigureFactor: constant, tc^2, tc^4 terms, Gm^2
  double sunMoonTerm;           // e2, Gm^4
  double tidal[5];              // tidal polynomial c0..c4 in tc, Gm^5
  double defaultTidalAccel;     // arcsec / cy^2
  // Solar-term polynomial c1..c5 in tc for bodies 1..9 (row 0 unused); every other
  // body uses kMassLossCompensation for c1 and 0 for c2..c5. All zero for DE421.
  double solarTerm[10][5];
  bool hasSolarTermTable;
};

// 1, 2 -> the DE421 family; anything else -> the DE406 family.
const DataSetConstants& ConstantsForKind(int dataSetKind);

}  // namespace travo::engine
