// Readers of the minor-body element sources.
//
// kstars-data: JSON written from JPL's small-body database query API, with a
//   "fields" list naming the columns of each "data" row (values are strings or
//   null). Asteroids: full_name, H, diameter, albedo, epoch_mjd, e, a, i, om,
//   w, ma. Comets: full_name, epoch.mjd, q, e, i, w, om, tp, M1.
// MPCORB.DAT (the Minor Planet Center's export format, 1-based columns):
//   1-7 packed number, 9-13 H, 15-19 G, 21-25 packed epoch, 27-35 M,
//   38-46 argument of perihelion, 49-57 node, 60-68 inclination, 71-79 e,
//   81-91 mean daily motion, 93-103 a, 106 uncertainty U, 167-194 readable
//   designation "(1) Ceres". A header ends with a line of dashes.
// astorb.dat (Lowell Observatory): A6 number, A18 name, A15 orbit computer,
//   F5.2 H, F5.2 G, A4 B-V, A5 IRAS diameter, A4 IRAS class (each field
//   followed by a blank: the first 70 columns), then six I4 codes, arc, number
//   of observations, epoch yyyymmdd, M, omega, Omega, i, e, a, date of the
//   orbit, CEU (arcsec), rate of CEU (arcsec/day), date of CEU, ... (read as
//   blank-separated fields: the second half has no blank fields).
// CometEls.txt (MPC): 1-4 periodic number, 5 orbit type, 6-12 provisional
//   designation, 15-18 perihelion year, 20-21 month, 23-29 day, 31-39 q,
//   42-49 e, 52-59 omega, 62-69 Omega, 72-79 i, 82-89 epoch yyyymmdd,
//   92-95 H, 97-100 G (the n of the 2.5 n log r law), 103-158 designation
//   and name.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "minor_bodies.h"
#include "core/text.h"

namespace mkdata {

using travo::catalog::CometRecord;
using travo::Trim;

namespace {

std::string Column(const std::string& line, int first, int last) {
  if (static_cast<int>(line.size()) < first) return "";
  return line.substr(first - 1, last - first + 1);
}

bool ParseDouble(const std::string& text, double& out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  out = std::strtod(t.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out);
}

double Need(const std::string& text, const char* what, int lineNo) {
  double v;
  if (!ParseDouble(text, v))
    throw std::runtime_error(std::string("bad ") + what + " on line " + std::to_string(lineNo));
  return v;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Calls f(line, lineNumber) for every line of a text file (CR LF accepted),
// reading as it goes: the big element files hold over a million lines.
template <typename F>
void ForEachLine(const std::string& path, F f) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    f(line, ++lineNo);
  }
}

// yyyymmdd -> JD at 0h.
double DateJD(const std::string& yyyymmdd) {
  const std::string t = Trim(yyyymmdd);
  if (t.size() != 8) return 0;
  for (char c : t)
    if (c < '0' || c > '9') return 0;
  return JulianDay(std::stoi(t.substr(0, 4)), std::stoi(t.substr(4, 2)), std::stoi(t.substr(6, 2)));
}

// "1 Ceres (A801 AA)" / "613858 (2007 TA418)" / "(1927 LA)": number and name.
bool SplitAsteroidName(const std::string& full, int& number, std::string& name) {
  const std::string t = Trim(full);
  size_t p = 0;
  while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) ++p;
  if (p == 0) return false;
  number = std::atoi(t.substr(0, p).c_str());
  std::string rest = Trim(t.substr(p));
  if (!rest.empty() && rest[0] == '(') {
    const size_t close = rest.find(')');
    name = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  } else {
    const size_t open = rest.find(" (");
    name = Trim(open == std::string::npos ? rest : rest.substr(0, open));
  }
  return number > 0;
}

// "1P/Halley", "73P-B/Schwassmann-Wachmann", "C/1995 O1 (Hale-Bopp)",
// "P/2010 A2 (LINEAR)", "C/2020 F3": designation and name.
void SplitCometName(const std::string& full, std::string& designation, std::string& name) {
  const std::string t = Trim(full);
  const size_t open = t.rfind(" (");
  if (open != std::string::npos && t.back() == ')') {
    designation = Trim(t.substr(0, open));
    name = t.substr(open + 2, t.size() - open - 3);
    return;
  }
  const size_t slash = t.find('/');
  if (slash != std::string::npos && slash > 0 && std::isdigit(static_cast<unsigned char>(t[0]))) {
    designation = t.substr(0, slash);
    name = t.substr(slash + 1);
    return;
  }
  designation = t;
  name.clear();
}

// Conventional comet slope K = 2.5 n with n = 4 when a source gives none.
constexpr double kDefaultCometSlope = 10.0;

CometRecord MakeComet(const std::string& full, double epochJD, double q, double e, double i,
                      double w, double node, double tp, double H, bool haveH, double K) {
  CometRecord r;
  std::string d, n;
  SplitCometName(full, d, n);
  travo::catalog::SetCometNames(d, n, r);
  r.epoch = static_cast<int32_t>(std::lround(epochJD + 0.5));
  r.h100 = haveH ? static_cast<int16_t>(std::lround(std::clamp(H, -99.0, 99.0) * 100))
                 : static_cast<int16_t>(travo::catalog::kCometUnknownMagnitude);
  r.slope100 = static_cast<int16_t>(std::lround(std::clamp(K, -99.0, 99.0) * 100));
  r.e = e;
  r.i = i;
  r.argPerihelion = w;
  r.node = node;
  r.q = q;
  r.tp = tp;
  return r;
}

// Index of every named field of a kstars JSON table; throws when one is missing.
std::vector<int> FieldIndices(const nlohmann::json& doc, const std::vector<std::string>& names,
                              const std::string& path) {
  std::vector<int> out;
  const auto& fields = doc.at("fields");
  for (const auto& want : names) {
    int at = -1;
    for (size_t k = 0; k < fields.size(); ++k)
      if (fields[k].get<std::string>() == want) at = static_cast<int>(k);
    if (at < 0) throw std::runtime_error(path + ": no field " + want);
    out.push_back(at);
  }
  return out;
}

bool JsonNumber(const nlohmann::json& v, double& out) {
  if (v.is_number()) {
    out = v.get<double>();
    return true;
  }
  if (v.is_string()) return ParseDouble(v.get<std::string>(), out);
  return false;
}

}  // namespace

double JulianDay(int year, int month, double day) {
  if (month <= 2) {
    year -= 1;
    month += 12;
  }
  const int a = year / 100;
  const int b = 2 - a + a / 4;
  return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + b - 1524.5;
}

double UnpackMpcEpoch(const std::string& packed) {
  const std::string t = Trim(packed);
  if (t.size() != 5) return 0;
  auto code = [](char c) {
    if (c >= '1' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'V') return c - 'A' + 10;
    return -1;
  };
  const char century = t[0];
  if (century < 'I' || century > 'L') return 0;
  if (!std::isdigit(static_cast<unsigned char>(t[1])) || !std::isdigit(static_cast<unsigned char>(t[2])))
    return 0;
  const int year = (century - 'I' + 18) * 100 + (t[1] - '0') * 10 + (t[2] - '0');
  const int month = code(t[3]), day = code(t[4]);
  if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
  return JulianDay(year, month, day);
}

int UnpackMpcNumber(const std::string& packed) {
  const std::string t = Trim(packed);
  if (t.empty()) return -1;
  auto digit62 = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 36;
    return -1;
  };
  if (t[0] == '~') {  // 620000 + four base-62 digits
    if (t.size() != 5) return -1;
    int v = 0;
    for (size_t k = 1; k < 5; ++k) {
      const int d = digit62(t[k]);
      if (d < 0) return -1;
      v = v * 62 + d;
    }
    return 620000 + v;
  }
  if (t.size() != 5) return -1;  // provisional designations are 7 characters
  const int head = digit62(t[0]);
  if (head < 0) return -1;
  for (size_t k = 1; k < 5; ++k)
    if (!std::isdigit(static_cast<unsigned char>(t[k]))) return -1;
  return head * 10000 + std::atoi(t.substr(1).c_str());
}

std::vector<MinorPlanet> ReadKstarsAsteroids(const std::string& path) {
  const nlohmann::json doc = nlohmann::json::parse(ReadText(path));
  const std::vector<int> f = FieldIndices(
      doc, {"full_name", "H", "diameter", "albedo", "epoch_mjd", "e", "a", "i", "om", "w", "ma"}, path);
  std::vector<MinorPlanet> out;
  for (const auto& row : doc.at("data")) {
    MinorPlanet p;
    if (!row[f[0]].is_string() ||
        !SplitAsteroidName(row[f[0]].get<std::string>(), p.src.number, p.src.name))
      continue;  // unnumbered: the library is indexed by number
    double mjd, v[6];
    if (!JsonNumber(row[f[4]], mjd)) continue;
    bool ok = true;
    for (int k = 0; k < 6; ++k) ok = ok && JsonNumber(row[f[5 + k]], v[k]);
    if (!ok) continue;
    p.epochJD = mjd + 2400000.5;
    p.src.elements = {v[0], v[2], v[4], v[3], v[1], v[5]};
    if (!JsonNumber(row[f[1]], p.src.H)) p.src.H = 0;
    if (!JsonNumber(row[f[2]], p.src.diameterKm)) p.src.diameterKm = 0;
    if (!JsonNumber(row[f[3]], p.src.albedo)) p.src.albedo = -1;
    out.push_back(p);
  }
  return out;
}

std::vector<MinorPlanet> ReadMpcorb(const std::string& path) {
  std::vector<MinorPlanet> out;
  bool body = false;  // past the header's line of dashes
  std::vector<std::pair<std::string, int>> early;  // lines before any dashes
  auto parse = [&](const std::string& line, int lineNo) {
    if (Trim(line).empty()) return;
    MinorPlanet p;
    p.src.number = UnpackMpcNumber(Column(line, 1, 7));
    if (p.src.number <= 0) return;
    p.epochJD = UnpackMpcEpoch(Column(line, 21, 25));
    if (p.epochJD == 0) throw std::runtime_error(path + ": bad epoch on line " + std::to_string(lineNo));
    if (!ParseDouble(Column(line, 9, 13), p.src.H)) p.src.H = 0;
    p.src.elements.meanAnomaly = Need(Column(line, 27, 35), "M", lineNo);
    p.src.elements.argPerihelion = Need(Column(line, 38, 46), "argument of perihelion", lineNo);
    p.src.elements.node = Need(Column(line, 49, 57), "node", lineNo);
    p.src.elements.i = Need(Column(line, 60, 68), "inclination", lineNo);
    p.src.elements.e = Need(Column(line, 71, 79), "eccentricity", lineNo);
    p.src.elements.a = Need(Column(line, 93, 103), "semi-major axis", lineNo);
    const std::string u = Trim(Column(line, 106, 106));
    if (u.size() == 1 && u[0] >= '0' && u[0] <= '9') p.mpcU = u[0] - '0';
    // "(1) Ceres" or "(3708) 1974 FV1".
    const std::string readable = Trim(Column(line, 167, 194));
    const size_t close = readable.find(')');
    p.src.name = Trim(close == std::string::npos ? readable : readable.substr(close + 1));
    out.push_back(p);
  };
  // The header ends with a line of dashes. A file without one (the MPC's
  // extracts come so too) has objects from its first line: after 100 lines
  // without dashes the buffered lines are objects.
  constexpr size_t kHeaderLimit = 100;
  ForEachLine(path, [&](const std::string& line, int lineNo) {
    if (body) return parse(line, lineNo);
    if (line.rfind("-----", 0) == 0) {
      body = true;
      early.clear();
      return;
    }
    early.emplace_back(line, lineNo);
    if (early.size() >= kHeaderLimit) {
      body = true;
      for (const auto& [l, n] : early) parse(l, n);
      early.clear();
    }
  });
  if (!body)
    for (const auto& [line, lineNo] : early) parse(line, lineNo);
  return out;
}

std::vector<MinorPlanet> ReadAstorb(const std::string& path) {
  std::vector<MinorPlanet> out;
  ForEachLine(path, [&](const std::string& line, int lineNo) {
    if (Trim(line).empty()) return;
    MinorPlanet p;
    double number;
    if (!ParseDouble(Column(line, 1, 6), number) || number < 1) return;  // unnumbered
    p.src.number = static_cast<int>(number);
    p.src.name = Trim(Column(line, 8, 25));
    if (!ParseDouble(Column(line, 43, 47), p.src.H)) p.src.H = 0;
    if (!ParseDouble(Column(line, 60, 64), p.src.diameterKm)) p.src.diameterKm = 0;
    std::istringstream rest(line.size() > 70 ? line.substr(70) : "");
    std::vector<std::string> w;
    for (std::string s; rest >> s;) w.push_back(s);
    // 6 codes, arc, observations, epoch, M, omega, Omega, i, e, a, orbit date, CEU, rate, CEU date.
    if (w.size() < 19) throw std::runtime_error(path + ": short line " + std::to_string(lineNo));
    p.epochJD = DateJD(w[8]);
    if (p.epochJD == 0) throw std::runtime_error(path + ": bad epoch on line " + std::to_string(lineNo));
    p.src.elements.meanAnomaly = Need(w[9], "M", lineNo);
    p.src.elements.argPerihelion = Need(w[10], "argument of perihelion", lineNo);
    p.src.elements.node = Need(w[11], "node", lineNo);
    p.src.elements.i = Need(w[12], "inclination", lineNo);
    p.src.elements.e = Need(w[13], "eccentricity", lineNo);
    p.src.elements.a = Need(w[14], "semi-major axis", lineNo);
    p.ceuArcsec = Need(w[16], "CEU", lineNo);
    p.ceuRate = Need(w[17], "CEU rate", lineNo);
    p.ceuDateJD = DateJD(w[18]);
    if (p.ceuDateJD == 0) p.ceuArcsec = -1;
    out.push_back(p);
  });
  return out;
}

std::vector<CometRecord> ReadKstarsComets(const std::string& path) {
  const nlohmann::json doc = nlohmann::json::parse(ReadText(path));
  const std::vector<int> f =
      FieldIndices(doc, {"full_name", "epoch.mjd", "q", "e", "i", "w", "om", "tp", "M1"}, path);
  std::vector<CometRecord> out;
  for (const auto& row : doc.at("data")) {
    if (!row[f[0]].is_string()) continue;
    double v[7], H = 0;
    bool ok = true;
    for (int k = 0; k < 7; ++k) ok = ok && JsonNumber(row[f[1 + k]], v[k]);
    if (!ok) continue;
    const bool haveH = JsonNumber(row[f[8]], H);
    out.push_back(MakeComet(row[f[0]].get<std::string>(), v[0] + 2400000.5, v[1], v[2], v[3], v[4],
                            v[5], v[6], H, haveH, kDefaultCometSlope));
  }
  return out;
}

std::vector<CometRecord> ReadCometEls(const std::string& path) {
  std::vector<CometRecord> out;
  ForEachLine(path, [&](const std::string& line, int lineNo) {
    if (Trim(line).empty()) return;
    const int year = static_cast<int>(Need(Column(line, 15, 18), "perihelion year", lineNo));
    const int month = static_cast<int>(Need(Column(line, 20, 21), "perihelion month", lineNo));
    const double day = Need(Column(line, 23, 29), "perihelion day", lineNo);
    const double tp = JulianDay(year, month, day);
    const double q = Need(Column(line, 31, 39), "q", lineNo);
    const double e = Need(Column(line, 42, 49), "e", lineNo);
    const double w = Need(Column(line, 52, 59), "argument of perihelion", lineNo);
    const double node = Need(Column(line, 62, 69), "node", lineNo);
    const double i = Need(Column(line, 72, 79), "inclination", lineNo);
    double epoch = DateJD(Column(line, 82, 89));
    if (epoch == 0) epoch = std::floor(tp - 0.5) + 0.5;  // no epoch: elements for perihelion
    double H = 0, n = 0;
    const bool haveH = ParseDouble(Column(line, 92, 95), H);
    const double K = ParseDouble(Column(line, 97, 100), n) ? 2.5 * n : kDefaultCometSlope;
    std::string full = Trim(Column(line, 103, 158));
    if (full.empty()) full = Trim(Column(line, 1, 12));
    out.push_back(MakeComet(full, epoch, q, e, i, w, node, tp, H, haveH, K));
  });
  return out;
}

}  // namespace mkdata
