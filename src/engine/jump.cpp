/*
 * Prepares a session for a jump in time and holds the small decisions around it. Kind defaults and
 * the starting step are set first. The first jump then turns loaded velocities into displacements
 * per step, and later jumps only apply the direction sign. Other functions pick the extrapolation
 * row for a step length, cut an interval into whole steps plus a remainder, and add further bodies
 * in the same per-step units. The routines share the step size and direction, so both must be set
 * before velocities are converted.
 */
#include "engine/jump.h"

#include "core/time_origins.h"

#include <algorithm>
#include <cmath>

#include "engine/collisions.h"
#include "engine/forces.h"
#include "engine/integrator.h"
#include "engine/run.h"

namespace travo::engine {

void SetKindDefaults(SessionState& state, int kind) {
  state.majorCount = 13;
  state.moonIndex = 10;
  state.earthIndex = 3;
  state.planetsOnly = kOff;
  switch (kind) {
    case 2:
    case 4:
      state.majorCount = 9;
      state.moonIndex = state.bodyCapacity;  // no Moon apart from the planets
      state.planetsOnly = kOn;
      break;
    case 5:
      state.majorCount = 9;
      state.moonIndex = 9;
      break;
    case 6:
      state.majorCount = 6;
      state.moonIndex = 6;
      state.earthIndex = 2;
      break;
    default:
      break;
  }
  state.checkpointInterval = CheckpointInterval(state, false);
  state.centreIndex = state.earthIndex;
}

// Later cases override earlier ones: step halvings beat a library start, which beats planets only.
// A full state file returns at once with its own step.
InitialStep ChooseInitialStep(const InitialStepInputs& in) {
  InitialStep r;
  const int atLeast7 = std::max(in.orderIndex, 7);
  if (in.fullStateFile) {
    r.step = in.fileStep;
    r.runOrder = atLeast7;
    return r;
  }
  r.step = 3;
  r.runOrder = in.orderIndex;
  if (in.planetsOnly) {
    r.step = 6;
    r.runOrder = atLeast7;
  }
  if (in.libraryStart) {
    r.step = 2;
    r.runOrder = atLeast7;
  }
  if (in.stepHalvings > 0) {
    // The first halving count gives 2 days and each further one halves it, so 3 gives 2 / 4 = 0.5
    // days.
    r.step = 2.0 / std::ldexp(1.0, in.stepHalvings - 1);
    r.runOrder = atLeast7;
  }
  return r;
}

InitialStepInputs InitialStepInputsOf(const SessionState& state) {
  InitialStepInputs in;
  in.orderIndex = state.orderIndex;
  in.planetsOnly = state.planetsOnly != 0;
  in.stepHalvings = state.stepHalvings;
  return in;
}

void SetUpLoadedRun(Engine& e, int kind, const InitialStepInputs& in, double loadEpoch) {
  BodySet& b = *e.bodies;
  StepState& s = *e.step;
  for (int i = 0; i <= b.bodyCount; ++i) b.solarTermCorrectionBase[i] = b.solarTermCorrection[i];
  SetUpForceModel(e.model, kind, b.mass[0], *e.constants);
  FillForceCoefficients(*e.forceCoefficients, kind, e.constants->lunarTidalDeviation);
  // Loaded velocities are per day, so a previous step of 1 makes the first rescale multiply them
  // by exactly stepSize.
  s.previousStepSize = 1;
  s.epoch = loadEpoch + kCalendarShift;
  const InitialStep step = ChooseInitialStep(in);
  s.nominalStep = step.step;
  s.stepSize = step.step;
  s.runOrder = step.runOrder;
  s.adaptiveStep = false;
}

void SetJumpDirection(SessionState& s, int direction, bool topocentricPlaces) {
  s.direction = direction;
  s.checkpointInterval = CheckpointInterval(s, topocentricPlaces);
}

void EnterJump(Engine& e, bool firstJump) {
  BodySet& b = *e.bodies;
  const StepState& s = *e.step;
  const Real kms = e.constants->kmsToGmPerDay;
  for (int i = 0; i <= b.bodyCount; ++i) {
    b.vx[i] *= s.direction;
    b.vy[i] *= s.direction;
    b.vz[i] *= s.direction;
  }
  // The unit conversion below must happen once only; repeating it would scale the velocities
  // again.
  if (!firstJump) return;
  for (int i = 0; i <= b.bodyCount; ++i) {
    b.vx[i] *= kms;
    b.vy[i] *= kms;
    b.vz[i] *= kms;
  }
  RecentreOnBarycentre(e);
  RescaleStepVelocities(e, b.bodyCount);
  EnterIntegrationFrame(e, s.epoch + s.direction * s.checkpointInterval, e.dataSet->dataSetKind);
}

// Returns a row index for the extrapolation tables, falling as the step shrinks. The limits are
// strict: with a = 8, h = 0.05 exceeds 0.25 / 8 = 0.03125 but not 0.0625, giving 5.
int ChooseRunOrder(const SessionState& s) {
  const int atLeast7 = std::max(s.orderIndex, 7);
  if (s.adaptiveStep || s.fullStateFile) return atLeast7;
  const Real a = s.ownMajorBodies ? 360 : (s.stepHalvings > 0 ? 8 : 1);
  const Real h = s.stepSize;
  if (h > 3) return atLeast7;
  if (h == 3) return s.orderIndex;
  if (h > 1 / a) return 7;
  if (h > 0.5L / a) return 6;
  if (h > 0.25L / a) return 5;
  if (h > 0.125L / a) return 4;
  if (h > 0.0625L / a) return 3;
  if (h > 0.015625L / a) return 2;
  return 1;
}

// The sign of the interval is dropped, so direction must be carried separately: -10 days with step
// 3 gives 3 steps and remainder 1. The step size must be positive.
StepSplit SplitInterval(double interval, Real stepSize) {
  StepSplit split;
  const Real i = std::fabs(interval);
  split.steps = static_cast<long>(floorl(i / stepSize));
  split.remainder = static_cast<double>(i - split.steps * stepSize);
  return split;
}

void NegateVelocities(BodySet& b) {
  for (int i = 0; i <= b.bodyCount; ++i) {
    b.vx[i] = -b.vx[i];
    b.vy[i] = -b.vy[i];
    b.vz[i] = -b.vz[i];
  }
}

int MergeLoadedBodies(const SessionState& s, const frame::EpochFrame& frame, BodySet& b, int n,
                      int m, const std::vector<Real>& x, const std::vector<Real>& y,
                      const std::vector<Real>& z, const std::vector<Real>& vx,
                      const std::vector<Real>& vy, const std::vector<Real>& vz) {
  // Converts km/s straight to signed displacement per step, matching the bodies already in the
  // run.
  const Real f = s.stepSize * s.kmsToGmPerDay * s.direction;
  for (int k = 0; k < n; ++k) {
    const int i = m + 1 + k;
    b.x[i] = x[k], b.y[i] = y[k], b.z[i] = z[k];
    b.vx[i] = vx[k], b.vy[i] = vy[k], b.vz[i] = vz[k];
  }
  // Rotation comes before body 0 is added, because only the loaded relative vectors need turning.
  frame::RotateToDate(frame, m + 1, m + n, b.x.data(), b.y.data(), b.z.data(),
                      frame::DatePlane::kEquator);
  frame::RotateToDate(frame, m + 1, m + n, b.vx.data(), b.vy.data(), b.vz.data(),
                      frame::DatePlane::kEquator);
  const int earth = b.earthIndex;
  for (int i = m + 1; i <= m + n; ++i) {
    if (!s.satelliteMode) {
      b.x[i] += b.x[0], b.y[i] += b.y[0], b.z[i] += b.z[0];
      b.vx[i] = b.vx[0] + b.vx[i] * f;
      b.vy[i] = b.vy[0] + b.vy[i] * f;
      b.vz[i] = b.vz[0] + b.vz[i] * f;
    } else {
      // Earth satellites stay relative to the Earth.
      b.vx[i] *= f, b.vy[i] *= f, b.vz[i] *= f;
      b.solarTermCorrection[i] = b.solarTermCorrection[earth];
      b.solarTermCorrectionBase[i] = b.solarTermCorrectionBase[earth];
    }
    b.scaledGM[i] = b.mass[i] * s.G * s.stepSize * s.stepSize;
  }
  // This is the new last body index; bodyCount itself is left for the caller to update.
  return m + n;
}

}  // namespace travo::engine
