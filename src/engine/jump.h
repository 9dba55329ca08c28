// The set-up of a run and the rules its jumps follow, shared by every owner of
// an engine (the session, the data builder, the benchmarks): the body-index
// defaults of a data-set kind, the initial step and run order of a load, the
// force model set for a load, the direction of a jump, the first jump's move
// of a loaded state into the run's units and frame, the run order of a step,
// the split of an interval into whole steps, and the merge of bodies read
// from a file into a running set.
//
// Units: Gm, days of TT; a loaded state's velocities are km/s (J2000 equator,
// Sun-relative) until the first jump makes them Gm per step about the
// barycentre in the integration frame (stepVelocity).
#pragma once
#include <vector>

#include "core/body_set.h"
#include "core/real.h"
#include "core/session_state.h"
#include "engine/engine.h"
#include "frame/epoch_frame.h"

namespace travo::engine {

// Body-index defaults of a data-set kind (majorCount, moonIndex, earthIndex,
// planetsOnly, centreIndex) and the checkpoint interval they imply.
void SetKindDefaults(SessionState& state, int kind);

// The initial integration step (days) and run order of a load: a full
// N-body file keeps its own step with order at least 7; otherwise 3 days at
// the chosen order, 6 days for the planets-only kinds and 2 days for a start
// from the asteroid or comet library (both at order at least 7); letters X
// on the command line (not for a full N-body file) give 2 / 2^(n-1) days,
// order at least 7.
struct InitialStep {
  double step = 3;
  int runOrder = 6;
};
struct InitialStepInputs {
  int orderIndex = 6;
  int stepHalvings = 0;
  bool fullStateFile = false;
  double fileStep = 0;       // the step read from a full N-body file
  bool planetsOnly = false;
  bool libraryStart = false;  // asteroid or comet library
};
InitialStep ChooseInitialStep(const InitialStepInputs& in);
// The inputs a load of the state's data set gives (order, halvings, planets
// only); the caller adds what its file says.
InitialStepInputs InitialStepInputsOf(const SessionState& state);

// A freshly loaded state of a data-set kind made ready for its first jump:
// the solar-term base of every body, the kind's force model and force
// coefficients (e.bodies' Sun mass, the state's tidal deviation), the epoch
// loadEpoch + 0.5 (loadEpoch a record epoch, JD2000 at 0h), and the initial
// step and run order of `in`; fixed steps. e must have forceCoefficients.
void SetUpLoadedRun(Engine& e, int kind, const InitialStepInputs& in, double loadEpoch);

// Orders a jump: the direction of motion (+1 or -1) and the checkpoint
// interval of its run (engine::CheckpointInterval).
void SetJumpDirection(SessionState& s, int direction, bool topocentricPlaces);

// The velocities of bodies 0..bodyCount turned into the jump's direction
// (they are kept forward between jumps). On the first jump of a load also
// from km/s to Gm per step, about the barycentre, in the integration frame of
// the first checkpoint ahead (epoch + direction x checkpointInterval).
void EnterJump(Engine& e, bool firstJump);

// The extrapolation row for the current step: at least 7 with adaptive steps
// or a full N-body file; else by the step size, scaled for satellites (360)
// and for halved steps (8).
int ChooseRunOrder(const SessionState& state);

// Whole steps and remainder of an interval |interval| at the current step:
// n = floor(I / stepSize), r = I - n stepSize.
struct StepSplit {
  long steps = 0;
  double remainder = 0;
};
StepSplit SplitInterval(double interval, Real stepSize);

// Turns the direction of motion: every velocity of bodies 0..bodyCount negated.
void NegateVelocities(BodySet& b);

// Brings n bodies read in J2000, Sun-relative (Earth-relative in satellite
// mode), positions Gm and velocities km/s, into the running set at slots
// m+1..m+n: rotated to the equator of date of `frame`, velocities per step in
// the current direction, about the barycentre (satellites stay relative to
// the Earth and take its solar terms), scaled GM set. Returns m + n.
int MergeLoadedBodies(const SessionState& s, const frame::EpochFrame& frame, BodySet& b, int n,
                      int m, const std::vector<Real>& x, const std::vector<Real>& y,
                      const std::vector<Real>& z, const std::vector<Real>& vx,
                      const std::vector<Real>& vy, const std::vector<Real>& vz);

}  // namespace travo::engine
