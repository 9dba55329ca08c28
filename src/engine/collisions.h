// Collisions and ejections: contact tests against the Sun and the major
// bodies, merging with conservation of momentum, deletion of bodies, and the
// shift of the whole set to the barycentre of the attracting bodies.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/real.h"

namespace travo::engine {

struct Engine;

constexpr int kMarkNone = 0;
constexpr int kMarkAbsorbed = -1;
constexpr int kMarkEjected = 1;

inline constexpr const char* kCollisionLogHeader = "     TJ2000          #1      #2   ";
inline constexpr const char* kEjectionLogHeader = "     TJ2000          #";

// Bodies per range of the collision trap's scan on the pool.
constexpr int kTrapScanRange = 256;

// The trap's scan in ranges, one slot per range: the farthest body from the
// Sun and its distance, and whether any body touches a major one.
struct CollisionScan {
  std::vector<Real> farthest;
  std::vector<int> candidate, contact;
};
// Sizes the range slots for n = bodyCapacity + 2 bodies.
void AllocateCollisionScan(CollisionScan& scan, size_t n);

// Starts the collision and ejection logs of e.logs afresh with their header
// lines (done when collision trapping is switched on).
void StartCollisionLogs(const Engine& e);

// One collision / ejection log record (without the newline).
std::string CollisionRecord(double t, int i, int j, const std::string& nameI,
                            const std::string& nameJ);
std::string EjectionRecord(double t, int k, const std::string& name);

// Marks bodies 0..bodyCount in `markers` (resized as needed, never inside a
// step of a run that reserved it): -1 absorbed, 1 ejected. Merges colliding
// bodies in place and appends the events to the collision and ejection logs.
// Returns true when anything happened. Deletes nothing.
bool TrapCollisions(Engine& e, double t, std::vector<int>& markers);

// Body j absorbed into body i (momentum conserved; radius x (M/mi)^0.333).
void MergeBodies(Engine& e, int i, int j);

// Moves the last body into slot k (1 <= k < bodyCount) and shortens the set.
// `onMoved(to, from)` lets the owner move its own per-body fields (colours,
// display and search marks).
void RemoveBody(BodySet& b, int k, const std::function<void(int, int)>& onMoved = {});

// Deletes the marked bodies, highest slot first, recentring after an ejection.
void ApplyCollisionMarkers(Engine& e, std::vector<int>& markers,
                           const std::function<void(int, int)>& onMoved = {});

// Shifts the set so that the barycentre of the attracting bodies is at rest
// at the origin. Returns the barycentre position before the shift, Gm.
std::array<Real, 3> RecentreOnBarycentre(Engine& e);

}  // namespace travo::engine
