// The pre-filters of the pair searches: after each step they choose, in
// single precision, the pairs the double-precision detectors examine. Each
// sorts along one coordinate and sweeps with margins that include the
// predicted motion over one step (twice, 1.375 and 1.125 times the last
// step's displacement), so the cost per step stays near N log N.
#pragma once
#include <vector>

#include "search/search_types.h"

namespace travo::search {

// Unit vectors from the observer at the end of a step and their predicted
// change, factor x (u - u_previous), for bodies 0..N.
struct Directions {
  std::vector<float> x, y, z, dx, dy, dz;
};

// What the pre-filters keep between steps, and their work arrays.
struct PrefilterState {
  Directions directions;              // work: this step's directions
  std::vector<float> ux, uy, uz;      // last unit vectors from the observer (angular)
  std::vector<float> sx, sy, sz;      // the same for the star pre-filter
  bool haveAngular = false, haveStar = false;
  std::vector<int> order;             // work: body numbers sorted along one axis
  std::vector<int> fast;              // work: fast movers, in the same order
  std::vector<float> key;             // work
  std::vector<int> starOrder;         // stars sorted by z
  std::vector<float> starZ;           // their z, in that order
  bool overflow = false;              // the candidate list ran full this step
  void Reset() {
    haveAngular = haveStar = false;
    starOrder.clear();
    starZ.clear();
  }
};

struct PrefilterInputs {
  const std::vector<char>* hidden = nullptr;  // hidden bodies take part in no search
  int observer = 3;      // the ephemeris centre
  int moonIndex = 10;
  int sunIndex = 0;
  // Star searches: unit vectors in the integration frame (slot 0 the custom
  // direction), stars 1..starCount.
  const std::vector<double>* starX = nullptr;
  const std::vector<double>* starY = nullptr;
  const std::vector<double>* starZ = nullptr;
  int starCount = 0;
  bool customEcliptic = false;  // the custom direction was given in ecliptic coordinates
  bool precession = true;       // the equinox-of-date toggle
};

// Spatial pre-filter (limit D of the limits). Fills candidates (smaller body
// first) and marks both bodies, body 0 and the observer in-candidate.
void SpatialPrefilter(const SearchSettings& settings, const SearchLimits& limits,
                      const StepSnapshot& snapshot, const PrefilterInputs& inputs,
                      PrefilterState& state, CandidateList& candidates, SearchRunFlags& flags);

// Angular pre-filter (theta of the limits), seen from the observer.
void AngularPrefilter(const SearchSettings& settings, const SearchLimits& limits,
                      const StepSnapshot& snapshot, const PrefilterInputs& inputs,
                      PrefilterState& state, CandidateList& candidates, SearchRunFlags& flags);

// Star pre-filter: pairs (body, star index).
void StarPrefilter(const SearchSettings& settings, const SearchLimits& limits,
                   const StepSnapshot& snapshot, const PrefilterInputs& inputs,
                   PrefilterState& state, CandidateList& candidates, SearchRunFlags& flags);

}  // namespace travo::search
