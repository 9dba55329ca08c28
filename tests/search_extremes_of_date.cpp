// Stationary points in the moving frame of date and with aberration, on the
// Swiss Ephemeris (JPL DE431): daily step snapshots of the Earth and Mars
// built from its states, ERFA's rotation J2000 -> true equator of date at
// each step's ends, and the instant the library's apparent
// longitude (or right ascension) speed of date changes sign.
#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "e2e/search_oracle.h"
#include "swe_step_state.h"
#include "search/extremes_detector.h"

namespace travo::search {
namespace {

constexpr double kJd2000 = 2451545.0;
constexpr double kAuGm = 149.597870700;
constexpr int kEarth = 3, kMars = 4;

using swe_step_state::SweState;

void FillEnd(StepEnd& e, double jd) {
  for (int body : {kEarth, kMars}) {
    double p[3], v[3], a[3];
    SweState(jd, body == kEarth ? SE_EARTH : SE_MARS, SEFLG_BARYCTR, p, v, a);
    e.x[body] = p[0], e.y[body] = p[1], e.z[body] = p[2];
    e.vx[body] = v[0], e.vy[body] = v[1], e.vz[body] = v[2];
    e.ax[body] = a[0], e.ay[body] = a[1], e.az[body] = a[2];
  }
}

// ERFA's precession-nutation matrix (IAU 2006/2000A), GCRS -> true equator
// and equinox of date, and the true obliquity.
FrameRotation OfDate(double jd) {
  double m[3][3];
  eraPnm06a(jd, 0, m);
  FrameRotation r;
  r.active = true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][j];
  return r;
}
double TrueObliquity(double jd) {
  double dpsi, deps;
  eraNut06a(jd, 0, &dpsi, &deps);
  return eraObl06(jd, 0) + deps;
}

struct Case {
  const char* what;
  bool ecliptic, aberration;
  int sweFlags;
};

class MarsOfDate : public ::testing::TestWithParam<Case> {};

TEST_P(MarsOfDate, StationaryWhereTheApparentSpeedOfDateChangesSign) {
  const Case& c = GetParam();
  SearchSettings settings;
  settings.extremaOn = true;
  settings.stationaryMode = true;
  settings.selectedBody = kMars;
  ExtremesInputs in;
  in.observer.centre = kEarth;
  in.lightTime = true;
  in.aberration = c.aberration;
  in.lightSpeed = 173.144632674 * kAuGm;
  in.ecliptic = c.ecliptic;
  SearchRunFlags flags;
  flags.Reset(kMars);
  StepSnapshot snap;
  snap.Allocate(kMars);
  snap.bodyCount = kMars;
  snap.step = 1;
  std::vector<double> found;
  FillEnd(snap.end, 2459080.5);
  for (double jd = 2459081.5; jd <= 2459190.5; jd += 1) {
    std::swap(snap.start, snap.end);
    FillEnd(snap.end, jd);
    snap.stepEnd = jd - kJd2000;
    in.rotationAt = [jd](double x, double m[3][3], double dm[3][3]) {
      const double t = jd - 1 + x, d = 0.01;
      const FrameRotation r0 = OfDate(t), rm = OfDate(t - d), rp = OfDate(t + d);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = r0.m[i][j], dm[i][j] = (rp.m[i][j] - rm.m[i][j]) / (2 * d);
    };
    in.obliquity = TrueObliquity(jd - 0.5);
    DetectExtremes(settings, snap, in, flags, [&](const ExtremesFound& f) { found.push_back(f.event.time - 0.5); });
  }
  ASSERT_EQ(found.size(), 2u);
  for (double t : found) {
    auto speed = [&](double jd) {
      double x[6];
      char err[AS_MAXCH];
      swe_calc(jd, SE_MARS, SEFLG_SWIEPH | SEFLG_SPEED | SEFLG_NOGDEFL | c.sweFlags, x, err);
      return x[3];
    };
    const double want = oracle::Root(speed, t + kJd2000 - 1, t + kJd2000 + 1);
    std::printf("%s: %+.1f s\n", c.what, (t + kJd2000 - want) * 86400);
    EXPECT_LT(std::fabs(t + kJd2000 - want) * 86400, 10) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Of2020, MarsOfDate,
    ::testing::Values(Case{"ecliptic of date", true, true, 0}, Case{"equator of date", false, true, SEFLG_EQUATORIAL},
                      Case{"ecliptic of date, no aberration", true, false, SEFLG_NOABERR}));

}  // namespace
}  // namespace travo::search
