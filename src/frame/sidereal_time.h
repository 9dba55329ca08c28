// Sidereal time: the angle of the Earth's rotation that turns the equator and
// equinox of date into Earth-fixed longitudes.
#pragma once
#include "core/real.h"

namespace travo::frame {

// The Earth's rotation against the mean equinox, rad/day of UT: 2 pi x
// 1.002737909350795, the rate of the 1982 mean sidereal time. kSiderealRate
// holds it to 13 digits for the hour angles of rise, transit and set;
// kEarthRotationRate (and its square) to 8 for the observer's motion on the
// rotating Earth and the ground speed of a shadow, where the digits beyond
// move a velocity by less than 1e-8 of itself. Both keep the values the
// places and times have always been computed with.
inline constexpr double kSiderealRate = 6.300388098985;
inline constexpr Real kEarthRotationRate = 6.3003881L;
inline constexpr Real kEarthRotationRateSquared = 39.69489021L;

// SiderealTime: Greenwich mean sidereal time plus a longitude.
//
// Given:
//   ut             double  days of UT from J2000 (JD 2451545.0 UT)
//   eastLongitude  double  radians, east positive (0 for Greenwich)
//   deltaT         double  TT - UT at ut, days (0: TT taken to be UT)
// Returned:
//                  Real    mean sidereal time + eastLongitude, radians, [0, 2 pi)
// Notes:
//   1. Within 1850-2050 the IAU 1982 expression of UT alone (as eraGmst82).
//   2. Before 1800 and after 2100 mean solar time: the hour angle of the mean
//      Sun plus its mean longitude of date at TT = ut + deltaT, precessed with
//      the long-term model of frame/epoch_frame.h; a 50-year blend between,
//      each side moved to meet the 1982 expression at its edge. Beyond +-200
//      millennia the 1982 expression again.
//   3. Mean time: the equation of the equinoxes (EpochFrame::eqEquinoxes) is
//      the caller's to add for the apparent sidereal time.
Real SiderealTime(double ut, double eastLongitude, double deltaT = 0);

// GreenwichApparentSiderealTime: the Greenwich sidereal time of the true
// equinox, in double precision.
//
// Given:
//   ut                   double  days of UT from J2000
//   equationOfEquinoxes  double  radians (EpochFrame::eqEquinoxes; 0: mean time)
//   deltaT               double  TT - UT at ut, days (as SiderealTime)
// Returned:
//                        double  radians, [0, 2 pi)
// Notes:
//   1. SiderealTime(ut, 0, deltaT) rounded to double, plus the equation of
//      the equinoxes, reduced to one turn.
double GreenwichApparentSiderealTime(double ut, double equationOfEquinoxes, double deltaT = 0);

}  // namespace travo::frame
