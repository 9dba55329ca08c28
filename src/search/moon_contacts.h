// First and last contact of an eclipse or occultation by the Moon: the time
// the event can be seen from somewhere on the Earth (geocentric searches) or
// from the observing site (topocentric searches). The tm(s) column of the
// angle reports is last - first for these events.
//
// Frames and units: geocentric positions in Gm in the integration frame (the
// true equator of the frame epoch, so that z is the Earth's axis); times in
// days of TT from J2000 (JD2000).
#pragma once
#include <functional>

#include "search/angular_detector.h"
#include "search/eclipse.h"
#include "search/reports.h"

namespace travo::search {

struct MoonContactInputs {
  // Geocentric position (Gm) of a body at a TT epoch, retarded by its light
  // time when the search uses light time.
  GeocentricPosition position;
  int nearBody = 10;  // the Moon
  int farBody = 0;    // the Sun or a planet (unused for a star)
  bool farIsStar = false;
  double starDirection[3] = {0, 0, 0};  // unit vector, integration frame
  double nearRadius = 0.0017374;        // Gm
  double farRadius = 0;                 // Gm (0 for a star)
  // Topocentric: the site's geocentric position (Gm) at a TT epoch. None:
  // contacts anywhere on the Earth.
  std::function<void(double tt, double p[3])> site;
};

// The contact function at tt, Gm (negative while the event is on):
//  - anywhere on the Earth: with a the unit vector from the Moon N towards
//    the far body F (a star: its direction), L = N.a the distance of the
//    Earth's centre behind the Moon along the axis, m the distance of the
//    Earth's centre from the axis and r = R_n + L (R_f + R_n) / |F - N| the
//    radius of the penumbral cone there (R_n for a star): m - r - h, with h
//    the extent of the Earth ellipsoid (a = 6378.14 km, e^2 = 0.006694378)
//    seen along a, in the direction of the axis' offset (its outline is an
//    ellipse of semi-axes a and a sqrt(1 - e^2 cos^2 delta), delta the
//    declination of a);
//  - from the site: the topocentric separation minus the sum of the
//    topocentric semi-diameters, as an angle times the Moon's distance.
double MoonContactFunction(const MoonContactInputs& inputs, double tt);

struct MoonContacts {
  bool found = false;  // the event is seen (from the Earth or the site)
  double first = 0;    // JD2000 TT of the first and last contact
  double last = 0;
  double Seconds() const { return found ? (last - first) * 86400 : 0; }
};

// The contacts around the event at tt (the least geocentric or topocentric
// separation): when the function is not negative at tt, its least value
// within 2.4 hours is taken as the middle; from there 10-minute steps outwards
// (at most 8 hours) bracket each contact, and bisection sets it to 0.01 s.
MoonContacts FindMoonContacts(const MoonContactInputs& inputs, double tt);

// The wiring of an angular or star event found by the detectors: when the
// observer is the Earth (or a site on it) and one of the pair is the Moon
// nearer than the other (a body, or the star), the seconds from first to
// last contact (FindMoonContacts on the snapshot's positions; the site from
// the observer track in topocentric mode); -1 for every other event (the
// report then keeps the contact duration seen from the observer's centre).
double MoonEventSeconds(const ReportContext& context, const StepSnapshot& snapshot,
                        const AngularFound& found, bool star, const double starDirection[3],
                        const ObserverTrack& observer, bool lightTime, double lightSpeed);

}  // namespace travo::search
