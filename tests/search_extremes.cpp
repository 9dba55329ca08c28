// The extremes search against motions whose events are known in closed
// form: a body crossing the equator on a straight line (zero of latitude),
// passing above or below it (latitude maximum or minimum at the closest
// point), and circling a point far from the observer (the longitude turns
// back where 1000 cos(w t) + r = 0).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "search/extremes_detector.h"
#include "search_motion.h"

namespace travo::search {
namespace {

using testing::Circle;
using testing::Linear;
using testing::MakeSnapshot;
using testing::Motion;

constexpr double kC = 25902.06837;  // Gm/day
constexpr double kDeg = 180 / M_PI;

struct ExtremesRun {
  SearchSettings settings;
  ExtremesInputs inputs;
  SearchRunFlags flags;
  std::vector<ExtremesFound> found;

  explicit ExtremesRun(char mode) {
    settings.extremaOn = true;
    if (mode == '0') settings.zeroMode = true;
    if (mode == 'S') settings.stationaryMode = true;
    inputs.observer.centre = 0;
    inputs.lightSpeed = kC;
    flags.Reset(3);
  }
  void Steps(const std::vector<Motion>& bodies, double tEnd, double h, int first, int last) {
    for (int k = first; k <= last; ++k)
      DetectExtremes(settings, MakeSnapshot(bodies, tEnd + k * h, h), inputs, flags,
                     [this](const ExtremesFound& f) { found.push_back(f); });
  }
};

struct ExtremeCase {
  const char* name;
  char mode;            // 'M' min/max, '0' zero, 'S' stationary
  Motion body;
  double expectedTime;  // geometric
  double distance;      // Gm, for the light time
  ExtremeKind kind;
};

class KnownExtreme : public ::testing::TestWithParam<ExtremeCase> {};

// With the light-time toggle on the event is seen one light time later,
// whatever the aberration toggle (the observer here is at rest: no
// aberration).
TEST_P(KnownExtreme, FoundWhereTheGeometryPutsIt) {
  const ExtremeCase& c = GetParam();
  for (int variant = 0; variant < 3; ++variant) {
    ExtremesRun run(c.mode);
    run.inputs.lightTime = variant != 0;
    run.inputs.aberration = variant != 2;
    const std::vector<Motion> bodies = {Linear(0, 0, 0, 0, 0, 0), c.body};
    run.Steps(bodies, 10, 0.9, -4, 4);
    ASSERT_EQ(run.found.size(), 1u) << c.name << " variant " << variant;
    const ExtremesFound& f = run.found[0];
    const double tau = variant != 0 ? c.distance / kC : 0;
    EXPECT_NEAR(f.event.time - 0.5, c.expectedTime + tau, 2e-6) << c.name << " variant " << variant;
    EXPECT_EQ(f.event.body, 1);
    EXPECT_EQ(f.event.kind, c.kind) << c.name;
    EXPECT_FALSE(f.inaccurate);
  }
}


INSTANTIATE_TEST_SUITE_P(
    ExtremesDetector, KnownExtreme,
    ::testing::Values(
        ExtremeCase{"zero of latitude", '0', Linear(1000, 3, -2 * 10.4, 0, 0, 2), 10.4, 1000,
                    ExtremeKind::Zero},
        ExtremeCase{"latitude maximum", 'M', Linear(1000, -3 * 9.7, 50, 0, 3, 0), 9.7,
                    std::hypot(1000, 50), ExtremeKind::Maximum},
        ExtremeCase{"latitude minimum", 'M', Linear(1000, -3 * 9.7, -50, 0, 3, 0), 9.7,
                    std::hypot(1000, 50), ExtremeKind::Minimum},
        // The longitude grows, stops and turns back: turning retrograde.
        ExtremeCase{"stationary, turning retrograde", 'S', Circle(1000, 0, 0, 10, 0.05, std::acos(-0.01) - 0.05 * 10.2),
                    10.2, std::hypot(999.9, 10 * std::sqrt(1 - 1e-4)), ExtremeKind::Maximum}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(ExtremesDetector, ACircleGivesBothStationaryPoints) {
  ExtremesRun run('S');
  run.inputs.lightTime = false;
  const std::vector<Motion> bodies = {Linear(0, 0, 0, 0, 0, 0), Circle(1000, 0, 0, 10, 0.05, 0)};
  run.Steps(bodies, 0, 1.3, 1, 100);
  ASSERT_EQ(run.found.size(), 2u);
  EXPECT_EQ(run.found[0].event.kind, ExtremeKind::Maximum);
  EXPECT_NEAR(run.found[0].event.time - 0.5, std::acos(-0.01) / 0.05, 1e-6);
  EXPECT_EQ(run.found[1].event.kind, ExtremeKind::Minimum);
  EXPECT_NEAR(run.found[1].event.time - 0.5, (2 * M_PI - std::acos(-0.01)) / 0.05, 1e-6);
  // The vector at the event gives the longitude of the turn.
  const double* a = run.found[0].event.vector;
  EXPECT_NEAR(std::atan2(a[1], a[0]) * kDeg, std::atan2(10 * std::sqrt(1 - 1e-4), 999.9) * kDeg, 1e-7);
}

TEST(ExtremesDetector, AZeroOnAStepEndIsReportedByBothSteps) {
  // z = 2 (t - 10), and t = 10 ends a step: the test of the zeros is
  // inclusive, that of the extremes strict.
  const std::vector<Motion> crossing = {Linear(0, 0, 0, 0, 0, 0), Linear(1000, 3, -20, 0, 0, 2)};
  ExtremesRun zeros('0');
  zeros.inputs.lightTime = false;
  zeros.Steps(crossing, 10, 0.5, -2, 2);
  ASSERT_EQ(zeros.found.size(), 2u);
  EXPECT_NEAR(zeros.found[0].event.time - 0.5, 10, 1e-9);
  EXPECT_NEAR(zeros.found[1].event.time - 0.5, 10, 1e-9);

  const std::vector<Motion> passing = {Linear(0, 0, 0, 0, 0, 0), Linear(1000, -30, 50, 0, 3, 0)};
  ExtremesRun maxima('M');
  maxima.inputs.lightTime = false;
  maxima.Steps(passing, 10, 0.5, -2, 2);
  EXPECT_TRUE(maxima.found.empty());
}

TEST(ExtremesDetector, TheCentreHiddenAndUnselectedBodiesAreSkipped) {
  const std::vector<Motion> bodies = {Linear(0, 0, 0, 0, 0, 0), Linear(1000, 3, -20.8, 0, 0, 2),
                                      Linear(900, 3, -20.8, 0, 0, 2)};
  ExtremesRun all('0');
  all.flags.Reset(3);
  all.Steps(bodies, 10, 0.9, -4, 4);
  EXPECT_EQ(all.found.size(), 2u);  // bodies 1 and 2, never the centre 0
  EXPECT_EQ(all.flags.eventCount, 2);

  ExtremesRun one('0');
  one.settings.selectedBody = 2;
  one.Steps(bodies, 10, 0.9, -4, 4);
  ASSERT_EQ(one.found.size(), 1u);
  EXPECT_EQ(one.found[0].event.body, 2);

  ExtremesRun hidden('0');
  std::vector<char> h = {0, 1, 0};
  hidden.inputs.hidden = &h;
  hidden.Steps(bodies, 10, 0.9, -4, 4);
  ASSERT_EQ(hidden.found.size(), 1u);
  EXPECT_EQ(hidden.found[0].event.body, 2);
}

TEST(ExtremesDetector, EclipticFrameAndTopocentricTime) {
  // In the ecliptic the body on the equator's y axis has latitude -eps: a
  // body moving along z crosses the ecliptic where z = y tan(eps).
  const double eps = 0.4;
  const std::vector<Motion> bodies = {Linear(0, 0, 0, 0, 0, 0),
                                      Linear(0, 1000, 1000 * std::tan(eps) - 2 * 10.4, 0, 0, 2)};
  ExtremesRun run('0');
  run.inputs.lightTime = false;
  run.inputs.ecliptic = true;
  run.inputs.obliquity = eps;
  run.inputs.deltaT = 0.001;  // the report shows UT
  run.Steps(bodies, 10, 0.9, -4, 4);
  ASSERT_EQ(run.found.size(), 1u);
  EXPECT_NEAR(run.found[0].event.time - 0.5, 10.4 - 0.001, 1e-9);
  EXPECT_NEAR(run.found[0].event.vector[2], 0, 1e-6);
}

TEST(ExtremesDetector, CoordinatesAreTakenAfterTheFrameRotation) {
  // The rotation turns y into z: the body moving along y at z = 40 crosses
  // the rotated equator when y = 0; the reported vector is the rotated one.
  ExtremesRun run('0');
  run.inputs.lightTime = false;
  run.inputs.rotation.active = true;
  const double m[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) run.inputs.rotation.m[i][j] = m[i][j];
  run.Steps({Linear(0, 0, 0, 0, 0, 0), Linear(1000, -3 * 10.4, 40, 0, 3, 0)}, 10, 0.9, -4, 4);
  ASSERT_EQ(run.found.size(), 1u);
  EXPECT_NEAR(run.found[0].event.time - 0.5, 10.4, 1e-9);
  EXPECT_NEAR(run.found[0].event.vector[1], -40, 1e-9);
  EXPECT_NEAR(run.found[0].event.vector[2], 0, 1e-9);
}

}  // namespace
}  // namespace travo::search
