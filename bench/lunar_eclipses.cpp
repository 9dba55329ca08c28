// Lunar eclipses through the real program, 1900-2100, against the Swiss
// Ephemeris (JPL DE431): BUILD_DIR/travo (headless, key scripts) runs a
// Moon-Sun search (Y, E) over one year from each 1 January from the first
// year to the last (DE421 start, so that the program's own ephemeris drifts
// no more than a year), and every eclipse of swe_lun_eclipse_when in that
// span must be in LUNARECL.DAT. Reports the eclipses found and missed, the
// kinds that differ, the largest magnitude differences against
// swe_lun_eclipse_how, the greatest eclipse, and the contacts: how many
// within 5 s, the largest, and for the others the distance the Moon moves
// towards the shadow's edge in that time (grazing contacts); and how far the
// UT - TT of the lines is from the library's (the two Delta-T models).
//
// Usage: bench_lunar_eclipses BUILD_DIR [FIRST_YEAR [LAST_YEAR]]   (default 1900 2099)
#include <swephexp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/e2e/report_reader.h"
#include "bench_args.h"
#include "core/time_origins.h"

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "usage: bench_lunar_eclipses BUILD_DIR [FIRST_YEAR [LAST_YEAR]]\n"
    "  Moon-Sun searches of one year each through BUILD_DIR/travo, every lunar eclipse\n"
    "  against swe_lun_eclipse_when / swe_lun_eclipse_how (default 1900 to 2099).\n";

constexpr double kPi = 3.14159265358979323846;

struct Line {
  std::string kind;
  double umag, pmag, greatest;     // greatest: JD TT
  std::vector<std::string> clock;  // Max P1 U1 U2 U3 U4 P4, TT then UT each
};

std::vector<Line> ReadReport(const fs::path& file) {
  std::vector<Line> out;
  std::ifstream in(file);
  for (std::string s; std::getline(in, s);) {
    std::istringstream ss(s);
    std::vector<std::string> t;
    for (std::string w; ss >> w;) t.push_back(w);
    if (t.size() != 19 || t[0].size() != 10 || t[0][4] != '/') continue;
    Line l;
    l.kind = t[1];
    l.umag = std::atof(t[2].c_str());
    l.pmag = std::atof(t[3].c_str());
    l.greatest = std::atof(t[4].c_str()) + travo::kJulianDayJ2000;
    l.clock.assign(t.begin() + 5, t.end());
    out.push_back(l);
  }
  return out;
}

using e2e::ClockDifference;

// The Moon's distance from the anti-solar direction in the library's
// apparent places (arcseconds).
double Separation(double jd) {
  double m[6], s[6];
  char err[AS_MAXCH];
  swe_calc(jd, SE_MOON, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_NOGDEFL, m, err);
  swe_calc(jd, SE_SUN, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_NOGDEFL, s, err);
  const double c[3] = {m[1] * -s[2] - m[2] * -s[1], m[2] * -s[0] - m[0] * -s[2], m[0] * -s[1] - m[1] * -s[0]};
  const double dot = -(m[0] * s[0] + m[1] * s[1] + m[2] * s[2]);
  return std::atan2(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]), dot) * 648000 / kPi;
}

}  // namespace

int main(int argc, char** argv) {
  bench::CheckArgs(argc, argv, kUsage, true);
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string build = fs::absolute(argv[1]).string();
  const int first = argc > 2 ? std::atoi(argv[2]) : 1900;
  const int last = argc > 3 ? std::atoi(argv[3]) : 2099;
  static char path[] = "/usr/share/libswe/ephe";
  swe_set_ephe_path(path);
  char err[AS_MAXCH] = {0};
  const fs::path work = fs::temp_directory_path() / ("travo-bench-lunar-" + std::to_string(::getpid()));
  const auto t0 = std::chrono::steady_clock::now();

  int eclipses = 0, found = 0, kinds = 0, extra = 0, contacts = 0, within5 = 0;
  double worstU = 0, worstP = 0, worstGreatest = 0, worstContact = 0, worstGrazing = 0, worstUT = 0;
  for (int year = first; year <= last; ++year) {
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string keys = "{Enter}{Enter}1" + std::to_string(year) + ".0101{Enter}1{Enter}YE1{Enter}" +
                             std::to_string(year + 1) + ".0101{Enter}";
    const std::string cmd = "cd '" + work.string() + "' && TRAVO11DIR='" + build + "' '" + build +
                            "/travo' --headless --keys-text '" + keys + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "travo failed for %d\n", year);
    std::vector<Line> lines = ReadReport(work / "LUNARECL.DAT");
    std::vector<char> used(lines.size(), 0);
    const double yearStart = swe_julday(year, 1, 1, 0, SE_GREG_CAL);
    const double yearEnd = swe_julday(year + 1, 1, 1, 0, SE_GREG_CAL);
    for (double start = yearStart - 1;;) {
      double tret[10] = {0}, attr[20] = {0};
      const int type = swe_lun_eclipse_when(start, SEFLG_SWIEPH, 0, tret, 0, err);
      if (type <= 0 || tret[0] >= yearEnd) break;
      start = tret[0] + 20;
      if (tret[0] < yearStart) continue;
      ++eclipses;
      swe_lun_eclipse_how(tret[0], SEFLG_SWIEPH, nullptr, attr, err);
      const double greatest = tret[0] + swe_deltat_ex(tret[0], SEFLG_SWIEPH, err);
      size_t k = 0;
      while (k < lines.size() && std::fabs(lines[k].greatest - greatest) > 60 / 86400.0) ++k;
      if (k == lines.size()) {
        std::printf("missed: JD %.5f (UT %.5f)\n", greatest, tret[0]);
        continue;
      }
      ++found;
      used[k] = 1;
      const Line& l = lines[k];
      const char* want = (type & SE_ECL_TOTAL) ? "Total" : (type & SE_ECL_PARTIAL) ? "Partial" : "Penumbral";
      if (l.kind != want) {
        ++kinds;
        std::printf("kind: %s for %s, JD %.5f, umag %.4f\n", l.kind.c_str(), want, greatest, l.umag);
      }
      if (type & (SE_ECL_TOTAL | SE_ECL_PARTIAL)) worstU = std::max(worstU, std::fabs(l.umag - attr[0]));
      worstP = std::max(worstP, std::fabs(l.pmag - attr[1]));
      worstGreatest = std::max(worstGreatest, std::fabs(l.greatest - greatest) * 86400);
      const int index[] = {6, 2, 4, 5, 3, 7};
      for (int n = 0; n < 6; ++n) {
        const double ut = tret[index[n]];
        const std::string& tt = l.clock[2 + 2 * n];
        if (ut == 0 || tt == "--:--:--") continue;
        const double jdTT = ut + swe_deltat_ex(ut, SEFLG_SWIEPH, err);
        const double dt = ClockDifference(tt, jdTT);
        // UT less TT against the library's: the two Delta-T models.
        worstUT = std::max(worstUT, std::fabs(ClockDifference(l.clock[3 + 2 * n], ut) - dt));
        ++contacts;
        worstContact = std::max(worstContact, std::fabs(dt));
        if (std::fabs(dt) <= 5) {
          ++within5;
        } else {
          const double rate = (Separation(jdTT + 60 / 86400.0) - Separation(jdTT - 60 / 86400.0)) / 120;
          worstGrazing = std::max(worstGrazing, std::fabs(dt * rate));
        }
      }
    }
    for (size_t k = 0; k < lines.size(); ++k)
      if (!used[k]) {
        ++extra;
        std::printf("not in the library: JD %.5f, %s, pmag %.4f\n", lines[k].greatest, lines[k].kind.c_str(),
                    lines[k].pmag);
      }
  }
  fs::remove_all(work);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%d-%d, one-year runs from DE421 (%.1f s): %d eclipses, %d found, %d missed, %d not in the library, "
              "%d kinds differ\n",
              first, last + 1, seconds, eclipses, found, eclipses - found, extra, kinds);
  std::printf("magnitudes: umbral %.4f, penumbral %.4f; greatest eclipse %.1f s\n", worstU, worstP, worstGreatest);
  std::printf("contacts (TT, shown to the second): %d of %d within 5 s, worst %.0f s; beyond 5 s the Moon moves "
              "at most %.2f\" towards the shadow's edge; UT - TT against the library's (Delta-T): worst %.0f s\n",
              within5, contacts, worstContact, worstGrazing, worstUT);
  return 0;
}
