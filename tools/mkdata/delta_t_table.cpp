// ASC/DELTAT.DAT: observed and reconstructed Delta-T = TT - UT1, sampled
// from the Swiss Ephemeris (swe_deltat_ex: IERS/USNO values of TT - UT1 from
// the 1950s on, the telescopic record back to 1620, the Stephenson-Morrison-
// Hohenkerk 2016 reconstruction before, back to its start at -720), for the
// automatic Delta-T mode.
//
// Layout (text): '#' comment lines, then one line per node, "year seconds",
// the years equally spaced. The program interpolates between the nodes and
// joins the table to the reconstruction's long-term parabola before its first
// node and to its built-in polynomials inside the last stretch of the span
// (timescale/delta_t.cpp).
#include <swephexp.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/time_origins.h"
#include "mkdata.h"
#include "output.h"

namespace mkdata {

namespace {

// The span and spacing of the nodes (decimal years of TT; a quarter year
// keeps the interpolation error of the table below a millisecond). The
// reconstruction starts at -720; before that the library's values are its
// long-term parabola, which the program evaluates itself.
constexpr double kFirstYear = -720.0;
constexpr double kLastYear = 2046.0;
constexpr int kNodesPerYear = 4;

}  // namespace

void BuildDeltaTTable(const Context& ctx) {
  // The lunar tidal acceleration behind the historical values is that of the
  // ephemeris files (DE431's -25.8"/cy^2, the planets of the data sets); without
  // the files the library would fall back to another value silently.
  for (const char* file : {"sepl_18.se1", "semo_18.se1"})
    RequireSource(ctx.ephePath + "/" + file, "swe-standard-data");
  swe_set_ephe_path(const_cast<char*>(ctx.ephePath.c_str()));

  std::string text =
      "# Delta-T = TT - UT1 in seconds at decimal years of TT (year 2000.0 = JD 2451545.0)\n"
      "# from the Swiss Ephemeris' swe_deltat_ex (libswe-dev, ephemeris files of\n"
      "# swe-standard-data): observed values from 1620, reconstructed before\n"
      "# (Stephenson, Morrison & Hohenkerk 2016, from -720).\n";
  char version[AS_MAXCH], line[96];
  std::snprintf(line, sizeof line, "# libswe %s, tidal acceleration %.2f\"/cy^2\n",
                swe_version(version), swe_get_tid_acc());
  text += line;
  const int nodes = static_cast<int>(std::lround((kLastYear - kFirstYear) * kNodesPerYear)) + 1;
  for (int i = 0; i < nodes; ++i) {
    const double year = kFirstYear + static_cast<double>(i) / kNodesPerYear;
    // The library's argument is UT; at the nodes' precision (0.1 ms) a TT
    // epoch gives the same value (Delta-T changes by nanoseconds in 70 s).
    const double jd = travo::kJulianDayJ2000 + (year - 2000.0) * 365.25;
    char err[AS_MAXCH] = "";
    const double seconds = swe_deltat_ex(jd, SEFLG_SWIEPH, err) * 86400.0;
    if (err[0] != '\0' || !std::isfinite(seconds))
      throw std::runtime_error(std::string("Delta-T from the Swiss Ephemeris: ") + err);
    std::snprintf(line, sizeof line, "%.2f %.4f\n", year, seconds);
    text += line;
  }
  WriteOutputFile(ctx, "ASC", "DELTAT.DAT", text, "observed and reconstructed Delta-T -720..2046");
}

}  // namespace mkdata
