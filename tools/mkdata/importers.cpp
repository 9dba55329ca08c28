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
#include <memory>
#include <sstream>
#include <stdexcept>
#include <zlib.h>

#include "catalog/designations.h"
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

// A line that cannot be imported: the reason, without file and line (the
// reader adds them).
struct LineFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

double Need(const std::string& text, const char* what) {
  double v;
  if (!ParseDouble(text, v)) throw LineFault(std::string("bad ") + what + " '" + Trim(text) + "'");
  return v;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Calls f(line, lineNumber) for every line of a text file, plain or
// gzip-compressed (zlib reads a plain file as it stands), CR LF accepted,
// reading as it goes: the big element files hold over a million lines. A
// damaged or truncated gzip stream is an error naming the file.
template <typename F>
void ForEachLine(const std::string& path, F f) {
  std::unique_ptr<gzFile_s, int (*)(gzFile)> in(gzopen(path.c_str(), "rb"), gzclose);
  if (!in) throw std::runtime_error("cannot read " + path);
  gzbuffer(in.get(), 1 << 17);
  std::string line;
  long lineNo = 0;
  char buf[4096];
  while (gzgets(in.get(), buf, sizeof buf) != nullptr) {
    line += buf;
    if (line.back() != '\n' && !gzeof(in.get())) continue;  // a line longer than the buffer
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    f(line, ++lineNo);
    line.clear();
  }
  int code = Z_OK;
  const char* message = gzerror(in.get(), &code);
  if (code != Z_OK && code != Z_STREAM_END) {
    std::string why = message && *message ? message : "read error";
    if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);  // zlib names the path too
    throw std::runtime_error(path + ": " + why + " (a damaged or truncated file?)");
  }
}

// Guards an import against a file of another kind: when none of the first
// kProbeLines candidate lines is an orbit, the file is refused.
class CatalogueProbe {
 public:
  CatalogueProbe(const std::string& path, const char* kind, ImportLog& log)
      : path_(path), kind_(kind), log_(log) {}
  // Runs one line's parser; a LineFault is logged (strict: thrown).
  template <typename F>
  void Line(long lineNo, F parse) {
    try {
      parse();
      ++good_;
    } catch (const LineFault& e) {
      ++bad_;
      if (bad_ == 1) first_ = "line " + std::to_string(lineNo) + ": " + e.what();
      if (good_ == 0 && bad_ >= kProbeLines) Refuse();
      log_.Skip(path_, lineNo, e.what());
    }
  }
  // At the end: a file without a single orbit is no catalogue either.
  void Finish() const {
    if (good_ == 0) Refuse();
  }

 private:
  static constexpr long kProbeLines = 20;
  [[noreturn]] void Refuse() const {
    std::string why = "no orbit in it";
    if (bad_ >= kProbeLines) why = "none of its first " + std::to_string(bad_) + " lines is an orbit; " + first_;
    else if (bad_ > 0) why = "no orbit in its " + std::to_string(bad_) + " line(s); " + first_;
    throw std::runtime_error(path_ + ": not " + kind_ + " (" + why + "); nothing imported");
  }
  std::string first_;
  std::string path_;
  const char* kind_;
  ImportLog& log_;
  long good_ = 0, bad_ = 0;
};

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

void ImportLog::Skip(const std::string& file, long line, const std::string& reason) {
  if (strict) throw std::runtime_error(file + ":" + std::to_string(line) + ": " + reason);
  skipped.push_back({file, line, reason});
}

std::string ImportLog::Text() const {
  std::string out;
  for (const auto& e : skipped) out += e.file + ":" + std::to_string(e.line) + ": " + e.reason + "\n";
  return out;
}

std::vector<MinorPlanet> ReadMpcorb(const std::string& path, ImportLog& log) {
  std::vector<MinorPlanet> out;
  CatalogueProbe probe(path, "an MPCORB.DAT catalogue", log);
  bool body = false;  // past the header's line of dashes
  std::vector<std::pair<std::string, long>> early;  // lines before any dashes
  auto parse = [&](const std::string& line, long lineNo) {
    if (Trim(line).empty()) return;
    probe.Line(lineNo, [&] {
      MinorPlanet p;
      const std::string id = Column(line, 1, 7);
      p.src.number = UnpackMpcNumber(id);
      if (p.src.number <= 0) {
        if (!travo::catalog::IsPackedDesignation(id))
          throw LineFault("bad number or designation '" + Trim(id) + "'");
        p.src.number = 0;
        p.designation = Trim(id);
      }
      p.epochJD = UnpackMpcEpoch(Column(line, 21, 25));
      if (p.epochJD == 0) throw LineFault("bad epoch '" + Trim(Column(line, 21, 25)) + "'");
      if (!ParseDouble(Column(line, 9, 13), p.src.H)) p.src.H = 0;
      p.src.elements.meanAnomaly = Need(Column(line, 27, 35), "M");
      p.src.elements.argPerihelion = Need(Column(line, 38, 46), "argument of perihelion");
      p.src.elements.node = Need(Column(line, 49, 57), "node");
      p.src.elements.i = Need(Column(line, 60, 68), "inclination");
      p.src.elements.e = Need(Column(line, 71, 79), "eccentricity");
      p.src.elements.a = Need(Column(line, 93, 103), "semi-major axis");
      const std::string u = Trim(Column(line, 106, 106));
      if (u.size() == 1 && u[0] >= '0' && u[0] <= '9') p.mpcU = u[0] - '0';
      // "(1) Ceres", "(3708) 1974 FV1" or, unnumbered, "2022 OU15".
      const std::string readable = Trim(Column(line, 167, 194));
      const size_t close = readable.find(')');
      p.src.name = Trim(close == std::string::npos ? readable : readable.substr(close + 1));
      p.sourceLine = lineNo;
      out.push_back(p);
    });
  };
  // The header ends with a line of dashes. A file without one (the MPC's
  // extracts come so too) has objects from its first line: after 100 lines
  // without dashes the buffered lines are objects.
  constexpr size_t kHeaderLimit = 100;
  ForEachLine(path, [&](const std::string& line, long lineNo) {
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
  probe.Finish();
  return out;
}

std::vector<MinorPlanet> ReadAstorb(const std::string& path, ImportLog& log) {
  std::vector<MinorPlanet> out;
  CatalogueProbe probe(path, "an astorb.dat catalogue", log);
  ForEachLine(path, [&](const std::string& line, long lineNo) {
    if (Trim(line).empty()) return;
    probe.Line(lineNo, [&] {
      MinorPlanet p;
      const std::string numberText = Trim(Column(line, 1, 6));
      p.src.name = Trim(Column(line, 8, 25));
      if (numberText.empty()) {
        // Unnumbered: the name column holds the provisional designation.
        p.designation = travo::catalog::PackDesignation(p.src.name);
        if (p.designation.empty())
          throw LineFault("no number and no provisional designation '" + p.src.name + "'");
      } else {
        double number;
        if (!ParseDouble(numberText, number) || number < 1 || number != std::floor(number) || number > 1e8)
          throw LineFault("bad number '" + numberText + "'");
        p.src.number = static_cast<int>(number);
      }
      if (!ParseDouble(Column(line, 43, 47), p.src.H)) p.src.H = 0;
      if (!ParseDouble(Column(line, 60, 64), p.src.diameterKm)) p.src.diameterKm = 0;
      std::istringstream rest(line.size() > 70 ? line.substr(70) : "");
      std::vector<std::string> w;
      for (std::string s; rest >> s;) w.push_back(s);
      // 6 codes, arc, observations, epoch, M, omega, Omega, i, e, a, orbit date, CEU, rate, CEU date.
      if (w.size() < 19) throw LineFault("short line (" + std::to_string(w.size()) + " of 19 fields after column 70)");
      p.epochJD = DateJD(w[8]);
      if (p.epochJD == 0) throw LineFault("bad epoch '" + w[8] + "'");
      p.src.elements.meanAnomaly = Need(w[9], "M");
      p.src.elements.argPerihelion = Need(w[10], "argument of perihelion");
      p.src.elements.node = Need(w[11], "node");
      p.src.elements.i = Need(w[12], "inclination");
      p.src.elements.e = Need(w[13], "eccentricity");
      p.src.elements.a = Need(w[14], "semi-major axis");
      p.ceuArcsec = Need(w[16], "CEU");
      p.ceuRate = Need(w[17], "CEU rate");
      p.ceuDateJD = DateJD(w[18]);
      if (p.ceuDateJD == 0) p.ceuArcsec = -1;
      p.sourceLine = lineNo;
      out.push_back(p);
    });
  });
  probe.Finish();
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

std::vector<CometRecord> ReadCometEls(const std::string& path, ImportLog& log) {
  std::vector<CometRecord> out;
  CatalogueProbe probe(path, "a CometEls.txt catalogue", log);
  ForEachLine(path, [&](const std::string& line, long lineNo) {
    if (Trim(line).empty()) return;
    probe.Line(lineNo, [&] {
      const int year = static_cast<int>(Need(Column(line, 15, 18), "perihelion year"));
      const int month = static_cast<int>(Need(Column(line, 20, 21), "perihelion month"));
      if (month < 1 || month > 12) throw LineFault("bad perihelion month '" + Trim(Column(line, 20, 21)) + "'");
      const double day = Need(Column(line, 23, 29), "perihelion day");
      const double tp = JulianDay(year, month, day);
      const double q = Need(Column(line, 31, 39), "q");
      const double e = Need(Column(line, 42, 49), "e");
      const double w = Need(Column(line, 52, 59), "argument of perihelion");
      const double node = Need(Column(line, 62, 69), "node");
      const double i = Need(Column(line, 72, 79), "inclination");
      double epoch = DateJD(Column(line, 82, 89));
      if (epoch == 0) epoch = std::floor(tp - 0.5) + 0.5;  // no epoch: elements for perihelion
      double H = 0, n = 0;
      const bool haveH = ParseDouble(Column(line, 92, 95), H);
      const double K = ParseDouble(Column(line, 97, 100), n) ? 2.5 * n : kDefaultCometSlope;
      std::string full = Trim(Column(line, 103, 158));
      if (full.empty()) full = Trim(Column(line, 1, 12));
      out.push_back(MakeComet(full, epoch, q, e, i, w, node, tp, H, haveH, K));
    });
  });
  probe.Finish();
  return out;
}

}  // namespace mkdata
