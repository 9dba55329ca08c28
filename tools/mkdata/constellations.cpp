// ASC/CONSTEL.DAT: the constellations of the sky view, one record a line:
//   L|M|ra|dec|pmRa|pmDec|designation   a figure's vertex: M starts a line, D draws on to it
//   N|abbrev|ra|dec|name                 a constellation's name at its label place
//   B|M|ra|dec                           a boundary point: M starts a boundary, D draws on
// ra and dec in degrees (J2000, ICRS), proper motions in mas/yr (the one in
// right ascension times cos(dec)). The program brings every point to the
// picture's epoch as it does the stars.
//
// Sources (kstars-data, Western sky culture): clines.dat (figures as "M hd" /
// "D hd": Henry Draper numbers, resolved through the star catalogue built from
// the same package), cnames.dat ("hhmmss+ddmmssAbb NAME"), cbounds.dat (the
// IAU boundaries as polylines ":Name" then "ra_hours dec_deg flag", J2000).
#include "constellations.h"

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "core/text.h"

namespace mkdata {

namespace {

std::string Fixed(double v, int digits) {
  char b[48];
  const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, digits);
  return std::string(b, r.ptr);
}

// The lines of one culture's section ("C Western" up to the next "C ").
std::vector<std::string> WesternLines(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::string> out;
  std::string line;
  bool western = false, sections = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("C ", 0) == 0) {
      sections = true;
      western = travo::Trim(line.substr(2)) == "Western";
      continue;
    }
    if (western || !sections) out.push_back(line);
  }
  return out;
}

// "CANES VENATICI" -> "Canes Venatici".
std::string TitleCase(const std::string& s) {
  std::string out;
  bool start = true;
  for (char c : s) {
    if (c >= 'A' && c <= 'Z' && !start) c = static_cast<char>(c - 'A' + 'a');
    out += c;
    start = c == ' ' || c == '-';
  }
  return out;
}

}  // namespace

std::string ConstellationFile(const std::string& dir, const std::map<int, FigureStar>& byHd,
                              int& vertices, int& missing, int& labels, int& boundaryPoints) {
  vertices = missing = labels = boundaryPoints = 0;
  std::string out =
      "# Constellations (kstars-data clines.dat, cnames.dat, cbounds.dat; J2000, degrees)\n"
      "# L|M or D|ra|dec|pmRa mas/yr|pmDec mas/yr|designation   N|abbrev|ra|dec|name   "
      "B|M or D|ra|dec\n";
  // Figures.
  bool open = false;  // a line is started: the next vertex may draw on
  for (const std::string& line : WesternLines(dir + "clines.dat")) {
    if (line.size() < 3 || (line[0] != 'M' && line[0] != 'D') || line[1] != ' ') {
      if (!line.empty() && line[0] == '#') open = false;  // a new figure
      continue;
    }
    int hd = 0;
    const std::string t = travo::Trim(line.substr(2));
    std::from_chars(t.data(), t.data() + t.size(), hd);
    const auto it = byHd.find(hd);
    if (it == byHd.end()) {
      ++missing;
      open = false;
      continue;
    }
    const FigureStar& s = it->second;
    const char kind = line[0] == 'D' && open ? 'D' : 'M';
    out += std::string("L|") + kind + "|" + Fixed(s.raDeg, 6) + "|" + Fixed(s.decDeg, 6) + "|" +
           Fixed(s.pmRa, 2) + "|" + Fixed(s.pmDec, 2) + "|" + s.designation + "\n";
    open = true;
    ++vertices;
  }
  // Names.
  for (const std::string& line : WesternLines(dir + "cnames.dat")) {
    if (line.size() < 18 || line[0] == '#') continue;
    auto num = [&](size_t at, size_t n) {
      int v = 0;
      std::from_chars(line.data() + at, line.data() + at + n, v);
      return v;
    };
    const double ra = (num(0, 2) + num(2, 2) / 60.0 + num(4, 2) / 3600.0) * 15;
    const double sign = line[6] == '-' ? -1 : 1;
    const double dec = sign * (num(7, 2) + num(9, 2) / 60.0 + num(11, 2) / 3600.0);
    const std::string abbrev = line.substr(13, 3);
    const std::string name = TitleCase(travo::Trim(line.substr(17)));
    if (travo::Trim(abbrev).empty() || name.empty()) continue;
    out += "N|" + abbrev + "|" + Fixed(ra, 4) + "|" + Fixed(dec, 4) + "|" + name + "\n";
    ++labels;
  }
  // Boundaries, each closed.
  std::string first;
  auto close = [&] {
    if (!first.empty()) out += first;
    first.clear();
  };
  for (const std::string& line : WesternLines(dir + "cbounds.dat")) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == ':') {
      close();
      continue;
    }
    const std::string t = travo::Trim(line);
    double raHours = 0, dec = 0;
    const char* p = t.data();
    const char* end = t.data() + t.size();
    auto r1 = std::from_chars(p, end, raHours);
    if (r1.ec != std::errc()) continue;
    p = r1.ptr;
    while (p < end && *p == ' ') ++p;
    if (std::from_chars(p, end, dec).ec != std::errc()) continue;
    double ra = raHours * 15;
    if (ra < 0) ra += 360;
    const std::string coords = Fixed(ra, 5) + "|" + Fixed(dec, 5) + "\n";
    if (first.empty()) {
      out += "B|M|" + coords;
      first = "B|D|" + coords;
    } else {
      out += "B|D|" + coords;
    }
    ++boundaryPoints;
  }
  close();
  return out;
}

}  // namespace mkdata
