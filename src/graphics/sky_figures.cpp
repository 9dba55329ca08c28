/*
 * Loads constellation lines, boundaries and name labels from a bar-separated text file, and a sky
 * map from a PNG. Positions become unit vectors once, at reading, so later queries need no angles
 * for the figures. DirectionAt returns them for a number of years from the file's positions,
 * applying proper motion to points that have one; SkyTexture::At gives the map's colour in a
 * direction.
 */
#include "core/math_helpers.h"
#include "graphics/sky_figures.h"

#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>

namespace travo::graphics {

namespace {

constexpr double kDeg = kPiD / 180;
constexpr double kMasPerYear = kDeg / 3.6e6;  // mas/yr -> rad/yr

// Succeeds when the field starts with a number, and trailing text is ignored. An empty field, a
// leading blank or a plus sign fails.
bool Number(const std::string& t, double& v) {
  return std::from_chars(t.data(), t.data() + t.size(), v).ec == std::errc();
}

// The x axis points to right ascension 0 and z to the north pole: 90, 0 degrees gives (0, 1, 0).
void Unit(double raDeg, double decDeg, double& x, double& y, double& z) {
  const double a = raDeg * kDeg, d = decDeg * kDeg;
  x = std::cos(a) * std::cos(d), y = std::sin(a) * std::cos(d), z = std::sin(d);
}

}  // namespace

// Empty fields are kept, so n bars give n + 1 fields, and even an empty line yields one; f[0]
// therefore exists for the caller.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> f;
  size_t at = 0;
  for (;;) {
    const size_t bar = line.find('|', at);
    f.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  return f;
}

// k runs through the lines, then the bounds, then the names: with 10 line points and 5 bound
// points, k = 12 is bounds[2] and k = 15 is names[0]. It must lie within the three lists together.
// Labels never move.
std::array<double, 3> SkyFigures::DirectionAt(int k, double years) const {
  const int nl = static_cast<int>(lines.size()), nb = static_cast<int>(bounds.size());
  if (k >= nl + nb) {
    const Label& l = names[static_cast<size_t>(k - nl - nb)];
    return {l.x, l.y, l.z};
  }
  const Point& p = k < nl ? lines[static_cast<size_t>(k)] : bounds[static_cast<size_t>(k - nl)];
  std::array<double, 3> u{p.x, p.y, p.z};
  if (years == 0 || (p.muEast == 0 && p.muNorth == 0)) return u;
  // As the stars move: the tangent vector grows linearly with time.
  const double rho = std::hypot(u[0], u[1]);
  // Unit vectors towards east and north at the starting position, taken before u changes. Since
  // east has unit length, muEast is an arc on the sky, with the cosine of the declination already
  // in it. At a pole east stays zero and north lies along u.
  double east[3] = {0, 0, 0}, north[3] = {0, 0, 1};
  if (rho > 1e-12) {
    east[0] = -u[1] / rho, east[1] = u[0] / rho;
    north[0] = -u[2] * u[0] / rho, north[1] = -u[2] * u[1] / rho, north[2] = rho;
  }
  double len2 = 0;
  for (int c = 0; c < 3; ++c) {
    u[static_cast<size_t>(c)] += (p.muEast * east[c] + p.muNorth * north[c]) * years;
    len2 += u[static_cast<size_t>(c)] * u[static_cast<size_t>(c)];
  }
  // The straight step leaves the unit sphere, so the sum is scaled back: 1000 mas/yr over 3600
  // years is a tangent step of one degree.
  const double len = std::sqrt(len2);
  for (double& c : u) c /= len;
  return u;
}

// Records are L (line point with proper motion in mas/yr), B (boundary point) and N (label), with
// right ascension and declination in degrees in fields 2 and 3. Records that are too short, of
// another kind or with unreadable numbers are skipped; a file that can't be opened gives empty
// lists.
SkyFigures ReadSkyFigures(const std::string& path) {
  SkyFigures out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 2 || line[0] == '#') continue;
    const std::vector<std::string> f = SplitFields(line);
    double ra = 0, dec = 0;
    if (f[0] == "L" && f.size() >= 6) {
      SkyFigures::Point p;
      double pa = 0, pd = 0;
      if (!Number(f[2], ra) || !Number(f[3], dec) || !Number(f[4], pa) || !Number(f[5], pd)) continue;
      Unit(ra, dec, p.x, p.y, p.z);
      p.muEast = pa * kMasPerYear, p.muNorth = pd * kMasPerYear;
      // The first point is a move whatever its mark, as there is no earlier point to draw from.
      p.move = f[1] != "D" || out.lines.empty();
      out.lines.push_back(p);
    } else if (f[0] == "B" && f.size() >= 4) {
      SkyFigures::Point p;
      if (!Number(f[2], ra) || !Number(f[3], dec)) continue;
      Unit(ra, dec, p.x, p.y, p.z);
      p.move = f[1] != "D" || out.bounds.empty();
      out.bounds.push_back(p);
    } else if (f[0] == "N" && f.size() >= 5) {
      SkyFigures::Label l;
      if (!Number(f[2], ra) || !Number(f[3], dec)) continue;
      Unit(ra, dec, l.x, l.y, l.z);
      l.abbrev = f[1], l.name = f[4];
      out.names.push_back(l);
    }
  }
  return out;
}

// Bilinear lookup in a map whose columns run from right ascension 0 to 360 degrees and whose rows
// run from the north pole down. An empty texture gives 0.
uint32_t SkyTexture::At(const std::array<double, 3>& u) const {
  if (width <= 0 || height <= 0) return 0;
  double ra = std::atan2(u[1], u[0]);
  if (ra < 0) ra += 2 * kPiD;
  // Rounding can push a unit vector's z just past 1, where asin would give NaN.
  const double dec = std::asin(std::clamp(u[2], -1.0, 1.0));
  // The half shifts to pixel centres: in a 360-wide map right ascension 0 gives fx = -0.5, an even
  // blend of columns 359 and 0. This needs floor below, since a plain cast would turn -0.5 into 0.
  const double fx = ra / (2 * kPiD) * width - 0.5;
  const double fy = (0.5 - dec / kPiD) * height - 0.5;
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const double tx = fx - x0, ty = fy - y0;
  auto pixel = [&](int x, int y) {
    x = ((x % width) + width) % width;  // right ascension wraps round
    y = std::clamp(y, 0, height - 1);
    return rgb[static_cast<size_t>(y) * width + x];
  };
  const uint32_t p00 = pixel(x0, y0), p10 = pixel(x0 + 1, y0), p01 = pixel(x0, y0 + 1),
                 p11 = pixel(x0 + 1, y0 + 1);
  uint32_t out = 0;
  // The four weights add up to 1, so a channel stays within 0..255 and can't spill into its
  // neighbour.
  for (int shift = 16; shift >= 0; shift -= 8) {
    auto ch = [&](uint32_t p) { return static_cast<double>(p >> shift & 255); };
    const double v = (1 - ty) * ((1 - tx) * ch(p00) + tx * ch(p10)) + ty * ((1 - tx) * ch(p01) + tx * ch(p11));
    out |= static_cast<uint32_t>(std::lround(v)) << shift;
  }
  return out;
}

SkyTexture ReadSkyTexture(const std::string& path) {
  SkyTexture out;
  // Cairo returns a surface object even on failure, so it is destroyed on both paths.
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    out.width = cairo_image_surface_get_width(s);
    out.height = cairo_image_surface_get_height(s);
    // Rows are stepped by the stride in bytes, which may exceed the width's pixels; the mask drops
    // the top byte and leaves 0xRRGGBB.
    const int stride = cairo_image_surface_get_stride(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    out.rgb.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        out.rgb[static_cast<size_t>(y) * out.width + x] =
            reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x] & 0xFFFFFF;
  }
  cairo_surface_destroy(s);
  return out;
}

}  // namespace travo::graphics
