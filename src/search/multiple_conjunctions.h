// Multiple conjunctions (frames and units: search/eclipse.h).
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frame/geodesy.h"
#include "search/angular_detector.h"
#include "search/reports.h"
#include "search/search_types.h"

namespace travo::search {

// ---------------------------------------------------------------- multiple conjunctions

// Memory of the groups written in one run, so that the same grouping found
// again from another of its pairs is not written twice: the times (hours) of
// least spread and the members (body numbers in ascending order, a star as
// its negative index minus 1), room for N * 8 + 8192 entries (the oldest is
// overwritten when full).
struct MultipleConjunctionMemory {
  std::vector<double> hours;
  std::vector<std::vector<int>> members;
  size_t capacity = 8192;
  size_t next = 0;
  void Reset(int bodyCount);
  // The same members with a time of least spread within 1 hour: one event
  // (its time converges to a second from whichever pair found it).
  bool Seen(double hours, const std::vector<int>& members) const;
  void Remember(double hours, const std::vector<int>& members);
};

// The least spread of a group: the time (TT, JD2000) at which the largest
// pairwise separation of its members is smallest, found in a bracket of
// +-1.5 integration steps around the triggering conjunction: the spread at 25
// instants, then golden-section search around the best one down to 1e-6 day
// (0.09 s). settled is false when the least value lies on the bracket's edge
// (the true least spread is outside it).
struct LeastSpread {
  DaysJ2000Tt epoch = 0;  // TT, JD2000 (not + 0.5)
  double maxSine = 0;   // largest pairwise separation, sine
  double maxDeg = 0;    // the same, degrees
  double meanDeg = 0;   // mean pairwise separation, degrees
  bool settled = false;
};
// direction(member, tt, u): unit vector of member 0..count-1 at tt.
LeastSpread FindLeastSpread(const std::function<void(int member, double tt, double u[3])>& direction,
                            int count, double tt, double step);

// Direction (unit vector, observer-centric, light time applied) of body k at
// a TT epoch; for star searches the star index is asked through starDirection.
using DirectionAt = std::function<void(int body, double tt, double u[3])>;

// A provider from the step snapshot: the body seen from the centre body (plus
// the site offset at tt, Gm, when one is given), the body retarded by the
// light time (two passes) when lightTime is on.
DirectionAt SnapshotDirections(const StepSnapshot& snapshot, int centre, bool lightTime,
                               double lightSpeed,
                               std::function<void(double tt, double p[3])> siteOffset = nullptr);

struct MultipleInputs {
  const ReportContext* report = nullptr;   // settings, names, centre, topocentric, directory
  const SearchRunFlags* flags = nullptr;   // in-candidate marks
  const std::vector<char>* hidden = nullptr;
  DirectionAt direction;
  // Star searches: the unit direction of star index s.
  std::function<void(int star, double u[3])> starDirection;
  // Magnitude of body k at a TT epoch; below -99.95 = unknown (left out).
  std::function<double(int body, double tt)> magnitude;
  std::function<double(double tt)> deltaTDays;  // topocentric: the line's time is UT
  double step = 1;      // days, the integration step (the time moves by less than 12 steps)
  double thetaPrime = 0;  // radians, the search limit
  int sunIndex = 0;
  int bodyCount = 0;
};

// The group around the recorded conjunction of i and j at time tt (TT): every
// other in-candidate, visible, non-centre body k whose separations from i and
// j both have sines below F sin(theta') + 0.01 (F = 1.5 when sin theta' <=
// 0.5, else 1.28) on i's side of the sky. With m extra members and M =
// multipleMinimum: nothing when m < M, the whole group when m = M, every
// combination of M..m extra members when m > M (at most kMaxCombinations).
// Each candidate group is moved in time to its least spread (FindLeastSpread).
// It is written to MULTCNJ.DAT when its largest separation is below
// sin(theta'), its least spread lies inside the bracket searched (not on its
// edge: then it is a grouping found from a conjunction nearer to it) and the
// memory has no group of the same members within 1 hour. Dmed is the mean
// pairwise separation, Dmax the largest (degrees). Returns the lines written.
inline constexpr int kMaxCombinations = 4096;
int CollectMultipleConjunction(const MultipleInputs& inputs, int i, int j, double tt,
                               MultipleConjunctionMemory& memory);

}  // namespace travo::search
