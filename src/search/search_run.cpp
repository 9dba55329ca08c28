#include "search/search_run.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/errors.h"
#include "frame/ecliptic_rotation.h"
#include "core/math_helpers.h"
#include "core/time_origins.h"
#include "engine/engine.h"
#include "reduce/apparent.h"
#include "reduce/ephemeris_tables.h"
#include "search/angular_detector.h"
#include "search/distance_detector.h"
#include "search/extremes_detector.h"
#include "search/lunar_eclipse.h"
#include "search/moon_contacts.h"
#include "search/snapshot.h"
#include "platform/window.h"

namespace travo::search {

namespace {

constexpr double kArcsecToRad = kPiD / 648000;

double FrameObliquity(const frame::EpochFrame& f) {
  return std::atan2(static_cast<double>(f.sinEps), static_cast<double>(f.cosEps));
}

// The obliquity of J2000 (radians).
double ObliquityJ2000(const SearchRunContext& c) {
  return static_cast<double>(c.state.obliquityJ2000) * kArcsecToRad;
}

double DeltaTDays(const SearchRunContext& c, double tt) { return reduce::DeltaTDays(tt, c.deltaT); }

// Integration frame -> J2000 equator for one vector.
void ToJ2000(const frame::EpochFrame& f, double v[3]) {
  double x = v[0], y = v[1], z = v[2];
  frame::RotateToJ2000(f, 0, &x, &y, &z);
  v[0] = x, v[1] = y, v[2] = z;
}

void IntoEcliptic(double v[3], double eps) {
  frame::EquatorToEcliptic(std::cos(eps), std::sin(eps), v[1], v[2]);
}
void FromEcliptic(double v[3], double eps) { IntoEcliptic(v, -eps); }

// The epoch of the equator and equinox the pair-search reports are referred
// to with precession on: the fixed reference epoch of key R when a year is
// set, else the event's own date. The custom direction is given in the
// toggles' frame of date whatever the year.
DaysJ2000Tt ReportEquinoxEpoch(const SearchRunContext& c, DaysJ2000Tt epoch) {
  const reduce::EphemerisOptions& o = c.ephemeris;
  if (o.refEquinoxYear == 0 || c.settings.customDirection) return epoch;
  return o.refEquinoxJD;
}

// The true equator and equinox of the event's date (the integration frame
// is that of the last frame update, up to a refresh interval away, with the
// single-term nutation); with the nutation toggle off the mean equator of
// date. epoch may also be a fixed reference epoch. ToDateFrame refers an
// integration-frame vector to it.
frame::EpochFrame EventDateFrame(const SearchRunContext& c, DaysJ2000Tt epoch) {
  frame::EpochFrame date = c.frame;
  const bool nutation = c.ephemeris.nutation;
  frame::UpdateEpochRotation(epoch, nutation ? frame::NutationModel::kFullSeries : frame::NutationModel::kMean,
                             c.precession, date);
  return date;
}
void ToDateFrame(const SearchRunContext& c, const frame::EpochFrame& date, double v[3]) {
  ToJ2000(c.frame, v);
  double x = v[0], y = v[1], z = v[2];
  frame::RotateToDate(date, 0, 0, &x, &y, &z, frame::DatePlane::kEquator);
  v[0] = x, v[1] = y, v[2] = z;
}

// The rotation from the integration frame to the frame a step's coordinates
// are asked in: the equator of the step's date (true with the nutation
// toggle on), or J2000; and that frame's obliquity.
FrameRotation StepRotation(const SearchRunContext& c, DaysJ2000Tt epoch, bool ofDate, double* obliquity) {
  FrameRotation r;
  r.active = true;
  const frame::EpochFrame date = ofDate ? EventDateFrame(c, epoch) : c.frame;
  for (int k = 0; k < 3; ++k) {
    double v[3] = {0, 0, 0};
    v[k] = 1;
    if (ofDate) {
      ToDateFrame(c, date, v);
    } else {
      ToJ2000(c.frame, v);
    }
    for (int i = 0; i < 3; ++i) r.m[i][k] = v[i];
  }
  *obliquity = ofDate ? FrameObliquity(date) : ObliquityJ2000(c);
  return r;
}

// Whether the run must use 1-day steps (searches involving the Moon).
bool MoonSearchStep(const SearchRunContext& c) {
  const SearchSettings& s = c.settings;
  const int moon = c.bodies.moonIndex;
  if (moon < 1 || moon > c.bodies.bodyCount) return false;
  const bool moonChosen = s.selectedBody == moon || s.secondBody == moon;
  if (s.distanceLimit != 0) return moonChosen;
  if (s.angleLimit != 0 || s.starAngleLimit != 0)
    return moonChosen || (s.moonMode && c.state.stepSize > 1);
  return false;
}

// The names, numbers and radii the reports give, with the pseudo-body at the
// origin of the integration frame (the barycentre) when it takes part.
void FillIdentities(SearchRun& r) {
  const BodySet& b = r.context.bodies;
  r.identities = BodyIdentitiesFromSet(b);
  if (r.context.settings.originBody) {
    const size_t origin = static_cast<size_t>(b.bodyCount) + 1;
    if (r.identities.size() <= origin) r.identities.resize(origin + 1);
    r.identities[origin].name = "Baryc";
    r.identities[origin].catalogueNumber = -static_cast<double>(origin);
    r.identities[origin].radius = 0;
  }
}

void FillReportContext(SearchRun& r) {
  const SearchRunContext& x = r.context;
  const SessionState& st = x.state;
  const reduce::EphemerisOptions& o = x.ephemeris;
  const BodySet& b = x.bodies;
  ReportContext& c = r.report;
  FillIdentities(r);
  c.dir = "";
  c.settings = &x.settings;
  c.bodies = &r.identities;
  c.stars = &x.stars;
  c.bodyCount = b.bodyCount;
  c.earthIndex = b.earthIndex;
  c.moonIndex = b.moonIndex;
  c.centreIndex = reduce::CentreBody(st, b, o);
  c.topocentric = reduce::TopocentricPlaces(o);
  c.ecliptic = o.ecliptic;
  c.localTime = o.horizontal;
  c.lightTime = o.lightTime;
  c.aberration = o.aberration;
  c.nutation = o.nutation;
  c.precession = o.precession;
  c.refEquinoxYear = o.refEquinoxYear;
  c.adaptiveStep = st.adaptiveStep;
  c.obliquity = c.precession ? FrameObliquity(x.frame) : ObliquityJ2000(x);
  c.AU = static_cast<double>(st.AU);
  c.siteLatitude = st.siteLatitude;
  c.siteLongitude = st.siteLongitude;
  c.siteName = st.siteName;
  const frame::EpochFrame* f = &x.frame;
  c.referToEquinox = [f](double v[3], double) { ToJ2000(*f, v); };
  c.console = x.console;
}

// The star directions of the run: proper motion to the epoch, J2000; slot 0
// the custom direction (given in the ecliptic when the ecliptic toggle is on).
void PrepareRunStars(SearchRun& r) {
  const catalog::StarCatalogue& cat = r.context.stars;
  const int count = std::max(0, std::min<int>(cat.count, static_cast<int>(cat.x.size()) - 1));
  const size_t n = static_cast<size_t>(count) + 1;
  for (auto* v : {&r.starX0, &r.starY0, &r.starZ0}) v->assign(n, 0.0);
  const double years = r.context.state.epoch / 365.25;
  for (int k = 1; k <= count; ++k) {
    double u[3];
    catalog::StarDirectionAt(cat, k, years, u);
    r.starX0[k] = u[0], r.starY0[k] = u[1], r.starZ0[k] = u[2];
  }
  if (!cat.x.empty()) {
    double x = cat.x[0], y = cat.y[0], z = cat.z[0];
    if (r.context.ephemeris.ecliptic) {
      const double eps = ObliquityJ2000(r.context);
      frame::EclipticToEquator(std::cos(eps), std::sin(eps), y, z);
    }
    r.starX0[0] = x, r.starY0[0] = y, r.starZ0[0] = z;
  }
}

void RotateRunStars(SearchRun& r) {
  r.starX = r.starX0;
  r.starY = r.starY0;
  r.starZ = r.starZ0;
  if (r.starX.empty()) return;
  frame::RotateToDate(r.context.frame, 0, static_cast<int>(r.starX.size()) - 1, r.starX.data(),
                      r.starY.data(), r.starZ.data(), frame::DatePlane::kEquator);
  r.prefilter.starOrder.clear();  // sorted again for the new frame
}

// The custom direction (slot 0 of the catalogue, typed as longitude and
// latitude or right ascension and declination in the frame of the toggles)
// in the integration frame at epoch: of that date (the true equator with
// nutation on; the ecliptic of date with the date's obliquity) when the
// precession toggle is on, else of J2000.
void CustomDirectionAt(const SearchRunContext& c, DaysJ2000Tt epoch, double out[3]) {
  const catalog::StarCatalogue& cat = c.stars;
  double v[3] = {cat.x[0], cat.y[0], cat.z[0]};
  const bool ecliptic = c.ephemeris.ecliptic;
  if (c.ephemeris.precession) {
    const frame::EpochFrame date = EventDateFrame(c, epoch);
    if (ecliptic) FromEcliptic(v, FrameObliquity(date));
    ToJ2000(date, v);  // of date -> J2000
  } else if (ecliptic) {
    FromEcliptic(v, ObliquityJ2000(c));
  }
  double x = v[0], y = v[1], z = v[2];
  frame::RotateToDate(c.frame, 0, 0, &x, &y, &z, frame::DatePlane::kEquator);  // J2000 -> integration frame
  out[0] = x, out[1] = y, out[2] = z;
}

ObserverTrack MakeObserver(const SearchRunContext& c, const StepSnapshot& snap) {
  ObserverTrack t;
  t.centre = reduce::CentreBody(c.state, c.bodies, c.ephemeris);
  if (!reduce::TopocentricPlaces(c.ephemeris) || t.centre != c.bodies.earthIndex) return t;
  const double tEnd = snap.stepEnd, h = snap.step;
  const double deltaT = DeltaTDays(c, tEnd);
  const SearchRunContext* x = &c;
  t.site = [x, tEnd, h, deltaT](double f, double p[3], double v[3]) {
    reduce::ObserverGlobals g;
    const double ut = tEnd - h + h * f - deltaT;
    reduce::ObserverState(x->state, x->ephemeris, x->frame, true, ut, x->state.siteHeight, g,
                          deltaT);
    for (int k = 0; k < 3; ++k) p[k] = static_cast<double>(g.offset[k]);
    const double w = static_cast<double>(reduce::kEarthRotationRate) * h;
    v[0] = -p[1] * w;
    v[1] = p[0] * w;
    v[2] = 0;
  };
  return t;
}

// Magnitude and elongation of a body seen from the observer at x.
reduce::MagnitudePhase PhaseOf(const SearchRunContext& c, const StepSnapshot& snap, int body,
                               const double rel[3], const double observer[3], double x) {
  double sun[3], dummy[3];
  BodyStateAt(snap, 0, x, sun, dummy, nullptr);
  const double pos[3] = {observer[0] + rel[0], observer[1] + rel[1], observer[2] + rel[2]};
  const Real zero[3] = {0, 0, 0};
  const BodySet& b = c.bodies;
  const double h = static_cast<size_t>(body) < b.magnitudeParameter.size() ? b.magnitudeParameter[body] : 0;
  return reduce::MagnitudeAndPhase(body, pos, observer, sun, h, 0, false,
                                   static_cast<double>(c.state.AU), c.state.satelliteMode != kOff,
                                   zero);
}

// The magnitudes of the pair and the elongation of the first body; the time
// in UT when the reports are topocentric.
void SetMagnitudes(const SearchRun& r, const StepSnapshot& snap, const AngularFound& found, bool star,
                   AngularEvent& e) {
  const SearchRunContext& c = r.context;
  double observer[3], dObserver[3];
  ObserverAt(snap, MakeObserver(c, snap), found.x, observer, dObserver, nullptr);
  const reduce::MagnitudePhase p1 = PhaseOf(c, snap, found.first, e.vector1, observer, found.x);
  e.magnitude1 = found.first == r.report.centreIndex ? -100 : p1.magnitude;
  e.elongation = static_cast<int>(std::lround(p1.elongation));
  if (star) {
    const catalog::StarCatalogue& cat = c.stars;
    const int j = found.second;
    e.magnitude2 = j >= 1 && static_cast<size_t>(j) < cat.magnitudeCode.size()
                       ? catalog::DisplayedMagnitude(cat.magnitudeCode[j], cat.catalogueNumber[j])
                       : -100;
  } else {
    e.magnitude2 = PhaseOf(c, snap, found.second, e.vector2, observer, found.x).magnitude;
  }
  if (r.report.topocentric) e.time -= DeltaTDays(c, e.time - kCalendarShift);
}

// Both vectors, the star's direction too (it is held in the integration
// frame like the bodies), referred to the report's equator and equinox at
// tt (TT); the report's obliquity with them.
void ReferToReportFrame(const SearchRun& r, double tt, AngularEvent& e, ReportContext& report) {
  const SearchRunContext& c = r.context;
  if (!r.report.precession) {
    ToJ2000(c.frame, e.vector1);
    ToJ2000(c.frame, e.vector2);
  } else {
    const double epoch = ReportEquinoxEpoch(c, tt);
    const frame::EpochFrame date = EventDateFrame(c, epoch);
    ToDateFrame(c, date, e.vector1);
    ToDateFrame(c, date, e.vector2);
    report.obliquity = FrameObliquity(date);
  }
}

// An eclipse, occultation or transit seen from the Earth: the ground path.
void TraceEclipsePath(SearchRun& r, const StepSnapshot& snap, const AngularFound& found, bool star,
                      double tt, const std::string& line, const std::string& summary) {
  const SearchRunContext& c = r.context;
  const int earth = c.bodies.earthIndex;
  EclipseEvent ev;
  ev.epoch = tt;
  ev.separation = found.event.separation;
  ev.angularSpeed = found.event.angularSpeed;
  ev.first = found.first;
  ev.second = found.second;
  ev.star = star;
  if (star && static_cast<size_t>(found.second) < r.starX.size()) {
    ev.starDirection[0] = r.starX[found.second];
    ev.starDirection[1] = r.starY[found.second];
    ev.starDirection[2] = r.starZ[found.second];
  }
  ev.eventLine = line;
  ev.summary = summary;
  PathInputs pin;
  pin.report = &r.report;
  pin.position = SnapshotPositions(snap, earth, c.ephemeris.lightTime,
                                   static_cast<double>(c.state.lightSpeed));
  pin.deltaTDays = [&c](double t) { return DeltaTDays(c, t); };
  pin.equationOfEquinoxes = static_cast<double>(c.frame.eqEquinoxes);
  pin.satelliteMode = c.state.satelliteMode != kOff;
  pin.console = c.console;
  TracePath(pin, ev, r.paths);
}

// The multiple conjunctions around the conjunction of the pair at tt (TT).
void CollectMultiple(SearchRun& r, const StepSnapshot& snap, const AngularFound& found, double tt) {
  const SearchRunContext& c = r.context;
  const bool lightTime = c.ephemeris.lightTime;
  const double lightSpeed = static_cast<double>(c.state.lightSpeed);
  const ObserverTrack track = MakeObserver(c, snap);
  const double t0 = snap.stepEnd - snap.step;
  std::function<void(double, double[3])> siteOffset;
  if (track.site)
    siteOffset = [track, t0, &snap](double t, double p[3]) {
      double v[3];
      track.site(snap.step != 0 ? (t - t0) / snap.step : 0, p, v);
    };
  MultipleInputs min;
  min.report = &r.report;
  min.flags = &r.flags;
  min.hidden = &r.hidden;
  min.direction = SnapshotDirections(snap, track.centre, lightTime, lightSpeed, siteOffset);
  min.starDirection = [&r](int k, double u[3]) {
    const bool ok = k >= 0 && static_cast<size_t>(k) < r.starX.size();
    u[0] = ok ? r.starX[k] : 0, u[1] = ok ? r.starY[k] : 0, u[2] = ok ? r.starZ[k] : 0;
  };
  min.magnitude = [&c, &snap, track, t0](int body, double t) {
    const double x = snap.step != 0 ? (t - t0) / snap.step : 0;
    double o[3], dO[3], p[3], v[3];
    ObserverAt(snap, track, x, o, dO, nullptr);
    BodyStateAt(snap, body, x, p, v, nullptr);
    const double rel[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
    return body == track.centre ? -100.0 : PhaseOf(c, snap, body, rel, o, x).magnitude;
  };
  min.deltaTDays = [&c](double t) { return DeltaTDays(c, t); };
  min.step = std::fabs(snap.step);
  min.thetaPrime = r.limits.thetaPrime;
  min.bodyCount = snap.bodyCount;
  CollectMultipleConjunction(min, found.first, found.second, tt, r.multiple);
}

// An event of the angular or star search: the report line, then the ground
// path of an eclipse and the multiple conjunction around it.
void WriteAngular(SearchRun& r, const StepSnapshot& snap, const AngularFound& found, bool star) {
  const SearchRunContext& c = r.context;
  if (PastFinalDate(c, found.event.time - kCalendarShift)) return;
  AngularEvent e = found.event;
  SetMagnitudes(r, snap, found, star, e);
  const SearchSettings& s = c.settings;
  const double tt = found.event.time - kCalendarShift;
  double starDirection[3] = {0, 0, 0};
  if (star && static_cast<size_t>(found.second) < r.starX.size())
    starDirection[0] = r.starX[found.second], starDirection[1] = r.starY[found.second],
    starDirection[2] = r.starZ[found.second];
  e.contactSeconds = MoonEventSeconds(r.report, snap, found, star, starDirection, MakeObserver(c, snap),
                                      c.ephemeris.lightTime, static_cast<double>(c.state.lightSpeed));
  ReportContext report = r.report;
  ReferToReportFrame(r, tt, e, report);
  std::string line, summary;
  if (!WriteContact(report, e, &line, &summary)) return;

  bool eclipse = false;
  AngleLine(report, e, &eclipse, nullptr);
  if (eclipse && r.report.centreIndex == c.bodies.earthIndex && !s.customDirection && !s.longitudeMode)
    TraceEclipsePath(r, snap, found, star, tt, line, summary);
  if (s.multipleConjunction && !s.opposition && !s.quadrature && !s.maxElongation)
    CollectMultiple(r, snap, found, tt);
}

// A full candidate list: the warning waits for a key, so it is shown once a
// run; the later steps of the run go on with the pairs that fitted.
void ReportOverflowOnce(SearchRun& r) {
  if (!r.prefilter.overflow || r.overflowShown || !r.context.console) return;
  r.overflowShown = true;
  ReportBodyOverflow(*r.context.console);
}

PrefilterInputs PrefilterInputsOf(const SearchRun& r) {
  const SearchRunContext& c = r.context;
  PrefilterInputs pin;
  pin.hidden = &r.hidden;
  pin.observer = reduce::CentreBody(c.state, c.bodies, c.ephemeris);
  pin.moonIndex = c.bodies.moonIndex;
  pin.starX = &r.starX;
  pin.starY = &r.starY;
  pin.starZ = &r.starZ;
  pin.starCount = static_cast<int>(r.starX.size()) - 1;
  pin.customEcliptic = c.ephemeris.ecliptic;
  pin.precession = c.ephemeris.precession;
  return pin;
}

// The inputs of the angular and star detectors for this step. midStep: the
// middle of the step (JD2000, TT).
AngularInputs AngularInputsOf(SearchRun& r, const StepSnapshot& snap, double midStep) {
  const SearchRunContext& c = r.context;
  const SearchSettings& s = c.settings;
  AngularInputs ain;
  ain.observer = MakeObserver(c, snap);
  ain.hidden = &r.hidden;
  ain.lightTime = c.ephemeris.lightTime;
  // Apparent directions with both toggles on, as the ephemeris shows them.
  ain.aberration = ain.lightTime && c.ephemeris.aberration;
  ain.lightSpeed = static_cast<double>(c.state.lightSpeed);
  ain.ecliptic = c.ephemeris.ecliptic;
  ain.obliquity = FrameObliquity(c.frame);
  // The custom direction is fixed in the toggles' frame of date, which turns
  // against the integration frame: taken at every step's middle.
  if (s.customDirection && !r.starX.empty() && !c.stars.x.empty()) {
    double u[3];
    CustomDirectionAt(c, midStep, u);
    r.starX[0] = u[0], r.starY[0] = u[1], r.starZ[0] = u[2];
  }
  // Longitudes and right ascensions of the step's own date (or of J2000),
  // not of the frame epoch.
  if (s.longitudeMode && (s.angleLimit != 0 || s.starAngleLimit != 0))
    ain.rotation = StepRotation(c, ReportEquinoxEpoch(c, midStep), r.report.precession, &ain.obliquity);
  ain.topocentric = r.report.topocentric;
  ain.starX = &r.starX;
  ain.starY = &r.starY;
  ain.starZ = &r.starZ;
  return ain;
}

// A close approach: of date, at the event's own equator and equinox (not the
// frame epoch's), or at those of the fixed reference epoch.
void WriteDistance(const SearchRun& r, const DistanceEvent& e) {
  const SearchRunContext& c = r.context;
  if (PastFinalDate(c, e.time - kCalendarShift)) return;
  if (!r.report.precession) {
    WriteContact(r.report, e);
    return;
  }
  DistanceEvent d = e;
  const double epoch = ReportEquinoxEpoch(c, e.time - kCalendarShift);
  const frame::EpochFrame date = EventDateFrame(c, epoch);
  ToDateFrame(c, date, d.helio1);
  ToDateFrame(c, date, d.helio2);
  ReportContext report = r.report;
  report.obliquity = FrameObliquity(date);
  WriteContact(report, d);
}

// hits: the minor bodies that hit another, which leave the set before the next step.
void DetectDistance(SearchRun& r, const StepSnapshot& snap, const PrefilterInputs& pin,
                    std::vector<int>& hits) {
  const SearchRunContext& c = r.context;
  const BodySet& b = c.bodies;
  SpatialPrefilter(c.settings, r.limits, snap, pin, r.prefilter, r.spatial, r.flags);
  ReportOverflowOnce(r);
  DistanceBodies db;
  db.radius = &b.radius;
  std::vector<double>& mass = r.mass;  // sized once; bodies may have left the set
  mass.resize(b.mass.size());
  for (int k = 0; k <= snap.bodyCount && static_cast<size_t>(k) < mass.size(); ++k)
    mass[k] = static_cast<double>(b.mass[k]);
  db.mass = &mass;
  db.hidden = &r.hidden;
  db.gravitation = static_cast<double>(c.state.G);
  db.earthIndex = b.earthIndex;
  db.moonIndex = b.moonIndex;
  ImpactInputs iin;
  iin.radius = &b.radius;
  iin.earthIndex = b.earthIndex;
  iin.equationOfEquinoxes = static_cast<double>(c.frame.eqEquinoxes);
  iin.deltaTDays = [&c](double t) { return DeltaTDays(c, t); };
  DetectDistanceEvents(
      c.settings, r.limits, snap, r.spatial, db, r.flags,
      [&r](const DistanceEvent& e) { WriteDistance(r, e); },
      [&](int i, int j, double upper) {
        RunImpactSearch(r.report, snap, i, j, upper, iin);
        if (j > b.majorCount && j <= b.bodyCount) hits.push_back(j);
      });
}

// An extreme, zero or stationary point, found in the report's frame.
void WriteExtremesOf(const SearchRun& r, const StepSnapshot& snap, const ExtremesFound& f) {
  if (PastFinalDate(r.context, snap.stepEnd - snap.step + snap.step * f.x)) return;
  WriteExtremes(r.report, f.event);
}

void DetectExtremesOfStep(SearchRun& r, const StepSnapshot& snap, const AngularInputs& ain,
                          double midStep) {
  const SearchRunContext& c = r.context;
  ExtremesInputs ein;
  ein.observer = ain.observer;
  ein.hidden = &r.hidden;
  ein.lightTime = ain.lightTime;
  ein.aberration = c.ephemeris.aberration;
  ein.lightSpeed = ain.lightSpeed;
  ein.ecliptic = ain.ecliptic;
  // Latitudes and longitudes in the report's frame: of the moving date
  // (or the fixed year), or J2000; the rate by differences over 0.01 day.
  ein.rotation = StepRotation(c, ReportEquinoxEpoch(c, midStep), r.report.precession, &ein.obliquity);
  ein.rotationAt = [&c, &snap, ofDate = r.report.precession](double x, double m[3][3], double dm[3][3]) {
    const double t = snap.stepEnd - snap.step + snap.step * x, d = 0.01;
    double e;
    const FrameRotation r0 = StepRotation(c, ReportEquinoxEpoch(c, t), ofDate, &e);
    const FrameRotation rm = StepRotation(c, ReportEquinoxEpoch(c, t - d), ofDate, &e);
    const FrameRotation rp = StepRotation(c, ReportEquinoxEpoch(c, t + d), ofDate, &e);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = r0.m[i][j], dm[i][j] = (rp.m[i][j] - rm.m[i][j]) / (2 * d) * snap.step;
  };
  if (r.report.topocentric) ein.deltaT = DeltaTDays(c, snap.stepEnd);
  DetectExtremes(c.settings, snap, ein, r.flags,
                 [&](const ExtremesFound& f) { WriteExtremesOf(r, snap, f); });
}

// After every step: the snapshot, then each configured search on it.
void StepDetectors(SearchRun& r, const engine::StepReport& rep, engine::StepRequests& requests) {
  const SearchRunContext& c = r.context;
  const SearchSettings& s = c.settings;
  StepSnapshot& snap = r.snapshot;
  BuildStepSnapshot(rep, c.bodies, c.state, s.originBody, snap);
  r.report.bodyCount = c.bodies.bodyCount;

  const PrefilterInputs pin = PrefilterInputsOf(r);
  const double midStep = snap.stepEnd - 0.5 * snap.step;
  const AngularInputs ain = AngularInputsOf(r, snap, midStep);
  if (s.distanceLimit != 0) DetectDistance(r, snap, pin, requests.deleteBodies);
  if (s.angleLimit != 0) {
    AngularPrefilter(s, r.limits, snap, pin, r.prefilter, r.angular, r.flags);
    ReportOverflowOnce(r);
    DetectAngularEvents(s, r.limits, snap, r.angular, ain, r.flags,
                        [&](const AngularFound& f) { WriteAngular(r, snap, f, false); });
  }
  LunarEclipse lunar;
  if (LunarEclipseSearchOn(r.report) && FindLunarEclipseInStep(r.report, snap, ain.lightSpeed, &lunar) &&
      !PastFinalDate(c, lunar.greatest))
    WriteLunarEclipse(r.report, lunar, [&c](double t) { return DeltaTDays(c, t); });
  if (s.starAngleLimit != 0) {
    StarPrefilter(s, r.limits, snap, pin, r.prefilter, r.stars, r.flags);
    ReportOverflowOnce(r);
    DetectStarEvents(s, r.limits, snap, r.stars, ain, r.flags,
                     [&](const AngularFound& f) { WriteAngular(r, snap, f, true); });
  }
  if (s.extremaOn) DetectExtremesOfStep(r, snap, ain, midStep);
}

// The start of the run: the work arrays for the body capacity, the hidden
// bodies, the report context, the stars of a star search and the reports
// opened.
void BeginRun(SearchRun& r) {
  const SearchRunContext& c = r.context;
  const BodySet& b = c.bodies;
  r.snapshot.Allocate(c.state.bodyCapacity);
  r.flags.Reset(b.bodyCount + 1);
  r.hidden.assign(static_cast<size_t>(b.bodyCapacity) + 2, 0);
  for (int i = 0; i <= b.bodyCount + 1 && static_cast<size_t>(i) < r.hidden.size(); ++i)
    r.hidden[i] = c.ephemeris.Shown(i) ? 0 : 1;
  r.prefilter.Reset();
  r.paths.StartRun();
  r.multiple.Reset(b.bodyCount);
  FillReportContext(r);
  if (c.settings.starAngleLimit != 0) {
    PrepareRunStars(r);
    RotateRunStars(r);
  }
  try {
    StartReports(r.report);
  } catch (const RunError& e) {
    // The old reports stay as they were and receive nothing of this run.
    r.report.reportsStarted = false;
    r.report.startFault = FormatError(e.number(), "StartReports", e.line()) + " (" + e.what() + ")";
    if (c.console) c.console->PrintAt(22, 2, r.report.startFault, 12, 1);
  }
}

// The end of the run: the listing, the offer to show the ground paths, and
// the searches switched off.
void EndRun(SearchRun& r) {
  const SearchRunContext& c = r.context;
  const SearchSettings& s = c.settings;
  if (c.console) {
    FinishSearchRun(*c.console, r.report, r.flags);
    const bool angular = s.angleLimit != 0 || s.starAngleLimit != 0;
    if (angular && r.report.centreIndex == c.bodies.earthIndex && r.paths.written) {
      platform::Console* console = c.console;
      // Without a display the viewer draws the map into a picture beside the reports.
      int w = 0, h = 0;
      const bool display = platform::Window::DesktopSize(*console, w, h);
      const std::string dir = r.report.dir;
      AskDisplayPaths(
          *console, platform::LeftOffset(*console),
          [console, dir](const std::string& picture) { return RunPathViewer(dir, console, picture); },
          display ? "" : ReportPath(dir, "OCCPATHS.PNG"), PathFilesNote(r.paths, dir));
    }
  }
  r.listed = true;
  EndSearchRun(c.settings);
}

}  // namespace

void MoveBodyRecords(SearchRun& r, int to, int from) {
  const auto move = [to, from](auto& v) {
    if (to >= 0 && from >= 0 && static_cast<size_t>(std::max(to, from)) < v.size()) v[to] = v[from];
  };
  move(r.identities);
  move(r.hidden);
  move(r.mass);
  move(r.flags.inCandidate);
  move(r.flags.approached);
  move(r.flags.impactRecorded);
  // The last directions give the next step's predicted motion.
  for (auto* v : {&r.prefilter.ux, &r.prefilter.uy, &r.prefilter.uz, &r.prefilter.sx,
                  &r.prefilter.sy, &r.prefilter.sz})
    move(*v);
}

bool PastFinalDate(const SearchRunContext& c, double tt) {
  if (c.finalDirection > 0) return tt > c.finalEpoch;
  if (c.finalDirection < 0) return tt < c.finalEpoch;
  return false;
}

double WholeStepInterval(double interval, double step) {
  if (!(step > 0)) return interval;
  const double d = std::trunc(interval / step) * step;
  if (d == interval) return interval;
  return d + (d > 0 ? step : (d < 0 ? -step : 0));
}

PairCounts PairCountsOf(const SearchRun& run) {
  if (!run.countsPairs) return {};
  return {run.flags.candidateCount, run.flags.eventCount};
}

void InstallSearchRun(SearchRun& run, engine::RunArgs& args, engine::RunHooks& hooks) {
  const SearchSettings& s = run.context.settings;
  run.limits = ComputeSearchLimits(s);
  run.countsPairs = PairSearchOn(s);
  // Searches involving the Moon run with 1-day steps, row 5 (6 adaptive).
  if (MoonSearchStep(run.context)) {
    args.stepDays = 1;
    args.stepOrder = run.context.state.adaptiveStep != 0 ? 6 : 5;
  }
  // Star directions are rotated into the frame at its checkpoints: a shorter
  // interval, and a frame re-based at the first step.
  if (s.starAngleLimit != 0) {
    args.refreshInterval = reduce::TopocentricPlaces(run.context.ephemeris) ? 3 : 6;
    args.rebaseFrame = true;
  }
  args.autosave = false;  // the state of a search run is not autosaved
  SearchRun* r = &run;
  hooks.begin = [r](engine::Engine&, const engine::RunArgs&) { BeginRun(*r); };
  hooks.afterCheckpoint = [r](engine::Engine&, double) {
    if (r->context.settings.starAngleLimit != 0) RotateRunStars(*r);
    r->report.obliquity = r->report.precession ? FrameObliquity(r->context.frame) : r->report.obliquity;
  };
  hooks.afterStep = [r](const engine::StepReport& rep, engine::StepRequests& requests) {
    StepDetectors(*r, rep, requests);
  };
  hooks.stepsDone = [r](engine::Engine&) { EndRun(*r); };
}

}  // namespace travo::search
