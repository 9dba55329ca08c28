// Accuracy of the eclipse geometry against the Swiss Ephemeris.
//
// Positions: geocentric, light-time corrected, without aberration or light
// deflection, on the true equator and equinox of date (what the searches see
// in the integration frame), from the Swiss Ephemeris (JPL DE431); Delta-T
// is the Swiss Ephemeris' own, so that the comparison is of the geometry.
//
//  1. Solar eclipses 1900-2100 (swe_sol_eclipse_when_glob): our time of
//     greatest eclipse (the least geocentric Moon-Sun separation, as the
//     angular detector finds it) against the library's; for central
//     eclipses our FindSpot at five instants of the central line against
//     swe_sol_eclipse_where (great-circle distance in km and degrees), and
//     both points against the library's topocentric places: how far the
//     Moon's centre misses the Sun's seen from the point (km at the Moon).
//  2. Lunar eclipses 1900-2100 (swe_lun_eclipse_when): the least separation
//     of the Moon from the anti-solar direction against the library's time
//     of greatest eclipse.
//  3. Occultations of Aldebaran, Regulus, Spica and Antares by the Moon
//     1900-2100 (swe_lun_occult_when_glob, swe_lun_occult_where): time and
//     central line as for the solar eclipses.
//  4. Transits of Mercury and Venus 1900-2100, found by a daily scan: the
//     geocentric contacts I and IV as the report line estimates them
//     (greatest time -+ tm/2 with the angle report's ContactDuration)
//     against the contacts from the library's apparent positions (roots of
//     the separation = sum of the semi-diameters).
//
//  5. Without --from and --to, the solar eclipses of two ancient centuries
//     as well (-2000..-1901, before the reconstructed Delta-T, and
//     -800..-701): the sidereal time over the millennia.
//
// Usage: bench_eclipses [--from YEAR] [--to YEAR] [--verbose] [--apparent]
// (--apparent: positions with aberration as well, for both bodies)
#include <swephexp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_args.h"
#include "frame/sidereal_time.h"
#include "core/time_origins.h"
#include "search/eclipse.h"
#include "search/reports.h"

using namespace travo;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = 180 / kPi;
constexpr double kAU = 149.5978707;  // Gm
int32 kFlags = SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_NOABERR | SEFLG_NOGDEFL;
bool gVerbose = false;

double DeltaT(double jdUT) { return swe_deltat_ex(jdUT, SEFLG_SWIEPH, nullptr); }

// Geocentric position (Gm) of a planet at a UT (Julian Day), light time, no aberration.
void Geocentric(int planet, double jdUT, double p[3], int32 flags = kFlags) {
  double xx[6];
  char err[256];
  const int32 r = swe_calc(jdUT + DeltaT(jdUT), planet, flags, xx, err);
  if (r < 0 || !(r & SEFLG_SWIEPH)) {
    std::fprintf(stderr, "swe_calc: %s\n", err);
    std::exit(1);
  }
  for (int k = 0; k < 3; ++k) p[k] = xx[k] * kAU;
}

void StarDirection(const char* name, double jdUT, double u[3]) {
  char star[64];
  std::snprintf(star, sizeof star, "%s", name);
  double xx[6];
  char err[256];
  if (swe_fixstar2(star, jdUT + DeltaT(jdUT), kFlags, xx, err) < 0) {
    std::fprintf(stderr, "swe_fixstar2: %s\n", err);
    std::exit(1);
  }
  const double n = std::sqrt(xx[0] * xx[0] + xx[1] * xx[1] + xx[2] * xx[2]);
  for (int k = 0; k < 3; ++k) u[k] = xx[k] / n;
}

// Equation of the equinoxes (radians) at a UT.
double EquationOfEquinoxes(double jdUT) {
  double xx[6];
  char err[256];
  swe_calc(jdUT + DeltaT(jdUT), SE_ECL_NUT, 0, xx, err);
  return xx[2] / kDeg * std::cos(xx[0] / kDeg);
}

double Separation(const double a[3], const double b[3]) {
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  return std::atan2(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]), a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

// Minimum of a unimodal function on [a, b] by golden section, to 1e-9 day.
double Minimise(const std::function<double(double)>& f, double a, double b) {
  const double g = (std::sqrt(5.0) - 1) / 2;
  double c = b - g * (b - a), d = a + g * (b - a), fc = f(c), fd = f(d);
  while (b - a > 1e-9) {
    if (fc < fd) b = d, d = c, fd = fc, c = b - g * (b - a), fc = f(c);
    else a = c, c = d, fc = fd, d = a + g * (b - a), fd = f(d);
  }
  return 0.5 * (a + b);
}

// Root of f on [a, b] (f(a), f(b) of opposite signs) by bisection.
double Root(const std::function<double(double)>& f, double a, double b) {
  double fa = f(a);
  for (int n = 0; n < 80 && b - a > 1e-10; ++n) {
    const double m = 0.5 * (a + b), fm = f(m);
    if ((fm < 0) == (fa < 0)) a = m, fa = fm; else b = m;
  }
  return 0.5 * (a + b);
}

double GreatCircleKm(double lon1, double lat1, double lon2, double lat2) {
  const double p1 = lat1 / kDeg, p2 = lat2 / kDeg, dl = (lon2 - lon1) / kDeg;
  const double c = std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(dl);
  return 6371.0 * std::acos(std::clamp(c, -1.0, 1.0));
}

struct Stats {
  std::vector<double> v;
  void Add(double x) { v.push_back(std::fabs(x)); }
  double Max() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
  double Rms() const {
    double s = 0;
    for (double x : v) s += x * x;
    return v.empty() ? 0 : std::sqrt(s / v.size());
  }
  double Median() const {
    if (v.empty()) return 0;
    std::vector<double> w = v;
    std::nth_element(w.begin(), w.begin() + w.size() / 2, w.end());
    return w[w.size() / 2];
  }
  size_t Over(double limit) const { return std::count_if(v.begin(), v.end(), [&](double x) { return x > limit; }); }
};

void Print(const char* what, const Stats& s, const char* unit, double goal) {
  std::printf("  %-44s n=%4zu  max %9.4f  rms %9.4f  median %9.4f %s  (over %.3g: %zu)\n", what, s.v.size(),
              s.Max(), s.Rms(), s.Median(), unit, goal, s.Over(goal));
}

// Our central-line point at a UT for the Moon in front of the Sun or a star.
search::Spot OurSpot(double jdUT, const char* star) {
  search::SpotInput in;
  in.ut = jdUT - kJulianDayJ2000;
  Geocentric(SE_MOON, jdUT, in.nearer);
  if (star) {
    StarDirection(star, jdUT, in.farther);
    in.farIsStar = true;
  } else {
    Geocentric(SE_SUN, jdUT, in.farther);
    in.farRadius = travo::kSunRadius;
  }
  in.nearRadius = 0.0017374;
  in.equationOfEquinoxes = EquationOfEquinoxes(jdUT);
  in.deltaT = DeltaT(jdUT);
  return search::FindSpot(in);
}

// Least geocentric separation of the Moon from the Sun (or a star, or the anti-Sun).
double OurGreatest(double guess, const char* star, bool antiSun = false) {
  auto sep = [&](double t) {
    double m[3], f[3];
    Geocentric(SE_MOON, t, m);
    if (star) {
      StarDirection(star, t, f);
    } else {
      Geocentric(SE_SUN, t, f);
      if (antiSun) f[0] = -f[0], f[1] = -f[1], f[2] = -f[2];
    }
    return Separation(m, f);
  };
  return Minimise(sep, guess - 0.08, guess + 0.08);
}

// Distance (km) of the library's central-line point from our shadow axis,
// in the plane normal to the axis: the error of the axis itself, free of the
// 1 / sin(altitude) stretch of the ground near the ends of the path.
double AxisOffsetKm(double jdUT, const char* star, double lon, double lat) {
  double n[3], f[3];
  Geocentric(SE_MOON, jdUT, n);
  if (star) {
    StarDirection(star, jdUT, f);
  } else {
    Geocentric(SE_SUN, jdUT, f);
    for (int k = 0; k < 3; ++k) f[k] -= n[k];
  }
  const double fn = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (int k = 0; k < 3; ++k) f[k] /= fn;
  // The library's point on the ellipsoid, in the frame of date.
  const double e2 = search::kEarthEccentricitySquared, a = search::kEarthEquatorialRadius;
  const double phi = lat / kDeg, nu = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
  const double lam = lon / kDeg + frame::GreenwichApparentSiderealTime(jdUT - kJulianDayJ2000, EquationOfEquinoxes(jdUT),
                                                                       DeltaT(jdUT));
  const double p[3] = {nu * std::cos(phi) * std::cos(lam), nu * std::cos(phi) * std::sin(lam),
                       nu * (1 - e2) * std::sin(phi)};
  const double d[3] = {p[0] - n[0], p[1] - n[1], p[2] - n[2]};
  const double c[3] = {d[1] * f[2] - d[2] * f[1], d[2] * f[0] - d[0] * f[2], d[0] * f[1] - d[1] * f[0]};
  return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) * 1e6;
}

// The oracle for a central-line point: the Swiss Ephemeris' topocentric
// apparent places of the Moon and of the Sun (or star) seen from that point
// at sea level; their separation times the Moon's distance is how far (km)
// the point lies from the true central line, across the line of sight.
double TopocentricMissKm(double jdUT, const char* star, double lon, double lat) {
  swe_set_topo(lon, lat, 0);
  const int32 flags = SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_TOPOCTR;
  double m[6], f[6];
  char err[256];
  const double tt = jdUT + DeltaT(jdUT);
  swe_calc(tt, SE_MOON, flags, m, err);
  if (star) {
    char name[64];
    std::snprintf(name, sizeof name, "%s", star);
    swe_fixstar2(name, tt, flags, f, err);
  } else {
    swe_calc(tt, SE_SUN, flags, f, err);
  }
  const double moonGm = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]) * kAU;
  return Separation(m, f) * moonGm * 1e6;
}

void CentralLine(const double tret[10], const char* star, int32 (*where)(double, const char*, double*, double*),
                 Stats& km, Stats& deg, Stats& axis, Stats& oursMiss, Stats& libraryMiss) {
  if (tret[6] == 0 || tret[7] == 0) return;
  for (double f : {0.05, 0.275, 0.5, 0.725, 0.95}) {
    const double t = tret[6] + f * (tret[7] - tret[6]);
    double geopos[10], attr[20];
    if (where(t, star, geopos, attr) < 0) continue;
    const search::Spot s = OurSpot(t, star);
    if (!s.hit) {
      std::printf("    %.5f: FindSpot misses where the library has %.3f %.3f\n", t, geopos[0], geopos[1]);
      km.Add(1e4);
      continue;
    }
    const double d = GreatCircleKm(s.longitude, s.latitude, geopos[0], geopos[1]);
    km.Add(d);
    deg.Add(d / 6371.0 * kDeg);
    const double off = AxisOffsetKm(t, star, geopos[0], geopos[1]);
    axis.Add(off);
    oursMiss.Add(TopocentricMissKm(t, star, s.longitude, s.latitude));
    libraryMiss.Add(TopocentricMissKm(t, star, geopos[0], geopos[1]));
    if (gVerbose)
      std::printf("    %.5f  ours %9.4f %8.4f  library %9.4f %8.4f  %.3f km, axis %.3f km, alt %.1f\n", t, s.longitude,
                  s.latitude, geopos[0], geopos[1], d, off, s.altitude);
  }
}

int32 SolarWhere(double t, const char*, double* geopos, double* attr) {
  char err[256];
  return swe_sol_eclipse_where(t, SEFLG_SWIEPH, geopos, attr, err);
}
int32 OccultWhere(double t, const char* star, double* geopos, double* attr) {
  char err[256], name[64];
  std::snprintf(name, sizeof name, "%s", star);
  return swe_lun_occult_where(t, 0, name, SEFLG_SWIEPH, geopos, attr, err);
}

void SolarEclipses(double from, double to) {
  Stats time, km, deg, axis, oursMiss, libraryMiss, greatestKm, greatestOurs, greatestLibrary;
  int count = 0, central = 0;
  char err[256];
  for (double t = from;;) {
    double tret[10];
    if (swe_sol_eclipse_when_glob(t, SEFLG_SWIEPH, 0, tret, 0, err) < 0 || tret[0] > to) break;
    ++count;
    const double ours = OurGreatest(tret[0], nullptr);
    time.Add((ours - tret[0]) * 86400);
    if (tret[6] != 0 && tret[7] != 0) ++central;
    CentralLine(tret, nullptr, SolarWhere, km, deg, axis, oursMiss, libraryMiss);
    // The point of greatest eclipse: ours and the library's at its instant.
    double geopos[10], attr[20];
    const search::Spot g = OurSpot(tret[0], nullptr);
    if (tret[6] != 0 && tret[7] != 0 && g.hit && SolarWhere(tret[0], nullptr, geopos, attr) >= 0) {
      greatestKm.Add(GreatCircleKm(g.longitude, g.latitude, geopos[0], geopos[1]));
      greatestOurs.Add(TopocentricMissKm(tret[0], nullptr, g.longitude, g.latitude));
      greatestLibrary.Add(TopocentricMissKm(tret[0], nullptr, geopos[0], geopos[1]));
    }
    if (gVerbose) std::printf("  solar %.5f  greatest %+.2f s\n", tret[0], (ours - tret[0]) * 86400);
    t = tret[0] + 20;
  }
  std::printf("Solar eclipses: %d, %d with a central line\n", count, central);
  Print("time of greatest eclipse (s)", time, "s", 10);
  Print("central line, 5 instants each (km)", km, "km", 5);
  Print("central line (deg)", deg, "deg", 0.05);
  Print("library's point from our axis (km)", axis, "km", 5);
  Print("topocentric miss at our point (km)", oursMiss, "km", 5);
  Print("topocentric miss at the library's point (km)", libraryMiss, "km", 5);
  Print("point of greatest eclipse, ours - library's (km)", greatestKm, "km", 3);
  Print("  topocentric miss at our point (km)", greatestOurs, "km", 1);
  Print("  topocentric miss at the library's point (km)", greatestLibrary, "km", 1);
}

void LunarEclipses(double from, double to) {
  Stats time;
  char err[256];
  int count = 0;
  for (double t = from;;) {
    double tret[10];
    if (swe_lun_eclipse_when(t, SEFLG_SWIEPH, 0, tret, 0, err) < 0 || tret[0] > to) break;
    ++count;
    time.Add((OurGreatest(tret[0], nullptr, true) - tret[0]) * 86400);
    t = tret[0] + 20;
  }
  std::printf("Lunar eclipses: %d\n", count);
  Print("time of greatest eclipse (s)", time, "s", 10);
}

void Occultations(double from, double to) {
  const char* stars[] = {"Aldebaran", "Regulus", "Spica", "Antares"};
  Stats time, km, deg, axis, oursMiss, libraryMiss;
  int count = 0;
  char err[256];
  for (const char* star : stars) {
    int n = 0;
    for (double t = from;;) {
      double tret[10];
      char name[64];
      std::snprintf(name, sizeof name, "%s", star);
      if (swe_lun_occult_when_glob(t, 0, name, SEFLG_SWIEPH, 0, tret, 0, err) < 0 || tret[0] > to) break;
      ++n;
      time.Add((OurGreatest(tret[0], star) - tret[0]) * 86400);
      CentralLine(tret, star, OccultWhere, km, deg, axis, oursMiss, libraryMiss);
      t = tret[0] + 10;
    }
    std::printf("  occultations of %-9s: %d\n", star, n);
    count += n;
  }
  std::printf("Lunar occultations of bright stars: %d\n", count);
  Print("time of greatest occultation (s)", time, "s", 10);
  Print("central line, 5 instants each (km)", km, "km", 5);
  Print("central line (deg)", deg, "deg", 0.05);
  Print("library's point from our axis (km)", axis, "km", 5);
  Print("topocentric miss at our point (km)", oursMiss, "km", 5);
  Print("topocentric miss at the library's point (km)", libraryMiss, "km", 5);
}

void Transits(double from, double to) {
  struct Planet {
    int id;
    const char* name;
    double radius;  // Gm
  };
  const Planet planets[] = {{SE_MERCURY, "Mercury", 0.0024397}, {SE_VENUS, "Venus", 0.0060518}};
  const double sunRadius = travo::kSunRadius;
  Stats contacts, greatest;
  for (const Planet& p : planets) {
    auto sepAt = [&](double t, int32 flags) {
      double a[3], s[3];
      Geocentric(p.id, t, a, flags);
      Geocentric(SE_SUN, t, s, flags);
      return Separation(a, s);
    };
    // Apparent semi-diameters and the separation, from the library's apparent places.
    const int32 apparent = SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ;
    auto contactFunction = [&](double t, double sign) {
      double a[3], s[3];
      Geocentric(p.id, t, a, apparent);
      Geocentric(SE_SUN, t, s, apparent);
      const double da = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
      const double ds = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
      return Separation(a, s) - (std::asin(sunRadius / ds) + sign * std::asin(p.radius / da));
    };
    std::printf("Transits of %s:", p.name);
    int n = 0;
    double previous = 1e9, before = 1e9;
    for (double t = from; t < to; t += 1) {
      const double s = sepAt(t, kFlags);
      if (previous < before && previous < s && previous < 0.08) {
        const double tm = Minimise([&](double x) { return sepAt(x, kFlags); }, t - 2, t);
        double pa[3], ps[3];
        Geocentric(p.id, tm, pa);
        Geocentric(SE_SUN, tm, ps);
        const bool inFront = pa[0] * pa[0] + pa[1] * pa[1] + pa[2] * pa[2] < ps[0] * ps[0] + ps[1] * ps[1] + ps[2] * ps[2];
        if (inFront && contactFunction(tm, 1) < 0) {
          ++n;
          int y, mo, d, h, mi;
          double sec;
          swe_jdut1_to_utc(tm, SE_GREG_CAL, &y, &mo, &d, &h, &mi, &sec);
          std::printf(" %d-%02d-%02d", y, mo, d);
          // The library's contacts I and IV.
          const double c1 = Root([&](double x) { return contactFunction(x, 1); }, tm - 0.5, tm);
          const double c4 = Root([&](double x) { return contactFunction(x, 1); }, tm, tm + 0.5);
          // Ours: the angle report's duration tm(s) about the greatest time.
          double a[3], sun[3];
          Geocentric(p.id, tm, a);
          Geocentric(SE_SUN, tm, sun);
          const double dn = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
          const double df = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
          const double dm = Separation(a, sun) * kDeg;
          const double contact = kDeg * (p.radius / dn + sunRadius / df);
          // Relative angular speed (deg/s) from the motion of the separation vector.
          double a1[3], s1[3], a2[3], s2[3];
          Geocentric(p.id, tm - 0.01, a1);
          Geocentric(SE_SUN, tm - 0.01, s1);
          Geocentric(p.id, tm + 0.01, a2);
          Geocentric(SE_SUN, tm + 0.01, s2);
          auto unit = [](double v[3]) {
            const double m = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            for (int k = 0; k < 3; ++k) v[k] /= m;
          };
          unit(a1), unit(s1), unit(a2), unit(s2);
          double dv[3];
          for (int k = 0; k < 3; ++k) dv[k] = (a2[k] - s2[k]) - (a1[k] - s1[k]);
          const double w = std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]) / 0.02 * kDeg / 86400;
          const double duration = search::ContactDuration(dm, contact, w);  // s
          const double ours1 = tm - duration / 2 / 86400, ours4 = tm + duration / 2 / 86400;
          contacts.Add((ours1 - c1) * 86400);
          contacts.Add((ours4 - c4) * 86400);
          const double libraryGreatest =
              Minimise([&](double x) { return sepAt(x, apparent); }, tm - 0.1, tm + 0.1);
          greatest.Add((tm - libraryGreatest) * 86400);
          if (gVerbose)
            std::printf("\n    greatest %+.1f s, contact I %+.1f s, IV %+.1f s", (tm - libraryGreatest) * 86400,
                        (ours1 - c1) * 86400, (ours4 - c4) * 86400);
        }
      }
      before = previous;
      previous = s;
    }
    std::printf("  (%d)\n", n);
  }
  Print("greatest transit, light time vs apparent (s)", greatest, "s", 10);
  Print("contacts I and IV from the tm(s) formula (s)", contacts, "s", 10);
}

double JulianDayOfYear(int year) { return swe_julday(year, 1, 1, 0, SE_GREG_CAL); }

}  // namespace

constexpr char kUsage[] =
    "usage: bench_eclipses [--from YEAR] [--to YEAR] [--verbose] [--apparent]\n"
    "Eclipse, occultation and transit times and central lines against the Swiss Ephemeris,\n"
    "years --from to --to (default 1900 to 2100, then the solar eclipses of -2000..-1901\n"
    "and -800..-701).\n"
    "  --verbose   a line for each solar eclipse, central-line point and transit\n"
    "  --apparent  positions with aberration as well, for both bodies\n";

int main(int argc, char** argv) {
  bench::CheckArgs(argc, argv, kUsage, false);
  int from = 1900, to = 2100;
  bool ancient = true;
  for (int k = 1; k < argc; ++k) {
    if (!std::strcmp(argv[k], "--from")) from = std::atoi(bench::Value(argc, argv, k)), ancient = false;
    else if (!std::strcmp(argv[k], "--to")) to = std::atoi(bench::Value(argc, argv, k)), ancient = false;
    else if (!std::strcmp(argv[k], "--verbose")) gVerbose = true;
    else if (!std::strcmp(argv[k], "--apparent")) kFlags = SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ;
    else bench::Unknown(argv[0], argv[k]);
  }
  char path[] = "/usr/share/libswe/ephe";
  swe_set_ephe_path(path);
  const double a = JulianDayOfYear(from), b = JulianDayOfYear(to + 1);
  std::printf("Eclipse geometry against the Swiss Ephemeris, %d-%d\n", from, to);
  SolarEclipses(a, b);
  LunarEclipses(a, b);
  Occultations(a, b);
  Transits(a, b);
  if (ancient) {
    for (int y : {-2000, -800}) {
      std::printf("Ancient solar eclipses, %d-%d\n", y, y + 99);
      SolarEclipses(JulianDayOfYear(y), JulianDayOfYear(y + 100));
    }
  }
  swe_close();
  return 0;
}
