/*
 * Restores the ephemeris switches at two depths: one routine rebuilds the whole structure and
 * sizes the per-body list, the other resets part of the switches and marks the existing slots as
 * shown without resizing.
 */
#include "reduce/ephemeris_options.h"

#include <cstddef>

namespace travo::reduce {

void ResetEphemerisOptions(EphemerisOptions& options, int bodyCapacity) {
  options = EphemerisOptions{};
  // A negative capacity counts as 0, which still leaves two slots.
  options.bodyShown.assign(static_cast<std::size_t>(bodyCapacity < 0 ? 0 : bodyCapacity) + 2, kOn);
}

void ResetEphemerisOptionsForMenu(EphemerisOptions& o) {
  o.orthogonal = false;
  o.geocentric = true;
  o.planetocentric = false;
  o.ecliptic = false;
  o.horizontal = false;
  o.riseSetRefraction = true;
  o.riseSetLimb = true;
  o.refEquinoxYear = 0;
  o.refEquinoxJD = 0;
  o.precession = true;
  o.nutation = true;
  o.aberration = true;
  o.lightTime = true;
  o.decimalUnits = false;
  o.distanceInGm = false;
  o.hidePlanets = false;
  o.fileOutput = false;
  for (auto& s : o.bodyShown) s = kOn;
}

}  // namespace travo::reduce
