// The pre-filters against brute force: every pair that comes within the
// limit during the step (or, for the angular and star filters, whose
// directions are within it at the step's end) must be a candidate, while the
// candidates stay far fewer than all the pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "search/prefilters.h"
#include "search_motion.h"

namespace travo::search {
namespace {

using testing::Linear;
using testing::MakeSnapshot;
using testing::Motion;

// Rebuilds the filter's two parallel index lists as a set, so that a brute-force loop can look a
// pair up directly. Slots from count onwards are not read, and a pair listed twice collapses into
// one. The order within a pair is kept, so a lookup of {i, j} with i < j needs the filter to store
// the lower index first.
std::set<std::pair<int, int>> Pairs(const CandidateList& c) {
  std::set<std::pair<int, int>> s;
  for (int k = 0; k < c.count; ++k) s.insert({c.first[k], c.second[k]});
  return s;
}

// Least distance of two straight-line motions over the step [tEnd - h, tEnd].
double LeastDistance(const Motion& a, const Motion& b, double tEnd, double h) {
  const testing::State a0 = a(tEnd - h), b0 = b(tEnd - h);
  // p is the relative position at the start of the step and w the relative displacement over the
  // whole of it, so the separation at fraction x of the step is p + w x, with x from 0 to 1.
  double p[3], w[3];
  for (int k = 0; k < 3; ++k) {
    p[k] = b0.p[k] - a0.p[k];
    w[k] = (b0.v[k] - a0.v[k]) * h;
  }
  const double ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
  // The squared length of p + w x is a parabola with its lowest point at x = -(p.w)/(w.w). With p
  // = (-1, 2, 0) and w = (4, 0, 0), x = 4/16 = 0.25 and the distance is 2. Two bodies without
  // relative motion would divide 0 by 0, so they take x = 0.
  double x = ww > 0 ? -(p[0] * w[0] + p[1] * w[1] + p[2] * w[2]) / ww : 0;
  // An approach before or after the step must not count: a lowest point outside 0..1 is moved to
  // the nearer end of the step.
  x = std::fmin(1, std::fmax(0, x));
  return std::hypot(p[0] + w[0] * x, p[1] + w[1] * x, p[2] + w[2] * x);
}

// A crowd of bodies in a 400 Gm box moving up to 2 Gm a day.
std::vector<Motion> Crowd(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> pos(-200, 200), vel(-2, 2);
  // Body 0 rests at the origin and the random bodies follow from index 1, so the result holds n +
  // 1 motions.
  std::vector<Motion> bodies = {Linear(0, 0, 0, 0, 0, 0)};
  for (int i = 1; i <= n; ++i)
    bodies.push_back(Linear(pos(g), pos(g), pos(g) * 0.1, vel(g), vel(g), vel(g) * 0.1));
  return bodies;
}

TEST(SpatialPrefilter, EveryPairThatComesCloseIsACandidate) {
  const int n = 3000;
  const std::vector<Motion> bodies = Crowd(n, 7);
  const double h = 1, tEnd = 5;
  StepSnapshot snap = MakeSnapshot(bodies, tEnd, h);
  SearchSettings s;
  s.distanceLimit = 3000;  // 3 Gm
  // The brute force below compares against limits.distance, the same converted limit the filter
  // gets, so both sides agree on the unit (Gm).
  const SearchLimits limits = ComputeSearchLimits(s);
  PrefilterInputs in;
  PrefilterState st;
  // The argument counts blocks of eight pairs, as the full-list case further down shows with 2
  // giving 16. Here there is room for 32768, above the 30000 allowed below, so a passing run
  // cannot fill the list.
  CandidateList c(4096);
  SearchRunFlags flags;
  flags.Reset(n);
  SpatialPrefilter(s, limits, snap, in, st, c, flags);
  const std::set<std::pair<int, int>> got = Pairs(c);
  int close = 0;
  for (int i = 0; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j)
      if (LeastDistance(bodies[i], bodies[j], tEnd, h) <= limits.distance) {
        ++close;
        EXPECT_TRUE(got.count({i, j})) << i << " " << j;
      }
  // Without a minimum number of true approaches, a crowd that never met would let the check above
  // pass without testing anything.
  EXPECT_GT(close, 10);
  EXPECT_LT(c.count, n * 10);  // against 4.5 million pairs
  EXPECT_EQ(flags.candidateCount, c.count);
  EXPECT_FALSE(st.overflow);
  for (const auto& [i, j] : got) {
    EXPECT_LT(i, j);
    EXPECT_TRUE(flags.inCandidate[i] && flags.inCandidate[j]);
  }
}

TEST(SpatialPrefilter, OneBodyARangeAndAFullList) {
  const std::vector<Motion> bodies = Crowd(400, 11);
  StepSnapshot snap = MakeSnapshot(bodies, 1, 1);
  SearchSettings s;
  s.distanceLimit = 60000;  // 60 Gm
  PrefilterInputs in;
  PrefilterState st;
  SearchRunFlags flags;
  flags.Reset(400);
  {
    CandidateList c(64);
    s.selectedBody = 17;
    SpatialPrefilter(s, ComputeSearchLimits(s), snap, in, st, c, flags);
    ASSERT_GT(c.count, 0);
    for (int k = 0; k < c.count; ++k) EXPECT_TRUE(c.first[k] == 17 || c.second[k] == 17);
    // The same list is passed again, so the count may not still include the pairs of the previous
    // call. With both bodies named there is a single possible pair, listed or not depending on its
    // distance.
    s.secondBody = 3;
    SpatialPrefilter(s, ComputeSearchLimits(s), snap, in, st, c, flags);
    EXPECT_LE(c.count, 1);
  }
  {
    CandidateList c(64);
    // The settings are shared by the three blocks. Both selections go back to -1, or the range
    // would be tested together with body 17.
    s.selectedBody = s.secondBody = -1;
    s.rangeActive = true;
    s.rangeLow = 10;
    s.rangeHigh = 20;
    SpatialPrefilter(s, ComputeSearchLimits(s), snap, in, st, c, flags);
    ASSERT_GT(c.count, 0);
    for (int k = 0; k < c.count; ++k) {
      // One member inside 10..20 is enough; the partner may be any other body.
      const bool in1 = c.first[k] >= 10 && c.first[k] <= 20, in2 = c.second[k] >= 10 && c.second[k] <= 20;
      EXPECT_TRUE(in1 || in2);
    }
  }
  {
    // Room for 8 x 2 pairs: the list runs full and the filter says so.
    CandidateList c(2);
    s.rangeActive = false;
    s.distanceLimit = 400000;
    SpatialPrefilter(s, ComputeSearchLimits(s), snap, in, st, c, flags);
    EXPECT_TRUE(st.overflow);
    EXPECT_EQ(c.count, 16);
  }
}

// Bodies on a sphere of 1000 Gm about the observer (body 0), at rest.
std::vector<Motion> Sky(int n, unsigned seed) {
  std::mt19937 g(seed);
  // Three independent normal deviates, divided by their length, give directions spread evenly over
  // the sphere. Uniform coordinates in a cube would crowd towards its corners.
  std::normal_distribution<double> d;
  std::vector<Motion> bodies = {Linear(0, 0, 0, 0, 0, 0)};
  for (int i = 1; i <= n; ++i) {
    double u[3] = {d(g), d(g), d(g)};
    const double r = std::hypot(u[0], u[1], u[2]);
    bodies.push_back(Linear(1000 * u[0] / r, 1000 * u[1] / r, 1000 * u[2] / r, 0, 0, 0));
  }
  return bodies;
}

// Angle between two bodies as seen from the origin, which is where Sky puts the observer. The
// arctangent of cross product over dot product keeps its precision near 0 and 180 degrees, where
// an arccosine loses it, and needs no unit vectors.
double SeparationDeg(const StepSnapshot& s, int i, int j) {
  const double a[3] = {s.end.x[i], s.end.y[i], s.end.z[i]}, b[3] = {s.end.x[j], s.end.y[j], s.end.z[j]};
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  return std::atan2(std::hypot(c[0], c[1], c[2]), a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) * 180 / M_PI;
}

TEST(AngularPrefilter, EveryCloseDirectionPairIsACandidate) {
  const int n = 2000;
  const StepSnapshot snap = MakeSnapshot(Sky(n, 3), 1, 1);
  for (double limit : {0.5, 5.0, 20.0}) {
    SearchSettings s;
    // The setting is in thousandths of a degree: 0.5 becomes 500.
    s.angleLimit = static_cast<int32_t>(limit * 1000);
    PrefilterInputs in;
    in.observer = 0;
    in.moonIndex = -1;
    PrefilterState st;
    CandidateList c(1 << 16);
    SearchRunFlags flags;
    flags.Reset(n);
    AngularPrefilter(s, ComputeSearchLimits(s), snap, in, st, c, flags);
    const std::set<std::pair<int, int>> got = Pairs(c);
    int close = 0;
    // The loop starts at 1 because body 0 is the observer and has no direction from itself.
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j)
        if (SeparationDeg(snap, i, j) < limit) {
          ++close;
          EXPECT_TRUE(got.count({i, j})) << limit << ": " << i << " " << j;
        }
    EXPECT_GT(close, 0) << limit;
    EXPECT_FALSE(st.overflow) << limit;
    // Far fewer than the 2 million pairs (the windows hold the limit plus
    // about 3 degrees of margin).
    EXPECT_LT(c.count, n * (n - 1) / 2 / (limit < 10 ? 50 : 5)) << limit << ": " << c.count;
  }
}

TEST(AngularPrefilter, MoonModeAndOppositions) {
  std::vector<Motion> bodies = Sky(30, 5);
  const StepSnapshot snap = MakeSnapshot(bodies, 1, 1);
  PrefilterInputs in;
  in.observer = 3;
  in.moonIndex = 10;
  SearchRunFlags flags;
  flags.Reset(30);
  PrefilterState st;
  CandidateList c(64);
  SearchSettings s;
  // A limit of 180 degrees excludes no direction, so what remains in the list is decided by the
  // mode rules alone.
  s.angleLimit = 180000;
  s.moonMode = true;
  s.selectedBody = 10;
  AngularPrefilter(s, ComputeSearchLimits(s), snap, in, st, c, flags);
  for (int k = 0; k < c.count; ++k) {
    EXPECT_EQ(c.first[k], 10);       // the Moon first
    EXPECT_NE(c.second[k], 0);       // not the Sun outside the eclipse mode
    EXPECT_NE(c.second[k], 3);       // never the observer
  }
  s.eclipseMode = true;
  AngularPrefilter(s, ComputeSearchLimits(s), snap, in, st, c, flags);
  // Eclipse mode reverses the rule on the Sun: it becomes the one partner left.
  ASSERT_EQ(c.count, 1);
  EXPECT_EQ(c.second[0], 0);

  SearchSettings o;
  o.angleLimit = 180000;
  o.opposition = o.longitudeMode = true;
  o.selectedBody = 5;
  AngularPrefilter(o, ComputeSearchLimits(o), snap, in, st, c, flags);
  // Bodies 0 to 30 make 31; without observer 3 and body 5 there are 29, the Sun included.
  EXPECT_EQ(c.count, 29);  // every body but the observer and itself
}

TEST(StarPrefilter, EveryStarNearABodyIsACandidate) {
  std::mt19937 g(9);
  std::normal_distribution<double> d;
  const int stars = 20000;
  // Stars count from 1; slot 0 stays zero and is not compared.
  std::vector<double> sx(stars + 1), sy(stars + 1), sz(stars + 1);
  for (int k = 1; k <= stars; ++k) {
    double u[3] = {d(g), d(g), d(g)};
    const double r = std::hypot(u[0], u[1], u[2]);
    sx[k] = u[0] / r, sy[k] = u[1] / r, sz[k] = u[2] / r;
  }
  const int n = 200;
  const StepSnapshot snap = MakeSnapshot(Sky(n, 13), 1, 1);
  SearchSettings s;
  s.starAngleLimit = 1000;  // 1 degree
  s.starMode = true;
  PrefilterInputs in;
  in.observer = 0;
  in.moonIndex = -1;
  // The inputs hold pointers to these vectors, which must therefore outlive the filter calls.
  in.starX = &sx, in.starY = &sy, in.starZ = &sz;
  in.starCount = stars;
  PrefilterState st;
  CandidateList c(4096);
  SearchRunFlags flags;
  flags.Reset(n);
  StarPrefilter(s, ComputeSearchLimits(s), snap, in, st, c, flags);  // first step: wide margins
  // The state st carries over from the first call, so this one can work with narrower margins. Its
  // list is the one checked. The bodies are at rest, so the same snapshot serves for both steps.
  StarPrefilter(s, ComputeSearchLimits(s), snap, in, st, c, flags);
  const std::set<std::pair<int, int>> got = Pairs(c);
  int close = 0;
  for (int i = 1; i <= n; ++i) {
    // Sky places the bodies at 1000 Gm, so dividing by 1000 gives unit vectors and the dot product
    // with a star is the cosine of the angle.
    const double b[3] = {snap.end.x[i] / 1000, snap.end.y[i] / 1000, snap.end.z[i] / 1000};
    for (int k = 1; k <= stars; ++k) {
      const double dot = b[0] * sx[k] + b[1] * sy[k] + b[2] * sz[k];
      // Rounding can lift the product just above 1, where acos returns NaN; the comparison would
      // then be false and the closest pairs would go unchecked.
      if (std::acos(std::fmin(1.0, dot)) * 180 / M_PI < 1) {
        ++close;
        EXPECT_TRUE(got.count({i, k})) << i << " " << k;
      }
    }
  }
  EXPECT_GT(close, 0);
  EXPECT_LT(c.count, 20 * close + 100);

  // One star: only that one.
  s.oneStar = true;
  s.starIndex = 42;
  StarPrefilter(s, ComputeSearchLimits(s), snap, in, st, c, flags);
  for (int k = 0; k < c.count; ++k) EXPECT_EQ(c.second[k], 42);
}

}  // namespace
}  // namespace travo::search
