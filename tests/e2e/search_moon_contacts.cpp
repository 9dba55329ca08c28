// The tm(s) column of the Moon's eclipses and occultations through the real
// program: the time from the first to the last contact anywhere on the
// Earth, against swe_sol_eclipse_when_glob and swe_lun_occult_when_glob
// (Swiss Ephemeris, JPL DE431), and in a topocentric search (T) the time seen
// from the site (the test's Greenwich), against swe_sol_eclipse_when_loc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "search_oracle.h"
#include "travo_run.h"

namespace {

struct Case {
  const char* what;
  const char* start;   // the session's date
  const char* setup;   // keys after Y
  const char* final;   // the jump's final date
  const char* date;    // the event's date in the report
  double oracleStart;  // JD UT, the oracle searches forwards from here
  int planet;          // -1: the Sun (a solar eclipse)
  bool topocentric = false;
};

class MoonContactRuns : public ::testing::TestWithParam<Case> {};

TEST_P(MoonContactRuns, TheDurationIsTheTimeTheEventIsSeen) {
  const Case& c = GetParam();
  e2e::TravoRun run = e2e::MakeRun("search-contacts", true);
  e2e::Start(run, std::string("{Enter}{Enter}1") + c.start + "{Enter}1{Enter}" + (c.topocentric ? "T" : "") + "Y" +
                      c.setup + c.final +
                      "{Enter}{Wait 4000}{Enter}{Enter}N{Enter}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::string> lines = e2e::Lines(e2e::ReadText(run.cwd / "MINDIST.DAT"));
  ASSERT_GE(lines.size(), 3u);
  ASSERT_NE(lines[1].find("tm(s)"), std::string::npos) << lines[1];
  std::string line;
  for (const std::string& l : lines)
    if (l.find(c.date) != std::string::npos) line = l;
  ASSERT_FALSE(line.empty()) << c.what;
  // ... tm(s) tw(h) name1 name2: both names are one word here.
  std::vector<std::string> tokens;
  for (size_t p = 0; p < line.size();) {
    const size_t b = line.find_first_not_of(' ', p);
    if (b == std::string::npos) break;
    const size_t e = line.find(' ', b);
    tokens.push_back(line.substr(b, e == std::string::npos ? std::string::npos : e - b));
    p = e == std::string::npos ? line.size() : e;
  }
  ASSERT_GE(tokens.size(), 4u);
  const double tm = std::atof(tokens[tokens.size() - 4].c_str());

  static char path[] = "/usr/share/libswe/ephe";
  swe_set_ephe_path(path);
  double tret[10] = {0};
  char err[AS_MAXCH] = {0};
  double geopos[3] = {-0.001475, 51.477811, 46.0}, attr[20] = {0};
  const int got = c.topocentric ? swe_sol_eclipse_when_loc(c.oracleStart, SEFLG_SWIEPH, geopos, tret, attr, 0, err)
                  : c.planet < 0 ? swe_sol_eclipse_when_glob(c.oracleStart, SEFLG_SWIEPH, 0, tret, 0, err)
                                 : swe_lun_occult_when_glob(c.oracleStart, c.planet, nullptr, SEFLG_SWIEPH, 0,
                                                            tret, 0, err);
  ASSERT_GT(got, 0) << err;
  const double want = (c.topocentric ? tret[4] - tret[1] : tret[3] - tret[2]) * 86400;
  std::printf("%s: tm %.1f s, oracle %.1f s (%+.1f s)\n", c.what, tm, want, tm - want);
  EXPECT_LT(std::fabs(tm - want), c.topocentric ? 6 : 30) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Events, MoonContactRuns,
    ::testing::Values(Case{"total solar eclipse 2026-08-12", "2026.0801", "E1{Enter}", "2026.0820", "2026/08/12",
                           2461255.5, -1},
                      Case{"partial solar eclipse 2025-03-29", "2025.0320", "E1{Enter}", "2025.0405", "2025/03/29",
                           2460754.5, -1},
                      Case{"Moon-Venus 2020-06-19", "2020.0610", "M2/2{Enter}", "2020.0625", "2020/06/19", 2459010.5,
                           SE_VENUS},
                      // Topocentric: the geographic window at its default (Enter).
                      Case{"2025-03-29 from Greenwich", "2025.0320", "E1{Enter}{Enter}", "2025.0405", "2025/03/29",
                           2460754.5, -1, true}));

}  // namespace
