// Multiple conjunctions: groups of bodies within a small field, their least
// spread and the report lines.
#include "search/eclipse.h"
#include "core/time_origins.h"

#include <algorithm>
#include <filesystem>
#include <array>
#include <cctype>
#include <cmath>

#include "core/text.h"
#include "core/math_helpers.h"
#include "catalog/stars.h"
#include "core/errors.h"
#include "core/format_mask.h"
#include "platform/system.h"
#include "frame/geodesy.h"
#include "frame/sidereal_time.h"
#include "reduce/apparent.h"
#include "search/distance_detector.h"
#include "timescale/calendar.h"
#include "search/pair_geometry.h"

namespace travo::search {

using namespace pair_geometry;

// ---------------------------------------------------------------- multiple conjunctions

void MultipleConjunctionMemory::Reset(int bodyCount) {
  // Ten bodies give 10 x 8 + 8192 = 8272 entries; a negative count is treated as 0.
  capacity = static_cast<size_t>(std::max(bodyCount, 0)) * 8 + 8192;
  hours.clear();
  members.clear();
  next = 0;
}

bool MultipleConjunctionMemory::Seen(double h, const std::vector<int>& group) const {
  // The same members within an hour count as the same event. The vectors are compared in order, so
  // callers must pass sorted groups.
  for (size_t n = 0; n < hours.size(); ++n)
    if (std::fabs(hours[n] - h) < 1 && members[n] == group) return true;
  return false;
}

void MultipleConjunctionMemory::Remember(double h, const std::vector<int>& group) {
  // This lets a memory with no capacity set work, and keeps the remainder below from dividing by
  // zero.
  if (capacity == 0) capacity = 8192;
  if (hours.size() < capacity) {
    hours.push_back(h);
    members.push_back(group);
  } else {
    // Once full, the lists act as a ring in which next marks the oldest entry. Hours and members
    // share an index and must be replaced together.
    hours[next] = h;
    members[next] = group;
    next = (next + 1) % capacity;
  }
}

DirectionAt SnapshotDirections(const StepSnapshot& snapshot, int centre, bool lightTime, double lightSpeed,
                               std::function<void(double tt, double p[3])> siteOffset) {
  // The closure holds a pointer to the snapshot, which must therefore outlive it, but its own copy
  // of siteOffset.
  const StepSnapshot* s = &snapshot;
  return [s, centre, lightTime, lightSpeed, siteOffset](int body, double tt, double u[3]) {
    if (RelativeAt(*s, centre, body, tt, lightTime, lightSpeed, &siteOffset, u)) Normalize(u);
  };
}

namespace {

// A member of a group: a body, or (star searches) the star.
struct Member {
  int number;
  bool star;
};

struct GroupShape {
  double maxSine = 0;   // largest pairwise separation, sine
  double maxDeg = 0;
  double meanDeg = 0;
};

// Goes through each pair once, so three members give 3 pairs and four give 6. The mean is over
// pairs, not members, and is 0 for fewer than two members.
GroupShape Shape(const std::vector<std::array<double, 3>>& u) {
  GroupShape g;
  int pairs = 0;
  double sum = 0;
  for (size_t a = 0; a < u.size(); ++a)
    for (size_t b = a + 1; b < u.size(); ++b) {
      const double sn = SineBetween(u[a].data(), u[b].data());
      const double deg = std::atan2(sn, Dot(u[a].data(), u[b].data())) * kDeg;
      g.maxSine = std::max(g.maxSine, sn);
      g.maxDeg = std::max(g.maxDeg, deg);
      sum += deg;
      ++pairs;
    }
  g.meanDeg = pairs ? sum / pairs : 0;
  return g;
}

}  // namespace

LeastSpread FindLeastSpread(const std::function<void(int member, double tt, double u[3])>& direction,
                            int count, double tt, double step) {
  auto shapeAt = [&](double t) {
    std::vector<std::array<double, 3>> u(static_cast<size_t>(std::max(count, 0)));
    for (int n = 0; n < count; ++n) direction(n, t, u[n].data());
    return Shape(u);
  };
  // The largest separation in degrees (not its sine, which turns over at 90).
  auto spread = [&](double t) { return shapeAt(t).maxDeg; };
  // The search spans a step and a half on either side of tt, whichever way the integration runs; a
  // zero or non-finite step falls back to 1.5 days.
  double half = 1.5 * std::fabs(step);
  if (!(half > 0) || !std::isfinite(half)) half = 1.5;
  constexpr int kSamples = 25;
  // The 25 samples leave 24 gaps over three steps, an eighth of a step each: 3 hours for a step of
  // one day.
  const double lo = tt - half, spacing = 2 * half / (kSamples - 1);
  int bestIndex = 0;
  double bestValue = 1e300;
  for (int n = 0; n < kSamples; ++n) {
    const double v = spread(lo + n * spacing);
    if (v < bestValue) bestValue = v, bestIndex = n;
  }
  // Golden section between the neighbours of the best sample: the spread,
  // the largest of smooth separations, has one minimum there.
  LeastSpread r;
  // The neighbours are clamped to the sampled range, so a best sample at either end leaves a
  // bracket of one gap instead of two.
  r.epoch = GoldenSectionMinimum(spread, lo + std::max(bestIndex - 1, 0) * spacing,
                                lo + std::min(bestIndex + 1, kSamples - 1) * spacing, 1e-6);
  const GroupShape shape = shapeAt(r.epoch);
  r.maxSine = shape.maxSine;
  r.maxDeg = shape.maxDeg;
  r.meanDeg = shape.meanDeg;
  // With the best sample at an end, the spread may still be falling beyond it, and the epoch found
  // need not be a true minimum.
  r.settled = bestIndex > 0 && bestIndex < kSamples - 1;
  return r;
}

// Starts from a conjunction of i and j at tt, gathers the bodies near both, then tests the
// combinations of these with the pair. Returns the number of lines written.
int CollectMultipleConjunction(const MultipleInputs& in, int i, int j, double tt,
                               MultipleConjunctionMemory& memory) {
  if (!in.report || !in.report->settings || !in.direction) return 0;
  const ReportContext& c = *in.report;
  const SearchSettings& s = *c.settings;
  // A nonzero star limit marks a star search, in which j is a star's number and not a body's.
  const bool star = s.starAngleLimit != 0;
  if (star && !in.starDirection) return 0;

  auto directionOf = [&](const Member& m, double t, double u[3]) {
    if (m.star) in.starDirection(m.number, u); else in.direction(m.number, t, u);
  };
  const Member mi{i, false}, mj{j, star};
  double a[3], b[3];
  directionOf(mi, tt, a);
  directionOf(mj, tt, b);
  const double sinTheta = std::sin(in.thetaPrime);
  // The net is cast wider than the limit because the group may be tightest at another time than
  // tt. For a limit of 5 degrees, 1.5 x 0.0872 + 0.01 = 0.1407, about 8.1 degrees; record applies
  // the real limit later.
  const double factor = sinTheta <= 0.5 ? 1.5 : 1.28;
  const double join = factor * sinTheta + 0.01;

  std::vector<int> extra;
  for (int k = 0; k <= in.bodyCount; ++k) {
    // In a star search the body whose index equals j stays eligible, since j does not refer to it.
    if (k == i || (!star && k == j) || k == c.centreIndex) continue;
    // The two lists differ for a body past their end: it counts as not hidden here, but as no
    // candidate in the next test.
    if (in.hidden && k < static_cast<int>(in.hidden->size()) && (*in.hidden)[k]) continue;
    if (in.flags && (k >= static_cast<int>(in.flags->inCandidate.size()) || !in.flags->inCandidate[k])) continue;
    double u[3];
    in.direction(k, tt, u);
    if (!Finite3(u) || Norm(u) == 0) continue;
    // A sine is the same for an angle and its supplement, so the dot product is needed to drop
    // bodies on the opposite side of the sky.
    if (SineBetween(u, a) < join && SineBetween(u, b) < join && Dot(u, a) > 0) extra.push_back(k);
  }
  const int m = static_cast<int>(extra.size());
  // The setting counts members beyond the pair; with at least 1, the smallest group has three.
  const int least = std::max(s.multipleMinimum, 1);
  if (m < least) return 0;

  int written = 0, tried = 0;
  auto record = [&](const std::vector<Member>& members) {
    const LeastSpread best = FindLeastSpread(
        [&](int n, double t, double u[3]) { directionOf(members[n], t, u); },
        static_cast<int>(members.size()), tt, in.step);
    if (!(best.maxSine < sinTheta)) return;
    const double t = best.epoch;
    std::vector<int> key;
    // Stars map to negative numbers (0 to -1, 5 to -6), clear of the body indices. Sorting makes
    // the key the same whichever pair led to the group.
    for (const Member& mb : members) key.push_back(mb.star ? -1 - mb.number : mb.number);
    std::sort(key.begin(), key.end());
    // A least spread on the bracket's edge lies outside it: that grouping is
    // found from a conjunction nearer to it (or is no event of this search).
    if (!best.settled) return;
    if (memory.Seen(t * 24, key)) return;

    // Only the printed time changes to UT for a topocentric search; positions and the memory go on
    // using t in TT.
    const double shown = c.topocentric ? t - DeltaTAt(in.deltaTDays, t) : t;
    const timescale::CalendarParts cal =
        timescale::CalendarFromEpoch(shown + kCalendarShift, 0, timescale::TimeUnit::kMinute);
    std::string line = cal.dateText + " " + cal.timeText + FormatMask(" #########.##", shown) +
                       FormatMask("  ##.###  ", best.meanDeg) + FormatMask("##.###  ", best.maxDeg);
    // Smallest elongation from the Sun, its side, and the two faintest magnitudes.
    double sun[3];
    in.direction(in.sunIndex, t, sun);
    // The large start value lets the first member measured replace it; the printed value is capped
    // at 180.
    double elongation = 1e9, side = 1;
    std::vector<double> mags;
    for (const Member& mb : members) {
      double u[3];
      directionOf(mb, t, u);
      if (!mb.star && mb.number == in.sunIndex) {
        // No later elongation can be below 0, so a Sun within the group fixes both the value and
        // the side.
        elongation = 0, side = 1;
      } else {
        const double e = std::atan2(SineBetween(u, sun), Dot(u, sun)) * kDeg;
        if (e < elongation) {
          elongation = e;
          // East of the Sun when the body's right ascension is larger.
          side = ReduceSigned180((std::atan2(u[1], u[0]) - std::atan2(sun[1], sun[0])) * kDeg) >= 0 ? 1 : -1;
        }
      }
      if (!mb.star && in.magnitude) {
        const double mg = in.magnitude(mb.number, t);
        // Values of -99.95 or less are not counted as magnitudes, so such a body leaves the two
        // columns to the others.
        if (mg > -99.95) mags.push_back(mg);
      }
    }
    // Fainter means larger, so the faintest comes last and the second faintest just before it.
    // Blanks of the same width keep the columns in place when there are too few.
    std::sort(mags.begin(), mags.end());
    line += FormatMask("####", std::min(elongation, 180.0)) + "  " + (side >= 0 ? "+" : "-") + " ";
    line += (mags.size() >= 2 ? FormatMask("###.#", mags[mags.size() - 2]) : std::string(5, ' ')) + " ";
    line += (mags.empty() ? std::string(5, ' ') : FormatMask("###.#", mags.back())) + " ";
    for (const Member& mb : members) {
      const BodyIdentity* id = mb.star ? nullptr : Identity(c, mb.number);
      line += " " + FitWidth(mb.star ? StarName(c, mb.number) : (id ? id->name : ""), 9);
    }
    line += " ";
    if (!c.reportsStarted) return;
    // The group is remembered and counted only after its line has been appended. After a write
    // error it stays unknown to the memory, so another pair that leads to it can try again.
    try {
      AppendReportLine(ReportPath(c.dir, kMultipleFile), line);
    } catch (const RunError&) {
      return;
    }
    memory.Remember(t * 24, key);
    ++written;
  };

  // Every combination of `least`..m extra members (the whole group when m = least).
  for (int size = least; size <= m && tried < kMaxCombinations; ++size) {
    std::vector<int> pick(size);
    for (int n = 0; n < size; ++n) pick[n] = n;
    while (tried < kMaxCombinations) {
      std::vector<Member> members = {mi, mj};
      for (int n : pick) members.push_back({extra[n], false});
      record(members);
      ++tried;
      // Looks for the rightmost index that can still advance. Picking 2 of 4, {0, 3} has its last
      // index at the top, so the first moves on and the rest restart after it: {1, 2}. After {2,
      // 3} none is left and the size is done.
      int pos = size - 1;
      while (pos >= 0 && pick[pos] == m - size + pos) --pos;
      if (pos < 0) break;
      ++pick[pos];
      for (int n = pos + 1; n < size; ++n) pick[n] = pick[n - 1] + 1;
    }
  }
  return written;
}

}  // namespace travo::search
