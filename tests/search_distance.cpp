// The spatial close-approach detector against closed-form motion: straight
// lines (the minimum of |p + w t| is known exactly) and a two-body hyperbola
// (perigee time, distance, speed and deflection from Kepler's equation).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "search/distance_detector.h"
#include "search_motion.h"

namespace travo::search {
namespace {

using testing::Linear;
using testing::MakeSnapshot;
using testing::Motion;
using testing::State;

SearchSettings DistanceSearch(int thousandsKm) {
  SearchSettings s;
  s.distanceLimit = thousandsKm;
  return s;
}

struct DetectorRun {
  SearchSettings settings;
  DistanceBodies bodies;
  SearchRunFlags flags;
  CandidateList candidates{16};
  std::vector<DistanceEvent> events;
  std::vector<double> impactUpper;

  explicit DetectorRun(int limit, int bodyCount = 2) : settings(DistanceSearch(limit)) {
    flags.Reset(bodyCount);
    candidates.Add(1, 2);
  }
  int Step(const StepSnapshot& s) {
    return DetectDistanceEvents(
        settings, ComputeSearchLimits(settings), s, candidates, bodies, flags,
        [this](const DistanceEvent& e) { events.push_back(e); },
        [this](int, int, double upper) { impactUpper.push_back(upper); });
  }
};

TEST(HermiteInterpolation, ReproducesAQuinticAndEstimatesItsError) {
  // p(x) = 1 - 2x + 3x^2 + 0.5x^3 - 4x^4 + 2.5x^5 on the unit interval.
  const double c[6] = {1, -2, 3, 0.5, -4, 2.5};
  auto p = [&](double x) {
    return c[0] + x * (c[1] + x * (c[2] + x * (c[3] + x * (c[4] + x * c[5]))));
  };
  auto dp = [&](double x) {
    return c[1] + x * (2 * c[2] + x * (3 * c[3] + x * (4 * c[4] + x * 5 * c[5])));
  };
  auto ddp = [&](double x) { return 2 * c[2] + x * (6 * c[3] + x * (12 * c[4] + x * 20 * c[5])); };
  for (double x : {0.0, 0.13, 0.5, 0.77, 1.0}) {
    double error = 0;
    const HermiteValue h = HermiteInterpolate(x, p(0), dp(0), ddp(0), p(1), dp(1), ddp(1), &error);
    EXPECT_NEAR(h.value, p(x), 1e-14) << x;
    EXPECT_NEAR(h.derivative, dp(x), 1e-13) << x;
    // c5 scaled by its ratio to k, the quartic's correction of the cubic,
    // on the quintic's error shape x^3 (1 - x)^3, when c5 is the smaller.
    const double k = std::fabs(0.5 * ddp(0) - 3 * (p(1) - p(0)) + 2 * dp(0) + dp(1));
    const double u = 1 - x;
    const double expected = c[5] < k ? c[5] * c[5] / k * x * x * x * u * u * u : c[5] * x * x * x * u * u;
    EXPECT_NEAR(error, expected, 1e-14) << x;
  }
}

// Uniform circular motion, radius 58 Gm (Mercury's distance), turning by
// theta radians per step: the estimate for the point follows the length of
// its true error (within a factor of 3 either way) from steps where it is
// kilometres to steps where it is a sizeable part of the orbit.
TEST(HermiteInterpolation, TheErrorEstimateFollowsTheTrueError) {
  const double r = 58;
  for (double theta : {0.15, 0.3, 0.6, 1.2}) {
    for (double x : {0.2, 0.5465, 0.8}) {
      HermiteCorrections c[2];
      double miss[2];
      for (int axis = 0; axis < 2; ++axis) {
        const double phase = axis == 0 ? 0.3 : 0.3 - M_PI / 2;  // x = r cos, y = r sin
        auto f = [&](double s) { return r * std::cos(theta * s + phase); };
        auto df = [&](double s) { return -r * theta * std::sin(theta * s + phase); };
        auto ddf = [&](double s) { return -r * theta * theta * std::cos(theta * s + phase); };
        const HermiteValue h = HermiteInterpolate(x, f(0), df(0), ddf(0), f(1), df(1), ddf(1), nullptr, &c[axis]);
        miss[axis] = h.value - f(x);
      }
      const double actual = std::hypot(miss[0], miss[1]);
      const double estimate = InterpolationError(x, c, 2);
      EXPECT_GT(estimate, actual / 3) << theta << " " << x;
      EXPECT_LT(estimate, actual * 3) << theta << " " << x;
    }
  }
}

// Straight-line motion: the minimum of |dp + dw t| is at t* = -(dp.dw)/|dw|^2.
struct LineCase {
  const char* name;
  double fraction;  // where in the step the minimum lies
  double h;         // signed step, days
  double tEnd;      // end of the step, JD2000
  double missGm;    // minimum distance
  double speedKms;  // relative speed
};

class StraightLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(StraightLine, FindsTheExactMinimum) {
  const LineCase& c = GetParam();
  const double tMin = c.tEnd - c.h + c.h * c.fraction;
  // Relative velocity w, relative position at tMin perpendicular to it.
  const double w[3] = {0.0864 * c.speedKms * 0.6, 0.0864 * c.speedKms * 0.8, 0};
  const double miss[3] = {-0.8 * c.missGm * 0.6, 0.6 * c.missGm * 0.6, 0.8 * c.missGm};
  const double pi[3] = {120.3, -80.7, 3.1}, vi[3] = {0.9, 1.6, -0.02};
  std::vector<Motion> bodies = {
      Linear(0, 0, 0, 0, 0, 0),
      Linear(pi[0] - vi[0] * tMin, pi[1] - vi[1] * tMin, pi[2] - vi[2] * tMin, vi[0], vi[1], vi[2]),
      Linear(pi[0] + miss[0] - (vi[0] + w[0]) * tMin, pi[1] + miss[1] - (vi[1] + w[1]) * tMin,
             pi[2] + miss[2] - (vi[2] + w[2]) * tMin, vi[0] + w[0], vi[1] + w[1], vi[2] + w[2])};
  DetectorRun run(static_cast<int>(c.missGm * 1000) + 1);
  ASSERT_EQ(run.Step(MakeSnapshot(bodies, c.tEnd, c.h)), 1);
  ASSERT_EQ(run.events.size(), 1u);
  const DistanceEvent& e = run.events[0];
  EXPECT_NEAR(e.time - 0.5, tMin, 1e-9 * std::fabs(c.h));
  EXPECT_NEAR(e.distance, c.missGm, 1e-9 * c.missGm);
  EXPECT_NEAR(e.speed, c.speedKms, 1e-9 * c.speedKms);
  EXPECT_EQ(e.pairKey, MakePairKey(1, 2));
  EXPECT_FALSE(e.inaccurate);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(e.helio1[k], pi[k], 1e-9);
    EXPECT_NEAR(e.helio2[k], pi[k] + miss[k], 1e-9);
  }
  EXPECT_EQ(run.flags.eventCount, 1);
  EXPECT_TRUE(run.flags.approached[1] && run.flags.approached[2]);
  EXPECT_FALSE(run.flags.approached[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StraightLine,
    ::testing::Values(LineCase{"mid", 0.5, 2.0, 9131.0, 0.5, 12.0},
                      LineCase{"early", 0.0173, 8.0, -36524.25, 2.3, 25.0},
                      LineCase{"late", 0.9911, 0.5, 100.0, 0.004, 3.0},
                      LineCase{"backward", 0.37, -4.0, -1200.0, 1.1, 18.0},
                      LineCase{"fast", 0.62, 1.0, 0.0, 0.03, 70.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Hyperbolic encounter of a massless body with an Earth-mass body at rest:
// x = a (e - cosh H), y = a sqrt(e^2 - 1) sinh H, t = (e sinh H - H) / n.
struct Hyperbola {
  double mu, q, vInf, e, a, n;
  Hyperbola(double mu_, double q_, double vInf_) : mu(mu_), q(q_), vInf(vInf_) {
    e = 1 + q * vInf * vInf / mu;
    a = q / (e - 1);
    n = std::sqrt(mu / (a * a * a));
  }
  State At(double t, double tPerigee) const {
    const double m = n * (t - tPerigee);
    double hh = std::asinh(m / e);
    for (int k = 0; k < 60; ++k) hh -= (e * std::sinh(hh) - hh - m) / (e * std::cosh(hh) - 1);
    const double b = a * std::sqrt(e * e - 1);
    const double dH = n / (e * std::cosh(hh) - 1);
    State s{{a * (e - std::cosh(hh)), b * std::sinh(hh), 0},
            {-a * std::sinh(hh) * dH, b * std::cosh(hh) * dH, 0},
            {0, 0, 0}};
    const double r = std::hypot(s.p[0], s.p[1]);
    for (int k = 0; k < 2; ++k) s.a[k] = -mu * s.p[k] / (r * r * r);
    return s;
  }
};

TEST(KeplerFlyby, PerigeeTimeDistanceSpeedAndDeflection) {
  const double k2 = 0.0004980621312, earthMass = 5.9722;
  const double mu = k2 * earthMass;
  const double centre[3] = {150, 20, -1};  // the heavy body, at rest
  for (double perigeeKm : {8000.0, 40000.0}) {
    const Hyperbola orbit(mu, perigeeKm * 1e-6, 0.0864 * 5.0);
    const double tPerigee = 0.0012345;
    std::vector<Motion> bodies = {
        Linear(0, 0, 0, 0, 0, 0), Linear(centre[0], centre[1], centre[2], 0, 0, 0),
        [&](double t) {
          State s = orbit.At(t, tPerigee);
          for (int k = 0; k < 3; ++k) s.p[k] += centre[k];
          return s;
        }};
    DetectorRun run(100);
    std::vector<double> mass = {1988500, earthMass, 0};
    run.bodies.mass = &mass;
    // Steps of a tenth of the perigee passage time q / v, as the step control
    // of the integrator would take them near perigee, over 40 such steps.
    const double h = 0.1 * orbit.q / std::sqrt(mu * (orbit.e + 1) / orbit.q);
    for (int step = -20; step < 20; ++step) run.Step(MakeSnapshot(bodies, (step + 1) * h, h));
    ASSERT_EQ(run.events.size(), 1u) << perigeeKm;
    const DistanceEvent& e = run.events[0];
    EXPECT_NEAR(e.time - 0.5, tPerigee, 1e-9) << perigeeKm;  // days
    EXPECT_NEAR(e.distance, orbit.q, 1e-9 * orbit.q) << perigeeKm;
    const double vPerigee = std::sqrt(mu * (orbit.e + 1) / orbit.q) / 0.0864;
    EXPECT_NEAR(e.speed, vPerigee, 1e-8 * vPerigee) << perigeeKm;
    const double deflection = 2 * std::asin(1 / orbit.e) * 206264.80624709636;
    EXPECT_NEAR(e.deflection, deflection, 1e-7 * deflection) << perigeeKm;
    EXPECT_FALSE(e.inaccurate);
  }
}

// No event: the minimum lies before or after the step, or above the limit;
// in farthest mode a minimum is no event.
struct NoEventCase {
  const char* name;
  double fraction;
  double missGm;
  int limit;  // thousands of km
  bool farthest;
};
class NoEvent : public ::testing::TestWithParam<NoEventCase> {};

TEST_P(NoEvent, NothingRecorded) {
  const NoEventCase& c = GetParam();
  const double h = 1, tEnd = 10, tMin = tEnd - h + h * c.fraction;
  std::vector<Motion> bodies = {Linear(0, 0, 0, 0, 0, 0), Linear(50, 0, 0, 0, 0, 0),
                                Linear(50 - tMin, c.missGm, 0, 1, 0, 0)};
  DetectorRun run(c.limit);
  run.settings.farthest = c.farthest;
  EXPECT_EQ(run.Step(MakeSnapshot(bodies, tEnd, h)), 0);
  EXPECT_TRUE(run.events.empty());
  EXPECT_EQ(run.flags.eventCount, 0);
  EXPECT_FALSE(run.flags.approached[1]);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoEvent,
                         ::testing::Values(NoEventCase{"before", -0.2, 0.1, 1000, false},
                                           NoEventCase{"after", 1.3, 0.1, 1000, false},
                                           NoEventCase{"aboveLimit", 0.5, 1.0001, 1000, false},
                                           NoEventCase{"farthestIgnoresMinimum", 0.5, 0.1,
                                                       SearchSettings::kFarthestLimit, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FarthestMode, FindsTheMaximum) {
  // Relative path r(t) = (3 cos t, sin t, 0): |r| is largest (3 Gm) at t = 0.
  auto rel = [](double t) {
    return State{{3 * std::cos(t), std::sin(t), 0},
                 {-3 * std::sin(t), std::cos(t), 0},
                 {-3 * std::cos(t), -std::sin(t), 0}};
  };
  std::vector<Motion> bodies = {Linear(0, 0, 0, 0, 0, 0), Linear(0, 0, 0, 0, 0, 0), rel};
  DetectorRun run(SearchSettings::kFarthestLimit);
  run.settings.farthest = true;
  const double h = 0.05;
  for (int step = -3; step < 3; ++step) run.Step(MakeSnapshot(bodies, 0.013 + (step + 1) * h, h));
  ASSERT_EQ(run.events.size(), 1u);
  EXPECT_NEAR(run.events[0].time - 0.5, 0, 1e-9);
  EXPECT_NEAR(run.events[0].distance, 3, 1e-9);
  EXPECT_EQ(run.events[0].deflection, 0);  // no encounter parameters when farthest
}

TEST(StepBoundary, MinimumExactlyAtTheBoundaryIsFoundOnce) {
  // Relative position (t, 1, 0): minimum 1 Gm at t = 0, which is the end of
  // one step and the start of the next. Exact in binary.
  std::vector<Motion> bodies = {Linear(0, 0, 0, 0, 0, 0), Linear(0, 0, 0, 0, 0, 0),
                                Linear(0, 1, 0, 1, 0, 0)};
  for (double h : {0.5, -0.5}) {
    DetectorRun run(2000);
    for (int step = -4; step < 4; ++step) run.Step(MakeSnapshot(bodies, (step + 1) * h, h));
    ASSERT_EQ(run.events.size(), 1u) << h;
    EXPECT_EQ(run.events[0].time - 0.5, 0.0) << h;
    EXPECT_EQ(run.events[0].distance, 1.0) << h;
    EXPECT_EQ(run.flags.eventCount, 1) << h;
  }
}

TEST(Impacts, ReportedOncePerBodyAndRun) {
  // Body 2 passes body 1 at 1000 km with radii summing to 6371 + 1 km, twice.
  std::vector<double> radius = {0.7, 0.006371, 0.000001};
  std::vector<Motion> pass = {Linear(0, 0, 0, 0, 0, 0), Linear(0, 0, 0, 0, 0, 0),
                              Linear(-0.5, 0.001, 0, 1, 0, 0)};
  DetectorRun run(10);
  run.bodies.radius = &radius;
  run.Step(MakeSnapshot(pass, 1, 1));  // minimum at t = 0.5
  run.Step(MakeSnapshot(pass, 1, 1));  // the same approach again
  ASSERT_EQ(run.impactUpper.size(), 1u);
  EXPECT_NEAR(run.impactUpper[0], 0.5, 1e-12);
  EXPECT_TRUE(run.flags.impactRecorded[2]);
  EXPECT_EQ(run.events.size(), 2u);  // the close approaches themselves are both recorded
}

TEST(Impacts, InsideAtTheEndOfTheStepUsesTheWholeStep) {
  std::vector<double> radius = {0.7, 0.006371, 0.000001};
  std::vector<Motion> bodies = {Linear(0, 0, 0, 0, 0, 0), Linear(0, 0, 0, 0, 0, 0),
                                Linear(-1.002, 0, 0, 1, 0, 0)};  // 2000 km away at t = 1
  DetectorRun run(10);
  run.bodies.radius = &radius;
  run.Step(MakeSnapshot(bodies, 1, 1));
  ASSERT_EQ(run.impactUpper.size(), 1u);
  EXPECT_EQ(run.impactUpper[0], 1.0);
  EXPECT_TRUE(run.events.empty());  // the minimum lies beyond the step
}

TEST(PairRules, HiddenBodiesAndTheEarthMoonPair) {
  // Bodies 3 (Earth) and 10 (Moon) with a minimum in the step; body 1 hidden.
  std::vector<Motion> bodies(11, Linear(0, 0, 0, 0, 0, 0));
  bodies[10] = Linear(-0.5, 0.38, 0, 1, 0, 0);
  bodies[1] = Linear(-0.5, 0.2, 0, 1, 0, 0);
  const StepSnapshot s = MakeSnapshot(bodies, 1, 1);
  std::vector<char> hidden(12, 0);
  hidden[1] = 1;
  struct Case {
    int selected, second;
    size_t expected;  // only the Earth-Moon pair chosen explicitly is searched
  };
  for (const Case& c : {Case{-1, -1, 0}, Case{3, 10, 1}, Case{3, -1, 0}}) {
    DetectorRun run(1000, 11);
    run.candidates.Clear();
    run.candidates.Add(3, 10);
    run.candidates.Add(1, 3);
    run.bodies.hidden = &hidden;
    run.settings.selectedBody = c.selected;
    run.settings.secondBody = c.second;
    run.Step(s);
    EXPECT_EQ(run.events.size(), c.expected) << c.selected << " " << c.second;
  }
}

TEST(Accuracy, LargeFifthDegreeTermFlagsTheEventInaccurate) {
  // Relative path (t - 0.5, 0.1, c t^5) over the step 0..1: the Hermite
  // reproduces it exactly, and its fifth-degree coefficient c enters the
  // error estimate |x^3 (1 - x)^2 c| near x = 0.5.
  for (double c : {0.0, 1e-5, 0.05}) {
    std::vector<Motion> bodies = {
        Linear(0, 0, 0, 0, 0, 0), Linear(0, 0, 0, 0, 0, 0), [c](double t) {
          return State{{t - 0.5, 0.1, c * std::pow(t, 5)},
                       {1, 0, 5 * c * std::pow(t, 4)},
                       {0, 0, 20 * c * std::pow(t, 3)}};
        }};
    DetectorRun run(1000);
    run.Step(MakeSnapshot(bodies, 1, 1));
    ASSERT_EQ(run.events.size(), 1u) << c;
    EXPECT_EQ(run.events[0].inaccurate, c > 1e-3) << c;
  }
}

TEST(Robustness, NonFiniteStateEndsWithoutAnEvent) {
  // An infinite acceleration at the end of the step: the interpolated states
  // are not finite, the iteration must stop and report nothing.
  std::vector<Motion> bodies = {Linear(0, 0, 0, 0, 0, 0), Linear(0, 0, 0, 0, 0, 0),
                                [](double t) {
                                  return State{{t - 0.5, 0.1, 0},
                                               {1, 0, 0},
                                               {0, t > 0.5 ? HUGE_VAL : 0.0, 0}};
                                }};
  DetectorRun run(1000);
  EXPECT_EQ(run.Step(MakeSnapshot(bodies, 1, 1)), 0);
  EXPECT_TRUE(run.events.empty());
}

TEST(Encounter, BoundRelativeOrbitGivesNoParametersInsteadOfNaN) {
  // A 1 km/s pass at 1000 km of an Earth mass: below the escape speed.
  const double r[3] = {0.001, 0, 0}, ri[3] = {150, 0, 0}, rj[3] = {150.001, 0, 0};
  const double vi[3] = {0, 2.5, 0}, vj[3] = {0, 2.5864, 0};
  const EncounterParameters e =
      ComputeEncounter(r, 0.001, 1.0, ri, vi, rj, vj, 5.9722, 0, 1988500, 0.0004980621312);
  EXPECT_EQ(e.deflection, 0);
  EXPECT_EQ(e.pDa, 0);
  EXPECT_EQ(e.pDn, 0);
}

}  // namespace
}  // namespace travo::search
