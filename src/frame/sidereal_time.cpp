#include "frame/sidereal_time.h"

#include <algorithm>
#include <cmath>

#include "core/math_helpers.h"
#include "frame/epoch_frame.h"

namespace travo::frame {

namespace {

// Greenwich mean sidereal time of the IAU 1982 expression, degrees, d in days of UT from J2000.
Real Gmst1982Degrees(Real d) {
  return 280.46061837L + 360.98564736629L * d + 2.907879e-13L * d * d - 5.3016e-22L * d * d * d;
}

// Greenwich mean sidereal time as mean solar time defines it: the hour angle
// of the fictitious mean Sun, 12 h + UT, plus its right ascension, which is
// the Sun's mean longitude of date (aberration included) at the instant tt:
// the Sun moves in dynamical time. The 1982 expression takes the mean Sun at
// the UT instant instead, which is the same while Delta-T is a minute but
// 0.9856 deg/day x Delta-T off when Delta-T is hours (69 s of time at -1000).
// Degrees; ut and tt in days from J2000.
Real MeanSolarTimeGmstDegrees(double ut, double tt) {
  const Real t = static_cast<Real>(tt) / 365250;  // Julian millennia of TT
  // Mean longitude of the Earth-Moon barycentre on the J2000 ecliptic
  // (Simon et al. 1994), turned to the geocentric Sun, less the aberration.
  const Real lJ2000 = (100.0L + 27.0L / 60 + 59.22059L / 3600 + 180 - 20.49552L / 3600) * kPi / 180 +
                      (1295977422.83429L * t - 2.04411L * t * t - 0.00523L * t * t * t) * kPi / 648000;
  // Its longitude on the ecliptic of date: through the node Pi_A of that
  // ecliptic, tilted by pi_A, to the equinox of date (theta = Pi_A + p_A).
  const PrecessionAngles a = LongTermPrecessionAngles(t);
  const Real u = lJ2000 - a.bigPiA;
  const Real lDate = a.bigPiA + a.pA + atan2l(sinl(u) * cosl(a.piA), cosl(u));
  const Real dayFraction = static_cast<Real>(ut) - floorl(static_cast<Real>(ut));
  return lDate * 180 / kPi + 360 * dayFraction;
}

// The 1982 expression within 1850-2050, the mean solar time outside 1800-2100
// (and within the long-term precession's +-200 millennia), blended between.
// The mean solar time is moved to meet the 1982 expression at 1850 (for the
// past) and at 2050 (for the future), where the constants of the two theories
// leave them a few arcseconds apart.
constexpr double kModernFrom = -150 * 365.25, kModernTo = 50 * 365.25, kBlendDays = 50 * 365.25;

Real Wrap180(Real degrees) {
  Real d = fmodl(degrees, 360);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

Real LongTermOffset(double edge) {
  return Wrap180(Gmst1982Degrees(edge) - MeanSolarTimeGmstDegrees(edge, edge));
}

}  // namespace

Real SiderealTime(double ut, double eastLongitude, double deltaT) {
  Real degrees = Gmst1982Degrees(ut);
  if ((ut < kModernFrom || ut > kModernTo) && std::fabs(ut) < 200 * 365250.0) {
    static const Real pastOffset = LongTermOffset(kModernFrom);
    static const Real futureOffset = LongTermOffset(kModernTo);
    const bool past = ut < kModernFrom;
    const Real longTerm =
        MeanSolarTimeGmstDegrees(ut, ut + deltaT) + (past ? pastOffset : futureOffset);
    const double away = past ? kModernFrom - ut : ut - kModernTo;
    const Real x = std::min(away / kBlendDays, 1.0);
    const Real w = x * x * (3 - 2 * x);  // 0 at the window's edge, 1 from 50 years out
    degrees += w * Wrap180(longTerm - degrees);
  }
  const Real a = degrees * kPi / 180 + eastLongitude;
  Real r = a - kTwoPi * floorl(a / kTwoPi);
  if (r >= kTwoPi) r -= kTwoPi;
  if (r < 0) r += kTwoPi;
  return r;
}

double GreenwichApparentSiderealTime(double ut, double equationOfEquinoxes, double deltaT) {
  constexpr double kTwoPiD = 2 * kPiD;
  double g = static_cast<double>(SiderealTime(ut, 0, deltaT)) + equationOfEquinoxes;
  g = std::fmod(g, kTwoPiD);
  if (g < 0) g += kTwoPiD;
  return g;
}

}  // namespace travo::frame
