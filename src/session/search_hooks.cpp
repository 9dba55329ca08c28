#include "session/search_hooks.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "engine/engine.h"
#include "reduce/apparent.h"
#include "reduce/ephemeris_tables.h"
#include "search/angular_detector.h"
#include "search/distance_detector.h"
#include "search/extremes_detector.h"
#include "search/lunar_eclipse.h"
#include "search/moon_contacts.h"
#include "search/setup.h"
#include "search/snapshot.h"
#include "session/session.h"

namespace travo::session {

namespace {

using search::SearchSettings;

constexpr double kArcsecToRad = 3.14159265358979323846 / 648000;

int LeftOffset(const platform::Console& console) { return (console.Width() - 81) / 2; }

std::vector<std::string> BodyNames(const BodySet& b) {
  std::vector<std::string> names(static_cast<size_t>(std::max(b.bodyCount, 0)) + 2);
  for (size_t i = 0; i < names.size() && i < b.name.size(); ++i) names[i] = b.name[i];
  return names;
}

bool Topocentric(const reduce::EphemerisOptions& o) {
  return o.topocentric != kOff && o.geocentric != kOff;
}

double FrameObliquity(const frame::EpochFrame& f) {
  return std::atan2(static_cast<double>(f.sinEps), static_cast<double>(f.cosEps));
}

// Integration frame -> J2000 equator for one vector.
void ToJ2000(const frame::EpochFrame& f, double v[3]) {
  double x = v[0], y = v[1], z = v[2];
  frame::RotateToJ2000(f, 0, &x, &y, &z);
  v[0] = x, v[1] = y, v[2] = z;
}

void IntoEcliptic(double v[3], double eps) {
  const double c = std::cos(eps), s = std::sin(eps), y = v[1], z = v[2];
  v[1] = y * c + z * s;
  v[2] = z * c - y * s;
}
void FromEcliptic(double v[3], double eps) { IntoEcliptic(v, -eps); }

// The epoch of the equator and equinox the pair-search reports are referred
// to with precession on: the fixed reference epoch of key R when a year is
// set, else the event's own date. The custom direction is given in the
// toggles' frame of date whatever the year.
double ReportEquinoxEpoch(const Session& session, double jd2000) {
  const reduce::EphemerisOptions& o = session.run.ephemeris;
  if (o.refEquinoxYear == 0 || session.search.settings.customDirection) return jd2000;
  return o.refEquinoxJD;
}

// The true equator and equinox of the event's date (the integration frame
// is that of the last frame update, up to a refresh interval away, with the
// single-term nutation); with the nutation toggle off the mean equator of
// date. jd2000 may also be a fixed reference epoch. ToDateFrame refers an
// integration-frame vector to it.
frame::EpochFrame EventDateFrame(Session& session, double jd2000) {
  frame::EpochFrame date = session.run.frame;
  const bool nutation = session.run.ephemeris.nutation != kOff;
  frame::UpdateEpochRotation(jd2000, 0, nutation ? 1 : 0, session.tables.precession, date);
  return date;
}
void ToDateFrame(const Session& session, const frame::EpochFrame& date, double v[3]) {
  ToJ2000(session.run.frame, v);
  double x = v[0], y = v[1], z = v[2];
  frame::RotateToDate(date, 0, 0, &x, &y, &z, 0);
  v[0] = x, v[1] = y, v[2] = z;
}

// The rotation from the integration frame to the frame a step's coordinates
// are asked in: the equator of the step's date (true with the nutation
// toggle on), or J2000; and that frame's obliquity.
search::FrameRotation StepRotation(Session& session, double jd2000, bool ofDate, double* obliquity) {
  search::FrameRotation r;
  r.active = true;
  const frame::EpochFrame date = ofDate ? EventDateFrame(session, jd2000) : session.run.frame;
  for (int k = 0; k < 3; ++k) {
    double v[3] = {0, 0, 0};
    v[k] = 1;
    if (ofDate) {
      ToDateFrame(session, date, v);
    } else {
      ToJ2000(session.run.frame, v);
    }
    for (int i = 0; i < 3; ++i) r.m[i][k] = v[i];
  }
  *obliquity = ofDate ? FrameObliquity(date) : static_cast<double>(session.state.obliquityJ2000) * kArcsecToRad;
  return r;
}

// Whether the run must use 1-day steps (searches involving the Moon).
bool MoonSearchStep(const Session& session) {
  const SearchSettings& s = session.search.settings;
  const int moon = session.bodies.moonIndex;
  if (moon < 1 || moon > session.bodies.bodyCount) return false;
  const bool moonChosen = s.selectedBody == moon || s.secondBody == moon;
  if (s.distanceLimit != 0) return moonChosen;
  if (s.angleLimit != 0 || s.starAngleLimit != 0)
    return moonChosen || (s.moonMode && session.state.stepSize > 1);
  return false;
}

void FillReportContext(Session& session, SearchRunState& r) {
  const SessionState& st = session.state;
  const reduce::EphemerisOptions& o = session.run.ephemeris;
  const BodySet& b = session.bodies;
  search::ReportContext& c = r.report;
  r.identities = search::BodyIdentitiesFromSet(b);
  // The pseudo-body at the origin of the integration frame (the barycentre).
  if (session.search.settings.originBody) {
    const size_t origin = static_cast<size_t>(b.bodyCount) + 1;
    if (r.identities.size() <= origin) r.identities.resize(origin + 1);
    r.identities[origin].name = "Baryc";
    r.identities[origin].catalogueNumber = -static_cast<double>(origin);
    r.identities[origin].radius = 0;
  }
  c.dir = "";
  c.settings = &session.search.settings;
  c.bodies = &r.identities;
  c.stars = &session.stars;
  c.bodyCount = b.bodyCount;
  c.earthIndex = b.earthIndex;
  c.moonIndex = b.moonIndex;
  c.centreIndex = reduce::CentreBody(st, b, o);
  c.topocentric = Topocentric(o);
  c.ecliptic = o.ecliptic != kOff;
  c.localTime = o.horizontal != kOff;
  c.lightTime = o.lightTime != kOff;
  c.aberration = o.aberration != kOff;
  c.nutation = o.nutation != kOff;
  c.precession = o.precession != kOff;
  c.refEquinoxYear = o.refEquinoxYear;
  c.adaptiveStep = st.adaptiveStep != kOff;
  c.obliquity = c.precession ? FrameObliquity(session.run.frame)
                             : static_cast<double>(st.obliquityJ2000) * kArcsecToRad;
  c.AU = static_cast<double>(st.AU);
  c.siteLatitude = st.siteLatitude;
  c.siteLongitude = st.siteLongitude;
  c.siteName = st.siteName;
  frame::EpochFrame* f = &session.run.frame;
  c.referToEquinox = [f](double v[3], double) { ToJ2000(*f, v); };
  c.console = session.console;
}

// The star directions of the run: proper motion to the epoch, J2000; slot 0
// the custom direction (given in the ecliptic when the ecliptic toggle is on).
void PrepareRunStars(Session& session, SearchRunState& r) {
  const catalog::StarCatalogue& cat = session.stars;
  const int count = std::max(0, std::min<int>(cat.count, static_cast<int>(cat.x.size()) - 1));
  const size_t n = static_cast<size_t>(count) + 1;
  for (auto* v : {&r.starX0, &r.starY0, &r.starZ0}) v->assign(n, 0.0);
  const double years = session.state.epoch / 365.25;
  for (int k = 1; k <= count; ++k) {
    double u[3];
    catalog::StarDirectionAt(cat, k, years, u);
    r.starX0[k] = u[0], r.starY0[k] = u[1], r.starZ0[k] = u[2];
  }
  if (!cat.x.empty()) {
    double x = cat.x[0], y = cat.y[0], z = cat.z[0];
    if (session.run.ephemeris.ecliptic != kOff) {
      const double eps = static_cast<double>(session.state.obliquityJ2000) * kArcsecToRad;
      const double ye = y * std::cos(eps) - z * std::sin(eps);
      const double ze = y * std::sin(eps) + z * std::cos(eps);
      y = ye, z = ze;
    }
    r.starX0[0] = x, r.starY0[0] = y, r.starZ0[0] = z;
  }
}

void RotateRunStars(Session& session, SearchRunState& r) {
  r.starX = r.starX0;
  r.starY = r.starY0;
  r.starZ = r.starZ0;
  if (r.starX.empty()) return;
  frame::RotateToDate(session.run.frame, 0, static_cast<int>(r.starX.size()) - 1, r.starX.data(),
                      r.starY.data(), r.starZ.data(), 0);
  r.prefilter.starOrder.clear();  // sorted again for the new frame
}

// The custom direction (slot 0 of the catalogue, typed as longitude and
// latitude or right ascension and declination in the frame of the toggles)
// in the integration frame at jd2000: of that date (the true equator with
// nutation on; the ecliptic of date with the date's obliquity) when the
// precession toggle is on, else of J2000.
void CustomDirectionAt(Session& session, double jd2000, double out[3]) {
  const catalog::StarCatalogue& cat = session.stars;
  double v[3] = {cat.x[0], cat.y[0], cat.z[0]};
  const bool ecliptic = session.run.ephemeris.ecliptic != kOff;
  if (session.run.ephemeris.precession != kOff) {
    const frame::EpochFrame date = EventDateFrame(session, jd2000);
    if (ecliptic) FromEcliptic(v, FrameObliquity(date));
    ToJ2000(date, v);  // of date -> J2000
  } else if (ecliptic) {
    FromEcliptic(v, static_cast<double>(session.state.obliquityJ2000) * kArcsecToRad);
  }
  double x = v[0], y = v[1], z = v[2];
  frame::RotateToDate(session.run.frame, 0, 0, &x, &y, &z, 0);  // J2000 -> integration frame
  out[0] = x, out[1] = y, out[2] = z;
}

search::ObserverTrack MakeObserver(Session& session, const search::StepSnapshot& snap) {
  search::ObserverTrack t;
  t.centre = reduce::CentreBody(session.state, session.bodies, session.run.ephemeris);
  if (!Topocentric(session.run.ephemeris) || t.centre != session.bodies.earthIndex) return t;
  const double tEnd = snap.stepEnd, h = snap.step;
  const double deltaT = reduce::DeltaTDays(tEnd, session.run.deltaT);
  Session* s = &session;
  t.site = [s, tEnd, h, deltaT](double x, double p[3], double v[3]) {
    reduce::ObserverGlobals g;
    const double ut = tEnd - h + h * x - deltaT;
    reduce::ObserverState(s->state, s->run.ephemeris, s->run.frame, true, ut, s->state.siteHeight, g);
    for (int k = 0; k < 3; ++k) p[k] = static_cast<double>(g.offset[k]);
    const double w = static_cast<double>(reduce::kEarthRotationRate) * h;
    v[0] = -p[1] * w;
    v[1] = p[0] * w;
    v[2] = 0;
  };
  return t;
}

// Magnitude and elongation of a body seen from the observer at x.
reduce::MagnitudePhase PhaseOf(Session& session, const search::StepSnapshot& snap, int body,
                               const double rel[3], const double observer[3], double x) {
  double sun[3], dummy[3];
  search::BodyStateAt(snap, 0, x, sun, dummy, nullptr);
  const double pos[3] = {observer[0] + rel[0], observer[1] + rel[1], observer[2] + rel[2]};
  const Real zero[3] = {0, 0, 0};
  const BodySet& b = session.bodies;
  const double h = static_cast<size_t>(body) < b.magnitudeParameter.size() ? b.magnitudeParameter[body] : 0;
  return reduce::MagnitudeAndPhase(body, pos, observer, sun, h, 0, false,
                                   static_cast<double>(session.state.AU),
                                   session.state.satelliteMode != kOff, zero);
}

void WriteAngular(Session& session, SearchRunState& r, const search::StepSnapshot& snap,
                  const search::AngularFound& found, bool star) {
  if (PastSearchFinalDate(session, found.event.time - 0.5)) return;
  search::AngularEvent e = found.event;
  double observer[3], dObserver[3];
  search::ObserverAt(snap, MakeObserver(session, snap), found.x, observer, dObserver, nullptr);
  const reduce::MagnitudePhase p1 = PhaseOf(session, snap, found.first, e.vector1, observer, found.x);
  e.magnitude1 = found.first == r.report.centreIndex ? -100 : p1.magnitude;
  e.elongation = static_cast<int>(std::lround(p1.elongation));
  if (star) {
    const catalog::StarCatalogue& cat = session.stars;
    const int j = found.second;
    e.magnitude2 = j >= 1 && static_cast<size_t>(j) < cat.magnitudeCode.size()
                       ? catalog::DisplayedMagnitude(cat.magnitudeCode[j], cat.catalogueNumber[j])
                       : -100;
  } else {
    e.magnitude2 = PhaseOf(session, snap, found.second, e.vector2, observer, found.x).magnitude;
  }
  if (r.report.topocentric) e.time -= reduce::DeltaTDays(e.time - 0.5, session.run.deltaT);
  const SearchSettings& s = session.search.settings;
  const double tt = found.event.time - 0.5;
  double starDirection[3] = {0, 0, 0};
  if (star && static_cast<size_t>(found.second) < r.starX.size())
    starDirection[0] = r.starX[found.second], starDirection[1] = r.starY[found.second],
    starDirection[2] = r.starZ[found.second];
  e.contactSeconds = search::MoonEventSeconds(r.report, snap, found, star, starDirection, MakeObserver(session, snap),
                                              session.run.ephemeris.lightTime != kOff,
                                              static_cast<double>(session.state.lightSpeed));
  search::ReportContext report = r.report;
  // Both vectors, the star's direction too (it is held in the integration
  // frame like the bodies).
  if (!r.report.precession) {
    ToJ2000(session.run.frame, e.vector1);
    ToJ2000(session.run.frame, e.vector2);
  } else {
    const double epoch = ReportEquinoxEpoch(session, tt);
    const frame::EpochFrame date = EventDateFrame(session, epoch);
    ToDateFrame(session, date, e.vector1);
    ToDateFrame(session, date, e.vector2);
    report.obliquity = FrameObliquity(date);
  }
  std::string line, summary;
  if (!search::WriteContact(report, e, &line, &summary)) return;

  // Eclipses, occultations and transits seen from the Earth: the ground path.
  bool eclipse = false;
  search::AngleLine(report, e, &eclipse, nullptr);
  const int earth = session.bodies.earthIndex;
  const double lightSpeed = static_cast<double>(session.state.lightSpeed);
  const bool lightTime = session.run.ephemeris.lightTime != kOff;
  if (eclipse && r.report.centreIndex == earth && !s.customDirection && !s.longitudeMode) {
    search::EclipseEvent ev;
    ev.time = tt;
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
    search::PathInputs pin;
    pin.report = &r.report;
    pin.position = search::SnapshotPositions(snap, earth, lightTime, lightSpeed);
    pin.deltaTDays = [&session](double t) { return reduce::DeltaTDays(t, session.run.deltaT); };
    pin.equationOfEquinoxes = static_cast<double>(session.run.frame.eqEquinoxes);
    pin.satelliteMode = session.state.satelliteMode != kOff;
    pin.console = session.console;
    search::TracePath(pin, ev, r.paths);
  }

  // Multiple conjunctions around this one.
  if (s.multipleConjunction && !s.opposition && !s.quadrature && !s.maxElongation) {
    const search::ObserverTrack track = MakeObserver(session, snap);
    const double t0 = snap.stepEnd - snap.step;
    std::function<void(double, double[3])> siteOffset;
    if (track.site)
      siteOffset = [track, t0, &snap](double t, double p[3]) {
        double v[3];
        track.site(snap.step != 0 ? (t - t0) / snap.step : 0, p, v);
      };
    search::MultipleInputs min;
    min.report = &r.report;
    min.flags = &r.flags;
    min.hidden = &r.hidden;
    min.direction = search::SnapshotDirections(snap, track.centre, lightTime, lightSpeed, siteOffset);
    min.starDirection = [&r](int k, double u[3]) {
      const bool ok = k >= 0 && static_cast<size_t>(k) < r.starX.size();
      u[0] = ok ? r.starX[k] : 0, u[1] = ok ? r.starY[k] : 0, u[2] = ok ? r.starZ[k] : 0;
    };
    min.magnitude = [&session, &snap, track, t0](int body, double t) {
      const double x = snap.step != 0 ? (t - t0) / snap.step : 0;
      double o[3], dO[3], p[3], v[3];
      search::ObserverAt(snap, track, x, o, dO, nullptr);
      search::BodyStateAt(snap, body, x, p, v, nullptr);
      const double rel[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
      return body == track.centre ? -100.0 : PhaseOf(session, snap, body, rel, o, x).magnitude;
    };
    min.deltaTDays = [&session](double t) { return reduce::DeltaTDays(t, session.run.deltaT); };
    min.step = std::fabs(snap.step);
    min.thetaPrime = r.limits.thetaPrime;
    min.bodyCount = snap.bodyCount;
    search::CollectMultipleConjunction(min, found.first, found.second, tt, r.multiple);
  }
}

// A full candidate list: the warning waits for a key, so it is shown once a
// run; the later steps of the run go on with the pairs that fitted.
void ReportOverflowOnce(Session& session, SearchRunState& r) {
  if (!r.prefilter.overflow || r.overflowShown || !session.console) return;
  r.overflowShown = true;
  engine::ReportBodyOverflow(*session.console);
}

void StepDetectors(Session& session, const engine::StepReport& rep, engine::RunHooks& hooks) {
  if (!session.search.run) return;
  SearchRunState& r = *session.search.run;
  SearchSettings& s = session.search.settings;
  const BodySet& b = session.bodies;
  search::StepSnapshot& snap = r.snapshot;
  search::BuildStepSnapshot(rep, b, session.state, s.originBody != 0, snap);
  r.report.bodyCount = b.bodyCount;

  search::PrefilterInputs pin;
  pin.hidden = &r.hidden;
  pin.observer = reduce::CentreBody(session.state, b, session.run.ephemeris);
  pin.moonIndex = b.moonIndex;
  pin.starX = &r.starX;
  pin.starY = &r.starY;
  pin.starZ = &r.starZ;
  pin.starCount = static_cast<int>(r.starX.size()) - 1;
  pin.customEcliptic = session.run.ephemeris.ecliptic != kOff;
  pin.precession = session.run.ephemeris.precession != kOff;

  search::AngularInputs ain;
  ain.observer = MakeObserver(session, snap);
  ain.hidden = &r.hidden;
  ain.lightTime = session.run.ephemeris.lightTime != kOff;
  ain.lightSpeed = static_cast<double>(session.state.lightSpeed);
  ain.ecliptic = session.run.ephemeris.ecliptic != kOff;
  ain.obliquity = FrameObliquity(session.run.frame);
  // Longitudes and right ascensions of the step's own date (or of J2000),
  // not of the frame epoch.
  const double midStep = snap.stepEnd - 0.5 * snap.step;
  // The custom direction is fixed in the toggles' frame of date, which turns
  // against the integration frame: taken at every step's middle.
  if (s.customDirection && !r.starX.empty() && !session.stars.x.empty()) {
    double u[3];
    CustomDirectionAt(session, midStep, u);
    r.starX[0] = u[0], r.starY[0] = u[1], r.starZ[0] = u[2];
  }
  if (s.longitudeMode && (s.angleLimit != 0 || s.starAngleLimit != 0))
    ain.rotation = StepRotation(session, ReportEquinoxEpoch(session, midStep), r.report.precession,
                                &ain.obliquity);
  ain.topocentric = r.report.topocentric;
  ain.starX = &r.starX;
  ain.starY = &r.starY;
  ain.starZ = &r.starZ;

  if (s.distanceLimit != 0) {
    search::SpatialPrefilter(s, r.limits, snap, pin, r.prefilter, r.spatial, r.flags);
    ReportOverflowOnce(session, r);
    search::DistanceBodies db;
    db.radius = &b.radius;
    std::vector<double>& mass = r.mass;  // sized once; bodies may have left the set
    mass.resize(b.mass.size());
    for (int k = 0; k <= snap.bodyCount && static_cast<size_t>(k) < mass.size(); ++k)
      mass[k] = static_cast<double>(b.mass[k]);
    db.mass = &mass;
    db.hidden = &r.hidden;
    db.gravitation = static_cast<double>(session.state.G);
    db.earthIndex = b.earthIndex;
    db.moonIndex = b.moonIndex;
    search::ImpactInputs iin;
    iin.radius = &b.radius;
    iin.earthIndex = b.earthIndex;
    iin.equationOfEquinoxes = static_cast<double>(session.run.frame.eqEquinoxes);
    iin.deltaTDays = [&session](double t) { return reduce::DeltaTDays(t, session.run.deltaT); };
    search::DetectDistanceEvents(
        s, r.limits, snap, r.spatial, db, r.flags,
        [&](const search::DistanceEvent& e) {
          if (PastSearchFinalDate(session, e.time - 0.5)) return;
          // Of date: the event's own equator and equinox, not the frame
          // epoch's; or those of the fixed reference epoch.
          if (!r.report.precession) {
            search::WriteContact(r.report, e);
            return;
          }
          search::DistanceEvent d = e;
          const double epoch = ReportEquinoxEpoch(session, e.time - 0.5);
          const frame::EpochFrame date = EventDateFrame(session, epoch);
          ToDateFrame(session, date, d.helio1);
          ToDateFrame(session, date, d.helio2);
          search::ReportContext report = r.report;
          report.obliquity = FrameObliquity(date);
          search::WriteContact(report, d);
        },
        [&](int i, int j, double upper) {
          search::RunImpactSearch(r.report, snap, i, j, upper, iin);
          // A minor body that hit another leaves the set before the next step.
          if (j > b.majorCount && j <= b.bodyCount) r.hitBodies.push_back(j);
        });
  }
  if (s.angleLimit != 0) {
    search::AngularPrefilter(s, r.limits, snap, pin, r.prefilter, r.angular, r.flags);
    ReportOverflowOnce(session, r);
    search::DetectAngularEvents(s, r.limits, snap, r.angular, ain, r.flags,
                                [&](const search::AngularFound& f) { WriteAngular(session, r, snap, f, false); });
  }
  search::LunarEclipse lunar;
  if (search::LunarEclipseSearchOn(r.report) &&
      search::FindLunarEclipseInStep(r.report, snap, ain.lightSpeed, &lunar) &&
      !PastSearchFinalDate(session, lunar.greatest))
    search::WriteLunarEclipse(r.report, lunar, [&session](double t) { return reduce::DeltaTDays(t, session.run.deltaT); });
  if (s.starAngleLimit != 0) {
    search::StarPrefilter(s, r.limits, snap, pin, r.prefilter, r.stars, r.flags);
    ReportOverflowOnce(session, r);
    search::DetectStarEvents(s, r.limits, snap, r.stars, ain, r.flags,
                             [&](const search::AngularFound& f) { WriteAngular(session, r, snap, f, true); });
  }
  if (s.extremaOn) {
    search::ExtremesInputs ein;
    ein.observer = ain.observer;
    ein.hidden = &r.hidden;
    ein.lightTime = ain.lightTime;
    ein.aberration = session.run.ephemeris.aberration != kOff;
    ein.lightSpeed = ain.lightSpeed;
    ein.ecliptic = ain.ecliptic;
    // Latitudes and longitudes in the report's frame: of the moving date
    // (or the fixed year), or J2000; the rate by differences over 0.01 day.
    ein.rotation = StepRotation(session, ReportEquinoxEpoch(session, midStep), r.report.precession, &ein.obliquity);
    ein.rotationAt = [&session, &snap, ofDate = r.report.precession](double x, double m[3][3], double dm[3][3]) {
      const double t = snap.stepEnd - snap.step + snap.step * x, d = 0.01;
      double e;
      const search::FrameRotation r0 = StepRotation(session, ReportEquinoxEpoch(session, t), ofDate, &e);
      const search::FrameRotation rm = StepRotation(session, ReportEquinoxEpoch(session, t - d), ofDate, &e);
      const search::FrameRotation rp = StepRotation(session, ReportEquinoxEpoch(session, t + d), ofDate, &e);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = r0.m[i][j], dm[i][j] = (rp.m[i][j] - rm.m[i][j]) / (2 * d) * snap.step;
    };
    if (r.report.topocentric) ein.deltaT = reduce::DeltaTDays(snap.stepEnd, session.run.deltaT);
    search::DetectExtremes(s, snap, ein, r.flags, [&](const search::ExtremesFound& f) {
      if (PastSearchFinalDate(session, snap.stepEnd - snap.step + snap.step * f.x)) return;
      search::WriteExtremes(r.report, f.event);
    });
  }
  if (search::PairSearchOn(s)) {
    hooks.candidatePairs = r.flags.candidateCount;
    hooks.eventsFound = r.flags.eventCount;
  }
}

}  // namespace

void ApplySearchRequests(Session& session, const reduce::EphemerisResult& result) {
  if (!result.clearSearches && result.command != reduce::EphemerisCommand::Jump) return;
  SearchSessionState& ss = session.search;
  search::ClearSearchLimits(ss.settings);
  ss.settings.extremaOn = kOff;
  ss.justConfigured = false;
}

bool SearchJustConfigured(const Session& session) { return session.search.justConfigured; }

double WholeStepInterval(double interval, double step) {
  if (!(step > 0)) return interval;
  const double d = std::trunc(interval / step) * step;
  if (d == interval) return interval;
  return d + (d > 0 ? step : (d < 0 ? -step : 0));
}

double SearchJumpInterval(Session& session, double interval, double step) {
  session.search.finalEpoch = session.state.epoch + interval;
  session.search.finalDirection = interval < 0 ? -1 : 1;
  return WholeStepInterval(interval, step);
}

bool PastSearchFinalDate(const Session& session, double tt) {
  const SearchSessionState& ss = session.search;
  if (ss.finalDirection > 0) return tt > ss.finalEpoch;
  if (ss.finalDirection < 0) return tt < ss.finalEpoch;
  return false;
}

std::string SetUpSearchRequest(Session& session, reduce::EphemerisResult& result, bool extremes) {
  if (!session.console) return "";
  const std::vector<std::string> names = BodyNames(session.bodies);
  search::SetupContext c;
  c.bodyCount = session.bodies.bodyCount;
  c.moonIndex = session.bodies.moonIndex;
  c.names = &names;
  c.stars = &session.stars;
  c.ecliptic = session.run.ephemeris.ecliptic != kOff;
  c.topocentric = Topocentric(session.run.ephemeris);
  c.deltaT = &session.run.deltaT;
  c.deltaTAutomatic = &session.run.ephemeris.deltaTAutomatic;
  const bool armed =
      search::SetUpSearch(*session.console, extremes ? 'I' : 'Y', c, session.search.settings, "");
  if (!armed) return "";
  session.search.justConfigured = true;
  reduce::RequestJump(result, session.state, session.run.ephemeris);
  return "";
}

void DrawSearchBanner(Session& session) {
  const SearchSettings& s = session.search.settings;
  if (!session.console || !search::AnySearchOn(s)) return;
  platform::Console& console = *session.console;
  const std::vector<std::string> names = BodyNames(session.bodies);
  for (const search::BannerLine& l :
       search::SearchBanner(s, session.bodies.bodyCount, names,
                            session.run.ephemeris.ecliptic != kOff, LeftOffset(console)))
    console.PrintAt(l.row, l.column, l.text, 14, 1);
  console.Refresh();
}

void AddSearchHooks(Session& session, engine::RunHooks& hooks) {
  SearchSessionState& ss = session.search;
  engine::Engine& engine = session.run.engine;
  ss.run.reset();
  engine.searchActive = search::AnySearchOn(ss.settings);
  if (!engine.searchActive) return;
  ss.run = std::make_unique<SearchRunState>();
  SearchRunState& r = *ss.run;
  const SearchSettings& s = ss.settings;
  r.limits = search::ComputeSearchLimits(s);
  hooks.moonSearchStep = MoonSearchStep(session);
  hooks.hitBodies = &r.hitBodies;
  if (s.starAngleLimit != 0) {
    hooks.refreshInterval = Topocentric(session.run.ephemeris) ? 3 : 6;
    hooks.rebaseFrameAtStart = true;
  }
  if (search::PairSearchOn(s)) {
    hooks.candidatePairs = 0;
    hooks.eventsFound = 0;
  }
  engine::RunHooks* hooksPtr = &hooks;
  hooks.beginSearchRun = [&session](engine::Engine&, const engine::RunArgs&) {
    SearchRunState& run = *session.search.run;
    const BodySet& b = session.bodies;
    run.snapshot.Allocate(session.state.bodyCapacity);
    run.flags.Reset(b.bodyCount + 1);
    run.hidden.assign(static_cast<size_t>(b.bodyCapacity) + 2, 0);
    for (int i = 0; i <= b.bodyCount + 1 && static_cast<size_t>(i) < run.hidden.size(); ++i)
      run.hidden[i] = session.run.ephemeris.Shown(i) ? 0 : 1;
    run.prefilter.Reset();
    run.paths.StartRun();
    run.multiple.Reset(b.bodyCount);
    FillReportContext(session, run);
    if (session.search.settings.starAngleLimit != 0) {
      PrepareRunStars(session, run);
      RotateRunStars(session, run);
    }
    try {
      search::StartReports(run.report);
    } catch (const RunError& e) {
      if (session.console)
        session.console->PrintAt(22, 2, FormatError(e.number(), "StartReports", e.line()), 12, 1);
    }
  };
  hooks.searchFrameUpdate = [&session](engine::Engine&, double) {
    SearchRunState* run = session.search.run.get();
    if (run && session.search.settings.starAngleLimit != 0) RotateRunStars(session, *run);
    if (run) run->report.obliquity = run->report.precession ? FrameObliquity(session.run.frame)
                                                            : run->report.obliquity;
  };
  hooks.detectors = [&session, hooksPtr](const engine::StepReport& rep) {
    StepDetectors(session, rep, *hooksPtr);
  };
  hooks.endOfSearchRun = [&session](engine::Engine&) {
    SearchRunState* run = session.search.run.get();
    if (!run) return;
    const SearchSettings& s = session.search.settings;
    if (session.console) {
      search::FinishSearchRun(*session.console, run->report, run->flags);
      const bool angular = s.angleLimit != 0 || s.starAngleLimit != 0;
      if (angular && run->report.centreIndex == session.bodies.earthIndex && run->paths.written) {
        platform::Console* console = session.console;
        search::AskDisplayPaths(*console, LeftOffset(*console),
                                [console] { return search::RunPathViewer("", console); });
      }
    }
    run->listed = true;
    search::EndSearchRun(session.search.settings);
  };
}

void FinishSearchJump(Session& session) {
  SearchSessionState& ss = session.search;
  if (ss.run && !ss.run->listed) search::EndSearchRun(ss.settings);
  // The star search is the session's to switch off; the catalogue's own
  // directions were never changed, so the star list stands as loaded.
  ss.settings.starAngleLimit = 0;
  ss.justConfigured = false;
  ss.finalDirection = 0;
  ss.run.reset();
  session.run.engine.searchActive = false;
}

}  // namespace travo::session
