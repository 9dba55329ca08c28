// The 64-bit pair sums of the force model four lanes at a time, on the
// processor's 256-bit vector unit (AVX2) when it has one, and those of the
// minor bodies eight at a time on its 512-bit unit (AVX-512F) when it has
// that too. Every lane does the
// operations of the scalar loop in the same order, the vector square roots
// and divisions are correctly rounded like the scalar ones, no operation is
// fused (no FMA), and each sum is added up in the scalar loop's order, so the
// results are the same bits as the scalar code's. The scalar code stays for
// processors without AVX2 and for sets with more major bodies than the
// scratch holds.
//
// Units: Gm, scaled masses G m H^2 (Gm^3); the sums are accelerations x H^2, Gm.
#pragma once
#include <vector>

namespace travo::engine {

// True when the processor and the operating system support AVX2 (256-bit
// registers saved by the OS). Checked once.
bool CpuHasAvx2();
// The same for AVX-512F (512-bit registers and mask state saved by the OS).
bool CpuHasAvx512();

// The unit that takes the minor bodies' pair sums: two bodies at a time
// (SSE2, every x86-64 processor), four (AVX2) or eight (AVX-512F); the same
// bits on each.
enum class PairUnit { kScalar, kAvx2, kAvx512 };

// Major bodies 1..kVectorMajorLimit take the vector pair sums.
constexpr int kVectorMajorLimit = 32;

// Work of the major-body pair sums: the bodies' 64-bit copies padded with
// lanes far from everything and of no mass, so that every row of pairs
// runs in whole vectors.
struct PairScratch {
  std::vector<double> px, py, pz, pgm;
  std::vector<double> dx, dy, dz, inv;  // every pair's r(i) - r(j) and 1/r^3, rows packed end to end
};
void AllocatePairScratch(PairScratch& s);

// Mutual attraction of major bodies 1..major (major <= kVectorMajorLimit) in
// 64-bit, every pair i < j except (skipA, skipB) (-1: none): for
// d = r(i) - r(j), acc(j) += gm(i) d / r^3 and acc(i) -= gm(j) d / r^3, the
// sums in the order of the scalar loop over i, then j > i, as if added to
// cleared accumulators: acc(1..major) are written, not read. AVX2 only
// (CpuHasAvx2).
void MajorPairsAvx2(int major, int skipA, int skipB, const double* px, const double* py,
                    const double* pz, const double* pgm, double* accX, double* accY,
                    double* accZ, PairScratch& s);

// Makes lane k of padded 64-bit position copies a padding lane: a body far
// from everything (1e9 Gm), whose sums are dropped.
inline void PadPairLane(double* x, double* y, double* z, int k) {
  x[k] = 1e9;
  y[k] = z[k] = 0;
}

// Pull of `count` perturbers (indices pert[0..count-1] into px..pgm) on
// `bodies` minor bodies at xj, yj, zj (padded to a multiple of 4 with lanes
// far from everything): sx[k] = sum over the perturbers in list order of
// gm d / r^3, d = r(perturber) - r(k). AVX2 only.
void MinorPairsAvx2(int bodies, const double* xj, const double* yj, const double* zj,
                    const double* px, const double* py, const double* pz, const double* pgm,
                    const int* pert, int count, double* sx, double* sy, double* sz);

// MinorPairsAvx2 eight bodies at a time on the AVX-512 unit (the same bits;
// the bodies past the last whole eight, and their padding, with AVX2).
// AVX-512F only (CpuHasAvx512).
void MinorPairsAvx512(int bodies, const double* xj, const double* yj, const double* zj,
                      const double* px, const double* py, const double* pz, const double* pgm,
                      const int* pert, int count, double* sx, double* sy, double* sz);

}  // namespace travo::engine
