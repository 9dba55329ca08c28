// Initial conditions for engine tests and benchmarks, taken from the Swiss
// Ephemeris (a compression of JPL DE431), with masses from JPL's GM values.
//
// GM values (km^3/s^2) are those of JPL's gm_Horizons.pck, the set consistent
// with DE430/DE431, as shipped by Debian's python3-skyfield in
// skyfield/data/gravitational_parameters.py (keys in brackets). Planet entries
// beyond Mars are system barycentres, as are the Swiss Ephemeris positions.
#pragma once
#include <swephexp.h>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>
#include <string>

#include "core/body_set.h"
#include "core/dynamical_options.h"
#include "core/session_state.h"
#include "engine/collisions.h"
#include "engine/engine.h"

namespace travo::testing {

constexpr double kAuKm = 149597870.700;  // km, IAU 2012 (the Swiss Ephemeris' AU)
constexpr double kAuGm = kAuKm * 1e-6;
constexpr double kDayS = 86400.0;

struct BodyInfo {
  const char* name;
  int sweId;      // -1: the Sun
  double gm;      // km^3/s^2
  double radius;  // Gm
};

// Kind-1/kind-3 body list: Sun, Mercury..Pluto, Moon at 10, Ceres, Pallas, Vesta.
inline const BodyInfo kFullSet[14] = {
    {"Sun", -1, 1.3271244004193938E+11, 0.696},       // [10]
    {"Mercury", SE_MERCURY, 2.2031780000000021E+04, 0.0024397},  // [1]
    {"Venus", SE_VENUS, 3.2485859200000006E+05, 0.0060518},      // [2]
    {"Earth", SE_EARTH, 3.9860043543609598E+05, 0.0063781},      // [399]
    {"Mars", SE_MARS, 4.2828375214000022E+04, 0.0033962},        // [4]
    {"Jupiter", SE_JUPITER, 1.2671276480000021E+08, 0.071492},   // [5]
    {"Saturn", SE_SATURN, 3.7940585200000003E+07, 0.060268},     // [6]
    {"Uranus", SE_URANUS, 5.7945486000000080E+06, 0.025559},     // [7]
    {"Neptune", SE_NEPTUNE, 6.8365271005800236E+06, 0.024764},   // [8]
    {"Pluto", SE_PLUTO, 9.7700000000000068E+02, 0.0011883},      // [9]
    {"Moon", SE_MOON, 4.9028000661637961E+03, 0.0017374},        // [301]
    {"Ceres", SE_CERES, 6.2809393000000000E+01, 0.00047},        // [2000001]
    {"Pallas", SE_PALLAS, 1.3923011000000001E+01, 0.000256},     // [2000002]
    {"Vesta", SE_VESTA, 1.7288008999999999E+01, 0.000263},       // [2000004]
};

// GM in km^3/s^2 -> mass in 10^24 kg with the program's G.
inline Real MassFromGm(double gmKm3s2, const SessionState& s) {
  const Real gmGm3d2 = static_cast<Real>(gmKm3s2) * 1e-18L * kDayS * kDayS;
  return gmGm3d2 / s.G;
}

// Adds `count` massless minor bodies on near-circular heliocentric orbits
// (350..542 Gm, spread in longitude and a little in height).
inline void AddBelt(BodySet& b, const SessionState& s, int count) {
  for (int k = 0; k < count; ++k) {
    const int i = ++b.bodyCount;
    const Real r = 350 + (k % 97) * 2, phi = k * 0.37L;
    const Real v = sqrtl(s.G * b.mass[0] / r) * s.stepSize;
    b.x[i] = b.x[0] + r * cosl(phi);
    b.y[i] = b.y[0] + r * sinl(phi);
    b.z[i] = b.z[0] + (k % 13) - 6;
    b.vx[i] = b.vx[0] - v * sinl(phi);
    b.vy[i] = b.vy[0] + v * cosl(phi);
    b.vz[i] = b.vz[0];
  }
}

// Geometric J2000 (ICRS) equatorial state from the Swiss Ephemeris: heliocentric,
// or geocentric for the Moon. Position Gm, velocity Gm/day. jdTT full Julian Day.
inline void SweState(int sweId, double jdTT, double p[3], double v[3]) {
  static bool pathSet = false;
  if (!pathSet) {
    swe_set_ephe_path(const_cast<char*>("/usr/share/libswe/ephe"));
    pathSet = true;
  }
  int32 flags = SEFLG_SWIEPH | SEFLG_XYZ | SEFLG_EQUATORIAL | SEFLG_J2000 | SEFLG_NONUT |
                SEFLG_TRUEPOS | SEFLG_NOABERR | SEFLG_NOGDEFL | SEFLG_ICRS | SEFLG_SPEED;
  if (sweId != SE_MOON) flags |= SEFLG_HELCTR;
  double xx[6];
  char err[256];
  const int32 ret = swe_calc(jdTT, sweId, flags, xx, err);
  if (ret < 0 || !(ret & SEFLG_SWIEPH))
    throw std::runtime_error(std::string("Swiss Ephemeris fell back or failed: ") + err);
  for (int k = 0; k < 3; ++k) {
    p[k] = xx[k] * kAuGm;
    v[k] = xx[k + 3] * kAuGm;
  }
}

// The model's frame terms for integrating directly in the J2000 equator (no
// frame refresh): the Sun's pole and the J2000 obliquity.
inline void UseJ2000FrameTerms(engine::ForceModel& m, const SessionState& s) {
  const double pole[3] = {0.12232, -0.42317, 0.89775};
  const double len = std::sqrt(pole[0] * pole[0] + pole[1] * pole[1] + pole[2] * pole[2]);
  for (int k = 0; k < 3; ++k) m.sunPole[k] = pole[k] / len;
  const Real eps = s.obliquityJ2000 / 648000 * 3.14159265358979323846264338327950288L;
  m.cosEps = cosl(eps);
  m.sinEps = sinl(eps);
}

// The whole session state an engine was bound to (BindEngine binds the parts
// of one SessionState), for the fixtures that set it up as a session does.
inline SessionState& BoundState(engine::Engine& e) { return static_cast<SessionState&>(*e.step); }

// Loads the first `count` bodies of kFullSet (count 14 = the full data set)
// at jdTT from the Swiss Ephemeris into `b`, as the loader and the first jump
// do: heliocentric positions, Moon geocentric, velocities as displacement per
// step, recentred on the barycentre. dataSetKind 1 or 3 picks the constants.
inline void LoadFullSet(engine::Engine& e, double jdTT, int dataSetKind, int count = 14) {
  BodySet& b = *e.bodies;
  SessionState& s = BoundState(e);
  s.dataSetKind = dataSetKind;
  SetAstronomicalUnit(s);
  b.bodyCount = count - 1;
  b.majorCount = count - 1;
  b.earthIndex = 3;
  b.moonIndex = count > 10 ? 10 : b.bodyCapacity;
  const Real f = s.stepSize * s.direction;
  for (int i = 0; i < count; ++i) {
    double p[3] = {0, 0, 0}, v[3] = {0, 0, 0};
    if (kFullSet[i].sweId >= 0) SweState(kFullSet[i].sweId, jdTT, p, v);
    b.x[i] = p[0], b.y[i] = p[1], b.z[i] = p[2];
    b.vx[i] = v[0] * f, b.vy[i] = v[1] * f, b.vz[i] = v[2] * f;
    b.mass[i] = MassFromGm(kFullSet[i].gm, s);
    b.radius[i] = kFullSet[i].radius;
    b.name[i] = kFullSet[i].name;
    double base = 0;
    if (i > 0 && i != 10) base = engine::SolarTermFromOrbit(p[0], p[1], p[2], v[0], v[1], v[2], s);
    b.solarTermCorrectionBase[i] = base;
    b.solarTermCorrection[i] = base;
  }
  if (count > 10) {
    // The Moon carries the Earth's value.
    b.solarTermCorrectionBase[10] = b.solarTermCorrectionBase[3];
    b.solarTermCorrection[10] = b.solarTermCorrection[3];
  }
  engine::SetUpForceModel(e.model, dataSetKind, b.mass[0], s);
  UseJ2000FrameTerms(e.model, s);
  engine::RecentreOnBarycentre(e);
  s.previousStepSize = s.stepSize;
  engine::RescaleStepVelocities(e, b.bodyCount);
}

// Heliocentric position of body i (geocentric for the Moon), Gm.
inline void HelioPosition(const BodySet& b, int i, double out[3]) {
  if (i == b.moonIndex) {
    out[0] = static_cast<double>(b.x[i]);
    out[1] = static_cast<double>(b.y[i]);
    out[2] = static_cast<double>(b.z[i]);
    return;
  }
  out[0] = static_cast<double>(b.x[i] - b.x[0]);
  out[1] = static_cast<double>(b.y[i] - b.y[0]);
  out[2] = static_cast<double>(b.z[i] - b.z[0]);
}

// The Swiss Ephemeris is a compression of DE431 with ripples of up to a few km
// in position; its instantaneous velocities inherit them, and a velocity error
// of ~0.5 km/day already drifts by hundreds of km a year. This fits the initial
// state of every body (heliocentric; the Moon geocentric) to the ephemeris
// positions sampled daily over +-arcDays by Gauss-Newton with numerical
// partials (each body against its own initial state), in the J2000 frame
// with the engine's current force model. The state is recentred afterwards.
// With `dateFrame` the state is in that frame of date (the model's frame
// terms set for it) and the ephemeris positions are rotated into it.
inline void FitInitialStateToEphemeris(engine::Engine& e, double jdTT, double arcDays = 100,
                                       int iterations = 3,
                                       const frame::EpochFrame* dateFrame = nullptr) {
  BodySet& b = *e.bodies;
  SessionState& s = BoundState(e);
  const int n = b.bodyCount;
  const int samples = static_cast<int>(arcDays);
  const Real h = s.stepSize;
  // Reference positions, days -samples..samples.
  std::vector<double> ref(static_cast<size_t>(2 * samples + 1) * (n + 1) * 3);
  auto R = [&](int day, int i, int c) -> double& {
    return ref[(static_cast<size_t>(day + samples) * (n + 1) + i) * 3 + c];
  };
  for (int d = -samples; d <= samples; ++d)
    for (int i = 1; i <= n; ++i) {
      double p[3], v[3];
      SweState(kFullSet[i].sweId, jdTT + d, p, v);
      if (dateFrame) frame::RotateToDate(*dateFrame, 0, 0, &p[0], &p[1], &p[2], frame::DatePlane::kEquator);
      for (int c = 0; c < 3; ++c) R(d, i, c) = p[c];
    }
  const auto state0 = [&] {
    return std::vector<std::vector<Real>>{b.x, b.y, b.z, b.vx, b.vy, b.vz};
  };
  auto restore = [&](const std::vector<std::vector<Real>>& st) {
    b.x = st[0], b.y = st[1], b.z = st[2], b.vx = st[3], b.vy = st[4], b.vz = st[5];
  };
  // Integrates from the current state over both arcs with 1-day steps and
  // returns the heliocentric (Moon geocentric) positions at every sample.
  auto track = [&](std::vector<double>& out) {
    out.assign(ref.size(), 0);
    const auto st = state0();
    const int dir0 = s.direction;
    for (int sign : {+1, -1}) {
      restore(st);
      s.stepSize = h;  // the restored velocities are per step of h
      if (sign != dir0) {
        s.direction = -s.direction;
        for (int i = 0; i <= n; ++i) b.vx[i] = -b.vx[i], b.vy[i] = -b.vy[i], b.vz[i] = -b.vz[i];
      }
      s.previousStepSize = s.stepSize;
      s.stepSize = 1;
      engine::RescaleStepVelocities(e, n);
      for (int d = 0; d <= samples; ++d) {
        if (d > 0) engine::IntegrateStep(e, 6);
        for (int i = 1; i <= n; ++i) {
          double q[3];
          HelioPosition(b, i, q);
          for (int c = 0; c < 3; ++c)
            out[(static_cast<size_t>(sign * d + samples) * (n + 1) + i) * 3 + c] = q[c];
        }
      }
      s.direction = dir0;
    }
    restore(st);
    s.stepSize = h;
    s.previousStepSize = h;
    engine::RescaleStepVelocities(e, n);
  };
  const Real vScale = s.stepSize * s.direction;  // stepVelocity per Gm/day
  for (int it = 0; it < iterations; ++it) {
    std::vector<double> nominal;
    track(nominal);
    // Partials: the same component of every body perturbed at once.
    std::vector<double> partial[6];
    const double eps[6] = {1e-5, 1e-5, 1e-5, 1e-7, 1e-7, 1e-7};  // Gm, Gm/day
    const auto st = state0();
    for (int p = 0; p < 6; ++p) {
      restore(st);
      for (int i = 1; i <= n; ++i) {
        std::vector<Real>* arr[6] = {&b.x, &b.y, &b.z, &b.vx, &b.vy, &b.vz};
        (*arr[p])[i] += p < 3 ? static_cast<Real>(eps[p]) : static_cast<Real>(eps[p]) * vScale;
      }
      track(partial[p]);
      for (size_t k = 0; k < partial[p].size(); ++k) partial[p][k] = (partial[p][k] - nominal[k]) / eps[p];
    }
    restore(st);
    // Per body: solve the 6x6 normal equations.
    for (int i = 1; i <= n; ++i) {
      double N[6][7] = {};
      for (int d = -samples; d <= samples; ++d)
        for (int c = 0; c < 3; ++c) {
          const size_t k = (static_cast<size_t>(d + samples) * (n + 1) + i) * 3 + c;
          const double r = R(d, i, c) - nominal[k];
          for (int a = 0; a < 6; ++a) {
            for (int q = 0; q < 6; ++q) N[a][q] += partial[a][k] * partial[q][k];
            N[a][6] += partial[a][k] * r;
          }
        }
      for (int a = 0; a < 6; ++a) {  // Gauss-Jordan with partial pivoting
        int piv = a;
        for (int r = a + 1; r < 6; ++r)
          if (std::fabs(N[r][a]) > std::fabs(N[piv][a])) piv = r;
        for (int q = 0; q < 7; ++q) std::swap(N[a][q], N[piv][q]);
        for (int r = 0; r < 6; ++r) {
          if (r == a) continue;
          const double f = N[r][a] / N[a][a];
          for (int q = a; q < 7; ++q) N[r][q] -= f * N[a][q];
        }
      }
      double dx[6];
      for (int a = 0; a < 6; ++a) dx[a] = N[a][6] / N[a][a];
      b.x[i] += dx[0], b.y[i] += dx[1], b.z[i] += dx[2];
      b.vx[i] += dx[3] * vScale, b.vy[i] += dx[4] * vScale, b.vz[i] += dx[5] * vScale;
    }
    engine::RecentreOnBarycentre(e);
  }
}


}  // namespace travo::testing
