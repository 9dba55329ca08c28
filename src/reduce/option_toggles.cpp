#include "reduce/option_toggles.h"

namespace travo::reduce {

void TogglePrecession(EphemerisOptions& o) {
  o.precession = Toggle(o.precession);
  if (o.precession == kOff) o.nutation = kOff;
}

void ToggleNutation(EphemerisOptions& o) {
  o.nutation = Toggle(o.nutation);
  if (o.nutation != kOff) {
    o.precession = kOn;
    o.refEquinoxYear = 0;
    o.refEquinoxJD = 0;
  }
}

void ToggleAberration(EphemerisOptions& o) {
  o.aberration = Toggle(o.aberration);
  if (o.aberration != kOff) o.lightTime = kOn;
}

void ToggleLightTime(EphemerisOptions& o) {
  o.lightTime = Toggle(o.lightTime);
  if (o.lightTime == kOff) o.aberration = kOff;
}

int NextTimeUnit(int unit) { return unit >= 4 || unit < 0 ? 0 : unit + 1; }

void CentreOnEarth(DisplayCentre& centre, int earthIndex, EphemerisOptions& options) {
  options.geocentric = kOn;
  options.planetocentric = kOff;
  centre.centreIndex = earthIndex;
}

void TurnDeltaTAutomatic(timescale::DeltaTSettings& deltaT, EphemerisOptions& options) {
  if (!timescale::DeltaTOn(deltaT)) {
    deltaT.mode = timescale::DeltaTMode::kAuto;
    options.deltaTAutomatic = kOn;
  }
}

void DropAutomaticDeltaT(timescale::DeltaTSettings& deltaT, EphemerisOptions& options) {
  if (options.deltaTAutomatic != kOff && options.topocentric == kOff) {
    deltaT.mode = timescale::DeltaTMode::kOff;
    options.deltaTAutomatic = kOff;
  }
}

}  // namespace travo::reduce
