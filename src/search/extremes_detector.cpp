#include "search/extremes_detector.h"

#include <cmath>

#include "core/time_origins.h"
#include "search/distance_detector.h"
#include "search/refine.h"

namespace travo::search {

namespace {

enum class Function { LatitudeRate, Latitude, LongitudeRate };

Function FunctionOf(const SearchSettings& s) {
  if (s.zeroMode) return Function::Latitude;
  if (s.stationaryMode) return Function::LongitudeRate;
  return Function::LatitudeRate;
}

// Equator -> ecliptic when asked: (x, y cos e + z sin e, z cos e - y sin e).
inline void InFrame(const ExtremesInputs& in, double v[3]) {
  if (!in.ecliptic) return;
  const double c = std::cos(in.obliquity), s = std::sin(in.obliquity);
  const double y = v[1], z = v[2];
  v[1] = y * c + z * s;
  v[2] = z * c - y * s;
}

double Evaluate(Function f, const double a[3], const double da[3]) {
  switch (f) {
    case Function::Latitude:
      return a[2];
    case Function::LongitudeRate:
      return da[1] * a[0] - da[0] * a[1];
    case Function::LatitudeRate:
    default: {
      const double aa = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
      const double ada = a[0] * da[0] + a[1] * da[1] + a[2] * da[2];
      return da[2] * aa - ada * a[2];
    }
  }
}

inline bool Hidden(const ExtremesInputs& in, int k) {
  return in.hidden != nullptr && k >= 0 && static_cast<size_t>(k) < in.hidden->size() &&
         (*in.hidden)[k] != 0;
}

// The body relative to the observer (state o, dO at x, acceleration ddO per
// step squared), in the integration frame; with light time the body is taken
// at x - LT, and with aberration the direction is turned towards the
// observer's velocity: a + |a| v / c (v the observer's velocity, its rate
// the observer's acceleration: the annual aberration changes by 0.34" a day,
// which moves a stationary point by minutes).
void RelativeFrom(const StepSnapshot& s, const ExtremesInputs& in, int body, double x, bool lightTime,
                  const double o[3], const double dO[3], const double ddO[3], double a[3], double da[3],
                  double* error, double* lt) {
  double p[3], v[3];
  double t = x, stretch = 1;
  if (lightTime && in.lightTime && in.lightSpeed > 0 && s.step != 0) {
    BodyStateAt(s, body, x, p, v, nullptr);
    const double r[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
    const double d = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const double l = d / (in.lightSpeed * s.step);
    t = x - l;
    if (lt) *lt = l;
    // The light time changes with the distance: the retarded body moves at
    // v (1 - dLT/dx). Near a stationary point the apparent motion nearly
    // vanishes, so this small factor on the body's full velocity counts.
    if (d > 0) {
      const double radial = (r[0] * (v[0] - dO[0]) + r[1] * (v[1] - dO[1]) + r[2] * (v[2] - dO[2])) / d;
      stretch = 1 - radial / (in.lightSpeed * s.step);
    }
  }
  BodyStateAt(s, body, t, p, v, error);
  for (int k = 0; k < 3; ++k) {
    a[k] = p[k] - o[k];
    da[k] = v[k] * stretch - dO[k];
  }
  if (in.aberration && in.lightSpeed > 0 && s.step != 0) {
    const double c = in.lightSpeed * s.step;  // Gm per step
    const double d = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (d > 0) {
      const double dd = (a[0] * da[0] + a[1] * da[1] + a[2] * da[2]) / d;
      for (int k = 0; k < 3; ++k) {
        da[k] += (dd * dO[k] + d * ddO[k]) / c;
        a[k] += d * dO[k] / c;
      }
    }
  }
}

// The observer's position, velocity (per step) and acceleration (per step
// squared, by central differences of the velocity) at x.
void ObserverMotion(const StepSnapshot& s, const ExtremesInputs& in, double x, double o[3], double dO[3],
                    double ddO[3], double* error) {
  ObserverAt(s, in.observer, x, o, dO, error);
  constexpr double kDx = 1e-3;
  double p[3], vm[3], vp[3];
  ObserverAt(s, in.observer, x - kDx, p, vm, nullptr);
  ObserverAt(s, in.observer, x + kDx, p, vp, nullptr);
  for (int k = 0; k < 3; ++k) ddO[k] = (vp[k] - vm[k]) / (2 * kDx);
}

void RelativeAt(const StepSnapshot& s, const ExtremesInputs& in, int body, double x, bool lightTime,
                double a[3], double da[3], double* error, double* lt) {
  double o[3], dO[3], ddO[3];
  ObserverMotion(s, in, x, o, dO, ddO, error);
  RelativeFrom(s, in, body, x, lightTime, o, dO, ddO, a, da, error, lt);
}

// The rotation at x and its rate per step: the moving frame's when one is
// given, else the fixed rotation (or none) with no rate.
void RotationAt(const ExtremesInputs& in, double x, double m[3][3], double dm[3][3]) {
  if (in.rotationAt) {
    in.rotationAt(x, m, dm);
    return;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      m[i][j] = in.rotation.active ? in.rotation.m[i][j] : (i == j ? 1 : 0);
      dm[i][j] = 0;
    }
}

// The rotation and its rate at one instant.
struct Turn {
  double m[3][3];
  double dm[3][3];
};
Turn TurnAt(const ExtremesInputs& in, double x) {
  Turn t;
  RotationAt(in, x, t.m, t.dm);
  return t;
}

// The vector and its rate in the frame asked for: rotated (with the frame's
// own turning, when it is that of the moving date), then turned to the
// ecliptic.
void IntoFrame(const ExtremesInputs& in, const Turn& t, const double a[3], const double da[3], double r[3],
               double dr[3]) {
  for (int i = 0; i < 3; ++i) {
    r[i] = t.m[i][0] * a[0] + t.m[i][1] * a[1] + t.m[i][2] * a[2];
    dr[i] = t.m[i][0] * da[0] + t.m[i][1] * da[1] + t.m[i][2] * da[2] + t.dm[i][0] * a[0] + t.dm[i][1] * a[1] +
            t.dm[i][2] * a[2];
  }
  InFrame(in, r);
  InFrame(in, dr);
}

double EvaluateIn(Function f, const ExtremesInputs& in, const Turn& t, const double a[3], const double da[3]) {
  double r[3], dr[3];
  IntoFrame(in, t, a, da, r, dr);
  return Evaluate(f, r, dr);
}

}  // namespace

int DetectExtremes(const SearchSettings& settings, const StepSnapshot& snap,
                   const ExtremesInputs& in, SearchRunFlags& flags, const ExtremesHandler& onEvent) {
  const Function f = FunctionOf(settings);
  const bool zero = settings.zeroMode;
  const int n = snap.bodyCount;
  int first = 0, last = n;
  if (settings.selectedBody >= 0) first = last = settings.selectedBody;
  RefineOptions options;
  options.tolerance = 1e-7;
  options.farHi = 1.5;
  options.farLo = -0.5;
  int found = 0;
  // The observer at the step's ends, for the brackets of all bodies.
  double o0[3], dO0[3], ddO0[3], o1[3], dO1[3], ddO1[3];
  ObserverMotion(snap, in, 0, o0, dO0, ddO0, nullptr);
  ObserverMotion(snap, in, 1, o1, dO1, ddO1, nullptr);
  // The frame at the step's ends, once for all bodies.
  const Turn turn0 = TurnAt(in, 0), turn1 = TurnAt(in, 1);
  for (int body = first; body <= last; ++body) {
    if (body < 0 || body > n || static_cast<size_t>(body) >= snap.start.x.size()) continue;
    if (body == in.observer.centre || Hidden(in, body)) continue;
    double a[3], da[3];
    RelativeFrom(snap, in, body, 0, false, o0, dO0, ddO0, a, da, nullptr, nullptr);
    const double f0 = EvaluateIn(f, in, turn0, a, da);
    RelativeFrom(snap, in, body, 1, false, o1, dO1, ddO1, a, da, nullptr, nullptr);
    const double f1 = EvaluateIn(f, in, turn1, a, da);
    // Zeros: a zero exactly at a step end is seen by both steps.
    const bool bracketed = zero ? f0 * f1 <= 0 : f0 * f1 < 0;
    if (!bracketed) continue;
    const double direction = f0 > 0 ? 1 : (f0 < 0 ? -1 : (f1 < 0 ? 1 : -1));
    auto eval = [&](double x, double* error, double* lightTime) {
      RelativeAt(snap, in, body, x, true, a, da, error, lightTime);
      return EvaluateIn(f, in, TurnAt(in, x), a, da);
    };
    const RefineResult root = Refine(eval, f0, f1, direction, options);
    if (!std::isfinite(root.x)) continue;
    double error = 0;
    RelativeAt(snap, in, body, root.x, true, a, da, &error, nullptr);

    ExtremesFound out;
    out.x = root.x;
    out.inaccurate = !root.converged || error > kInaccurateError;
    ExtremesEvent& e = out.event;
    e.body = body;
    e.time = snap.stepEnd - snap.step + snap.step * root.x + kCalendarShift - in.deltaT;
    if (zero)
      e.kind = ExtremeKind::Zero;
    else
      e.kind = direction > 0 ? ExtremeKind::Maximum : ExtremeKind::Minimum;
    double r[3], dr[3];
    IntoFrame(in, TurnAt(in, root.x), a, da, r, dr);
    for (int k = 0; k < 3; ++k) e.vector[k] = r[k];
    if (static_cast<size_t>(body) < flags.approached.size()) flags.approached[body] = 1;
    ++flags.eventCount;
    ++found;
    if (onEvent) onEvent(out);
  }
  return found;
}

}  // namespace travo::search
