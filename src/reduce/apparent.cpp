// Apparent places and the observer. See apparent.h for units and frames.
#include "reduce/apparent.h"

#include <algorithm>
#include <cmath>

#include "core/math_helpers.h"
#include "frame/sidereal_time.h"

namespace travo::reduce {

// Sizes the arrays for indexes 0 to bodyCapacity + 1 and zeroes them, so after a regrowth they
// hold nothing of the previous reduction. A negative capacity counts as 0 and still gives two
// entries. lastIndex stays -1 until ReduceForDisplay sets it.
void DisplayState::Allocate(int bodyCapacity) {
  const size_t n = static_cast<size_t>(bodyCapacity < 0 ? 0 : bodyCapacity) + 2;
  for (auto* v : {&x, &y, &z, &vx, &vy, &vz, &distance, &radialVelocity}) v->assign(n, 0.0);
  for (auto* v : {&wx, &wy, &wz, &wvx, &wvy, &wvz, &wax, &way, &waz}) v->assign(n, 0.0L);
  centreOf.assign(n, 0);
  lastIndex = -1;
}

// The sign test is y < 0, so a zero y counts as positive: (0, -1) gives pi, and (0, 0) gives pi/2
// without a division. For y = 1, x = -1 the arctangent is -pi/4, and adding pi moves it to 3 pi/4,
// in the right quadrant.
Real TableAtan2(Real y, Real x) {
  const Real s = y < 0 ? -1 : 1;
  if (x == 0) return s * kHalfPi;
  Real a = atanl(y / x);
  if (x < 0) a += s * kPi;
  return a;
}

double DeltaTDays(DaysJ2000Tt epoch, const timescale::DeltaTSettings& deltaT) {
  return timescale::DeltaT(epoch, deltaT);
}

void ObserverState(const SessionState& state, const EphemerisOptions& options,
                   const frame::EpochFrame& frame, bool searchRunning, double ut, double height,
                   ObserverGlobals& o, double deltaT) {
  // Cleared before the early return, so that ReduceForDisplay can use the offset and velocity
  // unconditionally: with no surface observer they are simply zero.
  o = ObserverGlobals{};
  if (!options.topocentric || !options.geocentric) return;
  const Real s = searchRunning ? 1 : (options.nutation ? 1 : 0);
  const Real theta = s * frame.eqEquinoxes + frame::SiderealTime(ut, state.siteLongitude, deltaT);
  o.localSiderealTime = theta;
  const Real phi = state.siteLatitude;
  const Real a = state.earthRadius, e2 = state.earthEccentricitySquared;
  const Real sinPhi = sinl(phi), cosPhi = cosl(phi);
  // n is the ellipsoid's radius of curvature in the prime vertical. At the equator n = a; at the
  // pole (1 - e2) n becomes a sqrt(1 - e2), the polar radius, which is why the z component below
  // carries the extra factor.
  const Real c = 1 / sqrtl(1 - e2 * sinPhi * sinPhi);
  const Real n = a * c;
  const Real h = height;
  const Real cosT = cosl(theta), sinT = sinl(theta);
  o.offset[0] = (n + h) * cosPhi * cosT;
  o.offset[1] = (n + h) * cosPhi * sinT;
  o.offset[2] = ((1 - e2) * n + h) * sinPhi;
  o.siteVector[0] = a * cosPhi * cosT;
  o.siteVector[1] = a * cosPhi * sinT;
  o.siteVector[2] = a * sinPhi;
  const Real step = state.stepSize;
  const Real dir = state.direction;
  // Rotation about the z axis gives a velocity of rate times (-y, x, 0); direction and step turn
  // it into the internal unit. The acceleration points back to the axis and takes the step
  // squared, where the direction would enter twice and cancel.
  o.velocity[0] = -o.offset[1] * dir * kEarthRotationRate * step;
  o.velocity[1] = o.offset[0] * dir * kEarthRotationRate * step;
  o.velocity[2] = 0;
  o.acceleration[0] = -o.offset[0] * kEarthRotationRateSquared * step * step;
  o.acceleration[1] = -o.offset[1] * kEarthRotationRateSquared * step * step;
  o.acceleration[2] = 0;
}

int CentreBody(const SessionState& state, const BodySet& b, const EphemerisOptions& o) {
  // A centre outside the set (left over from a larger one) falls back to the
  // Earth or the Sun rather than reading past the arrays.
  if (o.planetocentric && state.centreIndex >= 0 && state.centreIndex <= b.bodyCount + 1)
    return state.centreIndex;
  return o.geocentric ? b.earthIndex : 0;
}

int CentreOf(int body, int centre, const SessionState& state, const BodySet& b) {
  return HeldGeocentric(body, b, state.satelliteMode != kOff) ? b.earthIndex : centre;
}

void ApparentPlaces(int last, const std::vector<int>& centreOf, int centre, bool lightTime,
                    bool aberration, Real lightSpeed, Real stepSize, int direction,
                    const ObserverGlobals& obs, const std::vector<Real>& px,
                    const std::vector<Real>& py, const std::vector<Real>& pz,
                    const std::vector<Real>& vx, const std::vector<Real>& vy,
                    const std::vector<Real>& vz, const std::vector<Real>& ax,
                    const std::vector<Real>& ay, const std::vector<Real>& az, DisplayState& d) {
  // L switches the whole correction, while k decides whose motion it uses: the body's own (0), or
  // the body's relative to its centre and the observer (1). k therefore matters only when L is 1.
  const Real L = lightTime ? 1 : 0;
  const Real k = aberration ? 1 : 0;
  const Real s = direction / stepSize;  // internal velocity -> Gm/day
  const std::vector<Real>* P[3] = {&px, &py, &pz};
  const std::vector<Real>* V[3] = {&vx, &vy, &vz};
  const std::vector<Real>* A[3] = {&ax, &ay, &az};
  std::vector<double>* OP[3] = {&d.x, &d.y, &d.z};
  std::vector<double>* OV[3] = {&d.vx, &d.vy, &d.vz};
  for (int i = 0; i <= last; ++i) {
    const int c = centreOf[i];
    // A body that serves as a centre gets no correction for its own motion; its state is only
    // narrowed to double.
    if (i == c || i == centre) {
      for (int j = 0; j < 3; ++j) {
        (*OP[j])[i] = static_cast<double>((*P[j])[i]);
        (*OV[j])[i] = static_cast<double>((*V[j])[i]);
      }
      continue;
    }
    // Needs the distance and its rate already filled in for this epoch. The geometric distance is
    // used once, without iteration: 149.6 Gm at about 25902 Gm/day is 0.00578 days, so a body
    // moving at 2 Gm/day is set back by about 0.0116 Gm.
    const Real tau = d.distance[i] / lightSpeed;                 // days
    const Real tauRate = d.radialVelocity[i] * s / lightSpeed;   // dimensionless
    for (int j = 0; j < 3; ++j) {
      // Read from the uncorrected input arrays, never from d, so the order of the bodies does not
      // matter even though a centre is itself one of them. The velocity written below is the time
      // derivative of the corrected position, hence one term with relA and one with tauRate.
      const Real relV = (*V[j])[i] - k * ((*V[j])[c] + obs.velocity[j]);
      const Real relA = (*A[j])[i] - k * ((*A[j])[c] + obs.acceleration[j]);
      (*OP[j])[i] = static_cast<double>((*P[j])[i] - L * relV * s * tau);
      (*OV[j])[i] = static_cast<double>((*V[j])[i] - L * (relA * s * tau + relV * tauRate));
    }
  }
}

namespace {

// An index past the end reads as 0, so a body set whose arrays stop short of the pseudo-body, or
// that has no accelerations yet, acts as if those values were zero. A negative index is not
// caught.
Real At(const std::vector<Real>& v, int i) {
  return i < static_cast<int>(v.size()) ? v[i] : 0.0L;
}

}  // namespace

void ReduceForDisplay(ReductionContext& ctx) {
  const SessionState& st = ctx.state;
  const BodySet& b = ctx.bodies;
  const EphemerisOptions& o = ctx.options;
  DisplayState& d = ctx.display;
  const int n = b.bodyCount;
  const int last = n + 1;
  // The arrays only grow. After a change to a smaller set the entries beyond lastIndex are stale,
  // so readers must stop at lastIndex rather than at the vector size.
  if (static_cast<int>(d.x.size()) < last + 1) d.Allocate(last - 1);
  d.lastIndex = last;

  struct {
    std::vector<Real>&px, &py, &pz, &vx, &vy, &vz, &ax, &ay, &az;
    std::vector<int>& centreOf;
  } w{d.wx, d.wy, d.wz, d.wvx, d.wvy, d.wvz, d.wax, d.way, d.waz, d.centreOf};

  // 1-2. Centres; absolute states (the body set itself is never modified).
  const int nc = CentreBody(st, b, o);
  for (int i = 0; i <= last; ++i) {
    // The pseudo-body N+1 takes the output centre directly; the geocentric test is made for real
    // bodies only.
    w.centreOf[i] = i <= n ? CentreOf(i, nc, st, b) : nc;
    w.px[i] = At(b.x, i);
    w.py[i] = At(b.y, i);
    w.pz[i] = At(b.z, i);
    w.vx[i] = At(b.vx, i);
    w.vy[i] = At(b.vy, i);
    w.vz[i] = At(b.vz, i);
    w.ax[i] = At(b.ax, i);
    w.ay[i] = At(b.ay, i);
    w.az[i] = At(b.az, i);
    // These bodies are stored relative to the Earth, so the Earth's state is added to make them
    // absolute. It is read from b, not from the work arrays, so it makes no difference whether the
    // Earth's index comes before or after i. CentreOf applies the same test; the two must stay in
    // agreement.
    if (i <= n && HeldGeocentric(i, b, st.satelliteMode != kOff)) {
      const int e = b.earthIndex;
      w.px[i] += b.x[e];
      w.py[i] += b.y[e];
      w.pz[i] += b.z[e];
      w.vx[i] += b.vx[e];
      w.vy[i] += b.vy[e];
      w.vz[i] += b.vz[e];
      w.ax[i] += At(b.ax, e);
      w.ay[i] += At(b.ay, e);
      w.az[i] += At(b.az, e);
    }
  }

  // 3. Observer at UT.
  const double deltaT = DeltaTDays(st.epoch, ctx.deltaT);
  // The epoch runs in TT, but the Earth's rotation follows UT, so Delta-T is taken off before the
  // sidereal time is computed.
  const double ut = st.epoch - deltaT;
  ObserverState(st, o, ctx.frame, ctx.searchRunning, ut, st.siteHeight, ctx.observer, deltaT);
  const ObserverGlobals& obs = ctx.observer;

  // 4. Geometric distances from the observer (or the body's centre).
  for (int i = 0; i <= last; ++i) {
    // The observer's offset is subtracted for every body, so a topocentric Earth lies at the
    // length of that offset and not at 0. The rate is the relative velocity projected on the line
    // of sight.
    const int c = w.centreOf[i];
    const Real dx = w.px[i] - w.px[c] - obs.offset[0];
    const Real dy = w.py[i] - w.py[c] - obs.offset[1];
    const Real dz = w.pz[i] - w.pz[c] - obs.offset[2];
    const Real dvx = w.vx[i] - w.vx[c] - obs.velocity[0];
    const Real dvy = w.vy[i] - w.vy[c] - obs.velocity[1];
    const Real dvz = w.vz[i] - w.vz[c] - obs.velocity[2];
    const Real r = sqrtl(dx * dx + dy * dy + dz * dz);
    d.distance[i] = static_cast<double>(r);
    // A body at its own centre has no direction: its distance rate is 0.
    d.radialVelocity[i] = r > 0 ? static_cast<double>((dx * dvx + dy * dvy + dz * dvz) / r) : 0.0;
  }

  // 5. Light-time and aberration.
  if (!o.aberration && !o.lightTime) {
    for (int i = 0; i <= last; ++i) {
      d.x[i] = static_cast<double>(w.px[i]);
      d.y[i] = static_cast<double>(w.py[i]);
      d.z[i] = static_cast<double>(w.pz[i]);
      d.vx[i] = static_cast<double>(w.vx[i]);
      d.vy[i] = static_cast<double>(w.vy[i]);
      d.vz[i] = static_cast<double>(w.vz[i]);
    }
  } else {
    ApparentPlaces(last, w.centreOf, nc, o.lightTime, o.aberration, st.lightSpeed, st.stepSize,
                   st.direction, obs, w.px, w.py, w.pz, w.vx, w.vy, w.vz, w.ax, w.ay, w.az, d);
  }

  // 6. Observer velocity for the aberration of the stars, Gm/day.
  const Real s = st.direction / st.stepSize;
  // Absolute velocity of the centre plus the observer's own, taken from the work arrays because d
  // may already hold corrected values. The factor s turns it into Gm/day, as the division by the
  // light speed below requires.
  double ov[3] = {static_cast<double>((obs.velocity[0] + w.vx[nc]) * s),
                  static_cast<double>((obs.velocity[1] + w.vy[nc]) * s),
                  static_cast<double>((obs.velocity[2] + w.vz[nc]) * s)};

  // 8. The Earth's entry stands at the observer.
  if (o.geocentric) {
    // Done after the light-time step, which would overwrite it, and before the rotation, because
    // the offset is still in the integration frame.
    const int e = b.earthIndex;
    d.x[e] += static_cast<double>(obs.offset[0]);
    d.y[e] += static_cast<double>(obs.offset[1]);
    d.z[e] += static_cast<double>(obs.offset[2]);
    d.vx[e] += static_cast<double>(obs.velocity[0]);
    d.vy[e] += static_cast<double>(obs.velocity[1]);
    d.vz[e] += static_cast<double>(obs.velocity[2]);
  }

  // 9. To the J2000 equator.
  frame::RotateToJ2000(ctx.frame, last, d.x, d.y, d.z);
  frame::RotateToJ2000(ctx.frame, last, d.vx, d.vy, d.vz);
  // A last index of 0 rotates one vector, with each component passed as an array of one element.
  frame::RotateToJ2000(ctx.frame, 0, &ov[0], &ov[1], &ov[2]);
  for (int j = 0; j < 3; ++j) d.observerVelocity[j] = ov[j];

  // 10. Annual (and diurnal) aberration of the stars.
  StarVectors* stars = ctx.stars;
  // The star vectors are J2000, so this must wait until ov has been rotated. Adding v/c and
  // normalising again tilts the direction towards the motion: 2.57 Gm/day over 25902 Gm/day is
  // about 0.0001 radian, or 20 arc seconds. The vectors change in place, so each call needs
  // freshly computed ones.
  if (stars && stars->count > 0 && o.aberration) {
    const double c = static_cast<double>(st.lightSpeed);
    for (int k = 0; k < stars->count; ++k) {
      const int i = stars->selected[k];
      const double x = stars->x[i] + ov[0] / c, y = stars->y[i] + ov[1] / c,
                   z = stars->z[i] + ov[2] / c;
      const double len = std::sqrt(x * x + y * y + z * z);
      stars->x[i] = x / len;
      stars->y[i] = y / len;
      stars->z[i] = z / len;
    }
  }

  // 11. To the display frame, then back to the integration frame.
  if (o.ecliptic || o.precession) {
    // A reference of 0 is J2000 itself, used when only the ecliptic is asked for. With precession
    // on, a refEquinoxYear of 0 selects the equinox of the current epoch.
    double ref = 0;
    if (o.precession) ref = o.refEquinoxYear == 0 ? st.epoch : o.refEquinoxJD;
    // UpdateEpochRotation overwrites ctx.frame, which the caller still needs as the integration
    // frame, so a copy is kept and put back at the end.
    const frame::EpochFrame integration = ctx.frame;
    const frame::NutationModel nutation =
        o.nutation ? frame::NutationModel::kFullSeries : frame::NutationModel::kMean;
    frame::UpdateEpochRotation(ref, nutation, ctx.precession, ctx.frame);
    const frame::DatePlane plane = frame::DatePlaneOf(o.ecliptic);
    frame::RotateToDate(ctx.frame, 0, last, d.x, d.y, d.z, plane);
    frame::RotateToDate(ctx.frame, 0, last, d.vx, d.vy, d.vz, plane);
    if (stars && stars->count > 0)
      frame::RotateStarsToDate(ctx.frame, stars->x, stars->y, stars->z, stars->selected,
                               stars->count, plane);
    ctx.frame = integration;
  }
}

// Reduces the hour angle to (-pi, pi], then solves the spherical triangle. On the meridian with
// dec = 0 and lat = 45 degrees, the azimuth is 0 (south) and the altitude 45 degrees; an hour
// angle of 90 degrees gives azimuth pi/2, west.
void HorizontalCoordinates(Real ra, Real dec, Real lst, Real lat, Real& azimuth, Real& altitude) {
  Real h = lst - ra;
  while (h > kPi) h -= kTwoPi;
  while (h <= -kPi) h += kTwoPi;
  const Real sd = sinl(dec), cd = cosl(dec), sp = sinl(lat), cp = cosl(lat), ch = cosl(h);
  Real sinAlt = sd * sp + cd * cp * ch;
  // Rounding can push the sine just past 1, which would make the square root below NaN.
  if (sinAlt > 1) sinAlt = 1;
  if (sinAlt < -1) sinAlt = -1;
  const Real cosAlt = sqrtl(1 - sinAlt * sinAlt);
  if (cosAlt == 0) {
    // At the zenith or nadir the azimuth is undefined: 0 (south).
    azimuth = 0;
    altitude = sinAlt < 0 ? -kHalfPi : kHalfPi;
    return;
  }
  // cosAlt is positive here, so dividing both arguments by it leaves the quadrant unchanged.
  azimuth = TableAtan2(cd * sinl(h) / cosAlt, -(sd * cp - cd * sp * ch) / cosAlt);
  altitude = atanl(sinAlt / cosAlt);
}

}  // namespace travo::reduce
