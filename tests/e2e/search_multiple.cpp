// Multiple conjunctions through the real program: an all-bodies angular
// search with /M over February 2024 lists each grouping of three once, at its
// least spread, checked against the Swiss Ephemeris (JPL DE431): the
// largest pairwise separation of the light-time corrected geocentric
// directions, minimised.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "report_reader.h"
#include "search_oracle.h"
#include "travo_run.h"

namespace {

constexpr double kJd2000 = 2451545.0;

using e2e::Tokens;

int SweBody(const std::string& name) {
  static const std::map<std::string, int> bodies = {
      {"Sun", SE_SUN},         {"Mercury", SE_MERCURY}, {"Venus", SE_VENUS},   {"Mars", SE_MARS},
      {"Jupiter", SE_JUPITER}, {"Saturn", SE_SATURN},   {"Uranus", SE_URANUS}, {"Neptune", SE_NEPTUNE},
      {"Pluto", SE_PLUTO},     {"Moon", SE_MOON}};
  const auto it = bodies.find(name);
  return it == bodies.end() ? -1 : it->second;
}

struct Least {
  double jd;      // TT
  double maxDeg;
};
Least OracleLeastSpread(const std::vector<int>& bodies, double around) {
  auto spread = [&](double jd) {
    std::vector<std::array<double, 3>> u(bodies.size());
    for (size_t k = 0; k < bodies.size(); ++k) oracle::Geocentric(jd, bodies[k], true, u[k].data());
    double m = 0;
    for (size_t a = 0; a < u.size(); ++a)
      for (size_t b = a + 1; b < u.size(); ++b) m = std::max(m, oracle::Separation(u[a].data(), u[b].data()));
    return m;
  };
  double best = 1e9, bestJd = around;
  for (double jd = around - 1; jd <= around + 1; jd += 0.002) {
    const double s = spread(jd);
    if (s < best) best = s, bestJd = jd;
  }
  const double jd = oracle::Minimize(spread, bestJd - 0.004, bestJd + 0.004);
  return {jd, spread(jd)};
}

TEST(SearchMultiple, EachGroupOnceAtItsLeastSpread) {
  e2e::TravoRun run = e2e::MakeRun("search-multiple", true);
  // Y, angular, all bodies, within 3 degrees, groups of three or more.
  e2e::Start(run, "{Enter}{Enter}12024.0201{Enter}1{Enter}YA-1{Enter}3/M{Enter}2024.0310{Enter}{Wait 4000}"
                  "{Enter}{Enter}{Enter}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::string> lines = e2e::Lines(e2e::ReadText(run.cwd / "MULTCNJ.DAT"));
  ASSERT_GE(lines.size(), 3u);
  std::set<std::vector<std::string>> groups;
  bool sunMercurySaturn = false, venusMarsPluto = false;
  double worstSeconds = 0, worstDegrees = 0;
  for (size_t n = 1; n < lines.size(); ++n) {
    const std::vector<std::string> t = Tokens(lines[n]);
    ASSERT_GE(t.size(), 11u) << lines[n];
    // date time JD2000 Dmed Dmax elongation sign m2 mmax names...
    std::vector<std::string> names(t.begin() + 9, t.end());
    std::vector<int> swe;
    for (const std::string& name : names) swe.push_back(SweBody(name));
    std::sort(names.begin(), names.end());
    std::vector<std::string> key = names;
    key.push_back(t[0]);  // the same members on another date are another event
    EXPECT_TRUE(groups.insert(key).second) << "listed twice: " << lines[n];
    if (std::find(swe.begin(), swe.end(), -1) != swe.end()) continue;
    const double jd = std::atof(t[2].c_str()) + kJd2000;
    const Least want = OracleLeastSpread(swe, jd);
    // The line shows hh:mm (rounded): the oracle's minute.
    const int hh = std::atoi(t[1].substr(0, 2).c_str()), mm = std::atoi(t[1].substr(3, 2).c_str());
    const double shownDay = std::floor(want.jd + 0.5) - 0.5 + (hh * 60 + mm) / 1440.0;
    const double seconds = (shownDay - want.jd) * 86400;
    EXPECT_LE(std::fabs(seconds), 31) << lines[n] << " oracle JD " << want.jd;
    EXPECT_NEAR(std::atof(t[4].c_str()), want.maxDeg, 0.0015) << lines[n];
    worstSeconds = std::max(worstSeconds, std::fabs(seconds));
    worstDegrees = std::max(worstDegrees, std::fabs(std::atof(t[4].c_str()) - want.maxDeg));
    if (names == std::vector<std::string>{"Mercury", "Saturn", "Sun"}) sunMercurySaturn = true;
    if (names == std::vector<std::string>{"Mars", "Pluto", "Venus"}) venusMarsPluto = true;
  }
  EXPECT_TRUE(sunMercurySaturn);
  EXPECT_TRUE(venusMarsPluto);
  std::printf("%zu groups; worst: shown minute %.0f s from the oracle's time, Dmax %.4f deg\n",
              lines.size() - 1, worstSeconds, worstDegrees);
}

}  // namespace
