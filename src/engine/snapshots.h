// The minor bodies' whole step and the snapshots it reads. When the minor
// bodies attract nothing and neither the Moon nor satellites are among them,
// nothing the major bodies feel depends on them: the step then integrates the
// major bodies first, recording at every force evaluation what a minor body
// reads of them (the 64-bit copies of their positions and scaled masses, the
// Sun's 80-bit position), and then each fixed chunk of minor bodies runs its
// whole step in one task. The arithmetic of every body is that of the
// all-bodies path, so the results are the same bit for bit; only the order
// of the work changes.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

#include "core/real.h"

namespace travo::engine {

struct Engine;

// Minor bodies in one task of the whole-step path (see IntegrateStep): at
// most kWholeStepChunk, fewer (down to kWholeStepMinChunk, in multiples of 4)
// when that gives every thread about four tasks. Each body's result there
// depends on nothing but its own data and the major bodies, so the size
// changes only the load balance, never a result.
constexpr int kWholeStepChunk = 32;
constexpr int kWholeStepMinChunk = 8;
// Force evaluations of one step at the highest row (1 + 1 + 2 + ... + 12).
constexpr int kMaxEvaluationsPerStep = 52;

// One step's record of the major bodies, one slot per force evaluation.
struct Snapshots {
  int recordSlot = -1;             // >= 0: ComputeAccelerations records into this slot
  int stride = 0;                  // major bodies + 1 the position slots are sized for
  std::vector<double> px, py, pz, pgm;  // slot x stride
  std::vector<Real> sun;           // slot x 4: the Sun's x, y, z and scaledGM
  std::vector<double> h2;          // slot: H^2 of that evaluation, days^2
  std::vector<int> perturbers;     // slot: number of attracting major bodies
  std::vector<int> perturberList;  // the attracting major bodies (recorded with slot 0)
  // The minor bodies' tasks start with the step and follow the major bodies'
  // pass: slot s may be read once ready[s] holds the step's generation.
  std::array<std::atomic<unsigned>, kMaxEvaluationsPerStep> ready{};
  unsigned generation = 0;
  // Per whole-step task (kWholeStepMinChunk bodies at least): the largest
  // error estimate and its body.
  std::vector<Real> chunkWorst;
  std::vector<int> chunkWorstBody;
};

// Sizes the per-slot tables and the per-task results for n = bodyCapacity + 2
// bodies; the position slots are left unsized (ReserveSnapshots).
void AllocateSnapshots(Snapshots& s, size_t n);
// Room in the position slots for the usual major bodies and the first 32
// slots at least, more when the set has more major bodies (majorCount).
void ReserveSnapshots(Snapshots& s, int majorCount);

// True when the minor bodies of 0..n may take the whole-step path with row k
// (see Engine::minorWholeStep) and the snapshots are sized for it.
bool MinorBodiesRunAlone(const Engine& e, int n, int k);

// Records into Snapshots::recordSlot what the minor bodies read of this force
// evaluation: the force routine's 64-bit copies of major bodies 0..major and
// its list of the perturberCount attracting ones, the Sun's 80-bit x, y, z and
// scaledGM (sun), and h2; then marks the slot ready.
void RecordSnapshot(Engine& e, int major, const Real sun[4], double h2, int perturberCount);

// Waits until the major bodies' pass has recorded `slot` for this step.
void AwaitSnapshot(const Engine& e, int slot);

}  // namespace travo::engine
