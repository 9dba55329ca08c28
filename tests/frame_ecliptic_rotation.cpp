// The equator <-> ecliptic turn against ERFA's rotation about the x axis, in
// double and in 80-bit, and its inverse.
#include <erfa.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/real.h"
#include "frame/ecliptic_rotation.h"

namespace travo::frame {
namespace {

TEST(EclipticRotation, IsErfaRxByTheObliquity) {
  const double eps0 = 84381.406 / 206264.80624709636;
  for (double eps : {eps0, 0.40909, -0.3, 1.2}) {
    for (const auto& p : {std::array<double, 3>{1, 0, 0}, std::array<double, 3>{0.3, -0.7, 0.65},
                          std::array<double, 3>{-2e3, 5e2, -1e3}}) {
      double r[3][3];
      eraIr(r);
      eraRx(eps, r);
      double want[3];
      double in[3] = {p[0], p[1], p[2]};
      eraRxp(r, in, want);
      double y = p[1], z = p[2];
      EquatorToEcliptic(std::cos(eps), std::sin(eps), y, z);
      const double scale = std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(p[2]);
      EXPECT_NEAR(y, want[1], 1e-15 * scale) << eps;
      EXPECT_NEAR(z, want[2], 1e-15 * scale) << eps;
      // And back, in 80-bit: the state returns to within 80-bit rounding.
      Real ly = p[1], lz = p[2];
      const Real c = cosl(eps), s = sinl(eps);
      EquatorToEcliptic(c, s, ly, lz);
      EclipticToEquator(c, s, ly, lz);
      EXPECT_NEAR(static_cast<double>(ly), p[1], 1e-18 * scale) << eps;
      EXPECT_NEAR(static_cast<double>(lz), p[2], 1e-18 * scale) << eps;
    }
  }
}

}  // namespace
}  // namespace travo::frame
