// The star catalogue: BIN/STARS3D.BIN, BIN/STNAMS3D.BIN, BIN/STDES3D.BIN, and
// CFG/COSTLAB.DAT, CFG/FILTER.STR, CFG/SelStar.dat, from Debian's kstars-data.
//
// Sources (all in /usr/share/kstars):
//  - stars.dat: the Hipparcos and Tycho stars to magnitude 9.0 (text; J2000
//    positions, proper motions in mas/yr with cos(dec) applied to the one in
//    right ascension, parallax in mas, V magnitude, B-V, spectral type, the
//    multiplicity flag, Bayer/Flamsteed designation and proper name);
//  - namedstars.dat, unnamedstars.dat: the stars to magnitude 8.0 in the
//    binary star-data format, which also carry the Henry Draper number. A
//    star of stars.dat takes the HD number of its binary counterpart (see
//    MergeBinaryStars); binary stars that stars.dat lacks are added. Stars
//    without an HD number in kstars-data (most fainter than 8.0) get
//    catalogue number 0.
//  - OpenNGC.kscat (SQLite): the deep-sky objects: every Messier object and
//    every NGC/IC cluster, nebula or galaxy of magnitude 11 or brighter.
//  - cnames.dat: the constellation abbreviations.
//
// Record order: by right ascension, except that the faintest record is moved
// to the front so the program's catalogue limit (read from the first 64
// records) is the true one. Deep-sky magnitudes are stored 2 fainter-coded
// (the program adds 2) and clamped to the faintest star code.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/star_records.h"
#include "constellations.h"
#include "core/math_helpers.h"
#include "core/text.h"
#include "mkdata.h"
#include "output.h"
#include "sqlite_query.h"

namespace mkdata {

namespace {

using travo::catalog::StarRecord;

const char* const kKstarsDir = "/usr/share/kstars/";
constexpr double kYearsToJ2000 = 8.75;  // J1991.25 -> J2000.0
constexpr int kErrorCodeTypical = 30;  // sigma = 2^3 = 8 mas: Hipparcos at J2000, typical

struct SourceStar {
  double raHours = 0, decDeg = 0;
  double pmRa = 0, pmDec = 0, parallax = 0;  // mas/yr, mas
  double magnitude = 0;
  std::string spectral;  // two characters
  bool multiple = false;
  std::string designation;  // genitive form, e.g. "alp CMa", "41  Ari"
  std::string name;
  int hd = 0;
  bool epochUncertain = false;  // from the binary files: J2000 or J1991.25
  int bvCode = 255;             // BIN/STARBV.BIN code of B-V (255: not known)
};

struct BinaryStar {
  double raHours, decDeg, magnitude;
  double pmRa, pmDec, parallax;  // mas/yr, mas
  std::string spectral;
  int hd;
};

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

using travo::Trim;

double Number(const std::string& line, size_t pos, size_t len) {
  const std::string t = Trim(line.substr(pos, len));
  if (t.empty()) return 0;
  size_t used = 0;
  const double v = std::stod(t, &used);
  return v;
}

// B-V as one byte: round(50 (B-V + 0.5)), B-V from -0.5 to +4.58 (0..254).
int BvCode(double bv) { return std::clamp(static_cast<int>(std::lround(50 * (bv + 0.5))), 0, 254); }

// stars.dat: fixed columns (0-based): RA hhmmss.ss 0-8, Dec sddmmss.s 10-18,
// pmRA 20-28, pmDec 29-37, parallax 38-44, V 46-50, B-V 51-55, spectral type
// 56-57, multiplicity flag 59; names after the first comma, ", "-separated.
std::vector<SourceStar> ReadStarsDat(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<SourceStar> stars;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    if (line.size() < 60) throw std::runtime_error(path + ": short line " + std::to_string(lineNo));
    SourceStar s;
    const double h = Number(line, 0, 2), m = Number(line, 2, 2), sec = Number(line, 4, 5);
    s.raHours = h + m / 60 + sec / 3600;
    const double sign = line[10] == '-' ? -1 : 1;
    const double dd = Number(line, 11, 2), dm = Number(line, 13, 2), ds = Number(line, 15, 4);
    s.decDeg = sign * (dd + dm / 60 + ds / 3600);
    s.pmRa = Number(line, 20, 9);
    s.pmDec = Number(line, 29, 9);
    s.parallax = Number(line, 38, 7);
    s.magnitude = Number(line, 46, 5);
    s.spectral = line.substr(56, 2);
    s.multiple = line[59] == '1';
    {
      const std::string bv = Trim(line.substr(51, 5));
      double value = 0;
      if (!bv.empty() && std::from_chars(bv.data(), bv.data() + bv.size(), value).ec == std::errc())
        s.bvCode = BvCode(value);
    }
    const size_t comma = line.find(',');
    if (comma != std::string::npos) {
      std::string rest = line.substr(comma + 1);
      const size_t c2 = rest.find(',');
      s.designation = Trim(rest.substr(0, c2));
      if (c2 != std::string::npos) s.name = Trim(rest.substr(c2 + 1));
    }
    stars.push_back(s);
  }
  return stars;
}

// The binary star-data files: a 124-byte text header, "SK" (little-endian
// marker), a version byte, the field count and 16-byte field descriptors
// (name 10, size 1, type 1, scale int32), the trixel index (count, then
// id, offset, record count per trixel), then 32-byte records at the offsets.
std::vector<BinaryStar> ReadBinaryStars(const std::string& path) {
  const std::string d = ReadWholeFile(path);
  auto u8 = [&](size_t p) { return static_cast<uint8_t>(d.at(p)); };
  auto i32 = [&](size_t p) {
    return static_cast<int32_t>(u8(p) | (u8(p + 1) << 8) | (u8(p + 2) << 16) |
                                (static_cast<uint32_t>(u8(p + 3)) << 24));
  };
  auto i16 = [&](size_t p) { return static_cast<int16_t>(u8(p) | (u8(p + 1) << 8)); };
  if (d.size() < 140 || d.compare(124, 2, "SK") != 0)
    throw std::runtime_error(path + ": not a little-endian star-data file");
  const int fields = static_cast<uint16_t>(i16(127));
  // Check the layout we rely on: RA, Dec, dRA, dDec, parallax, HD (int32), mag (int16).
  const char* expected[] = {"RA", "Dec", "dRA", "dDec", "parallax", "HD", "mag"};
  if (fields < 7) throw std::runtime_error(path + ": unexpected field list");
  for (int k = 0; k < 7; ++k) {
    const std::string name = d.substr(129 + 16 * k, 10).c_str();
    if (name != expected[k]) throw std::runtime_error(path + ": unexpected field " + name);
  }
  const double raScale = i32(129 + 12), decScale = i32(129 + 16 + 12);
  const double magScale = i32(129 + 16 * 6 + 12);
  const double pmScale = i32(129 + 16 * 2 + 12);  // dRA, dDec and parallax share it
  if (d.substr(129 + 16 * 8, 9).c_str() != std::string("spec_type"))
    throw std::runtime_error(path + ": unexpected field list");
  size_t p = 129 + 16 * static_cast<size_t>(fields);
  const uint32_t trixels = static_cast<uint32_t>(i32(p));
  p += 4;
  std::vector<BinaryStar> out;
  for (uint32_t t = 0; t < trixels; ++t, p += 12) {
    const uint32_t offset = static_cast<uint32_t>(i32(p + 4));
    const uint32_t count = static_cast<uint32_t>(i32(p + 8));
    for (uint32_t k = 0; k < count; ++k) {
      const size_t r = offset + 32 * static_cast<size_t>(k);
      if (r + 32 > d.size()) throw std::runtime_error(path + ": record past the end");
      BinaryStar b;
      b.raHours = i32(r) / raScale;
      b.decDeg = i32(r + 4) / decScale;
      b.pmRa = i32(r + 8) / pmScale;
      b.pmDec = i32(r + 12) / pmScale;
      b.parallax = i32(r + 16) / pmScale;
      b.hd = i32(r + 20);
      b.magnitude = i16(r + 24) / magScale;
      b.spectral = d.substr(r + 28, 2);
      out.push_back(b);
    }
  }
  return out;
}

// HD numbers by position. Each binary star is matched to the nearest star of
// stars.dat (binned in 0.1-degree declination zones), at its stored position
// and carried from J1991.25 to J2000: within 2" with the
// magnitudes agreeing to 0.5, or within 0.5" whatever the magnitudes. A binary
// star with no star of stars.dat within 10" is a star that stars.dat lacks and
// is added from the binary record as it stands, its position-error code
// widened by 8.75 years of its proper motion.
void MergeBinaryStars(std::vector<SourceStar>& stars, const std::vector<BinaryStar>& binary,
                      int& matched, int& added) {
  std::unordered_map<int, std::vector<size_t>> zones;
  for (size_t k = 0; k < stars.size(); ++k)
    zones[static_cast<int>(std::floor(stars[k].decDeg * 10))].push_back(k);
  matched = 0;
  added = 0;
  std::vector<SourceStar> extra;
  for (const auto& b : binary) {
    // Most records of these files share the epoch of stars.dat (J2000), but
    // some hold the Hipparcos epoch J1991.25: look for the counterpart at both.
    double best = 1e9;
    size_t found = stars.size();
    for (const double years : {0.0, kYearsToJ2000}) {
      const double dec = b.decDeg + b.pmDec * years / 3.6e6;
      const double cosDec = std::cos(dec * travo::kPiD / 180);
      const double ra = cosDec > 1e-6 ? b.raHours + b.pmRa * years / 3.6e6 / cosDec / 15 : b.raHours;
      const int z = static_cast<int>(std::floor(dec * 10));
      for (int dz = -1; dz <= 1; ++dz) {
        auto it = zones.find(z + dz);
        if (it == zones.end()) continue;
        for (size_t k : it->second) {
          const SourceStar& s = stars[k];
          double dra = std::fabs(ra - s.raHours) * 15;
          if (dra > 180) dra = 360 - dra;
          dra *= cosDec;
          const double sep = std::sqrt(dra * dra + (dec - s.decDeg) * (dec - s.decDeg)) * 3600;
          if (sep < best) {
            best = sep;
            found = k;
          }
        }
      }
    }
    if (found < stars.size()) {
      SourceStar& s = stars[found];
      const bool same = best <= 0.5 || (best <= 2 && std::fabs(b.magnitude - s.magnitude) <= 0.5);
      if (same) {
        if (b.hd > 0 && s.hd == 0) {
          s.hd = b.hd;
          ++matched;
        }
        continue;
      }
      if (best <= 10) continue;  // too close to tell apart: keep stars.dat's star only
    }
    SourceStar s;
    s.raHours = b.raHours;
    s.decDeg = b.decDeg;
    s.pmRa = b.pmRa;
    s.pmDec = b.pmDec;
    s.parallax = b.parallax;
    s.magnitude = b.magnitude;
    s.spectral = b.spectral;
    s.hd = b.hd > 0 ? b.hd : 0;
    s.epochUncertain = true;
    if (s.hd) ++matched;
    extra.push_back(s);
  }
  added = static_cast<int>(extra.size());
  stars.insert(stars.end(), extra.begin(), extra.end());
}

// Spectral-code index (0..79): class letter O B A F G K M -> 1..7, times 10,
// plus the subclass digit; anything else (unknown, Wolf-Rayet, carbon, S) -> 0.
int SpectralIndex(const std::string& type) {
  static const std::string letters = "OBAFGKM";
  if (type.empty()) return 0;
  const size_t c = letters.find(type[0]);
  if (c == std::string::npos) return 0;
  const int digit = type.size() > 1 && type[1] >= '0' && type[1] <= '9' ? type[1] - '0' : 0;
  return static_cast<int>(c + 1) * 10 + digit;
}

// The 16-character designation: columns 1-5 the Flamsteed number (right
// aligned), 7-11 the Bayer letter with its index, 14-16 the constellation.
// The sky view's search compares the last three characters and columns 7-11.
std::string DesignationText(const std::string& genitive) {
  if (genitive.size() < 5) return "";
  const std::string constellation = genitive.substr(genitive.size() - 3);
  const std::string head = Trim(genitive.substr(0, genitive.size() - 3));
  std::string number, bayer;
  if (!head.empty() && head[0] >= '0' && head[0] <= '9') {
    size_t k = 0;
    while (k < head.size() && head[k] >= '0' && head[k] <= '9') ++k;
    number = head.substr(0, k);
    bayer = Trim(head.substr(k));
  } else {
    bayer = head;
  }
  if (!bayer.empty() && bayer[0] == '.') bayer = bayer.substr(1);  // Latin-letter Bayer: ".c"
  char buf[32];
  std::snprintf(buf, sizeof buf, "%5s %-5.5s  %3s", number.c_str(), bayer.c_str(),
                constellation.c_str());
  return buf;
}

// Names and designations are plain ASCII on screen; kstars-data's are ASCII already,
// but keep any stray byte out of the 16-character fields.
std::string Ascii(const std::string& s) {
  std::string out;
  for (unsigned char c : s) out.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : '?');
  return out;
}

// Deep-sky names often pass the 16 characters of a name record: shorten the
// common words before the record cuts them.
std::string ShortName(std::string name) {
  static const std::pair<const char*, const char*> words[] = {
      {" Nebula", " Neb."}, {" Galaxy", " Gal."}, {" Cluster", " Cl."}, {"Planetary", "Plan."}};
  for (const auto& [word, shortWord] : words) {
    if (name.size() <= static_cast<size_t>(travo::catalog::kStarTextBytes)) break;
    const size_t at = name.find(word);
    if (at != std::string::npos) name.replace(at, std::strlen(word), shortWord);
  }
  return name;
}

struct DeepSky {
  double raDeg, decDeg, magnitude, majorArcmin;
  double minorArcmin = 0, angleDeg = 0;  // position angle from north through east
  std::string designation, name;
  int number;
};

// The common English name among a deep-sky object's other names: the first
// that names its kind in English ("Wild Duck Cluster" rather than "Amas de
// l'Ecu de Sobieski"), else the first name.
std::string EnglishName(const std::vector<std::string>& names) {
  static const char* const kWords[] = {"Nebula", "Cluster", "Galaxy", "Globular", "Cloud",
                                       "Remnant", "Pleiades", "Hyades", "Praesepe", "Beehive",
                                       "Veil", "Pinwheel", "Whirlpool", "Sombrero", "Ring",
                                       "Dumbbell", "Crab", "Jewel", "Eye", "Loop"};
  for (const std::string& n : names)
    for (const char* w : kWords)
      if (n.find(w) != std::string::npos) return n;
  return names.empty() ? std::string() : names.front();
}

bool IsCatalogueIdentifier(const std::string& item) {
  static const std::regex id(R"(^[A-Za-z0-9]{1,6}[ -]?[+-]?[0-9][0-9.+-]*[A-Za-z]?$)");
  return std::regex_match(item, id);
}

std::string IdentifierDesignation(const std::string& id, int& number) {
  // "NGC0224" -> "NGC 224", "IC0434" -> "IC 434"; number NGC n, IC 10000 + n.
  std::smatch m;
  static const std::regex re(R"(^(NGC|IC)0*([0-9]+)(.*)$)");
  if (std::regex_match(id, m, re)) {
    const int n = std::stoi(m[2]);
    number = m[1] == "NGC" ? n : 10000 + n;
    return m[1].str() + " " + m[2].str() + m[3].str();
  }
  number = 0;
  return id;
}

std::vector<DeepSky> ReadDeepSky(const std::string& path, int& messierCount) {
  // Types of the catalogue: 3 open cluster, 4 globular, 5 gaseous nebula,
  // 6 planetary nebula, 7 supernova remnant, 8 galaxy, 13 asterism,
  // 14 galaxy cluster, 17 dark nebula.
  const char* sql =
      "SELECT ra, dec, magnitude, name, long_name, catalog_identifier, major_axis, minor_axis, "
      "position_angle FROM cat "
      "WHERE name LIKE 'M %' OR long_name LIKE '%M %' OR "
      "(magnitude IS NOT NULL AND magnitude <> '' AND magnitude <= 11.0 AND "
      " type IN (3,4,5,6,7,8,13,14,17)) ORDER BY ra, dec";
  SqliteQuery query(path, sql);
  auto text = [&](int col) { return query.Text(col); };
  static const std::regex messierItem(R"(^M ([0-9]{1,3})$)");
  std::vector<DeepSky> out;
  std::map<int, bool> messierSeen;
  while (query.Step()) {
    DeepSky o;
    o.raDeg = query.Double(0);
    o.decDeg = query.Double(1);
    const bool hasMagnitude = !query.IsNull(2) && !text(2).empty();
    o.magnitude = hasMagnitude ? query.Double(2) : 99;
    o.majorArcmin = query.IsNull(6) ? 0 : query.Double(6);
    o.minorArcmin = query.IsNull(7) || text(7).empty() ? 0 : query.Double(7);
    o.angleDeg = query.IsNull(8) || text(8).empty() ? 0 : query.Double(8);
    const std::string name = text(3), longName = text(4), id = text(5);
    std::vector<std::string> items;
    {
      std::stringstream ss(longName);
      std::string item;
      while (std::getline(ss, item, ',')) items.push_back(Trim(item));
    }
    int messier = 0;
    std::smatch m;
    if (std::regex_match(name, m, messierItem)) messier = std::stoi(m[1]);
    for (const auto& item : items)
      if (!messier && std::regex_match(item, m, messierItem)) messier = std::stoi(m[1]);
    if (messier && messierSeen.count(messier)) messier = 0;  // the first row keeps M n
    if (!messier && !(hasMagnitude && o.magnitude <= 11.0)) continue;
    if (messier) {
      messierSeen[messier] = true;
      o.designation = "M" + std::to_string(messier);
      IdentifierDesignation(id, o.number);
      if (o.number == 0) o.number = 20000 + messier;  // M 40, M 45: in neither NGC nor IC
    } else {
      o.designation = IdentifierDesignation(id, o.number);
      if (o.number == 0) continue;  // only NGC and IC objects beside Messier's
    }
    std::vector<std::string> commonNames;
    for (const auto& item : items)
      if (!item.empty() && !IsCatalogueIdentifier(item)) commonNames.push_back(item);
    o.name = EnglishName(commonNames);
    if (!hasMagnitude) o.magnitude = 11.0;  // a Messier object without a magnitude
    out.push_back(o);
  }
  messierCount = static_cast<int>(messierSeen.size());
  return out;
}

// cnames.dat: "C <culture>" sections; the Western one lists the constellations
// as "hhmmss+ddmmssAbb NAME". The two halves of Serpens are kept (SCp, SCd)
// and the whole "Ser" dropped: 89 labels.
std::vector<std::string> ReadConstellationLabels(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string line;
  bool western = false;
  std::vector<std::string> labels;
  while (std::getline(in, line)) {
    if (line.rfind("C ", 0) == 0) {
      western = Trim(line.substr(2)) == "Western";
      continue;
    }
    if (!western || line.size() < 16 || line[0] == '#') continue;
    const std::string abbrev = line.substr(13, 3);
    if (abbrev == "Ser" || abbrev == "   ") continue;
    labels.push_back(abbrev);
  }
  return labels;
}

StarRecord MakeRecord(double raRad, double decRad) {
  StarRecord r;
  long long a = std::llround(raRad / travo::catalog::kAngleUnit);
  if (a >= travo::catalog::kAlphaFullCircle) a -= travo::catalog::kAlphaFullCircle;
  if (a < 0) a += travo::catalog::kAlphaFullCircle;
  r.alpha = a;
  long long p = std::llround((decRad + travo::kPiD / 2) / travo::catalog::kAngleUnit);
  if (p < 1) p = 1;  // 0 is the end marker
  r.polarDistance = static_cast<int32_t>(p);
  return r;
}

}  // namespace

void BuildStarCatalogue(const Context& ctx) {
  const auto start = std::chrono::steady_clock::now();
  const std::string dir = kKstarsDir;
  for (const char* f : {"stars.dat", "namedstars.dat", "unnamedstars.dat", "OpenNGC.kscat",
                        "cnames.dat", "clines.dat", "cbounds.dat"})
    RequireSource(dir + f, "kstars-data");

  std::vector<SourceStar> stars = ReadStarsDat(dir + "stars.dat");
  std::vector<BinaryStar> binary = ReadBinaryStars(dir + "namedstars.dat");
  {
    std::vector<BinaryStar> more = ReadBinaryStars(dir + "unnamedstars.dat");
    binary.insert(binary.end(), more.begin(), more.end());
  }
  int matched = 0, added = 0;
  MergeBinaryStars(stars, binary, matched, added);
  int messierCount = 0;
  const std::vector<DeepSky> deepSky = ReadDeepSky(dir + "OpenNGC.kscat", messierCount);

  std::vector<std::string> names, designations;  // record k at [k - 1]
  std::vector<StarRecord> records;
  std::vector<uint8_t> bvOf;  // per record, in the order of `records`
  int maxStarCode = 0;
  for (const auto& s : stars) {
    StarRecord r = MakeRecord(s.raHours * travo::kPiD / 12, s.decDeg * travo::kPiD / 180);
    r.catalogueNumber = s.hd;
    r.motion[0] = static_cast<int32_t>(std::lround(s.pmRa * 10));
    r.motion[1] = static_cast<int32_t>(std::lround(s.pmDec * 10));
    r.motion[2] = static_cast<int32_t>(std::lround(s.parallax * 10));
    for (auto& m : r.motion) {
      int16_t v;
      uint8_t b;
      m = travo::catalog::EncodeMotion(m, v, b);
    }
    r.magnitudeCode = travo::catalog::MagnitudeCode(s.magnitude);
    maxStarCode = std::max(maxStarCode, r.magnitudeCode);
    r.spectralIndex = SpectralIndex(s.spectral);
    r.jFlag = s.multiple;
    r.errorCode = kErrorCodeTypical;
    if (s.epochUncertain) {
      // Position possibly 8.75 years of proper motion away from J2000.
      const double pm = std::hypot(s.pmRa, s.pmDec) * kYearsToJ2000;
      const double sigma = std::sqrt(64 + pm * pm);  // mas
      r.errorCode = std::clamp(static_cast<int>(std::lround(10 * std::log2(sigma))), 0,
                               travo::catalog::kMaxErrorCode);
    }
    const std::string des = DesignationText(s.designation);
    if (!des.empty()) {
      designations.push_back(Ascii(des));
      r.designationIndex = static_cast<int>(designations.size());
    }
    if (!s.name.empty()) {
      names.push_back(Ascii(s.name));
      r.nameIndex = static_cast<int>(names.size());
    }
    records.push_back(r);
    bvOf.push_back(static_cast<uint8_t>(s.bvCode));
  }
  for (const auto& o : deepSky) {
    StarRecord r = MakeRecord(o.raDeg * travo::kPiD / 180, o.decDeg * travo::kPiD / 180);
    r.polarDistance = -r.polarDistance;  // deep-sky flag
    r.catalogueNumber = o.number;
    r.motion[2] = static_cast<int32_t>(std::lround(o.majorArcmin * 6));
    r.magnitudeCode = std::min(travo::catalog::MagnitudeCode(o.magnitude - 2), maxStarCode);
    r.errorCode = kErrorCodeTypical;
    designations.push_back(Ascii(o.designation));
    r.designationIndex = static_cast<int>(designations.size());
    if (!o.name.empty()) {
      names.push_back(Ascii(ShortName(o.name)));
      r.nameIndex = static_cast<int>(names.size());
    }
    records.push_back(r);
    bvOf.push_back(255);
  }
  // The deep-sky objects' whole names and outlines, which the 16-character
  // records cannot hold: "designation|name|major'|minor'|angle deg".
  std::string shapes =
      "# deep-sky objects of OpenNGC (kstars-data): designation|common name|major axis "
      "(arcmin)|minor axis (arcmin)|position angle (deg, north through east)\n";
  for (const auto& o : deepSky) {
    auto fixed = [](double v, int digits) {
      char b[48];
      const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, digits);
      return std::string(b, r.ptr);
    };
    const std::string axes = "|" + fixed(o.majorArcmin, 2) + "|" + fixed(o.minorArcmin, 2) + "|" +
                             fixed(o.angleDeg, 0) + "\n";
    std::string compact;
    for (char c : o.designation)
      if (c != ' ') compact += c;
    std::string name;
    for (char c : o.name) name += c == '|' || c == '\n' || c == '\r' ? ' ' : c;
    shapes += compact + "|" + name + axes;
  }
  WriteOutputFile(ctx, "ASC", "DEEPSKY.DAT", shapes,
                  std::to_string(deepSky.size()) + " deep-sky names and outlines");
  if (names.size() > static_cast<size_t>(travo::catalog::kMaxNameIndex) ||
      designations.size() > static_cast<size_t>(travo::catalog::kMaxDesignationIndex))
    throw std::runtime_error("star catalogue: too many names or designations for the J field");

  // The record order, with the colours following their records.
  std::vector<size_t> order(records.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t ia, size_t ib) {
    const StarRecord& a = records[ia];
    const StarRecord& b = records[ib];
    if (a.alpha != b.alpha) return a.alpha < b.alpha;
    return std::llabs(a.polarDistance) < std::llabs(b.polarDistance);
  });
  // The faintest record first: the program reads the catalogue limit from the first 64.
  const auto faintest = std::max_element(order.begin(), order.end(), [&](size_t a, size_t b) {
    return records[a].magnitudeCode < records[b].magnitudeCode;
  });
  std::rotate(order.begin(), faintest, faintest + 1);
  {
    std::vector<StarRecord> sorted;
    std::vector<uint8_t> sortedBv;
    sorted.reserve(records.size()), sortedBv.reserve(records.size());
    for (size_t k : order) sorted.push_back(records[k]), sortedBv.push_back(bvOf[k]);
    records.swap(sorted);
    bvOf.swap(sortedBv);
  }

  std::string bin(records.size() * travo::catalog::kStarRecordBytes, '\0');
  for (size_t k = 0; k < records.size(); ++k)
    travo::catalog::EncodeStarRecord(
        records[k], reinterpret_cast<uint8_t*>(&bin[k * travo::catalog::kStarRecordBytes]));
  std::string nameBytes, desBytes;
  for (const auto& n : names) nameBytes += travo::catalog::FixedText16(n);
  for (const auto& d : designations) desBytes += travo::catalog::FixedText16(d);

  const int starCount = static_cast<int>(stars.size());
  WriteOutputFile(ctx, "BIN", "STARS3D.BIN", bin,
                  std::to_string(starCount) + " stars (" + std::to_string(matched) +
                      " with HD numbers, " + std::to_string(added) +
                      " from the binary files only), " + std::to_string(deepSky.size()) +
                      " deep-sky objects (" + std::to_string(messierCount) + " Messier)");
  WriteOutputFile(ctx, "BIN", "STNAMS3D.BIN", nameBytes, std::to_string(names.size()) + " names");
  // B-V of each record of STARS3D.BIN, one byte each: round(50 (B-V + 0.5)),
  // 255 where stars.dat gives none (and for the deep-sky objects).
  {
    int known = 0;
    for (uint8_t b : bvOf) known += b != 255;
    WriteOutputFile(ctx, "BIN", "STARBV.BIN", std::string(bvOf.begin(), bvOf.end()),
                    "B-V of " + std::to_string(known) + " stars");
  }
  WriteOutputFile(ctx, "BIN", "STDES3D.BIN", desBytes,
                  std::to_string(designations.size()) + " designations");

  const std::vector<std::string> labels = ReadConstellationLabels(dir + "cnames.dat");
  if (labels.size() != 89)
    throw std::runtime_error("cnames.dat: expected 89 constellation labels, found " +
                             std::to_string(labels.size()));
  std::string costlab;
  for (const auto& l : labels) costlab += l;
  WriteOutputFile(ctx, "CFG", "COSTLAB.DAT", costlab, "89 constellation labels");

  // The constellations, their figure lines drawn between the catalogue's own
  // stars (by HD number, the brighter one when two share it).
  {
    std::map<int, FigureStar> byHd;
    std::map<int, double> magnitudeOf;
    for (const auto& st : stars) {
      if (st.hd <= 0) continue;
      const auto m = magnitudeOf.find(st.hd);
      if (m != magnitudeOf.end() && m->second <= st.magnitude) continue;
      magnitudeOf[st.hd] = st.magnitude;
      byHd[st.hd] = {st.raHours * 15, st.decDeg, st.pmRa, st.pmDec, st.designation};
    }
    int vertices = 0, missing = 0, labelCount = 0, boundaryPoints = 0;
    const std::string text = ConstellationFile(dir, byHd, vertices, missing, labelCount, boundaryPoints);
    WriteOutputFile(ctx, "ASC", "CONSTEL.DAT", text,
                    std::to_string(vertices) + " figure vertices (" + std::to_string(missing) +
                        " without their star), " + std::to_string(labelCount) + " names, " +
                        std::to_string(boundaryPoints) + " boundary points");
  }

  // The region filter's template: the whole sky. Line 1: right ascension of
  // the centre and half-width (hours); line 2: declination and half-width (degrees).
  WriteOutputFile(ctx, "CFG", "FILTER.STR",
                  "RA (h)    centre, half-width:    12.0   12.0\n"
                  "Dec (deg) centre, half-width:     0.0   90.0\n",
                  "region filter template");
  WriteOutputFile(ctx, "CFG", "SelStar.dat", "", "star selection list (empty example)");

  if (ctx.verbose) {
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("  star catalogue built in %.2f s\n", s);
  }
}

}  // namespace mkdata
