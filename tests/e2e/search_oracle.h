// Event times from the Swiss Ephemeris (JPL DE431): positions of the
// planets and the Moon, and root-finding or minimisation on them, for
// checking the event searches.
//
// Positions are geocentric, J2000 equator, in AU, without aberration and
// light deflection, light-time corrected unless geometric positions are
// asked for. Directions in a frame fixed at one date (the searches work in
// the integration frame, the true equator of a recent frame epoch, held
// fixed between frame updates) come from the IAU 1976 precession and the
// main terms of the nutation.
#pragma once
#include <swephexp.h>

#include <cmath>
#include <stdexcept>

namespace oracle {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = 180 / kPi;
constexpr double kArcsec = kPi / 648000;

// Apparent geocentric right ascension and declination of date (degrees),
// without light deflection (the program applies none).
inline void Apparent(double jdTT, int body, double& raDeg, double& decDeg) {
  static char path[] = "/usr/share/libswe/ephe";
  swe_set_ephe_path(path);
  double x[6];
  char err[AS_MAXCH] = {0};
  const int got = swe_calc(jdTT, body, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_NOGDEFL, x, err);
  if (got < 0 || !(got & SEFLG_SWIEPH)) throw std::runtime_error(std::string("swe_calc: ") + err);
  raDeg = x[0];
  decDeg = x[1];
}

// Geocentric position (AU, J2000 equator) of a Swiss Ephemeris body; with
// aberration (and light time) its apparent direction.
inline void Geocentric(double jdTT, int body, bool lightTime, double out[3], bool aberration = false) {
  static char path[] = "/usr/share/libswe/ephe";
  static bool pathSet = false;
  if (!pathSet) {
    swe_set_ephe_path(path);
    pathSet = true;
  }
  double x[6];
  char err[AS_MAXCH] = {0};
  int flags = SEFLG_SWIEPH | SEFLG_J2000 | SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_NOGDEFL | SEFLG_ICRS |
              SEFLG_NONUT;
  if (!aberration || !lightTime) flags |= SEFLG_NOABERR;
  if (!lightTime) flags |= SEFLG_TRUEPOS;
  const int got = swe_calc(jdTT, body, flags, x, err);
  if (got < 0 || !(got & SEFLG_SWIEPH)) throw std::runtime_error(std::string("swe_calc: ") + err);
  out[0] = x[0], out[1] = x[1], out[2] = x[2];
}

// J2000 equator -> true equator and equinox of date (or, without the
// nutation, the mean equator and equinox), as a fixed matrix.
struct Frame {
  double m[3][3];
  double obliquity;  // true obliquity of date, radians
  void Apply(const double in[3], double out[3]) const {
    for (int i = 0; i < 3; ++i) out[i] = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2];
  }
};

inline void Multiply(const double a[3][3], const double b[3][3], double c[3][3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}
inline void RotX(double a, double r[3][3]) {
  const double c = std::cos(a), s = std::sin(a);
  const double m[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
}
inline void RotZ(double a, double r[3][3]) {
  const double c = std::cos(a), s = std::sin(a);
  const double m[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
}
inline void RotY(double a, double r[3][3]) {
  const double c = std::cos(a), s = std::sin(a);
  const double m[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
}

inline Frame FrameOfDate(double jdTT, bool nutation = true) {
  const double t = (jdTT - 2451545.0) / 36525;
  // IAU 1976 precession (Lieske et al. 1977), arcseconds.
  const double zeta = (2306.2181 + (0.30188 + 0.017998 * t) * t) * t * kArcsec;
  const double z = (2306.2181 + (1.09468 + 0.018203 * t) * t) * t * kArcsec;
  const double theta = (2004.3109 - (0.42665 + 0.041833 * t) * t) * t * kArcsec;
  double a[3][3], b[3][3], c[3][3], p[3][3];
  RotZ(-zeta, a);
  RotY(theta, b);
  Multiply(b, a, c);
  RotZ(-z, a);
  Multiply(a, c, p);
  // Nutation: the largest terms of the IAU 1980 series.
  const double om = (125.04452 - 1934.136261 * t) / kDeg;
  const double ls = (280.4665 + 36000.7698 * t) / kDeg;
  const double lm = (218.3165 + 481267.8813 * t) / kDeg;
  const double dpsi = nutation ? (-17.20 * std::sin(om) - 1.32 * std::sin(2 * ls) - 0.23 * std::sin(2 * lm) +
                                  0.21 * std::sin(2 * om)) * kArcsec
                             : 0;
  const double deps = nutation ? (9.20 * std::cos(om) + 0.57 * std::cos(2 * ls) + 0.10 * std::cos(2 * lm) -
                                  0.09 * std::cos(2 * om)) * kArcsec
                             : 0;
  const double eps0 = (84381.448 - 46.8150 * t) * kArcsec;
  const double eps = eps0 + deps;
  double n[3][3];
  RotX(eps0, a);
  RotZ(-dpsi, b);
  Multiply(b, a, c);
  RotX(-eps, a);
  Multiply(a, c, n);
  Frame f;
  Multiply(n, p, f.m);
  f.obliquity = eps;
  return f;
}

inline double Norm(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Angle between two vectors, degrees.
inline double Separation(const double a[3], const double b[3]) {
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  return std::atan2(Norm(c), a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) * kDeg;
}

// Longitude (0..360) and latitude, degrees; in the ecliptic of the frame's
// obliquity when ecliptic.
inline void Spherical(const Frame& f, const double j2000[3], bool ecliptic, double& lon, double& lat) {
  double v[3];
  f.Apply(j2000, v);
  if (ecliptic) {
    const double c = std::cos(f.obliquity), s = std::sin(f.obliquity);
    const double y = v[1] * c + v[2] * s, z = v[2] * c - v[1] * s;
    v[1] = y, v[2] = z;
  }
  lon = std::atan2(v[1], v[0]) * kDeg;
  if (lon < 0) lon += 360;
  lat = std::asin(v[2] / Norm(v)) * kDeg;
}

// The minimum of a unimodal function on [a, b] (golden section), to ~1e-9 of the interval.
template <class F>
double Minimize(F&& f, double a, double b) {
  const double g = (std::sqrt(5.0) - 1) / 2;
  double c = b - g * (b - a), d = a + g * (b - a);
  double fc = f(c), fd = f(d);
  for (int i = 0; i < 200 && b - a > 1e-10; ++i) {
    if (fc < fd) {
      b = d, d = c, fd = fc;
      c = b - g * (b - a);
      fc = f(c);
    } else {
      a = c, c = d, fc = fd;
      d = a + g * (b - a);
      fd = f(d);
    }
  }
  return 0.5 * (a + b);
}

// A root of f on [a, b] with a sign change (bisection); NaN without one.
template <class F>
double Root(F&& f, double a, double b) {
  double fa = f(a), fb = f(b);
  if (fa * fb > 0) return NAN;
  for (int i = 0; i < 200 && b - a > 1e-10; ++i) {
    const double m = 0.5 * (a + b), fm = f(m);
    if ((fm < 0) == (fa < 0)) {
      a = m, fa = fm;
    } else {
      b = m, fb = fm;
    }
  }
  return 0.5 * (a + b);
}

// Rate (per day) of a function of time by a central difference.
template <class F>
double Rate(F&& f, double t, double h = 0.01) {
  return (f(t + h) - f(t - h)) / (2 * h);
}

// Angle difference a - b reduced to -180..180 degrees.
inline double Wrap180(double d) {
  while (d > 180) d -= 360;
  while (d < -180) d += 360;
  return d;
}

}  // namespace oracle
