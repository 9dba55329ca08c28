// The switches of the ephemeris screen: centre, frame, corrections, units,
// hidden bodies and back-step. The switches are plain bools (no file keeps
// them); the per-body list keeps -1 shown, 0 hidden.
// graphicsMode, elementsMode, adaptiveStep, centreIndex, timeUnit and
// stepScale live in SessionState; the Delta-T mode in DeltaTSettings.
#pragma once
#include <vector>

#include "core/real.h"
#include "core/time_origins.h"

namespace travo::reduce {

struct EphemerisOptions {
  bool orthogonal = false;        // O: rectangular table
  bool showVelocity = false;      // ^: velocities in the rectangular table
  bool geocentric = true;         // H (shown inverted as "Heliocentric"): centre the Earth
  bool topocentric = false;       // T: observer on the Earth's surface
  bool planetocentric = false;    // C: centre SessionState::centreIndex
  bool ecliptic = false;          // E
  bool horizontal = false;        // Z: azimuth, altitude, rise/transit/set
  bool riseSetRefraction = true;  // @
  bool riseSetLimb = true;        // )
  double refEquinoxYear = 0;      // R: 0 = equinox of date
  DaysJ2000Tt refEquinoxJD = 0;   // the fixed reference equinox (JD2000, not a JD)
  bool precession = true;         // P
  bool nutation = true;           // N
  bool aberration = true;         // A
  bool lightTime = true;          // L
  bool deltaTAutomatic = false;   // Delta-T was switched on by T or Z, not by the user
  bool backStep = false;          // B: integrate backwards
  bool decimalUnits = false;      // M
  bool distanceInGm = false;      // mouse on the distance header (only with decimalUnits)
  bool hidePlanets = false;       // /
  bool fileOutput = false;        // F: file-output switch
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
  return o.topocentric && o.geocentric;
}

}  // namespace travo::reduce
