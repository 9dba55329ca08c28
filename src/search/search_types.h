// The records of the event searches: the settings of the active search, the
// snapshot of one integration step the detectors work on, the candidate pair
// lists, the per-body flags of a run and the events the detectors hand to the
// report writers.
//
// Body numbers: 0 is the Sun, N (bodyCount) the last body; with an origin
// pseudo-body the search adds body N + 1 at the origin of the integration
// frame. Lengths in Gm, times in days of TT counted from J2000 (JD2000).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math_helpers.h"
#include "core/real.h"
#include "core/time_origins.h"

namespace travo::search {

// The active event search. Filled by the set-up dialogs, read by the
// detectors, and cleared at the end of the integration run it was made for.
// The switches are plain bools: no file keeps the settings.
struct SearchSettings {
  int32_t distanceLimit = 0;   // thousands of km; 0 = no spatial search
  int32_t angleLimit = 0;      // thousandths of a degree; 0 = no angular search
  int32_t starAngleLimit = 0;  // thousandths of a degree; 0 = no star search
  int32_t selectedBody = -1;   // body every checked pair contains; -1 = all bodies
  int32_t secondBody = -1;     // the other body of a two-body search; -1 = none
  int32_t rangeLow = 0;        // body-number range
  int32_t rangeHigh = 0;
  bool rangeActive = false;    // the range is narrower than the body set
  bool moonMode = false;       // Moon searches: selectedBody is the Moon
  bool eclipseMode = false;    // Moon-Sun search
  bool starMode = false;       // stars or the custom direction take the second body's place
  bool oneStar = false;        // one star (or the custom direction) was chosen
  int32_t starIndex = 0;       // its index in the loaded star list; 0 = custom direction
  bool customDirection = false;
  bool originBody = false;     // spatial search against the pseudo-body N + 1 at the origin
  bool farthest = false;       // maximum instead of minimum distance
  bool multipleConjunction = false;
  int32_t multipleMinimum = 0;  // minimum bodies of a multiple conjunction minus 2
  bool longitudeMode = false;   // conjunctions in longitude / right ascension
  bool opposition = false;
  bool quadrature = false;
  bool maxElongation = false;
  double geoWindow = 15;        // degrees, 5..45 (topocentric only)
  bool extremaOn = false;
  bool zeroMode = false;
  bool stationaryMode = false;
  // What the dialog changed in a typed limit (a value beyond the bound is
  // taken as the bound), in words for the final-date screen (CP437); "" when nothing.
  std::string limitNote;

  static constexpr int32_t kFarthestLimit = 99999999;
  static constexpr int32_t kOppositionLimit = 180000;
  static constexpr int32_t kQuadratureLimit = 90000;
};

// Any of the three pair searches is on.
inline bool PairSearchOn(const SearchSettings& s) {
  return s.distanceLimit != 0 || s.angleLimit != 0 || s.starAngleLimit != 0;
}
inline bool AnySearchOn(const SearchSettings& s) { return PairSearchOn(s) || s.extremaOn; }

// The three limits off (before a dialog opens, and on a jump to a date).
inline void ClearSearchLimits(SearchSettings& s) {
  s.distanceLimit = 0;
  s.angleLimit = 0;
  s.starAngleLimit = 0;
}

// The end of an integration run: the search covered exactly that run. The
// star limit is the session driver's to clear (after it has prepared the star
// list again).
inline void EndSearchRun(SearchSettings& s) {
  s.distanceLimit = 0;
  s.angleLimit = 0;
  s.moonMode = false;
  s.extremaOn = false;
  s.originBody = false;
}

// The limits the detectors work with, from the settings at the start of a run:
// theta (radians, positive) from the angle or star limit, theta' = theta +
// 0.0018 rad in the Moon modes (the Moon's parallax), D in Gm.
struct SearchLimits {
  double theta = 0;
  double thetaPrime = 0;
  double distance = 0;
};
inline SearchLimits ComputeSearchLimits(const SearchSettings& s) {
  SearchLimits l;
  const double limit = s.angleLimit != 0 ? s.angleLimit : s.starAngleLimit;
  l.theta = (limit < 0 ? -limit : limit) * 0.001 / (180 / kPiD);
  l.thetaPrime = s.moonMode ? l.theta + 0.0018 : l.theta;
  l.distance = s.distanceLimit / 1000.0;
  return l;
}

// pairKey = first body * 16777216 + second body (in star searches the second
// number is the star's index in the loaded list).
constexpr int64_t kPairKeyScale = 16777216;
constexpr int64_t MakePairKey(int first, int second) {
  return static_cast<int64_t>(first) * kPairKeyScale + second;
}
constexpr int PairFirst(int64_t key) { return static_cast<int>(key / kPairKeyScale); }
constexpr int PairSecond(int64_t key) { return static_cast<int>(key % kPairKeyScale); }

// The states of all bodies at both ends of the last step, in the common frame
// of the integration (Gm, the Moon and Earth satellites already made
// Sun-relative by adding the Earth). Velocities are per step (velocity x step
// length) and accelerations per step squared, so the step runs over the unit
// interval x = 0..1. Built by the integration run for each step while a
// search is on; slots 0..bodyCount.
struct StepEnd {
  std::vector<double> x, y, z;
  std::vector<double> vx, vy, vz;
  std::vector<double> ax, ay, az;
};
struct StepSnapshot {
  int bodyCount = 0;      // N, or N + 1 with the origin pseudo-body
  double stepEnd = 0;     // t, JD2000 (TT) at the end of the step
  double step = 0;        // h, days, signed by the direction of integration
  StepEnd start, end;
  // Single-precision copies of the positions for the pre-filters.
  std::vector<float> px0, py0, pz0;  // start
  std::vector<float> px1, py1, pz1;  // end

  // Sizes every array for slots 0..capacity + 1 (room for the pseudo-body).
  void Allocate(int capacity) {
    const size_t n = static_cast<size_t>(capacity) + 2;
    for (StepEnd* e : {&start, &end})
      for (auto* v : {&e->x, &e->y, &e->z, &e->vx, &e->vy, &e->vz, &e->ax, &e->ay, &e->az})
        v->assign(n, 0.0);
    for (auto* v : {&px0, &py0, &pz0, &px1, &py1, &pz1}) v->assign(n, 0.0f);
  }
  // Refreshes the single-precision copies from the double positions.
  void CopyPositionsToSingle() {
    for (int i = 0; i <= bodyCount && static_cast<size_t>(i) < start.x.size(); ++i) {
      px0[i] = static_cast<float>(start.x[i]);
      py0[i] = static_cast<float>(start.y[i]);
      pz0[i] = static_cast<float>(start.z[i]);
      px1[i] = static_cast<float>(end.x[i]);
      py1[i] = static_cast<float>(end.y[i]);
      pz1[i] = static_cast<float>(end.z[i]);
    }
  }
};

// Candidate pairs of one step: two parallel arrays (the smaller body number
// first, except in Moon mode where the Moon comes first). The capacity doubles
// when full, up to eight times the initial one; past that Add refuses and the
// caller shows the overflow warning and stops adding pairs for the step.
struct CandidateList {
  std::vector<int32_t> first, second;
  int count = 0;
  int capacity = 0;
  int initialCapacity = 0;

  explicit CandidateList(int initial = 1024) : initialCapacity(initial < 1 ? 1 : initial) {
    capacity = initialCapacity;
    first.assign(capacity, 0);
    second.assign(capacity, 0);
  }
  void Clear() { count = 0; }
  // False when the list is full and may not grow any more.
  bool Add(int a, int b) {
    if (count >= capacity) {
      if (capacity * 2 > initialCapacity * 8) return false;
      capacity *= 2;
      first.resize(capacity);
      second.resize(capacity);
    }
    first[count] = a;
    second[count] = b;
    ++count;
    return true;
  }
};

// Per-body flags of one run (slots 0..N + 1), reset at its start.
struct SearchRunFlags {
  std::vector<char> inCandidate;     // part of some pair this step
  std::vector<char> approached;      // took part in a recorded event (the end-of-run list)
  std::vector<char> impactRecorded;  // an impact of this body was reported (once per run)
  int eventCount = 0;                // events found, shown by the progress display
  int candidateCount = 0;            // candidate pairs of the last step

  void Reset(int bodyCount) {
    const size_t n = static_cast<size_t>(bodyCount < 0 ? 0 : bodyCount) + 2;
    inCandidate.assign(n, 0);
    approached.assign(n, 0);
    impactRecorded.assign(n, 0);
    eventCount = 0;
    candidateCount = 0;
  }
};

// The counters of a pair search shown while it runs (negative: no pair search).
struct PairCounts {
  long candidatePairs = -1;  // candidate pairs of the last step
  long eventsFound = -1;     // events found so far
};

// ---------------------------------------------------------------- events

// A close approach (or farthest distance) found by the spatial detector.
struct DistanceEvent {
  CalendarDays time = 0;  // JD2000 + 0.5 (TT)
  double distance = 0;    // Gm
  double speed = 0;       // relative speed, km/s
  int64_t pairKey = 0;
  double helio1[3] = {0, 0, 0};  // heliocentric positions of the two bodies, Gm,
  double helio2[3] = {0, 0, 0};  // referred to the report's equinox, equatorial
  bool inaccurate = false;
  // Encounter parameters: full deflection angle (arc seconds) and the two
  // perturbation measures pDa, pDn; all 0 when not computed.
  double deflection = 0;
  double pDa = 0;
  double pDn = 0;
};

// A minimum (or maximum) angular separation, a conjunction, opposition,
// quadrature or maximum elongation, with another body or with a star.
struct AngularEvent {
  CalendarDays time = 0;    // JD2000 + 0.5; UT in topocentric mode
  double separation = 0;    // degrees (180 minus it already for oppositions and beyond 90)
  double angularSpeed = 0;  // degrees per second
  int64_t pairKey = 0;      // star searches: second number = star index
  // Observer-centric vectors of the two bodies (Gm), or of the body and the
  // star (unit vector), equatorial in the frame of the report.
  double vector1[3] = {0, 0, 0};
  double vector2[3] = {0, 0, 0};
  bool inaccurate = false;
  double magnitude1 = -100;  // below -99.95: unknown
  double magnitude2 = -100;
  int elongation = 0;        // elongation value handed over by the detector
  double altitude = 0;       // degrees, altitude of body 1 (topocentric)
  // Seconds from first to last contact when the event's own geometry gave
  // them (the Moon's eclipses and occultations: seen from anywhere on the
  // Earth, or from the site); negative: the contacts seen from the
  // observer's centre are taken.
  double contactSeconds = -1;
};

// An impact (minimum distance below the sum of the radii).
struct ImpactEvent {
  CalendarDays time = 0;  // JD2000 + 0.5
  double distance = 0;   // Gm, at contact
  double speed = 0;      // km/s
  int64_t pairKey = 0;
  double longitude = 0;  // degrees, impact point on the Earth (body 1 the Earth)
  double latitude = 0;
  double azimuth = 0;    // degrees, arrival direction
  double altitude = 0;
};

// An extreme, zero or stationary point of one body's coordinates.
enum class ExtremeKind { Maximum, Minimum, Zero };
struct ExtremesEvent {
  int body = 0;
  CalendarDays time = 0;  // JD2000 + 0.5 (UT in topocentric mode)
  ExtremeKind kind = ExtremeKind::Zero;
  double vector[3] = {0, 0, 0};  // position relative to the centre, in the frame of the toggles
};

}  // namespace travo::search
