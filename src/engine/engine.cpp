#include "engine/engine.h"

#include "engine/body_loops.h"

#include <algorithm>

namespace travo::engine {

namespace {
template <class T>
void Size(std::vector<T>& v, size_t n) {
  v.assign(n, T(0));
}
}  // namespace

void BindEngine(Engine& e, BodySet& bodies, SessionState& state, const DynamicalOptions& options,
                int threads) {
  e.bodies = &bodies;
  e.state = &state;
  e.options = &options;
  if (e.pool.ThreadCount() != threads || threads == 0) e.pool.SetThreadCount(threads);
  const size_t n = static_cast<size_t>(std::max(bodies.bodyCapacity, 0)) + 2;
  e.capacity = bodies.bodyCapacity;
  for (auto* v : {&e.a0x, &e.a0y, &e.a0z, &e.wx, &e.wy, &e.wz, &e.dx, &e.dy, &e.dz, &e.fx, &e.fy,
                  &e.fz, &e.sx, &e.sy, &e.sz, &e.svx, &e.svy, &e.svz, &e.ex, &e.ey, &e.ez,
                  &e.savedX, &e.savedY, &e.savedZ, &e.savedVx, &e.savedVy, &e.savedVz,
                  &e.accXl, &e.accYl, &e.accZl, &e.geoX, &e.geoY, &e.geoZ})
    Size(*v, n);
  for (auto* v : {&e.px, &e.py, &e.pz, &e.pgm, &e.accX, &e.accY, &e.accZ})
    Size(*v, n);
  OsculatingOrbits& o = e.orbits;
  for (auto* v : {&o.lx, &o.ly, &o.lz, &o.lLength, &o.energy, &o.ex, &o.ey, &o.ez}) Size(*v, n);
  Size(e.perturbers, n);
  const size_t chunks = n / kMinorChunk + 1;
  Size(e.partialSun, 3 * chunks);
  for (auto* v : {&e.trapCandidate, &e.trapContact}) Size(*v, n / kTrapScanRange + 1);
  Size(e.trapFarthest, n / kTrapScanRange + 1);
  Size(e.chunkWorst, n / kWholeStepMinChunk + 1);
  Size(e.chunkWorstBody, n / kWholeStepMinChunk + 1);
  Size(e.snapSun, 4 * static_cast<size_t>(kMaxEvaluationsPerStep));
  Size(e.snapH2, kMaxEvaluationsPerStep);
  Size(e.snapPerturbers, kMaxEvaluationsPerStep);
  Size(e.snapPerturberList, n);
  e.snapshotStride = 0;
  e.partialD.clear();
  e.partialL.clear();
  ReserveForRun(e);
}

void ReserveForRun(Engine& e) {
  const BodySet& b = *e.bodies;
  if (e.capacity != b.bodyCapacity) {
    BindEngine(e, *e.bodies, *e.state, *e.options, e.pool.ThreadCount());
    return;
  }
  // Snapshots of the whole-step path: room for the usual major bodies and
  // the first 32 slots at least, more when the set has more major bodies.
  const int stride = std::max(std::max(b.majorCount, 0), kPerturberSlots - 1) + 1;
  if (e.snapshotStride < stride) {
    const size_t size = static_cast<size_t>(kMaxEvaluationsPerStep) * stride;
    for (auto* v : {&e.snapPx, &e.snapPy, &e.snapPz, &e.snapPgm}) Size(*v, size);
    e.snapshotStride = stride;
  }
  // Reaction partials are needed only when minor bodies attract.
  if (!e.options->minorBodiesAttract) return;
  const size_t chunks = static_cast<size_t>(b.bodyCapacity + 2) / kMinorChunk + 1;
  const size_t need = chunks * 3 * static_cast<size_t>(std::max(b.majorCount, 0) + 1);
  if (e.options->extendedPairs) {
    if (e.partialL.size() < need) e.partialL.assign(need, 0.0L);
  } else {
    if (e.partialD.size() < need) e.partialD.assign(need, 0.0);
  }
}

void RescaleStepVelocities(Engine& e, int n) {
  BodySet& b = *e.bodies;
  const SessionState& s = *e.state;
  const Real h2g = s.G * s.stepSize * s.stepSize;
  const Real ratio = s.stepSize / s.previousStepSize;
  ForBodies(e, n, [&](int a, int z) {
    for (int i = a; i <= z; ++i) {
      b.scaledGM[i] = b.mass[i] * h2g;
      b.vx[i] *= ratio;
      b.vy[i] *= ratio;
      b.vz[i] *= ratio;
    }
  });
}

}  // namespace travo::engine
