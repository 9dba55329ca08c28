// The rules of a run's set-up that every owner of an engine shares: the
// initial step and run order of a load, the body-index defaults of a kind,
// the run order of a step, the split of an interval into whole steps, and the
// merge of bodies read from a file into a running set.
#include <gtest/gtest.h>

#include <vector>

#include "core/body_set.h"
#include "core/session_state.h"
#include "engine/jump.h"
#include "frame/epoch_frame.h"

namespace travo::engine {
namespace {

TEST(InitialStepTest, StepAndOrder) {
  const struct {
    InitialStepInputs in;
    double step;
    int order;
  } cases[] = {
      {{6, 0, false, 0, false, false}, 3, 6},
      {{8, 0, false, 0, false, false}, 3, 8},
      {{6, 0, false, 0, true, false}, 6, 7},   // planets only
      {{8, 0, false, 0, true, false}, 6, 8},
      {{6, 0, false, 0, false, true}, 2, 7},   // asteroid or comet library
      {{6, 0, false, 0, true, true}, 2, 7},
      {{6, 3, false, 0, false, false}, 0.5, 7},  // "XXX"
      {{6, 1, false, 0, true, false}, 2, 7},
      {{6, 8, false, 0, false, false}, 2.0 / 128, 7},
      {{6, 3, true, 0.25, false, false}, 0.25, 7},  // a full N-body file keeps its step
      {{8, 0, true, 1.5, false, false}, 1.5, 8},
  };
  for (const auto& c : cases) {
    const InitialStep r = ChooseInitialStep(c.in);
    EXPECT_DOUBLE_EQ(r.step, c.step) << c.in.stepHalvings;
    EXPECT_EQ(r.runOrder, c.order) << c.in.stepHalvings;
  }
}

TEST(KindDefaultsTest, BodyIndices) {
  const struct {
    int kind, major, moon, earth;
    Flag planetsOnly;
    double checkpoint;
  } cases[] = {
      {1, 13, 10, 3, kOff, 30}, {2, 9, 8016, 3, kOn, 360}, {3, 13, 10, 3, kOff, 30},
      {4, 9, 8016, 3, kOn, 360}, {5, 9, 9, 3, kOff, 30},  {6, 6, 6, 2, kOff, 30},
  };
  for (const auto& c : cases) {
    SessionState s;
    SetKindDefaults(s, c.kind);
    EXPECT_EQ(s.majorCount, c.major) << c.kind;
    EXPECT_EQ(s.moonIndex, c.moon) << c.kind;
    EXPECT_EQ(s.earthIndex, c.earth) << c.kind;
    EXPECT_EQ(s.centreIndex, c.earth) << c.kind;
    EXPECT_EQ(s.planetsOnly, c.planetsOnly) << c.kind;
    EXPECT_EQ(s.checkpointInterval, c.checkpoint) << c.kind;
  }
}

TEST(RunOrder, FollowsTheStepSize) {
  struct Case {
    double step;
    int orderIndex, halvings;
    bool adaptive, fullFile, ownMajor;
    int expected;
  };
  const Case cases[] = {
      {3, 6, 0, false, false, false, 6},      // the nominal 3-day step keeps the chosen row
      {3, 8, 0, false, false, false, 8},
      {6, 6, 0, false, false, false, 7},      // longer steps: at least 7
      {6, 8, 0, false, false, false, 8},
      {2, 6, 0, false, false, false, 7},      // above 1 day
      {1, 6, 0, false, false, false, 6},      // (0.5, 1]
      {0.5, 6, 0, false, false, false, 5},
      {0.25, 6, 0, false, false, false, 4},
      {0.125, 6, 0, false, false, false, 3},
      {0.0625, 6, 0, false, false, false, 2},
      {0.015625, 6, 0, false, false, false, 1},
      {0.2, 6, 1, false, false, false, 7},    // halved steps: thresholds / 8
      {0.001, 6, 0, false, false, true, 5},   // geocentric orbits: thresholds / 360
      {0.1, 6, 0, true, false, false, 7},     // adaptive: at least 7
      {0.1, 8, 0, false, true, false, 8},     // full N-body file: at least 7
  };
  for (const Case& c : cases) {
    SessionState s;
    s.stepSize = c.step;
    s.orderIndex = c.orderIndex;
    s.stepHalvings = c.halvings;
    s.adaptiveStep = c.adaptive;
    s.fullStateFile = c.fullFile ? kOn : kOff;
    s.ownMajorBodies = c.ownMajor ? kOn : kOff;
    EXPECT_EQ(ChooseRunOrder(s), c.expected) << "step " << c.step;
  }
}

TEST(RunOrder, IntervalSplitsIntoWholeStepsAndARemainder) {
  struct Case {
    double interval, step;
    long steps;
    double remainder;
  };
  for (const Case& c : {Case{10, 3, 3, 1}, Case{-10, 3, 3, 1}, Case{9, 3, 3, 0}, Case{2, 3, 0, 2},
                        Case{0, 3, 0, 0}, Case{36523, 3, 12174, 1}}) {
    const StepSplit split = SplitInterval(c.interval, c.step);
    EXPECT_EQ(split.steps, c.steps) << c.interval;
    EXPECT_NEAR(split.remainder, c.remainder, 1e-12) << c.interval;
  }
}

// Bodies read in J2000 join a set at the J2000 frame: about the barycentre
// (the Sun's slot 0 added), velocities km/s -> Gm per step in the direction of
// the run; satellites stay Earth-relative and take the Earth's solar terms.
TEST(MergeLoadedBodies, HeliocentricAndSatelliteRules) {
  for (const bool satellites : {false, true}) {
    SessionState s;
    s.stepSize = 0.5L;
    s.direction = -1;
    s.satelliteMode = satellites ? kOn : kOff;
    BodySet b;
    b.Allocate(16);
    b.bodyCount = 3;
    b.earthIndex = 3;
    b.x[0] = 1, b.y[0] = 2, b.z[0] = 3;
    b.vx[0] = 0.01L, b.vy[0] = -0.02L, b.vz[0] = 0.03L;
    b.solarTermCorrection[3] = 0.25L;
    b.solarTermCorrectionBase[3] = 0.125L;
    b.mass[4] = 2, b.mass[5] = 3;
    frame::EpochFrame f;
    frame::InitEpochFrame(f);
    const std::vector<Real> x{100, -50}, y{0, 70}, z{10, 0}, vx{30, 0}, vy{0, -10}, vz{5, 20};
    ASSERT_EQ(MergeLoadedBodies(s, f, b, 2, 3, x, y, z, vx, vy, vz), 5);
    const Real perStep = 0.5L * 0.0864L * -1;  // Gm per step for 1 km/s, backwards
    for (int k = 0; k < 2; ++k) {
      const int i = 4 + k;
      const Real ox = satellites ? 0 : b.x[0], ovx = satellites ? 0 : b.vx[0];
      const Real oz = satellites ? 0 : b.z[0], ovz = satellites ? 0 : b.vz[0];
      EXPECT_NEAR(static_cast<double>(b.x[i]), static_cast<double>(ox + x[k]), 1e-9) << satellites;
      EXPECT_NEAR(static_cast<double>(b.z[i]), static_cast<double>(oz + z[k]), 1e-9) << satellites;
      EXPECT_NEAR(static_cast<double>(b.vx[i]), static_cast<double>(ovx + vx[k] * perStep), 1e-12);
      EXPECT_NEAR(static_cast<double>(b.vz[i]), static_cast<double>(ovz + vz[k] * perStep), 1e-12);
      EXPECT_EQ(b.scaledGM[i], b.mass[i] * s.G * s.stepSize * s.stepSize);
      EXPECT_EQ(b.solarTermCorrection[i], satellites ? 0.25 : 0.0);
      EXPECT_EQ(b.solarTermCorrectionBase[i], satellites ? 0.125 : 0.0);
    }
  }
}

}  // namespace
}  // namespace travo::engine
