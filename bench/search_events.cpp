// Accuracy and speed of the event searches.
//
// Accuracy: the real program (BUILD_DIR/travo, headless, key scripts) runs
// each kind of search over a few years at several epochs between 1900 and
// 2100 (DE421 initial conditions), and every event it reports is located
// again on the Swiss Ephemeris (JPL DE431) by root-finding or minimisation on
// its positions, with the same settings (light time on; the angular searches
// on apparent directions, light time and aberration, as the screen's default
// toggles have them). Reports per kind the number of events
// and the largest and RMS differences in time, planets and Moon apart, and
// the largest difference in separation or distance.
//
// Speed: in-process, 8000 asteroids from the library and the major bodies
// over a span (default 10 years) without a search and then with the
// all-pairs close-approach search; and the Moon against the stars to
// magnitude 9 through the program.
//
// Usage: bench_search_events BUILD_DIR [accuracy|speed|all] [years for the speed runs]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/e2e/report_reader.h"
#include "../tests/e2e/search_oracle.h"
#include "bench_args.h"
#include "catalog/asteroids.h"
#include "core/time_origins.h"
#include "platform/backend.h"
#include "platform/key_script.h"
#include "session/driver.h"
#include "session/session_loop.h"

namespace fs = std::filesystem;
using namespace travo;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

using e2e::Tokens;

std::vector<std::vector<std::string>> EventRows(const fs::path& file, size_t dateToken) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> t = Tokens(line);
    if (t.size() > dateToken + 2 && t[dateToken].size() == 10 && t[dateToken][4] == '/')
      rows.push_back(t);
  }
  return rows;
}

// Runs the program in dir with the key script; returns the wall-clock seconds.
double RunProgram(const std::string& build, const fs::path& dir, const std::string& keys) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string cmd = "cd '" + dir.string() + "' && TRAVO11DIR='" + build + "' '" + build +
                          "/travo' --headless --keys-text '" + keys + "' >/dev/null 2>&1";
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = std::system(cmd.c_str());
  if (rc != 0) std::fprintf(stderr, "travo ended with %d in %s\n", rc, dir.c_str());
  return Seconds(t0);
}

// Swiss Ephemeris body of a program body number (planets, Sun, Moon); -1 none.
int SweBody(int body) {
  static const int map[] = {SE_SUN,    SE_MERCURY, SE_VENUS,   SE_EARTH,   SE_MARS, SE_JUPITER,
                            SE_SATURN, SE_URANUS,  SE_NEPTUNE, SE_PLUTO,   SE_MOON};
  return body >= 0 && body <= 10 ? map[body] : -1;
}

// Geocentric position (AU, J2000) of a program body; the Earth is the origin.
// apparent: the direction with the aberration as well.
void Position(int body, double tt, bool lightTime, double p[3], bool apparent = false) {
  if (body == 3) {
    p[0] = p[1] = p[2] = 0;
    return;
  }
  oracle::Geocentric(tt, SweBody(body), lightTime, p, apparent);
}

// Apparent geocentric right ascension / declination of date (index 0, 1; degrees)
// or their rates (3, 4; degrees a day) of a program body at JD tt (TT).
double ApparentOfDate(int body, double tt, int index) {
  static char path[] = "/usr/share/libswe/ephe";
  static const bool pathSet = (swe_set_ephe_path(path), true);
  (void)pathSet;
  double x[6];
  char err[AS_MAXCH] = {0};
  const int got = swe_calc(tt, SweBody(body), SEFLG_SWIEPH | SEFLG_SPEED | SEFLG_NOGDEFL | SEFLG_EQUATORIAL, x, err);
  if (got < 0 || !(got & SEFLG_SWIEPH)) throw std::runtime_error(std::string("swe_calc: ") + err);
  return x[index];
}

int BodyByName(const std::string& name) {
  static const char* names[] = {"Sun", "Mercury", "Venus", "Earth", "Mars", "Jupiter",
                                "Saturn", "Uranus", "Neptune", "Pluto", "Moon"};
  for (int i = 0; i <= 10; ++i)
    if (name == names[i]) return i;
  return -1;
}

enum class Oracle { Separation, Longitude, RightAscension, Opposition, Quadrature, Elongation,
                    Stationary, Declination, Distance };

struct Kind {
  const char* name;
  std::string keys;   // toggles and set-up on the ephemeris screen
  const char* report;
  Oracle oracle;
};

// Time of the event nearest to t by the oracle (NaN when none), and the
// value (separation in degrees or distance in km) there. *slope receives how
// fast the defining quantity runs there: for a crossing its rate |F'| (deg/day),
// for an extremum its curvature |F''| (deg/day^2, km/day^2 for distances), so
// that a time difference can be turned into the equivalent position error.
double Curvature(const std::function<double(double)>& f, double t) {
  const double h = 0.05;
  return std::fabs(f(t + h) - 2 * f(t) + f(t - h)) / (h * h);
}
double Slope(const std::function<double(double)>& f, double t) {
  const double h = 0.01;
  return std::fabs(oracle::Wrap180(f(t + h) - f(t - h))) / (2 * h);
}

double OracleTime(Oracle o, int a, int b, double t, double window, double* value, double* slope) {
  const oracle::Frame f = oracle::FrameOfDate(t);
  // The angular searches compare apparent directions (the default toggles).
  auto dir = [&](int body, double tt, double v[3]) { Position(body, tt, true, v, true); };
  auto sep = [&](double tt) {
    double u[3], w[3];
    dir(a, tt, u);
    dir(b, tt, w);
    return oracle::Separation(u, w);
  };
  auto lon = [&](int body, double tt, bool ecliptic) {
    double u[3], l, q;
    dir(body, tt, u);
    oracle::Spherical(f, u, ecliptic, l, q);
    return l;
  };
  double r = NAN;
  switch (o) {
    case Oracle::Separation:
      r = oracle::Minimize(sep, t - window, t + window);
      if (value) *value = sep(r);
      *slope = Curvature(sep, r);
      return r;
    case Oracle::Elongation:
      r = oracle::Minimize([&](double tt) { return -sep(tt); }, t - window, t + window);
      if (value) *value = sep(r);
      *slope = Curvature(sep, r);
      return r;
    case Oracle::Longitude:
    case Oracle::RightAscension: {
      const bool ecl = o == Oracle::Longitude;
      auto f = [&](double tt) { return oracle::Wrap180(lon(a, tt, ecl) - lon(b, tt, ecl)); };
      r = oracle::Root(f, t - window, t + window);
      if (!std::isnan(r)) *slope = Slope(f, r);
      return r;
    }
    case Oracle::Opposition: {
      auto f = [&](double tt) { return oracle::Wrap180(lon(a, tt, true) - lon(b, tt, true) + 180); };
      r = oracle::Root(f, t - window, t + window);
      if (!std::isnan(r)) *slope = Slope(f, r);
      return r;
    }
    case Oracle::Quadrature: {
      const double target = oracle::Wrap180(lon(a, t, true) - lon(b, t, true)) > 0 ? 90 : -90;
      auto f = [&](double tt) { return oracle::Wrap180(lon(a, tt, true) - lon(b, tt, true) - target); };
      r = oracle::Root(f, t - window, t + window);
      if (!std::isnan(r)) *slope = Slope(f, r);
      return r;
    }
    // The extremes' reports are in the moving equator and equinox of date,
    // apparent (light time, aberration, nutation) with the screen's default
    // toggles: the instant the library's apparent rate changes sign.
    case Oracle::Stationary:
      r = oracle::Root([&](double tt) { return ApparentOfDate(a, tt, 3); }, t - window, t + window);
      if (!std::isnan(r))
        *slope = Curvature([&](double tt) { return oracle::Wrap180(ApparentOfDate(a, tt, 0) - ApparentOfDate(a, r, 0)); }, r);
      return r;
    case Oracle::Declination:
      r = oracle::Root([&](double tt) { return ApparentOfDate(a, tt, 4); }, t - window, t + window);
      if (!std::isnan(r)) *slope = Curvature([&](double tt) { return ApparentOfDate(a, tt, 1); }, r);
      return r;
    case Oracle::Distance: {
      auto d = [&](double tt) {
        double u[3], w[3];
        Position(a, tt, false, u);
        Position(b, tt, false, w);
        const double r3[3] = {u[0] - w[0], u[1] - w[1], u[2] - w[2]};
        return oracle::Norm(r3) * 149597870.7;
      };
      r = oracle::Minimize(d, t - window, t + window);
      if (value) *value = d(r);
      *slope = Curvature(d, r);
      return r;
    }
  }
  return NAN;
}

struct Tally {
  int events = 0, noRoot = 0, marked = 0;
  double maxPlanet = 0, sumPlanet = 0;
  int planets = 0;
  double maxMoon = 0, sumMoon = 0;
  int moons = 0;
  double maxValue = 0;  // arcsec or km
  double maxEquivalent = 0;  // the time difference as a position error, arcsec or km
  double maxEquivalentMoon = 0;
  double maxMarked = 0;  // time difference of the events marked inaccurate, s
  std::string worst;
};

void Accuracy(const std::string& build) {
  const std::vector<Kind> kinds = {
      {"close approaches (pairs without the Sun)", "YS-1{Enter}9999999{Enter}", "MINDIST.DAT", Oracle::Distance},
      {"Earth-Moon perigees", "YS3/10{Enter}500{Enter}", "MINDIST.DAT", Oracle::Distance},
      {"least separations (all pairs, 5 deg)", "YA-1{Enter}5{Enter}", "MINDIST.DAT", Oracle::Separation},
      {"Moon-planet least separations (5 deg)", "YM5{Enter}", "MINDIST.DAT", Oracle::Separation},
      {"conjunctions in longitude (5 deg)", "EYA-1{Enter}5/C{Enter}", "MINDIST.DAT", Oracle::Longitude},
      {"conjunctions in right ascension (5 deg)", "YA-1{Enter}5/C{Enter}", "MINDIST.DAT", Oracle::RightAscension},
      {"oppositions of Mars and Jupiter", "EYA4{Enter}1/O{Enter}", "MINDIST.DAT", Oracle::Opposition},
      {"quadratures of Jupiter", "EYA5{Enter}1/Q{Enter}", "MINDIST.DAT", Oracle::Quadrature},
      {"greatest elongations of Venus", "YA2{Enter}1/E{Enter}", "MINDIST.DAT", Oracle::Elongation},
      {"stationary points in RA", "IS-1{Enter}", "MAXMILON.DAT", Oracle::Stationary},
      {"declination extremes", "IM-1{Enter}", "MAXMILAT.DAT", Oracle::Declination},
  };
  // One year from each start: the program's own ephemeris drifts away from
  // DE431 with the length of the integration (about 1" in the place of Mars
  // after 8 months in 2003), and the event times inherit that drift.
  std::vector<std::pair<std::string, std::string>> spans;
  for (int y = 1900; y <= 2090; y += 10) spans.push_back({std::to_string(y) + ".0101", std::to_string(y + 1) + ".0101"});
  const fs::path work = fs::temp_directory_path() / ("travo-bench-search-" + std::to_string(::getpid()));
  std::printf("Event times against the Swiss Ephemeris (DE431), DE421 start, one year from each of");
  for (const auto& s : spans) std::printf(" %s", s.first.substr(0, 4).c_str());
  std::printf("\n\n%-40s %6s %9s %9s %9s %9s %12s %12s %12s %5s %6s\n", "kind", "events", "planet", "planet", "Moon",
              "Moon", "value", "as position", "as position", "no", "marked");
  std::printf("%-40s %6s %9s %9s %9s %9s %12s %12s %12s %5s %6s\n", "", "", "max s", "rms s", "max s", "rms s",
              "max err", "planets", "Moon", "root", "*");
  for (const Kind& k : kinds) {
    Tally t;
    const bool extremes = k.oracle == Oracle::Stationary || k.oracle == Oracle::Declination;
    for (const auto& span : spans) {
      const std::string keys = "{Enter}{Enter}1" + span.first + "{Enter}1{Enter}" + k.keys + span.second +
                               "{Enter}";
      RunProgram(build, work, keys);
      for (const auto& r : EventRows(work / k.report, extremes ? 2 : 2)) {
        int a, b;
        double jd;
        if (extremes) {
          a = std::atoi(r[0].c_str());
          b = a;
          jd = std::atof(r[1].c_str()) + kJulianDayJ2000;
        } else {
          a = -std::atoi(r[0].c_str());
          b = -std::atoi(r[1].c_str());
          jd = std::atof(r[4].c_str()) + kJulianDayJ2000;
        }
        // The inaccurate mark follows the first body's number ("-2*"); the
        // body is then taken by its name as well (the line ends with the two
        // names).
        const bool marked = !extremes && r[0].find('*') != std::string::npos;
        if (marked) {
          ++t.marked;
          a = BodyByName(r[r.size() - 2]);
        }
        if (SweBody(a) < 0 || SweBody(b) < 0) continue;  // the asteroids of the set
        const bool moon = a == 10 || b == 10;
        ++t.events;
        // Minimum distances to the Sun are perihelia: left out.
        if (k.oracle == Oracle::Distance && (a == 0 || b == 0)) continue;
        double value = NAN, slope = 0;
        const double window = moon ? 0.3 : 2;
        const double tt = OracleTime(k.oracle, a, b, jd, window, &value, &slope);
        if (std::isnan(tt)) {
          ++t.noRoot;
          continue;
        }
        const double dt = std::fabs(jd - tt) * 86400;
        const double days = dt / 86400;
        const bool crossing = k.oracle == Oracle::Longitude || k.oracle == Oracle::RightAscension ||
                              k.oracle == Oracle::Opposition || k.oracle == Oracle::Quadrature;
        double equivalent = crossing ? slope * days : 0.5 * slope * days * days;
        if (k.oracle != Oracle::Distance) equivalent *= 3600;
        double& eq = moon ? t.maxEquivalentMoon : t.maxEquivalent;
        eq = std::max(eq, equivalent);
        if (marked) t.maxMarked = std::max(t.maxMarked, dt);
        if (moon) {
          t.maxMoon = std::max(t.maxMoon, dt);
          t.sumMoon += dt * dt;
          ++t.moons;
        } else {
          if (dt > t.maxPlanet) t.worst = r[0] + "/" + r[1] + " " + r[2] + " " + r[3];
          t.maxPlanet = std::max(t.maxPlanet, dt);
          t.sumPlanet += dt * dt;
          ++t.planets;
        }
        if (!std::isnan(value) && !extremes) {
          double shown = std::atof(r[5].c_str());
          double err;
          if (k.oracle == Oracle::Distance) {
            // Dm in Gm, for the Earth-Moon pair in thousands of km.
            const double km = (a == 3 && b == 10) ? shown * 1000 : shown * 1e6;
            err = std::fabs(km - value);
          } else {
            // Beyond 90 degrees the report shows 180 minus the separation.
            err = std::fabs(shown - (value > 90 ? 180 - value : value)) * 3600;
          }
          t.maxValue = std::max(t.maxValue, err);
        }
      }
    }
    auto rms = [](double sum, int n) { return n > 0 ? std::sqrt(sum / n) : 0.0; };
    const char* unit = k.oracle == Oracle::Distance ? "km" : "\" ";
    std::printf("%-40s %6d %9.2f %9.2f %9.2f %9.2f %10.3f%s %10.4f%s %10.4f%s %5d %6d (max %.1f s)   worst %s\n", k.name,
                t.events, t.maxPlanet, rms(t.sumPlanet, t.planets), t.maxMoon, rms(t.sumMoon, t.moons),
                t.maxValue, unit, t.maxEquivalent, unit, t.maxEquivalentMoon, unit, t.noRoot, t.marked,
                t.maxMarked, t.worst.c_str());
    std::fflush(stdout);
  }
  fs::remove_all(work);
}

// 8000 library asteroids and the major bodies over `years`, without and with
// the all-pairs close-approach search.
void AsteroidSpeed(const std::string& dir, double years) {
  const fs::path work = fs::temp_directory_path() / ("travo-bench-search-ast-" + std::to_string(::getpid()));
  for (int withSearch = 0; withSearch < 2; ++withSearch) {
    fs::remove_all(work);
    fs::create_directories(work);
    fs::current_path(work);
    platform::Console console(platform::MakeHeadlessBackend());
    console.SetScript(platform::ParseKeyScript("1{Enter}", false));
    session::Session s;
    s.console = &console;
    session::SetDirectories(s.state, dir + "/");
    session::AllocateSessionArrays(s);
    session::LoadStartUpTables(s);
    const catalog::AsteroidLibrary lib = catalog::LoadAsteroidLibrary(s.state.binDir);
    const int wanted = s.state.bodyCapacity - 13 - 3;
    std::vector<catalog::SelectedAsteroid> list;
    for (int pass = 0; static_cast<int>(list.size()) < wanted && pass < 10; ++pass)
      for (int n = 5; n <= lib.recordCount && static_cast<int>(list.size()) < wanted; ++n)
        if (lib.Present(n)) {
          catalog::SelectedAsteroid a;
          a.number = n;
          a.record = lib.Record(n);
          // The library holds fewer asteroids than asked for: the repeats
          // move along their orbits by 7 degrees a pass, so that no two
          // bodies coincide (coinciding bodies would all "collide").
          if (pass > 0) {
            catalog::AsteroidElements el = catalog::DecodeElements(a.record);
            el.meanAnomaly = std::fmod(el.meanAnomaly + 7.0 * pass, 360.0);
            catalog::EncodeElements(el, a.record);
          }
          list.push_back(a);
        }
    std::ofstream(work / "AST.TMP") << catalog::AstTmpText(lib, list);
    std::string notice;
    s.state.tabStep = 1;
    if (!session::StartFromStateFile(s, "AST.TMP", false, 2002, true, notice, false)) {
      std::fprintf(stderr, "start failed: %s\n", notice.c_str());
      return;
    }
    if (withSearch) {
      // All pairs within the limit the dialog allows for this many bodies.
      search::SearchSettings& q = s.search.settings;
      q = search::SearchSettings{};
      q.selectedBody = -1;
      q.rangeHigh = s.bodies.bodyCount;
      q.distanceLimit = s.bodies.bodyCount >= 8192 ? 5000 : 15000;
    }
    s.state.tabStep = years * 365.25;
    const auto t0 = std::chrono::steady_clock::now();
    session::AdvanceOutputStep(s);
    const double run = Seconds(t0);
    int events = 0;
    if (withSearch) events = static_cast<int>(EventRows(work / "MINDIST.DAT", 2).size());
    std::printf("%d bodies, %.1f years %s: %.1f s (%.3f years/s, step %.0f d, %u hardware threads)%s\n",
                s.bodies.bodyCount, years,
                withSearch ? "with the all-pairs close-approach search" : "without a search", run,
                years / run, static_cast<double>(s.state.nominalStep), std::thread::hardware_concurrency(),
                withSearch ? (", " + std::to_string(events) + " approaches within " +
                              std::to_string(s.bodies.bodyCount >= 8192 ? 5 : 15) + " million km").c_str()
                           : "");
    std::fflush(stdout);
    fs::current_path("/");
  }
  fs::remove_all(work);
}

// The Moon against the stars to magnitude 9 over `years`, through the program.
void StarSpeed(const std::string& build, double years) {
  const fs::path work = fs::temp_directory_path() / ("travo-bench-search-stars-" + std::to_string(::getpid()));
  char end[32];
  std::snprintf(end, sizeof end, "%04d.0101", 2000 + static_cast<int>(std::lround(years)));
  // Stars to magnitude 9 at the start; X = Moon-Stars within 0.5 degree.
  const std::string head = "{Enter}9{Enter}12000.0101{Enter}1{Enter}";
  const double without = RunProgram(build, work, head + "J" + end + "{Enter}");
  const double with = RunProgram(build, work, head + "YX0.5{Enter}" + end + "{Enter}");
  const size_t events = EventRows(work / "MINDIST.DAT", 2).size();
  std::printf("Moon and the stars to magnitude 9, %.0f years: %.1f s with the search, %.1f s without "
              "(start-up included), %zu conjunctions within 0.5 deg + parallax\n",
              years, with, without, events);
  fs::remove_all(work);
}

}  // namespace

constexpr char kUsage[] =
    "usage: bench_search_events BUILD_DIR [accuracy|speed|all] [YEARS]\n"
    "accuracy: the program's event searches, every event located again on the Swiss Ephemeris;\n"
    "speed: 8000 asteroids with and without the close-approach search, and the Moon against\n"
    "the stars, over YEARS (default 10). Default: all.\n";

int main(int argc, char** argv) {
  bench::CheckArgs(argc, argv, kUsage, true);
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string build = fs::absolute(argv[1]).string();
  const std::string what = argc > 2 ? argv[2] : "all";
  const double years = argc > 3 ? std::atof(argv[3]) : 10;
  if (what == "accuracy" || what == "all") Accuracy(build);
  if (what == "speed" || what == "all") {
    StarSpeed(build, years);
    AsteroidSpeed(build, years);
  }
  return 0;
}
