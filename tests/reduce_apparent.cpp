// Apparent places, the observer and horizontal coordinates (sidereal time:
// frame_earth),
// against the Swiss Ephemeris and ERFA.
#include <erfa.h>
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <cstring>
#include <iostream>

#include "core/math_helpers.h"
#include "frame/sidereal_time.h"
#include "reduce/apparent.h"
#include "reduce_test_scene.h"

using travo::timescale::DeltaTMode;

namespace {

using namespace reduce_test;
using travo::Real;
using travo::reduce::ReduceForDisplay;

// ------------------------------------------------------ horizontal coords

TEST(HorizontalCoordinates, MatchErfaHd2ae) {
  struct Case {
    double ha, dec, lat;
  };
  const Case cases[] = {{0.3, 0.2, 0.9},   {-1.2, -0.4, 0.7}, {2.9, 1.1, -0.5},
                        {-3.0, 0.0, 0.0},  {1.0, -1.3, -1.2}, {0.0, -0.2, 0.6}};
  for (const Case& c : cases) {
    const double ra = 1.7;
    Real az = 0, alt = 0;
    travo::reduce::HorizontalCoordinates(ra, c.dec, ra + c.ha, c.lat, az, alt);
    double eaz = 0, eel = 0;
    eraHd2ae(c.ha, c.dec, c.lat, &eaz, &eel);
    // ERFA measures from the north through the east, ours from the south through the west.
    EXPECT_NEAR(std::remainder(static_cast<double>(az) - (eaz - M_PI), 2 * M_PI), 0, 1e-12);
    EXPECT_NEAR(static_cast<double>(alt), eel, 1e-12);
  }
}

TEST(HorizontalCoordinates, ZenithAndNadir) {
  Real az = 1, alt = 0;
  travo::reduce::HorizontalCoordinates(0.5, 0.8, 0.5, 0.8, az, alt);
  EXPECT_NEAR(static_cast<double>(alt), M_PI / 2, 1e-9);
  travo::reduce::HorizontalCoordinates(0.5, -0.8, 0.5 + M_PI, 0.8, az, alt);
  EXPECT_NEAR(static_cast<double>(alt), -M_PI / 2, 1e-9);
}

TEST(HorizontalCoordinates, TableAtanConvention) {
  EXPECT_DOUBLE_EQ(static_cast<double>(travo::reduce::TableAtan2(0, -1)), M_PI);
  EXPECT_DOUBLE_EQ(static_cast<double>(travo::reduce::TableAtan2(0, 0)), M_PI / 2);
  EXPECT_DOUBLE_EQ(static_cast<double>(travo::reduce::TableAtan2(-1, 0)), -M_PI / 2);
  EXPECT_NEAR(static_cast<double>(travo::reduce::TableAtan2(-1, -1)), -3 * M_PI / 4, 1e-15);
}

// --------------------------------------------------------- apparent places

// Apparent geocentric places of date (light-time, aberration, precession,
// 1980 nutation) against the Swiss Ephemeris without light deflection, from
// 1000 to 3000. Near 2000 the agreement (0.03") is set by the frame bias
// between the ICRS input and the mean J2000 equator we take it for; at 1000
// and 3000 the difference of the precession models (0.1-0.2") dominates.
TEST(ApparentPlaces, AgreeWithSwissEphemeris) {
  const double epochs[] = {2451545.0, 2433282.5, 2455363.5, 2460389.5, 2469807.5, 2086302.5, 2816787.5};
  const int bodies[] = {kSun, kMars, kMoon};
  const int sweIds[] = {SE_SUN, SE_MARS, SE_MOON};
  double worst[3] = {0, 0, 0};
  for (double jd : epochs) {
    Scene s;
    BuildScene(s, jd);
    auto ctx = s.Context();
    ReduceForDisplay(ctx);
    for (int k = 0; k < 3; ++k) {
      double ra = 0, dec = 0;
      RaDec(s.display, bodies[k], kEarth, ra, dec);
      double x[6];
      SweCalc(jd, sweIds[k], SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_NOGDEFL, x);
      const double sep = SeparationArcsec(ra, dec, x[0] * M_PI / 180, x[1] * M_PI / 180);
      worst[k] = std::max(worst[k], sep);
      EXPECT_LT(sep, 0.5) << "body " << bodies[k] << " JD " << jd;
    }
  }
  std::cout << "apparent places, worst difference from Swiss Ephemeris: Sun " << worst[0]
            << "\", Mars " << worst[1] << "\", Moon " << worst[2] << "\"\n";
}

// Backwards integration (direction -1) and another step size must give the
// same places: velocities are stored per step with the direction's sign.
TEST(ApparentPlaces, IndependentOfStepAndDirection) {
  Scene a, b;
  BuildScene(a, 2455363.5, 30, 1, 1);
  BuildScene(b, 2455363.5, 30, 3, -1);
  auto ca = a.Context();
  auto cb = b.Context();
  ReduceForDisplay(ca);
  ReduceForDisplay(cb);
  for (int i : {kSun, kMars, kMoon}) {
    double ra1, dec1, ra2, dec2;
    RaDec(a.display, i, kEarth, ra1, dec1);
    RaDec(b.display, i, kEarth, ra2, dec2);
    EXPECT_LT(SeparationArcsec(ra1, dec1, ra2, dec2), 1e-6) << i;
  }
}

TEST(ApparentPlaces, GeometricOutputIsTheInputStateInJ2000) {
  Scene s;
  BuildScene(s, 2460389.5);
  s.options.aberration = s.options.lightTime = false;
  s.options.precession = s.options.nutation = false;
  auto ctx = s.Context();
  ReduceForDisplay(ctx);
  for (int i = 0; i < 4; ++i) {
    const double off = i == kMoon ? 1 : 0;  // the Moon's entry is made absolute
    const double ex = s.j2000[i][0] + off * s.j2000[kEarth][0];
    const double ey = s.j2000[i][1] + off * s.j2000[kEarth][1];
    const double ez = s.j2000[i][2] + off * s.j2000[kEarth][2];
    const double scale = std::hypot(ex, ey, ez);
    EXPECT_NEAR(s.display.x[i], ex, 1e-13 * scale);
    EXPECT_NEAR(s.display.y[i], ey, 1e-13 * scale);
    EXPECT_NEAR(s.display.z[i], ez, 1e-13 * scale);
    EXPECT_NEAR(s.display.vx[i], s.j2000[i][3] + off * s.j2000[kEarth][3], 1e-12);
  }
  // Distances are geometric, from the centre (the Earth; the Moon from the Earth).
  const double dm = std::hypot(s.j2000[kMoon][0], s.j2000[kMoon][1], s.j2000[kMoon][2]);
  EXPECT_NEAR(s.display.distance[kMoon], dm, 1e-9);
  EXPECT_EQ(s.display.radialVelocity[kEarth], 0.0);  // the centre itself: no NaN
}

TEST(ApparentPlaces, EclipticOfJ2000WithoutPrecession) {
  Scene s;
  BuildScene(s, 2455363.5);
  s.options.aberration = s.options.lightTime = false;
  s.options.precession = s.options.nutation = false;
  s.options.ecliptic = true;
  auto ctx = s.Context();
  ReduceForDisplay(ctx);
  double x[6];
  SweCalc(2455363.5, SE_MARS,
          SEFLG_SWIEPH | SEFLG_J2000 | SEFLG_NONUT | SEFLG_TRUEPOS | SEFLG_NOABERR |
              SEFLG_NOGDEFL | SEFLG_ICRS,
          x);
  const double px = s.display.x[kMars] - s.display.x[kEarth];
  const double py = s.display.y[kMars] - s.display.y[kEarth];
  const double pz = s.display.z[kMars] - s.display.z[kEarth];
  double lon = std::atan2(py, px) * 180 / M_PI;
  if (lon < 0) lon += 360;
  const double lat = std::atan2(pz, std::hypot(px, py)) * 180 / M_PI;
  EXPECT_NEAR(lon, x[0], 0.05 / 3600);
  EXPECT_NEAR(lat, x[1], 0.05 / 3600);
}

TEST(ApparentPlaces, BodySetAndFrameAreLeftAsFound) {
  Scene s;
  BuildScene(s, 2460389.5, 3);
  s.options.topocentric = true;
  s.options.ecliptic = true;
  s.deltaT.mode = DeltaTMode::kAuto;
  s.state.siteLatitude = 0.7;
  const travo::BodySet before = s.bodies;
  const travo::frame::EpochFrame frameBefore = s.frame;
  auto ctx = s.Context();
  ReduceForDisplay(ctx);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::memcmp(&before.x[i], &s.bodies.x[i], 10), 0);
    EXPECT_EQ(std::memcmp(&before.vz[i], &s.bodies.vz[i], 10), 0);
  }
  EXPECT_EQ(std::memcmp(&frameBefore.cosTheta, &s.frame.cosTheta, 10), 0);
  EXPECT_EQ(std::memcmp(&frameBefore.sinEps, &s.frame.sinEps, 10), 0);
  EXPECT_EQ(frameBefore.epoch, s.frame.epoch);
  EXPECT_EQ(frameBefore.nutation, s.frame.nutation);
}

TEST(ApparentPlaces, HeliocentricKeepsTheSunUncorrectedAndTheMoonGeocentric) {
  Scene s;
  BuildScene(s, 2455363.5);
  s.options.geocentric = false;
  s.options.precession = s.options.nutation = false;
  s.state.centreIndex = 0;
  auto ctx = s.Context();
  ReduceForDisplay(ctx);
  // The centre entry is not corrected: it is the J2000 state itself.
  EXPECT_NEAR(s.display.x[kSun], s.j2000[kSun][0], 1e-12);
  // Mars is displaced by light-time and aberration relative to the Sun.
  const double shift = std::hypot(s.display.x[kMars] - s.j2000[kMars][0],
                                  s.display.y[kMars] - s.j2000[kMars][1]);
  EXPECT_GT(shift, 1e-3);
  // The Moon is still referred to the Earth.
  const double dm = std::hypot(s.j2000[kMoon][0], s.j2000[kMoon][1], s.j2000[kMoon][2]);
  EXPECT_NEAR(s.display.distance[kMoon], dm, 1e-9);
}

TEST(ApparentPlaces, CentreOutsideTheSetFallsBackToTheEarth) {
  Scene s;
  BuildScene(s, 2455363.5);
  s.options.planetocentric = true;
  s.state.centreIndex = 500;  // from a set that had more bodies
  EXPECT_EQ(travo::reduce::CentreBody(s.state, s.bodies, s.options), kEarth);
  auto ctx = s.Context();
  ReduceForDisplay(ctx);
  EXPECT_GT(s.display.distance[kMars], 50);
}

// ------------------------------------------------------------- observer

TEST(ObserverState, ZeroUnlessGeocentricAndTopocentric) {
  Scene s;
  BuildScene(s, 2451545.0);
  s.state.siteLatitude = 0.9;
  s.options.topocentric = true;
  s.options.geocentric = false;
  travo::reduce::ObserverState(s.state, s.options, s.frame, false, 0, 0, s.observer);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(s.observer.offset[j], 0);
    EXPECT_EQ(s.observer.velocity[j], 0);
  }
  EXPECT_EQ(s.observer.localSiderealTime, 0);
  s.options.geocentric = true;
  travo::reduce::ObserverState(s.state, s.options, s.frame, false, 0, 0, s.observer);
  const Real r = sqrtl(s.observer.offset[0] * s.observer.offset[0] +
                      s.observer.offset[1] * s.observer.offset[1] +
                      s.observer.offset[2] * s.observer.offset[2]);
  EXPECT_GT(r, 0.00635);
  EXPECT_LT(r, 0.006379);
}

TEST(ObserverState, MatchesErfaGeodeticToGeocentric) {
  Scene s;
  BuildScene(s, 2451545.0);
  s.options.topocentric = true;
  s.options.nutation = false;  // mean sidereal time
  s.state.siteLatitude = 0.8;
  s.state.siteLongitude = -1.2;
  const double height = 2.5e-6;  // Gm (2500 m)
  travo::reduce::ObserverState(s.state, s.options, s.frame, false, 1234.5, height, s.observer);
  double xyz[3];
  // WGS84-like ellipsoid of the session constants.
  const double a = 6378137.0, e2 = 0.006694378, f = 1 - std::sqrt(1 - e2);
  ASSERT_EQ(eraGd2gce(a, f, 0.0, 0.8, 2500.0, xyz), 0);
  const double theta = static_cast<double>(travo::frame::SiderealTime(1234.5, -1.2));
  const double ex = xyz[0] * std::cos(theta), ey = xyz[0] * std::sin(theta), ez = xyz[2];
  EXPECT_NEAR(static_cast<double>(s.observer.offset[0]) * 1e9, ex, 1e-3);
  EXPECT_NEAR(static_cast<double>(s.observer.offset[1]) * 1e9, ey, 1e-3);
  EXPECT_NEAR(static_cast<double>(s.observer.offset[2]) * 1e9, ez, 1e-3);
  // Velocity per step of 1 day: omega x r.
  EXPECT_NEAR(static_cast<double>(s.observer.velocity[0]), -6.3003881 * ey * 1e-9, 1e-15);
  EXPECT_NEAR(static_cast<double>(s.observer.acceleration[1]), -39.69489021 * ey * 1e-9, 1e-15);
}

// The topocentric Moon (parallax up to 1 degree) against the Swiss
// Ephemeris' topocentric place: checks the observer's position and the
// sidereal time together.
TEST(ObserverState, TopocentricMoonAgreesWithSwissEphemeris) {
  const double epochs[] = {2455363.5 + 0.3, 2460389.5 + 0.71};
  double worst = 0;
  for (double jd : epochs) {
    Scene s;
    BuildScene(s, jd, 3);
    s.options.topocentric = true;
    s.state.siteLatitude = 51.4779 * M_PI / 180;
    s.state.siteLongitude = -0.0015 * M_PI / 180;
    s.state.siteHeight = 46e-9;
    s.deltaT.mode = DeltaTMode::kFixed;
    s.deltaT.a = swe_deltat(jd) * 86400;
    auto ctx = s.Context();
    ReduceForDisplay(ctx);
    double ra, dec;
    RaDec(s.display, kMoon, kEarth, ra, dec);
    swe_set_topo(-0.0015, 51.4779, 46);
    double x[6];
    SweCalc(jd, SE_MOON, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_NOGDEFL | SEFLG_TOPOCTR, x);
    double gx[6];
    SweCalc(jd, SE_MOON, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_NOGDEFL, gx);
    const double parallax = SeparationArcsec(x[0] * M_PI / 180, x[1] * M_PI / 180,
                                             gx[0] * M_PI / 180, gx[1] * M_PI / 180);
    ASSERT_GT(parallax, 600);  // the test means something only with a real parallax
    const double sep = SeparationArcsec(ra, dec, x[0] * M_PI / 180, x[1] * M_PI / 180);
    worst = std::max(worst, sep);
    EXPECT_LT(sep, 1.0) << "JD " << jd;
  }
  std::cout << "topocentric Moon, worst difference from Swiss Ephemeris: " << worst << "\"\n";
}

}  // namespace

namespace {

// The apparent velocity (the rate of the apparent place, with the
// accelerations of the last step) against the Swiss Ephemeris' speed of the
// apparent position, in the J2000 frame.
TEST(ApparentPlaces, VelocityIsTheRateOfTheApparentPlace) {
  const double jd = 2460389.5;
  Scene s;
  BuildScene(s, jd, 0);  // integration frame = J2000 rotated to the epoch itself
  const int ids[4] = {SE_SUN, SE_MARS, SE_EARTH, SE_MOON};
  const double dt = 0.01;
  double acc[4][3];
  for (int i = 0; i < 4; ++i) {
    const int flags = kGeometricFlags | (i == kMoon ? 0 : SEFLG_BARYCTR);
    double a[6], b[6];
    SweCalc(jd + dt, ids[i], flags, a);
    SweCalc(jd - dt, ids[i], flags, b);
    for (int j = 0; j < 3; ++j) acc[i][j] = (a[3 + j] - b[3 + j]) / (2 * dt) * kGmPerAu;
  }
  // Internal accelerations (times step squared), in the integration frame.
  for (int i = 0; i < 4; ++i) {
    s.bodies.ax[i] = acc[i][0];
    s.bodies.ay[i] = acc[i][1];
    s.bodies.az[i] = acc[i][2];
  }
  travo::frame::RotateToDate(s.frame, 0, 3, s.bodies.ax, s.bodies.ay, s.bodies.az,
                             travo::frame::DatePlane::kEquator);
  s.options.precession = s.options.nutation = false;
  auto ctx = s.Context();
  ReduceForDisplay(ctx);
  // The rate of the Swiss Ephemeris' apparent place by central differences
  // (its own speed values leave out the change of the light-time). Only the
  // motion across the line of sight is compared: the apparent vector here is
  // the geometric one plus |p| v/c, whose length differs from the Swiss
  // Ephemeris' by (u.v/c)|p|, and so does the radial part of its rate.
  const int apparent = SEFLG_SWIEPH | SEFLG_XYZ | SEFLG_EQUATORIAL | SEFLG_J2000 | SEFLG_NONUT |
                       SEFLG_NOGDEFL | SEFLG_ICRS;
  for (int i : {kMars, kMoon, kSun}) {
    double a[6], b[6], m[6];
    const double h = 0.001;
    SweCalc(jd + h, ids[i], apparent, a);
    SweCalc(jd - h, ids[i], apparent, b);
    SweCalc(jd, ids[i], apparent, m);
    double rate[3], ps[3];
    for (int j = 0; j < 3; ++j) {
      rate[j] = (a[j] - b[j]) / (2 * h) * kGmPerAu;
      ps[j] = m[j] * kGmPerAu;
    }
    const double p[3] = {s.display.x[i] - s.display.x[kEarth], s.display.y[i] - s.display.y[kEarth],
                         s.display.z[i] - s.display.z[kEarth]};
    const double v[3] = {s.display.vx[i] - s.display.vx[kEarth],
                         s.display.vy[i] - s.display.vy[kEarth],
                         s.display.vz[i] - s.display.vz[kEarth]};
    // Angular velocity vectors p x v / |p|^2, rad/day.
    auto angular = [](const double* p, const double* v, double* w) {
      const double r2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
      w[0] = (p[1] * v[2] - p[2] * v[1]) / r2;
      w[1] = (p[2] * v[0] - p[0] * v[2]) / r2;
      w[2] = (p[0] * v[1] - p[1] * v[0]) / r2;
    };
    double w1[3], w2[3];
    angular(p, v, w1);
    angular(ps, rate, w2);
    const double err = std::hypot(w1[0] - w2[0], w1[1] - w2[1], w1[2] - w2[2]);
    const double size = std::hypot(w2[0], w2[1], w2[2]);
    EXPECT_LT(err / size, 5e-6) << "body " << i << ": " << err * kArcsecPerRad / 24
                                << "\"/h of " << size * kArcsecPerRad / 24 << "\"/h";
  }
}

}  // namespace
