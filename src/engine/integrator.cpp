// The extrapolation integrator (no tableau: row k uses k + 1 stages and has
// order 2k + 2) and its step-size control.
#include "engine/integrator.h"

#include <algorithm>
#include <cmath>

#include "engine/body_loops.h"
#include "engine/engine.h"
#include "engine/split_real.h"

namespace travo::engine {

const int kStepNumbers[9] = {1, 2, 3, 4, 5, 6, 8, 10, 12};

// D_k, then W_k,0..W_k,k: Richardson weights w_j = prod_{i != j} n_j^2 / (n_j^2 - n_i^2).
const double kExtrapolationTable[9][10] = {
    {1, 1},
    {3, -1, 4},
    {240, 10, -256, 486},
    {2520, -7, 896, -6561, 8192},
    {362880, 42, -24576, 531441, -2097152, 1953125},
    {19958400, -66, 168960, -9743085, 92274688, -244140625, 181398528},
    {637491254400, 33462, -359783424, 50924270943, -982448603136, 4998779296875,
     -7449493349376, 4020089389056},
    {49037788800, -26, 1153152, -387420489, 14394851328, -128173828125, 322333846848,
     -549755813888, 390625000000},
    {45850332528000, 170, -30805632, 24149210481, -1682398248960, 25177001953125,
     -100460715600960, 411217348788224, -830078125000000, 541653102231552},
};

// Rows 6..8: D_k, then E_k,j = W_k,j / n_j^2.
const double kErrorTable[9][10] = {
    {}, {}, {}, {}, {}, {},
    {637491254400, 33462, -89945856, 5658252327, -61403037696, 199951171875, -206930370816,
     62813896704},
    {49037788800, -26, 288288, -43046721, 899678208, -5126953125, 8953717968, -8589934592,
     3906250000},
    {45850332528000, 170, -7701408, 2683245609, -105149890560, 1007080078125, -2790575433360,
     6425271074816, -8300781250000, 3761479876608},
};

// Rows 6..8, for the Moon at h = 3 days exactly: weights summing to 1 that
// cancel one power of h^2 fewer than the full extrapolation.
const double kMoonThreeDayTable[9][10] = {
    {}, {}, {}, {}, {}, {},
    {922442320800, 33462, -480397632, 71157646989, -1394145099776, 7143798828125,
     -10686833516736, 5788944826368},
    {2334743611200, -858, 50690640, -17816559525, 672209567744, -6027587890625, 15215848829064,
     -26048976650240, 18541015625000},
    {5158162409400, 17, -3369366, 2683245609, -187955429376, 2819824218750, -11266948312191,
     46181635850240, -93280029296875, 60888955502592},
};

namespace {

bool AnyNonGrav(const BodySet& b, int n) {
  for (int i = 1; i <= n; ++i)
    if (b.nonGravFlag[i]) return true;
  return false;
}

// The work arrays of a step as plain pointers.
struct StepArrays {
  Real *x, *y, *z, *vx, *vy, *vz;
  Real *a0x, *a0y, *a0z, *wx, *wy, *wz, *dx, *dy, *dz, *fx, *fy, *fz;
  Real *sx, *sy, *sz, *svx, *svy, *svz, *ex, *ey, *ez;
};

StepArrays ArraysOf(Engine& e) {
  BodySet& b = *e.bodies;
  StepWork& w = e.stepWork;
  return {b.x.data(),   b.y.data(),   b.z.data(),   b.vx.data(),  b.vy.data(),  b.vz.data(),
          e.a0x.data(), e.a0y.data(), e.a0z.data(), w.wx.data(),  w.wy.data(),  w.wz.data(),
          w.dx.data(),  w.dy.data(),  w.dz.data(),  w.fx.data(),  w.fy.data(),  w.fz.data(),
          w.sx.data(),  w.sy.data(),  w.sz.data(),  w.svx.data(), w.svy.data(), w.svz.data(),
          w.ex.data(),  w.ey.data(),  w.ez.data()};
}

// The per-body arithmetic of a step over bodies a..z (an empty range when
// z < a). The all-bodies loops and the minor bodies' whole step both use
// these, so the two paths agree bit for bit.

// Delta = (V + A0 / (2n)) / n and Y = X + Delta, with the reciprocals of the
// stage formed once. Each increment stays in a register for its position.
// With copies (cx, cy, cz), the new positions' 64-bit copies too, formed
// while they are in registers (ForceWork::nextPx).
void StartStage(const StepArrays& p, int a, int z, Real invHalf, Real invN,
                double* cx = nullptr, double* cy = nullptr, double* cz = nullptr) {
  for (int i = a; i <= z; ++i) {
    const Real ddx = (p.vx[i] + p.a0x[i] * invHalf) * invN;
    const Real ddy = (p.vy[i] + p.a0y[i] * invHalf) * invN;
    const Real ddz = (p.vz[i] + p.a0z[i] * invHalf) * invN;
    p.dx[i] = ddx;
    p.dy[i] = ddy;
    p.dz[i] = ddz;
    const Real wx = p.x[i] + ddx, wy = p.y[i] + ddy, wz = p.z[i] + ddz;
    p.wx[i] = wx;
    p.wy[i] = wy;
    p.wz[i] = wz;
    if (cx) {
      cx[i] = static_cast<double>(wx);
      cy[i] = static_cast<double>(wy);
      cz[i] = static_cast<double>(wz);
    }
  }
}

// The Stoermer substep: Delta += A, Y += Delta.
void Substep(const StepArrays& p, int a, int z) {
  for (int i = a; i <= z; ++i) {
    StormerSubstep(p.dx[i], p.wx[i], p.fx[i]);
    StormerSubstep(p.dy[i], p.wy[i], p.fy[i]);
    StormerSubstep(p.dz[i], p.wz[i], p.fz[i]);
  }
}

// The stage's weighted contributions to the position, velocity and error sums.
// The first stage starts each sum from 0 (0 + w Y, not w Y: the same bits as
// adding to a cleared sum, a -0 included), so no pass clears them.
// The weights w, w n and the error weight are integers below 2^53, held as
// doubles: each product takes its weight from memory (an exact widening)
// rather than holding it in one of the eight 80-bit registers.
template <bool kAdaptive, bool kFirst>
void AccumulateStage(const StepArrays& p, int a, int z, double w, double wn, double ew) {
  for (int i = a; i <= z; ++i) {
    const Real sx = kFirst ? 0 : p.sx[i], sy = kFirst ? 0 : p.sy[i], sz = kFirst ? 0 : p.sz[i];
    const Real svx = kFirst ? 0 : p.svx[i], svy = kFirst ? 0 : p.svy[i],
               svz = kFirst ? 0 : p.svz[i];
    p.sx[i] = sx + w * p.wx[i];
    p.sy[i] = sy + w * p.wy[i];
    p.sz[i] = sz + w * p.wz[i];
    p.svx[i] = svx + wn * (p.dx[i] + p.fx[i] / 2);
    p.svy[i] = svy + wn * (p.dy[i] + p.fy[i] / 2);
    p.svz[i] = svz + wn * (p.dz[i] + p.fz[i] / 2);
    if (kAdaptive) {
      const Real ex = kFirst ? 0 : p.ex[i], ey = kFirst ? 0 : p.ey[i], ez = kFirst ? 0 : p.ez[i];
      p.ex[i] = ex + ew * p.wx[i];
      p.ey[i] = ey + ew * p.wy[i];
      p.ez[i] = ez + ew * p.wz[i];
    }
  }
}

// Stage j's contributions; j = 0 starts the sums.
void Accumulate(const StepArrays& p, int a, int z, double w, double wn, double ew, bool adaptive,
                int j) {
  if (j == 0) {
    if (adaptive)
      AccumulateStage<true, true>(p, a, z, w, wn, ew);
    else
      AccumulateStage<false, true>(p, a, z, w, wn, ew);
  } else {
    if (adaptive)
      AccumulateStage<true, false>(p, a, z, w, wn, ew);
    else
      AccumulateStage<false, false>(p, a, z, w, wn, ew);
  }
}

// The extrapolated state: the sums over the row's denominator d.
void Extrapolate(const StepArrays& p, int a, int z, Real d) {
  for (int i = a; i <= z; ++i) {
    p.x[i] = p.sx[i] / d;
    p.y[i] = p.sy[i] / d;
    p.z[i] = p.sz[i] / d;
    p.vx[i] = p.svx[i] / d;
    p.vy[i] = p.svy[i] / d;
    p.vz[i] = p.svz[i] / d;
  }
}

// The largest relative size of the error sums over a..z, the first body of
// the largest kept (strictly larger replaces), so ranges scanned in order
// give the result of one pass.
void WorstError(const StepArrays& p, int a, int z, Real D, Real& worst, int& worstBody) {
  for (int i = a; i <= z; ++i) {
    const Real num = fabsl(p.ez[i]) + fabsl(p.ex[i]) + fabsl(p.ey[i]);
    const Real den = (fabsl(p.z[i]) + fabsl(p.x[i]) + fabsl(p.y[i])) * D + 1e-9L;
    const Real ei = num / den;
    if (ei > worst) {
      worst = ei;
      worstBody = i;
    }
  }
}

// The arrays of one whole-step task, element i being body a + i of the
// task: the bodies' state and start accelerations in 80 bits, and the stage
// arrays, which every stage reads and writes, in split form (split_real.h).
struct MinorArrays {
  Real *x, *y, *z, *vx, *vy, *vz;  // the body set's state
  Real *a0x, *a0y, *a0z;           // accelerations at the start of the step
  SplitVectors x0, v0, a0;         // the same three in split form, read by every stage
  SplitVectors w, d, f;            // stage positions Y, increments Delta, accelerations
  SplitVectors s, sv;              // weighted position and velocity sums
  Real *ex, *ey, *ez;              // error sums
};

// StartStage, AccumulateStage and Extrapolate for a whole-step task: the
// same operations in the same order on the same 80-bit values.
// One axis of a split vector set, as a pair of arrays.
struct SplitAxis {
  double *h, *l;
  Real operator[](int i) const { return JoinReal(h[i], l[i]); }
  void Set(int i, Real v) const { SplitReal(v, h[i], l[i]); }
};
inline SplitAxis AxisOf(const SplitVectors& v, int c) {
  return c == 0 ? SplitAxis{v.xh, v.xl} : c == 1 ? SplitAxis{v.yh, v.yl} : SplitAxis{v.zh, v.zl};
}

// The state and start accelerations of bodies a..z in split form, once a step.
void SplitStart(const MinorArrays& p, int a, int z) {
  Real* const x[3] = {p.x, p.y, p.z};
  Real* const v[3] = {p.vx, p.vy, p.vz};
  Real* const a0[3] = {p.a0x, p.a0y, p.a0z};
  for (int c = 0; c < 3; ++c) {
    const SplitAxis xc = AxisOf(p.x0, c), vc = AxisOf(p.v0, c), ac = AxisOf(p.a0, c);
    for (int i = a; i <= z; ++i) {
      xc.Set(i, x[c][i]);
      vc.Set(i, v[c][i]);
      ac.Set(i, a0[c][i]);
    }
  }
}

void StartStageSplit(const MinorArrays& p, int a, int z, Real invHalf, Real invN) {
  for (int c = 0; c < 3; ++c) {
    const SplitAxis xc = AxisOf(p.x0, c), vc = AxisOf(p.v0, c), ac = AxisOf(p.a0, c);
    const SplitAxis wc = AxisOf(p.w, c), dc = AxisOf(p.d, c);
    for (int i = a; i <= z; ++i) {
      const Real dd = (vc[i] + ac[i] * invHalf) * invN;
      dc.Set(i, dd);
      wc.Set(i, xc[i] + dd);
    }
  }
}

template <bool kAdaptive, bool kFirst>
void AccumulateStageSplit(const MinorArrays& p, int a, int z, Real w, Real wn, Real ew) {
  Real* const e[3] = {p.ex, p.ey, p.ez};
  for (int c = 0; c < 3; ++c) {
    const SplitAxis wc = AxisOf(p.w, c), dc = AxisOf(p.d, c), fc = AxisOf(p.f, c);
    const SplitAxis sc = AxisOf(p.s, c), svc = AxisOf(p.sv, c);
    Real* const ec = e[c];
    for (int i = a; i <= z; ++i) {
      const Real wi = wc[i];
      const Real si = kFirst ? 0 : sc[i], svi = kFirst ? 0 : svc[i];
      sc.Set(i, si + w * wi);
      svc.Set(i, svi + wn * (dc[i] + fc[i] / 2));
      if (kAdaptive) {
        const Real ei = kFirst ? 0 : ec[i];
        ec[i] = ei + ew * wi;
      }
    }
  }
}

// Stage j's contributions of a whole-step task; j = 0 starts the sums.
void AccumulateSplit(const MinorArrays& p, int a, int z, Real w, Real wn, Real ew, bool adaptive,
                     int j) {
  if (j == 0) {
    if (adaptive)
      AccumulateStageSplit<true, true>(p, a, z, w, wn, ew);
    else
      AccumulateStageSplit<false, true>(p, a, z, w, wn, ew);
  } else {
    if (adaptive)
      AccumulateStageSplit<true, false>(p, a, z, w, wn, ew);
    else
      AccumulateStageSplit<false, false>(p, a, z, w, wn, ew);
  }
}

void ExtrapolateSplit(const MinorArrays& p, int a, int z, Real d) {
  Real* const x[3] = {p.x, p.y, p.z};
  Real* const v[3] = {p.vx, p.vy, p.vz};
  for (int c = 0; c < 3; ++c) {
    const SplitAxis sc = AxisOf(p.s, c), svc = AxisOf(p.sv, c);
    for (int i = a; i <= z; ++i) {
      x[c][i] = sc[i] / d;
      v[c][i] = svc[i] / d;
    }
  }
}

// The whole step of the minor bodies, one fixed chunk per task, from the
// major-body snapshots of the step.
struct MinorStep {
  Engine* e;
  int k, n, firstMinor;
  int chunk;      // bodies per task of the first bigTasks tasks
  int bigTasks;   // then tasks of kWholeStepMinChunk bodies, so the last to finish are short
  bool adaptive, hasErrorRow;
  Real D;    // denominator of the extrapolation row
  Real gh2;  // G h^2 for the scaled masses after the step
};

void MinorStepTask(void* context, int task) {
  const MinorStep& m = *static_cast<const MinorStep*>(context);
  Engine& e = *m.e;
  BodySet& b = *e.bodies;
  const int k = m.k, n = m.n;
  const int a = task < m.bigTasks
                    ? m.firstMinor + task * m.chunk
                    : m.firstMinor + m.bigTasks * m.chunk + (task - m.bigTasks) * kWholeStepMinChunk;
  const int z = std::min(a + (task < m.bigTasks ? m.chunk : kWholeStepMinChunk) - 1, n);
  const int last = z - a;  // local index of body z
  // The stage arrays of this chunk live on this thread's stack, in whole
  // cache lines of their own: tasks on other cores never share a line of
  // what is written at every substep. The positions' hi arrays have room for
  // the padding lanes of the pair sums.
  constexpr int kLanes = kWholeStepChunk + 4;
  constexpr int kC = kWholeStepChunk;
  struct alignas(64) Scratch {
    Real a0x[kC], a0y[kC], a0z[kC];
    Real ex[kC], ey[kC], ez[kC];
    alignas(32) double wxh[kLanes], wyh[kLanes], wzh[kLanes];
    double wxl[kC], wyl[kC], wzl[kC];
    double x0[6][kC], v0[6][kC], a0[6][kC], d[6][kC], f[6][kC], s[6][kC], sv[6][kC];
  } t;
  const auto split = [](double (&v)[6][kC]) {
    return SplitVectors{v[0], v[1], v[2], v[3], v[4], v[5]};
  };
  const MinorArrays p{b.x.data() + a, b.y.data() + a, b.z.data() + a, b.vx.data() + a,
                      b.vy.data() + a, b.vz.data() + a, t.a0x, t.a0y, t.a0z,
                      split(t.x0), split(t.v0), split(t.a0),
                      SplitVectors{t.wxh, t.wxl, t.wyh, t.wyl, t.wzh, t.wzl},
                      split(t.d), split(t.f), split(t.s), split(t.sv), t.ex, t.ey, t.ez};
  for (int i = last + 1; i < ((last + 4) & ~3); ++i) PadPairLane(t.wxh, t.wyh, t.wzh, i);
  int slot = 0;
  AwaitSnapshot(e, slot);
  MinorAccelerationsAt(e, n, slot++, a, z, p.x, p.y, p.z, p.a0x, p.a0y, p.a0z);
  SplitStart(p, 0, last);
  for (int j = 0; j <= k; ++j) {
    const int nj = kStepNumbers[j];
    StartStageSplit(p, 0, last, 1 / static_cast<Real>(2 * nj), 1 / static_cast<Real>(nj));
    for (int rep = 1; rep < nj; ++rep) {
      AwaitSnapshot(e, slot);
      MinorSplitSubstepAt(e, n, slot++, a, z, p.w, p.d);
    }
    AwaitSnapshot(e, slot);
    MinorSplitAccelerationsAt(e, n, slot++, a, z, p.w, p.f);
    const Real w = kExtrapolationTable[k][j + 1];
    AccumulateSplit(p, 0, last, w, w * nj, m.hasErrorRow ? kErrorTable[k][j + 1] : 0, m.adaptive,
                    j);
  }
  ExtrapolateSplit(p, 0, last, m.D);
  if (m.adaptive) {
    Real worst = 1e-64L;
    int worstBody = -a;
    StepArrays q{};
    q.x = p.x, q.y = p.y, q.z = p.z, q.ex = p.ex, q.ey = p.ey, q.ez = p.ez;
    WorstError(q, 0, last, m.D, worst, worstBody);
    e.snapshots.chunkWorst[task] = worst;
    e.snapshots.chunkWorstBody[task] = worstBody + a;
  }
  // The start accelerations are part of the step's report to the step observer.
  std::copy(t.a0x, t.a0x + last + 1, e.a0x.begin() + a);
  std::copy(t.a0y, t.a0y + last + 1, e.a0y.begin() + a);
  std::copy(t.a0z, t.a0z + last + 1, e.a0z.begin() + a);
  for (int i = a; i <= z; ++i) b.scaledGM[i] = b.mass[i] * m.gh2;
}

}  // namespace

StepResult IntegrateStep(Engine& e, int k) {
  BodySet& b = *e.bodies;
  const StepState& s = *e.step;
  const DynamicalOptions& o = *e.options;
  const int n = b.bodyCount;
  k = std::clamp(k, 0, 8);
  const Real h = s.stepSize;
  const bool adaptive = s.adaptiveStep;
  const bool hasErrorRow = k >= 6;
  const int moon = b.moonIndex;
  const bool moonIn = moon >= 1 && moon <= n;
  const bool moonTable = moonIn && k >= 6 && h == 3;
  const int major = std::min(b.majorCount, n);
  const int scaledLast = o.minorBodiesAttract ? n : major;
  // With the whole-step path the loops below cover the major bodies only
  // (recording what the minor bodies need), and the minor bodies follow.
  const bool alone = MinorBodiesRunAlone(e, n, k);
  const int last = alone ? major : n;
  int slot = 0;
  StepResult result;
  result.usedMoonTable = moonTable;

  // 1. Orbit quantities of the start of the step for the velocity-dependent forces.
  if (e.dataSet->satelliteMode || AnyNonGrav(b, n)) PrepareOsculatingOrbits(e, n);

  const StepArrays p = ArraysOf(e);

  // The minor bodies' whole step starts on the pool now and follows the
  // major bodies' pass below slot by slot (their error estimates are joined
  // in chunk order, so the worst body is the first of the largest, as in one
  // pass). The pass itself uses the pool no more until Finish.
  const Real D = kExtrapolationTable[k][0];
  const Real gh2 = e.constants->G * (h * h);
  const int minorCount = n - major;
  const int threads = e.pool.ThreadCount();
  const bool parallel = alone && minorCount >= kParallelThreshold && threads > 1;
  const int chunk =
      parallel ? std::clamp(minorCount / (4 * threads) / 4 * 4, kWholeStepMinChunk, kWholeStepChunk)
               : kWholeStepChunk;
  // On the pool, the last quarter of the bodies in the smallest tasks.
  const int bigTasks = parallel ? minorCount * 3 / 4 / chunk : (minorCount + chunk - 1) / chunk;
  const int rest = std::max(minorCount - bigTasks * chunk, 0);
  MinorStep m{&e, k, n, major + 1, chunk, bigTasks, adaptive, hasErrorRow, D, gh2};
  const int tasks =
      alone ? bigTasks + (rest + kWholeStepMinChunk - 1) / kWholeStepMinChunk : 0;
  if (alone) ++e.snapshots.generation;
  if (parallel) e.pool.Start(tasks, MinorStepTask, &m, 1);  // long tasks: every thread takes part

  // 2. The sums start with the first stage (Accumulate).

  // 3. Accelerations at the start, x h^2 (scaledGM = G m h^2 on entry).
  e.snapshots.recordSlot = alone ? slot++ : -1;
  ComputeAccelerations(e, last, static_cast<double>(h * h), p.x, p.y, p.z, p.a0x, p.a0y, p.a0z);

  // 4. The stages.
  for (int j = 0; j <= k; ++j) {
    const int nj = kStepNumbers[j];
    const Real H = h / nj;
    const Real gH2 = e.constants->G * (H * H);
    ForceWork& fw = e.forceWork;
    for (int i = 0; i <= scaledLast; ++i) {
      const Real gm = b.mass[i] * gH2;
      b.scaledGM[i] = gm;
      if (i <= major) fw.pgm[i] = static_cast<double>(gm);  // the stage's 64-bit copies
    }
    const double H2 = static_cast<double>(H * H);
    const Real invHalf = 1 / static_cast<Real>(2 * nj), invN = 1 / static_cast<Real>(nj);
    // The major bodies' stage start forms the 64-bit copies the force calls
    // take (ForceWork::copiesReady); the minor bodies' needs none.
    ForBodies(e, last, [&](int a, int z) {
      StartStage(p, a, std::min(z, major), invHalf, invN, fw.nextPx.data(), fw.nextPy.data(),
                 fw.nextPz.data());
      StartStage(p, std::max(a, major + 1), z, invHalf, invN);
    });
    for (int rep = 1; rep < nj; ++rep) {
      e.forceWork.fuseStoermerUpdate = true;  // the minor bodies' update may happen in their force chunks
      e.snapshots.recordSlot = alone ? slot++ : -1;
      fw.copiesReady = true;  // formed by the stage start or the last call's fused substeps
      ComputeAccelerations(e, last, H2, p.wx, p.wy, p.wz, p.fx, p.fy, p.fz);
      e.forceWork.fuseStoermerUpdate = false;
      // The call updated the major bodies as their accelerations completed;
      // the minor bodies too unless it could not fuse that into their chunks.
      if (!e.forceWork.lastCallFused)
        ForBodies(e, last, [&](int a, int z) { Substep(p, std::max(a, major + 1), z); });
    }
    e.snapshots.recordSlot = alone ? slot++ : -1;
    fw.copiesReady = true;
    ComputeAccelerations(e, last, H2, p.wx, p.wy, p.wz, p.fx, p.fy, p.fz);
    e.snapshots.recordSlot = -1;
    const double w = kExtrapolationTable[k][j + 1];
    const double wn = w * nj;  // exact: below 2^53
    const double ew = hasErrorRow ? kErrorTable[k][j + 1] : 0;
    ForBodies(e, last, [&](int a, int z) {
      if (moonTable && moon >= a && moon <= z) {
        // The Moon with its three-day weights.
        const double wm = kMoonThreeDayTable[k][j + 1];
        Accumulate(p, a, moon - 1, w, wn, ew, adaptive, j);
        Accumulate(p, moon, moon, wm, wm * nj, ew, adaptive, j);
        Accumulate(p, moon + 1, z, w, wn, ew, adaptive, j);
      } else {
        Accumulate(p, a, z, w, wn, ew, adaptive, j);
      }
    });
  }

  // 5. The extrapolated state.
  const Real Dm = moonTable ? static_cast<Real>(kMoonThreeDayTable[k][0]) : D;
  ForBodies(e, last, [&](int a, int z) {
    if (moonTable && moon >= a && moon <= z) {
      Extrapolate(p, a, moon - 1, D);
      Extrapolate(p, moon, moon, Dm);
      Extrapolate(p, moon + 1, z, D);
    } else {
      Extrapolate(p, a, z, D);
    }
  });

  // 6. Error estimate: the largest relative size of the error sums (the Moon excepted).
  if (adaptive) {
    Real worst = 1e-64L;
    int worstBody = 0;
    if (moon >= 1 && moon <= last) {
      WorstError(p, 1, moon - 1, D, worst, worstBody);
      WorstError(p, moon + 1, last, D, worst, worstBody);
    } else {
      WorstError(p, 1, last, D, worst, worstBody);
    }
    result.error = worst;
    result.worstBody = worstBody;
  }

  // 7. Masses scaled for the whole step again.
  for (int i = 0; i <= last; ++i) b.scaledGM[i] = b.mass[i] * gh2;

  // 8. The minor bodies' whole step: the rest of its tasks, or all of them.
  if (alone) {
    if (parallel)
      e.pool.Finish();
    else
      for (int t = 0; t < tasks; ++t) MinorStepTask(&m, t);
    if (adaptive) {
      for (int t = 0; t < tasks; ++t) {
        if (e.snapshots.chunkWorst[t] > result.error) {
          result.error = e.snapshots.chunkWorst[t];
          result.worstBody = e.snapshots.chunkWorstBody[t];
        }
      }
    }
  }

  // 9. Accelerations at the end of the step, for a step observer and the orthogonal output.
  if (e.stepObserved || e.wantEndAcceleration)
    ComputeAccelerations(e, n, static_cast<double>(h * h), p.x, p.y, p.z, b.ax.data(),
                         b.ay.data(), b.az.data());
  return result;
}

void AllocateStepWork(StepWork& w, size_t n) {
  for (auto* v : {&w.wx, &w.wy, &w.wz, &w.dx, &w.dy, &w.dz, &w.fx, &w.fy, &w.fz, &w.sx, &w.sy,
                  &w.sz, &w.svx, &w.svy, &w.svz, &w.ex, &w.ey, &w.ez, &w.savedX, &w.savedY,
                  &w.savedZ, &w.savedVx, &w.savedVy, &w.savedVz})
    v->assign(n, 0.0L);
}

void RescaleStepVelocities(Engine& e, int n) {
  BodySet& b = *e.bodies;
  const StepState& s = *e.step;
  const Real h2g = e.constants->G * s.stepSize * s.stepSize;
  const Real ratio = s.stepSize / s.previousStepSize;
  ForBodies(e, n, [&](int a, int z) {
    for (int i = a; i <= z; ++i) {
      b.scaledGM[i] = b.mass[i] * h2g;
      b.vx[i] *= ratio;
      b.vy[i] *= ratio;
      b.vz[i] *= ratio;
    }
  });
}

void StartStepControl(StepControl& c, Real nominal) {
  c.nominal = nominal;
  c.remaining = nominal;
  c.epsilon = 1e-15L * nominal;
  c.rejections = 0;
  c.lastWorstBody = 0;
}

namespace {


void SaveState(Engine& e, int n) {
  const BodySet& b = *e.bodies;
  StepWork& w = e.stepWork;
  ForBodies(e, n, [&](int a, int z) {
    std::copy(b.x.begin() + a, b.x.begin() + z + 1, w.savedX.begin() + a);
    std::copy(b.y.begin() + a, b.y.begin() + z + 1, w.savedY.begin() + a);
    std::copy(b.z.begin() + a, b.z.begin() + z + 1, w.savedZ.begin() + a);
    std::copy(b.vx.begin() + a, b.vx.begin() + z + 1, w.savedVx.begin() + a);
    std::copy(b.vy.begin() + a, b.vy.begin() + z + 1, w.savedVy.begin() + a);
    std::copy(b.vz.begin() + a, b.vz.begin() + z + 1, w.savedVz.begin() + a);
  });
}

void RestoreState(Engine& e, int n) {
  BodySet& b = *e.bodies;
  const StepWork& w = e.stepWork;
  ForBodies(e, n, [&](int a, int z) {
    std::copy(w.savedX.begin() + a, w.savedX.begin() + z + 1, b.x.begin() + a);
    std::copy(w.savedY.begin() + a, w.savedY.begin() + z + 1, b.y.begin() + a);
    std::copy(w.savedZ.begin() + a, w.savedZ.begin() + z + 1, b.z.begin() + a);
    std::copy(w.savedVx.begin() + a, w.savedVx.begin() + z + 1, b.vx.begin() + a);
    std::copy(w.savedVy.begin() + a, w.savedVy.begin() + z + 1, b.vy.begin() + a);
    std::copy(w.savedVz.begin() + a, w.savedVz.begin() + z + 1, b.vz.begin() + a);
  });
}

void ChangeStep(Engine& e, int n, Real newStep) {
  StepState& s = *e.step;
  s.previousStepSize = s.stepSize;
  s.stepSize = newStep;
  RescaleStepVelocities(e, n);
}

}  // namespace

StepDecision DecideStep(Real err, Real h, bool moonIn, StepControl& c) {
  StepDecision d;
  // Rejected: h / 2^m. A NaN error fails every comparison and is accepted.
  if (err > kTolerance) {
    d.accept = false;
    d.nominalComplete = false;
    const int m = static_cast<int>(floorl(1 + log2l(err / kTolerance) * kExponentFactor));
    Real next = h / ldexpl(1.0L, m);
    if (moonIn && next > 2 && next < 3) next = 2;
    d.newStep = next;
    return d;
  }
  d.accept = true;
  c.remaining -= h;
  if (c.remaining > c.epsilon) {
    d.nominalComplete = false;
    Real next = h;
    if (err < kGrowthThreshold) {
      const int m = static_cast<int>(floorl(log2l(kTolerance / err) * kExponentFactor));
      next = h * ldexpl(1.0L, m);
    }
    if (moonIn && next > 2 && next < 3) next = 2;
    if (next > c.remaining - c.epsilon) next = c.remaining;
    d.newStep = fabsl(next - h) > c.epsilon ? next : h;
  } else {
    d.nominalComplete = true;
    c.remaining = c.nominal;
    d.newStep = fabsl(c.nominal - h) > c.epsilon ? c.nominal : h;
  }
  return d;
}

TakeStepResult TakeStep(Engine& e, int k, StepControl& control) {
  BodySet& b = *e.bodies;
  StepState& s = *e.step;
  const bool adaptive = s.adaptiveStep;
  TakeStepResult out;
  // 1. The state before the step, kept in full 80-bit precision (for a
  //    rejected step and for a step observer).
  if (adaptive || e.stepObserved) SaveState(e, b.bodyCount);
  for (;;) {
    const int n = b.bodyCount;
    const bool moonIn = b.moonIndex >= 1 && b.moonIndex <= n;
    // 2. The step; its length is the h used by this call.
    out.step = IntegrateStep(e, k);
    out.hUsed = s.stepSize;
    out.nominalComplete = true;
    if (!adaptive) return out;
    control.lastWorstBody = out.step.worstBody;
    const StepDecision d = DecideStep(out.step.error, s.stepSize, moonIn, control);
    if (!d.accept) {
      // Redo from the saved state with the shorter step.
      RestoreState(e, n);
      ChangeStep(e, n, d.newStep);
      ForBodies(e, n, [&](int first, int last) {
        StepWork& w = e.stepWork;
        std::copy(b.vx.begin() + first, b.vx.begin() + last + 1, w.savedVx.begin() + first);
        std::copy(b.vy.begin() + first, b.vy.begin() + last + 1, w.savedVy.begin() + first);
        std::copy(b.vz.begin() + first, b.vz.begin() + last + 1, w.savedVz.begin() + first);
      });
      ++control.rejections;
      continue;
    }
    out.nominalComplete = d.nominalComplete;
    if (d.newStep != s.stepSize) ChangeStep(e, n, d.newStep);
    return out;
  }
}

}  // namespace travo::engine
