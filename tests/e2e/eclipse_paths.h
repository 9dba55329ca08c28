// Central solar eclipses as the Swiss Ephemeris lists them, and the ground
// path files (*.OCC) the program writes, for the eclipse end-to-end tests.
#pragma once
#include <swephexp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "travo_run.h"

namespace e2e {

struct CentralEclipse {
  double greatest;  // JD UT of greatest eclipse
  double lon, lat;  // the library's point of greatest eclipse, degrees
};

// The central eclipses whose greatest eclipse lies between two Julian Days (UT).
inline std::vector<CentralEclipse> CentralEclipses(double fromJd, double toJd) {
  char path[] = "/usr/share/libswe/ephe";
  swe_set_ephe_path(path);
  std::vector<CentralEclipse> out;
  char err[256];
  for (double t = fromJd;;) {
    double tret[10], geopos[10], attr[20];
    const int32 kind = swe_sol_eclipse_when_glob(t, SEFLG_SWIEPH, 0, tret, 0, err);
    if (kind <= 0 || tret[0] > toJd) break;
    if (kind & SE_ECL_CENTRAL) {
      swe_sol_eclipse_where(tret[0], SEFLG_SWIEPH, geopos, attr, err);
      out.push_back({tret[0], geopos[0], geopos[1]});
    }
    t = tret[0] + 20;
  }
  swe_close();
  return out;
}

struct PathSample {
  double ut;        // JD UT
  double lon, lat;  // degrees
};

// The samples of a path file; its dates are in the given calendar
// (SE_GREG_CAL, or SE_JUL_CAL before 1582).
inline std::vector<PathSample> ReadPath(const fs::path& file, int calendar = SE_GREG_CAL) {
  std::vector<PathSample> out;
  const std::vector<std::string> lines = Lines(ReadText(file));
  for (size_t k = 1; k < lines.size(); ++k) {
    int y, mo, d, hh, mm, ss;
    PathSample s;
    if (std::sscanf(lines[k].c_str(), "%d/%d/%d %d:%d:%d %lf %lf", &y, &mo, &d, &hh, &mm, &ss, &s.lon,
                    &s.lat) != 8)
      continue;
    s.ut = swe_julday(y, mo, d, hh + mm / 60.0 + ss / 3600.0, calendar);
    out.push_back(s);
  }
  return out;
}

}  // namespace e2e
