/*
 * Points an Engine at the session's records and sizes its work arrays. BindEngine does both, and
 * ReserveForRun repeats the sizing when the body set's capacity has changed since.
 */
#include "engine/engine.h"

#include <algorithm>

namespace travo::engine {

namespace {

// Every work array sized for the bound body set's bodyCapacity.
void AllocateWork(Engine& e) {
  const BodySet& bodies = *e.bodies;
  const size_t n = static_cast<size_t>(std::max(bodies.bodyCapacity, 0)) + 2;
  e.capacity = bodies.bodyCapacity;
  for (auto* v : {&e.a0x, &e.a0y, &e.a0z}) v->assign(n, 0.0L);
  AllocateStepWork(e.stepWork, n);
  AllocateForceWork(e.forceWork, n);
  AllocateSnapshots(e.snapshots, n);
  AllocateCollisionScan(e.trapScan, n);
}

}  // namespace

void BindEngine(Engine& e, BodySet& bodies, SessionState& state, const DynamicalOptions& options,
                int threads) {
  e.bodies = &bodies;
  e.step = &state;
  e.dataSet = &state;
  e.constants = &state;
  e.options = &options;
  // A request for 0 goes to the pool at every bind, whatever its present count.
  if (e.pool.ThreadCount() != threads || threads == 0) e.pool.SetThreadCount(threads);
  AllocateWork(e);
  ReserveForRun(e);
}

void ReserveForRun(Engine& e) {
  const BodySet& b = *e.bodies;
  // This must come before the reservation below: AllocateForceWork clears the reaction partials,
  // so a later resize would lose them.
  if (e.capacity != b.bodyCapacity) AllocateWork(e);
  ReserveSnapshots(e.snapshots, b.majorCount);
  // Reaction partials are needed only when minor bodies attract.
  if (e.options->minorBodiesAttract)
    ReserveReactionPartials(e.forceWork, b.bodyCapacity, b.majorCount, e.options->extendedPairs);
}

}  // namespace travo::engine
