/*
 * Carries the major bodies' values from their pass of a step to the tasks that integrate the minor
 * bodies. The tables are sized first, MinorBodiesRunAlone then decides whether the split is
 * allowed and fits them, and during the step RecordSnapshot fills slots that AwaitSnapshot waits
 * for. A slot counts as ready when its flag equals the current generation, so flags left from
 * another generation do not match.
 */
#include "engine/snapshots.h"

#include <algorithm>

#include "engine/engine.h"

namespace travo::engine {

void AllocateSnapshots(Snapshots& s, size_t n) {
  s.sun.assign(4 * static_cast<size_t>(kMaxEvaluationsPerStep), 0.0L);
  s.h2.assign(kMaxEvaluationsPerStep, 0.0);
  s.perturbers.assign(kMaxEvaluationsPerStep, 0);
  s.perturberList.assign(n, 0);
  s.chunkWorst.assign(n / kWholeStepMinChunk + 1, 0.0L);
  s.chunkWorstBody.assign(n / kWholeStepMinChunk + 1, 0);
  // Marks the position slots as unsized, so the next ReserveSnapshots allocates them.
  s.stride = 0;
}

void ReserveSnapshots(Snapshots& s, int majorCount) {
  const int stride = std::max(std::max(majorCount, 0), kPerturberSlots - 1) + 1;
  // The stride only grows here. Growing it zeroes the slots and changes their layout, so it must
  // not happen between recording and reading.
  if (s.stride >= stride) return;
  const size_t size = static_cast<size_t>(kMaxEvaluationsPerStep) * stride;
  for (auto* v : {&s.px, &s.py, &s.pz, &s.pgm}) v->assign(size, 0.0);
  s.stride = stride;
}

bool MinorBodiesRunAlone(const Engine& e, int n, int k) {
  const BodySet& b = *e.bodies;
  const DynamicalOptions& o = *e.options;
  const Snapshots& s = e.snapshots;
  const int major = std::min(b.majorCount, n);
  if (!e.minorWholeStep || major >= n || major < 0) return false;
  if (o.minorBodiesAttract || o.extendedPairs || e.dataSet->satelliteMode) return false;
  // The Earth and the Moon, when present, must be major bodies: the Moon is
  // stored relative to the Earth, and the major bodies must not read a minor one.
  const auto majorOrAbsent = [&](int i) { return i < 1 || i > n || i <= major; };
  // An index below 1 or above n counts as absent.
  if (!majorOrAbsent(b.earthIndex) || !majorOrAbsent(b.moonIndex)) return false;
  int evaluations = 1;
  for (int j = 0; j <= std::clamp(k, 0, 8); ++j) evaluations += kStepNumbers[j];
  // Rounded up at the smallest chunk size, which gives the largest number of tasks: 90 minor
  // bodies in chunks of 8 need 12 entries.
  const size_t tasks =
      static_cast<size_t>((n - major + kWholeStepMinChunk - 1) / kWholeStepMinChunk);
  return s.stride >= major + 1 && evaluations <= kMaxEvaluationsPerStep &&
         s.h2.size() >= static_cast<size_t>(evaluations) && s.chunkWorst.size() >= tasks &&
         s.chunkWorstBody.size() >= tasks;
}

void RecordSnapshot(Engine& e, int major, const Real sun[4], double h2, int perturberCount) {
  Snapshots& s = e.snapshots;
  const ForceWork& w = e.forceWork;
  const int slot = s.recordSlot;
  // Slots lie end to end, so slot 3 with stride 33 starts at 99; major + 1 must not exceed the
  // stride or the copy would run into the next slot.
  const size_t off = static_cast<size_t>(slot) * s.stride;
  std::copy(w.px.begin(), w.px.begin() + major + 1, s.px.begin() + off);
  std::copy(w.py.begin(), w.py.begin() + major + 1, s.py.begin() + off);
  std::copy(w.pz.begin(), w.pz.begin() + major + 1, s.pz.begin() + off);
  std::copy(w.pgm.begin(), w.pgm.begin() + major + 1, s.pgm.begin() + off);
  std::copy(sun, sun + 4, s.sun.begin() + 4 * slot);
  s.h2[slot] = h2;
  s.perturbers[slot] = perturberCount;
  // The list is the same all through a step; the tasks read it from slot 0 on.
  if (slot == 0)
    std::copy(w.perturbers.begin(), w.perturbers.begin() + perturberCount, s.perturberList.begin());
  // Stored last with release order: a task that sees this generation through the acquire load also
  // sees all the data copied above.
  s.ready[slot].store(s.generation, std::memory_order_release);
}

void AwaitSnapshot(const Engine& e, int slot) {
  const Snapshots& s = e.snapshots;
  for (int spin = 1; s.ready[slot].load(std::memory_order_acquire) != s.generation; ++spin)
    WorkerPool::Backoff(spin);
}

}  // namespace travo::engine
