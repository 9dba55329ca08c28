// The step snapshot from what the integration run hands over: the state
// before the step per the step used, the body set after it per the current
// step size, the Moon held relative to the Earth.
#include <gtest/gtest.h>

#include <vector>

#include "search/snapshot.h"

namespace travo::search {
namespace {

TEST(StepSnapshot, OneFrameOneStepLength) {
  BodySet b;
  b.Allocate(12);
  b.bodyCount = 10;
  b.earthIndex = 3;
  b.moonIndex = 10;
  SessionState s;
  s.direction = -1;
  s.stepSize = 2;  // the adaptive control already doubled the next step
  const Real hUsed = 1;
  std::vector<Real> x0(14), y0(14), z0(14), vx0(14), vy0(14), vz0(14), ax0(14), ay0(14), az0(14);
  for (int i = 0; i <= 10; ++i) {
    x0[i] = 100 + i, y0[i] = 200 + i, z0[i] = 300 + i;
    vx0[i] = -1 - 0.1 * i, vy0[i] = 0, vz0[i] = 0;
    ax0[i] = 0.01 * i;
    b.x[i] = 101 + i, b.y[i] = 201 + i, b.z[i] = 301 + i;
    b.vx[i] = -2 - 0.2 * i;  // per step of 2 days
    b.ax[i] = 0.02 * i;
  }
  engine::StepReport r{nullptr, 55.0, hUsed, {&x0, &y0, &z0, &vx0, &vy0, &vz0}, {&ax0, &ay0, &az0}};
  StepSnapshot snap;
  snap.Allocate(12);
  BuildStepSnapshot(r, b, s, true, snap);

  EXPECT_EQ(snap.bodyCount, 11);  // with the origin pseudo-body
  EXPECT_EQ(snap.stepEnd, 55.0);
  EXPECT_EQ(snap.step, -1.0);
  // End velocities per the step used (1 day), start ones as saved.
  EXPECT_DOUBLE_EQ(snap.end.vx[4], -1.4);
  EXPECT_DOUBLE_EQ(snap.start.vx[4], -1.4);
  EXPECT_DOUBLE_EQ(snap.end.ax[4], 0.08);
  // The Moon: the Earth's state added at both ends.
  EXPECT_DOUBLE_EQ(snap.start.x[10], 110 + 103);
  EXPECT_DOUBLE_EQ(snap.end.x[10], 111 + 104);
  EXPECT_DOUBLE_EQ(snap.end.vx[10], (-2 - 2.0) / 2 + (-2 - 0.6) / 2);
  EXPECT_DOUBLE_EQ(snap.start.ax[10], 0.10 + 0.03);
  EXPECT_DOUBLE_EQ(snap.end.x[3], 104);  // the Earth itself unchanged
  // The origin pseudo-body rests at the origin.
  EXPECT_EQ(snap.end.x[11], 0);
  EXPECT_EQ(snap.start.vz[11], 0);
  // Single-precision copies for the pre-filters.
  EXPECT_FLOAT_EQ(snap.px1[10], 215.0f);
  EXPECT_FLOAT_EQ(snap.pz0[2], 302.0f);
}

TEST(StepSnapshot, SatellitesAreHeldRelativeToTheEarth) {
  BodySet b;
  b.Allocate(20);
  b.bodyCount = 15;
  b.majorCount = 13;
  SessionState s;
  EXPECT_FALSE(HeldGeocentric(14, b, s.satelliteMode != kOff));
  s.satelliteMode = kOn;
  EXPECT_TRUE(HeldGeocentric(14, b, s.satelliteMode != kOff));
  EXPECT_TRUE(HeldGeocentric(10, b, s.satelliteMode != kOff));
  EXPECT_FALSE(HeldGeocentric(3, b, s.satelliteMode != kOff));
  EXPECT_FALSE(HeldGeocentric(5, b, s.satelliteMode != kOff));
}

}  // namespace
}  // namespace travo::search
