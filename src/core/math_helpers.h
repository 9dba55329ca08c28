// Small maths helpers used everywhere, in extended precision.
#pragma once
#include <cmath>

#include "core/real.h"

namespace travo {

constexpr Real kPi = 3.14159265358979323846264338327950288L;
constexpr Real kTwoPi = 2 * kPi;
constexpr Real kHalfPi = kPi / 2;
constexpr Real kDegPerRad = 180 / kPi;
constexpr Real kArcsecPerRad = 648000 / kPi;
// pi as a double (the nearest double, M_PI's value), for double arithmetic
// on output copies, catalogues and pictures.
constexpr double kPiD = static_cast<double>(kPi);
static_assert(kPiD == 3.14159265358979323846, "kPiD is the double nearest pi");

// Arcsine with its argument clamped to [-1, 1] (so round-off never yields NaN).
inline Real ClampedAsin(Real x) { return asinl(x > 1 ? 1 : (x < -1 ? -1 : x)); }
inline Real ClampedAcos(Real x) { return acosl(x > 1 ? 1 : (x < -1 ? -1 : x)); }
// Area sine (inverse hyperbolic sine).
inline Real AreaSine(Real x) { return asinhl(x); }
inline Real HypSine(Real x) { return sinhl(x); }
inline Real HypCosine(Real x) { return coshl(x); }
// Two-argument arctangent, result in (-pi, pi].
inline Real Atan2(Real y, Real x) { return atan2l(y, x); }
// Angle in degrees reduced to [0, 360).
inline Real ReduceDegrees(Real a) {
  Real r = fmodl(a, 360.0L);
  if (r < 0) r += 360.0L;
  if (r >= 360.0L) r -= 360.0L;
  return r;
}

// Scalar product and length of 3-vectors of doubles (output copies, reports).
inline double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double Norm(const double a[3]) { return std::sqrt(Dot(a, a)); }

// The least value of f on [a, b], where f has one minimum, by golden-section
// search: the interval shrinks by 0.618 per evaluation until it is no wider
// than `width`, and its middle is returned. Units are the caller's.
template <class F>
double GoldenSectionMinimum(F&& f, double a, double b, double width) {
  const double k = (std::sqrt(5.0) - 1) / 2;
  double c = b - k * (b - a), d = a + k * (b - a);
  double fc = f(c), fd = f(d);
  while (b - a > width) {
    if (fc < fd) {
      b = d, d = c, fd = fc, c = b - k * (b - a), fc = f(c);
    } else {
      a = c, c = d, fc = fd, d = a + k * (b - a), fd = f(d);
    }
  }
  return 0.5 * (a + b);
}

}  // namespace travo
