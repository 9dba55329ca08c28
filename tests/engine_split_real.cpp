// The split form of 80-bit values (two doubles) that the minor bodies'
// whole step keeps its stage arrays in: every value of the range it is used
// for comes back bit for bit, signed zeros included.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

#include "engine/split_real.h"

using namespace travo;
using namespace travo::engine;

namespace {

// The 80 bits of the x87 format (the rest of a long double's storage is padding).
bool SameBits(Real a, Real b) { return std::memcmp(&a, &b, 10) == 0; }

Real RoundTrip(Real v, double* hiOut = nullptr) {
  double hi = 0, lo = 0;
  SplitReal(v, hi, lo);
  if (hiOut) *hiOut = hi;
  return JoinReal(hi, lo);
}

}  // namespace

TEST(SplitReal, EdgeValuesComeBackBitForBit) {
  const Real one = 1;
  const Real cases[] = {
      0.0L, -0.0L, one, -one,
      nextafterl(one, 2),                     // the last of the 64 mantissa bits set
      nextafterl(one, 0),                     // 63 ones after the point
      1 + ldexpl(1, -53),                     // halfway between two doubles: hi rounds down, to even
      1 + ldexpl(3, -53),                     // halfway again: hi rounds up, to even
      ldexpl(1, 63) - 1,                      // 63 ones: hi rounds up into the next binade
      -(ldexpl(1, 64) - 1) * ldexpl(1, -70),
      449.62719284751003L, -0.0171236481L, 6.02e23L, 1.5e-300L,
      static_cast<Real>(DBL_MAX), static_cast<Real>(DBL_MIN),
      nextafterl(ldexpl(1, -1011), 1),        // lo is the smallest subnormal double
  };
  for (const Real v : cases) {
    double hi = 0;
    const Real back = RoundTrip(v, &hi);
    EXPECT_TRUE(SameBits(back, v)) << static_cast<double>(v);  // -0 included: the sign bit too
    EXPECT_EQ(hi, static_cast<double>(v)) << "hi must be the value's 64-bit copy";
    EXPECT_EQ(std::signbit(hi), std::signbit(v));
  }
}

TEST(SplitReal, RandomValuesOfEveryScaleComeBackBitForBit) {
  // Random 64-bit mantissas at exponents across the doubles' normal range.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> exponent(-1000, 1000);
  int failures = 0;
  for (int k = 0; k < 200000 && failures < 5; ++k) {
    const unsigned long long mantissa = rng() | (1ull << 63);
    Real v = ldexpl(static_cast<Real>(mantissa), exponent(rng) - 63);
    if (k & 1) v = -v;
    if (!SameBits(RoundTrip(v), v)) {
      ++failures;
      ADD_FAILURE() << "mantissa " << mantissa << " at " << static_cast<double>(v);
    }
  }
}

TEST(SplitReal, OutsideTheDocumentedRangeBitsAreLost) {
  // The documented limits: the stage arrays hold positions, increments,
  // accelerations and their sums in Gm, far inside them. Past the doubles'
  // range hi is infinite; below 2^-1011 lo's last bits fall under the
  // smallest subnormal.
  EXPECT_FALSE(std::isfinite(RoundTrip(ldexpl(1, 1100))));
  const Real tiny = nextafterl(ldexpl(1, -1012), 1);
  EXPECT_FALSE(SameBits(RoundTrip(tiny), tiny));
}
