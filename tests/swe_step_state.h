// A Swiss Ephemeris (JPL DE431) body as the search tests build their step
// snapshots from it: geometric, J2000 equatorial, with the acceleration from
// a central difference of the library's velocities.
#pragma once
#include <gtest/gtest.h>
#include <swephexp.h>

namespace swe_step_state {

// Position (Gm), velocity (Gm/day) and acceleration (Gm/day^2) of body; centre
// is SEFLG_BARYCTR, SEFLG_HELCTR or 0 (geocentric).
inline void SweState(double jd, int body, int centre, double p[3], double v[3], double a[3]) {
  constexpr double kAuGm = 149.597870700;
  static char path[] = "/usr/share/libswe/ephe";
  static bool set = false;
  if (!set) swe_set_ephe_path(path), set = true;
  const int flags = SEFLG_SWIEPH | SEFLG_J2000 | SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_TRUEPOS | SEFLG_NOABERR |
                    SEFLG_NOGDEFL | SEFLG_ICRS | SEFLG_SPEED | centre;
  char err[AS_MAXCH];
  double x[6], xm[6], xp[6];
  const double d = 0.01;
  ASSERT_GE(swe_calc(jd, body, flags, x, err), 0) << err;
  ASSERT_GE(swe_calc(jd - d, body, flags, xm, err), 0) << err;
  ASSERT_GE(swe_calc(jd + d, body, flags, xp, err), 0) << err;
  for (int k = 0; k < 3; ++k) {
    p[k] = x[k] * kAuGm;
    v[k] = x[k + 3] * kAuGm;
    a[k] = (xp[k + 3] - xm[k + 3]) / (2 * d) * kAuGm;
  }
}

}  // namespace swe_step_state
