// Lunar eclipses through the real program: a Moon-Sun search over 2024 and
// 2025 writes one line per eclipse (penumbral 2024-03-25, partial
// 2024-09-18, total 2025-03-14 and 2025-09-07) to LUNARECL.DAT, checked
// against swe_lun_eclipse_when and swe_lun_eclipse_how (Swiss Ephemeris, JPL
// DE431): the kind, the magnitudes within 0.002, the greatest eclipse within
// 5 s and every contact within 5 s, TT and UT, or where the contact grazes
// (the shallow partial eclipse's U1 and U4) within the time the Moon takes to
// move 1.3" towards the shadow's edge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "report_reader.h"
#include "search_oracle.h"
#include "travo_run.h"

namespace {

constexpr double kJd2000 = 2451545.0;

using e2e::ClockDifference;
using e2e::Tokens;

// The Moon's angular distance from the anti-solar direction in the library's
// apparent places (arcseconds) and its rate (arcseconds per second).
double OracleSeparation(double jd) {
  double m[2], s[2];
  oracle::Apparent(jd, SE_MOON, m[0], m[1]);
  oracle::Apparent(jd, SE_SUN, s[0], s[1]);
  auto unit = [](double ra, double dec, double u[3]) {
    u[0] = -std::cos(dec / oracle::kDeg) * std::cos(ra / oracle::kDeg);
    u[1] = -std::cos(dec / oracle::kDeg) * std::sin(ra / oracle::kDeg);
    u[2] = -std::sin(dec / oracle::kDeg);
  };
  double um[3], us[3];
  unit(m[0], m[1], um);
  unit(s[0], s[1], us);
  return oracle::Separation(um, us) * 3600;
}
double OracleRate(double jd) { return (OracleSeparation(jd + 60 / 86400.0) - OracleSeparation(jd - 60 / 86400.0)) / 120; }

TEST(SearchLunarEclipse, EveryEclipseOfTwoYearsWithItsContacts) {
  e2e::TravoRun run = e2e::MakeRun("search-lunar", true);
  e2e::Start(run, "{Enter}{Enter}12024.0101{Enter}1{Enter}YE1{Enter}2026.0101{Enter}{Wait 6000}"
                  "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}N{Enter}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::string> lines = e2e::Lines(e2e::ReadText(run.cwd / "LUNARECL.DAT"));
  for (const std::string& l : lines) std::printf("%s\n", l.c_str());
  ASSERT_EQ(lines.size(), 6u);

  static char path[] = "/usr/share/libswe/ephe";
  swe_set_ephe_path(path);
  char err[AS_MAXCH] = {0};
  double start = 2460310.5;  // 2024 January 1
  const char* kinds[] = {"Penumbral", "Partial", "Total", "Total"};
  double worstContact = 0, worstMagnitude = 0, worstGreatest = 0;
  for (int n = 0; n < 4; ++n) {
    double tret[10] = {0}, attr[20] = {0};
    const int type = swe_lun_eclipse_when(start, SEFLG_SWIEPH, 0, tret, 0, err);
    ASSERT_GT(type, 0) << err;
    start = tret[0] + 20;
    ASSERT_GE(swe_lun_eclipse_how(tret[0], SEFLG_SWIEPH, nullptr, attr, err), 0) << err;
    const std::vector<std::string> t = Tokens(lines[2 + n]);
    ASSERT_EQ(t.size(), 19u) << lines[2 + n];
    EXPECT_EQ(t[1], kinds[n]) << lines[2 + n];
    // Magnitudes; a penumbral eclipse's umbral magnitude is negative here
    // (the library gives 0).
    EXPECT_NEAR(std::atof(t[3].c_str()), attr[1], 0.002) << lines[2 + n];
    if (n > 0) {
      EXPECT_NEAR(std::atof(t[2].c_str()), attr[0], 0.002) << lines[2 + n];
      worstMagnitude = std::max(worstMagnitude, std::fabs(std::atof(t[2].c_str()) - attr[0]));
    }
    worstMagnitude = std::max(worstMagnitude, std::fabs(std::atof(t[3].c_str()) - attr[1]));
    // Greatest eclipse: the JD2000 column (TT) and the clock times.
    const double deltaT = swe_deltat_ex(tret[0], SEFLG_SWIEPH, err);
    const double greatestTT = tret[0] + deltaT;
    const double greatest = (std::atof(t[4].c_str()) + kJd2000 - greatestTT) * 86400;
    EXPECT_LT(std::fabs(greatest), 5) << lines[2 + n];
    worstGreatest = std::max(worstGreatest, std::fabs(greatest));
    // P1 U1 U2 U3 U4 P4 (the library: tret[6], [2], [4], [5], [3], [7], UT).
    const int index[] = {6, 2, 4, 5, 3, 7};
    for (int k = 0; k < 6; ++k) {
      const std::string& tt = t[7 + 2 * k];
      const std::string& ut = t[8 + 2 * k];
      const double want = tret[index[k]];
      if (want == 0) {
        EXPECT_EQ(tt, "--:--:--") << lines[2 + n];
        continue;
      }
      const double wantTT = want + swe_deltat_ex(want, SEFLG_SWIEPH, err);
      const double dTT = ClockDifference(tt, wantTT);
      const double dUT = ClockDifference(ut, want);
      // The clock shows whole seconds: 0.5 s more.
      const double allowed = std::max(5.0, 1.3 / std::fabs(OracleRate(wantTT))) + 0.5;
      EXPECT_LE(std::fabs(dTT), allowed) << "contact " << k << ": " << lines[2 + n];
      // UT: the program's Delta-T against the library's (within 1 s today).
      EXPECT_LE(std::fabs(dUT), allowed + 1) << "contact " << k << ": " << lines[2 + n];
      worstContact = std::max(worstContact, std::fabs(dTT));
    }
  }
  std::printf("worst: contacts %.0f s (TT), greatest eclipse %.1f s, magnitudes %.4f\n", worstContact,
              worstGreatest, worstMagnitude);
}

// The total eclipse of 1 March 1504 (Julian calendar) from the DE406 data
// set with Delta-T Auto (the 2016 reconstruction, 283 s then): each UT
// contact and the greatest eclipse within 1.5 s of the library's; with the
// polynomials the user may choose (travo --deltat-poly, 194 s) 88.5 s late.
TEST(SearchLunarEclipse, TheEclipseOf1504InUniversalTime) {
  static char path[] = "/usr/share/libswe/ephe";
  swe_set_ephe_path(path);
  char err[AS_MAXCH] = {0};
  double tret[10] = {0};
  ASSERT_GT(swe_lun_eclipse_when(swe_julday(1504, 2, 1, 0, SE_JUL_CAL), SEFLG_SWIEPH, 0, tret, 0, err), 0);
  struct Case {
    std::vector<std::string> options;
    double late, tolerance;  // seconds of UT after the library's
  } cases[] = {{{}, 0, 1.5}, {{"--deltat-poly"}, 88.5, 2.0}};  // the polynomials: 194 s for 1504
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "Auto" : c.options[0]);
    e2e::TravoRun run = e2e::MakeRun(c.options.empty() ? "search-lunar-1504" : "search-lunar-1504-poly", true);
    e2e::Start(run, "{Enter}{Enter}31504.0201{Enter}1{Enter}DAYE1.6{Enter}1504.0401{Enter}{Wait 3000}"
                    "{Esc}N{Esc}{Esc}", c.options);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const std::vector<std::string> lines = e2e::Lines(e2e::ReadText(run.cwd / "LUNARECL.DAT"));
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<std::string> t = Tokens(lines[2]);
    ASSERT_EQ(t.size(), 19u) << lines[2];
    EXPECT_EQ(t[0], "1504/03/01");
    EXPECT_EQ(t[1], "Total");
    EXPECT_LE(std::fabs(ClockDifference(t[6], tret[0]) - c.late), c.tolerance) << "greatest: " << lines[2];
    const int index[] = {6, 2, 4, 5, 3, 7};  // P1 U1 U2 U3 U4 P4
    for (int k = 0; k < 6; ++k)
      EXPECT_LE(std::fabs(ClockDifference(t[8 + 2 * k], tret[index[k]]) - c.late), c.tolerance)
          << "contact " << k << ": " << lines[2];
  }
}

}  // namespace
