// The extremes search: after each integration step, for one body or every
// body, the moments at which its latitude (or declination) as seen from the
// ephemeris centre reaches a maximum or minimum, crosses zero, or at which
// its longitude (or right ascension) is stationary. Located by regula falsi
// on quintic Hermite interpolation of the states at both step ends, with the
// light time when both the light-time and the aberration toggles are on.
//
// Frame: the integration frame (true equator of the frame epoch), turned to
// the ecliptic of the frame's obliquity when the ecliptic toggle is on.
#pragma once
#include <functional>
#include <vector>

#include "search/angular_detector.h"
#include "search/search_types.h"

namespace travo::search {

struct ExtremesInputs {
  ObserverTrack observer;                     // centre (and site, topocentric)
  const std::vector<char>* hidden = nullptr;  // non-zero: the body takes part in no search
  bool lightTime = true;
  bool aberration = true;  // the light time is applied only with both on
  double lightSpeed = 25902.06837;  // Gm/day
  bool ecliptic = false;
  double obliquity = 0.4090928;  // radians, of the frame the coordinates are taken in
  // The coordinates are taken after this rotation of the integration frame;
  // the events' vectors stay in the integration frame (turned to the
  // ecliptic by the obliquity when asked).
  FrameRotation rotation;
  double deltaT = 0;  // days subtracted from the event time (topocentric: UT)
};

struct ExtremesFound {
  ExtremesEvent event;  // body, time (+ 0.5, minus deltaT), kind, vector in the toggles' frame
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
