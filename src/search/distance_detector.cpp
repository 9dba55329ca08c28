#include "search/distance_detector.h"
#include "core/math_helpers.h"
#include "core/time_origins.h"

#include <cmath>

namespace travo::search {

namespace {

constexpr double kKmsToGmPerDay = 0.0864;
constexpr double kDegreesPerRadian = 180.0 / kPiD;

// The six Hermite data of one coordinate of j relative to i over the step.
struct RelativeAxis {
  double p0, v0, a0, p1, v1, a1;
};

inline RelativeAxis Relative(const std::vector<double>& ps, const std::vector<double>& vs,
                             const std::vector<double>& as, const std::vector<double>& pe,
                             const std::vector<double>& ve, const std::vector<double>& ae, int i,
                             int j) {
  // The difference is j minus i, so the vector points from i to j. The indices are not checked
  // here; the detector does that before it builds a state.
  return {ps[j] - ps[i], vs[j] - vs[i], as[j] - as[i], pe[j] - pe[i], ve[j] - ve[i], ae[j] - ae[i]};
}

struct RelativeState {
  RelativeAxis axis[3];
};

inline RelativeState RelativeOf(const StepSnapshot& s, int i, int j) {
  const StepEnd& a = s.start;
  const StepEnd& b = s.end;
  return {{Relative(a.x, a.vx, a.ax, b.x, b.vx, b.ax, i, j),
           Relative(a.y, a.vy, a.ay, b.y, b.vy, b.ay, i, j),
           Relative(a.z, a.vz, a.az, b.z, b.vz, b.az, i, j)}};
}

// Position and per-step velocity at x, accumulating the interpolation error.
inline void StateAt(const RelativeState& rel, double x, double r[3], double v[3], double* error) {
  HermiteCorrections c[3];
  for (int k = 0; k < 3; ++k) {
    const RelativeAxis& a = rel.axis[k];
    const HermiteValue h = HermiteInterpolate(x, a.p0, a.v0, a.a0, a.p1, a.v1, a.a1, nullptr,
                                              error != nullptr ? &c[k] : nullptr);
    r[k] = h.value;
    v[k] = h.derivative;
  }
  if (error != nullptr) *error += InterpolationError(x, c, 3);
}


inline double RadiusOf(const DistanceBodies& b, int k) {
  // A missing or short array counts as radius 0. When both radii are 0 the detector skips its
  // impact tests for the pair.
  if (b.radius == nullptr || static_cast<size_t>(k) >= b.radius->size()) return 0;
  return (*b.radius)[k];
}
inline double MassOf(const DistanceBodies& b, int k) {
  if (b.mass == nullptr || static_cast<size_t>(k) >= b.mass->size()) return 0;
  return (*b.mass)[k];
}
inline bool Hidden(const DistanceBodies& b, int k) {
  return b.hidden != nullptr && static_cast<size_t>(k) < b.hidden->size() && (*b.hidden)[k] != 0;
}

// Marks an impact of body j and calls the handler, once per body j and run.
inline void Impact(SearchRunFlags& flags, const ImpactHandler& onImpact, int i, int j, double upper) {
  if (static_cast<size_t>(j) < flags.impactRecorded.size()) {
    if (flags.impactRecorded[j]) return;
    // The flag is set before the handler runs and belongs to j alone, so a later contact of the
    // same j with another body is not handed on either.
    flags.impactRecorded[j] = 1;
  }
  if (onImpact) onImpact(i, j, upper);
}

inline void Mark(std::vector<char>& v, int k) {
  if (static_cast<size_t>(k) < v.size()) v[k] = 1;
}

}  // namespace

HermiteValue HermiteInterpolate(double x, double p0, double v0, double a0, double p1, double v1,
                                double a1, double* error, HermiteCorrections* corrections) {
  const double dp = p1 - p0;
  const double c2 = 0.5 * a0;
  const double c3 = 10 * dp - 6 * v0 - 4 * v1 - 0.5 * (3 * a0 - a1);
  const double c4 = -15 * dp + 8 * v0 + 7 * v1 + 0.5 * (3 * a0 - 2 * a1);
  const double c5 = 6 * dp - 3 * v0 - 3 * v1 - 0.5 * (a0 - a1);
  HermiteValue h;
  h.value = p0 + x * (v0 + x * (c2 + x * (c3 + x * (c4 + x * c5))));
  h.derivative = v0 + x * (2 * c2 + x * (3 * c3 + x * (4 * c4 + x * 5 * c5)));
  if (error != nullptr || corrections != nullptr) {
    HermiteCorrections c;
    c.fifth = c5;
    c.fourth = 0.5 * a0 - 3 * dp + 2 * v0 + v1;
    if (corrections != nullptr) *corrections = c;
    if (error != nullptr) *error += InterpolationError(x, &c, 1);
  }
  return h;
}

double InterpolationError(double x, const HermiteCorrections* axes, int count) {
  // The quintic differs from the quartic through p0, v0, a0, p1, v1 by
  // c5 x^3 (1 - x)^2 (the quartic's error), and that quartic from the cubic
  // through p0, v0, p1, v1 by k x^2 (1 - x)^2. The corrections of a smooth
  // orbit shrink geometrically, so the next one, the quintic's own error, is
  // about (|c5|^2 / |k|) x^3 (1 - x)^3, the lengths taken over the point's
  // axes (within a factor of 2 of the Swiss Ephemeris for Mercury and the
  // Moon with 2- to 16-day steps). When they do not shrink, the quartic's
  // error itself.
  double c5 = 0, k = 0;
  for (int a = 0; a < count; ++a) {
    c5 += axes[a].fifth * axes[a].fifth;
    k += axes[a].fourth * axes[a].fourth;
  }
  c5 = std::sqrt(c5);
  k = std::sqrt(k);
  const double u = 1 - x;
  return c5 < k ? c5 * (c5 / k) * x * x * x * u * u * u : c5 * x * x * x * u * u;
}

EncounterParameters ComputeEncounter(const double r[3], double d, double speed, const double ri[3],
                                     const double vi[3], const double rj[3], const double vj[3],
                                     double mi, double mj, double m0, double gravitation) {
  EncounterParameters e;
  const double mu = gravitation * (mi + mj);
  // The test is on the sum of the masses, so one massless body still passes; two of them, or a
  // zero distance, leave all parameters at 0.
  if (!(mu > 0) || !(d > 0)) return e;
  const double vInfSquared = (kKmsToGmPerDay * speed) * (kKmsToGmPerDay * speed) - 2 * mu / d;
  // A bound (or parabolic) relative orbit has no asymptotic speed: nothing
  // to report rather than a NaN.
  if (!(vInfSquared > 0)) return e;
  const double vInf = std::sqrt(vInfSquared);
  // Inverse eccentricity of the hyperbola whose closest distance is d. With vInf^2 d = 3 mu it is
  // 1/4, and the full turn 2 asin(1/4) is about 29 degrees; the 7200 holds that factor 2 and the
  // 3600 arc seconds of a degree.
  const double inverseE = mu / (vInfSquared * d + mu);
  e.deflection = 7200 * std::asin(inverseE) * kDegreesPerRadian;

  const bool jLighter = mj <= mi;
  const double* rL = jLighter ? rj : ri;
  const double* vL = jLighter ? vj : vi;
  const double* vH = jLighter ? vi : vj;
  const double sunGM = gravitation * m0;
  // A return from here on keeps the deflection already found and leaves pDa and pDn at 0.
  if (!(sunGM > 0)) return e;
  const double inverseA = 2 / std::sqrt(Dot(rL, rL)) - Dot(vL, vL) / sunGM;
  const double speedH = std::sqrt(Dot(vH, vH));
  // pDa and pDn need a heliocentric ellipse of the lighter body and a moving
  // heavier one.
  if (!(inverseA > 0) || !(speedH > 0)) return e;
  const double cosPhi = Dot(vH, r) / (speedH * d);
  e.pDa = 4 * speedH * vInf * cosPhi / (sunGM * inverseA * (1 + vInfSquared * d / mu));
  const double k = jLighter ? 3556900096.0 : 3556999936.0;
  e.pDn = e.pDa * k * std::pow(inverseA, 1.5);
  return e;
}

int DetectDistanceEvents(const SearchSettings& settings, const SearchLimits& limits,
                         const StepSnapshot& snapshot, const CandidateList& candidates,
                         const DistanceBodies& bodies, SearchRunFlags& flags,
                         const DistanceHandler& onEvent, const ImpactHandler& onImpact) {
  const bool farthest = settings.farthest;
  const double h = snapshot.step;
  const int n = snapshot.bodyCount;
  const size_t slots = snapshot.start.x.size() < snapshot.end.x.size() ? snapshot.start.x.size()
                                                                       : snapshot.end.x.size();
  const bool earthMoonChosen =
      settings.selectedBody == bodies.earthIndex && settings.secondBody == bodies.moonIndex;
  int found = 0;

  for (int c = 0; c < candidates.count; ++c) {
    const int i = candidates.first[c];
    const int j = candidates.second[c];
    if (i < 0 || j < 0 || i == j || i > n || j > n || static_cast<size_t>(i) >= slots ||
        static_cast<size_t>(j) >= slots)
      continue;
    if (Hidden(bodies, i) || Hidden(bodies, j)) continue;
    if (j == bodies.moonIndex && (i == bodies.earthIndex || farthest) && !earthMoonChosen) continue;

    const RelativeState rel = RelativeOf(snapshot, i, j);
    const double r0[3] = {rel.axis[0].p0, rel.axis[1].p0, rel.axis[2].p0};
    const double v0[3] = {rel.axis[0].v0, rel.axis[1].v0, rel.axis[2].v0};
    const double r1[3] = {rel.axis[0].p1, rel.axis[1].p1, rel.axis[2].p1};
    const double v1[3] = {rel.axis[0].v1, rel.axis[1].v1, rel.axis[2].v1};
    const double f0 = Dot(r0, v0);
    const double f1 = Dot(r1, v1);
    const double radii = RadiusOf(bodies, i) + RadiusOf(bodies, j);

    if (radii > 0 && std::sqrt(Dot(r1, r1)) < radii) Impact(flags, onImpact, i, j, 1.0);

    // The bracket is half open: an extremum exactly at the end of a step
    // (f1 = 0) belongs to that step, and the next step, which starts with
    // f0 = 0, does not see it again.
    const bool bracketed = farthest ? (f0 > 0 && f1 <= 0) : (f0 < 0 && f1 >= 0);
    if (!bracketed) continue;

    // Regula falsi on f(x) = r(x) . v(x).
    double lo = 0, hi = 1, fLo = f0, fHi = f1, previous = 2;
    double x = 1, error = 0;
    double r[3] = {r1[0], r1[1], r1[2]};
    double v[3] = {v1[0], v1[1], v1[2]};
    bool converged = false;
    for (int iteration = 0; iteration < kMaxDistanceIterations; ++iteration) {
      error = 0;
      x = lo + (hi - lo) / (1 - fHi / fLo);
      StateAt(rel, x, r, v, &error);
      const double f = Dot(r, v);
      if (std::fabs(x - previous) < 1e-7) {
        converged = true;
        break;
      }
      previous = x;
      if (std::fabs(f) <= 1e-18) {
        converged = true;
        break;
      }
      if (f < 0) {
        lo = x;
        fLo = f;
      } else {
        hi = x;
        fHi = f;
      }
    }
    if (!std::isfinite(x)) continue;
    const bool inaccurate = error > kInaccurateError || !converged;

    const double d = std::sqrt(Dot(r, r));
    const double speed = std::sqrt(Dot(v, v)) / (std::fabs(h) * kKmsToGmPerDay);

    if (radii > 0 && d <= radii) Impact(flags, onImpact, i, j, x);
    if (!(d <= limits.distance)) continue;

    Mark(flags.approached, i);
    Mark(flags.approached, j);
    ++flags.eventCount;
    ++found;

    DistanceEvent event;
    event.time = snapshot.stepEnd - h + h * x + kCalendarShift;
    event.distance = d;
    event.speed = speed;
    event.pairKey = MakePairKey(i, j);
    event.inaccurate = inaccurate;

    // Heliocentric states (relative to body 0) of both bodies at x.
    double vi[3] = {0, 0, 0}, vj[3] = {0, 0, 0};
    if (i != 0) {
      StateAt(RelativeOf(snapshot, 0, i), x, event.helio1, vi, nullptr);
    }
    if (j != 0) {
      StateAt(RelativeOf(snapshot, 0, j), x, event.helio2, vj, nullptr);
    }
    if (i != 0 && j != 0 && !farthest && h != 0) {
      for (int k = 0; k < 3; ++k) {
        vi[k] /= h;  // per step -> Gm/day
        vj[k] /= h;
      }
      const EncounterParameters e =
          ComputeEncounter(r, d, speed, event.helio1, vi, event.helio2, vj, MassOf(bodies, i),
                           MassOf(bodies, j), MassOf(bodies, 0), bodies.gravitation);
      event.deflection = e.deflection;
      event.pDa = e.pDa;
      event.pDn = e.pDn;
    }
    if (onEvent) onEvent(event);
  }
  return found;
}

}  // namespace travo::search
