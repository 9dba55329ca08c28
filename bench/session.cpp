// The ephemeris path of a session, end to end: a data set loaded for a date,
// the jump, the reduction and the table, as the program runs them.
//
// Accuracy: apparent geocentric right ascension and declination (true
// equinox of date, light time, aberration, nutation) of the Sun, the Moon and
// the planets at 20 dates from 1900 to 2100 (DE421 kind) and 5 dates each near
// -1000, +1000 and +3000 (DE406 kind), against the Swiss Ephemeris' apparent places
// without light deflection; the topocentric Moon at Greenwich.
// Speed: the redraw of the screen after a toggle, and one 1-day output step
// of the 13-body set.
//
// Usage: bench_session [BUILD_DIR]   (the directory holding BIN/ ASC/ CFG/)
#include <swephexp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "bench_args.h"
#include "core/time_origins.h"
#include "platform/backend.h"
#include "reduce/ephemeris_tables.h"
#include "session/driver.h"
#include "session/session_loop.h"
#include "timescale/calendar.h"

using namespace travo;

namespace {

constexpr double kArcsec = 206264.80624709636;

struct Bodies {
  int index;   // body index in the kind-1/3 sets
  int swe;     // Swiss Ephemeris body
  const char* name;
};
constexpr Bodies kBodies[] = {{0, SE_SUN, "Sun"},        {1, SE_MERCURY, "Mercury"},
                              {2, SE_VENUS, "Venus"},    {4, SE_MARS, "Mars"},
                              {5, SE_JUPITER, "Jupiter"}, {6, SE_SATURN, "Saturn"},
                              {7, SE_URANUS, "Uranus"},  {8, SE_NEPTUNE, "Neptune"},
                              {9, SE_PLUTO, "Pluto"},    {10, SE_MOON, "Moon"}};

void Prepare(session::Session& s, const std::string& dir) {
  session::SetDirectories(s.state, dir + "/");
  session::AllocateSessionArrays(s);
  session::LoadStartUpTables(s);
  s.state.siteLatitude = 51.477811 / 180 * M_PI;
  s.state.siteLongitude = -0.001475 / 180 * M_PI;
  s.state.siteHeight = 46e-9;
  s.state.siteName = "Greenwich";
}

// Loads `kind` for the Julian Day (TT) and jumps there with a 1-day step.
void LoadAt(session::Session& s, int kind, double jd) {
  s.loadEpoch = jd - kJulianDayRecordOrigin;
  s.startAtRecord = kOff;
  s.backStep = false;
  session::UseDataSetKind(s, kind);
  s.state.tabStep = 1;
  session::LoadDataSetAndJump(s, kind);
}

// Right ascension and declination of body i as the table row shows them.
void RaDec(session::Session& s, int i, double& ra, double& dec) {
  session::SessionRun& run = s.run;
  reduce::TableContext t{s.state, s.bodies, run.ephemeris, run.display, run.observer, run.frame,
                         run.deltaT};
  const reduce::BodyRow row = reduce::ComputeBodyRow(t, i, false);
  ra = row.ra;
  dec = row.dec;
}

// Separation of two directions, arcseconds.
double Separation(double ra1, double dec1, double ra2, double dec2) {
  const double c = std::sin(dec1) * std::sin(dec2) + std::cos(dec1) * std::cos(dec2) * std::cos(ra1 - ra2);
  const double x = std::cos(dec1) * std::sin(ra1 - ra2);
  const double y = std::cos(dec2) * std::sin(dec1) - std::sin(dec2) * std::cos(dec1) * std::cos(ra1 - ra2);
  return std::atan2(std::hypot(x, y), c) * kArcsec;
}

bool SweApparent(double jd, int body, int extra, double& ra, double& dec) {
  double x[6];
  char err[AS_MAXCH] = {0};
  const int f = swe_calc(jd, body, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_NOGDEFL | extra, x, err);
  if (f < 0 || !(f & SEFLG_SWIEPH)) return false;
  ra = x[0] / 180 * M_PI;
  dec = x[1] / 180 * M_PI;
  return true;
}

// Worst separation per body over the dates; returns the worst planet and Moon figures.
void AccuracySeries(session::Session& s, const char* title, int kind, const double* jds, int n) {
  double worst[10] = {0};
  for (int k = 0; k < n; ++k) {
    LoadAt(s, kind, jds[k]);
    session::DrawEphemeris(s);
    for (int b = 0; b < 10; ++b) {
      double ra, dec, sra, sdec;
      RaDec(s, kBodies[b].index, ra, dec);
      if (!SweApparent(jds[k], kBodies[b].swe, 0, sra, sdec)) {
        std::printf("  %s: the Swiss Ephemeris has no file for JD %.1f\n", kBodies[b].name, jds[k]);
        continue;
      }
      worst[b] = std::max(worst[b], Separation(ra, dec, sra, sdec));
    }
  }
  std::printf("%s (%d dates), worst apparent-place difference in arcseconds:\n", title, n);
  for (int b = 0; b < 10; ++b) std::printf("  %-8s %8.3f\n", kBodies[b].name, worst[b]);
}

template <class F>
double MeanMilliseconds(int repeats, F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
         repeats;
}

}  // namespace

constexpr char kUsage[] =
    "usage: bench_session [BUILD_DIR]\n"
    "Apparent places of the Sun, Moon and planets through the session's path against the\n"
    "Swiss Ephemeris; the redraw after a toggle and one 1-day output step. BUILD_DIR holds\n"
    "BIN/ ASC/ CFG/ (default: the current directory).\n";

int main(int argc, char** argv) {
  bench::CheckArgs(argc, argv, kUsage, true);
  const std::string dir = argc > 1 ? argv[1] : ".";
  static char ephe[] = "/usr/share/libswe/ephe";
  swe_set_ephe_path(ephe);
  platform::Console console(platform::MakeHeadlessBackend());
  session::Session s;
  s.console = &console;
  Prepare(s, dir);

  // 20 dates from 1900 to 2100, spread over the days of the year.
  double modern[20];
  for (int k = 0; k < 20; ++k)
    modern[k] = kJulianDayJ2000 + timescale::JulianFromCalendar(1900 + 10 * k + (k % 3), 1 + (7 * k) % 12,
                                                           1 + (11 * k) % 28);
  AccuracySeries(s, "DE421 kind, 1900-2100", 1, modern, 20);
  double ancient[5], medieval[5], future[5];
  for (int k = 0; k < 5; ++k) {
    ancient[k] = kJulianDayJ2000 + timescale::JulianFromCalendar(-1000 + 3 * k, 1 + 2 * k, 5 + 4 * k);
    medieval[k] = kJulianDayJ2000 + timescale::JulianFromCalendar(998 + 2 * k, 3 + 2 * k, 2 + 5 * k);
    future[k] = kJulianDayJ2000 + timescale::JulianFromCalendar(2990 + 2 * k, 2 + 2 * k, 3 + 5 * k);
  }
  AccuracySeries(s, "DE406 kind, near -1000", 3, ancient, 5);
  AccuracySeries(s, "DE406 kind, near +1000", 3, medieval, 5);
  AccuracySeries(s, "DE406 kind, near +3000", 3, future, 5);

  // The topocentric Moon at Greenwich.
  double worstTopo = 0;
  swe_set_topo(-0.001475, 51.477811, 46);
  for (int k = 0; k < 20; ++k) {
    LoadAt(s, 1, modern[k]);
    // As the T key does, Delta-T on; fixed at the value the Swiss Ephemeris
    // uses for the date, so both turn the Earth alike.
    s.run.ephemeris.topocentric = true;
    s.run.deltaT.mode = timescale::DeltaTMode::kFixed;
    s.run.deltaT.a = swe_deltat(modern[k]) * 86400;
    session::DrawEphemeris(s);
    s.run.deltaT.mode = timescale::DeltaTMode::kOff;
    double ra, dec, sra, sdec;
    RaDec(s, 10, ra, dec);
    if (SweApparent(modern[k], SE_MOON, SEFLG_TOPOCTR, sra, sdec))
      worstTopo = std::max(worstTopo, Separation(ra, dec, sra, sdec));
    s.run.ephemeris.topocentric = false;
  }
  std::printf("Topocentric Moon at Greenwich (20 dates), worst difference: %.3f arcsec\n",
              worstTopo);

  // Speed: the screen after a toggle (reduction, table, paint) and one output step.
  LoadAt(s, 1, 2460384.5);
  const double redraw = MeanMilliseconds(200, [&] {
    s.run.ephemeris.ecliptic = !s.run.ephemeris.ecliptic;
    session::DrawEphemeris(s);
  });
  s.run.ephemeris.ecliptic = false;
  const double step = MeanMilliseconds(200, [&] { session::AdvanceOutputStep(s); });
  std::printf("Redraw after a toggle: %.3f ms; one 1-day output step (13 bodies): %.3f ms\n",
              redraw, step);
  return 0;
}
