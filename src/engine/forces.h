// The force model: the right-hand side of the equations of motion. Newtonian
// N-body sums with the Sun's relativistic, J2, mass-loss and per-body terms,
// the Earth-Moon figure and tidal terms, cometary non-gravitational forces and
// the Earth-satellite field with drag; the two-body orbit quantities the
// velocity-dependent terms read; the force routine's work arrays.
//
// Units: Gm, days of TT, 10^24 kg. Accelerations are returned multiplied by the
// square of the current substep H, in Gm. Frame: the integration frame (true
// equator and equinox of the frame epoch). State arithmetic is 80-bit (Real).
#pragma once
#include <cstddef>
#include <vector>

#include "core/real.h"
#include "core/session_state.h"
#include "engine/force_coefficients.h"
#include "engine/split_real.h"
#include "engine/vector_pairs.h"
#include "frame/epoch_frame.h"

namespace travo::engine {

struct Engine;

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
void SetUpForceModel(ForceModel& model, int dataSetKind, Real sunMass, const PhysicalConstants& s);

// The constant inputs of the frame's force-model coefficients for a data-set
// kind (solar-term polynomials, tidal and zonal polynomials, tidal scale s).
void FillForceCoefficients(engine::ForceCoefficients& c, int dataSetKind, double tidalScale);
// Copies the frame terms the force model reads (obliquity, Sun's pole, tidal
// and figure factors) from the epoch frame and its coefficients.
void LoadFrameTerms(ForceModel& model, const frame::EpochFrame& f,
                    const engine::ForceCoefficients& c);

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

// The work arrays of ComputeAccelerations, sized bodyCapacity + 2 (the
// reaction partials for the run's major bodies), and its hand-over with the
// integrator.
struct ForceWork {
  std::vector<double> px, py, pz, pgm;       // 64-bit copies of positions and scaledGM
  std::vector<double> accX, accY, accZ;      // 64-bit pair accumulators
  std::vector<Real> accXl, accYl, accZl;     // 80-bit pair accumulators (extendedPairs)
  std::vector<Real> geoX, geoY, geoZ;        // geocentric positions of satellites, kept during a call
  std::vector<double> partialD;              // per-chunk reactions (64-bit), chunk x (major+1) x 3
  std::vector<Real> partialL;                // per-chunk reactions (80-bit)
  std::vector<Real> partialSun;              // per-chunk reactions on the Sun, chunk x 3
  std::vector<int> perturbers;               // major bodies that attract the minor bodies
  PairScratch pairScratch;                   // the major-body pair terms (vector unit)
  OsculatingOrbits orbits;

  // Set by the integrator around the substep calls: the force routine may then
  // apply the Stoermer update (Delta += A, Y += Delta on the step's increments
  // and stage positions) to the minor bodies inside their own chunk tasks,
  // saving a pass over them. lastCallFused tells whether it did (never with
  // satellites or a minor Moon, whose accelerations are completed only after
  // the chunks). The major bodies' update is then always done inside the
  // call, each body's as soon as its acceleration is complete. Nothing reads
  // the accelerations of a fused call, so some are not stored at all: the
  // Sun's, the minor bodies' when their update was fused, and, with the full
  // model and no reactions of minor bodies, those of the major bodies other
  // than the Earth and the Moon.
  bool fuseStoermerUpdate = false;
  bool lastCallFused = false;

  // The 64-bit copies of the next call's major-body positions (bodies
  // 0..majorCount, Gm), written where those positions are formed while they
  // are in registers: by the integrator's stage start and by the major
  // bodies' fused substeps. With copiesReady (set by the integrator for the
  // calls of its stages, cleared by the call) the call takes them, and pgm
  // as the integrator left it for the stage, in place of converting the
  // 80-bit values again; the Moon's is formed from its absolute position as
  // always.
  std::vector<double> nextPx, nextPy, nextPz;
  bool copiesReady = false;
};

// Sizes every array for n = bodyCapacity + 2 bodies; the reaction partials
// are left empty (ReserveReactionPartials).
void AllocateForceWork(ForceWork& w, size_t n);
// Makes sure the reaction partials of minor bodies that attract can hold
// majorCount major bodies for a set of bodyCapacity (80-bit ones with
// extendedPairs, 64-bit ones otherwise). Never called inside a step.
void ReserveReactionPartials(ForceWork& w, int bodyCapacity, int majorCount, bool extendedPairs);

// Right-hand side: accelerations x H^2 of bodies 0..n at positions X, Y, Z
// (Moon and satellites geocentric, left unchanged on return). Requires
// scaledGM = G mass H^2 for the attracting bodies; h2 = H^2 in days^2.
void ComputeAccelerations(Engine& e, int n, double h2, Real* X, Real* Y, Real* Z, Real* AX,
                          Real* AY, Real* AZ);

// Accelerations x H^2 of minor bodies j0..j1 (at most kMinorChunk of them) at
// positions X, Y, Z from the major-body state recorded in snapshot `slot`
// (engine/snapshots.h); the same arithmetic as ComputeAccelerations for them.
// The arrays hold body j0 in element 0. n: the body count of the step.
void MinorAccelerationsAt(Engine& e, int n, int slot, int j0, int j1, const Real* X,
                          const Real* Y, const Real* Z, Real* AX, Real* AY, Real* AZ);

// The same for the bodies of a whole-step task held in split form
// (split_real.h): W the stage positions of bodies j0..j1 (at most
// kWholeStepChunk of them; element 0 being body j0, the hi arrays 32-byte
// aligned and padded to a multiple of 4 with PadPairLane). The
// accelerations go to A, in split form too.
void MinorSplitAccelerationsAt(Engine& e, int n, int slot, int j0, int j1, const SplitVectors& W,
                               const SplitVectors& A);

// The same accelerations applied at once as the integrator's substep:
// Delta += A and then Y += Delta on the increments D and the positions W,
// both in split form; the accelerations are not stored.
void MinorSplitSubstepAt(Engine& e, int n, int slot, int j0, int j1, const SplitVectors& W,
                         const SplitVectors& D);

// Two-body orbit quantities of bodies 1..n about their central bodies.
void PrepareOsculatingOrbits(Engine& e, int n);

// Solar-term coefficient 18 E / c^2 of a heliocentric orbit (Gm, Gm/day); 0 when unbound.
double SolarTermFromOrbit(double x, double y, double z, double vx, double vy, double vz,
                          const PhysicalConstants& s);

}  // namespace travo::engine
