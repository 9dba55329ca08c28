#include "graphics/sky_figures.h"

#include <charconv>
#include <cmath>
#include <fstream>

namespace travo::graphics {

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;
constexpr double kMasPerYear = kDeg / 3.6e6;  // mas/yr -> rad/yr

std::vector<std::string> Fields(const std::string& line) {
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

bool Number(const std::string& t, double& v) {
  return std::from_chars(t.data(), t.data() + t.size(), v).ec == std::errc();
}

void Unit(double raDeg, double decDeg, double& x, double& y, double& z) {
  const double a = raDeg * kDeg, d = decDeg * kDeg;
  x = std::cos(a) * std::cos(d), y = std::sin(a) * std::cos(d), z = std::sin(d);
}

}  // namespace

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
  const double len = std::sqrt(len2);
  for (double& c : u) c /= len;
  return u;
}

SkyFigures ReadSkyFigures(const std::string& path) {
  SkyFigures out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 2 || line[0] == '#') continue;
    const std::vector<std::string> f = Fields(line);
    double ra = 0, dec = 0;
    if (f[0] == "L" && f.size() >= 6) {
      SkyFigures::Point p;
      double pa = 0, pd = 0;
      if (!Number(f[2], ra) || !Number(f[3], dec) || !Number(f[4], pa) || !Number(f[5], pd)) continue;
      Unit(ra, dec, p.x, p.y, p.z);
      p.muEast = pa * kMasPerYear, p.muNorth = pd * kMasPerYear;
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

}  // namespace travo::graphics
