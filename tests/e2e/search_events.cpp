// Event searches through the real program: a search set up with keys Y or I
// on the ephemeris screen, the jump it runs in, the report files and the
// listing at the end. Event times and values are checked against the Swiss
// Ephemeris (JPL DE431) by root-finding on its positions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "core/session_state.h"
#include "report_reader.h"
#include "search_oracle.h"
#include "travo_run.h"

namespace {

using e2e::TravoRun;

constexpr double kJd2000Field = 2451545.0;  // report JD2000 column + this = JD (TT)

using e2e::ReportLines;
using e2e::Tokens;

// The event lines of a report: those whose third token is a date.
std::vector<std::vector<std::string>> EventRows(const TravoRun& run, const char* name,
                                                size_t dateToken) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& l : ReportLines(run, name)) {
    const std::vector<std::string> t = Tokens(l);
    if (t.size() > dateToken + 2 && t[dateToken].size() == 10 && t[dateToken][4] == '/') rows.push_back(t);
  }
  return rows;
}

// Title, default star magnitude, DE421 at the date with a 1-day output step,
// then the keys of the search set-up, the final date, time for the run, and
// a key for each page of the listing.
std::string Script(const std::string& start, const std::string& setup, const std::string& final) {
  return "{Enter}{Enter}1" + start + "{Enter}1{Enter}" + setup + final + "{Wait 4000}" +
         "{Enter}{Enter}{Esc}{Esc}";
}

TEST(SearchEvents, GreatConjunctionOfJupiterAndSaturn) {
  TravoRun run = e2e::MakeRun("search-conj", true);
  // Y, angular, the pair Jupiter/Saturn, within 1 degree; to 2021 January 1.
  // Esc during the run shows its screen (the banner) until a key is pressed.
  e2e::Start(run, Script("2020.1101", "YA5/6{Enter}1{Enter}", "2021.0101{Enter}{Esc}x"));
  ASSERT_EQ(run.status, 0) << run.stderrText;

  // The jump screen with the banner; the jump covers whole 3-day steps.
  const int jump = run.Find("Looking for Close Angul. Conj.");
  ASSERT_GT(jump, 0);
  const e2e::Screen js = run.Dump(jump);
  std::string screen;
  for (int r = 1; r <= js.Rows(); ++r) screen += js.Row(r) + "\n";
  EXPECT_NE(screen.find("Jumping to Epoch  2021/01/03 ..."), std::string::npos) << screen;
  EXPECT_NE(screen.find("between Jupiter & Saturn"), std::string::npos) << screen;
  EXPECT_NE(screen.find("within distance <    3600\""), std::string::npos) << screen;
  // The progress display counts the candidate pairs of the last step (none
  // yet at the first update, where the Esc was read) and the events found.
  const size_t checks = screen.find("checks:");
  ASSERT_NE(checks, std::string::npos);
  const size_t found = screen.find("found:", checks);
  ASSERT_NE(found, std::string::npos);
  EXPECT_EQ(screen.substr(checks + 7, found - checks - 7), "       0 ");
  EXPECT_EQ(screen.substr(found + 6, 6), "     0");

  const std::vector<std::string> lines = ReportLines(run, "MINDIST.DAT");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("  Conditions of minimum geocentric angular distance  (Apparent) (within  1.000", 0), 0u);
  const std::vector<std::string> t = Tokens(lines[2]);
  ASSERT_GE(t.size(), 8u);
  EXPECT_EQ(t[0], "-5");
  EXPECT_EQ(t[1], "-6");
  EXPECT_EQ(t[2], "2020/12/21");
  const double jd = std::atof(t[4].c_str()) + kJd2000Field;
  const double separation = std::atof(t[5].c_str());

  // The oracle: the least separation of the light-time corrected directions.
  auto sep = [](double tt) {
    double j[3], s[3];
    oracle::Geocentric(tt, SE_JUPITER, true, j);
    oracle::Geocentric(tt, SE_SATURN, true, s);
    return oracle::Separation(j, s);
  };
  const double tMin = oracle::Minimize(sep, jd - 1, jd + 1);
  EXPECT_LT(std::fabs(jd - tMin) * 86400, 60) << "event at JD " << jd << ", oracle " << tMin;
  EXPECT_LT(std::fabs(separation - sep(tMin)) * 3600, 0.5) << separation << " vs " << sep(tMin);

  // Both bodies are in the approach list, and the report was listed.
  EXPECT_EQ(e2e::ReadText(run.cwd / "CLOSAPP.LST"), "   -5  Jupiter  \n   -6  Saturn   \n");
  const int listing = run.Find(" Press a key to continue, Esc to terminate output ... ", jump);
  ASSERT_GT(listing, 0);
  const e2e::Screen ls = run.Dump(listing);
  EXPECT_EQ(ls.Columns(), 180);
  EXPECT_NE(ls.Row(3).find("2020/12/21"), std::string::npos) << ls.Row(3);
  // Nothing was marked inaccurate.
  EXPECT_EQ(ReportLines(run, "WARNING.DAT").size(), 1u);
}

TEST(SearchEvents, BackwardsTheSameConjunction) {
  TravoRun run = e2e::MakeRun("search-back", true);
  e2e::Start(run, Script("2021.0201", "YA5/6{Enter}1{Enter}", "2020.1201{Enter}"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::vector<std::string>> rows = EventRows(run, "MINDIST.DAT", 2);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][2], "2020/12/21");
  const double jd = std::atof(rows[0][4].c_str()) + kJd2000Field;
  auto sep = [](double tt) {
    double j[3], s[3];
    oracle::Geocentric(tt, SE_JUPITER, true, j);
    oracle::Geocentric(tt, SE_SATURN, true, s);
    return oracle::Separation(j, s);
  };
  EXPECT_LT(std::fabs(jd - oracle::Minimize(sep, jd - 1, jd + 1)) * 86400, 60);
}

TEST(SearchEvents, MarsTurnsRetrogradeAndDirectInLongitude) {
  TravoRun run = e2e::MakeRun("search-stat", true);
  // E: ecliptic coordinates; I, S = stationary points, of Mars.
  e2e::Start(run, Script("2020.0801", "EIS4{Enter}", "2020.1201{Enter}{Esc}x"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_GT(run.Find("Looking for Max. and Min. Longitudes"), 0);
  const std::vector<std::string> lines = ReportLines(run, "MAXMILON.DAT");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Ref. Equinox: Date; Nutation: ON; Aberration: ON; Light Time: ON");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "   #         JD2000         Date       TT              Lat (\u00B0)  Lon");
  const std::vector<std::vector<std::string>> rows = EventRows(run, "MAXMILON.DAT", 2);
  ASSERT_EQ(rows.size(), 2u);
  // Turning retrograde: the longitude was increasing before, a maximum.
  EXPECT_EQ(rows[0][4], "Max");
  EXPECT_EQ(rows[0][2].substr(0, 7), "2020/09");
  EXPECT_EQ(rows[1][4], "Mi");
  EXPECT_EQ(rows[1][2].substr(0, 7), "2020/11");
  for (const auto& r : rows) {
    EXPECT_EQ(r[0], "4");
    const double jd = std::atof(r[1].c_str()) + kJd2000Field;
    // The oracle: where the apparent ecliptic longitude of date (aberration
    // and the moving equinox included) stops (search_extremes checks the
    // other frames).
    auto speed = [](double tt) {
      double x[6];
      char err[AS_MAXCH];
      swe_calc(tt, SE_MARS, SEFLG_SWIEPH | SEFLG_SPEED | SEFLG_NOGDEFL, x, err);
      return x[3];
    };
    auto lon = [](double tt) {
      double x[6];
      char err[AS_MAXCH];
      swe_calc(tt, SE_MARS, SEFLG_SWIEPH | SEFLG_NOGDEFL, x, err);
      return x[0];
    };
    const double tStat = oracle::Root(speed, jd - 2, jd + 2);
    ASSERT_FALSE(std::isnan(tStat));
    EXPECT_LT(std::fabs(jd - tStat) * 86400, 5) << "JD " << jd << " oracle " << tStat;
    EXPECT_NEAR(std::atof(r[6].c_str()), lon(tStat), 1e-4);
  }
}

TEST(SearchEvents, EarthMoonDistanceMinimaInThousandsOfKm) {
  TravoRun run = e2e::MakeRun("search-moon", true);
  // Y, spatial, the pair Earth/Moon, within 500 000 km.
  e2e::Start(run, Script("2021.0101", "YS3/10{Enter}500{Enter}", "2021.0301{Enter}"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::string> lines = ReportLines(run, "MINDIST.DAT");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "  Conditions of minimum spatial distance");
  const std::vector<std::vector<std::string>> rows = EventRows(run, "MINDIST.DAT", 2);
  ASSERT_EQ(rows.size(), 2u);  // the perigees of January and February
  for (const auto& r : rows) {
    EXPECT_EQ(r[0], "-3");
    EXPECT_EQ(r[1], "-10");
    const double jd = std::atof(r[4].c_str()) + kJd2000Field;
    const double thousandsKm = std::atof(r[5].c_str());
    auto distance = [](double tt) {
      double m[3];
      oracle::Geocentric(tt, SE_MOON, false, m);
      return oracle::Norm(m) * 149597870.7;  // km
    };
    const double tMin = oracle::Minimize(distance, jd - 1, jd + 1);
    EXPECT_LT(std::fabs(jd - tMin) * 86400, 10) << "JD " << jd << " oracle " << tMin;
    EXPECT_NEAR(thousandsKm, distance(tMin) / 1000, 0.001);
    // The Earth's heliocentric ecliptic longitude of date and distance.
    ASSERT_GE(r.size(), 17u);
    double sun[3], lon, lat;
    oracle::Geocentric(jd, SE_SUN, false, sun);
    const double earth[3] = {-sun[0], -sun[1], -sun[2]};
    oracle::Spherical(oracle::FrameOfDate(jd), earth, true, lon, lat);
    EXPECT_NEAR(std::atof(r[13].c_str()), lon, 2e-4) << r[13];
    EXPECT_NEAR(std::atof(r[15].c_str()), oracle::Norm(earth), 2e-6) << r[15];
  }
  EXPECT_EQ(e2e::ReadText(run.cwd / "CLOSAPP.LST"), "   -3  Earth    \n  -10  Moon     \n");
  EXPECT_EQ(ReportLines(run, "IMPACT.DAT").size(), 1u);
}

TEST(SearchEvents, AFixedReferenceEquinoxRefersTheDistanceReport) {
  TravoRun run = e2e::MakeRun("search-refyear", true);
  // R: the mean equator and equinox of 2050 (nutation off); then the
  // Earth-Moon perigees as above.
  e2e::Start(run, Script("2021.0101", "R2050{Enter}YS3/10{Enter}500{Enter}", "2021.0301{Enter}"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::vector<std::string>> rows = EventRows(run, "MINDIST.DAT", 2);
  ASSERT_EQ(rows.size(), 2u);
  const oracle::Frame fixed = oracle::FrameOfDate(2469807.5, false);  // 2050 January 1
  for (const auto& r : rows) {
    ASSERT_GE(r.size(), 17u);
    const double jd = std::atof(r[4].c_str()) + kJd2000Field;
    double sun[3], lon, lat, lonOfDate;
    oracle::Geocentric(jd, SE_SUN, false, sun);
    const double earth[3] = {-sun[0], -sun[1], -sun[2]};
    oracle::Spherical(fixed, earth, true, lon, lat);
    oracle::Spherical(oracle::FrameOfDate(jd), earth, true, lonOfDate, lat);
    EXPECT_NEAR(std::atof(r[13].c_str()), lon, 2e-4) << r[13] << " (of date " << lonOfDate << ")";
  }
}

TEST(SearchEvents, StarReportsReferBothDirectionsToTheEquinox) {
  // The Moon passing Regulus (as below) with the reports referred to J2000
  // (P: precession off) and to the fixed equinox of 2050 (R): the Moon's
  // right ascension and declination and the star's declination.
  struct Case {
    const char* keys;
    bool j2000;
  };
  for (const Case& c : {Case{"P", true}, Case{"R2050{Enter}", false}}) {
    TravoRun run = e2e::MakeRun(c.j2000 ? "search-star-j2000" : "search-star-2050", true);
    // A: aberration off, the astrometric places the oracle gives.
    e2e::Start(run, Script("2024.0101", "A" + std::string(c.keys) + "Y*10{Enter}4{Enter}", "2024.0201{Enter}"));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    int found = 0;
    for (const auto& r : EventRows(run, "MINDIST.DAT", 2)) {
      if (r[1] != "87901") continue;
      ++found;
      ASSERT_GE(r.size(), 11u);
      const double jd = std::atof(r[4].c_str()) + kJd2000Field;
      const double years = (jd - 2451545.0) / 365.25;
      const double dec = (11.9672083 + 5.59e-3 * years / 3600) / oracle::kDeg;
      const double ra = (152.0929625 - 248.73e-3 * years / 3600 / std::cos(dec)) / oracle::kDeg;
      const double star[3] = {std::cos(ra) * std::cos(dec), std::sin(ra) * std::cos(dec), std::sin(dec)};
      oracle::Frame f = oracle::FrameOfDate(2469807.5, false);
      if (c.j2000) {
        for (int i = 0; i < 3; ++i)
          for (int k = 0; k < 3; ++k) f.m[i][k] = i == k;
      }
      double moon[3], moonRa, moonDec, starRa, starDec;
      oracle::Geocentric(jd, SE_MOON, true, moon);
      oracle::Spherical(f, moon, false, moonRa, moonDec);
      oracle::Spherical(f, star, false, starRa, starDec);
      EXPECT_NEAR(std::atof(r[8].c_str()), moonRa, 0.003) << c.keys;
      EXPECT_NEAR(std::atof(r[9].c_str()), moonDec, 0.003) << c.keys;
      EXPECT_NEAR(std::atof(r[10].c_str()), starDec, 0.0015) << c.keys;
    }
    EXPECT_EQ(found, 1) << c.keys;
  }
}

// The Swiss Ephemeris' apparent geocentric ecliptic longitude of date (light
// time, aberration, nutation; no light deflection, which the program does
// not model), degrees.
double ApparentLongitude(double jdTT, int body) {
  double x[6];
  char err[AS_MAXCH] = {0};
  const int got = swe_calc(jdTT, body, SEFLG_SWIEPH | SEFLG_NOGDEFL, x, err);
  if (got < 0 || !(got & SEFLG_SWIEPH)) throw std::runtime_error(std::string("swe_calc: ") + err);
  return x[0];
}

// With the aberration toggle on (the default) oppositions and conjunctions
// in longitude are those of the apparent places, as an almanac gives them;
// with it off, of the astrometric (light-time) places.
TEST(SearchEvents, OppositionsAndConjunctionsInApparentLongitude) {
  struct Case {
    const char* name;
    const char* start;
    const char* setup;  // E: ecliptic; Y A: angular, then the bodies and the angle
    const char* final;
    const char* first;  // the pair's numbers in the report
    int sweBody;
    double offset;      // degrees: 180 for an opposition, 0 for a conjunction
    const char* date;
  } cases[] = {
      {"mars-2003", "2003.0801", "EYA4{Enter}1/O{Enter}", "2003.0915", "-4", SE_MARS, 180, "2003/08/28"},
      {"mars-2018", "2018.0701", "EYA4{Enter}1/O{Enter}", "2018.0815", "-4", SE_MARS, 180, "2018/07/27"},
      {"mars-2020", "2020.1001", "EYA4{Enter}1/O{Enter}", "2020.1101", "-4", SE_MARS, 180, "2020/10/13"},
      {"venus-2024", "2024.0501", "EYA2/0{Enter}2/C{Enter}", "2024.0701", "-2", SE_VENUS, 0, "2024/06/04"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TravoRun run = e2e::MakeRun(std::string("search-apparent-") + c.name, true);
    e2e::Start(run, Script(c.start, c.setup, std::string(c.final) + "{Enter}"));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const std::vector<std::string> lines = ReportLines(run, "MINDIST.DAT");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" in Longitude  (Apparent) (within "), std::string::npos) << lines[0];
    int found = 0;
    for (const auto& r : EventRows(run, "MINDIST.DAT", 2)) {
      if (!(r[0] == c.first && r[1] == "0")) continue;
      ++found;
      EXPECT_EQ(r[2], c.date);
      const double jd = std::atof(r[4].c_str()) + kJd2000Field;
      auto difference = [&c](double tt) {
        return oracle::Wrap180(ApparentLongitude(tt, c.sweBody) - ApparentLongitude(tt, SE_SUN) - c.offset);
      };
      const double tEvent = oracle::Root(difference, jd - 0.5, jd + 0.5);
      ASSERT_FALSE(std::isnan(tEvent));
      // The report's JD2000 has five decimals (0.43 s).
      EXPECT_LT(std::fabs(jd - tEvent) * 86400, 2.0) << "JD " << jd << " oracle " << tEvent;
      ::testing::Test::RecordProperty(std::string("seconds_") + c.name, std::to_string((jd - tEvent) * 86400));
    }
    EXPECT_EQ(found, 1);
  }
}

TEST(SearchEvents, MarsOppositionInAstrometricLongitudeWithAberrationOff) {
  TravoRun run = e2e::MakeRun("search-opp", true);
  // A: aberration off; E: ecliptic; Y, angular, Mars with every body, oppositions.
  e2e::Start(run, Script("2020.1001", "AEYA4{Enter}1/O{Enter}", "2020.1101{Enter}"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::string> lines = ReportLines(run, "MINDIST.DAT");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("  Conditions of geocentric  Opposition in Longitude  (Corrected for Light-Time) (within 180.000", 0), 0u) << lines[0];
  bool sunFound = false;
  for (const auto& r : EventRows(run, "MINDIST.DAT", 2)) {
    if (!(r[0] == "-4" && r[1] == "0")) continue;
    sunFound = true;
    EXPECT_EQ(r[2], "2020/10/13");
    const double jd = std::atof(r[4].c_str()) + kJd2000Field;
    const oracle::Frame f = oracle::FrameOfDate(jd);
    auto difference = [&f](double tt) {
      double m[3], s[3], lm, ls, b;
      oracle::Geocentric(tt, SE_MARS, true, m);
      oracle::Geocentric(tt, SE_SUN, true, s);
      oracle::Spherical(f, m, true, lm, b);
      oracle::Spherical(f, s, true, ls, b);
      return oracle::Wrap180(lm - ls + 180);
    };
    const double tOpp = oracle::Root(difference, jd - 1, jd + 1);
    ASSERT_FALSE(std::isnan(tOpp));
    EXPECT_LT(std::fabs(jd - tOpp) * 86400, 60) << "JD " << jd << " oracle " << tOpp;
  }
  EXPECT_TRUE(sunFound);
}

TEST(SearchEvents, TheTotalSolarEclipseOf2024AndItsGroundPath) {
  TravoRun run = e2e::MakeRun("search-eclipse", true);
  // Y, E = Moon-Sun, within 1 degree; after the listing "N" to the path viewer.
  e2e::Start(run, "{Enter}{Enter}12024.0301{Enter}1{Enter}YE1{Enter}2024.0501{Enter}{Wait 4000}"
                  "{Enter}N{Enter}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::vector<std::string>> rows = EventRows(run, "MINDIST.DAT", 2);
  ASSERT_EQ(rows.size(), 1u);  // the new moon of March passed 5 degrees away
  const std::vector<std::string>& r = rows[0];
  EXPECT_EQ(r[0], "-10");
  EXPECT_EQ(r[1], "0");
  EXPECT_EQ(r[2], "2024/04/08");
  const double jd = std::atof(r[4].c_str()) + kJd2000Field;
  auto sep = [](double tt) {
    double m[3], s[3];
    oracle::Geocentric(tt, SE_MOON, true, m);
    oracle::Geocentric(tt, SE_SUN, true, s);
    return oracle::Separation(m, s);
  };
  const double tMin = oracle::Minimize(sep, jd - 0.5, jd + 0.5);
  EXPECT_LT(std::fabs(jd - tMin) * 86400, 10) << "JD " << jd << " oracle " << tMin;
  EXPECT_LT(std::fabs(std::atof(r[5].c_str()) - sep(tMin)) * 3600, 0.5);
  // Below the eclipse limit: copied to ECLIPSES.DAT, and its ground path
  // traced minute by minute while the shadow axis meets the Earth (the
  // umbra touched down about 16:39 UT and left about 19:55 UT).
  const std::vector<std::string> eclipses = ReportLines(run, "ECLIPSES.DAT");
  ASSERT_EQ(eclipses.size(), 3u);
  EXPECT_EQ(eclipses[2], ReportLines(run, "MINDIST.DAT")[2]);
  const std::vector<std::string> path = ReportLines(run, "SunMo000.OCC");
  ASSERT_GT(path.size(), 100u);
  EXPECT_EQ(path[0].rfind("    Date       UT       long     lat    azim   alt", 0), 0u);
  const std::vector<std::string> first = Tokens(path[1]), last = Tokens(path.back());
  EXPECT_EQ(first[0], "2024/04/08");
  EXPECT_GE(first[1], "16:30:00");
  EXPECT_LE(first[1], "16:50:00");
  EXPECT_GE(last[1], "19:45:00");
  EXPECT_LE(last[1], "20:05:00");
  EXPECT_GT(run.Find("Display Paths (Y or N) ?"), 0);
}

// A custom direction is taken in the frame of the toggles: of date (true
// equator, or the ecliptic of date with E) with precession on, J2000 with it
// off (P). The Sun passes RA 90 deg, Dec 23.44 deg of date at the June
// solstice, not 8.4 h later as in J2000 axes. The oracle's positions are
// those the search uses (light time, no aberration).
TEST(SearchEvents, CustomDirectionsInTheFrameOfTheToggles) {
  struct Case {
    const char* keys;  // toggles before Y
    const char* start;
    const char* final;
    int body;          // report number and Swiss Ephemeris body
    int sweBody;
    double lon, lat;   // as typed
    bool ofDate, ecliptic;
    size_t events;
  } cases[] = {
      {"", "2024.0101", "2024.0401", 10, SE_MOON, 152.093, 11.967, true, false, 3},  // Regulus' place
      {"P", "2024.0101", "2024.0401", 10, SE_MOON, 152.093, 11.967, false, false, 3},
      {"", "2024.0601", "2024.0701", 0, SE_SUN, 90, 23.44, true, false, 1},
      {"E", "2024.0601", "2024.0701", 0, SE_SUN, 90, 0, true, true, 1},
  };
  for (const Case& c : cases) {
    TravoRun run = e2e::MakeRun("search-custom", true);
    char setup[96];
    // A: aberration off, the astrometric places the oracle gives.
    std::snprintf(setup, sizeof setup, "A%sYC%g{Enter}%g{Enter}%d{Enter}%d{Enter}", c.keys, c.lon, c.lat,
                  c.body, c.body == 0 ? 1 : 5);
    e2e::Start(run, Script(c.start, setup, std::string(c.final) + "{Enter}"));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const std::vector<std::string> lines = ReportLines(run, "MINDIST.DAT");
    ASSERT_GE(lines.size(), 4u) << c.keys;
    if (c.ofDate) {
      EXPECT_EQ(lines[0].rfind("  Ref. Equinox: Date;", 0), 0u) << lines[0];
    }
    const std::vector<std::vector<std::string>> rows = EventRows(run, "MINDIST.DAT", 2);
    ASSERT_EQ(rows.size(), c.events) << c.keys << " " << c.sweBody;
    const double lon = c.lon / oracle::kDeg, lat = c.lat / oracle::kDeg;
    const double typed[3] = {std::cos(lon) * std::cos(lat), std::sin(lon) * std::cos(lat), std::sin(lat)};
    for (const auto& r : rows) {
      EXPECT_EQ(r[0], c.body == 0 ? "0" : "-" + std::to_string(c.body));  // the Sun is 0
      EXPECT_EQ(r[1], "0");  // slot 0: the custom direction
      const double jd = std::atof(r[4].c_str()) + kJd2000Field;
      auto sep = [&](double tt) {
        double m[3], v[3];
        oracle::Geocentric(tt, c.sweBody, true, m);
        if (!c.ofDate) return oracle::Separation(m, typed);
        const oracle::Frame f = oracle::FrameOfDate(tt);
        f.Apply(m, v);
        if (c.ecliptic) {  // into the ecliptic of date
          const double co = std::cos(f.obliquity), si = std::sin(f.obliquity);
          const double y = v[1] * co + v[2] * si, z = v[2] * co - v[1] * si;
          v[1] = y, v[2] = z;
        }
        return oracle::Separation(v, typed);
      };
      const double tMin = oracle::Minimize(sep, jd - 0.3, jd + 0.3);
      EXPECT_LT(std::fabs(jd - tMin) * 86400, 10) << c.keys << " JD " << jd << " oracle " << tMin;
      EXPECT_LT(std::fabs(std::atof(r[5].c_str()) - sep(tMin)) * 3600, 0.5) << c.keys << " " << r[5];
      // The body's coordinates (columns 9, 10) in the frame the report names,
      // J2000 with precession off; column 11 the direction's latitude as typed.
      double m[3], bodyLon = 0, bodyLat = 0;
      oracle::Geocentric(jd, c.sweBody, true, m);
      if (c.ofDate) {
        oracle::Spherical(oracle::FrameOfDate(jd), m, c.ecliptic, bodyLon, bodyLat);
      } else {
        bodyLon = std::atan2(m[1], m[0]) * oracle::kDeg;
        if (bodyLon < 0) bodyLon += 360;
        bodyLat = std::asin(m[2] / oracle::Norm(m)) * oracle::kDeg;
      }
      ASSERT_GE(r.size(), 11u);
      EXPECT_LT(std::fabs(oracle::Wrap180(std::atof(r[8].c_str()) - bodyLon)), 0.002) << c.keys << " " << r[8];
      EXPECT_LT(std::fabs(std::atof(r[9].c_str()) - bodyLat), 0.002) << c.keys << " " << r[9];
      EXPECT_NEAR(std::atof(r[10].c_str()), c.lat, 0.0011) << c.keys << " " << r[10];
    }
  }
}

TEST(SearchEvents, TheMoonPassingRegulus) {
  TravoRun run = e2e::MakeRun("search-star", true);
  // Y, * = star conjunctions, the Moon with every star within 4 degrees.
  // A: aberration off, the astrometric places the oracle gives.
  e2e::Start(run, Script("2024.0101", "AY*10{Enter}4{Enter}", "2024.0201{Enter}"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::string> lines = ReportLines(run, "MINDIST.DAT");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "  Conditions of minimum geocentric angular distance  (Corrected for Light-Time) (within  4.000°)");
  int found = 0;
  for (const auto& r : EventRows(run, "MINDIST.DAT", 2)) {
    if (r[1] != "87901") continue;  // HD 87901, Regulus
    ++found;
    EXPECT_EQ(r[0], "-10");
    EXPECT_EQ(r[2], "2024/01/27");
    EXPECT_EQ(r.back(), "Leo");
    // Hipparcos: the J2000 place moved by its proper motion (-248.73, +5.59 mas/yr).
    const double jd = std::atof(r[4].c_str()) + kJd2000Field;
    const double years = (jd - 2451545.0) / 365.25;
    const double dec = (11.9672083 + 5.59e-3 * years / 3600) / oracle::kDeg;
    const double ra = (152.0929625 - 248.73e-3 * years / 3600 / std::cos(dec)) / oracle::kDeg;
    const double star[3] = {std::cos(ra) * std::cos(dec), std::sin(ra) * std::cos(dec), std::sin(dec)};
    auto sep = [&star](double tt) {
      double m[3];
      oracle::Geocentric(tt, SE_MOON, true, m);
      return oracle::Separation(m, star);
    };
    const double tMin = oracle::Minimize(sep, jd - 0.3, jd + 0.3);
    EXPECT_LT(std::fabs(jd - tMin) * 86400, 10) << "JD " << jd << " oracle " << tMin;
    EXPECT_LT(std::fabs(std::atof(r[5].c_str()) - sep(tMin)) * 3600, 0.5);
  }
  EXPECT_EQ(found, 1);

  // The listing pages through the report: a key shows the next screenful.
  const char* prompt = " Press a key to continue, Esc to terminate output ... ";
  const int page1 = run.Find(prompt), page2 = run.Find(prompt, page1 + 1);
  ASSERT_GT(page1, 0);
  ASSERT_GT(page2, page1);
  const e2e::Screen first = run.Dump(page1), second = run.Dump(page2);
  const int perScreen = first.Rows() - 2;
  ASSERT_GT(static_cast<int>(lines.size()), 2 * perScreen);
  auto trimmed = [](std::string t) {
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  };
  EXPECT_EQ(trimmed(first.Row(perScreen)), trimmed(lines[perScreen - 1]));
  EXPECT_EQ(trimmed(second.Row(1)), trimmed(lines[perScreen]));
  EXPECT_NE(second.Row(perScreen + 2).find(prompt), std::string::npos);
}

TEST(SearchEvents, DistancesFromTheOriginPseudoBody) {
  TravoRun run = e2e::MakeRun("search-origin", true);
  // A body number above N: the bodies' distance minima from the origin of
  // the integration frame (the barycentre), as body N + 1 = 14.
  e2e::Start(run, Script("2000.0101", "YS99{Enter}9999999{Enter}", "2000.0401{Enter}"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::vector<std::string>> rows = EventRows(run, "MINDIST.DAT", 2);
  ASSERT_GE(rows.size(), 3u);
  for (const auto& r : rows) {
    EXPECT_EQ(r[1], "-14");
    EXPECT_EQ(r.back(), "Baryc");
  }
  // The Moon's monthly minima about 1 AU (146 to 153 Gm) from it.
  int moon = 0;
  for (const auto& r : rows)
    if (r[0] == "-10") {
      ++moon;
      EXPECT_NEAR(std::atof(r[5].c_str()), 149, 4);
    }
  EXPECT_GE(moon, 2);
}

TEST(SearchEvents, NothingFoundLeavesTheHeadersOnly) {
  TravoRun run = e2e::MakeRun("search-none", true);
  // Y, spatial, all bodies, within 1000 km: no pair comes that close.
  e2e::Start(run, Script("2021.0101", "YS-1{Enter}1{Enter}", "2021.0201{Enter}"));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::string> lines = ReportLines(run, "MINDIST.DAT");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "  Conditions of minimum spatial distance");
  EXPECT_EQ(lines[1].rfind("   #1     #2       Date       TT           JD2000       Dm (Gm)", 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(run.cwd / "CLOSAPP.LST"));
  EXPECT_EQ(e2e::ReadText(run.cwd / "CLOSAPP.LST"), "");
  EXPECT_EQ(ReportLines(run, "IMPACT.DAT").size(), 1u);
  EXPECT_GT(run.Find(" Press a key to continue, Esc to terminate output ... "), 0);
  // The search covered one run: the next output step is an ordinary one.
  EXPECT_GT(run.Find("TT:  2021/02/0"), 0);
}

}  // namespace

// Events right to the second are not marked inaccurate: Mercury near
// perihelion with the 3-day steps of DE421, whose quintic interpolation is
// right to a few kilometres (the mark once came from the quartic's error).
TEST(SearchEvents, MercuryEventsRightToTheSecondAreNotMarked) {
  enum class Kind { Least, Greatest, RightAscension };
  struct Case {
    const char* what;
    const char* start;
    const char* setup;
    const char* final;
    int second;  // Swiss Ephemeris body of #2
    const char* date;
    Kind kind;
    double seconds;  // tolerance against the oracle (a greatest elongation is a flat maximum)
  };
  const Case cases[] = {
      {"transit of Mercury", "2019.1101", "YA1/0{Enter}5{Enter}", "2019.1201{Enter}", SE_SUN,
       "2019/11/11", Kind::Least, 2},
      {"greatest elongation", "2024.0801", "YA1/0{Enter}5/E{Enter}", "2024.1001{Enter}", SE_SUN,
       "2024/09/05", Kind::Greatest, 30},
      {"conjunction with Neptune", "2024.0101", "YA1/8{Enter}5/C{Enter}", "2024.0401{Enter}",
       SE_NEPTUNE, "2024/03/08", Kind::RightAscension, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TravoRun run = e2e::MakeRun("search-mercury", true);
    e2e::Start(run, Script(c.start, c.setup, c.final));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const std::vector<std::string> lines = ReportLines(run, "MINDIST.DAT");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].substr(0, 7), "    -1 ") << lines[2];  // no "*" in the 6th place
    EXPECT_EQ(ReportLines(run, "WARNING.DAT").size(), 1u);   // the header only
    const std::vector<std::string> t = Tokens(lines[2]);
    ASSERT_GE(t.size(), 6u);
    EXPECT_EQ(t[2], c.date);
    const double jd = std::atof(t[4].c_str()) + kJd2000Field;
    const int second = c.second;
    auto sep = [second](double tt) {
      double m[3], o[3];
      oracle::Geocentric(tt, SE_MERCURY, true, m);
      oracle::Geocentric(tt, second, true, o);
      return oracle::Separation(m, o);
    };
    double oracleJd = NAN;
    if (c.kind == Kind::Least) oracleJd = oracle::Minimize(sep, jd - 1, jd + 1);
    if (c.kind == Kind::Greatest) oracleJd = oracle::Minimize([&](double tt) { return -sep(tt); }, jd - 1, jd + 1);
    if (c.kind == Kind::RightAscension) {
      const oracle::Frame f = oracle::FrameOfDate(jd);
      oracleJd = oracle::Root(
          [&](double tt) {
            double m[3], o[3], a, b, d;
            oracle::Geocentric(tt, SE_MERCURY, true, m);
            oracle::Geocentric(tt, second, true, o);
            oracle::Spherical(f, m, false, a, d);
            oracle::Spherical(f, o, false, b, d);
            return oracle::Wrap180(a - b);
          },
          jd - 1, jd + 1);
    }
    ASSERT_FALSE(std::isnan(oracleJd));
    std::printf("%s: %+.2f s from the Swiss Ephemeris\n", c.what, (jd - oracleJd) * 86400);
    if (c.kind == Kind::Least) {
      // The transit's duration tm(s), first to last contact, with the one Sun
      // radius (696 000 km; Mercury 2 440 km): the exterior contacts on the
      // Swiss Ephemeris' light-time corrected directions.
      auto outside = [&](double tt) {
        double m[3], o[3];
        oracle::Geocentric(tt, SE_MERCURY, true, m);
        oracle::Geocentric(tt, SE_SUN, true, o);
        const double au = 149.5978707;  // Gm
        const double reach = std::asin(travo::kSunRadius / (oracle::Norm(o) * au)) +
                             std::asin(0.0024397 / (oracle::Norm(m) * au));
        return oracle::Separation(m, o) - reach * oracle::kDeg;
      };
      const double first = oracle::Root(outside, oracleJd - 0.5, oracleJd);
      const double last = oracle::Root(outside, oracleJd, oracleJd + 0.5);
      ASSERT_GE(t.size(), 18u);
      const double tm = std::atof(t[17].c_str());
      std::printf("%s: duration %.0f s, %+.1f s from the Swiss Ephemeris' contacts\n", c.what, tm,
                  tm - (last - first) * 86400);
      EXPECT_LT(std::fabs(tm - (last - first) * 86400), 3) << lines[2];
    }
    EXPECT_LT(std::fabs(jd - oracleJd) * 86400, c.seconds) << "JD " << jd << " oracle " << oracleJd;
  }
}
