// The extremes search: after each integration step, for one body or every
// body, the moments at which its latitude (or declination) as seen from the
// ephemeris centre reaches a maximum or minimum, crosses zero, or at which
// its longitude (or right ascension) is stationary. Located by regula falsi
// on quintic Hermite interpolation of the states at both step ends, with the
// light time when the light-time toggle is on and the aberration (the
// observer's velocity, the site's rotation included) when the aberration
// toggle is on: the corrections the report's settings line names.
//
// Frame: the one the report names: the integration frame turned by a
// rotation that may move over the step (the equator and equinox of the
// moving date, whose turning counts in the rates), then to the ecliptic of
// the given obliquity when the ecliptic toggle is on.
#pragma once
#include <functional>
#include <vector>

#include "search/angular_detector.h"
#include "search/search_types.h"

namespace travo::search {

struct ExtremesInputs {
  ObserverTrack observer;                     // centre (and site, topocentric)
  const std::vector<char>* hidden = nullptr;  // non-zero: the body takes part in no search
  bool lightTime = true;   // the body at the time its light left it
  bool aberration = true;  // the direction turned by the observer's velocity
  double lightSpeed = 25902.06837;  // Gm/day
  bool ecliptic = false;
  double obliquity = 0.4090928;  // radians, of the frame the coordinates are taken in
  // The coordinates are taken after a rotation of the integration frame:
  // rotationAt(x, m, dm) gives it at the step fraction x with its rate per
  // step (the moving equator and equinox of date, whose turning counts in
  // the rates); without it the fixed rotation (inactive: none). The events'
  // vectors are given in that frame (turned to the ecliptic by the obliquity
  // when asked).
  FrameRotation rotation;
  std::function<void(double x, double m[3][3], double dm[3][3])> rotationAt;
  double deltaT = 0;  // days subtracted from the event time (topocentric: UT)
};

struct ExtremesFound {
  ExtremesEvent event;  // body, time (+ 0.5, minus deltaT), kind, vector in the frame asked for
  double x = 0;
  bool inaccurate = false;
};
using ExtremesHandler = std::function<void(const ExtremesFound& found)>;

// Runs over the bodies of one step (settings.selectedBody alone, or every
// body 0..N except the centre and hidden ones). Counts the events in
// flags.eventCount and returns the number handed on.
int DetectExtremes(const SearchSettings& settings, const StepSnapshot& snapshot,
                   const ExtremesInputs& inputs, SearchRunFlags& flags,
                   const ExtremesHandler& onEvent);

}  // namespace travo::search
