// A small solar system taken from the Swiss Ephemeris (DE431-based) for the
// reduction and table tests: geometric barycentric J2000 states of the Sun,
// Mars and the Earth and the geocentric Moon, put into a BodySet in the
// integration frame as the integrator would hold them.
#pragma once
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <string>

#include "core/body_set.h"
#include "core/session_state.h"
#include "frame/epoch_frame.h"
#include "reduce/apparent.h"
#include "reduce/ephemeris_options.h"
#include "timescale/delta_t.h"

namespace reduce_test {

constexpr double kGmPerAu = 149.5978707;  // IAU 2012 au in Gm, as the Swiss Ephemeris uses it
constexpr double kArcsecPerRad = 206264.80624709636;
constexpr int kSun = 0, kMars = 1, kEarth = 2, kMoon = 3;

inline void UseEphemerisFiles() {
  static bool done = false;
  if (!done) {
    static char path[] = "/usr/share/libswe/ephe";
    swe_set_ephe_path(path);
    done = true;
  }
}

// State from swe_calc, asserting that the JPL-derived files answered.
inline void SweCalc(double jdTT, int body, int flags, double out[6]) {
  UseEphemerisFiles();
  char err[AS_MAXCH] = {0};
  const int got = swe_calc(jdTT, body, flags, out, err);
  ASSERT_GE(got, 0) << err;
  ASSERT_TRUE(got & SEFLG_SWIEPH) << "fell back to an analytical theory: " << err;
}

constexpr int kGeometricFlags = SEFLG_SWIEPH | SEFLG_XYZ | SEFLG_EQUATORIAL | SEFLG_J2000 |
                                SEFLG_NONUT | SEFLG_TRUEPOS | SEFLG_NOABERR | SEFLG_NOGDEFL |
                                SEFLG_ICRS | SEFLG_SPEED;

struct Scene {
  travo::SessionState state;
  travo::BodySet bodies;
  travo::frame::EpochFrame frame;
  travo::frame::PrecessionTable table;
  travo::reduce::EphemerisOptions options;
  travo::timescale::DeltaTSettings deltaT;
  travo::reduce::ObserverGlobals observer;
  travo::reduce::DisplayState display;
  double j2000[4][6] = {};  // the input states, Gm and Gm/day, J2000

  travo::reduce::ReductionContext Context() {
    return travo::reduce::ReductionContext{state,   bodies,  frame,    table,   options,
                                           deltaT,  observer, display, false,   nullptr};
  }
};

// frameLead: days from the epoch to the frame epoch of the integration frame.
inline void BuildScene(Scene& s, double jdTT, double frameLead = 30, double stepSize = 1,
                       int direction = 1, int capacity = 10) {
  s.state.epoch = jdTT - 2451545.0;
  s.state.stepSize = stepSize;
  s.state.direction = direction;
  s.state.AU = kGmPerAu;
  s.state.dataSetKind = 1;
  s.bodies.Allocate(capacity);
  s.bodies.bodyCount = 3;
  s.bodies.majorCount = 3;
  s.bodies.earthIndex = kEarth;
  s.bodies.moonIndex = kMoon;
  s.state.earthIndex = kEarth;
  s.state.moonIndex = kMoon;
  s.state.majorCount = 3;
  s.state.centreIndex = kEarth;
  s.bodies.name[kSun] = "SUN      ";
  s.bodies.name[kMars] = "MARS     ";
  s.bodies.name[kEarth] = "EARTH    ";
  s.bodies.name[kMoon] = "MOON     ";
  s.bodies.radius[kSun] = 0.696;
  s.bodies.radius[kMars] = 0.0033895;
  s.bodies.radius[kEarth] = 0.006378137;
  s.bodies.radius[kMoon] = 0.0017374;
  s.bodies.magnitudeParameter[kMars] = -1.52;
  s.bodies.magnitudeParameter[kMoon] = 0.21;
  travo::reduce::ResetEphemerisOptions(s.options, s.bodies.bodyCapacity);
  s.display.Allocate(s.bodies.bodyCapacity);

  const int ids[4] = {SE_SUN, SE_MARS, SE_EARTH, SE_MOON};
  for (int i = 0; i < 4; ++i) {
    const int flags = kGeometricFlags | (i == kMoon ? 0 : SEFLG_BARYCTR);
    double x[6];
    SweCalc(jdTT, ids[i], flags, x);
    for (int j = 0; j < 6; ++j) s.j2000[i][j] = x[j] * kGmPerAu;
    s.bodies.x[i] = s.j2000[i][0];
    s.bodies.y[i] = s.j2000[i][1];
    s.bodies.z[i] = s.j2000[i][2];
    s.bodies.vx[i] = static_cast<travo::Real>(s.j2000[i][3]) * stepSize * direction;
    s.bodies.vy[i] = static_cast<travo::Real>(s.j2000[i][4]) * stepSize * direction;
    s.bodies.vz[i] = static_cast<travo::Real>(s.j2000[i][5]) * stepSize * direction;
  }
  travo::frame::InitEpochFrame(s.frame);
  travo::frame::UpdateEpochRotation(s.state.epoch + frameLead,
                                    travo::frame::NutationModel::kSingleTerm, s.table, s.frame);
  travo::frame::RotateToDate(s.frame, 0, 3, s.bodies.x, s.bodies.y, s.bodies.z,
                             travo::frame::DatePlane::kEquator);
  travo::frame::RotateToDate(s.frame, 0, 3, s.bodies.vx, s.bodies.vy, s.bodies.vz,
                             travo::frame::DatePlane::kEquator);
}

// Right ascension and declination (radians) of body i seen from the entry k
// of the display copies.
inline void RaDec(const travo::reduce::DisplayState& d, int i, int k, double& ra, double& dec) {
  const double x = d.x[i] - d.x[k], y = d.y[i] - d.y[k], z = d.z[i] - d.z[k];
  ra = std::atan2(y, x);
  if (ra < 0) ra += 2 * M_PI;
  dec = std::atan2(z, std::hypot(x, y));
}

// Angle between two directions given by RA/Dec in radians, arcseconds.
inline double SeparationArcsec(double ra1, double dec1, double ra2, double dec2) {
  const double a[3] = {std::cos(dec1) * std::cos(ra1), std::cos(dec1) * std::sin(ra1), std::sin(dec1)};
  const double b[3] = {std::cos(dec2) * std::cos(ra2), std::cos(dec2) * std::sin(ra2), std::sin(dec2)};
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  return std::atan2(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]), dot) * kArcsecPerRad;
}

}  // namespace reduce_test
