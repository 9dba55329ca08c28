/*
 * Fills the candidate list with pairs of bodies, or of a body and a star, whose coordinates lie
 * close enough together, working on float copies of the positions. The spatial search compares
 * positions directly; the angular and star searches first turn them into unit vectors from the
 * observer and estimate motion from the change since the previous call. That history lives in
 * PrefilterState, separately for the two, so calls must follow the steps in order and Reset must
 * come before a new run. A full list sets overflow, which ends the sweeps, and accepted bodies are
 * marked in the run flags.
 */
#include "search/prefilters.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace travo::search {

namespace {

// Its components differ from those of a unit vector by at least 7. Two parked bodies have equal
// components, however, so the sweeps also test for this value explicitly.
constexpr float kParked = 8;  // a direction outside the unit sphere: never pairs

// A body beyond the end of the hidden list counts as visible, so a short or absent list hides
// nothing more.
inline bool Hidden(const PrefilterInputs& in, int k) {
  return in.hidden != nullptr && k >= 0 && static_cast<size_t>(k) < in.hidden->size() &&
         (*in.hidden)[k] != 0;
}

// Both ends of the range are included. The sweeps over body pairs drop a pair only when neither
// member is in range.
inline bool InRange(const SearchSettings& s, int k) {
  return !s.rangeActive || (k >= s.rangeLow && k <= s.rangeHigh);
}

// Indices outside the flag array are ignored, so an observer of -1 may be passed.
inline void Mark(SearchRunFlags& f, int k) {
  if (k >= 0 && static_cast<size_t>(k) < f.inCandidate.size()) f.inCandidate[k] = 1;
}

// Adds a pair; false once the list is full (the overflow is recorded).
inline bool Add(CandidateList& c, PrefilterState& st, SearchRunFlags& f, int a, int b) {
  if (!c.Add(a, b)) {
    st.overflow = true;
    return false;
  }
  // Marks are set only after the list has taken the pair, so a refused pair leaves no trace but
  // the overflow flag.
  Mark(f, a);
  Mark(f, b);
  return true;
}

// For sweeps where the sort decides which body comes first: the pair is stored with the smaller
// number first whatever the order along the axis.
inline bool AddOrdered(CandidateList& c, PrefilterState& st, SearchRunFlags& f, int a, int b) {
  return a < b ? Add(c, st, f, a, b) : Add(c, st, f, b, a);
}

// Equal keys are ordered by index, which makes the result repeatable although std::sort is not
// stable. The key array needs at least count entries.
void SortBy(std::vector<int>& order, int count, const std::vector<float>& key) {
  order.resize(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return key[a] < key[b] || (key[a] == key[b] && a < b);
  });
}

void UnitVectors(const StepSnapshot& s, int observer, bool atStart, std::vector<float>& ux,
                 std::vector<float>& uy, std::vector<float>& uz) {
  const int n = s.bodyCount;
  ux.resize(static_cast<size_t>(n) + 1);
  uy.resize(ux.size());
  uz.resize(ux.size());
  const std::vector<float>& px = atStart ? s.px0 : s.px1;
  const std::vector<float>& py = atStart ? s.py0 : s.py1;
  const std::vector<float>& pz = atStart ? s.pz0 : s.pz1;
  // An observer outside 0..n leaves the origin of the frame as the viewpoint.
  const float ox = observer >= 0 && observer <= n ? px[observer] : 0;
  const float oy = observer >= 0 && observer <= n ? py[observer] : 0;
  const float oz = observer >= 0 && observer <= n ? pz[observer] : 0;
  for (int i = 0; i <= n; ++i) {
    const float x = px[i] - ox, y = py[i] - oy, z = pz[i] - oz;
    const float r = std::sqrt(x * x + y * y + z * z);
    // The observer itself has distance 0 and is parked here; written this way round, the test also
    // catches a NaN distance.
    if (!(r > 0)) {
      ux[i] = uy[i] = uz[i] = kParked;
      continue;
    }
    ux[i] = x / r;
    uy[i] = y / r;
    uz[i] = z / r;
  }
}

// Fills the directions at the end of the step and their predicted change;
// keeps the end vectors for the next step in (px, py, pz).
void Predict(const StepSnapshot& s, int observer, float factor, bool& have, std::vector<float>& px,
             std::vector<float>& py, std::vector<float>& pz, Directions& d) {
  // On the first call, or when the number of bodies has changed, there is no usable previous
  // vector, so the start of this step stands in for it.
  if (!have || px.size() != static_cast<size_t>(s.bodyCount) + 1) {
    UnitVectors(s, observer, true, px, py, pz);
    have = true;
  }
  UnitVectors(s, observer, false, d.x, d.y, d.z);
  const size_t n = d.x.size();
  d.dx.resize(n);
  d.dy.resize(n);
  d.dz.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // A difference against a parked vector would look like a huge motion, so the change is set to
    // 0.
    const bool parked = d.x[i] == kParked || px[i] == kParked;
    d.dx[i] = parked ? 0 : factor * (d.x[i] - px[i]);
    d.dy[i] = parked ? 0 : factor * (d.y[i] - py[i]);
    d.dz[i] = parked ? 0 : factor * (d.z[i] - pz[i]);
  }
  // Saved before AngularPrefilter parks the observer and the Moon in d, so the history keeps the
  // Moon's real direction.
  px.assign(d.x.begin(), d.x.end());
  py.assign(d.y.begin(), d.y.end());
  pz.assign(d.z.begin(), d.z.end());
}

}  // namespace

void SpatialPrefilter(const SearchSettings& s, const SearchLimits& l, const StepSnapshot& snap,
                      const PrefilterInputs& in, PrefilterState& st, CandidateList& c,
                      SearchRunFlags& flags) {
  c.Clear();
  st.overflow = false;
  std::fill(flags.inCandidate.begin(), flags.inCandidate.end(), 0);
  const int n = snap.bodyCount;
  const float m = static_cast<float>(l.distance + 1), big = static_cast<float>(l.distance + 8);
  const std::vector<float>&x = snap.px1, &y = snap.py1, &z = snap.pz1;
  // Twice the change of the pair's separation along one axis over the step; bodies moving together
  // add nothing to the margin.
  auto motion = [&](const std::vector<float>& p1, const std::vector<float>& p0, int a, int b) {
    return std::fabs(2 * ((p1[b] - p0[b]) - (p1[a] - p0[a])));
  };
  if (s.selectedBody < 0) {
    SortBy(st.order, n + 1, x);
    for (size_t ia = 0; ia < st.order.size() && !st.overflow; ++ia) {
      const int a = st.order[ia];
      if (Hidden(in, a)) continue;
      for (size_t ib = ia + 1; ib < st.order.size(); ++ib) {
        const int b = st.order[ib];
        const float dx = x[b] - x[a];
        if (dx <= m + motion(x, snap.px0, a, b)) {
          if (Hidden(in, b) || (!InRange(s, a) && !InRange(s, b))) continue;
          if (std::fabs(y[b] - y[a]) < m + motion(y, snap.py0, a, b) &&
              std::fabs(z[b] - z[a]) < m + motion(z, snap.pz0, a, b) &&
              !AddOrdered(c, st, flags, a, b))
            break;
        } else if (dx > big) {
          // Between the motion window and big the sweep goes on, because a faster body may follow.
          // With distance 2, m is 3 and big is 10: a neighbour 5 away whose separation changed by
          // 0.5 is skipped (3 + 1 = 4), yet one 6 away that changed by 2 passes (3 + 4 = 7).
          break;
        }
      }
    }
  } else {
    // With one body chosen there is no sort and no motion term: the fixed margin big is used on
    // all three axes.
    const int a = s.selectedBody;
    if (a <= n && !Hidden(in, a)) {
      for (int b = 0; b <= n; ++b) {
        if (b == a || Hidden(in, b)) continue;
        if (s.secondBody >= 0 && b != s.secondBody) continue;
        if (std::fabs(x[b] - x[a]) < big && std::fabs(y[b] - y[a]) < big &&
            std::fabs(z[b] - z[a]) < big && !AddOrdered(c, st, flags, a, b))
          break;
      }
    }
  }
  Mark(flags, 0);
  Mark(flags, in.observer);
  flags.candidateCount = c.count;
}

void AngularPrefilter(const SearchSettings& s, const SearchLimits& l, const StepSnapshot& snap,
                      const PrefilterInputs& in, PrefilterState& st, CandidateList& c,
                      SearchRunFlags& flags) {
  c.Clear();
  st.overflow = false;
  std::fill(flags.inCandidate.begin(), flags.inCandidate.end(), 0);
  const int n = snap.bodyCount;
  Directions& d = st.directions;
  Predict(snap, in.observer, 1.375f, st.haveAngular, st.ux, st.uy, st.uz, d);
  // A theta of 0.01 gives f = 0.02, hence a slow window of 0.065 and a wide one of 0.52. With both
  // bodies chosen, f is tripled before the windows are derived from it.
  float f = static_cast<float>(1.5 * l.theta + 0.005);
  if (s.selectedBody >= 0 && s.secondBody >= 0) f *= 3;
  const float w = f + 0.5f;
  const float slowWindow = f + 0.045f;
  const int observer = in.observer;
  auto usable = [&](int k) { return k >= 0 && k <= n && k != observer && !Hidden(in, k); };

  // Oppositions, quadratures and maximum elongations: no filtering.
  if (s.opposition || s.quadrature || s.maxElongation) {
    // These events happen at wide separations, where a closeness test would drop them. Without a
    // selected body the list stays empty.
    const int a = s.selectedBody;
    if (usable(a)) {
      for (int b = 0; b <= n; ++b) {
        if (b == a || !usable(b)) continue;
        if (s.secondBody >= 0 && b != s.secondBody) continue;
        if (s.eclipseMode && b != in.sunIndex) continue;
        if (!Add(c, st, flags, a, b)) break;
      }
    }
    flags.candidateCount = c.count;
    return;
  }

  // Twice this limit is the 0.045 in slowWindow: two slow bodies can differ in predicted z change
  // by no more than that, so a sweep that stops at slowWindow loses no slow pair that close would
  // accept.
  const float fastLimit = 0.0225f;
  auto fastMover = [&](int k) { return std::fabs(d.dz[k]) > fastLimit; };
  // The test of one pair against a z window.
  auto close = [&](int a, int b, float window) {
    // The window argument applies to x and y only; z is held to f plus the relative predicted
    // motion.
    const float q = window;  // the x and y windows: the z window itself
    return std::fabs(d.z[b] - d.z[a]) <= f + std::fabs(d.dz[b] - d.dz[a]) &&
           std::fabs(d.y[b] - d.y[a]) < q + std::fabs(d.dy[b] - d.dy[a]) &&
           std::fabs(d.x[b] - d.x[a]) < q + std::fabs(d.dx[b] - d.dx[a]);
  };

  const bool moonSearch = s.moonMode;
  if (moonSearch || s.selectedBody >= 0) {
    // One body (the Moon in the Moon modes) against the others.
    const int a = moonSearch ? in.moonIndex : s.selectedBody;
    if (usable(a)) {
      const float window = fastMover(a) ? w : slowWindow;
      for (int b = 0; b <= n; ++b) {
        if (b == a || !usable(b)) continue;
        if (s.secondBody >= 0 && b != s.secondBody) continue;
        if (moonSearch) {
          // Eclipse mode pairs the Moon with the Sun alone; the other Moon searches leave the Sun
          // out.
          if (s.eclipseMode ? b != in.sunIndex : b == in.sunIndex) continue;
        }
        if (!InRange(s, a) && !InRange(s, b)) continue;
        // The second alternative admits a fast b across the wide z window even when a is slow, but
        // keeps x and y near f. The chosen body is stored first, whatever its number.
        const bool ok = close(a, b, window) ||
                        (std::fabs(d.z[b] - d.z[a]) <= w + std::fabs(d.dz[b] - d.dz[a]) &&
                         fastMover(b) &&
                         std::fabs(d.y[b] - d.y[a]) < f + 0.04f + std::fabs(d.dy[b] - d.dy[a]) &&
                         std::fabs(d.x[b] - d.x[a]) < f + 0.04f + std::fabs(d.dx[b] - d.dx[a]));
        if (ok && !Add(c, st, flags, a, b)) break;
      }
    }
  } else {
    // All bodies: the observer and the Moon are parked so they never pair.
    for (int k : {observer, in.moonIndex}) {
      // Parking gives them the largest z, so they sort to the end, where the sweep stops.
      if (k >= 0 && k <= n) d.x[k] = d.y[k] = d.z[k] = kParked;
    }
    SortBy(st.order, n + 1, d.z);
    // Holds positions in the sorted order, not body numbers. They are ascending, so upper_bound
    // can find the fast movers that come after a.
    st.fast.clear();
    for (size_t p = 0; p < st.order.size(); ++p)
      if (d.z[st.order[p]] != kParked && fastMover(st.order[p])) st.fast.push_back(static_cast<int>(p));
    for (size_t ia = 0; ia < st.order.size() && !st.overflow; ++ia) {
      const int a = st.order[ia];
      if (!usable(a) || d.z[a] == kParked) continue;
      const float window = fastMover(a) ? w : slowWindow;
      for (size_t ib = ia + 1; ib < st.order.size(); ++ib) {
        const int b = st.order[ib];
        if (d.z[b] == kParked) break;  // parked ones sort last
        if (d.z[b] - d.z[a] >= window) break;
        if (!usable(b) || (!InRange(s, a) && !InRange(s, b))) continue;
        if (close(a, b, window) && !AddOrdered(c, st, flags, a, b)) break;
      }
      if (st.overflow) break;
      // The fast movers after it in z, with their wider window.
      auto from = std::upper_bound(st.fast.begin(), st.fast.end(), static_cast<int>(ia));
      for (auto it = from; it != st.fast.end(); ++it) {
        const int b = st.order[static_cast<size_t>(*it)];
        const float dz = d.z[b] - d.z[a];
        if (dz >= w + 0.02f) break;
        if (!usable(b) || (!InRange(s, a) && !InRange(s, b))) continue;
        // The sweep above has already offered this pair; without the skip it would be offered
        // twice.
        if (dz < window && close(a, b, window)) continue;  // taken by the sweep
        if (dz <= w + std::fabs(d.dz[b] - d.dz[a]) &&
            std::fabs(d.y[b] - d.y[a]) < f + 0.04f + std::fabs(d.dy[b] - d.dy[a]) &&
            std::fabs(d.x[b] - d.x[a]) < f + 0.04f + std::fabs(d.dx[b] - d.dx[a]) &&
            !AddOrdered(c, st, flags, a, b))
          break;
      }
    }
  }
  // Extra members of a group are drawn from marked bodies, so all are marked here, not just those
  // that formed a pair.
  if (s.multipleConjunction && n < 4022) std::fill(flags.inCandidate.begin(), flags.inCandidate.end(), 1);
  Mark(flags, 0);
  Mark(flags, observer);
  flags.candidateCount = c.count;
}

void StarPrefilter(const SearchSettings& s, const SearchLimits& l, const StepSnapshot& snap,
                   const PrefilterInputs& in, PrefilterState& st, CandidateList& c,
                   SearchRunFlags& flags) {
  c.Clear();
  st.overflow = false;
  const int n = snap.bodyCount;
  // Must be read before Predict, which sets haveStar.
  const bool first = !st.haveStar;
  Directions& d = st.directions;
  Predict(snap, in.observer, 1.125f, st.haveStar, st.sx, st.sy, st.sz, d);
  if (!in.starX || !in.starY || !in.starZ) return;
  // Slot 0 holds the custom direction, so the last usable star index is one less than the array
  // size.
  const int stars = std::min<int>(in.starCount, static_cast<int>(in.starX->size()) - 1);
  // Stars sorted by z once per run (their directions change only slowly).
  if (st.starOrder.empty() && !s.oneStar && stars > 0) {
    // The order and its z values are kept until Reset. They only bound the sweep; test reads the
    // current star vectors.
    st.key.resize(static_cast<size_t>(stars));
    for (int k = 0; k < stars; ++k) st.key[k] = static_cast<float>((*in.starZ)[k + 1]);
    SortBy(st.starOrder, stars, st.key);
    st.starZ.resize(st.starOrder.size());
    for (size_t p = 0; p < st.starOrder.size(); ++p) {
      st.starOrder[p] += 1;  // star indices 1..count
      st.starZ[p] = st.key[st.starOrder[p] - 1];
    }
  }
  float base = static_cast<float>(l.theta + 0.005);
  if (s.customDirection && in.customEcliptic && l.theta < 0.6) base += 0.41f;
  const bool wide = s.customDirection && !in.precession;
  auto test = [&](int body, int star) {
    const float sx = static_cast<float>((*in.starX)[star]);
    const float sy = static_cast<float>((*in.starY)[star]);
    const float sz = static_cast<float>((*in.starZ)[star]);
    float mx, my, mz;
    if (wide) {
      // Components of unit vectors differ by at most 2, so every star passes.
      mx = my = mz = 2;
    } else if (first) {
      mx = my = mz = base + 0.04f;
    } else {
      // Predict has already applied 1.125 once, so the x and y margins grow by about 1.27 times
      // the last displacement.
      mx = base + 1.125f * std::fabs(d.dx[body]);
      my = base + 1.125f * std::fabs(d.dy[body]);
      mz = base + 0.125f * std::fabs(d.dz[body]);
    }
    return std::fabs(sz - d.z[body]) <= mz && std::fabs(sx - d.x[body]) <= mx &&
           std::fabs(sy - d.y[body]) <= my;
  };
  for (int body = 0; body <= n && !st.overflow; ++body) {
    if (s.selectedBody >= 0 && body != s.selectedBody) continue;
    if (body == in.observer || Hidden(in, body) || d.x[body] == kParked) continue;
    if (body == in.moonIndex && !s.moonMode && s.selectedBody != in.moonIndex) continue;
    if (s.rangeActive && !InRange(s, body)) continue;
    // The sorted star list is not built in this mode, so the single star is tested directly; index
    // 0 is the custom direction.
    if (s.oneStar) {
      const int star = s.starIndex;
      if (star >= 0 && static_cast<size_t>(star) < in.starX->size() && test(body, star))
        Add(c, st, flags, body, star);
      continue;
    }
    // Must match the z margin in test: a narrower window would pass over stars that test accepts.
    float window;
    if (wide)
      window = 2;
    else if (first)
      window = base + 0.04f;
    else
      window = base + 0.125f * std::fabs(d.dz[body]);
    const float z = d.z[body];
    auto lo = std::lower_bound(st.starZ.begin(), st.starZ.end(), z - window);
    for (auto it = lo; it != st.starZ.end() && *it <= z + window; ++it) {
      const int star = st.starOrder[static_cast<size_t>(it - st.starZ.begin())];
      if (test(body, star) && !Add(c, st, flags, body, star)) break;
    }
  }
  // Star indices are not body numbers: only the bodies are marked.
  std::fill(flags.inCandidate.begin(), flags.inCandidate.end(), 0);
  // Add also marked the star's index as if it were a body: a pair (5, 212) flagged body 212. The
  // marks are therefore rebuilt from the first members alone.
  for (int k = 0; k < c.count; ++k) Mark(flags, c.first[k]);
  Mark(flags, 0);
  Mark(flags, in.observer);
  flags.candidateCount = c.count;
}

}  // namespace travo::search
