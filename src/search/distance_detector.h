// The spatial close-approach detector: after each integration step it finds,
// for every candidate pair, the minimum (or, in farthest mode, the maximum)
// of the mutual distance inside the step, locates it by regula falsi on
// quintic Hermite interpolation of the states at both step ends, and hands
// each event within the distance limit to a callback (normally the report
// writer). Lengths in Gm, times in days of TT from J2000; the step runs over
// the unit interval x = 0..1 (velocities per step, accelerations per step^2).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "search/search_types.h"

namespace travo::search {

// Quintic Hermite interpolation of one coordinate over the unit interval:
// value p, first and second derivatives v, a at x = 0 (p0, v0, a0) and at
// x = 1 (p1, v1, a1), all in per-step units. Returns the value and first
// derivative at x. With error, adds the estimated error of this coordinate
// alone (InterpolationError of its corrections); with corrections, gives
// them, for the error of a point over its axes.
struct HermiteValue {
  double value;
  double derivative;
};
// The two corrections of one axis behind the error estimate: c5, the
// fifth-degree coefficient (c5 x^3 (1 - x)^2 is the quintic's difference from
// the quartic Hermite without a1), and k (k x^2 (1 - x)^2 is that quartic's
// difference from the cubic through p0, v0, p1, v1); units of p.
struct HermiteCorrections {
  double fifth = 0;
  double fourth = 0;
};
HermiteValue HermiteInterpolate(double x, double p0, double v0, double a0, double p1, double v1,
                                double a1, double* error, HermiteCorrections* corrections = nullptr);
// The estimated error at x of a point interpolated on `count` axes (units
// of p): (|c5|^2 / |k|) x^3 (1 - x)^3 with the lengths |c5|, |k| over the
// axes, or |c5| x^3 (1 - x)^2 when |c5| >= |k|.
double InterpolationError(double x, const HermiteCorrections* axes, int count);

// Interpolation error above which an event is flagged inaccurate.
inline constexpr double kInaccurateError = 1e-4;
// Iterations after which the regula falsi gives up and flags the event
// inaccurate (a finite cap so that non-finite input cannot hang the run).
inline constexpr int kMaxDistanceIterations = 1025;

// What the detector reads about the bodies besides the snapshot; slots
// 0..bodyCount of the snapshot (including the origin pseudo-body).
struct DistanceBodies {
  const std::vector<double>* radius = nullptr;  // Gm; none: no impact tests
  const std::vector<double>* mass = nullptr;    // 10^24 kg; none: no encounter parameters
  const std::vector<char>* hidden = nullptr;    // non-zero: the body takes part in no search
  double gravitation = 0.0004980621312;         // k^2, Gm^3 / (10^24 kg day^2)
  int earthIndex = 3;
  int moonIndex = 10;
};

// Called for an impact candidate (bodies i, j; the distance fell below the
// sum of radii by fraction upper of the step): the caller runs the impact
// search with that upper bracket. Called at most once per body j and run.
using ImpactHandler = std::function<void(int first, int second, double upper)>;
// Called for every recorded close approach (or farthest distance).
using DistanceHandler = std::function<void(const DistanceEvent& event)>;

// Runs the detector over the candidate pairs of one step. Updates the run
// flags (approached, impactRecorded, eventCount). Returns the number of
// events handed to onEvent. Allocates nothing.
int DetectDistanceEvents(const SearchSettings& settings, const SearchLimits& limits,
                         const StepSnapshot& snapshot, const CandidateList& candidates,
                         const DistanceBodies& bodies, SearchRunFlags& flags,
                         const DistanceHandler& onEvent, const ImpactHandler& onImpact = nullptr);

// The encounter parameters of an event: deflection (arc seconds), pDa, pDn.
// r is the relative position j - i (Gm), d = |r|, speed the relative speed
// (km/s); ri, vi, rj, vj the heliocentric positions (Gm) and velocities
// (Gm/day) of the two bodies; mi, mj, m0 the masses of the bodies and the Sun.
// All three stay 0 when the relative orbit is not hyperbolic (no defined
// asymptotic speed) or a body is massless.
struct EncounterParameters {
  double deflection = 0;
  double pDa = 0;
  double pDn = 0;
};
EncounterParameters ComputeEncounter(const double r[3], double d, double speed, const double ri[3],
                                     const double vi[3], const double rj[3], const double vj[3],
                                     double mi, double mj, double m0, double gravitation);

}  // namespace travo::search
