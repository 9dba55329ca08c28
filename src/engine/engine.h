// The integration engine's run context. An Engine is bound to the session's
// body set, to the parts of its state the engine reads (the step, which the
// step-size control changes; the data set's facts and the physical
// constants, read only) and dynamical options and to the integration frame, and
// owns the work of each part of a step, allocated once for bodyCapacity so
// that no step allocates: the force routine's (engine/forces.h), the
// integrator's (engine/integrator.h), the whole-step snapshots
// (engine/snapshots.h) and the collision trap's scan (engine/collisions.h).
//
// Units: Gm, days of TT, 10^24 kg. State arithmetic is 80-bit (Real).
#pragma once
#include <vector>

#include "core/body_set.h"
#include "core/dynamical_options.h"
#include "core/real.h"
#include "core/session_state.h"
#include "engine/collisions.h"
#include "engine/forces.h"
#include "engine/integrator.h"
#include "engine/run_logs.h"
#include "engine/snapshots.h"
#include "engine/worker_pool.h"
#include "frame/epoch_frame.h"
#include "frame/precession_table.h"

namespace travo::engine {

struct Engine {
  BodySet* bodies = nullptr;
  StepState* step = nullptr;
  const DataSetFacts* dataSet = nullptr;
  const PhysicalConstants* constants = nullptr;
  const DynamicalOptions* options = nullptr;
  ForceModel model;
  // The integration frame and the force-model coefficients it refreshes
  // (null: no frame refresh, the model keeps its frame terms).
  frame::EpochFrame* frame = nullptr;
  engine::ForceCoefficients* forceCoefficients = nullptr;
  const frame::PrecessionTable* precession = nullptr;

  // Run flags read by the step.
  // A step observer is installed for the current run: every step keeps the
  // state before it and computes the accelerations at its end.
  bool stepObserved = false;
  bool wantEndAcceleration = false;  // orthogonal-coordinates output is on
  // The minor bodies take their whole step apart when they can (see
  // engine/snapshots.h); false: every evaluation covers all bodies.
  bool minorWholeStep = true;
  // The 64-bit pair sums run on the AVX2 unit when the processor has one
  // (the same bits as the scalar loops, faster); false: the scalar loops.
  bool vectorUnit = CpuHasAvx2();
  // With vectorUnit, the minor bodies' pair sums eight at a time on the
  // AVX-512 unit when the processor has one (the same bits); false: four at
  // a time.
  bool wideVectorUnit = CpuHasAvx512();

  WorkerPool pool;

  // Accelerations x h^2 at the start of the last step, sized bodyCapacity + 2:
  // the start of its stages, and part of its report to the step observer.
  std::vector<Real> a0x, a0y, a0z;
  StepWork stepWork;
  ForceWork forceWork;
  Snapshots snapshots;
  CollisionScan trapScan;
  int capacity = -1;

  // Where the energy/momentum and collision logs go; set by the owner after
  // BindEngine (which keeps it). Empty: the logs are not kept.
  RunLogs logs;
};

// Binds the engine to the session's records (the parts of `state` it reads)
// and sizes every work array for bodies.bodyCapacity. threads: 0 = one per CPU the process may use, 1 = single-threaded.
void BindEngine(Engine& e, BodySet& bodies, SessionState& state, const DynamicalOptions& options,
                int threads = 0);
// Makes sure the snapshots and the reaction partials can hold the current
// majorCount (called at the start of every run; never inside a step).
void ReserveForRun(Engine& e);

}  // namespace travo::engine
