// The nine switches of the "Extra Options" panel, read by the engine at every step.
#pragma once
#include "core/real.h"

namespace travo {

// The Sun's mass loss in the force model. DynamicalOptions keeps it as the
// int of the panel (-1, 0, 1); it becomes this enum where it is passed on.
enum class SolarMassLoss : int { kDefault = -1, kIgnored = 0, kForced = 1 };
inline SolarMassLoss SolarMassLossOf(int stored) { return static_cast<SolarMassLoss>(stored); }

struct DynamicalOptions {
  double moonTidalAccel = 0;        // arcsec/cy^2; 0 = the data set's default
  bool planetPerturbLock = false;   // shown only; nothing reads it
  bool minorBodiesAttract = false;  // minor bodies get their masses in the sums
  bool minorRelativity = true;      // relativity and solar-term correction on minor bodies
  bool fullModel = true;            // off = pure Newtonian point masses (menu item E inverted)
  int solarMassLoss = -1;           // SolarMassLoss: -1 Default, 0 Ignored, 1 Forced
  bool extendedPairs = false;       // on = every pair sum in 80-bit
  bool trapCollisions = false;      // run the collision and ejection detector
};

}  // namespace travo
