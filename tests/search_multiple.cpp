// Multiple conjunctions on the Swiss Ephemeris (JPL DE431): the least spread
// of real groups of 2024 found to a second from whichever of their pairs
// triggered it, and each group written once. The oracle is a brute-force
// scan of the largest pairwise separation of the light-time corrected
// geocentric directions, refined by golden section.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/search_oracle.h"
#include "scratch_files.h"
#include "search/eclipse.h"
#include "search/reports.h"
#include "timescale/calendar.h"

namespace travo::search {
namespace {

constexpr double kJd2000 = 2451545.0;

std::vector<std::string> ReadLines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

void Direction(int sweBody, double jd2000, double u[3]) {
  oracle::Geocentric(jd2000 + kJd2000, sweBody, true, u);
  const double n = oracle::Norm(u);
  for (int k = 0; k < 3; ++k) u[k] /= n;
}

// The oracle: the largest separation scanned every 0.001 day over +-days,
// then refined.
struct OracleSpread {
  double time;  // JD2000
  double maxDeg;
};
OracleSpread BruteForce(const std::vector<int>& bodies, double around, double days) {
  auto spread = [&](double t) {
    std::vector<std::array<double, 3>> u(bodies.size());
    for (size_t k = 0; k < bodies.size(); ++k) Direction(bodies[k], t, u[k].data());
    double m = 0;
    for (size_t a = 0; a < u.size(); ++a)
      for (size_t b = a + 1; b < u.size(); ++b) m = std::max(m, oracle::Separation(u[a].data(), u[b].data()));
    return m;
  };
  double best = 1e9, bestT = around;
  for (double t = around - days; t <= around + days; t += 0.001) {
    const double s = spread(t);
    if (s < best) best = s, bestT = t;
  }
  const double t = oracle::Minimize(spread, bestT - 0.002, bestT + 0.002);
  return {t, spread(t)};
}

struct GroupCase {
  const char* what;
  std::vector<int> swe;           // Swiss Ephemeris bodies, in the scene's body order 1..
  std::vector<const char*> names;
  double around;                  // JD2000 near the group's least spread
  double step;                    // integration step, days
};

class RealGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(RealGroups, TheLeastSpreadIsFoundToASecondFromEveryPairAndWrittenOnce) {
  const GroupCase& g = GetParam();
  const OracleSpread want = BruteForce(g.swe, g.around, 3);

  scratch::TempDir dir("multiple");
  SearchSettings settings;
  settings.angleLimit = 3000;  // 3 deg
  settings.multipleConjunction = true;
  settings.multipleMinimum = 1;
  std::vector<BodyIdentity> ids(g.swe.size() + 2);
  ids[0].name = "Centre";
  for (size_t k = 0; k < g.names.size(); ++k) ids[k + 1].name = g.names[k];
  const int count = static_cast<int>(g.swe.size());
  ReportContext c;
  c.dir = dir.str();
  c.settings = &settings;
  c.bodies = &ids;
  c.bodyCount = count;
  c.centreIndex = 0;  // body 0 stands for the Earth, the observer
  StartReports(c);
  SearchRunFlags flags;
  flags.Reset(count);
  std::fill(flags.inCandidate.begin(), flags.inCandidate.end(), 1);
  MultipleInputs in;
  in.report = &c;
  in.flags = &flags;
  in.direction = [&g](int body, double tt, double u[3]) {
    if (body >= 1 && body <= static_cast<int>(g.swe.size())) Direction(g.swe[body - 1], tt, u);
    else u[0] = u[1] = u[2] = 0;
  };
  in.step = g.step;
  in.thetaPrime = 3 / oracle::kDeg;
  in.bodyCount = count;
  in.sunIndex = 1;
  MultipleConjunctionMemory memory;
  memory.Reset(count);

  // The collector is called from each pair's own conjunction within the
  // limit, hours to days off the group's least spread (one of them may lie
  // beyond the bracket the least spread is looked for in).
  int written = 0, triggers = 0;
  for (int i = 1; i <= count; ++i)
    for (int j = i + 1; j <= count; ++j) {
      std::vector<int> pair = {g.swe[i - 1], g.swe[j - 1]};
      const OracleSpread conj = BruteForce(pair, g.around, 15);
      if (conj.maxDeg > 3 || std::fabs(conj.time - g.around) > 14.9) continue;
      ++triggers;
      written += CollectMultipleConjunction(in, i, j, conj.time, memory);
    }
  EXPECT_GE(triggers, 2) << g.what;
  EXPECT_EQ(written, 1) << g.what;
  const std::vector<std::string> lines = ReadLines(dir.path / kMultipleFile);
  ASSERT_EQ(lines.size(), 2u) << g.what;

  // The time itself, to a second, from the least-spread search on its own.
  const LeastSpread got = FindLeastSpread(
      [&g](int n, double tt, double u[3]) { Direction(g.swe[n], tt, u); }, count, g.around + 0.4, g.step);
  EXPECT_TRUE(got.settled);
  EXPECT_LT(std::fabs(got.epoch - want.time) * 86400, 1.0) << g.what << ": " << got.epoch << " vs " << want.time;
  EXPECT_NEAR(got.maxDeg, want.maxDeg, 1e-6) << g.what;
  std::printf("%s: least spread %.3f s from the oracle, Dmax %.6f vs %.6f deg\n", g.what,
              (got.epoch - want.time) * 86400, got.maxDeg, want.maxDeg);

  // The written line: the oracle's minute and its Dmax to the last digit shown.
  const timescale::CalendarParts cal =
      timescale::CalendarFromEpoch(want.time + 0.5, 0, timescale::TimeUnit::kMinute);
  EXPECT_EQ(lines[1].substr(0, cal.dateText.size() + 1 + cal.timeText.size()),
            cal.dateText + " " + cal.timeText)
      << lines[1];
  double jd = 0, dmed = 0, dmax = 0;
  ASSERT_EQ(std::sscanf(lines[1].c_str() + cal.dateText.size() + 6, "%lf %lf %lf", &jd, &dmed, &dmax), 3)
      << lines[1];
  EXPECT_NEAR(dmax, want.maxDeg, 0.0006) << lines[1];
  EXPECT_LT(dmed, dmax);
}

INSTANTIATE_TEST_SUITE_P(
    Of2024, RealGroups,
    ::testing::Values(
        // Mercury at superior conjunction with Saturn beside the Sun.
        GroupCase{"Sun-Mercury-Saturn", {SE_SUN, SE_MERCURY, SE_SATURN}, {"Sun", "Mercury", "Saturn"},
                  8824.0, 1},
        // Venus passing Mars near Pluto.
        GroupCase{"Venus-Mars-Pluto", {SE_VENUS, SE_MARS, SE_PLUTO}, {"Venus", "Mars", "Pluto"}, 8812.5, 3},
        // The Moon passing Saturn and Neptune on 2025 May 22 (a one-day step).
        GroupCase{"Moon-Saturn-Neptune", {SE_MOON, SE_SATURN, SE_NEPTUNE}, {"Moon", "Saturn", "Neptune"},
                  9273.2, 1}));

}  // namespace
}  // namespace travo::search
