/*
 * Flips switches in place so that nutation never ends up on without precession, nor aberration
 * without light-time, if that held before; the two Delta-T functions cooperate through
 * options.deltaTAutomatic.
 */
#include "reduce/option_toggles.h"

namespace travo::reduce {

void TogglePrecession(EphemerisOptions& o) {
  o.precession = !o.precession;
  if (!o.precession) o.nutation = false;
}

void ToggleNutation(EphemerisOptions& o) {
  // Switching nutation off leaves precession on and the equinox fields at zero.
  o.nutation = !o.nutation;
  if (o.nutation) {
    o.precession = true;
    o.refEquinoxYear = 0;
    o.refEquinoxJD = 0;
  }
}

void ToggleAberration(EphemerisOptions& o) {
  o.aberration = !o.aberration;
  if (o.aberration) o.lightTime = true;
}

void ToggleLightTime(EphemerisOptions& o) {
  o.lightTime = !o.lightTime;
  if (!o.lightTime) o.aberration = false;
}

// Out-of-range units restart the cycle: 3 gives 4, while 4, 7 and -1 give 0.
int NextTimeUnit(int unit) { return unit >= 4 || unit < 0 ? 0 : unit + 1; }

void CentreOnEarth(DisplayCentre& centre, int earthIndex, EphemerisOptions& options) {
  options.geocentric = true;
  options.planetocentric = false;
  centre.centreIndex = earthIndex;
}

void TurnDeltaTAutomatic(timescale::DeltaTSettings& deltaT, EphemerisOptions& options) {
  // Delta-T already on keeps its mode and mark, so DropAutomaticDeltaT later leaves an unmarked
  // one alone.
  if (!timescale::DeltaTOn(deltaT)) {
    deltaT.mode = timescale::DeltaTMode::kAuto;
    options.deltaTAutomatic = true;
  }
}

void DropAutomaticDeltaT(timescale::DeltaTSettings& deltaT, EphemerisOptions& options) {
  if (options.deltaTAutomatic && !options.topocentric) {
    deltaT.mode = timescale::DeltaTMode::kOff;
    options.deltaTAutomatic = false;
  }
}

}  // namespace travo::reduce
