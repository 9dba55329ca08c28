// Extrapolation integrator for second-order equations without first
// derivatives: Stoermer's rule with n = 1, 2, 3, 4, 5, 6, 8, 10, 12 substeps,
// combined by polynomial extrapolation in h^2 with precomputed integer
// weights, and the step-size control between steps. The step's work arrays.
//
// Units: Gm, days of TT. The state is 80-bit (Real); stepVelocity is the
// displacement per step.
#pragma once
#include <cstddef>
#include <vector>

#include "core/real.h"

namespace travo::engine {

// One axis of the Stoermer substep, in 80-bit arithmetic: Delta += A, then
// Y += Delta. Given: delta, the step's running difference of Y; y, the
// position (Gm); a, the acceleration times h^2 of this substep (Gm).
// Returns both in place. The integrator's pass and the force evaluations
// that fuse the substep into their last use of A call this one routine, so
// the operations and their order are the same wherever it is taken.
__attribute__((always_inline)) inline void StormerSubstep(Real& delta, Real& y, Real a) {
  delta += a;
  y += delta;
}

struct Engine;

// Extrapolation tables (exact integers held as doubles).
extern const int kStepNumbers[9];
extern const double kExtrapolationTable[9][10];   // D_k, W_k,0..W_k,k
extern const double kErrorTable[9][10];           // rows 6..8: D_k, E_k,0..E_k,k
extern const double kMoonThreeDayTable[9][10];    // rows 6..8: denominator, numerators

// The stage arrays of one step and the state before it, sized bodyCapacity + 2.
struct StepWork {
  std::vector<Real> wx, wy, wz;        // stage positions Y
  std::vector<Real> dx, dy, dz;        // stage increments Delta
  std::vector<Real> fx, fy, fz;        // stage accelerations
  std::vector<Real> sx, sy, sz, svx, svy, svz;  // weighted stage sums
  std::vector<Real> ex, ey, ez;        // error sums
  // The state before the step, in full 80-bit precision: for a rejected step
  // and for a step observer.
  std::vector<Real> savedX, savedY, savedZ, savedVx, savedVy, savedVz;
};
// Sizes every array for n = bodyCapacity + 2 bodies.
void AllocateStepWork(StepWork& w, size_t n);

struct StepResult {
  Real error = 0;        // error estimate of the step (0 without adaptive control)
  int worstBody = 0;     // body with the largest error
  bool usedMoonTable = false;
};

// One step of h = stepSize in the current direction with extrapolation row k.
StepResult IntegrateStep(Engine& e, int k);

// Sets scaledGM = mass G stepSize^2 for bodies 0..n and multiplies every
// stepVelocity by stepSize / previousStepSize.
void RescaleStepVelocities(Engine& e, int n);

// Step-size control state of one run.
struct StepControl {
  Real nominal = 0;      // the step size at the start of the run
  Real remaining = 0;    // part of the current nominal step still to cover
  Real epsilon = 0;      // 1e-15 x nominal
  int rejections = 0;    // rejections since the caller last cleared it
  int lastWorstBody = 0;
};
void StartStepControl(StepControl& c, Real nominal);

// Step-size control constants (adaptive control only).
constexpr Real kTolerance = 5e-17L;        // largest accepted error estimate
constexpr Real kGrowthThreshold = 2e-19L;  // below this the step may grow
constexpr Real kExponentFactor = 0.0625L;  // 1/16: the order-dependent damping of m

// The decision on one step of error `err` and length h: accept or reject and
// the step size to use next. Updates c.remaining for an accepted step.
struct StepDecision {
  bool accept = true;
  bool nominalComplete = true;  // the accepted step completed a nominal step
  Real newStep = 0;             // step to use next (equal to h: unchanged)
};
StepDecision DecideStep(Real err, Real h, bool moonIn, StepControl& c);

struct TakeStepResult {
  Real hUsed = 0;               // length of the accepted step (days, positive)
  bool nominalComplete = true;  // false: the run must not count this step
  StepResult step;
};
// Takes one accepted step with the adaptive control of the session's
// adaptiveStep flag (tolerance 5e-17, growth threshold 2e-19).
TakeStepResult TakeStep(Engine& e, int k, StepControl& control);

}  // namespace travo::engine
