// The data set a session uses (scanned with its notice on the screen) and the
// step of a run of geocentric orbits. The rules of a run's set-up that need no
// screen (kind defaults, initial step, run order, jump direction, the first
// jump's units, merging loaded bodies) are the engine's: engine/jump.h.
#pragma once
#include "core/body_set.h"
#include "core/real.h"
#include "core/session_state.h"
#include "engine/jump.h"

namespace travo::session {

struct Session;

// Makes `kind` the data set in use: scans it (showing "Scanning Library ...")
// unless it is the one scanned before, sets AU and the body-index defaults.
void UseDataSetKind(Session& session, int kind);

// Jump step 13, for geocentric orbits (a file with its own major bodies):
// the nominal step from the lowest perigee of the output copies, 23000 q^1.5
// days (q in AU), at most 1 day, in whole 1/2048 day; the checkpoints every
// half day.
void ChooseSatelliteStep(Session& session);

}  // namespace travo::session
