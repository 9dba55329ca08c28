// Delta-T: the observed table joined to the built-in model (polynomials by
// rounded year), fixed and custom modes and the coefficient file.
#include "timescale/delta_t.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/safe_write.h"

namespace travo::timescale {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kDaysPerYear = 365.25;

// Horner evaluation of c[0] + c[1] x + ... + c[n-1] x^(n-1).
template <size_t N>
double Poly(const double (&c)[N], double x) {
  double r = c[N - 1];
  for (size_t i = N - 1; i-- > 0;) r = r * x + c[i];
  return r;
}

// The long-term parabola, u in centuries from 1820.
double Parabola(double y) {
  const double u = (y - 1820) / 100;
  return -20 + 32 * u * u;
}

}  // namespace

double DeltaTModelSeconds(double y) {
  // Segments switch on the rounded year (halves to even), so each is used
  // from half a year before its first year; the pieces are not forced to join.
  const double r = std::nearbyint(y);
  if (r < -500) return Parabola(y);
  if (r <= 499) {
    static const double c[] = {10583.6,      -1014.41,    33.78311,    -5.952053,
                               -0.1798452,   0.022174192, 0.0090316521};
    return Poly(c, y / 100);
  }
  if (r <= 1599) {
    static const double c[] = {1574.2,     -556.01,      71.23472,    0.319781,
                               -0.8503463, -0.005050998, 0.0083572073};
    return Poly(c, (y - 1000) / 100);
  }
  if (r <= 1699) {
    static const double c[] = {120, -0.9808, -0.01532, 1.0 / 7129};
    return Poly(c, y - 1600);
  }
  if (r <= 1799) {
    static const double c[] = {8.83, 0.1603, -0.0059285, 0.00013336, -1.0 / 1174000};
    return Poly(c, y - 1700);
  }
  if (r <= 1859) {
    static const double c[] = {13.72,         -0.332447,     0.0068612,      0.0041116,
                               -0.00037436,   0.0000121272,  -0.0000001699,  0.000000000875};
    return Poly(c, y - 1800);
  }
  if (r <= 1899) {
    // The constant term is a single-precision value (7.619999885559082).
    static const double c[] = {static_cast<double>(7.62f), 0.5737, -0.251754, 0.01680668,
                               -0.0004473624, 1.0 / 233174};
    return Poly(c, y - 1860);
  }
  if (r <= 1919) {
    static const double c[] = {-2.79, 1.494119, -0.0598939, 0.0061966, -0.000197};
    return Poly(c, y - 1900);
  }
  if (r <= 1940) {
    static const double c[] = {21.2, 0.84493, -0.0761, 0.0020936};
    return Poly(c, y - 1920);
  }
  if (r <= 1960) {
    static const double c[] = {29.07, 0.407, -0.00429185, 1.0 / 2547};
    return Poly(c, y - 1950);
  }
  if (r <= 1985) {
    static const double c[] = {45.45, 1.067, -0.0038462, -1.0 / 718};
    return Poly(c, y - 1975);
  }
  if (r <= 2010) {
    static const double c[] = {63.8303,     0.329225,       -0.0522713,   0.0027282,
                               0.000432392, -0.00001419196, -0.00000144749};
    return Poly(c, y - 2000);
  }
  if (r <= 2013) return 63.994 + 0.2308 * (y - 2000);
  if (r <= 2049) {
    static const double c[] = {62.92, 0.32217, 0.005589};
    return Poly(c, y - 2000);
  }
  if (r <= 2149) return Parabola(y) - 0.5628 * (2150 - y);
  return Parabola(y);
}

namespace {

// The loaded table: node i at firstYear + i * step, seconds[i] in seconds.
struct ObservedTable {
  double firstYear = 0, step = 0;
  std::vector<double> seconds;
  double LastYear() const { return firstYear + step * static_cast<double>(seconds.size() - 1); }
};
ObservedTable observed;  // loaded once at start-up, read-only afterwards

// Cubic Hermite interpolation with central-difference slopes (one-sided at
// the ends): continuous in value and rate at the nodes.
double TableSeconds(const ObservedTable& t, double year) {
  const size_t n = t.seconds.size();
  double x = (year - t.firstYear) / t.step;
  size_t i = static_cast<size_t>(std::floor(x));
  if (i >= n - 1) i = n - 2;
  x -= static_cast<double>(i);
  auto slope = [&](size_t k) {  // seconds per node interval
    if (k == 0) return t.seconds[1] - t.seconds[0];
    if (k == n - 1) return t.seconds[n - 1] - t.seconds[n - 2];
    return (t.seconds[k + 1] - t.seconds[k - 1]) / 2;
  };
  const double p0 = t.seconds[i], p1 = t.seconds[i + 1], m0 = slope(i), m1 = slope(i + 1);
  const double x2 = x * x, x3 = x2 * x;
  return (2 * x3 - 3 * x2 + 1) * p0 + (x3 - 2 * x2 + x) * m0 + (-2 * x3 + 3 * x2) * p1 +
         (x3 - x2) * m1;
}

// 0 at x = 0, 1 at x = 1, with zero slope at both.
double Smoothstep(double x) { return x * x * (3 - 2 * x); }

}  // namespace

void LoadDeltaTTable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) TRAVO_FAIL(kErrFileNotFound, path);
  ObservedTable t;
  std::string line;
  double lastYear = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] == '#') continue;
    std::istringstream words(line);
    double year = 0, seconds = 0;
    std::string rest;
    if (!(words >> year >> seconds) || (words >> rest) || !std::isfinite(year) ||
        !std::isfinite(seconds))
      TRAVO_FAIL(kErrInputPastEnd, path + ": " + line);
    if (t.seconds.empty()) {
      t.firstYear = year;
    } else if (t.seconds.size() == 1) {
      t.step = year - t.firstYear;
      if (!(t.step > 0)) TRAVO_FAIL(kErrInputPastEnd, path + ": years not increasing");
    } else if (std::fabs(year - lastYear - t.step) > 1e-6 * t.step) {
      TRAVO_FAIL(kErrInputPastEnd, path + ": years not equally spaced at " + line);
    }
    lastYear = year;
    t.seconds.push_back(seconds);
  }
  if (t.seconds.size() < 2 || t.LastYear() - t.firstYear < kDeltaTJoinBefore + kDeltaTJoinAfter)
    TRAVO_FAIL(kErrInputPastEnd, path + ": too short a table");
  observed = std::move(t);
}

void ClearDeltaTTable() { observed = ObservedTable{}; }

DeltaTTableSpan LoadedDeltaTTableSpan() {
  if (observed.seconds.empty()) return {};
  return {observed.firstYear, observed.LastYear()};
}

namespace {

DeltaTAutoModel autoModel = DeltaTAutoModel::kReconstruction;  // set once at start-up

// The long-term parabola of the reconstruction, -320 + 32.5 u^2 s with u in
// centuries from 1825, for a lunar tidal acceleration of -25.85"/cy^2, carried
// to the data sets' -25.80"/cy^2 by the usual -0.91072 (ndot - ndot0) u^2 s
// (the Moon's longitude, and so the eclipse record, ties Delta-T to ndot).
constexpr double kTidalData = -25.80, kTidalParabola = -25.85;  // arcsec / cy^2
double LongTermParabola(double y) {
  const double u = (y - 1825) / 100;
  return -320 + 32.5 * u * u - 0.91072 * (kTidalData - kTidalParabola) * u * u;
}
double LongTermParabolaRate(double y) {  // seconds per year
  const double u = (y - 1825) / 100;
  return (65 - 2 * 0.91072 * (kTidalData - kTidalParabola)) * u / 100;
}

// Before the first node of a table that reaches back to the reconstruction's
// start: the parabola shifted to the table's value there, with the difference
// of rates fading out over kDeltaTParabolaJoin years, so value and rate are
// continuous at the first node and at the end of the fade.
double BeforeTable(const ObservedTable& t, double year) {
  const double y0 = t.firstYear;
  const double value0 = t.seconds[0];
  const double rate0 = (t.seconds[1] - t.seconds[0]) / t.step;  // the table's one-sided slope
  const double offset = value0 - LongTermParabola(y0);
  const double rateOffset = rate0 - LongTermParabolaRate(y0);
  double fade = 0;
  if (year > y0 - kDeltaTParabolaJoin)
    fade = Smoothstep((year - (y0 - kDeltaTParabolaJoin)) / kDeltaTParabolaJoin);
  return LongTermParabola(year) + offset + rateOffset * (year - y0) * fade;
}

}  // namespace

void SetDeltaTAutoModel(DeltaTAutoModel model) { autoModel = model; }
DeltaTAutoModel CurrentDeltaTAutoModel() { return autoModel; }

double DeltaTAutoSeconds(double year) {
  const double model = DeltaTModelSeconds(year);
  if (autoModel == DeltaTAutoModel::kPolynomials || observed.seconds.empty()) return model;
  const bool reachesBack = observed.firstYear <= kDeltaTReconstructionStart;
  if (reachesBack && year < observed.firstYear) return BeforeTable(observed, year);
  if (!(year >= observed.firstYear && year < observed.LastYear())) return model;
  const double table = TableSeconds(observed, year);
  const double pureFrom = observed.firstYear + (reachesBack ? 0 : kDeltaTJoinBefore);
  const double pureTo = observed.LastYear() - kDeltaTJoinAfter;
  double w = 1;  // weight of the table
  if (year < pureFrom)
    w = Smoothstep((year - observed.firstYear) / kDeltaTJoinBefore);
  else if (year > pureTo)
    w = Smoothstep((observed.LastYear() - year) / kDeltaTJoinAfter);
  return model + w * (table - model);
}

double DeltaT(DaysJ2000Tt epoch, const DeltaTSettings& s) {
  if (s.mode == DeltaTMode::kOff) return 0;
  if (s.mode == DeltaTMode::kFixed) return s.a / kSecondsPerDay;
  if (s.mode == DeltaTMode::kCustom) {
    const double t = epoch / kDaysPerYear;
    return (s.a + s.b * t + s.c * t * t) / kSecondsPerDay;
  }
  return DeltaTAutoSeconds(epoch / kDaysPerYear + 2000) / kSecondsPerDay;
}

DaysJ2000 ShownTime(DaysJ2000Tt epoch, const DeltaTSettings& settings) {
  return DeltaTOn(settings) ? epoch - DeltaT(epoch, settings) : epoch;
}

const char* TimeScaleLabel(const DeltaTSettings& settings, bool horizontal) {
  if (horizontal) return "LT";
  return DeltaTOn(settings) ? "UT" : "TT";
}

double DeltaTNumber(std::string_view text) {
  std::string s(text);
  const char* p = s.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  char* end = nullptr;
  const double v = std::strtod(p, &end);
  if (end == p || !std::isfinite(v)) return 0;
  return v;
}

void ReadDeltaTCoefficients(const std::string& path, DeltaTSettings& settings) {
  std::ifstream in(path, std::ios::binary);
  if (!in) TRAVO_FAIL(kErrFileNotFound, path);
  std::ostringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  // Free format: numbers separated by blanks, commas or line ends (\n or \r\n).
  for (char& ch : text)
    if (ch == ',' || ch == '\r' || ch == '\t') ch = ' ';
  std::istringstream words(text);
  double v[3];
  for (double& x : v) {
    std::string w;
    if (!(words >> w)) TRAVO_FAIL(kErrInputPastEnd, path);
    x = DeltaTNumber(w);
  }
  settings.a = v[0];
  settings.b = v[1];
  settings.c = v[2];
}

namespace {

// Shortest of %.15g / %.17g that reads back to the same double.
std::string NumberText(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  if (std::strtod(buf, nullptr) != v) std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

}  // namespace

void WriteDeltaTCoefficients(const std::string& path, const DeltaTSettings& s) {
  // Through a temporary created new beside the file (never through a link
  // planted at its name), renamed over it: the old file stays whole on failure.
  const std::string body = NumberText(s.a) + "\n" + NumberText(s.b) + "\n" + NumberText(s.c) + "\n";
  int error = 0;
  if (!ReplaceFile(path, body, &error))
    TRAVO_FAIL(WriteErrorNumber(error), path + ": " + DescribeWriteError(error));
}

}  // namespace travo::timescale
