// The regula falsi shared by the angular, star and extremes detectors: a
// root of f inside a step bracketed by the values f0 at x = 0 and f1 at
// x = 1, where the sign of f x direction tells on which side of the root a
// trial point lies. The light time can move the root slightly outside the
// step: the first iteration widens the bracket by it, and a trial point that
// lands at an end of the step pushes that end out to farLo or farHi.
#pragma once
#include <cmath>

namespace travo::search {

struct RefineOptions {
  double tolerance = 4e-7;  // stop when x moved by less than this
  double farLo = -1;        // lower bound after a trial point at the start
  double farHi = 2;         // upper bound after a trial point at the end
  int maxIterations = 1025;
};

struct RefineResult {
  double x = 0;
  bool converged = false;
  double error = 0;  // interpolation error estimate of the last evaluation
};

// eval(x, &error, &lightTime) returns f at x, adds its interpolation error
// and gives the light time (in steps) that was applied there.
template <class Eval>
RefineResult Refine(Eval&& eval, double f0, double f1, double direction, const RefineOptions& o) {
  double lo = 0, hi = 1, fLo = f0, fHi = f1, previous = 8;
  RefineResult r;
  for (int iteration = 0; iteration < o.maxIterations; ++iteration) {
    double error = 0, lightTime = 0;
    double x = lo + (hi - lo) / (1 - fHi / fLo);
    if (!std::isfinite(x)) x = 0.5 * (lo + hi);
    const double f = eval(x, &error, &lightTime);
    r.x = x;
    r.error = error;
    if (std::fabs(x - previous) < o.tolerance) {
      r.converged = true;
      return r;
    }
    previous = x;
    const double s = f * direction;
    if (std::fabs(s) <= 1e-24 || !std::isfinite(s)) {
      r.converged = std::isfinite(s);
      return r;
    }
    if (s >= 0) {
      lo = x;
      fLo = f;
      if (iteration == 0) lo -= std::fabs(lightTime);
    } else {
      hi = x;
      fHi = f;
      if (iteration == 0) hi += std::fabs(lightTime);
    }
    if (x > 0.999995 && x <= 1) hi = o.farHi;
    if (x >= 0 && x < 5e-6) lo = o.farLo;
  }
  return r;
}

}  // namespace travo::search
