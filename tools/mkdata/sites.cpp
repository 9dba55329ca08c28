// The location library CFG/GEOSITES.DAT from kstars-data's city database
// (/usr/share/kstars/citydb.sqlite: name, province, country, latitude and
// longitude as degrees-minutes-seconds or decimal degrees, elevation in
// metres, -10 where unknown, written here as 0).
//
// The observatory codes CFG/OBSCODES.DIS and CFG/OBSCODES.NAM come from the
// Minor Planet Center's public list of observatory codes, which is not in
// any Debian package: `--obscodes FILE` (or TRAVO_OBSCODES=FILE) names a
// downloaded copy (the plain-text list, or the HTML page around it).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalog/sites.h"
#include "mkdata.h"
#include "output.h"
#include "sqlite_query.h"

namespace mkdata {

namespace {

// " 51° 39' 00"", "-121° 17' 00"" or "47.8339" -> degrees; false when unreadable.
bool ParseAngle(const std::string& text, double& degrees) {
  static const std::regex dms(R"(^\s*([+-]?)\s*(\d+)\s*°\s*(\d+)\s*'\s*(\d+(?:\.\d*)?)\s*"?\s*$)");
  static const std::regex decimal(R"(^\s*([+-]?\d+(?:\.\d*)?)\s*$)");
  std::smatch m;
  if (std::regex_match(text, m, dms)) {
    degrees = std::stod(m[2]) + std::stod(m[3]) / 60 + std::stod(m[4]) / 3600;
    if (m[1] == "-") degrees = -degrees;
    return true;
  }
  if (std::regex_match(text, m, decimal)) {
    degrees = std::stod(m[1]);
    return true;
  }
  return false;
}

// Column 26-44 holds 19 characters: "Province, Country" when it fits, else
// the province (or the country when there is none).
std::string RegionText(const std::string& province, const std::string& country) {
  if (province.empty()) return country;
  const std::string both = province + ", " + country;
  // Count characters, not bytes (UTF-8).
  size_t chars = 0;
  for (unsigned char c : both)
    if ((c & 0xC0) != 0x80) ++chars;
  return chars <= 19 ? both : province;
}

void ImportObservatoryCodes(const Context& ctx) {
  const char* env = std::getenv("TRAVO_OBSCODES");
  const char* source = !ctx.obsCodesPath.empty() ? ctx.obsCodesPath.c_str() : env;
  if (!source || !*source) {
    std::puts("  CFG/OBSCODES.*         not built (--obscodes FILE imports the MPC list)");
    return;
  }
  std::ifstream in(source);
  if (!in) throw std::runtime_error(std::string("cannot read the observatory list ") + source);
  std::string line, dis, nam;
  int count = 0;
  while (std::getline(in, line)) {
    std::string d, n;
    if (!travo::catalog::ConvertMpcObservatoryLine(line, d, n)) continue;
    dis += d + "\n";
    nam += n + "\n";
    ++count;
  }
  if (count == 0) throw std::runtime_error(std::string(source) + ": no observatory lines");
  WriteOutputFile(ctx, "CFG", "OBSCODES.DIS", dis, std::to_string(count) + " observatories");
  WriteOutputFile(ctx, "CFG", "OBSCODES.NAM", nam, "observatory names");
}

}  // namespace

void BuildSites(const Context& ctx) {
  const std::string path = "/usr/share/kstars/citydb.sqlite";
  RequireSource(path, "kstars-data");
  SqliteQuery query(path,
                    "SELECT Name, Province, Country, Latitude, Longitude, Elevation FROM city "
                    "ORDER BY id");
  auto text = [&](int col) { return query.Text(col); };
  std::string out;
  int count = 0, skipped = 0;
  while (query.Step()) {
    travo::catalog::GeoPlace p;
    p.name = text(0);
    p.region = RegionText(text(1), text(2));
    if (p.name.empty() || !ParseAngle(text(3), p.latitudeDeg) ||
        !ParseAngle(text(4), p.longitudeDeg) || std::fabs(p.latitudeDeg) > 90 ||
        std::fabs(p.longitudeDeg) > 180) {
      ++skipped;
      continue;
    }
    const double elevation = query.Double(5);
    p.heightM = elevation == -10 ? 0 : static_cast<int>(std::lround(elevation));
    out += travo::catalog::FormatGeoSite(p) + "\n";
    ++count;
  }
  WriteOutputFile(ctx, "CFG", "GEOSITES.DAT", out,
                  std::to_string(count) + " places" +
                      (skipped ? " (" + std::to_string(skipped) + " unreadable skipped)" : ""));
  ImportObservatoryCodes(ctx);
}

}  // namespace mkdata
