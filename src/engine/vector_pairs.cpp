// The 64-bit pair sums on the AVX2 and AVX-512 units. Only these functions
// are compiled for those (target attributes); the rest of the program keeps
// the baseline instruction set, and the callers take these only where
// CpuHasAvx2 / CpuHasAvx512 say so. The targets name no fma, and the build
// never contracts (-ffp-contract=off): no multiply and add is ever fused.
#include "engine/vector_pairs.h"

#include <immintrin.h>

#include <algorithm>

namespace travo::engine {

namespace {

// The padded copies: bodies 0..major and up to three padding lanes.
constexpr int kMaxRows = kVectorMajorLimit + 4;
// A padding lane: a body far from everything, of no mass.
constexpr double kFarAway = 1e9;

}  // namespace

bool CpuHasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

bool CpuHasAvx512() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && CpuHasAvx2();
  }();
  return has;
}

void AllocatePairScratch(PairScratch& s) {
  for (auto* v : {&s.px, &s.py, &s.pz, &s.pgm}) v->assign(kMaxRows, 0.0);
  // Every pair of bodies 1..kVectorMajorLimit, and a last vector's spill.
  constexpr int kMaxPairs = kVectorMajorLimit * (kVectorMajorLimit - 1) / 2;
  for (auto* v : {&s.dx, &s.dy, &s.dz, &s.inv}) v->assign(kMaxPairs + 4, 0.0);
}

__attribute__((target("avx2"))) void MajorPairsAvx2(int major, int skipA, int skipB,
                                                    const double* px, const double* py,
                                                    const double* pz, const double* pgm,
                                                    double* accX, double* accY, double* accZ,
                                                    PairScratch& s) {
  if (major < 2) return;
  double* qx = s.px.data();
  double* qy = s.py.data();
  double* qz = s.pz.data();
  double* qgm = s.pgm.data();
  for (int i = 0; i <= major; ++i) {
    qx[i] = px[i];
    qy[i] = py[i];
    qz[i] = pz[i];
    qgm[i] = pgm[i];
  }
  for (int i = major + 1; i <= major + 3; ++i) {
    qx[i] = kFarAway;
    qy[i] = qz[i] = qgm[i] = 0;
  }
  const __m256d one = _mm256_set1_pd(1.0);
  // First the pairs' differences and 1/r^3, row after row packed end to end
  // (pair (i, j) at row i's offset + j - i - 1): each row's last vector
  // spills into the next row's first places, which that row then writes, and
  // the last row's into the padding. The 1/r^3 of all pairs then come in
  // whole vectors, one independent of the other, so that the long square
  // roots and divisions overlap.
  double* fx = s.dx.data();
  double* fy = s.dy.data();
  double* fz = s.dz.data();
  double* finv = s.inv.data();
  int pairs = 0;
  for (int i = 1; i < major; ++i) {
    const __m256d xi = _mm256_set1_pd(qx[i]), yi = _mm256_set1_pd(qy[i]),
                  zi = _mm256_set1_pd(qz[i]);
    for (int j = i + 1; j <= major; j += 4) {
      const int p = pairs + j - i - 1;
      const __m256d dx = _mm256_sub_pd(xi, _mm256_loadu_pd(qx + j));
      const __m256d dy = _mm256_sub_pd(yi, _mm256_loadu_pd(qy + j));
      const __m256d dz = _mm256_sub_pd(zi, _mm256_loadu_pd(qz + j));
      _mm256_storeu_pd(fx + p, dx);
      _mm256_storeu_pd(fy + p, dy);
      _mm256_storeu_pd(fz + p, dz);
      const __m256d r2 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)),
                                       _mm256_mul_pd(dz, dz));
      _mm256_storeu_pd(finv + p, r2);
    }
    pairs += major - i;
  }
  for (int p = 0; p < pairs; p += 4) {
    const __m256d r2 = _mm256_loadu_pd(finv + p);
    _mm256_storeu_pd(finv + p, _mm256_div_pd(one, _mm256_mul_pd(r2, _mm256_sqrt_pd(r2))));
  }
  // The sums of the later bodies, from +0 as the cleared accumulators, with
  // room for the padding lanes (whose sums are dropped).
  alignas(32) double sumX[kMaxRows], sumY[kMaxRows], sumZ[kMaxRows];
  for (int i = 0; i <= major + 3; ++i) sumX[i] = sumY[i] = sumZ[i] = 0;
  // Row i against bodies j > i, four at a time: the lanes form the terms,
  // and the sums take them one by one in the scalar loop's order (the later
  // body's sum gets each row's term in row order, the earlier body's runs
  // down its row in j order). A lane that must add nothing (the Earth-Moon
  // pair, which has its own term; the padding, whose mass is 0, its
  // differences and 1/r^3 those of the next row's first pairs or of the
  // padding) adds +0 or -0, which leaves a sum that started at +0 unchanged:
  // such a sum is never -0. So every row runs all four lanes without a branch.
  pairs = 0;
  for (int i = 1; i < major; ++i) {
    const __m256d gi = _mm256_set1_pd(qgm[i]);
    const int skip = i == skipA ? skipB : (i == skipB ? skipA : -1);
    double axi = 0, ayi = 0, azi = 0;
    for (int j = i + 1; j <= major; j += 4) {
      const int p = pairs + j - i - 1;
      const __m256d dx = _mm256_loadu_pd(fx + p);
      const __m256d dy = _mm256_loadu_pd(fy + p);
      const __m256d dz = _mm256_loadu_pd(fz + p);
      const __m256d inv = _mm256_loadu_pd(finv + p);
      __m256d gj = _mm256_mul_pd(_mm256_loadu_pd(qgm + j), inv);
      __m256d gI = _mm256_mul_pd(gi, inv);
      if (skip >= j && skip < j + 4) {
        alignas(32) static const unsigned long long kKeep[4][4] = {
            {0, ~0ull, ~0ull, ~0ull}, {~0ull, 0, ~0ull, ~0ull},
            {~0ull, ~0ull, 0, ~0ull}, {~0ull, ~0ull, ~0ull, 0}};
        const __m256d keep = _mm256_load_pd(reinterpret_cast<const double*>(kKeep[skip - j]));
        gj = _mm256_and_pd(gj, keep);  // +0 in the left-out lane
        gI = _mm256_and_pd(gI, keep);
      }
      alignas(32) double cx[4], cy[4], cz[4], tx[4], ty[4], tz[4];
      _mm256_store_pd(cx, _mm256_mul_pd(gI, dx));
      _mm256_store_pd(cy, _mm256_mul_pd(gI, dy));
      _mm256_store_pd(cz, _mm256_mul_pd(gI, dz));
      _mm256_store_pd(tx, _mm256_mul_pd(gj, dx));
      _mm256_store_pd(ty, _mm256_mul_pd(gj, dy));
      _mm256_store_pd(tz, _mm256_mul_pd(gj, dz));
      for (int l = 0; l < 4; ++l) {
        sumX[j + l] += cx[l];
        sumY[j + l] += cy[l];
        sumZ[j + l] += cz[l];
        axi -= tx[l];
        ayi -= ty[l];
        azi -= tz[l];
      }
    }
    pairs += major - i;
    // The body's own row after what the earlier rows added, as the scalar loop.
    accX[i] = sumX[i] + axi;
    accY[i] = sumY[i] + ayi;
    accZ[i] = sumZ[i] + azi;
  }
  accX[major] = sumX[major];
  accY[major] = sumY[major];
  accZ[major] = sumZ[major];
}

// One lane group's terms gm d / r^3 of perturber i, d = r(i) - r(body),
// added to the sums: the scalar loop's operations, lane by lane.
#define TRAVO_PAIR_TERM(V, SET1, SUB, MUL, ADD, DIV, SQRT)                               \
  do {                                                                                  \
    const V dx = SUB(SET1(px[i]), bx), dy = SUB(SET1(py[i]), by), dz = SUB(SET1(pz[i]), bz); \
    const V r2 = ADD(ADD(MUL(dx, dx), MUL(dy, dy)), MUL(dz, dz));                        \
    const V g = MUL(SET1(pgm[i]), DIV(one, MUL(r2, SQRT(r2))));                          \
    sumX = ADD(sumX, MUL(g, dx));                                                       \
    sumY = ADD(sumY, MUL(g, dy));                                                       \
    sumZ = ADD(sumZ, MUL(g, dz));                                                       \
  } while (0)

// Each group of four bodies runs over the perturbers with its sums in
// registers, from +0 as the scalar loop's cleared sums.
__attribute__((target("avx2"))) void MinorPairsAvx2(int bodies, const double* xj,
                                                    const double* yj, const double* zj,
                                                    const double* px, const double* py,
                                                    const double* pz, const double* pgm,
                                                    const int* pert, int count, double* sx,
                                                    double* sy, double* sz) {
  const int m = (bodies + 3) & ~3;
  const __m256d one = _mm256_set1_pd(1.0);
  for (int k = 0; k < m; k += 4) {
    const __m256d bx = _mm256_load_pd(xj + k), by = _mm256_load_pd(yj + k),
                  bz = _mm256_load_pd(zj + k);
    __m256d sumX = _mm256_setzero_pd(), sumY = _mm256_setzero_pd(), sumZ = _mm256_setzero_pd();
    for (int p = 0; p < count; ++p) {
      const int i = pert[p];
      TRAVO_PAIR_TERM(__m256d, _mm256_set1_pd, _mm256_sub_pd, _mm256_mul_pd, _mm256_add_pd,
                      _mm256_div_pd, _mm256_sqrt_pd);
    }
    _mm256_store_pd(sx + k, sumX);
    _mm256_store_pd(sy + k, sumY);
    _mm256_store_pd(sz + k, sumZ);
  }
}

// The sums of MinorPairsAvx2 eight bodies at a time (AVX-512F): the lanes
// are independent, so only the width changes; the bodies past the last
// whole eight are taken four at a time, as there. (GCC 12 warns of an
// undefined value inside its own _mm512_sqrt_pd: a false alarm.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx2"))) void MinorPairsAvx512(
    int bodies, const double* xj, const double* yj, const double* zj, const double* px,
    const double* py, const double* pz, const double* pgm, const int* pert, int count, double* sx,
    double* sy, double* sz) {
  const int m8 = bodies & ~7;
  {
    const __m512d one = _mm512_set1_pd(1.0);
    for (int k = 0; k < m8; k += 8) {
      const __m512d bx = _mm512_loadu_pd(xj + k), by = _mm512_loadu_pd(yj + k),
                    bz = _mm512_loadu_pd(zj + k);
      __m512d sumX = _mm512_setzero_pd(), sumY = _mm512_setzero_pd(),
              sumZ = _mm512_setzero_pd();
      for (int p = 0; p < count; ++p) {
        const int i = pert[p];
        TRAVO_PAIR_TERM(__m512d, _mm512_set1_pd, _mm512_sub_pd, _mm512_mul_pd, _mm512_add_pd,
                        _mm512_div_pd, _mm512_sqrt_pd);
      }
      _mm512_storeu_pd(sx + k, sumX);
      _mm512_storeu_pd(sy + k, sumY);
      _mm512_storeu_pd(sz + k, sumZ);
    }
  }
  if (m8 < bodies)
    MinorPairsAvx2(bodies - m8, xj + m8, yj + m8, zj + m8, px, py, pz, pgm, pert, count, sx + m8,
                   sy + m8, sz + m8);
}
#pragma GCC diagnostic pop

#undef TRAVO_PAIR_TERM

}  // namespace travo::engine
