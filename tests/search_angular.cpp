// The angular and star detectors against motions whose events are known in
// closed form: a body passing a fixed direction on a straight line (least
// separation, conjunction, opposition and quadrature in right ascension and
// greatest elongation all fall when it crosses the plane y = 0), with and
// without the light time, at step ends and beyond them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "search/angular_detector.h"
#include "search_motion.h"

namespace travo::search {
namespace {

using testing::Linear;
using testing::MakeSnapshot;
using testing::Motion;

constexpr double kC = 25902.06837;  // Gm/day
constexpr double kDeg = 180 / M_PI;

struct AngularRun {
  SearchSettings settings;
  AngularInputs inputs;
  SearchRunFlags flags;
  CandidateList candidates{16};
  std::vector<AngularFound> found;

  explicit AngularRun(double degrees) {
    settings.angleLimit = static_cast<int32_t>(std::lround(degrees * 1000));
    inputs.observer.centre = 0;
    inputs.lightSpeed = kC;
    flags.Reset(4);
    candidates.Add(1, 2);
  }
  int Step(const StepSnapshot& s, bool star = false) {
    auto keep = [this](const AngularFound& f) { found.push_back(f); };
    return star ? DetectStarEvents(settings, ComputeSearchLimits(settings), s, candidates, inputs, flags, keep)
                : DetectAngularEvents(settings, ComputeSearchLimits(settings), s, candidates, inputs, flags, keep);
  }
  // Steps of length h ending at tEnd + k h for k in [first, last].
  void Steps(const std::vector<Motion>& bodies, double tEnd, double h, int first, int last) {
    for (int k = first; k <= last; ++k) Step(MakeSnapshot(bodies, tEnd + k * h, h));
  }
};

// Body 1 fixed at (x1, y1, 0); body 2 crosses y = 0 at t0 at (x2, 0, d) with
// speed v along y. The observer (body 0) sits at the origin.
std::vector<Motion> Crossing(double x1, double y1, double x2, double d, double v, double t0) {
  return {Linear(0, 0, 0, 0, 0, 0), Linear(x1, y1, 0, 0, 0, 0), Linear(x2, -v * t0, d, 0, v, 0)};
}

enum class Kind { Least, RightAscension, Opposition, Quadrature, Elongation };

struct EventCase {
  const char* name;
  Kind kind;
  double x1, y1, x2;  // body 1 and the crossing point of body 2
  double limitDeg;
  bool lightTime;
  double h;  // signed step, days
  double expectedSeparation;  // degrees, as reported
};

class KnownCrossing : public ::testing::TestWithParam<EventCase> {};

TEST_P(KnownCrossing, FoundOnceAtTheCrossingTime) {
  const EventCase& c = GetParam();
  const double d = 5, v = 3, t0 = 10.3;
  AngularRun run(c.limitDeg);
  run.inputs.lightTime = c.lightTime;
  SearchSettings& s = run.settings;
  s.selectedBody = 1;
  if (c.kind == Kind::RightAscension) s.longitudeMode = true;
  if (c.kind == Kind::Opposition) s.opposition = s.longitudeMode = true, s.angleLimit = 180000;
  if (c.kind == Kind::Quadrature) s.quadrature = s.longitudeMode = true, s.angleLimit = 90000;
  if (c.kind == Kind::Elongation) s.maxElongation = true, s.angleLimit = 180000;
  run.Steps(Crossing(c.x1, c.y1, c.x2, d, v, t0), 10, c.h, -3, 3);
  ASSERT_EQ(run.found.size(), 1u) << c.name;
  const AngularFound& f = run.found[0];
  // Apparent crossing: the light left body 2 at t0, |r| / c earlier.
  const double tau = c.lightTime ? std::hypot(c.x2, d) / kC : 0;
  EXPECT_NEAR(f.event.time - 0.5, t0 + tau, 2e-7) << c.name;
  EXPECT_NEAR(f.event.separation, c.expectedSeparation, 1e-6) << c.name;
  EXPECT_EQ(f.first, 1);
  EXPECT_EQ(f.second, 2);
  EXPECT_EQ(PairFirst(f.event.pairKey), 1);
  EXPECT_EQ(PairSecond(f.event.pairKey), 2);
  EXPECT_FALSE(f.event.inaccurate);
  EXPECT_EQ(run.flags.eventCount, 1);
  EXPECT_TRUE(run.flags.approached[1] && run.flags.approached[2]);
}

const double kSep = std::atan2(5, 1000) * kDeg;   // body 2's latitude seen at x = 1000

INSTANTIATE_TEST_SUITE_P(
    AngularDetector, KnownCrossing,
    ::testing::Values(
        EventCase{"least separation", Kind::Least, 1000, 0, 1000, 1, false, 0.7, kSep},
        EventCase{"least separation with light time", Kind::Least, 1000, 0, 1000, 1, true, 0.7, kSep},
        EventCase{"least separation backwards", Kind::Least, 1000, 0, 1000, 1, true, -0.7, kSep},
        EventCase{"conjunction in right ascension", Kind::RightAscension, 1000, 0, 1000, 1, true, 0.7, kSep},
        EventCase{"opposition", Kind::Opposition, -1000, 0, 1000, 1, true, 0.7, kSep},
        EventCase{"quadrature", Kind::Quadrature, 0, 1000, 1000, 1, false, 0.7,
                  std::acos(0.0) * kDeg},
        EventCase{"greatest elongation", Kind::Elongation, 1000, 0, -1000, 1, true, 0.7, kSep}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(AngularDetector, AnEventAtAStepEndIsFoundOnce) {
  // Body 2 crosses y = 0 exactly at t = 10, the end of a step.
  AngularRun run(1);
  run.inputs.lightTime = false;
  run.Steps(Crossing(1000, 0, 1000, 5, 3, 10), 10, 0.5, -2, 2);
  ASSERT_EQ(run.found.size(), 1u);
  EXPECT_NEAR(run.found[0].event.time - 0.5, 10, 1e-9);
}

TEST(AngularDetector, LightTimePastTheStepEndStillGivesTheRightTime) {
  // At 100 Gm the light time is 0.386 of a 0.01-day step: the geometric
  // crossing at x = 0.9 is seen at x = 1.286, past the end of the step.
  AngularRun run(1);
  const double t0 = 0.009;
  run.Steps(Crossing(100, 0, 100, 0.5, 3, t0), 0.01, 0.01, 0, 1);
  ASSERT_EQ(run.found.size(), 1u);
  EXPECT_NEAR(run.found[0].x, 1.286, 0.001);
  EXPECT_NEAR(run.found[0].event.time - 0.5, t0 + std::hypot(100, 0.5) / kC, 1e-9);
}

TEST(AngularDetector, LimitsHiddenBodiesAndTheWrongSideAreLeftOut) {
  const std::vector<Motion> bodies = Crossing(1000, 0, 1000, 5, 3, 10.3);
  {
    AngularRun run(0.2);  // the least separation is 0.286 degrees
    run.Steps(bodies, 10, 0.7, -3, 3);
    EXPECT_TRUE(run.found.empty());
  }
  {
    AngularRun run(1);
    std::vector<char> hidden = {0, 0, 1};
    run.inputs.hidden = &hidden;
    run.Steps(bodies, 10, 0.7, -3, 3);
    EXPECT_TRUE(run.found.empty());
  }
  {
    // An opposition search ignores the conjunction side.
    AngularRun run(180);
    run.settings.selectedBody = 1;
    run.settings.opposition = run.settings.longitudeMode = true;
    run.Steps(bodies, 10, 0.7, -3, 3);
    EXPECT_TRUE(run.found.empty());
  }
}

TEST(AngularDetector, TopocentricEventsFarBelowTheHorizonAreDropped) {
  const std::vector<Motion> bodies = Crossing(1000, 0, 1000, 5, 3, 10.3);
  for (double siteX : {-0.006, 0.006}) {
    AngularRun run(1);
    run.inputs.topocentric = true;
    run.inputs.observer.site = [siteX](double, double p[3], double v[3]) {
      p[0] = siteX, p[1] = p[2] = 0;
      v[0] = v[1] = v[2] = 0;
    };
    run.Steps(bodies, 10, 0.7, -3, 3);
    if (siteX < 0) {
      EXPECT_TRUE(run.found.empty());  // body 1 at the nadir
    } else {
      ASSERT_EQ(run.found.size(), 1u);
      EXPECT_NEAR(run.found[0].event.altitude, 90, 1e-6);
    }
  }
}

TEST(AngularDetector, ABadInterpolationIsMarkedInaccurate) {
  AngularRun run(1);
  run.inputs.lightTime = false;
  StepSnapshot s = MakeSnapshot(Crossing(1000, 0, 1000, 5, 3, 10.3), 10.5, 0.7);
  // End accelerations that do not belong to the motion: a large fifth-degree term.
  s.end.ay[2] = 5;
  ASSERT_EQ(run.Step(s), 1);
  EXPECT_TRUE(run.found[0].event.inaccurate);
}

TEST(StarDetector, ABodyPassingAStarWithLightTime) {
  AngularRun run(0);
  run.settings.starAngleLimit = 1000;
  const std::vector<double> sx = {0, 1}, sy = {0, 0}, sz = {0, 0};
  run.inputs.starX = &sx;
  run.inputs.starY = &sy;
  run.inputs.starZ = &sz;
  run.candidates.Clear();
  run.candidates.Add(1, 1);  // body 1 and star 1
  const double t0 = 4.2;
  const std::vector<Motion> bodies = {Linear(0, 0, 0, 0, 0, 0), Linear(800, -2 * t0, 3, 0, 2, 0)};
  for (int k = -3; k <= 3; ++k) run.Step(MakeSnapshot(bodies, 4 + k * 0.5, 0.5), true);
  ASSERT_EQ(run.found.size(), 1u);
  const AngularFound& f = run.found[0];
  EXPECT_EQ(PairSecond(f.event.pairKey), 1);
  EXPECT_NEAR(f.event.time - 0.5, t0 + std::hypot(800, 3) / kC, 2e-7);
  EXPECT_NEAR(f.event.separation, std::atan2(3, 800) * kDeg, 1e-6);
  // Only the body is marked approached (the second number is a star).
  EXPECT_TRUE(run.flags.approached[1]);
  EXPECT_FALSE(run.flags.approached[0]);
}

}  // namespace
}  // namespace travo::search
