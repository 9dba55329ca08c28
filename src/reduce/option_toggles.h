// The switch changes that the ephemeris screen and the graphic view share:
// the corrections with their couplings, the Earth as the centre, and Delta-T
// switched on for a topocentric view.
#pragma once
#include "core/real.h"
#include "core/session_state.h"
#include "reduce/ephemeris_options.h"
#include "timescale/delta_t.h"

namespace travo::reduce {

// A bool switch as the -1/0 value the menus' switch display takes.
constexpr Flag AsFlag(bool b) { return b ? kOn : kOff; }

// Precession off takes nutation with it.
void TogglePrecession(EphemerisOptions& options);
// Nutation on needs precession and the equinox of date.
void ToggleNutation(EphemerisOptions& options);
// Aberration on needs the light-time.
void ToggleAberration(EphemerisOptions& options);
// Light-time off takes aberration with it.
void ToggleLightTime(EphemerisOptions& options);

// The time unit after unit: day, hour, minute, second, Julian year, day.
int NextTimeUnit(int unit);

// Geocentric output: the Earth as centre, no planetocentric centre.
void CentreOnEarth(DisplayCentre& centre, int earthIndex, EphemerisOptions& options);
// A topocentric view needs Delta-T: Off becomes Aut, marked as switched on by
// the view so that leaving the view switches it off again.
void TurnDeltaTAutomatic(timescale::DeltaTSettings& deltaT, EphemerisOptions& options);
// The entry rule of the ephemeris screen: a Delta-T switched on automatically
// (by T, Z or a search) goes back to Off once places are not topocentric.
// Applied before the screen's table is drawn, so that the time it shows and
// the panel's Delta-T line agree.
void DropAutomaticDeltaT(timescale::DeltaTSettings& deltaT, EphemerisOptions& options);

}  // namespace travo::reduce
