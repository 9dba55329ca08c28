// The body set: the numerical state of the N-body problem. Parallel arrays
// (structure of arrays), all sized once for slots 0..bodyCapacity, so adding
// bodies during a session allocates nothing.
//
// Units: lengths in Gm, time in days of TT, masses in 10^24 kg.
// position: integration frame, Gm. The Moon (and every minor body in satellite
// mode) is stored relative to the Earth.
// stepVelocity: the displacement per step, direction * stepSize * velocity, Gm.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/real.h"

namespace travo {

constexpr int kPerturberSlots = 33;  // perturberExcluded covers bodies 0..32

struct BodySet {
  int bodyCapacity = 0;   // highest slot index
  int bodyCount = 0;      // index N of the last body
  int majorCount = 13;
  int earthIndex = 3;
  int moonIndex = 10;

  std::vector<Real> x, y, z;       // position, Gm
  std::vector<Real> vx, vy, vz;    // stepVelocity, Gm per step
  std::vector<Real> mass;          // 10^24 kg
  std::vector<Real> scaledGM;      // G * mass * H^2 (H the current substep)
  std::vector<Real> ax, ay, az;    // endAcceleration * stepSize^2
  std::vector<double> radius;      // Gm
  std::vector<double> solarTermCorrection;
  std::vector<double> solarTermCorrectionBase;
  std::vector<int> nonGravFlag;
  std::vector<double> ngA1, ngA2, ngA3;
  std::vector<double> magnitudeParameter;  // absolute magnitude parameter (V(1,0))
  std::vector<double> fileMass;            // mass as read from a state file
  std::vector<int> bodyNumber;             // catalogue number; -(index) for data-set bodies
  std::vector<int> bodyFlag;               // per-body flag reset at load
  // Set (-1) when a state file gave the radius negative: the mark the force
  // model and the reductions read (comets carry it).
  std::vector<int> radiusFlag;
  // Fourth value s of a minor body's non-gravitational line as read: the body
  // number when >= 1, else the scale the coefficients were multiplied by (with AU).
  std::vector<double> ngScale;
  std::vector<std::string> name;           // 9-character names
  std::array<int, kPerturberSlots> perturberExcluded{};

  // Every per-body array, each passed to fn once: the one list that
  // allocation and moving a body to another slot work from. A new per-body
  // field joins here (tests/engine_collisions.cpp checks that none is missed).
  template <class Fn>
  void ForEachBodyArray(Fn&& fn) {
    fn(x), fn(y), fn(z), fn(vx), fn(vy), fn(vz);
    fn(mass), fn(scaledGM), fn(ax), fn(ay), fn(az);
    fn(radius), fn(solarTermCorrection), fn(solarTermCorrectionBase);
    fn(nonGravFlag), fn(ngA1), fn(ngA2), fn(ngA3);
    fn(magnitudeParameter), fn(fileMass), fn(bodyNumber), fn(bodyFlag);
    fn(radiusFlag), fn(ngScale), fn(name);
  }

  void Allocate(int capacity) {
    bodyCapacity = capacity;
    const size_t n = static_cast<size_t>(capacity) + 2;  // + the barycentre pseudo-body
    ForEachBodyArray([n](auto& v) { v.assign(n, {}); });
    perturberExcluded.fill(0);
  }

  // Copies every per-body field of slot `from` into slot `to`, the perturber
  // switch too (a body beyond its slots has none: it attracts). The indices
  // and counts are the caller's to change.
  void CopyBody(int to, int from) {
    const size_t t = static_cast<size_t>(to), f = static_cast<size_t>(from);
    ForEachBodyArray([t, f](auto& v) { v[t] = v[f]; });
    if (to < kPerturberSlots) perturberExcluded[t] = from < kPerturberSlots ? perturberExcluded[f] : 0;
  }
};

// Whether the set holds body i relative to the Earth: the Moon, and in
// satellite mode every minor body (i in majorCount+1..bodyCount); never the
// Earth itself.
inline bool HeldGeocentric(int i, const BodySet& b, bool satelliteMode) {
  if (i == b.earthIndex) return false;
  if (i == b.moonIndex) return true;
  return satelliteMode && i > b.majorCount && i <= b.bodyCount;
}

}  // namespace travo
