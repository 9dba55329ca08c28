// The switches of the ephemeris screen: centre, frame, corrections, units,
// hidden bodies and back-step. Switches hold 0 (off) or -1 (on).
// graphicsMode, elementsMode, adaptiveStep, centreIndex, timeUnit and
// stepScale live in SessionState; the Delta-T mode in DeltaTSettings.
#pragma once
#include <vector>

#include "core/real.h"
#include "core/time_origins.h"

namespace travo::reduce {

struct EphemerisOptions {
  Flag orthogonal = kOff;         // O: rectangular table
  Flag showVelocity = kOff;       // ^: velocities in the rectangular table
  Flag geocentric = kOn;          // H (shown inverted as "Heliocentric"): centre the Earth
  Flag topocentric = kOff;        // T: observer on the Earth's surface
  Flag planetocentric = kOff;     // C: centre SessionState::centreIndex
  Flag ecliptic = kOff;           // E
  Flag horizontal = kOff;         // Z: azimuth, altitude, rise/transit/set
  Flag riseSetRefraction = kOn;   // @
  Flag riseSetLimb = kOn;         // )
  double refEquinoxYear = 0;      // R: 0 = equinox of date
  DaysJ2000Tt refEquinoxJD = 0;   // the fixed reference equinox (JD2000, not a JD)
  Flag precession = kOn;          // P
  Flag nutation = kOn;            // N
  Flag aberration = kOn;          // A
  Flag lightTime = kOn;           // L
  Flag deltaTAutomatic = kOff;    // Delta-T was switched on by T or Z, not by the user
  Flag backStep = kOff;           // B: integrate backwards
  Flag decimalUnits = kOff;       // M
  Flag distanceInGm = kOff;       // mouse on the distance header (only with decimalUnits)
  Flag hidePlanets = kOff;        // /
  Flag fileOutput = kOff;         // F: file-output switch
  // Per body (index 0..bodyCapacity + 1): -1 shown, 0 hidden. Empty means all shown.
  std::vector<Flag> bodyShown;

  bool Shown(int body) const {
    return body < 0 || body >= static_cast<int>(bodyShown.size()) || bodyShown[body] != kOff;
  }
};

// The values at program start (every field as in the table of the ephemeris
// screen); bodies slots 0..bodyCapacity + 1 are all shown.
void ResetEphemerisOptions(EphemerisOptions& options, int bodyCapacity);

// The reset of each main-menu pass: orthogonal, ecliptic, horizontal,
// planetocentric, decimal units, hiding, file output off; geocentric,
// precession, nutation, aberration, light-time and both rise/set corrections
// on; equinox of date. showVelocity, topocentric, the Delta-T flag and
// backStep are kept (backStep is set again when the output step is entered).
void ResetEphemerisOptionsForMenu(EphemerisOptions& options);

// Places are seen from the observer's site: T on and geocentric output.
inline bool TopocentricPlaces(const EphemerisOptions& o) {
  return o.topocentric != kOff && o.geocentric != kOff;
}

}  // namespace travo::reduce
