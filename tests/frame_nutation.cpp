// Nutation: the 63-term series against the published worked example and
// against ERFA's full 106-term IAU 1980 series.
#include <gtest/gtest.h>

#include <erfa.h>

#include <cmath>
#include <random>

#include "frame/epoch_frame.h"

using namespace travo::frame;

namespace {

constexpr double kArcsecPerRad = 206264.80624709636;

TEST(Nutation, PublishedExample1987April10) {
  // 1987 April 10.0 TD = JD 2446895.5: dpsi = -3.788", deps = +9.443".
  double dpsi = 0, deps = 0;
  ComputeNutation(2446895.5 - 2451545.0, dpsi, deps);
  EXPECT_NEAR(dpsi * kArcsecPerRad, -3.788, 0.0005);
  EXPECT_NEAR(deps * kArcsecPerRad, 9.443, 0.0005);
}

TEST(Nutation, AgreesWithErfaNut80) {
  // The 43 smallest terms left out are each at most 0.0002"; together a few mas.
  double worstPsi = 0, worstEps = 0;
  for (double year = 1000; year <= 3000; year += 0.37) {
    const double jd = (year - 2000) * 365.25;
    double dpsi = 0, deps = 0, rpsi = 0, reps = 0;
    ComputeNutation(jd, dpsi, deps);
    eraNut80(2451545.0, jd, &rpsi, &reps);
    worstPsi = std::max(worstPsi, std::fabs(dpsi - rpsi) * kArcsecPerRad);
    worstEps = std::max(worstEps, std::fabs(deps - reps) * kArcsecPerRad);
  }
  EXPECT_LT(worstPsi, 0.005);
  EXPECT_LT(worstEps, 0.003);
  RecordProperty("worst_dpsi_mas", std::to_string(worstPsi * 1000));
  RecordProperty("worst_deps_mas", std::to_string(worstEps * 1000));
}

// A wrongly typed row (multipliers or amplitude) leaves a residual against the
// full series at that row's own frequency. Project the residual on every row's
// argument over random epochs (no aliasing): a typo shows up as the size of
// the wrong amplitude (at least 3 units of 0.0001"). What remains for correct
// rows is below 2.5 units: in obliquity the truncation drops cosine terms of
// up to 2 units (rows 11, 14, 19, 23, 25, 50, 51, 57, 60), and at the node
// term about 1.8 units (0.18 mas) separate the two evaluations.
TEST(Nutation, EveryRowMatchesTheFullSeries) {
  struct Row {
    int d, m, mp, f, om;
  };
  // The arguments of the 63 rows, in the published order.
  const Row rows[] = {
      {0, 0, 0, 0, 1},   {-2, 0, 0, 2, 2}, {0, 0, 0, 2, 2},   {0, 0, 0, 0, 2},   {0, 1, 0, 0, 0},
      {0, 0, 1, 0, 0},   {-2, 1, 0, 2, 2}, {0, 0, 0, 2, 1},   {0, 0, 1, 2, 2},   {-2, -1, 0, 2, 2},
      {-2, 0, 1, 0, 0},  {-2, 0, 0, 2, 1}, {0, 0, -1, 2, 2},  {2, 0, 0, 0, 0},   {0, 0, 1, 0, 1},
      {2, 0, -1, 2, 2},  {0, 0, -1, 0, 1}, {0, 0, 1, 2, 1},   {-2, 0, 2, 0, 0},  {0, 0, -2, 2, 1},
      {2, 0, 0, 2, 2},   {0, 0, 2, 2, 2},  {0, 0, 2, 0, 0},   {-2, 0, 1, 2, 2},  {0, 0, 0, 2, 0},
      {-2, 0, 0, 2, 0},  {0, 0, -1, 2, 1}, {0, 2, 0, 0, 0},   {2, 0, -1, 0, 1},  {-2, 2, 0, 2, 2},
      {0, 1, 0, 0, 1},   {-2, 0, 1, 0, 1}, {0, -1, 0, 0, 1},  {0, 0, 2, -2, 0},  {2, 0, -1, 2, 1},
      {2, 0, 1, 2, 2},   {0, 1, 0, 2, 2},  {-2, 1, 1, 0, 0},  {0, -1, 0, 2, 2},  {2, 0, 0, 2, 1},
      {2, 0, 1, 0, 0},   {-2, 0, 2, 2, 2}, {-2, 0, 1, 2, 1},  {2, 0, -2, 0, 1},  {2, 0, 0, 0, 1},
      {0, -1, 1, 0, 0},  {-2, -1, 0, 2, 1}, {-2, 0, 0, 0, 1}, {0, 0, 2, 2, 1},   {-2, 0, 2, 0, 1},
      {-2, 1, 0, 2, 1},  {0, 0, 1, -2, 0}, {-1, 0, 1, 0, 0},  {-2, 1, 0, 0, 0},  {1, 0, 0, 0, 0},
      {0, 0, 1, 2, 0},   {0, 0, -2, 2, 2}, {-1, -1, 1, 0, 0}, {0, 1, 1, 0, 0},   {0, -1, 1, 2, 2},
      {2, -1, -1, 2, 2}, {0, 0, 3, 2, 2},  {2, -1, 0, 2, 2},
  };
  constexpr int kRows = sizeof rows / sizeof rows[0];
  ASSERT_EQ(kRows, 63);
  constexpr int kSamples = 40000;
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> epoch(-36525.0 * 3, 36525.0 * 3);  // 1700..2300
  std::vector<double> sinSum(kRows, 0), cosSum(kRows, 0);
  const double deg = M_PI / 180;
  for (int n = 0; n < kSamples; ++n) {
    const double jd = epoch(rng);
    double dpsi, deps, rpsi, reps;
    ComputeNutation(jd, dpsi, deps);
    eraNut80(2451545.0, jd, &rpsi, &reps);
    const double t = jd / 36525;
    const double d = (297.85036 + 445267.11148 * t) * deg, m = (357.52772 + 35999.05034 * t) * deg,
                 mp = (134.96298 + 477198.867398 * t) * deg, f = (93.27191 + 483202.017538 * t) * deg,
                 om = (125.04452 - 1934.136261 * t) * deg;
    for (int i = 0; i < kRows; ++i) {
      const Row& r = rows[i];
      const double arg = r.d * d + r.m * m + r.mp * mp + r.f * f + r.om * om;
      sinSum[i] += (dpsi - rpsi) * std::sin(arg);
      cosSum[i] += (deps - reps) * std::cos(arg);
    }
  }
  for (int i = 0; i < kRows; ++i) {
    // Amplitudes in units of 0.0001" (the table's unit).
    const double psiAmp = 2 * sinSum[i] / kSamples * kArcsecPerRad * 1e4;
    const double epsAmp = 2 * cosSum[i] / kSamples * kArcsecPerRad * 1e4;
    EXPECT_LT(std::fabs(psiAmp), 2.5) << "row " << i + 1;
    EXPECT_LT(std::fabs(epsAmp), 2.5) << "row " << i + 1;
  }
}

TEST(Nutation, SingleTermIsTheNodeTerm) {
  // The single term is the 18.6-year term alone: it differs from the series by
  // the remaining terms (at most about 2.1" in longitude, 0.9" in obliquity)
  // and tracks its main term closely.
  for (double jd : {-4649.5, 0.0, 3400.0, 10000.0}) {
    double s1, e1, s, e;
    ComputeSimpleNutation(jd, s1, e1);
    ComputeNutation(jd, s, e);
    EXPECT_LT(std::fabs(s1 - s) * kArcsecPerRad, 2.2) << jd;
    EXPECT_LT(std::fabs(e1 - e) * kArcsecPerRad, 1.0) << jd;
  }
  // At J2000 the Moon's node is at 125.0445222 deg.
  double s1, e1;
  ComputeSimpleNutation(0, s1, e1);
  EXPECT_NEAR(s1 * kArcsecPerRad, -17.2 * std::sin(125.0445222 * M_PI / 180), 1e-12);
  EXPECT_NEAR(e1 * kArcsecPerRad, 9.2 * std::cos(125.0445222 * M_PI / 180), 1e-12);
}

}  // namespace
