// Impacts found by the spatial detector: the instant, the place on the
// body and the report line.
#include "search/eclipse.h"
#include "core/time_origins.h"

#include <algorithm>
#include <filesystem>
#include <array>
#include <cctype>
#include <cmath>

#include "core/text.h"
#include "core/math_helpers.h"
#include "catalog/stars.h"
#include "core/errors.h"
#include "core/format_mask.h"
#include "platform/system.h"
#include "frame/geodesy.h"
#include "frame/sidereal_time.h"
#include "reduce/apparent.h"
#include "search/distance_detector.h"
#include "timescale/calendar.h"
#include "search/pair_geometry.h"

namespace travo::search {

using namespace pair_geometry;

// ---------------------------------------------------------------- impacts

bool FindImpact(const StepSnapshot& s, int i, int j, double upper, const ImpactInputs& in,
                ImpactEvent* event, double* fraction) {
  if (!InSnapshot(s, i) || !InSnapshot(s, j) || !(upper > 0) || !std::isfinite(upper)) return false;
  const double ri = in.radius && i < static_cast<int>(in.radius->size()) ? (*in.radius)[i] : 0;
  const double rj = in.radius && j < static_cast<int>(in.radius->size()) ? (*in.radius)[j] : 0;
  // Index i alone is tested, so the place, the ground speed and the azimuth need the Earth as the
  // first of the pair.
  const bool earth = i == in.earthIndex;

  auto relative = [&](double x, double r[3], double v[3]) {
    double pi[3], vi[3], pj[3], vj[3];
    StateAt(s, i, x, pi, vi, nullptr);
    StateAt(s, j, x, pj, vj, nullptr);
    for (int k = 0; k < 3; ++k) {
      r[k] = pj[k] - pi[k];
      v[k] = vj[k] - vi[k];
    }
  };
  // Bisection for |r| = target on [0, upper].
  auto contact = [&](double target, double* xOut) {
    double r[3], v[3];
    // The bodies must already touch at upper, or there is no contact to report. From then on hi
    // stays at an instant of touching; lo starts at 0 untested, so a pair touching from the start
    // closes in on x = 0.
    relative(upper, r, v);
    if (!Finite3(r) || Norm(r) > target) return false;
    double lo = 0, hi = upper, previous = 20, x = upper;
    for (int n = 0; n < 200; ++n) {
      x = 0.5 * (lo + hi);
      relative(x, r, v);
      const double g = target - Norm(r);
      // previous starts far outside the step fractions, so the first pass cannot end the loop
      // here. From upper = 1 it takes about 27 halvings; in a step of one day 1e-8 is under a
      // millisecond.
      if (std::fabs(x - previous) < 1e-8) break;
      previous = x;
      if (std::fabs(g) <= 1e-13) break;
      if (g > 0) hi = x; else lo = x;
    }
    *xOut = x;
    return true;
  };

  double x = 0;
  if (!contact(ri + rj, &x)) return false;
  double r[3], v[3];
  relative(x, r, v);
  double u[3] = {r[0], r[1], r[2]};
  if (!Normalize(u)) return false;
  if (earth) {
    // Again on the ellipsoid, with the radius at the latitude of the last
    // contact, until that latitude settles (a grazing arrival moves the
    // contact far from the first one on the sphere).
    for (int pass = 0; pass < 6; ++pass) {
      const double phi = std::asin(std::clamp(u[2], -1.0, 1.0));
      double x2 = 0;
      // The radius at this latitude can be smaller than the one used before, so a body inside the
      // first sphere at upper may not reach it yet; the last contact found is then kept.
      if (!contact(frame::EarthRadiusAt(phi) + rj, &x2)) break;
      x = x2;
      relative(x, r, v);
      const double before = u[2];
      u[0] = r[0], u[1] = r[1], u[2] = r[2];
      Normalize(u);
      if (std::fabs(u[2] - before) < 1e-12) break;
    }
  }
  const double h = s.step;
  const double tt = s.stepEnd - h + h * x;
  const double d = Norm(r);

  ImpactEvent e;
  e.time = tt + kCalendarShift;
  e.distance = d;
  e.pairKey = MakePairKey(i, j);
  // True velocity (Gm/day) of j relative to i; on the Earth relative to the
  // rotating ground beneath it.
  double w[3];
  // The rates from StateAt are per step, so dividing by the step makes them per day; a step of 0
  // gives no speed and no radiant.
  for (int k = 0; k < 3; ++k) w[k] = h != 0 ? v[k] / h : 0;
  double up[3] = {u[0], u[1], u[2]};
  double north[3] = {0, 0, 1}, east[3] = {0, 0, 0};
  if (earth) {
    const double groundRadius = d - rj;
    // The ground moves as the rotation crossed with the position, (-y, x, 0) times the rate. For
    // an impact at the equator this takes about 0.465 km/s off the eastward speed.
    w[0] -= -kEarthRotation * groundRadius * u[1];
    w[1] -= kEarthRotation * groundRadius * u[0];
    const double deltaT = DeltaTAt(in.deltaTDays, tt);
    const double ut = tt - deltaT;
    const double gast = frame::GreenwichApparentSiderealTime(ut, in.equationOfEquinoxes, deltaT);
    frame::GeodeticFromGeocentric(u, gast, &e.longitude, &e.latitude);
    const double phi = e.latitude / kDeg, lam = std::atan2(u[1], u[0]);
    // From here up is the geodetic vertical instead of the line of centres, so altitude and
    // azimuth refer to the horizon of the ellipsoid.
    up[0] = std::cos(phi) * std::cos(lam), up[1] = std::cos(phi) * std::sin(lam), up[2] = std::sin(phi);
    north[0] = -std::sin(phi) * std::cos(lam), north[1] = -std::sin(phi) * std::sin(lam);
    north[2] = std::cos(phi);
    east[0] = -std::sin(lam), east[1] = std::cos(lam), east[2] = 0;
  }
  const double speed = Norm(w);
  // 1 km/s is 0.0864 Gm/day, so 0.864 Gm/day gives 10.
  e.speed = speed / 0.0864;
  if (speed > 0) {
    // The radiant: where the body comes from.
    const double from[3] = {-w[0] / speed, -w[1] / speed, -w[2] / speed};
    e.altitude = std::asin(std::clamp(Dot(from, up), -1.0, 1.0)) * kDeg;
    if (earth) e.azimuth = Reduce360(std::atan2(Dot(from, east), Dot(from, north)) * kDeg);
  }
  // Both outputs may be null, and neither is touched when no contact is found.
  if (event) *event = e;
  if (fraction) *fraction = x;
  return true;
}

bool RunImpactSearch(const ReportContext& c, const StepSnapshot& s, int i, int j, double upper,
                     const ImpactInputs& in) {
  ImpactEvent e;
  if (!FindImpact(s, i, j, upper, in, &e)) return false;
  return WriteImpact(c, e);
}

}  // namespace travo::search
