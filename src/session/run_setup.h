// The data set a run uses and the rules its steps follow: the data-set kind
// in use with its body-index defaults, the initial step of a load, the run
// order of a step, the split of an interval into whole steps, and the turn
// of the direction of motion.
#pragma once
#include "core/body_set.h"
#include "core/real.h"
#include "core/session_state.h"

namespace travo::session {

struct Session;

// Makes `kind` the data set in use: scans it (showing "Scanning Library ...")
// unless it is the one scanned before, sets AU and the body-index defaults.
void UseDataSetKind(Session& session, int kind);

// Body-index defaults of a data-set kind (majorCount, moonIndex, earthIndex,
// planetsOnly, centreIndex).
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

// The extrapolation row for the current step (the run order rule of the
// session loop): at least 7 with adaptive steps or a full N-body file; else
// by the step size, scaled for satellites (360) and for halved steps (8).
int ChooseRunOrder(const SessionState& state);

// Whole steps and remainder of an interval |interval| at the current step:
// n = floor(I / stepSize), r = I - n stepSize.
struct StepSplit {
  long steps = 0;
  double remainder = 0;
};
StepSplit SplitInterval(double interval, Real stepSize);

// Jump step 13, for geocentric orbits (a file with its own major bodies):
// the nominal step from the lowest perigee of the output copies, 23000 q^1.5
// days (q in AU), at most 1 day, in whole 1/2048 day; the checkpoints every
// half day.
void ChooseSatelliteStep(Session& session);

// Turns the direction of motion: every velocity of bodies 0..bodyCount negated.
void NegateVelocities(BodySet& b);

}  // namespace travo::session
