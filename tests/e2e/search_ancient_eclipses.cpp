// Ancient solar eclipses through the real program: the DE406 data set, Delta-T
// "Auto" (the 2016 reconstruction, its long-term parabola before -720), a
// Moon-Sun search; each ground path, at the Swiss Ephemeris' instant of
// greatest eclipse, against swe_sol_eclipse_where with the library's own
// Delta-T, and against the central line itself as the library's topocentric
// places have it. This holds the precession, the Earth's rotation (mean solar
// time over the millennia) and Delta-T together.
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "eclipse_paths.h"
#include "travo_run.h"

namespace {

using e2e::TravoRun;
constexpr double kDeg = 180 / 3.14159265358979323846;

using e2e::CentralEclipse;
using e2e::PathSample;

// Julian Day (UT) of 1 January of an astronomical year (Julian calendar
// before 1582, as the program's dates).
double YearStart(int year) { return swe_julday(year, 1, 1, 0, SE_JUL_CAL); }

double GreatCircleKm(double lon1, double lat1, double lon2, double lat2) {
  const double p1 = lat1 / kDeg, p2 = lat2 / kDeg, dl = (lon2 - lon1) / kDeg;
  const double c = std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(dl);
  return 6371.0 * std::acos(std::fmin(1.0, c));
}

// How far (km, across the line of sight at the Moon) the Moon's centre passes
// from the Sun's seen from a point at sea level at jdUT, by the library's
// topocentric apparent places and its own Delta-T: 0 on the true central line.
double TopocentricMissKm(double jdUT, double lon, double lat) {
  swe_set_topo(lon, lat, 0);
  const int32 flags = SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_TOPOCTR;
  double m[6], f[6];
  char err[256];
  const double tt = jdUT + swe_deltat_ex(jdUT, SEFLG_SWIEPH, err);
  swe_calc(tt, SE_MOON, flags, m, err);
  swe_calc(tt, SE_SUN, flags, f, err);
  const double c[3] = {m[1] * f[2] - m[2] * f[1], m[2] * f[0] - m[0] * f[2], m[0] * f[1] - m[1] * f[0]};
  const double sep = std::atan2(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]),
                                m[0] * f[0] + m[1] * f[1] + m[2] * f[2]);
  return sep * std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]) * 149597870.7;
}

// One search from the start of `from` to the start of `to`; the distance of
// every central eclipse's path from the library's point of greatest eclipse.
void CheckWindow(int from, int to, double goalKm) {
  char name[48];
  std::snprintf(name, sizeof name, "ancient-eclipses%d", from);
  TravoRun run = e2e::MakeRun(name, true);
  char keys[256];
  // DE406 at 1 January of `from`, Delta-T Auto (D A), then Y E: Moon-Sun within
  // 1.6 degrees up to 1 January of `to` (UT); Esc ends the listing, N answers
  // the path question.
  std::snprintf(keys, sizeof keys,
                "{Enter}{Enter}3%d.0101{Enter}1{Enter}DAYE1.6{Enter}%d.0101{Enter}{Wait 3000}"
                "{Esc}N{Esc}{Esc}",
                from, to);
  e2e::Start(run, keys);
  ASSERT_EQ(run.status, 0) << run.stderrText;

  const std::vector<CentralEclipse> eclipses = e2e::CentralEclipses(YearStart(from), YearStart(to));
  ASSERT_GE(eclipses.size(), 1u);
  for (size_t n = 0; n < eclipses.size(); ++n) {
    char file[32];
    std::snprintf(file, sizeof file, "SunMo%03zu.OCC", n);
    SCOPED_TRACE(std::string(file) + " from " + std::to_string(from));
    const std::vector<PathSample> path = e2e::ReadPath(run.cwd / file, SE_JUL_CAL);
    ASSERT_GT(path.size(), 20u);
    bool spans = false;
    for (size_t k = 1; k < path.size(); ++k) {
      const PathSample& a = path[k - 1];
      const PathSample& b = path[k];
      if (a.ut > eclipses[n].greatest || b.ut < eclipses[n].greatest || std::fabs(b.lon - a.lon) > 180)
        continue;
      const double f = (eclipses[n].greatest - a.ut) / (b.ut - a.ut);
      const double lon = a.lon + f * (b.lon - a.lon), lat = a.lat + f * (b.lat - a.lat);
      const double km = GreatCircleKm(lon, lat, eclipses[n].lon, eclipses[n].lat);
      // Seen from our point the Moon covers the Sun centrally (by the library's
      // own topocentric places) to within a kilometre at the Moon.
      const double oursMiss = TopocentricMissKm(eclipses[n].greatest, lon, lat);
      const double theirMiss = TopocentricMissKm(eclipses[n].greatest, eclipses[n].lon, eclipses[n].lat);
      EXPECT_LT(oursMiss, 1.0) << "greatest eclipse at JD " << eclipses[n].greatest;
      // Within 3 km of the library's point of greatest eclipse where that point
      // is itself on the central line; on oblique paths the library's point
      // misses its own central line by up to 4.5 km, and then lies up to 5 km
      // from ours.
      EXPECT_LT(km, theirMiss < 1.0 ? goalKm : 2 * goalKm)
          << "greatest eclipse at JD " << eclipses[n].greatest << ", library's own miss " << theirMiss;
      std::printf("  JD %.5f (%s, lat %+.1f): %.2f km from the library's point; central-line miss "
                  "ours %.2f km, the library's %.2f km\n",
                  eclipses[n].greatest, file, eclipses[n].lat, km, oursMiss, theirMiss);
      spans = true;
    }
    EXPECT_TRUE(spans);
  }
}

TEST(SearchAncientEclipses, GreatestEclipseWhereTheSwissEphemerisHasIt) {
  CheckWindow(-585, -583, 3.0);   // the eclipse of 28 May 585 BC among them
  CheckWindow(-763, -761, 3.0);   // 15 June 763 BC, before the reconstruction's table
  CheckWindow(-1999, -1998, 3.0);
}

}  // namespace
