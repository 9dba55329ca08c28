// Contacts of the Moon's eclipses and occultations seen from the Earth or the site.
#include "core/math_helpers.h"
#include "core/time_origins.h"
#include "search/moon_contacts.h"

#include <algorithm>
#include <cmath>

namespace travo::search {
namespace {

double Angle(const double a[3], const double b[3]) {
  // Neither vector needs unit length, since a common factor in cross and dot product cancels in
  // the arctangent.
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  return std::atan2(Norm(c), Dot(a, b));
}

double GlobalContact(const MoonContactInputs& in, double tt) {
  double n[3] = {0, 0, 0}, a[3] = {0, 0, 0};
  in.position(in.nearBody, tt, n);
  double distance = 0;  // |F - N|, 0 for a star
  if (in.farIsStar) {
    std::copy(in.starDirection, in.starDirection + 3, a);
  } else {
    double f[3] = {0, 0, 0};
    in.position(in.farBody, tt, f);
    for (int k = 0; k < 3; ++k) a[k] = f[k] - n[k];
    distance = Norm(a);
  }
  const double na = Norm(a);
  // Without an axis there is no shadow; the positive value means "no event" to FindMoonContacts.
  if (!(na > 0)) return 1;
  for (int k = 0; k < 3; ++k) a[k] /= na;
  // Positive when the Moon lies on the far body's side of the Earth's centre.
  const double behind = Dot(n, a);
  double offset[3];
  // What remains is the vector from the Earth's centre to the nearest point of the axis, at right
  // angles to a.
  for (int k = 0; k < 3; ++k) offset[k] = n[k] - behind * a[k];
  const double m = Norm(offset);
  // For a Moon of 0.0017374 Gm, a Sun of 0.696 Gm at 149.2 Gm from it and the Earth's centre 0.384
  // Gm behind, the cone's radius is 0.0017374 + 0.384 x 0.6977 / 149.2 = 0.00353 Gm.
  const double cone = in.farIsStar || !(distance > 0)
                          ? in.nearRadius
                          : in.nearRadius + behind * (in.farRadius + in.nearRadius) / distance;
  // The Earth's outline seen along a: semi-major axis R across the
  // projected pole, semi-minor R sqrt(1 - e^2 cos^2 delta) along it.
  const double R = kEarthEquatorialRadius;
  const double sinDec = a[2];
  const double minor2 = R * R * (1 - kEarthEccentricitySquared * (1 - sinDec * sinDec));
  // The z axis less its part along a, hence in the same plane as offset. It vanishes when a points
  // along the Earth's axis; c is then 0 and the outline a circle of radius R.
  double pole[3] = {-sinDec * a[0], -sinDec * a[1], 1 - sinDec * a[2]};
  const double np = Norm(pole);
  const double c = np > 0 && m > 0 ? Dot(offset, pole) / (np * m) : 0;
  // Distance from the centre to the outline's tangent at right angles to the offset: R for c = 0,
  // the semi-minor axis for c = 1 or -1.
  const double extent = std::sqrt(R * R * (1 - c * c) + minor2 * c * c);
  return m - cone - extent;
}

double SiteContact(const MoonContactInputs& in, double tt) {
  double n[3] = {0, 0, 0}, o[3] = {0, 0, 0}, f[3] = {0, 0, 0};
  in.position(in.nearBody, tt, n);
  in.site(tt, o);
  // Both bodies are shifted to the site, but a star's direction is used as it is, since it has no
  // distance to shift.
  for (int k = 0; k < 3; ++k) n[k] -= o[k];
  double far = 0;
  if (in.farIsStar) {
    std::copy(in.starDirection, in.starDirection + 3, f);
  } else {
    in.position(in.farBody, tt, f);
    for (int k = 0; k < 3; ++k) f[k] -= o[k];
    const double df = Norm(f);
    far = df > 0 ? std::asin(std::min(1.0, in.farRadius / df)) : 0;
  }
  const double dn = Norm(n);
  if (!(dn > 0)) return 1;
  const double nearSd = std::asin(std::min(1.0, in.nearRadius / dn));
  // The Moon's distance is positive, so multiplying by it leaves the contact times where they are
  // and gives a length, as GlobalContact does.
  return (Angle(n, f) - nearSd - far) * dn;
}

}  // namespace

double MoonContactFunction(const MoonContactInputs& in, double tt) {
  if (!in.position) return 1;
  // The presence of a site function alone chooses between the two kinds of contact.
  return in.site ? SiteContact(in, tt) : GlobalContact(in, tt);
}

MoonContacts FindMoonContacts(const MoonContactInputs& in, double tt) {
  MoonContacts r;
  if (!in.position) return r;
  auto g = [&](double t) { return MoonContactFunction(in, t); };
  double middle = tt;
  if (!(g(middle) < 0)) {
    // The least value near the event (the least separation is not exactly
    // the deepest point of the contact function).
    middle = GoldenSectionMinimum(g, tt - 0.1, tt + 0.1, 1e-6);
    // Still not negative at its least: the shadow or the occultation misses the Earth or the site,
    // and found stays false.
    if (!(g(middle) < 0)) return r;
  }
  constexpr double kStep = 10.0 / 1440, kReach = 8.0 / 24;
  auto contact = [&](double direction, double* out) {
    double inside = middle, outside = middle;
    bool bracketed = false;
    for (double s = kStep; s <= kReach + 1e-9; s += kStep) {
      outside = middle + direction * s;
      // The inside end always has a negative value, and the bisection below relies on that.
      if (!(g(outside) < 0)) {
        bracketed = true;
        break;
      }
      inside = outside;
    }
    if (!bracketed) return false;
    while (std::fabs(outside - inside) > 1e-7) {
      const double mid = 0.5 * (inside + outside);
      if (g(mid) < 0) inside = mid; else outside = mid;
    }
    *out = 0.5 * (inside + outside);
    return true;
  };
  // Both contacts are needed. When only the last one is missing, first is already filled in, so
  // found must be tested before the times are read.
  if (!contact(-1, &r.first) || !contact(1, &r.last)) return r;
  r.found = true;
  return r;
}

double MoonEventSeconds(const ReportContext& c, const StepSnapshot& snap, const AngularFound& found, bool star,
                        const double starDirection[3], const ObserverTrack& observer, bool lightTime,
                        double lightSpeed) {
  // -1 says this is not an event for this function, while 0 from Seconds() says that it is one but
  // no contacts were found.
  if (c.centreIndex != c.earthIndex || c.moonIndex < 0) return -1;
  const int moon = c.moonIndex;
  // In a star search found.second is a star's number, which may happen to equal the Moon's index,
  // so only found.first is compared then.
  if (found.first != moon && (star || found.second != moon)) return -1;
  const int other = found.first == moon ? found.second : found.first;
  MoonContactInputs in;
  in.position = SnapshotPositions(snap, c.earthIndex, lightTime, lightSpeed);
  in.nearBody = moon;
  in.farBody = other;
  in.farIsStar = star;
  if (star && starDirection) std::copy(starDirection, starDirection + 3, in.starDirection);
  // A body without an entry counts as a point of radius 0.
  auto radius = [&](int b) {
    return c.bodies && b >= 0 && b < static_cast<int>(c.bodies->size()) ? (*c.bodies)[b].radius : 0.0;
  };
  in.nearRadius = radius(moon);
  in.farRadius = star ? 0 : radius(other);
  // The event's time carries the calendar shift; the position functions expect JD2000.
  const double tt = found.event.time - kCalendarShift;
  if (!star) {
    // Only the Moon in front: a body nearer than the Moon (a close asteroid)
    // passing before it is a transit.
    double pm[3], po[3];
    in.position(moon, tt, pm);
    in.position(other, tt, po);
    if (!(Norm(pm) < Norm(po))) return -1;
  }
  if (c.topocentric && observer.site) {
    const StepSnapshot* s = &snap;
    const auto site = observer.site;
    in.site = [s, site](double t, double p[3]) {
      double v[3];
      const double h = s->step;
      // The track takes a fraction of the step, not a time. The velocity it also returns is not
      // needed here.
      site(h != 0 ? (t - (s->stepEnd - h)) / h : 0, p, v);
    };
  }
  return FindMoonContacts(in, tt).Seconds();
}

}  // namespace travo::search
