// The step snapshot the detectors work on, built from what the integration
// run hands over after every step: the 80-bit state before the step and the
// accelerations at its start (both per the step length used), and the body
// set after it (velocities per the current step size, which the adaptive
// control may already have changed; accelerations per the step used).
#pragma once
#include "core/body_set.h"
#include "core/session_state.h"
#include "engine/run.h"
#include "search/search_types.h"

namespace travo::search {

// Fills snapshot for bodies 0..bodyCount (+ the origin pseudo-body at
// bodyCount + 1 when originBody: zero state). Velocities become per step of
// the signed length direction x hUsed and accelerations per step squared;
// bodies held relative to the Earth (the Moon, satellites) get the Earth's
// state added so that all share one frame. The snapshot must be allocated
// for the body capacity.
void BuildStepSnapshot(const engine::StepReport& report, const BodySet& bodies,
                       const SessionState& state, bool originBody, StepSnapshot& snapshot);

}  // namespace travo::search
