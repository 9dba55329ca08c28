// The angular detectors: after each integration step they find, for every
// candidate pair, the minimum (or maximum) angular separation of two bodies
// as seen from the observer, or their conjunction, opposition or quadrature
// in longitude or right ascension, and the same with a fixed direction (a
// star or the custom direction) in place of the second body. Each event is
// located by regula falsi on quintic Hermite interpolation of the states at
// both step ends, with the light time of each body (and the aberration, when
// asked), and is handed on when it passes the limit test.
//
// Frames: the integration frame (true equator of the frame epoch); the
// ecliptic of the longitude searches is that equator turned by the obliquity
// of the frame. Lengths in Gm, times in days of TT from J2000; the step runs
// over x = 0..1 (velocities per step, accelerations per step squared).
#pragma once
#include <functional>
#include <vector>

#include "search/search_types.h"

namespace travo::search {

// Position (Gm) and its derivative per step of a body or the observer at a
// fraction x of the step, by quintic Hermite interpolation; error (when not
// null) accumulates the interpolation error estimate.
void BodyStateAt(const StepSnapshot& snapshot, int body, double x, double p[3], double v[3],
                 double* error);

// The observer of the angular searches: the ephemeris centre, moved to the
// observing site in topocentric mode.
struct ObserverTrack {
  int centre = 3;  // body number of the ephemeris centre
  // Topocentric: the site's geocentric offset (Gm) and its derivative per
  // step at fraction x of the step. Empty: the centre itself.
  std::function<void(double x, double p[3], double v[3])> site;
};
void ObserverAt(const StepSnapshot& snapshot, const ObserverTrack& observer, double x, double p[3],
                double v[3], double* error);

// A fixed rotation from the integration frame (the equator of the last frame
// update, up to a refresh interval away, with the single-term nutation) to
// the frame the coordinates are asked in: the true (or mean) equator of the
// step's date, or J2000. Inactive: the integration frame itself.
struct FrameRotation {
  bool active = false;
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  void Apply(double v[3]) const {
    if (!active) return;
    const double x = v[0], y = v[1], z = v[2];
    for (int i = 0; i < 3; ++i) v[i] = m[i][0] * x + m[i][1] * y + m[i][2] * z;
  }
};

// Everything the angular detectors read besides the snapshot and the pairs.
struct AngularInputs {
  ObserverTrack observer;
  const std::vector<char>* hidden = nullptr;  // non-zero: the body takes part in no search
  bool lightTime = true;
  // Apparent directions (with light time on): every body's direction, a
  // star's too, turned towards the observer's velocity v, a + |a| v / c, as
  // the ephemeris shows them (the custom direction, a place of the frame,
  // stays as typed); off, the astrometric (light-time) directions.
  bool aberration = false;
  double lightSpeed = 25902.06837;  // Gm/day
  bool ecliptic = false;            // longitudes in the ecliptic (else the equator)
  double obliquity = 0.4090928;     // radians, of the frame the longitudes are taken in
  // The longitudes and right ascensions are taken after this rotation (the
  // least separation does not depend on the frame).
  FrameRotation rotation;
  bool topocentric = false;         // drop events with body 1 more than 30 deg below the horizon
  int sunIndex = 0;
  // Star searches: fixed unit vectors in the integration frame, slot 0 the
  // custom direction (as the star arrays of the catalogue).
  const std::vector<double>* starX = nullptr;
  const std::vector<double>* starY = nullptr;
  const std::vector<double>* starZ = nullptr;
};

// A recorded angular event with what the follow-up work needs.
struct AngularFound {
  AngularEvent event;  // time (TT), separation, speed, pair key, vectors, inaccurate mark
  double x = 0;        // fraction of the step
  int first = 0;       // body i
  int second = 0;      // body j, or the star index in star searches
  double sineAltitude = 1;  // of body i (topocentric)
};
using AngularHandler = std::function<void(const AngularFound& found)>;

// Iterations of the angular and star refinement before an event is marked
// inaccurate.
inline constexpr int kMaxAngularIterations = 1025;

// Body pairs (first, second) of the candidate list. Returns the events handed on.
int DetectAngularEvents(const SearchSettings& settings, const SearchLimits& limits,
                        const StepSnapshot& snapshot, const CandidateList& candidates,
                        const AngularInputs& inputs, SearchRunFlags& flags,
                        const AngularHandler& onEvent);

// Body-star pairs (first = body, second = star index). Returns the events handed on.
int DetectStarEvents(const SearchSettings& settings, const SearchLimits& limits,
                     const StepSnapshot& snapshot, const CandidateList& candidates,
                     const AngularInputs& inputs, SearchRunFlags& flags,
                     const AngularHandler& onEvent);

}  // namespace travo::search
