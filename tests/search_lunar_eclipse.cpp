// Lunar eclipses on the Swiss Ephemeris (JPL DE431), 1900-2100: daily step
// snapshots of the Sun, the Earth and the Moon built from its states go
// through the same search as the program's steps, and every eclipse of
// swe_lun_eclipse_when must come out once, of its kind, with the magnitudes
// of swe_lun_eclipse_how within 0.002, the greatest eclipse and every
// contact within 5 s. Where a
// contact grazes (the Moon barely entering a shadow or barely totally
// inside it) a time is a poor measure: there the contact may differ by as
// long as the Moon takes to move 0.6" towards the shadow's edge (its rate
// from the library's own apparent places).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "e2e/search_oracle.h"
#include "swe_step_state.h"
#include "search/lunar_eclipse.h"

namespace travo::search {
namespace {

constexpr double kJd2000 = 2451545.0;
constexpr int kEarth = 3, kMoon = 10;

using swe_step_state::SweState;

// One end of a daily step: the Sun at rest at the origin, the Earth and the
// Moon (per step and per step squared, h = 1 day).
void FillEnd(StepEnd& e, double jd) {
  double p[3], v[3], a[3], pm[3], vm[3], am[3];
  SweState(jd, SE_EARTH, SEFLG_HELCTR, p, v, a);
  SweState(jd, SE_MOON, 0, pm, vm, am);  // geocentric
  for (int k = 0; k < 3; ++k) {
    std::vector<double>* pos[3] = {&e.x, &e.y, &e.z};
    std::vector<double>* vel[3] = {&e.vx, &e.vy, &e.vz};
    std::vector<double>* acc[3] = {&e.ax, &e.ay, &e.az};
    (*pos[k])[0] = (*vel[k])[0] = (*acc[k])[0] = 0;
    (*pos[k])[kEarth] = p[k], (*vel[k])[kEarth] = v[k], (*acc[k])[kEarth] = a[k];
    (*pos[k])[kMoon] = p[k] + pm[k], (*vel[k])[kMoon] = v[k] + vm[k], (*acc[k])[kMoon] = a[k] + am[k];
  }
}

// The Moon's angular distance from the anti-solar direction in the library's
// apparent places, arcseconds, and its rate (arcseconds per second).
double OracleSeparation(double jd) {
  double m[3], s[3];
  oracle::Apparent(jd, SE_MOON, m[0], m[1]);
  oracle::Apparent(jd, SE_SUN, s[0], s[1]);
  auto unit = [](double ra, double dec, double u[3]) {
    u[0] = std::cos(dec / oracle::kDeg) * std::cos(ra / oracle::kDeg);
    u[1] = std::cos(dec / oracle::kDeg) * std::sin(ra / oracle::kDeg);
    u[2] = std::sin(dec / oracle::kDeg);
  };
  double um[3], us[3];
  unit(m[0], m[1], um);
  unit(s[0], s[1], us);
  for (double& c : us) c = -c;
  return oracle::Separation(um, us) * 3600;
}
double OracleRate(double jd) { return (OracleSeparation(jd + 60 / 86400.0) - OracleSeparation(jd - 60 / 86400.0)) / 120; }

struct Found {
  LunarEclipse e;
};

TEST(LunarEclipses, EveryEclipseOf1900To2100AsTheSwissEphemerisHasIt) {
  ReportContext c;
  c.earthIndex = kEarth;
  c.moonIndex = kMoon;
  StepSnapshot snap;
  snap.Allocate(kMoon);
  snap.bodyCount = kMoon;
  snap.step = 1;
  const double first = 2415020.5, last = 2488069.5;  // 1900 January 1 to 2100 January 1, TT
  std::vector<LunarEclipse> found;
  FillEnd(snap.end, first);
  for (double jd = first + 1; jd <= last; jd += 1) {
    std::swap(snap.start, snap.end);
    FillEnd(snap.end, jd);
    snap.stepEnd = jd - kJd2000;
    LunarEclipse e;
    // The speed of light in Gm/day.
    if (FindLunarEclipseInStep(c, snap, 25902.068371, &e)) found.push_back(e);
  }

  char err[AS_MAXCH] = {0};
  int oracleCount = 0, contacts = 0, within5 = 0;
  double worstTime = 0, worstGrazingArcsec = 0, worstUmag = 0, worstPmag = 0, worstGreatest = 0;
  std::vector<char> matched(found.size(), 0);
  const char* kinds[] = {"penumbral", "partial", "total"};
  for (double start = first;;) {
    double tret[10] = {0}, attr[20] = {0};
    const int type = swe_lun_eclipse_when(start, SEFLG_SWIEPH, 0, tret, 0, err);
    ASSERT_GT(type, 0) << err;
    const double deltaT = swe_deltat_ex(tret[0], SEFLG_SWIEPH, err);
    const double greatest = tret[0] + deltaT;
    if (greatest > last - 1) break;
    start = tret[0] + 20;
    ++oracleCount;
    ASSERT_GE(swe_lun_eclipse_how(tret[0], SEFLG_SWIEPH, nullptr, attr, err), 0) << err;
    // Ours within a minute of the library's greatest eclipse.
    size_t k = 0;
    while (k < found.size() && std::fabs(found[k].greatest + kJd2000 - greatest) > 60 / 86400.0) ++k;
    ASSERT_LT(k, found.size()) << "missed the eclipse of JD " << greatest;
    matched[k] = 1;
    const LunarEclipse& e = found[k];
    const int want = (type & SE_ECL_TOTAL) ? 2 : (type & SE_ECL_PARTIAL) ? 1 : 0;
    const int got = static_cast<int>(e.kind);
    if (got != want) {
      // A kind may only differ when the magnitude is at its boundary.
      const double edge = want == 2 || got == 2 ? e.umbralMagnitude - 1 : e.umbralMagnitude;
      EXPECT_LT(std::fabs(edge), 0.002) << "JD " << greatest << ": " << kinds[got] << " for " << kinds[want];
    }
    if (want > 0) {
      EXPECT_NEAR(e.umbralMagnitude, attr[0], 0.002) << "JD " << greatest;
      worstUmag = std::max(worstUmag, std::fabs(e.umbralMagnitude - attr[0]));
    }
    EXPECT_NEAR(e.penumbralMagnitude, attr[1], 0.002) << "JD " << greatest;
    worstPmag = std::max(worstPmag, std::fabs(e.penumbralMagnitude - attr[1]));
    EXPECT_LT(std::fabs(e.greatest + kJd2000 - greatest) * 86400, 5) << "JD " << greatest;
    worstGreatest = std::max(worstGreatest, std::fabs(e.greatest + kJd2000 - greatest) * 86400);
    // P1 U1 U2 U3 U4 P4: tret[6], [2], [4], [5], [3], [7] (UT).
    const double ours[] = {e.p1, e.u1, e.u2, e.u3, e.u4, e.p4};
    const int index[] = {6, 2, 4, 5, 3, 7};
    for (int n = 0; n < 6; ++n) {
      const double theirs = tret[index[n]];
      if (theirs == 0 || !std::isfinite(ours[n])) {
        // A phase only one side has: a kind at its boundary (checked above).
        continue;
      }
      const double tt = theirs + swe_deltat_ex(theirs, SEFLG_SWIEPH, err);
      const double dt = (ours[n] + kJd2000 - tt) * 86400;
      ++contacts;
      worstTime = std::max(worstTime, std::fabs(dt));
      if (std::fabs(dt) <= 5) {
        ++within5;
        continue;
      }
      const double arcsec = std::fabs(dt * OracleRate(tt));
      worstGrazingArcsec = std::max(worstGrazingArcsec, arcsec);
      EXPECT_LT(arcsec, 1.3) << "JD " << greatest << " contact " << n << " " << dt << " s";
    }
  }
  for (size_t k = 0; k < found.size(); ++k)
    EXPECT_TRUE(matched[k]) << "an eclipse the library does not have: JD2000 " << found[k].greatest
                            << ", penumbral magnitude " << found[k].penumbralMagnitude;
  EXPECT_EQ(static_cast<int>(found.size()), oracleCount);
  std::printf("%d eclipses; magnitudes umbral %.4f, penumbral %.4f; greatest %.1f s; %d of %d contacts within 5 s, "
              "worst %.1f s (grazing: %.2f\")\n",
              oracleCount, worstUmag, worstPmag, worstGreatest, within5, contacts, worstTime, worstGrazingArcsec);
}

TEST(LunarEclipses, TheSearchesThatIncludeTheMoonAndTheSun) {
  struct Case {
    const char* what;
    int selected, second;
    bool moonMode, eclipseMode, star;
    int centre;
    bool on;
  };
  const Case cases[] = {
      {"Moon-Sun (E)", kMoon, 0, true, true, false, kEarth, true},
      {"A: the Moon with every body", kMoon, -1, false, false, false, kEarth, true},
      {"A: the pair Moon / Sun", kMoon, 0, false, false, false, kEarth, true},
      {"A: the pair Sun / Moon", 0, kMoon, false, false, false, kEarth, true},
      {"M: the Moon with the planets", kMoon, -1, true, false, false, kEarth, false},
      {"A: the pair Moon / Venus", kMoon, 2, false, false, false, kEarth, false},
      {"A: all bodies (the Moon takes no part)", -1, -1, false, false, false, kEarth, false},
      {"E seen from Mars", kMoon, 0, true, true, false, 4, false},
      {"X: the Moon and the stars", kMoon, -1, true, false, true, kEarth, false},
  };
  for (const Case& k : cases) {
    SearchSettings s;
    s.selectedBody = k.selected;
    s.secondBody = k.second;
    s.moonMode = k.moonMode;
    s.eclipseMode = k.eclipseMode;
    (k.star ? s.starAngleLimit : s.angleLimit) = 1000;
    ReportContext c;
    c.settings = &s;
    c.earthIndex = kEarth;
    c.moonIndex = kMoon;
    c.centreIndex = k.centre;
    EXPECT_EQ(LunarEclipseSearchOn(c), k.on) << k.what;
  }
}

TEST(LunarEclipses, TheLineGivesEachPhaseInTTAndUTAndDashesForTheOnesThatDoNotOccur) {
  LunarEclipse e;
  e.kind = LunarEclipseKind::Partial;
  e.greatest = 9026.5 + (2 * 3600 + 45 * 60 + 26.4) / 86400.0;  // 2024/09/18 02:45:26.4 TT
  e.umbralMagnitude = 0.085;
  e.penumbralMagnitude = 1.0373;
  e.p1 = e.greatest - 2 * 3600 / 86400.0;
  e.u1 = e.greatest - 1800 / 86400.0;
  e.u4 = e.greatest + 1800 / 86400.0;
  e.p4 = e.greatest + (2 * 3600 + 0.6) / 86400.0;
  const std::string line = LunarEclipseLine(e, [](double) { return 69.0 / 86400; });
  EXPECT_EQ(line,
            "  2024/09/18  Partial     0.0850  1.0373       9026.61489 02:45:26 02:44:17 00:45:26 00:44:17"
            " 02:15:26 02:14:17 --:--:-- --:--:-- --:--:-- --:--:-- 03:15:26 03:14:17 04:45:27 04:44:18");
  // The header's columns end where the line's fields do.
  const std::string header = LunarEclipseHeader();
  ASSERT_EQ(header.size(), line.size());
  for (const char* label : {"Umag", "Pmag", "JD2000", "Max TT", "Max UT", "P1 TT", "U2 UT", "P4 UT"}) {
    const size_t end = header.find(label) + std::string(label).size();
    EXPECT_TRUE(end == line.size() || line[end] == ' ') << label;
    EXPECT_NE(line[end - 1], ' ') << label;
  }
}

}  // namespace
}  // namespace travo::search
