/*
 * Reads, writes and searches the text files that give an observer's position. A Site holds radians
 * and Gm, and passes between its file and the session through ReadSite, ApplySite, SessionSite and
 * WriteSite; a GeoPlace keeps the degrees and metres of its library line. The searches over places
 * return indices into the caller's vector, so they hold only while that list is unchanged.
 * Observatory lines are first converted to the order of numbers that LookUpObservatory expects,
 * which then turns parallax constants into latitude and height. The single-site file raises an
 * error on bad content, while the library readers skip the line or return false.
 */
#include "catalog/sites.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "core/math_helpers.h"
#include "core/safe_write.h"
#include "core/session_state.h"
#include "core/text.h"
#include "core/utf8.h"

namespace travo::catalog {

namespace {

constexpr double kRad = kPiD / 180;
constexpr double kEllipsoidA = 0.006378137;      // Gm
constexpr double kEllipsoidE2 = 0.006694378;

std::string StripCr(std::string s) {
  // std::getline removes only the line feed, so a line ending in CR LF still carries its carriage
  // return where the platform does not translate line ends.
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

// Upper case of the ASCII letters and of the Latin-1 letters (UTF-8), so
// "zurich" and "ZÜRICH" compare as typed.
std::string UpperUtf8(const std::string& s) {
  std::string out;
  size_t pos = 0;
  while (pos < s.size()) {
    char32_t c = DecodeUtf8(s, pos);
    // 0xF7 is the division sign and has no capital. The range stops at 0xFE because 0xFF less 32
    // would be the sharp s, a different letter.
    if (c >= 'a' && c <= 'z') c -= 32;
    else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 32;
    AppendUtf8(out, c);
  }
  return out;
}

// Byte offsets of the code points of a UTF-8 line (one past the end last).
std::vector<size_t> CharacterOffsets(const std::string& s) {
  // "ZÜRICH" gives 0, 1, 3, 4, 5, 6, 7, as the Ü takes two bytes. The extra last entry lets
  // callers take size() - 1 as the character count and at[n] as the end of character n.
  std::vector<size_t> at;
  size_t pos = 0;
  while (pos < s.size()) {
    at.push_back(pos);
    DecodeUtf8(s, pos);
  }
  at.push_back(s.size());
  return at;
}

// Columns first..last (from 1, in characters) of a line; last 0 = to the end.
std::string Columns(const std::string& s, const std::vector<size_t>& at, size_t first, size_t last) {
  const size_t chars = at.size() - 1;
  if (first > chars) return "";
  const size_t end = (last == 0 || last > chars) ? chars : last;
  // Columns 46 to 52 run from at[45] up to, but not including, at[52]: seven characters, whatever
  // their length in bytes. Column numbers start at 1, so a first of 0 would index before the
  // vector.
  return s.substr(at[first - 1], at[end] - at[first - 1]);
}

// The whole field as one number ("" or trailing text: false).
bool ParseNumber(const std::string& field, double& value) {
  const std::string t = Trim(field);
  if (t.empty()) return false;
  char* end = nullptr;
  value = std::strtod(t.c_str(), &end);
  // The finite test refuses "inf" and "nan", which strtod accepts. Note that value has been
  // overwritten even when the result is false.
  return end && *end == '\0' && std::isfinite(value);
}

std::string PadCharacters(const std::string& s, size_t width) {
  const std::vector<size_t> at = CharacterOffsets(s);
  const size_t chars = at.size() - 1;
  // Cutting at a character offset keeps a multi-byte letter whole.
  if (chars >= width) return s.substr(0, at[width]);
  return s + std::string(width - chars, ' ');
}

}  // namespace

double ReduceLongitudeDeg(double lon) {
  // fmod keeps the sign and leaves a value between -360 and 360, so one correction is enough: 350
  // becomes -10, and -180 becomes 180.
  lon = std::fmod(lon, 360.0);
  if (lon > 180) lon -= 360;
  if (lon <= -180) lon += 360;
  return lon;
}

// ------------------------------------------------------------ GEOLOC.CRD

Site ReadSite(const std::string& path) {
  std::ifstream in(path);
  if (!in) TRAVO_FAIL(kErrFileNotFound, path);
  std::string line1, line2;
  if (!std::getline(in, line1)) TRAVO_FAIL(kErrInputPastEnd, path);
  std::istringstream numbers(line1);
  double lat, lon, h;
  if (!(numbers >> lat >> lon >> h) || !std::isfinite(lat) || !std::isfinite(lon) ||
      !std::isfinite(h))
    TRAVO_FAIL(kErrInputPastEnd, "Latitude, longitude and height expected on line 1 of " + path);
  if (std::fabs(lat) > 90)
    TRAVO_FAIL(kErrIllegalFunctionCall, "The latitude is beyond +-90 degrees in " + path);
  // An empty second line is a valid, empty name; only a missing one fails. The line end that
  // WriteSite puts after the name keeps an unnamed site readable.
  if (!std::getline(in, line2)) TRAVO_FAIL(kErrInputPastEnd, "The site name is missing on line 2 of " + path);
  Site s;
  s.latitude = lat * kRad;
  s.longitude = ReduceLongitudeDeg(lon) * kRad;
  s.height = h / 1e9;
  s.name = Trim(StripCr(line2));
  return s;
}

void WriteSite(const std::string& path, const Site& site) {
  // "###.###### " for the angles (widened for a three-digit negative
  // longitude rather than overflowing the mask), "######.#" for the height.
  const std::string text = FormatNumber("%10.6f ", site.latitude / kRad) +
                           FormatNumber("%10.6f ", site.longitude / kRad) +
                           FormatNumber("%8.1f", site.height * 1e9) + "\n" + site.name + "\n";
  int error = 0;
  if (!ReplaceFile(path, text, &error)) TRAVO_FAIL(WriteErrorNumber(error), path);
}

void ApplySite(const Site& site, SessionState& state) {
  state.siteLatitude = site.latitude;
  state.siteLongitude = site.longitude;
  state.siteHeight = site.height;
  state.siteName = site.name;
}

Site SessionSite(const SessionState& state) {
  Site s;
  s.latitude = state.siteLatitude;
  s.longitude = state.siteLongitude;
  s.height = state.siteHeight;
  s.name = state.siteName;
  return s;
}

// ------------------------------------------------------------ GEOSITES.DAT

std::vector<GeoPlace> ReadGeoSites(const std::string& path) {
  std::vector<GeoPlace> places;
  std::ifstream in(path);
  std::string line;
  while (in && std::getline(in, line)) {
    line = StripCr(line);
    const std::vector<size_t> at = CharacterOffsets(line);
    // Column 60 ends the longitude, so a shorter line cannot hold both coordinates. Height is
    // optional.
    if (at.size() - 1 < 60) continue;
    GeoPlace p;
    p.name = Trim(Columns(line, at, 1, 24));
    p.region = Trim(Columns(line, at, 26, 44));
    double h = 0;
    if (p.name.empty() || !ParseNumber(Columns(line, at, 46, 52), p.latitudeDeg) ||
        !ParseNumber(Columns(line, at, 53, 60), p.longitudeDeg))
      continue;
    if (std::fabs(p.latitudeDeg) > 90 || std::fabs(p.longitudeDeg) > 360) continue;
    const std::string heightText = Trim(Columns(line, at, 61, 0));
    // An unusable height leaves 0 and keeps the place. The limit of 1e6 also keeps the rounded
    // value within an int.
    if (!heightText.empty() && ParseNumber(heightText, h) && std::fabs(h) < 1e6)
      p.heightM = static_cast<int>(std::lround(h));
    places.push_back(p);
  }
  return places;
}

std::string FormatGeoSite(const GeoPlace& p) {
  char coords[40];
  // The name, region and two blanks fill 45 columns, so latitude starts at 46, longitude at 53 and
  // height at 61. Fields may touch: longitude 8.54 with height 408 gives "8.540408", which is why
  // the reader cuts by column and not at blanks.
  std::snprintf(coords, sizeof coords, "%7.3f%8.3f", p.latitudeDeg, p.longitudeDeg);
  return PadCharacters(p.name, 24) + " " + PadCharacters(p.region, 19) + " " + coords +
         std::to_string(p.heightM);
}

int NearestPlace(const std::vector<GeoPlace>& places, double latDeg, double lonDeg,
                 double* distanceKm) {
  int best = -1;
  double bestMeasure = 0;
  const double cosLat = std::cos(latDeg * kRad);
  for (size_t k = 0; k < places.size(); ++k) {
    double dLon = std::fabs(places[k].longitudeDeg - lonDeg);
    // Library longitudes may reach 360 either way, so the difference can exceed a full turn. After
    // this step 179 and -179 differ by 358, which the next line turns into 2.
    dLon = std::fmod(dLon, 360.0);
    if (dLon > 180) dLon = 360 - dLon;
    const double dLat = places[k].latitudeDeg - latDeg;
    const double m = (dLon * cosLat) * (dLon * cosLat) + dLat * dLat;
    // The strict comparison keeps the earlier place on a tie.
    if (best < 0 || m < bestMeasure) {
      best = static_cast<int>(k);
      bestMeasure = m;
    }
  }
  if (distanceKm) *distanceKm = best < 0 ? 0 : 111.11 * std::sqrt(bestMeasure);
  return best;
}

// ------------------------------------------------------------ observatories

void GeodeticFromParallaxConstants(double rhoSin, double rhoCos, double& latitude,
                                   double& height) {
  const double a = kEllipsoidA, e2 = kEllipsoidE2;
  // This start is exact at height 0, where rhoSin = (1 - e2) n sin(phi) and rhoCos = n cos(phi).
  // The loop then refines latitude and height together for sites off the ellipsoid.
  double phi = std::atan2(rhoSin / (1 - e2), rhoCos);
  double h = 0;
  for (int k = 0; k < 3; ++k) {
    const double s = std::sin(phi), c = std::cos(phi);
    const double n = 1 / std::sqrt(1 - e2 * s * s);
    // Each estimate divides by sin or cos of the latitude: at the equator or
    // a pole only the other one is defined.
    const bool useSin = std::fabs(s) > 1e-9, useCos = std::fabs(c) > 1e-9;
    // Both estimates solve the same position for height, one along the polar axis and one in the
    // equatorial plane. Multiplying by a turns Earth radii into Gm.
    const double h1 = useSin ? (a * rhoSin - a * (1 - e2) * n * s) / s : 0;
    const double h2 = useCos ? (a * rhoCos - a * n * c) / c : 0;
    h = useSin && useCos ? (h1 + h2) / 2 : (useSin ? h1 : h2);
    const double sinNew = a * rhoSin / ((1 - e2) * a * n + h);
    const double cosNew = a * rhoCos / (a * n + h);
    phi = std::atan2(sinNew, cosNew);
  }
  latitude = phi;
  height = h;
}

bool ConvertMpcObservatoryLine(const std::string& lineIn, std::string& disLine,
                               std::string& namLine) {
  const std::string line = StripCr(lineIn);
  // The name starts at index 30, so this length makes every substr below start inside the line.
  if (line.size() < 31) return false;
  const std::string code = line.substr(0, 3);
  for (char ch : code)
    if (!std::isalnum(static_cast<unsigned char>(ch))) return false;
  double lon, rhoCos, rhoSin;
  // Blank constants fail here as empty fields, which drops observatories that have none.
  if (!ParseNumber(line.substr(4, 9), lon) || !ParseNumber(line.substr(13, 8), rhoCos) ||
      !ParseNumber(line.substr(21, 9), rhoSin))
    return false;
  char buf[96];
  // The source line has longitude, cosine, sine; the output has sine, cosine, longitude.
  // LookUpObservatory reads by position, so both orders must change together.
  std::snprintf(buf, sizeof buf, "%s %9.6f %9.6f %9.5f", code.c_str(), rhoSin, rhoCos, lon);
  disLine = buf;
  namLine = code + " " + Trim(line.substr(30));
  return true;
}

bool ObservatoryListInstalled(const std::string& cfgDir) {
  return std::filesystem::exists(JoinPath(cfgDir, "OBSCODES.DIS"));
}

bool LookUpObservatory(const std::string& cfgDir, const std::string& codeIn, Site& site) {
  const std::string code = Trim(codeIn);
  if (code.size() != 3) return false;
  // These are text comparisons: they cover "247" to "250", and "24A" as well, because letters sort
  // after digits.
  if (code == "245" || code == "500" || (code > "246" && code < "251")) return false;
  std::ifstream dis(JoinPath(cfgDir, "OBSCODES.DIS"));
  std::string line;
  bool found = false;
  double rhoSin = 0, rhoCos = 0, lon = 0;
  // The whole file is read: today's list has more than 2000 observatories.
  while (std::getline(dis, line)) {
    line = StripCr(line);
    if (line.size() < 4 || line.compare(0, 3, code) != 0) continue;
    std::istringstream numbers(line.substr(3));
    // Both constants at zero mean the Earth's centre, for which GeodeticFromParallaxConstants
    // would divide zero by zero. An unusable line still ends the search, with false.
    if (numbers >> rhoSin >> rhoCos >> lon && std::isfinite(rhoSin) && std::isfinite(rhoCos) &&
        std::isfinite(lon) && (rhoSin != 0 || rhoCos != 0))
      found = true;
    break;  // the first line with the code decides
  }
  if (!found) return false;
  double lat, h;
  GeodeticFromParallaxConstants(rhoSin, rhoCos, lat, h);
  // The caller's site is written only from here on, so a failed lookup leaves it as it was.
  // Without a match in the name file the lookup still succeeds, with an empty name.
  site.latitude = lat;
  site.longitude = ReduceLongitudeDeg(lon) * kRad;
  site.height = h;
  site.name = "";
  std::ifstream nam(JoinPath(cfgDir, "OBSCODES.NAM"));
  while (std::getline(nam, line)) {
    line = StripCr(line);
    if (line.size() >= 3 && line.compare(0, 3, code) == 0) {
      site.name = Trim(line.substr(3));
      break;
    }
  }
  return true;
}

// ------------------------------------------------------------ locations

std::vector<int> LocationCandidates(const std::vector<GeoPlace>& places, const std::string& entryIn) {
  std::vector<int> out;
  const std::string entry = UpperUtf8(Trim(entryIn));
  // An empty entry would be found at position 0 of every name and offer the whole library.
  if (entry.empty()) return out;
  for (size_t k = 0; k < places.size(); ++k)
    if (UpperUtf8(places[k].name) == entry) out.push_back(static_cast<int>(k));
  for (size_t k = 0; k < places.size(); ++k) {
    const std::string name = UpperUtf8(places[k].name);
    if (name == entry) continue;  // offered in pass 1
    const size_t at = name.find(entry);
    if (at == std::string::npos) continue;
    // "within its first four characters": the match starts at character 1..4.
    const std::vector<size_t> offsets = CharacterOffsets(name);
    // find gives a byte position, which this loop turns into a character index: "RICH" in "ZÜRICH"
    // is at byte 3 but index 2, so it is offered. "YORK" in "NEW YORK" has index 4 and is not.
    size_t charIndex = 0;
    while (charIndex + 1 < offsets.size() && offsets[charIndex] < at) ++charIndex;
    if (charIndex < 4) out.push_back(static_cast<int>(k));
  }
  return out;
}

}  // namespace travo::catalog
