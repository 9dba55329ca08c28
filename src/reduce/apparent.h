// Apparent places: the reduction of the integrated state to the output
// copies the ephemeris tables and the graphic view show. It picks the centre,
// places the observer on the Earth's surface, applies light-time and
// aberration to first order, and rotates into the display frame.
//
// Units: positions Gm; "internal" velocities are Gm per integration step
// times the direction of integration (as BodySet::vx), internal
// accelerations Gm per step squared (as BodySet::ax). True velocities are
// internal * direction / stepSize, in Gm/day. Angles in radians; epochs in
// days from J2000 (TT unless said otherwise).
#pragma once
#include <cstdint>
#include <vector>

#include "core/body_set.h"
#include "core/real.h"
#include "core/session_state.h"
#include "core/time_origins.h"
#include "frame/epoch_frame.h"
#include "frame/sidereal_time.h"
#include "reduce/ephemeris_options.h"
#include "timescale/delta_t.h"

namespace travo::reduce {

using frame::kEarthRotationRate;
using frame::kEarthRotationRateSquared;

// The observer's geocentric state, written by ObserverState, in the
// integration frame (true equator of the frame epoch).
struct ObserverGlobals {
  Real offset[3] = {0, 0, 0};        // Gm
  Real velocity[3] = {0, 0, 0};      // internal velocity unit
  Real acceleration[3] = {0, 0, 0};  // internal acceleration unit
  Real localSiderealTime = 0;        // radians
  Real siteVector[3] = {0, 0, 0};    // a (cos phi cos theta, cos phi sin theta, sin phi), Gm
};

// The output copies (doubles), indexed 0..N+1 (N+1 the pseudo-body of the
// centre choice and the searches), in the display frame.
struct DisplayState {
  std::vector<double> x, y, z;     // Gm
  std::vector<double> vx, vy, vz;  // internal velocity unit
  std::vector<double> distance;        // geometric distance from the observer or centre, Gm
  std::vector<double> radialVelocity;  // its rate, internal velocity unit
  double observerVelocity[3] = {0, 0, 0};  // observer's velocity, Gm/day, J2000 equator
  int lastIndex = -1;                      // N+1 of the last reduction

  // Work arrays of the reduction (absolute 80-bit states), kept so that a
  // reduction allocates nothing after the first.
  std::vector<Real> wx, wy, wz, wvx, wvy, wvz, wax, way, waz;
  std::vector<int> centreOf;

  void Allocate(int bodyCapacity);
};

// Star unit vectors (J2000 equator) already computed for the epoch, for the
// graphic view's star display: when given, ReduceForDisplay applies the
// annual aberration and the rotation to the display frame to the listed ones.
struct StarVectors {
  double* x = nullptr;
  double* y = nullptr;
  double* z = nullptr;
  const int32_t* selected = nullptr;
  int count = 0;
};

// Everything the reduction reads and writes.
struct ReductionContext {
  const SessionState& state;  // epoch, step, direction, centre, satellite mode, site, constants
  const BodySet& bodies;      // integration state, left untouched
  frame::EpochFrame& frame;   // the integration frame; changed and restored
  const frame::PrecessionTable& precession;
  const EphemerisOptions& options;
  const timescale::DeltaTSettings& deltaT;
  ObserverGlobals& observer;
  DisplayState& display;
  bool searchRunning = false;
  StarVectors* stars = nullptr;
};


// Delta-T in days at the epoch, 0 when the Delta-T mode is off.
double DeltaTDays(DaysJ2000Tt epoch, const timescale::DeltaTSettings& deltaT);

// The observer's state at ut for a site height (Gm). Zero unless both
// topocentric and geocentric output are on. The local sidereal time includes
// the equation of the equinoxes of the current frame while a search runs or
// when nutation is on. deltaT (days) is TT - UT at ut, for the sidereal time.
void ObserverState(const SessionState& state, const EphemerisOptions& options,
                   const frame::EpochFrame& frame, bool searchRunning, double ut, double height,
                   ObserverGlobals& observer, double deltaT = 0);

// The centre body of the output: the Earth when geocentric, else the Sun;
// centreIndex when planetocentric (and inside 0..N+1).
int CentreBody(const SessionState& state, const BodySet& bodies, const EphemerisOptions& options);
// The centre of body i: the output centre, except that the Moon (and every
// minor body in satellite mode) is always referred to the Earth.
int CentreOf(int body, int centre, const SessionState& state, const BodySet& bodies);
// First-order light-time and aberration for bodies 0..last of the display
// copies (positions, velocities and their distances, as step 4 of the
// reduction leaves them); acc* are the internal accelerations (absolute, the
// Moon's already made barycentric), obs the observer. The centre body and
// every body whose centre is itself are copied unchanged.
void ApparentPlaces(int last, const std::vector<int>& centreOf, int centre, bool lightTime,
                    bool aberration, Real lightSpeed, Real stepSize, int direction,
                    const ObserverGlobals& observer, const std::vector<Real>& px,
                    const std::vector<Real>& py, const std::vector<Real>& pz,
                    const std::vector<Real>& vx, const std::vector<Real>& vy,
                    const std::vector<Real>& vz, const std::vector<Real>& ax,
                    const std::vector<Real>& ay, const std::vector<Real>& az,
                    DisplayState& display);

// The whole reduction of the current epoch into context.display. Leaves the
// body set untouched and the epoch frame exactly as it found it.
void ReduceForDisplay(ReductionContext& context);

// Azimuth (from the south towards the west, (-pi, pi]) and altitude of a
// direction of right ascension ra and declination dec (equator of date) for
// the local sidereal time and the latitude. No refraction.
void HorizontalCoordinates(Real ra, Real dec, Real localSiderealTime, Real latitude,
                           Real& azimuth, Real& altitude);

// atan2 with the convention of the tables: sign(0) = 1, atan(y/x) + sign(y) pi
// when x < 0, sign(y) pi/2 when x = 0.
Real TableAtan2(Real y, Real x);

}  // namespace travo::reduce
