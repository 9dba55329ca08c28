/*
 * Sets the switches either by replacing the whole struct or field by field, which keeps whatever
 * is not named.
 */
#include "reduce/ephemeris_options.h"

#include <cstddef>

namespace travo::reduce {

void ResetEphemerisOptions(EphemerisOptions& options, int bodyCapacity) {
  options = EphemerisOptions{};
  // A capacity of 8 gives slots 0 to 9; a negative one counts as 0 and still gives two.
  options.bodyShown.assign(static_cast<std::size_t>(bodyCapacity < 0 ? 0 : bodyCapacity) + 2, kOn);
}

void ResetEphemerisOptionsForMenu(EphemerisOptions& o) {
  o.orthogonal = kOff;
  o.geocentric = kOn;
  o.planetocentric = kOff;
  o.ecliptic = kOff;
  o.horizontal = kOff;
  o.riseSetRefraction = kOn;
  o.riseSetLimb = kOn;
  o.refEquinoxYear = 0;
  o.refEquinoxJD = 0;
  o.precession = kOn;
  o.nutation = kOn;
  o.aberration = kOn;
  o.lightTime = kOn;
  o.decimalUnits = kOff;
  o.distanceInGm = kOff;
  o.hidePlanets = kOff;
  o.fileOutput = kOff;
  for (auto& s : o.bodyShown) s = kOn;
}

}  // namespace travo::reduce
