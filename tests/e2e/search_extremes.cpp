// Stationary points through the real program, in the frame the report's
// settings line names and with the corrections it says are on, against the
// Swiss Ephemeris (JPL DE431): the instant its apparent longitude or right
// ascension speed (of date: the moving equinox's own turning included; or
// J2000) changes sign, with aberration unless the A toggle turned it off.
// Mars turned retrograde on 2020 September 9 and direct on November 14.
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

using e2e::Tokens;

struct Case {
  const char* keys;      // toggles before I
  const char* settings;  // the report's settings line
  int sweFlags;          // the oracle's frame and corrections
  int column;            // token of the longitude or right ascension in the line
};

class StationaryPoints : public ::testing::TestWithParam<Case> {};

TEST_P(StationaryPoints, OfMarsIn2020AsTheSwissEphemerisHasThem) {
  const Case& c = GetParam();
  e2e::TravoRun run = e2e::MakeRun("search-stationary", true);
  e2e::Start(run, std::string("{Enter}{Enter}12020.0801{Enter}1{Enter}") + c.keys +
                      "IS4{Enter}2020.1201{Enter}{Wait 4000}{Enter}{Enter}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::string> lines = e2e::Lines(e2e::ReadText(run.cwd / "MAXMILON.DAT"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], c.settings);
  static char path[] = "/usr/share/libswe/ephe";
  swe_set_ephe_path(path);
  auto coordinate = [&c](double jd, int index) {
    double x[6];
    char err[AS_MAXCH];
    const int got = swe_calc(jd, SE_MARS, SEFLG_SWIEPH | SEFLG_SPEED | SEFLG_NOGDEFL | c.sweFlags, x, err);
    EXPECT_TRUE(got >= 0 && (got & SEFLG_SWIEPH)) << err;
    return x[index];
  };
  for (int n = 0; n < 2; ++n) {
    const std::vector<std::string> t = Tokens(lines[3 + n]);
    ASSERT_GE(t.size(), 8u) << lines[3 + n];
    EXPECT_EQ(t[4], n == 0 ? "Max" : "Mi") << lines[3 + n];
    const double jd = std::atof(t[1].c_str()) + kJd2000;
    const double want = oracle::Root([&](double tt) { return coordinate(tt, 3); }, jd - 2, jd + 2);
    ASSERT_FALSE(std::isnan(want));
    const double seconds = (jd - want) * 86400;
    std::printf("%-4s %s: %+.1f s from the oracle\n", c.keys, t[2].c_str(), seconds);
    // The JD2000 column shows 1e-5 day (0.9 s).
    EXPECT_LT(std::fabs(seconds), 5) << lines[3 + n];
    EXPECT_NEAR(std::atof(t[c.column].c_str()), coordinate(want, 0), 2e-4) << lines[3 + n];
    EXPECT_NEAR(std::atof(t[c.column - 1].c_str()), coordinate(want, 1), 2e-4) << lines[3 + n];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, StationaryPoints,
    ::testing::Values(
        // Ecliptic longitude of date.
        Case{"E", "Ref. Equinox: Date; Nutation: ON; Aberration: ON; Light Time: ON", 0, 6},
        // Right ascension of date.
        Case{"", "Ref. Equinox: Date; Nutation: ON; Aberration: ON; Light Time: ON", SEFLG_EQUATORIAL, 6},
        // Right ascension of J2000 (precession off).
        Case{"P", "Ref. Equinox: 2000.0; Nutation: OFF; Aberration: ON; Light Time: ON",
             SEFLG_EQUATORIAL | SEFLG_J2000 | SEFLG_NONUT, 6},
        // Ecliptic of date, light time without aberration.
        Case{"EA", "Ref. Equinox: Date; Nutation: ON; Aberration: OFF; Light Time: ON", SEFLG_NOABERR, 6}));

}  // namespace
