#include "search/angular_detector.h"

#include <algorithm>
#include <cmath>

#include "core/math_helpers.h"
#include "core/time_origins.h"
#include "search/distance_detector.h"
#include "search/refine.h"

namespace travo::search {

namespace {

constexpr double kDegPerRad = 180.0 / kPiD;
constexpr double kSecondsPerDay = 86400;

inline void Cross(const double a[3], const double b[3], double c[3]) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

inline bool Hidden(const AngularInputs& in, int k) {
  return in.hidden != nullptr && k >= 0 && static_cast<size_t>(k) < in.hidden->size() &&
         (*in.hidden)[k] != 0;
}

enum class Kind { Separation, LongitudeSine, LongitudeCosine };

struct Mode {
  Kind kind = Kind::Separation;
  double direction = 1;  // separation: +1 minimum, -1 maximum
  bool wideLimit = false;  // oppositions, quadratures, maximum elongations: no angle limit
  bool opposition = false;
};

Mode ModeOf(const SearchSettings& s) {
  Mode m;
  if (s.longitudeMode) {
    m.kind = s.quadrature ? Kind::LongitudeCosine : Kind::LongitudeSine;
  } else if (s.maxElongation) {
    m.direction = -1;
  }
  m.wideLimit = s.opposition || s.quadrature || s.maxElongation;
  m.opposition = s.opposition;
  return m;
}

// Projection of a vector on the plane whose longitudes are compared:
// equator (x, y) or ecliptic (x, y cos e + z sin e).
inline void Projected(const double v[3], const AngularInputs& in, double& px, double& py) {
  double r[3] = {v[0], v[1], v[2]};
  in.rotation.Apply(r);
  px = r[0];
  py = in.ecliptic ? r[1] * std::cos(in.obliquity) + r[2] * std::sin(in.obliquity) : r[1];
}

// The function whose sign change marks the event, for directions a and b
// (observer-centric, with their per-step derivatives).
double EventFunction(Kind kind, const double a[3], const double da[3], const double b[3],
                     const double db[3], const AngularInputs& in, bool star) {
  if (kind == Kind::Separation) {
    // Rate of change of the cosine of the separation, scaled by |a|^3 |b|^3
    // so that it is dimensionless (the sign is what counts).
    const double aa = Dot(a, a), bb = Dot(b, b), ab = Dot(a, b);
    const double g = (Dot(da, b) + Dot(a, db)) * aa * bb - ab * (Dot(a, da) * bb + Dot(b, db) * aa);
    const double scale = aa * bb * std::sqrt(aa * bb);
    return scale > 0 ? g / scale : g;
  }
  double xa, ya, xb, yb;
  Projected(a, in, xa, ya);
  Projected(b, in, xb, yb);
  if (star) {
    if (xa == 0) xa = 1e-10;
    if (xb == 0) xb = 1e-10;
  }
  const double rho = std::hypot(xa, ya) * std::hypot(xb, yb);
  if (!(rho > 0)) return 0;
  if (kind == Kind::LongitudeSine) return (xb * ya - yb * xa) / rho;
  return (yb * ya + xb * xa) / rho;
}

// One pair's states at a fraction x of the step: the observer-centric
// vectors a (body i) and b (body j or the star) with their derivatives.
struct PairState {
  double a[3], da[3], b[3], db[3];
  double observer[3], dObserver[3];
  double ddObserver[3];  // per step squared; set where the aberration is applied
  double lightTime;  // the larger light time applied, in steps
};

class PairEvaluator {
 public:
  // A star's direction is turned by the aberration like a body's; the custom
  // direction (star slot 0) is a place of the frame and is not.
  PairEvaluator(const StepSnapshot& s, const AngularInputs& in, int i, int j, const double* star)
      : s_(s), in_(in), i_(i), j_(j), star_(star), aberrateSecond_(star == nullptr || j != 0) {}

  // States at x; with light time each body is taken at x - LT, LT = |a| / (c h).
  void At(double x, bool lightTime, double* error, PairState& st) const {
    ObserverAt(s_, in_.observer, x, st.observer, st.dObserver, error);
    if (Apparent(lightTime)) {
      // The observer's acceleration, by central differences of its velocity:
      // the aberration's rate (0.34" a day for the Earth's orbit).
      constexpr double kDx = 1e-3;
      double p[3], vm[3], vp[3];
      ObserverAt(s_, in_.observer, x - kDx, p, vm, nullptr);
      ObserverAt(s_, in_.observer, x + kDx, p, vp, nullptr);
      for (int k = 0; k < 3; ++k) st.ddObserver[k] = (vp[k] - vm[k]) / (2 * kDx);
    }
    Bodies(x, lightTime, error, st);
  }
  // The same with the observer's state at x already known (the step's ends,
  // shared by every pair).
  void At(double x, bool lightTime, const PairState& observer, PairState& st) const {
    for (int k = 0; k < 3; ++k) {
      st.observer[k] = observer.observer[k];
      st.dObserver[k] = observer.dObserver[k];
    }
    Bodies(x, lightTime, nullptr, st);
  }

 private:
  bool Apparent(bool lightTime) const {
    return lightTime && in_.lightTime && in_.aberration && in_.lightSpeed > 0 && s_.step != 0;
  }

  void Bodies(double x, bool lightTime, double* error, PairState& st) const {
    st.lightTime = 0;
    Body(i_, x, lightTime, st.observer, st.dObserver, st.a, st.da, error, st.lightTime);
    if (star_ != nullptr) {
      for (int k = 0; k < 3; ++k) {
        st.b[k] = star_[k];
        st.db[k] = 0;
      }
    } else {
      Body(j_, x, lightTime, st.observer, st.dObserver, st.b, st.db, error, st.lightTime);
    }
    if (Apparent(lightTime)) {
      Aberrate(st.a, st.da, st);
      if (aberrateSecond_) Aberrate(st.b, st.db, st);
    }
  }

  // r + |r| v / c and its rate (v the observer's velocity, c in Gm per step).
  void Aberrate(double r[3], double dr[3], const PairState& st) const {
    const double c = in_.lightSpeed * s_.step;
    const double d = Norm(r);
    if (!(d > 0)) return;
    const double radial = Dot(r, dr) / d;
    for (int k = 0; k < 3; ++k) {
      dr[k] += (radial * st.dObserver[k] + d * st.ddObserver[k]) / c;
      r[k] += d * st.dObserver[k] / c;
    }
  }

  void Body(int k, double x, bool lightTime, const double o[3], const double dO[3], double r[3],
            double dr[3], double* error, double& largest) const {
    double p[3], v[3];
    double t = x, stretch = 1;
    if (lightTime && in_.lightTime && in_.lightSpeed > 0 && s_.step != 0) {
      BodyStateAt(s_, k, x, p, v, nullptr);
      const double rel[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
      const double d = Norm(rel);
      const double lt = d / (in_.lightSpeed * s_.step);
      t = x - lt;
      if (std::fabs(lt) > std::fabs(largest)) largest = lt;
      // The retarded body moves at v (1 - dLT/dx): at a least separation the
      // relative motion nearly vanishes, so this small factor counts.
      if (d > 0) {
        const double vr[3] = {v[0] - dO[0], v[1] - dO[1], v[2] - dO[2]};
        stretch = 1 - Dot(rel, vr) / d / (in_.lightSpeed * s_.step);
      }
    }
    BodyStateAt(s_, k, t, p, v, error);
    for (int c = 0; c < 3; ++c) {
      r[c] = p[c] - o[c];
      dr[c] = v[c] * stretch - dO[c];
    }
  }

  const StepSnapshot& s_;
  const AngularInputs& in_;
  int i_, j_;
  const double* star_;
  bool aberrateSecond_;
};

// Rate of change of a unit vector u = r / |r|, per step.
inline void UnitRate(const double r[3], const double dr[3], double out[3]) {
  const double n = Norm(r);
  if (!(n > 0)) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  const double radial = Dot(r, dr) / n;
  for (int k = 0; k < 3; ++k) out[k] = (dr[k] - r[k] / n * radial) / n;
}

int Detect(const SearchSettings& settings, const SearchLimits& limits, const StepSnapshot& snap,
           const CandidateList& candidates, const AngularInputs& in, SearchRunFlags& flags,
           const AngularHandler& onEvent, bool starSearch) {
  const Mode mode = ModeOf(settings);
  const int n = snap.bodyCount;
  const size_t slots = std::min(snap.start.x.size(), snap.end.x.size());
  const double sinLimit = mode.wideLimit ? 1.01 : std::sin(std::min(limits.thetaPrime, 1.5707963267948966));
  RefineOptions options;
  options.tolerance = starSearch ? 1e-7 : 4e-7;
  options.farHi = starSearch ? 1.5 : 2;
  options.farLo = starSearch ? -0.5 : -1;
  int found = 0;
  // The observer at the step's ends, for the brackets of all pairs.
  PairState observer0, observer1;
  ObserverAt(snap, in.observer, 0, observer0.observer, observer0.dObserver, nullptr);
  ObserverAt(snap, in.observer, 1, observer1.observer, observer1.dObserver, nullptr);

  for (int c = 0; c < candidates.count; ++c) {
    const int i = candidates.first[c];
    const int j = candidates.second[c];
    if (i < 0 || i > n || static_cast<size_t>(i) >= slots) continue;
    if (i == in.observer.centre || Hidden(in, i)) continue;
    const double* star = nullptr;
    double starVector[3];
    if (starSearch) {
      if (!in.starX || j < 0 || static_cast<size_t>(j) >= in.starX->size()) continue;
      starVector[0] = (*in.starX)[j];
      starVector[1] = (*in.starY)[j];
      starVector[2] = (*in.starZ)[j];
      star = starVector;
    } else {
      if (j < 0 || j > n || j == i || static_cast<size_t>(j) >= slots) continue;
      if (j == in.observer.centre || Hidden(in, j)) continue;
    }
    const PairEvaluator pair(snap, in, i, j, star);

    // The bracket from the geometric states at both ends.
    PairState s0, s1;
    pair.At(0, false, observer0, s0);
    pair.At(1, false, observer1, s1);
    const double f0 = EventFunction(mode.kind, s0.a, s0.da, s0.b, s0.db, in, starSearch);
    const double f1 = EventFunction(mode.kind, s1.a, s1.da, s1.b, s1.db, in, starSearch);
    double direction = mode.direction;
    bool bracketed;
    // Half-open brackets: an event exactly at the end of a step belongs to
    // that step, and the next step, which starts at the root, does not see it
    // again.
    if (mode.kind == Kind::Separation) {
      bracketed = direction > 0 ? (f0 > 0 && f1 <= 0) : (f0 < 0 && f1 >= 0);
    } else {
      bracketed = f0 != 0 && f0 * f1 <= 0;
      direction = f0 > 0 ? 1 : -1;
    }
    if (!bracketed) continue;

    PairState st{};
    auto eval = [&](double x, double* error, double* lightTime) {
      pair.At(x, true, error, st);
      *lightTime = st.lightTime;
      return EventFunction(mode.kind, st.a, st.da, st.b, st.db, in, starSearch);
    };
    const RefineResult root = Refine(eval, f0, f1, direction, options);
    if (!std::isfinite(root.x)) continue;
    // The states at the root (the last evaluation may have been elsewhere).
    double error = 0;
    pair.At(root.x, true, &error, st);
    const bool inaccurate = !root.converged || error > kInaccurateError;

    // Limit test.
    const double na = Norm(st.a), nb = Norm(st.b);
    if (!(na > 0) || !(nb > 0)) continue;
    double ua[3], ub[3], cr[3];
    for (int k = 0; k < 3; ++k) {
      ua[k] = st.a[k] / na;
      ub[k] = st.b[k] / nb;
    }
    Cross(ua, ub, cr);
    const double sine = Norm(cr), cosine = Dot(ua, ub);
    if (!(sine < sinLimit)) continue;
    if (!mode.wideLimit && !(cosine > 0)) continue;
    if (mode.opposition && Dot(st.a, st.b) > 0) continue;

    // Topocentric: body i must not be more than 30 degrees below the horizon.
    double sineAltitude = 1, altitude = 90;
    if (in.topocentric && in.observer.site) {
      double site[3], dsite[3];
      in.observer.site(root.x, site, dsite);
      const double ns = Norm(site);
      if (ns > 0) {
        sineAltitude = Dot(st.a, site) / (na * ns);
        if (sineAltitude < -0.5) continue;
        altitude = std::asin(std::clamp(sineAltitude, -1.0, 1.0)) * kDegPerRad;
      }
    }

    if (static_cast<size_t>(i) < flags.approached.size()) flags.approached[i] = 1;
    if (!starSearch && static_cast<size_t>(j) < flags.approached.size()) flags.approached[j] = 1;
    ++flags.eventCount;
    ++found;

    AngularFound out;
    AngularEvent& e = out.event;
    e.time = snap.stepEnd - snap.step + snap.step * root.x + kCalendarShift;
    double separation = std::atan2(sine, cosine) * kDegPerRad;
    if (mode.opposition || cosine < 0) separation = 180 - separation;
    e.separation = separation;
    double dua[3], dub[3];
    UnitRate(st.a, st.da, dua);
    UnitRate(st.b, st.db, dub);
    const double rel[3] = {dub[0] - dua[0], dub[1] - dua[1], dub[2] - dua[2]};
    e.angularSpeed =
        snap.step != 0 ? Norm(rel) * kDegPerRad / (std::fabs(snap.step) * kSecondsPerDay) : 0;
    e.pairKey = MakePairKey(i, j);
    for (int k = 0; k < 3; ++k) {
      e.vector1[k] = st.a[k];
      e.vector2[k] = st.b[k];
    }
    e.inaccurate = inaccurate;
    e.altitude = altitude;
    out.x = root.x;
    out.first = i;
    out.second = j;
    out.sineAltitude = sineAltitude;
    if (onEvent) onEvent(out);
  }
  return found;
}

}  // namespace

void BodyStateAt(const StepSnapshot& s, int k, double x, double p[3], double v[3], double* error) {
  const StepEnd& a = s.start;
  const StepEnd& b = s.end;
  HermiteCorrections c[3];
  const bool want = error != nullptr;
  const HermiteValue hx =
      HermiteInterpolate(x, a.x[k], a.vx[k], a.ax[k], b.x[k], b.vx[k], b.ax[k], nullptr, want ? &c[0] : nullptr);
  const HermiteValue hy =
      HermiteInterpolate(x, a.y[k], a.vy[k], a.ay[k], b.y[k], b.vy[k], b.ay[k], nullptr, want ? &c[1] : nullptr);
  const HermiteValue hz =
      HermiteInterpolate(x, a.z[k], a.vz[k], a.az[k], b.z[k], b.vz[k], b.az[k], nullptr, want ? &c[2] : nullptr);
  if (want) *error += InterpolationError(x, c, 3);
  p[0] = hx.value, p[1] = hy.value, p[2] = hz.value;
  v[0] = hx.derivative, v[1] = hy.derivative, v[2] = hz.derivative;
}

void ObserverAt(const StepSnapshot& s, const ObserverTrack& o, double x, double p[3], double v[3],
                double* error) {
  if (o.centre >= 0 && static_cast<size_t>(o.centre) < s.start.x.size()) {
    BodyStateAt(s, o.centre, x, p, v, error);
  } else {
    p[0] = p[1] = p[2] = 0;
    v[0] = v[1] = v[2] = 0;
  }
  if (o.site) {
    double q[3], w[3];
    o.site(x, q, w);
    for (int k = 0; k < 3; ++k) {
      p[k] += q[k];
      v[k] += w[k];
    }
  }
}

int DetectAngularEvents(const SearchSettings& settings, const SearchLimits& limits,
                        const StepSnapshot& snapshot, const CandidateList& candidates,
                        const AngularInputs& inputs, SearchRunFlags& flags,
                        const AngularHandler& onEvent) {
  return Detect(settings, limits, snapshot, candidates, inputs, flags, onEvent, false);
}

int DetectStarEvents(const SearchSettings& settings, const SearchLimits& limits,
                     const StepSnapshot& snapshot, const CandidateList& candidates,
                     const AngularInputs& inputs, SearchRunFlags& flags,
                     const AngularHandler& onEvent) {
  return Detect(settings, limits, snapshot, candidates, inputs, flags, onEvent, true);
}

}  // namespace travo::search
