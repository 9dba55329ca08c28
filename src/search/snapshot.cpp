/*
 * Copies one finished integration step into a double-precision snapshot: the state before it, the
 * state after it, its signed length and its end epoch. The end velocities are first rescaled to
 * the step used, then bodies held relative to the Earth are shifted into the common frame. The
 * shift adds velocities, so it needs them in one unit already.
 */
#include "search/snapshot.h"

namespace travo::search {

void BuildStepSnapshot(const engine::StepReport& r, const BodySet& b, const SessionState& s,
                       bool originBody, StepSnapshot& snap) {
  const int n = b.bodyCount;
  const double hUsed = static_cast<double>(r.hUsed);
  const double direction = s.direction < 0 ? -1 : 1;
  // Bodies run from 0 to bodyCount inclusive, so the origin takes slot n + 1.
  snap.bodyCount = originBody ? n + 1 : n;
  snap.stepEnd = r.epoch;
  snap.step = direction * hUsed;
  // The end velocities are per the current stepSize; bring them to the step used.
  const double endScale = s.stepSize != 0 ? hUsed / static_cast<double>(s.stepSize) : 1;
  const std::vector<Real>& x0 = *r.before[0];
  const std::vector<Real>& y0 = *r.before[1];
  const std::vector<Real>& z0 = *r.before[2];
  const std::vector<Real>& vx0 = *r.before[3];
  const std::vector<Real>& vy0 = *r.before[4];
  const std::vector<Real>& vz0 = *r.before[5];
  const std::vector<Real>& ax0 = *r.startAcceleration[0];
  const std::vector<Real>& ay0 = *r.startAcceleration[1];
  const std::vector<Real>& az0 = *r.startAcceleration[2];
  StepEnd& a = snap.start;
  StepEnd& e = snap.end;
  for (int i = 0; i <= n; ++i) {
    a.x[i] = static_cast<double>(x0[i]);
    a.y[i] = static_cast<double>(y0[i]);
    a.z[i] = static_cast<double>(z0[i]);
    a.vx[i] = static_cast<double>(vx0[i]);
    a.vy[i] = static_cast<double>(vy0[i]);
    a.vz[i] = static_cast<double>(vz0[i]);
    a.ax[i] = static_cast<double>(ax0[i]);
    a.ay[i] = static_cast<double>(ay0[i]);
    a.az[i] = static_cast<double>(az0[i]);
    e.x[i] = static_cast<double>(b.x[i]);
    e.y[i] = static_cast<double>(b.y[i]);
    e.z[i] = static_cast<double>(b.z[i]);
    // With hUsed 1 and a current stepSize of 2, endScale is 0.5 and a velocity of 0.04 becomes
    // 0.02. The accelerations are already per the step used and stay unscaled.
    e.vx[i] = static_cast<double>(b.vx[i]) * endScale;
    e.vy[i] = static_cast<double>(b.vy[i]) * endScale;
    e.vz[i] = static_cast<double>(b.vz[i]) * endScale;
    e.ax[i] = static_cast<double>(b.ax[i]);
    e.ay[i] = static_cast<double>(b.ay[i]);
    e.az[i] = static_cast<double>(b.az[i]);
  }
  const int earth = b.earthIndex;
  // An Earth index outside 0..n skips the shift, as there is no state to add.
  if (earth >= 0 && earth <= n) {
    for (int i = 0; i <= n; ++i) {
      if (!HeldGeocentric(i, b, s.satelliteMode != kOff)) continue;
      for (StepEnd* p : {&a, &e}) {
        p->x[i] += p->x[earth];
        p->y[i] += p->y[earth];
        p->z[i] += p->z[earth];
        p->vx[i] += p->vx[earth];
        p->vy[i] += p->vy[earth];
        p->vz[i] += p->vz[earth];
        p->ax[i] += p->ax[earth];
        p->ay[i] += p->ay[earth];
        p->az[i] += p->az[earth];
      }
    }
  }
  if (originBody) {
    for (StepEnd* p : {&a, &e})
      for (auto* v : {&p->x, &p->y, &p->z, &p->vx, &p->vy, &p->vz, &p->ax, &p->ay, &p->az})
        (*v)[n + 1] = 0;
  }
  // Comes last so that it sees the shifted positions and the zeroed origin.
  snap.CopyPositionsToSingle();
}

}  // namespace travo::search
