// Nutation: the 63-term truncation of the IAU 1980 series and the single
// 18.6-year term.
#include <cmath>

#include "core/math_helpers.h"
#include "frame/epoch_frame.h"

namespace travo::frame {

namespace {

// One term: multipliers of D, M, M', F, Omega; longitude A + B T and
// obliquity C + D T, in units of 0.0001".
struct NutationTerm {
  signed char d, m, mp, f, om;
  double a, b, c, dd;
};

// The 1980 IAU series truncated to its 63 largest terms in longitude, in the
// customary order (by decreasing amplitude).
constexpr NutationTerm kTerms[63] = {
    {0, 0, 0, 0, 1, -171996, -174.2, 92025, 8.9},
    {-2, 0, 0, 2, 2, -13187, -1.6, 5736, -3.1},
    {0, 0, 0, 2, 2, -2274, -0.2, 977, -0.5},
    {0, 0, 0, 0, 2, 2062, 0.2, -895, 0.5},
    {0, 1, 0, 0, 0, 1426, -3.4, 54, -0.1},
    {0, 0, 1, 0, 0, 712, 0.1, -7, 0},
    {-2, 1, 0, 2, 2, -517, 1.2, 224, -0.6},
    {0, 0, 0, 2, 1, -386, -0.4, 200, 0},
    {0, 0, 1, 2, 2, -301, 0, 129, -0.1},
    {-2, -1, 0, 2, 2, 217, -0.5, -95, 0.3},
    {-2, 0, 1, 0, 0, -158, 0, 0, 0},
    {-2, 0, 0, 2, 1, 129, 0.1, -70, 0},
    {0, 0, -1, 2, 2, 123, 0, -53, 0},
    {2, 0, 0, 0, 0, 63, 0, 0, 0},
    {0, 0, 1, 0, 1, 63, 0.1, -33, 0},
    {2, 0, -1, 2, 2, -59, 0, 26, 0},
    {0, 0, -1, 0, 1, -58, -0.1, 32, 0},
    {0, 0, 1, 2, 1, -51, 0, 27, 0},
    {-2, 0, 2, 0, 0, 48, 0, 0, 0},
    {0, 0, -2, 2, 1, 46, 0, -24, 0},
    {2, 0, 0, 2, 2, -38, 0, 16, 0},
    {0, 0, 2, 2, 2, -31, 0, 13, 0},
    {0, 0, 2, 0, 0, 29, 0, 0, 0},
    {-2, 0, 1, 2, 2, 29, 0, -12, 0},
    {0, 0, 0, 2, 0, 26, 0, 0, 0},
    {-2, 0, 0, 2, 0, -22, 0, 0, 0},
    {0, 0, -1, 2, 1, 21, 0, -10, 0},
    {0, 2, 0, 0, 0, 17, -0.1, 0, 0},
    {2, 0, -1, 0, 1, 16, 0, -8, 0},
    {-2, 2, 0, 2, 2, -16, 0.1, 7, 0},
    {0, 1, 0, 0, 1, -15, 0, 9, 0},
    {-2, 0, 1, 0, 1, -13, 0, 7, 0},
    {0, -1, 0, 0, 1, -12, 0, 6, 0},
    {0, 0, 2, -2, 0, 11, 0, 0, 0},
    {2, 0, -1, 2, 1, -10, 0, 5, 0},
    {2, 0, 1, 2, 2, -8, 0, 3, 0},
    {0, 1, 0, 2, 2, 7, 0, -3, 0},
    {-2, 1, 1, 0, 0, -7, 0, 0, 0},
    {0, -1, 0, 2, 2, -7, 0, 3, 0},
    {2, 0, 0, 2, 1, -7, 0, 3, 0},
    {2, 0, 1, 0, 0, 6, 0, 0, 0},
    {-2, 0, 2, 2, 2, 6, 0, -3, 0},
    {-2, 0, 1, 2, 1, 6, 0, -3, 0},
    {2, 0, -2, 0, 1, -6, 0, 3, 0},
    {2, 0, 0, 0, 1, -6, 0, 3, 0},
    {0, -1, 1, 0, 0, 5, 0, 0, 0},
    {-2, -1, 0, 2, 1, -5, 0, 3, 0},
    {-2, 0, 0, 0, 1, -5, 0, 3, 0},
    {0, 0, 2, 2, 1, -5, 0, 3, 0},
    {-2, 0, 2, 0, 1, 4, 0, 0, 0},
    {-2, 1, 0, 2, 1, 4, 0, 0, 0},
    {0, 0, 1, -2, 0, 4, 0, 0, 0},
    {-1, 0, 1, 0, 0, -4, 0, 0, 0},
    {-2, 1, 0, 0, 0, -4, 0, 0, 0},
    {1, 0, 0, 0, 0, -4, 0, 0, 0},
    {0, 0, 1, 2, 0, 3, 0, 0, 0},
    {0, 0, -2, 2, 2, -3, 0, 0, 0},
    {-1, -1, 1, 0, 0, -3, 0, 0, 0},
    {0, 1, 1, 0, 0, -3, 0, 0, 0},
    {0, -1, 1, 2, 2, -3, 0, 0, 0},
    {2, -1, -1, 2, 2, -3, 0, 0, 0},
    {0, 0, 3, 2, 2, -3, 0, 0, 0},
    {2, -1, 0, 2, 2, -3, 0, 0, 0},
};

constexpr Real kRadPerDeg = kPi / 180;
// 0.0001" in radians.
constexpr Real kRadPerUnit = kRadPerDeg / 36000000;

}  // namespace

void ComputeNutation(DaysJ2000Tt epoch, double& dpsi, double& deps) {
  const Real t = static_cast<Real>(epoch) / 36525;
  const Real t2 = t * t, t3 = t2 * t;
  // Fundamental arguments (degrees): mean elongation of the Moon, mean
  // anomalies of the Sun and the Moon, Moon's argument of latitude, longitude
  // of the Moon's ascending node. Each is taken modulo one turn in 80-bit
  // (the same angles) so that the combined arguments stay small.
  auto turn = [](Real degrees) { return fmodl(degrees, 360.0L) * kRadPerDeg; };
  const Real d = turn(297.85036L + 445267.11148L * t - 0.0019142L * t2 + t3 / 189474);
  const Real m = turn(357.52772L + 35999.05034L * t - 0.0001603L * t2 - t3 / 300000);
  const Real mp = turn(134.96298L + 477198.867398L * t + 0.0086972L * t2 + t3 / 56250);
  const Real f = turn(93.27191L + 483202.017538L * t - 0.0036825L * t2 + t3 / 327270);
  const Real om = turn(125.04452L - 1934.136261L * t + 0.0020708L * t2 + t3 / 450000);

  Real sumPsi = 0, sumEps = 0;
  for (const NutationTerm& k : kTerms) {
    // The argument is formed in 80-bit; its sine and cosine in double are
    // ample for terms of at most 17" (and much faster than the 80-bit ones).
    const double arg = static_cast<double>(k.d * d + k.m * m + k.mp * mp + k.f * f + k.om * om);
    sumPsi += (k.a + k.b * t) * std::sin(arg);
    if (k.c != 0 || k.dd != 0) sumEps += (k.c + k.dd * t) * std::cos(arg);
  }
  dpsi = static_cast<double>(sumPsi * kRadPerUnit);
  deps = static_cast<double>(sumEps * kRadPerUnit);
}

void ComputeSimpleNutation(DaysJ2000Tt epoch, double& dpsi, double& deps) {
  const Real t = static_cast<Real>(epoch) / 36525;
  const Real om =
      (125.0445222L + t * (-1934.1362608L + t * (0.00207833L + t * 2.22e-6L))) * kRadPerDeg;
  constexpr Real kRadPerArcsec = kPi / 648000;
  Real s = 0, c = 0;
  sincosl(om, &s, &c);
  dpsi = static_cast<double>(-17.2L * kRadPerArcsec * s);
  deps = static_cast<double>(9.2L * kRadPerArcsec * c);
}

}  // namespace travo::frame
