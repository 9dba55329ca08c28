// Closed-form motions of test bodies and the step snapshot the integration
// run would hand the detectors for them.
#pragma once
#include <cmath>
#include <functional>
#include <vector>

#include "search/search_types.h"

namespace travo::search::testing {

struct State {
  double p[3], v[3], a[3];  // Gm, Gm/day, Gm/day^2
};
using Motion = std::function<State(double t)>;

// The snapshot of the step (tEnd - h, tEnd): velocities per step,
// accelerations per step squared.
inline StepSnapshot MakeSnapshot(const std::vector<Motion>& bodies, double tEnd, double h) {
  StepSnapshot s;
  const int n = static_cast<int>(bodies.size()) - 1;
  s.Allocate(n);
  s.bodyCount = n;
  s.stepEnd = tEnd;
  s.step = h;
  for (int k = 0; k <= n; ++k) {
    for (int end = 0; end < 2; ++end) {
      const State st = bodies[k](end ? tEnd : tEnd - h);
      StepEnd& e = end ? s.end : s.start;
      e.x[k] = st.p[0], e.y[k] = st.p[1], e.z[k] = st.p[2];
      e.vx[k] = st.v[0] * h, e.vy[k] = st.v[1] * h, e.vz[k] = st.v[2] * h;
      e.ax[k] = st.a[0] * h * h, e.ay[k] = st.a[1] * h * h, e.az[k] = st.a[2] * h * h;
    }
  }
  s.CopyPositionsToSingle();
  return s;
}

inline Motion Linear(double x, double y, double z, double vx, double vy, double vz) {
  return [=](double t) {
    return State{{x + vx * t, y + vy * t, z + vz * t}, {vx, vy, vz}, {0, 0, 0}};
  };
}

// Uniform circular motion of radius r about (cx, cy, cz) in the plane z = cz,
// angle w t + phase (w in radians per day).
inline Motion Circle(double cx, double cy, double cz, double r, double w, double phase) {
  return [=](double t) {
    const double a = w * t + phase, c = std::cos(a), s = std::sin(a);
    return State{{cx + r * c, cy + r * s, cz}, {-r * w * s, r * w * c, 0}, {-r * w * w * c, -r * w * w * s, 0}};
  };
}

}  // namespace travo::search::testing
