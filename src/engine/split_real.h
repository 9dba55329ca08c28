// An 80-bit value kept in memory as two doubles, for the minor bodies'
// whole-step arrays. The x87 unit loads and stores its 80-bit format slowly
// (each a microcoded operation several times the cost of a 64-bit one), and
// the minor bodies' substeps are little else but such loads and stores; the
// two doubles move at the 64-bit cost and give the value back exactly.
//
// hi is the value rounded to double (so a 64-bit copy of a position is hi
// itself) and lo = -(hi - v), the remainder: v has a 64-bit mantissa and
// hi its first 53 bits rounded, so v - hi has at most 11 significant bits
// and both the difference and its double are exact; hi + lo in 80 bits is v
// again. Formed as -(hi - v), lo carries the sign of a zero v (-0 gives -0 +
// -0 = -0), so signed zeros come back too. Exact for zero and for every v
// whose magnitude lies between 2^-1011 and the largest double (lo's last
// bit, 2^-63 of v's binade, no finer than the smallest subnormal); beyond
// the doubles' range hi is infinite and the value comes back as NaN. The
// whole step's values (positions, increments and accelerations in Gm, and
// their weighted sums) lie far inside that range. Requires
// the x87 unit's default 64-bit precision, as all of the state arithmetic does.
#pragma once
#include "core/real.h"

namespace travo::engine {

// v in split form: hi = v rounded to double, lo = the exact remainder.
__attribute__((always_inline)) inline void SplitReal(Real v, double& hi, double& lo) {
  const double h = static_cast<double>(v);
  hi = h;
  lo = static_cast<double>(-(static_cast<Real>(h) - v));
}

// The 80-bit value of a split pair.
__attribute__((always_inline)) inline Real JoinReal(double hi, double lo) {
  return static_cast<Real>(hi) + static_cast<Real>(lo);
}

// Three axes of split values, element i being one body (the minor bodies'
// stage positions Y or increments Delta of one whole-step task). The hi
// arrays are the bodies' 64-bit copies, which the pair sums read.
struct SplitVectors {
  double *xh, *xl, *yh, *yl, *zh, *zl;
};

}  // namespace travo::engine
