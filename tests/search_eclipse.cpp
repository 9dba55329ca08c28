// Impacts, FindSpot, ground paths and multiple conjunctions on hand-built
// geometry. The oracle for every position on the Earth is ERFA: the
// geodetic <-> geocentric conversion (eraGd2gc) on the ellipsoid the program
// uses, the 1982 mean sidereal time (eraGmst82) and the horizon conversion
// (eraHd2ae).
#include <erfa.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_files.h"
#include "scripted_console.h"
#include "search/distance_detector.h"
#include "search/eclipse.h"
#include "search/reports.h"
#include "search_motion.h"

namespace travo::search {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = 180 / kPi;
const double kFlattening = 1 - std::sqrt(1 - kEarthEccentricitySquared);

// Greenwich sidereal time of the oracle (no equation of the equinoxes).
double Gmst(double ut) { return eraGmst82(2451545.0, ut); }

// The frame position (Gm) of the point at geodetic lon/lat (degrees), height
// 0, at the sidereal time gast.
void PointOnEarth(double lonDeg, double latDeg, double gast, double p[3]) {
  double xyz[3];
  ASSERT_EQ(eraGd2gce(kEarthEquatorialRadius * 1e9, kFlattening, lonDeg / kDeg, latDeg / kDeg, 0, xyz), 0);
  const double c = std::cos(gast), s = std::sin(gast);
  p[0] = (c * xyz[0] - s * xyz[1]) * 1e-9;
  p[1] = (s * xyz[0] + c * xyz[1]) * 1e-9;
  p[2] = xyz[2] * 1e-9;
}

// Unit vector (frame) of the direction at azimuth az (from north through
// east) and altitude alt, degrees, seen from lon/lat at gast.
void LocalDirection(double lonDeg, double latDeg, double gast, double azDeg, double altDeg, double d[3]) {
  const double phi = latDeg / kDeg, lam = lonDeg / kDeg + gast;
  const double up[3] = {std::cos(phi) * std::cos(lam), std::cos(phi) * std::sin(lam), std::sin(phi)};
  const double north[3] = {-std::sin(phi) * std::cos(lam), -std::sin(phi) * std::sin(lam), std::cos(phi)};
  const double east[3] = {-std::sin(lam), std::cos(lam), 0};
  const double az = azDeg / kDeg, alt = altDeg / kDeg;
  for (int k = 0; k < 3; ++k)
    d[k] = std::cos(alt) * (std::cos(az) * north[k] + std::sin(az) * east[k]) + std::sin(alt) * up[k];
}

std::vector<std::string> ReadLines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// ---------------------------------------------------------------- FindSpot

struct SpotCase {
  double lon, lat;   // the point the axis passes through, degrees
  double az, alt;    // direction from it towards the bodies, degrees
  bool star;
};

class FindSpotOnAxis : public ::testing::TestWithParam<SpotCase> {};

TEST_P(FindSpotOnAxis, ReturnsThePointTheAxisPassesThrough) {
  const SpotCase c = GetParam();
  const double ut = 9720.3;  // 2026 August 12, 19:12 UT
  const double gast = Gmst(ut);
  double p[3], d[3];
  PointOnEarth(c.lon, c.lat, gast, p);
  LocalDirection(c.lon, c.lat, gast, c.az, c.alt, d);

  SpotInput in;
  in.ut = ut;
  const double L = 0.3844, D = 149.6;  // Moon and Sun distances from the spot, Gm
  for (int k = 0; k < 3; ++k) {
    in.nearer[k] = p[k] + L * d[k];
    in.farther[k] = c.star ? d[k] : p[k] + (L + D) * d[k];
  }
  in.farIsStar = c.star;
  in.nearRadius = 0.0017374;
  in.farRadius = c.star ? 0 : 0.696;
  const Spot s = FindSpot(in);
  ASSERT_TRUE(s.hit);
  EXPECT_NEAR(s.latitude, c.lat, 1e-7);
  EXPECT_NEAR(s.longitude, c.lon, 1e-7);
  EXPECT_NEAR(s.altitude, c.alt, 1e-6);
  if (c.alt < 89.9) {
    EXPECT_NEAR(s.azimuth, c.az, 1e-6);
  }
  // The horizon coordinates once more through ERFA's hour angle -> azimuth.
  const double ra = std::atan2(d[1], d[0]), dec = std::asin(d[2]);
  double az = 0, el = 0;
  eraHd2ae(gast + c.lon / kDeg - ra, dec, c.lat / kDeg, &az, &el);
  EXPECT_NEAR(s.altitude, el * kDeg, 1e-6);

  // Umbra from similar triangles: the cone's vertex lies R_n D / (R_f - R_n)
  // behind the nearer body.
  if (!c.star) {
    const double vertex = in.nearRadius * D / (in.farRadius - in.nearRadius);
    const double umbraKm = in.nearRadius * (vertex - L) / vertex * 1e6;
    EXPECT_NEAR(s.wMin, 2 * umbraKm, 1e-3);
    EXPECT_NEAR(s.hwMin, std::fabs(umbraKm), 1e-3);
  } else {
    EXPECT_NEAR(s.wMin, 2 * 1737.4, 1e-6);
  }
  EXPECT_NEAR(s.hwMax, s.hwMin / std::max(std::sin(c.alt / kDeg), std::sin(1 / kDeg)), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Geometries, FindSpotOnAxis,
                         ::testing::Values(SpotCase{0, 0, 90, 90, false},        // sub-solar point
                                           SpotCase{-12.5, 43.2, 250, 25, false},  // Spain, evening Sun
                                           SpotCase{151.2, -33.9, 10, 60, false},  // Sydney
                                           SpotCase{-70.0, 82.0, 135, 5, false},   // low, far north
                                           SpotCase{100.0, -60.0, 300, 40, true},  // star occultation
                                           SpotCase{179.9, 10.0, 45, 70, true}));

TEST(FindSpot, TheAxisPassingBesideTheEarthIsAMiss) {
  SpotInput in;
  in.ut = 0;
  // Axis parallel to x at 7000 km from it.
  in.nearer[0] = 0.38, in.nearer[1] = 0.007, in.nearer[2] = 0;
  in.farther[0] = 150, in.farther[1] = 0.007, in.farther[2] = 0;
  in.nearRadius = 0.0017374, in.farRadius = 0.696;
  EXPECT_FALSE(FindSpot(in).hit);
  // Just inside the polar radius along z (6356.75 km): a hit at the pole's side.
  in.nearer[1] = 0, in.nearer[2] = 0.00635;
  in.farther[1] = 0, in.farther[2] = 0.00635;
  const Spot s = FindSpot(in);
  ASSERT_TRUE(s.hit);
  EXPECT_GT(s.latitude, 85);
  // 6358 km is above the pole: miss on the ellipsoid, though inside the equatorial radius.
  in.nearer[2] = in.farther[2] = 0.006358;
  EXPECT_FALSE(FindSpot(in).hit);
  // The Earth in front of n as seen from f (n behind the Earth): no spot.
  in.nearer[0] = -0.38, in.nearer[2] = in.farther[2] = 0;
  EXPECT_FALSE(FindSpot(in).hit);
}

TEST(FindSpot, AnAnnularShadowHasANegativeWidthAndTheErrorGrowsWithTheLever) {
  SpotInput in;
  in.ut = 100;
  in.nearer[0] = 0.406;  // the Moon near apogee
  in.farther[0] = 147.1;  // the Sun near perihelion
  in.nearRadius = 0.0017374, in.farRadius = 0.696;
  in.nearSigma = 1;  // km
  const Spot s = FindSpot(in);
  ASSERT_TRUE(s.hit);
  EXPECT_LT(s.wMin, 0);
  // 1 km of the Moon moves the axis by (D + L) / D km at the ground.
  const double L = 0.406 - kEarthEquatorialRadius, D = 147.1 - 0.406;
  EXPECT_NEAR(s.hwErr, (D + L) / D / std::sin(s.altitude / kDeg), 1e-9);

  // A star 1 microradian off moves the axis by that much times the lever from n.
  SpotInput star = in;
  star.farIsStar = true;
  star.farther[0] = 1;
  star.farRadius = 0;
  star.nearSigma = 0;
  star.farSigma = 1e-6;
  const Spot t = FindSpot(star);
  ASSERT_TRUE(t.hit);
  EXPECT_NEAR(t.wMin, 2 * 1737.4, 1e-9);
  EXPECT_NEAR(t.hwErr, 1e-6 * L * 1e6 / std::sin(t.altitude / kDeg), 1e-9);
}

// ---------------------------------------------------------------- impacts

// Linear motions sampled into the snapshot of a step (no accelerations).
using testing::MakeSnapshot;
using testing::Motion;
using testing::State;

Motion Linear(const double p0[3], const double v[3], double t0) {
  const double a[3] = {p0[0], p0[1], p0[2]}, w[3] = {v[0], v[1], v[2]};
  return [=](double t) {
    return State{{a[0] + w[0] * (t - t0), a[1] + w[1] * (t - t0), a[2] + w[2] * (t - t0)},
                 {w[0], w[1], w[2]},
                 {0, 0, 0}};
  };
}
Motion AtRest() {
  return [](double) { return State{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}; };
}

// An asteroid (body 4) that strikes the Earth (body 3) at lon/lat, arriving
// from azimuth az and altitude alt relative to the ground with speed km/s, at
// fraction 0.4 of a one-day step.
struct ImpactScene {
  double lon, lat, az, alt, speedKms;
  double tEnd = 9000.5, h = 1, x = 0.4;
  double deltaT = 69.0 / 86400;
  double radiusJ = 0;  // Gm

  StepSnapshot Snapshot() const {
    const double tt = tEnd - h + h * x;
    const double gast = Gmst(tt - deltaT);
    double p[3], from[3];
    PointOnEarth(lon, lat, gast, p);
    LocalDirection(lon, lat, gast, az, alt, from);
    // Inertial relative velocity: against the radiant, plus the ground's own motion.
    const double v = speedKms * 0.0864;
    const double ground[3] = {-kEarthRotation * p[1], kEarthRotation * p[0], 0};
    double w[3], start[3];
    const double rp = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    for (int k = 0; k < 3; ++k) {
      w[k] = -v * from[k] + ground[k];
      start[k] = p[k] + radiusJ * p[k] / rp;  // the body's centre at contact
    }
    const double earthP[3] = {-26.0, 144.5, 62.6}, earthV[3] = {-2.58, -0.43, -0.19};
    double bodyP[3];
    for (int k = 0; k < 3; ++k) bodyP[k] = earthP[k] + start[k];
    double bodyV[3] = {earthV[0] + w[0], earthV[1] + w[1], earthV[2] + w[2]};
    return MakeSnapshot({AtRest(), AtRest(), AtRest(), Linear(earthP, earthV, tt), Linear(bodyP, bodyV, tt)},
                        tEnd, h);
  }
};

TEST(ImpactSearch, FindsTheGroundPointArrivalDirectionAndSpeed) {
  const std::vector<ImpactScene> scenes = {
      {-3.7, 40.4, 120, 40, 20}, {139.7, 35.7, 300, 10, 35}, {-58.4, -34.6, 10, 75, 12}, {20, 85, 200, 30, 18}};
  for (const ImpactScene& scene : scenes) {
    SCOPED_TRACE(scene.lat);
    const StepSnapshot s = scene.Snapshot();
    std::vector<double> radius = {0.696, 0, 0, kEarthEquatorialRadius, scene.radiusJ};
    ImpactInputs in;
    in.radius = &radius;
    in.earthIndex = 3;
    const double dt = scene.deltaT;
    in.deltaTDays = [dt](double) { return dt; };
    ImpactEvent e;
    double x = 0;
    // Bracketed by a moment shortly after contact, when the body is deep inside.
    ASSERT_TRUE(FindImpact(s, 3, 4, scene.x + 0.0002, in, &e, &x));
    EXPECT_NEAR(x, scene.x, 2e-6);
    EXPECT_NEAR(e.latitude, scene.lat, 2e-4);
    EXPECT_NEAR(e.longitude, scene.lon, 2e-4);
    EXPECT_NEAR(e.altitude, scene.alt, 0.02);
    EXPECT_NEAR(e.azimuth, scene.az, 0.05);
    EXPECT_NEAR(e.speed, scene.speedKms, 0.01);
    EXPECT_NEAR(e.time, scene.tEnd - 1 + scene.x + 0.5, 3e-6);
    EXPECT_EQ(e.pairKey, MakePairKey(3, 4));
  }
}

ReportContext MakeContext(const std::string& dir, const SearchSettings* settings,
                          const std::vector<BodyIdentity>* bodies) {
  ReportContext c;
  c.dir = dir;
  c.settings = settings;
  c.bodies = bodies;
  c.bodyCount = static_cast<int>(bodies->size()) - 1;
  c.earthIndex = 3;
  c.moonIndex = 10;
  c.centreIndex = 3;
  return c;
}

std::vector<BodyIdentity> Identities(const std::vector<std::string>& names, const std::vector<double>& radii) {
  std::vector<BodyIdentity> out(names.size());
  for (size_t k = 0; k < names.size(); ++k) {
    out[k].name = names[k];
    out[k].catalogueNumber = static_cast<double>(k);
    out[k].radius = radii[k];
  }
  return out;
}

TEST(ImpactSearch, TheSpatialDetectorWritesOneImpactLineWithTheGroundPoint) {
  scratch::TempDir dir("eclipse");
  ImpactScene scene{-3.7, 40.4, 120, 40, 20};
  scene.radiusJ = 0.0000005;  // a 500 m asteroid
  const StepSnapshot s = scene.Snapshot();
  SearchSettings settings;
  settings.distanceLimit = 1000;
  const std::vector<BodyIdentity> ids =
      Identities({"Sun", "Mercury", "Venus", "Earth", "Apophis"}, {0.696, 0.00244, 0.00605, 0.00637814, 5e-7});
  ReportContext c = MakeContext(dir.str(), &settings, &ids);
  StartReports(c);

  std::vector<double> radius;
  for (const BodyIdentity& b : ids) radius.push_back(b.radius);
  DistanceBodies bodies;
  bodies.radius = &radius;
  SearchRunFlags flags;
  flags.Reset(4);
  CandidateList candidates(8);
  candidates.Add(3, 4);
  ImpactInputs in;
  in.radius = &radius;
  in.deltaTDays = [&](double) { return scene.deltaT; };
  int written = 0;
  auto onImpact = [&](int i, int j, double upper) { written += RunImpactSearch(c, s, i, j, upper, in); };
  // The same step seen twice: the body is reported once per run.
  for (int pass = 0; pass < 2; ++pass)
    DetectDistanceEvents(settings, ComputeSearchLimits(settings), s, candidates, bodies, flags,
                         [](const DistanceEvent&) {}, onImpact);
  EXPECT_EQ(written, 1);

  const std::vector<std::string> lines = ReadLines(dir.path / kImpactFile);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], ImpactHeader());
  // Longitude and latitude in their columns ("####.### ", " ###.###  ").
  std::istringstream fields(lines[1].substr(14));
  std::string date, time;
  double distance, speed, lon, lat, az, alt;
  fields >> date >> time >> distance >> speed >> lon >> lat >> az >> alt;
  EXPECT_NEAR(lon, -3.7, 0.0015);
  EXPECT_NEAR(lat, 40.4, 0.0015);
  EXPECT_NEAR(az, 120, 1);
  EXPECT_NEAR(alt, 40, 1);
  EXPECT_NEAR(speed, 20, 0.001);
  EXPECT_NEAR(distance, 0.0063695, 0.0000015);  // ellipsoid radius at 40.4 deg + 500 m
  EXPECT_NE(lines[1].find("Earth"), std::string::npos);
  EXPECT_NE(lines[1].find("Apophis"), std::string::npos);
}

TEST(ImpactSearch, TwoAsteroidsCollidingHaveNoGroundPoint) {
  scratch::TempDir dir("eclipse");
  const double p0[3] = {100, 50, 0}, v0[3] = {0.1, 0, 0};
  const double p1[3] = {100, 50.000001, 0}, v1[3] = {0.1, -0.5, 0};  // meets body 3 at tEnd - 0.5
  const StepSnapshot s = MakeSnapshot({AtRest(), AtRest(), AtRest(), AtRest(), Linear(p0, v0, 10.0),
                                       Linear(p1, v1, 10.0)},
                                      10.5, 1);
  SearchSettings settings;
  settings.distanceLimit = 1000;
  const std::vector<BodyIdentity> ids = Identities({"Sun", "a", "b", "Earth", "Ceres", "Vesta"},
                                                   {0.696, 0, 0, 0.00637814, 0.000476, 0.000263});
  ReportContext c = MakeContext(dir.str(), &settings, &ids);
  StartReports(c);
  std::vector<double> radius;
  for (const BodyIdentity& b : ids) radius.push_back(b.radius);
  ImpactInputs in;
  in.radius = &radius;
  ImpactEvent e;
  double x = 0;
  // Bracketed by the minimum (x = 0.5), as the detector does.
  ASSERT_TRUE(FindImpact(s, 4, 5, 0.5, in, &e, &x));
  // Contact when 1e-6 + 0.5 (10 - t) = R4 + R5.
  EXPECT_NEAR(x, 0.5 - (0.000476 + 0.000263 - 0.000001) / 0.5, 1e-7);
  ASSERT_TRUE(RunImpactSearch(c, s, 4, 5, 0.5, in));
  const std::vector<std::string> lines = ReadLines(dir.path / kImpactFile);
  ASSERT_EQ(lines.size(), 2u);
  const size_t at = ImpactLine(c, e).find("Ceres") - 10 - 18;  // names after az, alt and the blanks
  EXPECT_EQ(lines[1].substr(at, 18), std::string(18, ' '));
  // Apart at the bracket: no contact.
  EXPECT_FALSE(FindImpact(s, 4, 5, 0.2, in, &e));
}

// ---------------------------------------------------------------- path tracing

// A Moon (body 10) crossing the Sun's direction (body 0) in a straight line,
// seen from the Earth's centre: closest geocentric approach b (Gm, off the
// line towards +z) at t0.
struct EclipseScene {
  double t0 = 9720.74;  // TT
  double moonDistance = 0.363, sunDistance = 151.8;  // Moon near perigee: total
  double offset = 0.002;         // Gm, the Moon's miss distance from the Earth-Sun line
  double moonSpeed = 1.0 * 86.4 * 1e-3 * 0;  // set below
  double sunDir[3] = {0, 0, 0};
  double cross[3] = {0, 0, 0};

  EclipseScene() {
    // Sun towards RA 140 deg, Dec +15 deg (mid-August).
    const double ra = 140 / kDeg, dec = 15 / kDeg;
    sunDir[0] = std::cos(dec) * std::cos(ra), sunDir[1] = std::cos(dec) * std::sin(ra), sunDir[2] = std::sin(dec);
    // Moon moving eastwards (increasing RA) at 1 km/s.
    cross[0] = -std::sin(ra), cross[1] = std::cos(ra), cross[2] = 0;
    moonSpeed = 1.0 * 0.0864;  // Gm/day
  }
  GeocentricPosition Positions() const {
    EclipseScene s = *this;
    return [s](int body, double tt, double p[3]) {
      const double up[3] = {s.sunDir[1] * s.cross[2] - s.sunDir[2] * s.cross[1],
                            s.sunDir[2] * s.cross[0] - s.sunDir[0] * s.cross[2],
                            s.sunDir[0] * s.cross[1] - s.sunDir[1] * s.cross[0]};
      for (int k = 0; k < 3; ++k) {
        if (body == 0) p[k] = s.sunDistance * s.sunDir[k];
        else p[k] = s.moonDistance * s.sunDir[k] + s.moonSpeed * (tt - s.t0) * s.cross[k] + s.offset * up[k];
      }
    };
  }
  EclipseEvent Event() const {
    EclipseEvent e;
    e.epoch = t0;
    e.first = 10;
    e.second = 0;
    // Geocentric separation at t0 and its rate.
    const double moonAngle = std::atan2(offset, moonDistance);
    e.separation = moonAngle * kDeg;
    e.angularSpeed = moonSpeed / moonDistance * kDeg / 86400;
    e.summary = "      10 Moon / 0 Sun";
    e.eventLine = "event line";
    return e;
  }
};

struct PathRig {
  scratch::TempDir dir{"eclipse"};
  SearchSettings settings;
  std::vector<BodyIdentity> ids;
  ReportContext context;
  PathInputs inputs;
  PathFileState state;

  explicit PathRig(const EclipseScene& scene, bool topocentric = false) {
    settings.angleLimit = 1000;
    settings.moonMode = true;
    settings.eclipseMode = true;
    std::vector<std::string> names(11, "body");
    std::vector<double> radii(11, 0.001);
    names[0] = "Sun", radii[0] = 0.696;
    names[3] = "Earth", radii[3] = kEarthEquatorialRadius;
    names[10] = "Moon", radii[10] = 0.0017374;
    ids = Identities(names, radii);
    context = MakeContext(dir.str(), &settings, &ids);
    context.topocentric = topocentric;
    inputs.report = &context;
    inputs.position = scene.Positions();
    inputs.deltaTDays = [](double) { return 69.2 / 86400; };
  }
};

TEST(PathTracing, SamplesTheCrossingAtWholeIntervalsAndWritesTheCentralLine) {
  EclipseScene scene;
  PathRig rig(scene);
  const EclipseEvent ev = scene.Event();
  const PathResult r = TracePath(rig.inputs, ev, rig.state);
  ASSERT_TRUE(r.axisHitsEarth);
  EXPECT_EQ(r.fileName, "SunMo000.OCC");
  EXPECT_TRUE(rig.state.written);
  EXPECT_EQ(rig.state.counter, 1);

  // S' (the Earth seen from the Moon, against the Sun) and the crossing length.
  const double sPrime = kDeg * kEarthEquatorialRadius * (scene.sunDistance - scene.moonDistance) /
                        (scene.sunDistance * scene.moonDistance);
  const double crossing = 2880 * std::sqrt(sPrime * sPrime - ev.separation * ev.separation) /
                          (86400 * ev.angularSpeed);
  EXPECT_GT(crossing, 200);
  EXPECT_LT(crossing, 300);
  // k = 1: q = floor(C / 100) = 2 minutes; n = round(C / 2 + 1) intervals each side.
  EXPECT_DOUBLE_EQ(r.intervalMinutes, std::floor(crossing / 100));
  EXPECT_EQ(r.samples, 2 * std::lround(crossing / r.intervalMinutes + 1) + 1);
  // The axis is on the Earth for about the crossing time.
  EXPECT_NEAR(r.kept * r.intervalMinutes, crossing, 3 * r.intervalMinutes);

  const std::vector<std::string> lines = ReadLines(rig.dir.path / "SunMo000.OCC");
  ASSERT_EQ(static_cast<int>(lines.size()), r.kept + 1);
  EXPECT_EQ(lines[0].rfind(kPathColumnHeader, 0), 0u);
  EXPECT_NE(lines[0].find("Moon / 0 Sun"), std::string::npos);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 9), "     69.2");
  // Every sample at a whole minute multiple of the interval, and on the
  // central line FindSpot gives for that instant.
  for (size_t n = 1; n < lines.size(); ++n) {
    const std::string& l = lines[n];
    int hh = 0, mm = 0, ss = 0;
    ASSERT_EQ(std::sscanf(l.c_str() + 13, "%d:%d:%d", &hh, &mm, &ss), 3) << l;
    EXPECT_EQ(ss, 0);
    EXPECT_EQ((hh * 60 + mm) % static_cast<int>(r.intervalMinutes), 0);
    double lon, lat, az, alt, w, hw1, hw2, err;
    ASSERT_EQ(std::sscanf(l.c_str() + 21, "%lf %lf %lf %lf %lf %lf %lf %lf", &lon, &lat, &az, &alt, &w, &hw1, &hw2,
                          &err),
              8)
        << l;
    EXPECT_GE(hw2, hw1);
    EXPECT_GT(w, 0);  // total
  }
  // Middle sample against FindSpot at the same UT.
  const std::string& mid = lines[lines.size() / 2];
  int hh = 0, mm = 0;
  std::sscanf(mid.c_str() + 13, "%d:%d", &hh, &mm);
  const double ut = std::floor(scene.t0 - 0.5) + 0.5 + (hh * 60 + mm) / 1440.0;
  SpotInput in;
  in.ut = ut;
  scene.Positions()(10, ut + 69.2 / 86400, in.nearer);
  scene.Positions()(0, ut + 69.2 / 86400, in.farther);
  in.nearRadius = 0.0017374, in.farRadius = 0.696;
  const Spot spot = FindSpot(in);
  ASSERT_TRUE(spot.hit);
  double lon = 0, lat = 0;
  std::sscanf(mid.c_str() + 21, "%lf %lf", &lon, &lat);
  EXPECT_NEAR(lon, spot.longitude, 6e-5);
  EXPECT_NEAR(lat, spot.latitude, 6e-5);

  // The next event gets the next number.
  EXPECT_EQ(TracePath(rig.inputs, ev, rig.state).fileName, "SunMo001.OCC");
}

TEST(PathTracing, AnAxisMissingTheEarthWritesNothing) {
  EclipseScene scene;
  scene.offset = 0.0085;  // beyond S' (about 0.95 deg at the Moon's distance)
  PathRig rig(scene);
  const PathResult r = TracePath(rig.inputs, scene.Event(), rig.state);
  EXPECT_FALSE(r.axisHitsEarth);
  EXPECT_FALSE(rig.state.written);
  EXPECT_EQ(rig.state.counter, 0);
  EXPECT_TRUE(std::filesystem::is_empty(rig.dir.path));
}

TEST(PathTracing, AWriteErrorIsShownAndEndsThePath) {
  EclipseScene scene;
  PathRig rig(scene);
  rig.context.dir = (rig.dir.path / "missing" / "deeper").string();
  auto console = scripted::ScriptedConsole("{Enter}");
  rig.inputs.console = console.get();
  const PathResult r = TracePath(rig.inputs, scene.Event(), rig.state);
  EXPECT_TRUE(r.axisHitsEarth);
  EXPECT_EQ(r.kept, 0);
  EXPECT_FALSE(rig.state.written);
  EXPECT_TRUE(scripted::ScreenHas(*console, "Error 70 is in FindSpot"));
  EXPECT_TRUE(console->ScriptFinished());
}

TEST(PathTracing, TheTopocentricWindowKeepsOnlyPathsNearTheSite) {
  EclipseScene scene;
  const EclipseEvent ev = scene.Event();
  // Where the central line is at the event.
  SpotInput in;
  in.ut = scene.t0 - 69.2 / 86400;
  scene.Positions()(10, scene.t0, in.nearer);
  scene.Positions()(0, scene.t0, in.farther);
  const Spot centre = FindSpot(in);
  ASSERT_TRUE(centre.hit);

  struct Site {
    double lon, lat;
    bool selected;
  };
  const std::vector<Site> sites = {{centre.longitude + 3, centre.latitude - 2, true},
                                   {centre.longitude + 100, centre.latitude, false},
                                   {centre.longitude, centre.latitude - 40, false},
                                   {centre.longitude, std::max(-89.0, centre.latitude - 17), false}};
  for (const Site& site : sites) {
    SCOPED_TRACE(site.lat);
    PathRig rig(scene, true);
    rig.settings.geoWindow = 15;
    rig.context.siteLatitude = site.lat / kDeg;
    rig.context.siteLongitude = site.lon / kDeg;
    StartReports(rig.context);
    const PathResult r = TracePath(rig.inputs, ev, rig.state);
    EXPECT_EQ(r.selectedOccultation, site.selected);
    const std::vector<std::string> selocc = ReadLines(rig.dir.path / kSelOccFile);
    ASSERT_GE(selocc.size(), 2u);
    EXPECT_EQ(selocc.size(), site.selected ? 3u : 2u);
    if (site.selected) {
      EXPECT_EQ(selocc.back(), "event line");
      // Every kept sample within the window.
      const std::vector<std::string> path = ReadLines(rig.dir.path / r.fileName);
      ASSERT_GT(path.size(), 1u);
      for (size_t n = 1; n < path.size(); ++n) {
        double lon, lat;
        std::sscanf(path[n].c_str() + 21, "%lf %lf", &lon, &lat);
        EXPECT_LE(std::fabs(lat - site.lat), 15.0001);
        EXPECT_LE(std::fabs(std::remainder(lon - site.lon, 360.0)) * std::cos(site.lat / kDeg), 15.0001);
      }
      // The topocentric base count: finer sampling.
      EXPECT_LT(r.intervalMinutes, 2);
    } else {
      EXPECT_FALSE(rig.state.written);
      EXPECT_TRUE(r.fileName.empty());
    }
  }
}

TEST(PathTracing, AStarOccultationByAnAsteroidNeedsTheSunDown) {
  // An asteroid 1 AU away passing in front of a star in the night sky of the
  // site, then the same in daylight.
  for (bool night : {true, false}) {
    SCOPED_TRACE(night);
    EclipseScene scene;
    PathRig rig(scene, true);
    rig.settings = SearchSettings{};
    rig.settings.starAngleLimit = 100;
    rig.settings.geoWindow = 45;
    const double ut = scene.t0 - 69.2 / 86400, gast = Gmst(ut);
    const double siteLon = 10, siteLat = 45;
    rig.context.siteLatitude = siteLat / kDeg, rig.context.siteLongitude = siteLon / kDeg;
    // Star at the site's zenith; the Sun straight below (night) or above (day).
    double star[3];
    LocalDirection(siteLon, siteLat, gast, 0, 90, star);
    // The asteroid 1 AU away crosses the star's line of sight at t0 at 2.3 km/s.
    const double asteroid = 149.6;
    const double across[3] = {-star[1], star[0], 0};
    const double n = std::hypot(across[0], across[1]);
    const double t0 = scene.t0;
    rig.inputs.position = [&, n, t0](int body, double tt, double p[3]) {
      for (int k = 0; k < 3; ++k)
        p[k] = body == 0 ? (night ? -150 : 150) * star[k] : asteroid * star[k] + 0.2 * (tt - t0) * across[k] / n;
    };
    StartReports(rig.context);
    EclipseEvent ev;
    ev.epoch = scene.t0;
    ev.first = 5;
    ev.second = 7;
    ev.star = true;
    std::copy(star, star + 3, ev.starDirection);
    ev.separation = 0;
    ev.angularSpeed = 1e-6;
    ev.eventLine = "star event";
    const PathResult r = TracePath(rig.inputs, ev, rig.state);
    ASSERT_TRUE(r.axisHitsEarth);
    EXPECT_EQ(r.selectedOccultation, night);
    EXPECT_EQ(rig.state.written, night);
    if (night) {
      EXPECT_EQ(r.fileName, "body_I7.OCC");
    }
  }
}

// ---------------------------------------------------------------- file names

TEST(PathFiles, NamesAreNumberedOrBuiltFromSafeNameFragments) {
  EXPECT_EQ(MoonSunPathFileName(0), "SunMo000.OCC");
  EXPECT_EQ(MoonSunPathFileName(42), "SunMo042.OCC");
  EXPECT_EQ(MoonSunPathFileName(999), "SunMo999.OCC");
  EXPECT_EQ(MoonSunPathFileName(1000), "SunMo000.OCC");

  SearchSettings settings;
  const std::vector<BodyIdentity> ids =
      Identities({"Sun", "../etc", "", "Earth", "2001 FO32", "Venus", "Hale-Bopp/C", " .x"},
                 std::vector<double>(8, 0));
  catalog::StarCatalogue stars;
  stars.catalogueNumber = {0, 116658, 0};
  ReportContext c = MakeContext("", &settings, &ids);
  c.stars = &stars;
  struct Case {
    int first, second;
    bool star;
    const char* name;
  };
  const std::vector<Case> cases = {
      {5, 0, false, "Venus_Sun.OCC"},   {1, 6, false, "etc_HaleBopp.OCC"}, {2, 4, false, "B2_2001FO32.OCC"},
      {7, 3, false, "x_Earth.OCC"},     {5, 1, true, "Venus_S116658.OCC"}, {5, 2, true, "Venus_I2.OCC"},
  };
  for (const Case& k : cases) {
    const std::string name = PairPathFileName(c, k.first, k.second, k.star);
    EXPECT_EQ(name, k.name);
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_NE(name[0], '.');
    EXPECT_NE(name[0], '-');
  }
}

TEST(PathFiles, TheViewerGetsEveryPathFileAsItsOwnArgument) {
  scratch::TempDir dir("eclipse");
  for (const char* n : {"SunMo001.OCC", "SunMo000.OCC", "a b;rm -rf x.OCC", "MINDIST.DAT"})
    scratch::WriteWholeFile(dir.path / n, "x\n");
  const std::vector<std::string> argv = PathViewerCommand(dir.path.string());
  ASSERT_EQ(argv.size(), 4u);
  EXPECT_NE(argv[0].find("travo-paths"), std::string::npos);
  EXPECT_EQ(argv[1], (dir.path / "SunMo000.OCC").string());
  EXPECT_EQ(argv[2], (dir.path / "SunMo001.OCC").string());
  EXPECT_EQ(argv[3], (dir.path / "a b;rm -rf x.OCC").string());
  // No path file: the viewer is not started.
  scratch::TempDir empty("eclipse");
  EXPECT_EQ(RunPathViewer(empty.path.string()), -1);
}

// ---------------------------------------------------------------- multiple conjunctions

// Bodies 1..4 moving linearly on the sky (small angles around +x), meeting
// near t0; body 0 the Sun far from them.
struct SkyScene {
  double t0 = 500;
  // Offsets (rad) at t0 and rates (rad/day) in y and z.
  std::vector<std::array<double, 4>> tracks = {
      {0, 0, 0, 0}, {0.001, 0.0005, -0.002, 0.0}, {-0.0008, 0.0002, 0.002, 0.0},
      {0.0002, -0.0009, 0.0, 0.002}, {0.0, 0.0004, 0.0, -0.002}};
  DirectionAt Directions() const {
    SkyScene s = *this;
    return [s](int body, double tt, double u[3]) {
      if (body == 0) {
        u[0] = 0, u[1] = 1, u[2] = 0;
        return;
      }
      const auto& k = s.tracks[body];
      const double dt = tt - s.t0;
      u[0] = 1;
      u[1] = k[0] + k[2] * dt;
      u[2] = k[1] + k[3] * dt;
      const double n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
      for (int q = 0; q < 3; ++q) u[q] /= n;
    };
  }
};

TEST(MultipleConjunctions, AGroupIsWrittenOnceAtItsLeastSpread) {
  scratch::TempDir dir("eclipse");
  SkyScene scene;
  SearchSettings settings;
  settings.angleLimit = 200;  // 0.2 deg
  settings.multipleConjunction = true;
  settings.multipleMinimum = 2;  // four bodies
  std::vector<BodyIdentity> ids = Identities({"Sun", "Mars", "Jupiter", "Saturn", "Vesta"}, {0.696, 0, 0, 0, 0});
  ReportContext c = MakeContext(dir.str(), &settings, &ids);
  c.centreIndex = 9;  // none of them
  StartReports(c);
  SearchRunFlags flags;
  flags.Reset(4);
  std::fill(flags.inCandidate.begin(), flags.inCandidate.end(), 1);
  MultipleInputs in;
  in.report = &c;
  in.flags = &flags;
  in.direction = scene.Directions();
  in.magnitude = [](int body, double) { return body == 4 ? -100.0 : body * 0.5; };
  in.step = 1;
  in.thetaPrime = 0.2 / kDeg;
  in.bodyCount = 4;
  MultipleConjunctionMemory memory;
  memory.Reset(4);
  EXPECT_EQ(memory.capacity, 4u * 8 + 8192);

  // Triggered by the Mars-Jupiter conjunction half a day off the group's least spread.
  EXPECT_EQ(CollectMultipleConjunction(in, 1, 2, scene.t0 + 0.3, memory), 1);
  // The same group again from another of its pairs: remembered.
  EXPECT_EQ(CollectMultipleConjunction(in, 3, 4, scene.t0 - 0.2, memory), 0);

  const std::vector<std::string> lines = ReadLines(dir.path / kMultipleFile);
  ASSERT_EQ(lines.size(), 2u);
  const std::string& l = lines[1];
  // The least spread of the four: brute force over time.
  double bestT = 0, bestSpread = 1e9;
  for (double t = scene.t0 - 2; t <= scene.t0 + 2; t += 1e-4) {
    double u[5][3];
    for (int b = 1; b <= 4; ++b) scene.Directions()(b, t, u[b]);
    double worst = 0;
    for (int a = 1; a <= 4; ++a)
      for (int b = a + 1; b <= 4; ++b) {
        const double d = std::acos(std::min(1.0, u[a][0] * u[b][0] + u[a][1] * u[b][1] + u[a][2] * u[b][2]));
        worst = std::max(worst, d);
      }
    if (worst < bestSpread) bestSpread = worst, bestT = t;
  }
  double jd = 0, dmed = 0, dmax = 0;
  ASSERT_EQ(std::sscanf(l.c_str() + 18, "%lf %lf %lf", &jd, &dmed, &dmax), 3) << l;
  EXPECT_NEAR(jd, bestT, 0.01);
  EXPECT_NEAR(dmax, bestSpread * kDeg, 0.0015);
  EXPECT_LT(dmed, dmax);
  // Elongation from the Sun (90 deg, the Sun at +y: the group lies west of it),
  // the two faintest known magnitudes (Saturn 1.5, Jupiter 1.0), the members.
  EXPECT_NE(l.find("  90  - "), std::string::npos) << l;
  EXPECT_NE(l.find("  1.0   1.5 "), std::string::npos) << l;
  for (const char* name : {"Mars", "Jupiter", "Saturn", "Vesta"}) EXPECT_NE(l.find(name), std::string::npos);
}

TEST(MultipleConjunctions, LargerGroupsGiveEveryCombinationFromTheMinimum) {
  scratch::TempDir dir("eclipse");
  SkyScene scene;
  SearchSettings settings;
  settings.angleLimit = 200;
  settings.multipleConjunction = true;
  settings.multipleMinimum = 1;  // three bodies or more
  std::vector<BodyIdentity> ids = Identities({"Sun", "Mars", "Jupiter", "Saturn", "Vesta"}, {0.696, 0, 0, 0, 0});
  ReportContext c = MakeContext(dir.str(), &settings, &ids);
  c.centreIndex = 9;
  SearchRunFlags flags;
  flags.Reset(4);
  std::fill(flags.inCandidate.begin(), flags.inCandidate.end(), 1);
  MultipleInputs in;
  in.report = &c;
  in.flags = &flags;
  in.direction = scene.Directions();
  in.step = 1;
  in.thetaPrime = 0.2 / kDeg;
  in.bodyCount = 4;
  MultipleConjunctionMemory memory;
  memory.Reset(4);
  // Extra members Saturn and Vesta: {Saturn}, {Vesta}, {Saturn, Vesta}.
  EXPECT_EQ(CollectMultipleConjunction(in, 1, 2, scene.t0, memory), 3);
  // Vesta hidden: only {Saturn}, already written.
  std::vector<char> hidden(5, 0);
  hidden[4] = 1;
  in.hidden = &hidden;
  EXPECT_EQ(CollectMultipleConjunction(in, 1, 2, scene.t0, memory), 0);
  // A minimum of four extra members: none.
  settings.multipleMinimum = 3;
  in.hidden = nullptr;
  EXPECT_EQ(CollectMultipleConjunction(in, 1, 2, scene.t0, memory), 0);
}

TEST(MultipleConjunctions, TheMemoryKnowsAGroupByItsMembersAndTimeAndForgetsTheOldest) {
  MultipleConjunctionMemory m;
  m.Reset(0);
  m.capacity = 3;
  const std::vector<int> group = {0, 1, 6}, other = {0, 1, 5};
  m.Remember(10, group);
  EXPECT_TRUE(m.Seen(10.9, group));
  EXPECT_TRUE(m.Seen(9.1, group));
  EXPECT_FALSE(m.Seen(11.1, group));
  EXPECT_FALSE(m.Seen(10, other));  // another grouping at the same time is its own event
  m.Remember(20, other);
  m.Remember(30, other);
  m.Remember(40, other);  // overwrites the first
  EXPECT_FALSE(m.Seen(10, group));
  EXPECT_TRUE(m.Seen(40, other));
}

}  // namespace
}  // namespace travo::search
