/*
 * Finds bodies that touch the Sun or a major body, and the farthest body if it is unbound, then
 * merges, marks and later deletes them. TrapCollisions merges and marks but leaves every slot
 * number as it is; ApplyCollisionMarkers takes the markers afterwards, shortens the set and calls
 * RecentreOnBarycentre after an ejection. With many bodies the search first runs in ranges on the
 * pool, and the ordered serial scan follows only on a contact. The Moon and satellites are stored
 * relative to the Earth, so distances are taken through AbsoluteState.
 */
#include "engine/collisions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/text.h"
#include "engine/engine.h"

namespace travo::engine {

namespace {

std::string Name9(const std::string& s) { return FitWidth(s, 9); }

bool Geocentric(const Engine& e, int i) {
  return HeldGeocentric(i, *e.bodies, e.dataSet->satelliteMode != kOff);
}

// Absolute position / stepVelocity (the Moon and satellites made absolute).
void AbsoluteState(const Engine& e, int i, Real p[3], Real v[3]) {
  const BodySet& b = *e.bodies;
  p[0] = b.x[i], p[1] = b.y[i], p[2] = b.z[i];
  v[0] = b.vx[i], v[1] = b.vy[i], v[2] = b.vz[i];
  if (Geocentric(e, i)) {
    const int g = b.earthIndex;
    p[0] += b.x[g], p[1] += b.y[g], p[2] += b.z[g];
    v[0] += b.vx[g], v[1] += b.vy[g], v[2] += b.vz[g];
  }
}

// Distance between two absolute positions, Gm.
Real Distance(const Real p[3], const Real q[3]) {
  const Real dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
  return sqrtl(dx * dx + dy * dy + dz * dz);
}

// The trap's scan without its merges, over bodies j0..j1 of one range: is any
// body within touching distance of a major body before it, and which is the
// first of the farthest from the Sun (the Moon excepted in both). With no
// contact anywhere the serial scan merges nothing, so these give its result.
struct TrapScan {
  Engine* e;
  int n, lastFirst;
};

void TrapScanTask(void* context, int task) {
  const TrapScan& c = *static_cast<const TrapScan*>(context);
  Engine& e = *c.e;
  const BodySet& b = *e.bodies;
  // The Sun in slot 0 is never the second body, so task 0 starts at 1: with n = 600 the tasks
  // cover 1..256, 257..512 and 513..600. Each task writes only its own slot of e.trapScan.
  const int j0 = 1 + task * kTrapScanRange, j1 = std::min(j0 + kTrapScanRange - 1, c.n);
  Real farthest = -1;
  int candidate = -1;
  bool contact = false;
  for (int j = j0; j <= j1; ++j) {
    if (j == b.moonIndex) continue;
    Real q[3], w[3];
    AbsoluteState(e, j, q, w);
    for (int i = 0; i <= std::min(c.lastFirst, j - 1); ++i) {
      Real p[3], v[3];
      AbsoluteState(e, i, p, v);
      const Real d = Distance(p, q);
      if (i == 0 && d > farthest) {
        farthest = d;
        candidate = j;
      }
      if (d < static_cast<Real>(b.radius[i]) + static_cast<Real>(b.radius[j])) contact = true;
    }
  }
  e.trapScan.farthest[task] = farthest;
  e.trapScan.candidate[task] = candidate;
  e.trapScan.contact[task] = contact;
}

}  // namespace

void AllocateCollisionScan(CollisionScan& scan, size_t n) {
  scan.candidate.assign(n / kTrapScanRange + 1, 0);
  scan.contact.assign(n / kTrapScanRange + 1, 0);
  scan.farthest.assign(n / kTrapScanRange + 1, 0.0L);
}

void StartCollisionLogs(const Engine& e) {
  e.logs.Start(RunLog::kCollisions, kCollisionLogHeader);
  e.logs.Start(RunLog::kEjections, kEjectionLogHeader);
}

std::string CollisionRecord(double t, int i, int j, const std::string& nameI,
                            const std::string& nameJ) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%15.3f  %6d %6d ", t, i, j);
  return std::string(buf) + "   " + Name9(nameI) + " " + Name9(nameJ);
}

std::string EjectionRecord(double t, int k, const std::string& name) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%15.3f  %6d ", t, k);
  return std::string(buf) + " " + Name9(name);
}

void MergeBodies(Engine& e, int i, int j) {
  BodySet& b = *e.bodies;
  const Real mi = b.mass[i], mj = b.mass[j], m = mi + mj;
  // Body j in body i's stored frame (geocentric when i is the Moon).
  Real p[3], v[3];
  AbsoluteState(e, j, p, v);
  if (Geocentric(e, i)) {
    const int g = b.earthIndex;
    p[0] -= b.x[g], p[1] -= b.y[g], p[2] -= b.z[g];
    v[0] -= b.vx[g], v[1] -= b.vy[g], v[2] -= b.vz[g];
  }
  if (m == 0) return;  // two massless bodies: the survivor stays as it is
  // Mass-weighted mean, from masses read before any field changes: masses 3 and 1 at x = 0 and 4
  // give (4 * 1 + 0 * 3) / 4 = 1. The same mean of the velocities conserves momentum.
  b.x[i] = (p[0] * mj + b.x[i] * mi) / m;
  b.y[i] = (p[1] * mj + b.y[i] * mi) / m;
  b.z[i] = (p[2] * mj + b.z[i] * mi) / m;
  b.vx[i] = (v[0] * mj + b.vx[i] * mi) / m;
  b.vy[i] = (v[1] * mj + b.vy[i] * mi) / m;
  b.vz[i] = (v[2] * mj + b.vz[i] * mi) / m;
  // A massless survivor keeps its radius (the growth ratio is undefined).
  if (mi > 0) b.radius[i] = b.radius[i] * std::pow(static_cast<double>(m / mi), 0.333);
  b.mass[i] = m;
  // The pair sums read scaledGM, G m h^2, and not mass, so it has to follow the new mass at once.
  b.scaledGM[i] = m * e.constants->G * e.step->stepSize * e.step->stepSize;
}

bool TrapCollisions(Engine& e, double t, std::vector<int>& markers) {
  BodySet& b = *e.bodies;
  const Real h = e.step->stepSize, G = e.constants->G;
  const int n = b.bodyCount;
  if (static_cast<int>(markers.size()) < n + 1) markers.resize(n + 1);
  std::fill(markers.begin(), markers.begin() + n + 1, kMarkNone);
  bool any = false;
  Real total = 0;
  for (int i = 0; i <= n; ++i) total += b.mass[i];
  int candidate = -1;
  Real farthest = -1;
  // The first body of a pair is the Sun or a major body, so two minor bodies are never tested
  // against each other.
  const int lastFirst = std::min(b.majorCount, n);
  // Many bodies: the scan in ranges on the pool first; the serial scan below
  // (with its merges, in order) runs only when some body touches another.
  const int ranges = (n + kTrapScanRange - 1) / kTrapScanRange;
  bool serial = true;
  if (n >= 2 * kTrapScanRange && e.pool.ThreadCount() > 1 &&
      static_cast<int>(e.trapScan.contact.size()) >= ranges) {
    TrapScan scan{&e, n, lastFirst};
    e.pool.Run(ranges, TrapScanTask, &scan, 1);
    serial = false;
    for (int r = 0; r < ranges; ++r) {
      if (e.trapScan.contact[r]) serial = true;
      // The strict comparison over ascending ranges keeps the lowest slot among equal distances,
      // as the serial scan does.
      if (e.trapScan.farthest[r] > farthest) {
        farthest = e.trapScan.farthest[r];
        candidate = e.trapScan.candidate[r];
      }
    }
    if (serial) {
      // The serial scan measures afresh, since its merges can move the Sun and so change the
      // distances of later bodies.
      candidate = -1;
      farthest = -1;
    }
  }
  for (int i = 0; serial && i <= lastFirst; ++i) {
    if (markers[i] != kMarkNone) continue;  // already absorbed: it merges nothing more
    for (int j = i + 1; j <= n; ++j) {
      if (j == b.moonIndex) continue;
      Real p[3], v[3], q[3], w[3];
      AbsoluteState(e, i, p, v);
      AbsoluteState(e, j, q, w);
      const Real d = Distance(p, q);
      if (i == 0 && d > farthest) {
        farthest = d;
        candidate = j;
      }
      if (markers[j] != kMarkNone) continue;  // merged once only
      if (d < static_cast<Real>(b.radius[i]) + static_cast<Real>(b.radius[j])) {
        markers[j] = kMarkAbsorbed;
        any = true;
        // A minor body that does not attract adds no mass or momentum: it is only marked and
        // logged, and the survivor stays unchanged.
        if (j <= b.majorCount || e.options->minorBodiesAttract) MergeBodies(e, i, j);
        e.logs.Append(RunLog::kCollisions, CollisionRecord(t, i, j, b.name[i], b.name[j]));
      }
    }
  }
  // At most one body is ejected per call, the farthest from the Sun, and only if it was not
  // absorbed above. The candidate stays -1 when there was nothing to measure.
  if (candidate > 0 && markers[candidate] == kMarkNone) {
    const int c = candidate;
    Real p[3], v[3];
    AbsoluteState(e, c, p, v);
    const Real dx = p[0] - b.x[0], dy = p[1] - b.y[0], dz = p[2] - b.z[0];
    const Real r = sqrtl(dx * dx + dy * dy + dz * dz);
    // Velocities are stored per step, hence the division by h^2: with h = 0.5 day, a stored 2 Gm
    // per step is 4 Gm per day, and 4 / 0.25 = 16.
    const Real v2 = (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) / (h * h);
    // With the mass of the whole set taken as lying at the Sun, a positive energy per unit mass
    // means an unbound path; exactly zero does not count.
    if (v2 / 2 - G * total / r > 0) {
      markers[c] = kMarkEjected;
      any = true;
      e.logs.Append(RunLog::kEjections, EjectionRecord(t, c, b.name[c]));
    }
  }
  return any;
}

void RemoveBody(BodySet& b, int k, const std::function<void(int, int)>& onMoved) {
  const int n = b.bodyCount;
  // The Sun is never removed. The last body needs no other moved into its place, so
  // ApplyCollisionMarkers shortens the set itself in that case.
  if (k < 1 || k >= n) return;
  b.CopyBody(k, n);
  if (onMoved) onMoved(k, n);
  if (b.moonIndex == n) b.moonIndex = k;
  if (b.earthIndex == n) b.earthIndex = k;
  b.bodyCount = n - 1;
  if (b.bodyCount < b.majorCount) b.majorCount -= 1;
}

void ApplyCollisionMarkers(Engine& e, std::vector<int>& markers,
                           const std::function<void(int, int)>& onMoved) {
  BodySet& b = *e.bodies;
  // Going down keeps the pending markers valid, because the body moved into slot k comes from the
  // end, already dealt with. With 5 bodies and marks on 2 and 5, slot 5 is dropped, then body 4
  // moves into slot 2, leaving 3.
  for (int k = b.bodyCount; k >= 1; --k) {
    if (k >= static_cast<int>(markers.size()) || markers[k] == kMarkNone) continue;
    const int mark = markers[k];
    if (k == b.bodyCount) {
      b.bodyCount -= 1;
      if (b.bodyCount < b.majorCount) b.majorCount -= 1;
    } else {
      RemoveBody(b, k, onMoved);
    }
    if (mark == kMarkEjected) RecentreOnBarycentre(e);
    markers[k] = kMarkNone;
  }
}

std::array<Real, 3> RecentreOnBarycentre(Engine& e) {
  BodySet& b = *e.bodies;
  const bool satellites = e.dataSet->satelliteMode != 0;
  const bool minorsAttract = e.options->minorBodiesAttract;
  int last = b.bodyCount;
  // In satellite mode the sum stops at the Moon's slot, so bodies above it carry no weight.
  if (satellites) last = std::min(last, b.moonIndex);
  Real sm = 0, sp[3] = {0, 0, 0}, sv[3] = {0, 0, 0};
  for (int i = 0; i <= last; ++i) {
    const bool minor = i > b.majorCount;
    const Real m = (!minor || minorsAttract) ? b.mass[i] : 0;
    if (m == 0) continue;
    Real p[3], v[3];
    AbsoluteState(e, i, p, v);
    sm += m;
    for (int k = 0; k < 3; ++k) {
      sp[k] += m * p[k];
      sv[k] += m * v[k];
    }
  }
  // Without any attracting mass the sums are zero, and dividing by 1 gives a zero shift instead of
  // 0 / 0.
  if (sm == 0) sm = 1;
  const std::array<Real, 3> B = {sp[0] / sm, sp[1] / sm, sp[2] / sm};
  const Real W[3] = {sv[0] / sm, sv[1] / sm, sv[2] / sm};
  // Geocentric bodies (the Moon, satellites) keep their Earth-relative state.
  for (int i = 0; i <= b.bodyCount; ++i) {
    if (Geocentric(e, i)) continue;
    b.x[i] -= B[0], b.y[i] -= B[1], b.z[i] -= B[2];
    b.vx[i] -= W[0], b.vy[i] -= W[1], b.vz[i] -= W[2];
  }
  return B;
}

}  // namespace travo::engine
