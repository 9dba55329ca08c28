// The integration engine: force model, extrapolation integrator with its step
// control, and the work arrays they share. An Engine is the run context: it is
// bound to the session's body set, settings and dynamical options, and holds
// every work array, allocated once for bodyCapacity, so no step allocates.
//
// Units: Gm, days of TT, 10^24 kg. Accelerations are returned multiplied by the
// square of the current substep H, in Gm. State arithmetic is 80-bit (Real).
#pragma once
#include <array>
#include <atomic>
#include <vector>

#include "core/body_set.h"
#include "core/dynamical_options.h"
#include "core/real.h"
#include "core/session_state.h"
#include "engine/worker_pool.h"
#include "frame/epoch_frame.h"
#include "frame/precession_table.h"

namespace travo::engine {

// Inputs of the force model that are not per-body arrays.
struct ForceModel {
  // Set when a data set is loaded (SetUpForceModel).
  Real relativityFactor = 0;          // 6 G M(Sun) / c^2, Gm
  Real earthMoonScale = 0;            // e0
  Real earthMoonConstant = 0;         // e1, Gm^2
  Real sunMoonTerm = 0;               // e2, Gm^4
  Real radialTidalCoefficient = 0;    // c0 / 0.040700012, Gm^5
  // Refreshed from the epoch frame at every frame update (LoadFrameTerms).
  Real tidalFactor = 0;               // Gm^5
  Real earthFigureFactor = 0;         // Gm^2
  Real moonFigureFactor = 0;          // Gm^2
  Real cosEps = 1, sinEps = 0;        // obliquity of the integration frame
  Real sunPole[3] = {0, 0, 1};        // unit vector of the Sun's axis in that frame
  // Set by the run before every step: -2.5e-16 (t + direction h / 2), or 0.
  double massLossTerm = 0;
};

// Sets the load-time constants of `model` for a data-set kind, from the Sun's
// mass (10^24 kg), and the frame terms to their J2000 / tc = 0 values (the
// frame refresh replaces them). The tidal factor includes the session's
// lunarTidalDeviation s until then.
void SetUpForceModel(ForceModel& model, int dataSetKind, Real sunMass, const SessionState& s);

// The constant inputs of the frame's force-model coefficients for a data-set
// kind (solar-term polynomials, tidal and zonal polynomials, tidal scale s).
void FillForceCoefficients(frame::ForceCoefficients& c, int dataSetKind, double tidalScale);
// Copies the frame terms the force model reads (obliquity, Sun's pole, tidal
// and figure factors) from the epoch frame and its coefficients.
void LoadFrameTerms(ForceModel& model, const frame::EpochFrame& f,
                    const frame::ForceCoefficients& c);

// Two-body orbit quantities of the start of a step (PrepareOsculatingOrbits).
struct OsculatingOrbits {
  std::vector<double> lx, ly, lz;   // angular momentum d x v, Gm^2/day
  std::vector<double> lLength;      // |L|
  std::vector<double> energy;       // v^2/2 - mu/r, Gm^2/day^2
  std::vector<double> ex, ey, ez;   // eccentricity vector
};

// Number of minor bodies in one task of the parallel loops. Fixed, so that
// the partial sums (and so the results) never depend on the thread count.
constexpr int kMinorChunk = 64;
// Below this many minor bodies the loops run on the calling thread only.
constexpr int kParallelThreshold = 256;
// Minor bodies in one task of the whole-step path (see IntegrateStep): at
// most kWholeStepChunk, fewer (down to kWholeStepMinChunk, in multiples of 4)
// when that gives every thread about four tasks. Each body's result there
// depends on nothing but its own data and the major bodies, so the size
// changes only the load balance, never a result.
constexpr int kWholeStepChunk = 32;
constexpr int kWholeStepMinChunk = 8;
// Force evaluations of one step at the highest row (1 + 1 + 2 + ... + 12).
constexpr int kMaxEvaluationsPerStep = 52;
// Bodies per range of the collision trap's scan on the pool.
constexpr int kTrapScanRange = 256;

struct StepResult {
  Real error = 0;        // error estimate of the step (0 without adaptive control)
  int worstBody = 0;     // body with the largest error
  bool usedMoonTable = false;
};

struct Engine {
  BodySet* bodies = nullptr;
  SessionState* state = nullptr;
  const DynamicalOptions* options = nullptr;
  ForceModel model;
  // The integration frame and the force-model coefficients it refreshes
  // (null: no frame refresh, the model keeps its frame terms).
  frame::EpochFrame* frame = nullptr;
  frame::ForceCoefficients* forceCoefficients = nullptr;
  const frame::PrecessionTable* precession = nullptr;

  // Run flags read by the step.
  bool searchActive = false;     // a search is armed for the current run
  bool wantEndAcceleration = false;  // orthogonal-coordinates output is on

  WorkerPool pool;

  // Work arrays, sized bodyCapacity + 2.
  std::vector<Real> a0x, a0y, a0z;     // accelerations at the start of the step x h^2
  std::vector<Real> wx, wy, wz;        // stage positions Y
  std::vector<Real> dx, dy, dz;        // stage increments Delta
  std::vector<Real> fx, fy, fz;        // stage accelerations
  std::vector<Real> sx, sy, sz, svx, svy, svz;  // weighted stage sums
  std::vector<Real> ex, ey, ez;        // error sums
  std::vector<Real> savedX, savedY, savedZ, savedVx, savedVy, savedVz;  // state before the step
  // Force work arrays.
  std::vector<double> px, py, pz, pgm;       // 64-bit copies of positions and scaledGM
  std::vector<double> accX, accY, accZ;      // 64-bit pair accumulators
  std::vector<Real> accXl, accYl, accZl;     // 80-bit pair accumulators (extendedPairs)
  std::vector<Real> geoX, geoY, geoZ;        // geocentric positions of satellites, kept during a call
  std::vector<double> partialD;              // per-chunk reactions (64-bit), chunk x (major+1) x 3
  std::vector<Real> partialL;                // per-chunk reactions (80-bit)
  std::vector<Real> partialSun;              // per-chunk reactions on the Sun, chunk x 3
  std::vector<int> perturbers;               // major bodies that attract the minor bodies
  OsculatingOrbits orbits;
  int capacity = -1;

  // Set by the integrator around the substep calls: the force routine may then
  // apply the Stoermer update (Delta += A, Y += Delta on dx.. and wx..) to the
  // minor bodies inside their own chunk tasks, saving a pass over them.
  // lastCallFused tells whether it did (never with satellites or a minor Moon,
  // whose accelerations are completed only after the chunks).
  // The major bodies' update is then always done inside the call, each body's
  // as soon as its acceleration is complete.
  bool fuseStoermerUpdate = false;
  bool lastCallFused = false;

  // The minor bodies' whole step. When they attract nothing and neither the
  // Moon nor satellites are among them, nothing the major bodies feel depends
  // on them: the step then integrates the major bodies first, recording at
  // every force evaluation what a minor body reads of them (the 64-bit copies
  // of their positions and scaled masses, the Sun's 80-bit position), and
  // then each fixed chunk of minor bodies runs its whole step in one task.
  // The arithmetic of every body is that of the all-bodies path, so the
  // results are the same bit for bit; only the order of the work changes.
  bool minorWholeStep = true;      // false: every evaluation covers all bodies
  int recordSlot = -1;             // >= 0: ComputeAccelerations records into this slot
  int snapshotStride = 0;          // major bodies + 1 the snapshots are sized for
  std::vector<double> snapPx, snapPy, snapPz, snapPgm;  // slot x snapshotStride
  std::vector<Real> snapSun;       // slot x 4: the Sun's x, y, z and scaledGM
  std::vector<double> snapH2;      // slot: H^2 of that evaluation, days^2
  std::vector<int> snapPerturbers; // slot: number of attracting major bodies
  std::vector<int> snapPerturberList;  // the attracting major bodies (recorded with slot 0)
  // The minor bodies' tasks start with the step and follow the major bodies'
  // pass: slot s may be read once snapReady[s] holds the step's generation.
  std::array<std::atomic<unsigned>, kMaxEvaluationsPerStep> snapReady{};
  unsigned snapGeneration = 0;
  // The collision trap's scan in ranges: farthest body from the Sun, and
  // whether any body touches a major one.
  std::vector<Real> trapFarthest;
  std::vector<int> trapCandidate, trapContact;
  std::vector<Real> chunkWorst;    // per whole-step task (kWholeStepMinChunk bodies at least): largest error estimate
  std::vector<int> chunkWorstBody; //   and its body

  // Per-call scratch of ComputeAccelerations shared with the chunk tasks.
  struct CallContext;
};

// Binds the engine to the session's records and sizes every work array for
// bodies.bodyCapacity. threads: 0 = all cores, 1 = single-threaded.
void BindEngine(Engine& e, BodySet& bodies, SessionState& state, const DynamicalOptions& options,
                int threads = 0);
// Makes sure the reaction partials can hold the current majorCount (called at
// the start of every run; never inside a step).
void ReserveForRun(Engine& e);

// Right-hand side: accelerations x H^2 of bodies 0..n at positions X, Y, Z
// (Moon and satellites geocentric, left unchanged on return). Requires
// scaledGM = G mass H^2 for the attracting bodies; h2 = H^2 in days^2.
void ComputeAccelerations(Engine& e, int n, double h2, Real* X, Real* Y, Real* Z, Real* AX,
                          Real* AY, Real* AZ);

// True when the minor bodies of 0..n may take the whole-step path with row k
// (see Engine::minorWholeStep) and the snapshots are sized for it.
bool MinorBodiesRunAlone(const Engine& e, int n, int k);
// Accelerations x H^2 of minor bodies j0..j1 (at most kMinorChunk of them) at
// positions X, Y, Z from the major-body state recorded in `slot`; the same
// arithmetic as ComputeAccelerations for them. The arrays hold body j0 in
// element 0. n: the body count of the step.
void MinorAccelerationsAt(Engine& e, int n, int slot, int j0, int j1, const Real* X,
                          const Real* Y, const Real* Z, Real* AX, Real* AY, Real* AZ);

// Two-body orbit quantities of bodies 1..n about their central bodies.
void PrepareOsculatingOrbits(Engine& e, int n);

// Solar-term coefficient 18 E / c^2 of a heliocentric orbit (Gm, Gm/day); 0 when unbound.
double SolarTermFromOrbit(double x, double y, double z, double vx, double vy, double vz,
                          const SessionState& s);

// Sets scaledGM = mass G stepSize^2 for bodies 0..n and multiplies every
// stepVelocity by stepSize / previousStepSize.
void RescaleStepVelocities(Engine& e, int n);

// Extrapolation tables (exact integers held as doubles).
extern const int kStepNumbers[9];
extern const double kExtrapolationTable[9][10];   // D_k, W_k,0..W_k,k
extern const double kErrorTable[9][10];           // rows 6..8: D_k, E_k,0..E_k,k
extern const double kMoonThreeDayTable[9][10];    // rows 6..8: denominator, numerators

// One step of h = stepSize in the current direction with extrapolation row k.
StepResult IntegrateStep(Engine& e, int k);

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
