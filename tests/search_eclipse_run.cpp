// A Moon-Sun search over eight years on the Swiss Ephemeris' Sun, Earth and
// Moon: the angular detector's events, the report writer and the path
// tracing together. The oracle is the Swiss Ephemeris' own list of solar
// eclipses (swe_sol_eclipse_when_glob) and central lines
// (swe_sol_eclipse_where): one ECLIPSES.DAT line per solar eclipse, one path
// file per central eclipse, numbered in time order, whose central line
// passes where the library puts it.
#include <gtest/gtest.h>
#include <swephexp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_files.h"
#include "search/angular_detector.h"
#include "search/eclipse.h"
#include "search/reports.h"

namespace travo::search {
namespace {

constexpr double kAU = 149.5978707;  // Gm
constexpr double kJ2000 = 2451545.0;
constexpr double kDeg = 180 / 3.14159265358979323846;
constexpr int kEarth = 3, kMoon = 10;

struct Ephemeris {
  Ephemeris() {
    char path[] = "/usr/share/libswe/ephe";
    swe_set_ephe_path(path);
  }
  ~Ephemeris() { swe_close(); }
  // Heliocentric (the Moon geocentric) position and velocity on the true
  // equator of date, Gm and Gm/day, at a TT Julian Day.
  void State(int planet, double jd, double p[3], double v[3]) const {
    int32 flags = SEFLG_SWIEPH | SEFLG_XYZ | SEFLG_EQUATORIAL | SEFLG_TRUEPOS | SEFLG_NOABERR | SEFLG_NOGDEFL |
                  SEFLG_SPEED;
    if (planet != SE_MOON) flags |= SEFLG_HELCTR;
    double xx[6];
    char err[256];
    const int32 r = swe_calc(jd, planet, flags, xx, err);
    ASSERT_TRUE(r >= 0 && (r & SEFLG_SWIEPH)) << err;
    for (int k = 0; k < 3; ++k) p[k] = xx[k] * kAU, v[k] = xx[k + 3] * kAU;
  }
  // Sun-relative state of our body slot (0 Sun, 3 Earth, 10 Moon).
  void Slot(int slot, double jd, double p[3], double v[3]) const {
    p[0] = p[1] = p[2] = v[0] = v[1] = v[2] = 0;
    if (slot == 0) return;
    State(SE_EARTH, jd, p, v);
    if (slot == kMoon) {
      double m[3], w[3];
      State(SE_MOON, jd, m, w);
      for (int k = 0; k < 3; ++k) p[k] += m[k], v[k] += w[k];
    }
  }
};

// Geocentric position (Gm) with light time, no aberration, true equator of date.
void LightTimePosition(const Ephemeris&, int planet, double tt, double p[3]) {
  double xx[6];
  char err[256];
  swe_calc(tt, planet, SEFLG_SWIEPH | SEFLG_XYZ | SEFLG_EQUATORIAL | SEFLG_NOABERR | SEFLG_NOGDEFL, xx, err);
  for (int k = 0; k < 3; ++k) p[k] = xx[k] * kAU;
}

void FillEnd(const Ephemeris& eph, double jd, double h, StepEnd& e) {
  for (int slot : {0, kEarth, kMoon}) {
    double p[3], v[3], vm[3], vp[3], q[3];
    eph.Slot(slot, jd, p, v);
    eph.Slot(slot, jd - 0.01, q, vm);
    eph.Slot(slot, jd + 0.01, q, vp);
    e.x[slot] = p[0], e.y[slot] = p[1], e.z[slot] = p[2];
    e.vx[slot] = v[0] * h, e.vy[slot] = v[1] * h, e.vz[slot] = v[2] * h;
    e.ax[slot] = (vp[0] - vm[0]) / 0.02 * h * h;
    e.ay[slot] = (vp[1] - vm[1]) / 0.02 * h * h;
    e.az[slot] = (vp[2] - vm[2]) / 0.02 * h * h;
  }
}

std::vector<std::string> ReadLines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(MoonSunSearch, EightYearsWriteOnePathFilePerCentralEclipse) {
  Ephemeris eph;
  scratch::TempDir dir("eclipse-run");
  SearchSettings settings;
  settings.angleLimit = 1600;  // 1.6 degrees: beyond the widest partial eclipse (about 1.55)
  settings.selectedBody = kMoon;
  settings.secondBody = 0;
  settings.moonMode = true;
  settings.eclipseMode = true;
  const SearchLimits limits = ComputeSearchLimits(settings);

  std::vector<BodyIdentity> ids(11);
  for (int k = 0; k <= 10; ++k) ids[k].catalogueNumber = k, ids[k].name = "Body" + std::to_string(k);
  ids[0].name = "Sun", ids[0].radius = 0.696;
  ids[kEarth].name = "Earth", ids[kEarth].radius = kEarthEquatorialRadius;
  ids[kMoon].name = "Moon", ids[kMoon].radius = 0.0017374;
  ReportContext report;
  report.dir = dir.str();
  report.settings = &settings;
  report.bodies = &ids;
  report.bodyCount = 10;
  report.earthIndex = kEarth;
  report.moonIndex = kMoon;
  report.centreIndex = kEarth;
  StartReports(report);

  StepSnapshot snap;
  snap.Allocate(10);
  snap.bodyCount = 10;
  CandidateList candidates(4);
  candidates.Add(kMoon, 0);
  SearchRunFlags flags;
  flags.Reset(10);
  AngularInputs in;
  in.observer.centre = kEarth;
  in.lightTime = true;
  in.lightSpeed = 25902.06837;
  PathFileState paths;
  paths.StartRun();

  const double start = swe_julday(2017, 1, 1, 0, SE_GREG_CAL), end = swe_julday(2025, 1, 1, 0, SE_GREG_CAL);
  int eclipseEvents = 0;
  for (double jd = start + 1; jd <= end; jd += 1) {
    snap.stepEnd = jd - kJ2000;
    snap.step = 1;
    FillEnd(eph, jd - 1, 1, snap.start);
    FillEnd(eph, jd, 1, snap.end);
    snap.CopyPositionsToSingle();
    DetectAngularEvents(settings, limits, snap, candidates, in, flags, [&](const AngularFound& found) {
      std::string line, summary;
      ASSERT_TRUE(WriteContact(report, found.event, &line, &summary));
      if (!WantsPath(report, found.event)) return;
      ++eclipseEvents;
      double xx[6];
      char err[256];
      swe_calc(found.event.time - 0.5 + kJ2000, SE_ECL_NUT, 0, xx, err);
      PathInputs pin;
      pin.report = &report;
      pin.position = SnapshotPositions(snap, kEarth, true, in.lightSpeed);
      pin.deltaTDays = [](double tt) { return swe_deltat_ex(tt + kJ2000, SEFLG_SWIEPH, nullptr); };
      pin.equationOfEquinoxes = xx[2] / kDeg * std::cos(xx[0] / kDeg);
      TracePath(pin, EclipseEventFrom(found, false, line, summary), paths);
    });
  }

  // The library's eclipses of the same span.
  struct Eclipse {
    double greatest;
    bool central;
  };
  std::vector<Eclipse> eclipses;
  char err[256];
  for (double t = start;;) {
    double tret[10];
    const int32 kind = swe_sol_eclipse_when_glob(t, SEFLG_SWIEPH, 0, tret, 0, err);
    ASSERT_GT(kind, 0) << err;
    if (tret[0] > end) break;
    eclipses.push_back({tret[0], (kind & SE_ECL_CENTRAL) != 0});
    t = tret[0] + 20;
  }
  ASSERT_EQ(eclipses.size(), 18u);  // 2017-2024

  // Every eclipse copied to ECLIPSES.DAT (title and header first).
  EXPECT_EQ(ReadLines(dir.path / kEclipsesFile).size(), eclipses.size() + 2);
  EXPECT_EQ(eclipseEvents, static_cast<int>(eclipses.size()));

  // One numbered path file per central eclipse, in time order, each through
  // the library's central line at the greatest eclipse.
  int n = 0;
  for (const Eclipse& e : eclipses) {
    if (!e.central) continue;
    SCOPED_TRACE(e.greatest);
    const std::string name = MoonSunPathFileName(n++);
    const std::vector<std::string> lines = ReadLines(dir.path / name);
    ASSERT_GT(lines.size(), 20u) << name;
    EXPECT_EQ(lines[0].rfind(kPathColumnHeader, 0), 0u);
    // The two samples around the greatest eclipse, interpolated to it.
    double geopos[10], attr[20];
    ASSERT_GE(swe_sol_eclipse_where(e.greatest, SEFLG_SWIEPH, geopos, attr, err), 0) << err;
    double previousUt = 0, previousLon = 0, previousLat = 0;
    bool found = false;
    for (size_t k = 1; k < lines.size(); ++k) {
      int y, mo, d, hh, mm, ss;
      double lon, lat;
      ASSERT_EQ(std::sscanf(lines[k].c_str(), "%d/%d/%d %d:%d:%d %lf %lf", &y, &mo, &d, &hh, &mm, &ss, &lon, &lat), 8)
          << lines[k];
      const double ut = swe_julday(y, mo, d, hh + mm / 60.0 + ss / 3600.0, SE_GREG_CAL);
      if (k > 1 && previousUt <= e.greatest && ut >= e.greatest && std::fabs(lon - previousLon) < 180) {
        const double f = (e.greatest - previousUt) / (ut - previousUt);
        EXPECT_NEAR(previousLon + f * (lon - previousLon), geopos[0], 0.1 / std::cos(geopos[1] / kDeg));
        EXPECT_NEAR(previousLat + f * (lat - previousLat), geopos[1], 0.1);
        found = true;
      }
      previousUt = ut, previousLon = lon, previousLat = lat;
    }
    EXPECT_TRUE(found) << name << " does not span the greatest eclipse";

    // Every sample where the Sun stands above 10 degrees, against FindSpot
    // on the library's positions at that instant: what the interpolation
    // over the step (and a few hours beyond it) costs.
    double worst = 0;
    for (size_t k = 1; k < lines.size(); ++k) {
      int y, mo, d, hh, mm, ss;
      double lon, lat, az, alt;
      std::sscanf(lines[k].c_str(), "%d/%d/%d %d:%d:%d %lf %lf %lf %lf", &y, &mo, &d, &hh, &mm, &ss, &lon, &lat, &az,
                  &alt);
      if (alt < 10) continue;
      const double ut = swe_julday(y, mo, d, hh + mm / 60.0 + ss / 3600.0, SE_GREG_CAL);
      const double tt = ut + swe_deltat_ex(ut, SEFLG_SWIEPH, nullptr);
      SpotInput spot;
      spot.ut = ut - kJ2000;
      LightTimePosition(eph, SE_MOON, tt, spot.nearer);
      LightTimePosition(eph, SE_SUN, tt, spot.farther);
      double xx[6];
      swe_calc(tt, SE_ECL_NUT, 0, xx, err);
      spot.equationOfEquinoxes = xx[2] / kDeg * std::cos(xx[0] / kDeg);
      const Spot expected = FindSpot(spot);
      ASSERT_TRUE(expected.hit) << lines[k];
      const double p1 = lat / kDeg, p2 = expected.latitude / kDeg, dl = (lon - expected.longitude) / kDeg;
      const double km = 6371 * std::acos(std::min(1.0, std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(dl)));
      worst = std::max(worst, km);
    }
    // 0.0001 deg of the file's columns is 11 m.
    EXPECT_LT(worst, 0.1) << name;
  }
  EXPECT_EQ(n, 12);
  EXPECT_EQ(paths.counter, n);
  EXPECT_FALSE(std::filesystem::exists(dir.path / MoonSunPathFileName(n)));
  EXPECT_TRUE(paths.written);
}

}  // namespace
}  // namespace travo::search
