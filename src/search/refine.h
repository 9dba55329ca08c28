// The regula falsi shared by the angular, star and extremes detectors: a
// root of f inside a step, whose geometric values f0 at x = 0 and f1 at
// x = 1 changed sign; f x direction >= 0 marks the side of the start.
//
// With the light time the function evaluated differs from the geometric one
// and its root can move slightly out of the step. The bracket is therefore
// taken from the function itself at the step ends and, when the root has
// moved out, widened by twice the light time, then to farLo / farHi. The
// iteration keeps a true bracket (values evaluated at both bounds) and
// halves the value of a bound that is kept twice in a row (the Illinois
// rule), so a one-sided approach cannot stop it early on the step test.
#pragma once
#include <cmath>

namespace travo::search {

struct RefineOptions {
  double tolerance = 4e-7;  // stop when x moved by less than this
  double farLo = -1;        // lowest lower bound when the root moved before the step
  double farHi = 2;         // highest upper bound when it moved past the step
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
  RefineResult r;
  double error = 0, lightTime = 0;
  double lo = 0, hi = 1;
  double fLo = eval(lo, &error, &lightTime);
  const double lightLo = std::fabs(lightTime);
  double fHi = eval(hi, &error, &lightTime);
  const double lightHi = std::fabs(lightTime);
  if (!std::isfinite(fLo) || !std::isfinite(fHi)) {
    fLo = f0;
    fHi = f1;
  }
  // The bounds must straddle the root: start side f x direction >= 0.
  if (fHi * direction >= 0) {
    const double wider = std::fmin(o.farHi, 1 + 2 * lightHi + 1e-3);
    for (double h : {wider, o.farHi}) {
      const double fh = eval(h, &error, &lightTime);
      if (!std::isfinite(fh)) break;
      lo = hi, fLo = fHi;
      hi = h, fHi = fh;
      if (fHi * direction < 0) break;
    }
  } else if (fLo * direction < 0) {
    const double wider = std::fmax(o.farLo, -2 * lightLo - 1e-3);
    for (double l : {wider, o.farLo}) {
      const double fl = eval(l, &error, &lightTime);
      if (!std::isfinite(fl)) break;
      hi = lo, fHi = fLo;
      lo = l, fLo = fl;
      if (fLo * direction >= 0) break;
    }
  }
  if (fLo * direction < 0 || fHi * direction >= 0) {
    // No sign change even so: the geometric bracket is all there is.
    lo = 0, hi = 1, fLo = f0, fHi = f1;
  }
  double previous = 8;
  int kept = 0;  // +n: lo kept n times in a row, -n: hi
  for (int iteration = 0; iteration < o.maxIterations; ++iteration) {
    error = 0;
    double x = lo + (hi - lo) / (1 - fHi / fLo);
    if (!std::isfinite(x) || x < std::fmin(lo, hi) || x > std::fmax(lo, hi)) x = 0.5 * (lo + hi);
    const double f = eval(x, &error, &lightTime);
    r.x = x;
    r.error = error;
    if (std::fabs(x - previous) < o.tolerance || std::fabs(hi - lo) < o.tolerance) {
      r.converged = true;
      return r;
    }
    previous = x;
    const double s = f * direction;
    if (!std::isfinite(s)) return r;
    if (std::fabs(s) <= 1e-24) {
      r.converged = true;
      return r;
    }
    if (s >= 0) {
      lo = x, fLo = f;
      kept = kept < 0 ? kept - 1 : -1;  // hi kept
      if (kept <= -2) fHi *= 0.5;
    } else {
      hi = x, fHi = f;
      kept = kept > 0 ? kept + 1 : 1;  // lo kept
      if (kept >= 2) fLo *= 0.5;
    }
  }
  return r;
}

}  // namespace travo::search
