// The force model: Newtonian N-body sums with the Sun's relativistic, J2,
// mass-loss and per-body terms, the Earth-Moon figure and tidal terms,
// cometary non-gravitational forces and the Earth-satellite field with drag.
// Frame: the integration frame (true equator and equinox of the frame epoch).
#include "engine/forces.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "core/errors.h"
#include "core/math_helpers.h"
#include "engine/body_loops.h"
#include "engine/engine.h"
#include "engine/force_constants.h"
#include "engine/split_real.h"

namespace travo::engine {

namespace {

inline double Sqrt(double v) { return std::sqrt(v); }
inline Real Sqrt(Real v) { return sqrtl(v); }

// Per-call scratch of ComputeAccelerations shared with the chunk tasks.
struct ForceCall {
  Engine* e;
  int n, major, firstMinor, earth, moon;
  bool moonIn;           // the Moon is in the set apart from the Earth (stored geocentric)
  bool satellites;       // satelliteMode with the Earth in the set: minor bodies geocentric
  bool fullModel;        // every term beyond the point masses
  bool minorsAttract;    // minorBodiesAttract
  bool minorRelativity;  // the relativistic and per-body solar terms on minor bodies too
  bool extendedPairs;    // pair sums in 80 bits
  bool fuseMinors;       // the minor bodies' Stoermer update inside their chunk tasks
  bool fuseMajors;       // the major bodies' update as each acceleration completes
  bool sunDone;          // the Sun's substep taken already (SunOnMajorBodies)
  bool copiesReady;      // the 64-bit copies are formed already (ForceWork::copiesReady)
  int direction;
  double h2;
  Real* X;
  Real* Y;
  Real* Z;
  Real* AX;
  Real* AY;
  Real* AZ;
  const Real* gm;
  int perturberCount;
  int chunkCount;
  // Kept from one stage to the next.
  Real moonGeo[3];       // the Moon's stored geocentric position, Gm
  bool moonInPlace;      // the Moon's position stays geocentric in X during the call;
                         // its absolute one is moonAbs
  Real moonAbs[3];       // Earth + geocentric, Gm (moonInPlace)
  Real invMoonSun2;      // 1 / (Sun-Moon distance)^2, 1/Gm^2
  Real sunA[3];          // the reactions on the Sun, Gm
};

using Ctx = ForceCall;

// The Sun's attraction on body i (80-bit) at d = r(i) - r(Sun) = (dx, dy, dz).
// Returns in (vx, vy, vz) the vector d f + q, so that A(i) = -scaledGM(Sun) (d f + q),
// and notes 1/r^2 of the Moon for the Earth-Moon pair. Always inlined: an
// out-of-line call passes its 80-bit arguments and results through memory.
__attribute__((always_inline)) inline void SunTermAt(const Ctx& c, int i, bool isMinor, Real dx,
                                                     Real dy, Real dz, Real& vx, Real& vy,
                                                     Real& vz, Real* invMoonSun2) {
  const Engine& e = *c.e;
  const ForceModel& m = e.model;
  const Real r2 = dx * dx + dy * dy + dz * dz;
  // One division and one root per body: 1/r^2, 1/r and 1/r^3 from them.
  const Real inv2 = 1 / r2;
  const Real inv1 = sqrtl(r2) * inv2;
  const Real inv3 = inv2 * inv1;
  if (!c.fullModel) {
    vx = dx * inv3;
    vy = dy * inv3;
    vz = dz * inv3;
    return;
  }
  const Real j2 = kSunJ2Factor;
  const Real dp = dx * m.sunPole[0] + dy * m.sunPole[1] + dz * m.sunPole[2];
  const Real s2 = dp * dp * inv2;
  const Real qk = dp * 2 * j2 * inv2 * inv3;
  Real num = 1 + (1 - 5 * s2) * j2 * inv2;
  if (isMinor && !c.minorRelativity) {
    num += static_cast<Real>(m.massLossTerm);
  } else {
    num += m.relativityFactor * inv1 + static_cast<Real>(m.massLossTerm) +
           static_cast<Real>(e.bodies->solarTermCorrection[i]);
  }
  Real f = num * inv3;
  Real fz = f;
  if (i == c.moon && invMoonSun2) *invMoonSun2 = inv2;
  if (i == c.earth) {
    if (!c.moonIn) {
      f += static_cast<Real>(kEarthMoonOnlyFactor) * inv2 * inv3;
      fz = f;
    } else {
      const Real ce = m.earthFigureFactor * inv3 * inv2;
      const Real zz = dz * dz * inv2;
      fz = f + (zz - 0.6L) * ce;
      f = f + (zz - 0.2L) * ce;
    }
  }
  vx = dx * f + m.sunPole[0] * qk;
  vy = dy * f + m.sunPole[1] * qk;
  vz = dz * fz + m.sunPole[2] * qk;
}

__attribute__((always_inline)) inline void SunTerm(const Ctx& c, int i, bool isMinor, Real& vx,
                                                   Real& vy, Real& vz, Real* invMoonSun2) {
  const Real dx = c.X[i] - c.X[0], dy = c.Y[i] - c.Y[0], dz = c.Z[i] - c.Z[0];
  SunTermAt(c, i, isMinor, dx, dy, dz, vx, vy, vz, invMoonSun2);
}

// The model's terms of the Sun's attraction, copied once per call so that
// the loop over the bodies keeps them in registers: stores into the
// acceleration arrays could otherwise alias them and force a reload each time.
struct SunTerms {
  Real pole[3];     // the Sun's pole
  Real j2;          // sunJ2Factor, Gm^2
  Real relativity;  // relativityFactor, Gm
  Real massLoss;    // massLossTerm
  Real earthFigure; // earthFigureFactor, Gm^2
};

// kMinor: a minor body without the relativistic and per-body terms
// (minorRelativity off).
enum class SunBody { kOther, kMoon, kEarthWithMoon, kEarthAlone, kMinor };

// The full model's Sun term of a body other than the Moon (Earth: by kBody) at d = r(i) - r(Sun), the
// operations of SunTermAt in its order; inv2 gets 1/r^2.
template <SunBody kBody, class Terms>
__attribute__((always_inline)) inline void FullSunTerm(const Terms& t, Real dx, Real dy,
                                                       Real dz, double correction, Real& vx,
                                                       Real& vy, Real& vz, Real& inv2) {
  const Real r2 = dx * dx + dy * dy + dz * dz;
  inv2 = 1 / r2;
  const Real inv1 = sqrtl(r2) * inv2;
  const Real inv3 = inv2 * inv1;
  const Real dp = dx * t.pole[0] + dy * t.pole[1] + dz * t.pole[2];
  const Real s2 = dp * dp * inv2;
  const Real qk = dp * 2 * t.j2 * inv2 * inv3;
  Real num = 1 + (1 - 5 * s2) * t.j2 * inv2;
  if constexpr (kBody == SunBody::kMinor)
    num += t.massLoss;
  else
    num += t.relativity * inv1 + t.massLoss + static_cast<Real>(correction);
  Real f = num * inv3;
  Real fz = f;
  if constexpr (kBody == SunBody::kEarthAlone) {
    f += static_cast<Real>(kEarthMoonOnlyFactor) * inv2 * inv3;
    fz = f;
  } else if constexpr (kBody == SunBody::kEarthWithMoon) {
    const Real ce = t.earthFigure * inv3 * inv2;
    const Real zz = dz * dz * inv2;
    fz = f + (zz - 0.6L) * ce;
    f = f + (zz - 0.2L) * ce;
  }
  vx = dx * f + t.pole[0] * qk;
  vy = dy * f + t.pole[1] * qk;
  vz = dz * fz + t.pole[2] * qk;
}

// The same terms read in place from the model, for the major bodies' loop:
// an 80-bit value cannot stay in one of the eight registers across a body's
// term anyway, so the loop loads it at every body either way, and reading
// the model spares the copy at every call.
struct ModelSunTerms {
  const Real* pole;
  static constexpr Real j2 = kSunJ2Factor;
  const Real& relativity;
  const double& massLoss;
  const Real& earthFigure;
};

SunTerms SunTermsOf(const ForceModel& m) {
  return {{m.sunPole[0], m.sunPole[1], m.sunPole[2]},
          static_cast<Real>(kSunJ2Factor),
          m.relativityFactor,
          static_cast<Real>(m.massLossTerm),
          m.earthFigureFactor};
}

// Cometary non-gravitational acceleration x H^2 of minor body i (Marsden's g(r))
// at d = r(i) - r(Sun).
inline void NonGravTermAt(const Ctx& c, int i, Real dx, Real dy, Real dz, Real& ax, Real& ay,
                          Real& az) {
  const Engine& e = *c.e;
  const BodySet& b = *e.bodies;
  const Real r = sqrtl(dx * dx + dy * dy + dz * dz);
  const OsculatingOrbits& o = e.forceWork.orbits;
  const Real lx = o.lx[i], ly = o.ly[i], lz = o.lz[i];
  const Real ll = o.lLength[i];
  if (!(r > 0) || !(ll > 0)) return;
  // t = L x d, normalised.
  Real tx = ly * dz - lz * dy, ty = lz * dx - lx * dz, tz = lx * dy - ly * dx;
  const Real tl = sqrtl(tx * tx + ty * ty + tz * tz);
  if (!(tl > 0)) return;
  tx /= tl;
  ty /= tl;
  tz /= tl;
  const Real u = r / static_cast<Real>(kMarsdenDistance);
  const Real g = powl(u, -static_cast<Real>(kMarsdenM)) *
                 powl(1 + powl(u, static_cast<Real>(kMarsdenN)), -static_cast<Real>(kMarsdenK));
  const Real k = static_cast<Real>(c.h2) * g;
  const Real a1 = b.ngA1[i], a2 = b.ngA2[i] * c.direction, a3 = b.ngA3[i] * c.direction;
  ax += k * (a1 * dx / r + a2 * tx + a3 * lx / ll);
  ay += k * (a1 * dy / r + a2 * ty + a3 * ly / ll);
  az += k * (a1 * dz / r + a2 * tz + a3 * lz / ll);
}

inline void NonGravTerm(const Ctx& c, int i, Real& ax, Real& ay, Real& az) {
  const Real dx = c.X[i] - c.X[0], dy = c.Y[i] - c.Y[0], dz = c.Z[i] - c.Z[0];
  NonGravTermAt(c, i, dx, dy, dz, ax, ay, az);
}

// The Earth's field (J2, J3, J4) and drag on satellite j, in 64-bit, added to A(j).
inline void SatelliteTerm(const Ctx& c, int j) {
  const Engine& e = *c.e;
  const BodySet& b = *e.bodies;
  const PhysicalConstants& s = *e.constants;
  const ForceWork& w = e.forceWork;
  const OsculatingOrbits& o = w.orbits;
  const double x = static_cast<double>(w.geoX[j]), y = static_cast<double>(w.geoY[j]),
               z = static_cast<double>(w.geoZ[j]);
  const double r2 = x * x + y * y + z * z;
  const double r = std::sqrt(r2);
  const double r3 = r2 * r, r4 = r2 * r2;
  const double s2 = z * z / r2;
  double j2f = kSatelliteJ2Factor, j3f = kSatelliteJ3Factor;
  const double j4f = kSatelliteJ4Factor;
  if (b.ngA2[j] != 0) {
    j2f = b.ngA2[j];
    j3f = b.ngA3[j];
  }
  const double d18 = (j4f * ((63 * s2 - 42) * s2 + 3) + j3f * (3 - 7 * s2) * z) / r4;
  const double d20 = z * j4f * ((63 * s2 - 70) * s2 + 15) / r4 +
                     0.6 * j3f * (10 * z * z * (1 - 7 * s2 / 6) / r - r) / r3;
  const double fxy = 1 + (s2 - 0.2) * j2f / r2 + d18;
  const double fz = fxy - 0.4 * j2f / r2;
  const double k = -static_cast<double>(c.gm[c.earth]) / r3;
  double ax = k * fxy * x, ay = k * fxy * y, az = k * (fz * z + d20);
  if (b.ngA1[j] != 0) {
    double alt = r - static_cast<double>(s.earthRadius) *
                         std::sqrt(1 - s2 * static_cast<double>(s.earthEccentricitySquared));
    if (alt < 0) alt = 0;
    const double rho = c.h2 * b.ngA1[j] * std::exp(-alt / (kDragScaleHeight + kDragScaleSlope * alt));
    const double mu = static_cast<double>(s.G * b.mass[c.earth]);
    const double lx = o.lx[j], ly = o.ly[j], lz = o.lz[j];
    const double ll = o.lLength[j];
    const double v2 = 2 * (mu / r + o.energy[j]);
    const double vt = ll / r;
    double vr = std::sqrt(std::max(0.0, v2 - vt * vt));
    // t = L x g.
    double tx = ly * z - lz * y, ty = lz * x - lx * z, tz = lx * y - ly * x;
    const double sign = -(tx * o.ex[j] + ty * o.ey[j] + tz * o.ez[j]) * c.direction;
    if (sign < 0) vr = -vr;
    const double tl = std::sqrt(tx * tx + ty * ty + tz * tz);
    if (tl > 0) {
      tx /= tl;
      ty /= tl;
      tz /= tl;
    }
    const double vx = x / r * vr + tx * vt, vy = y / r * vr + ty * vt, vz = z / r * vr + tz * vt;
    ax += rho * std::fabs(vx) * vx;
    ay += rho * std::fabs(vy) * vy;
    az += rho * std::fabs(vz) * vz;
  }
  c.AX[j] += ax;
  c.AY[j] += ay;
  c.AZ[j] += az;
}

// Major-major pairs other than Earth-Moon, into the accumulators of type T.
template <class T>
void MajorPairs(const Ctx& c, const T* px, const T* py, const T* pz, const T* pgm, T* accX,
                T* accY, T* accZ) {
  for (int i = 1; i <= c.major; ++i) {
    const T xi = px[i], yi = py[i], zi = pz[i], gi = pgm[i];
    T axi = 0, ayi = 0, azi = 0;
    // The Earth-Moon pair has its own 80-bit term.
    const int skip = !c.moonIn ? -1 : (i == c.earth ? c.moon : (i == c.moon ? c.earth : -1));
    for (int j = i + 1; j <= c.major; ++j) {
      if (j == skip) continue;
      const T dx = xi - px[j], dy = yi - py[j], dz = zi - pz[j];
      const T r2 = dx * dx + dy * dy + dz * dz;
      const T inv = 1 / (r2 * Sqrt(r2));
      const T gj = pgm[j] * inv, gI = gi * inv;
      accX[j] += gI * dx;
      accY[j] += gI * dy;
      accZ[j] += gI * dz;
      axi -= gj * dx;
      ayi -= gj * dy;
      azi -= gj * dz;
    }
    accX[i] += axi;
    accY[i] += ayi;
    accZ[i] += azi;
  }
}

// The unit that takes the minor bodies' pair sums.
PairUnit MinorPairUnit(const Engine& e) {
  if (!e.vectorUnit) return PairUnit::kScalar;
  return e.wideVectorUnit ? PairUnit::kAvx512 : PairUnit::kAvx2;
}

// Pull of the attracting major bodies on `count` minor bodies in 64-bit, eight
// or four bodies at a time on the AVX-512 or AVX2 unit, else two at a time
// (SSE2). Per
// body these are the operations of the scalar loop in the same order, and
// the vector square roots and divisions are correctly rounded like the
// scalar ones, so the sums are identical.
// xj, yj, zj: the minor bodies' 64-bit positions, 32-byte aligned, padded to
// a multiple of 4 with lanes far from everything (whose sums are dropped);
// the perturberCount major bodies listed in pert attract.
void MinorPairsOnCopies(PairUnit unit, int count, const double* xj, const double* yj,
                        const double* zj, const double* px, const double* py, const double* pz,
                        const double* pgm, const int* pert, int perturberCount, double* sx,
                        double* sy, double* sz) {
  if (unit == PairUnit::kAvx512) {
    MinorPairsAvx512(count, xj, yj, zj, px, py, pz, pgm, pert, perturberCount, sx, sy, sz);
    return;
  }
  if (unit == PairUnit::kAvx2) {
    MinorPairsAvx2(count, xj, yj, zj, px, py, pz, pgm, pert, perturberCount, sx, sy, sz);
    return;
  }
  const int m = (count + 1) & ~1;
  for (int k = 0; k < m; ++k) sx[k] = sy[k] = sz[k] = 0;
  const __m128d one = _mm_set1_pd(1.0);
  for (int p = 0; p < perturberCount; ++p) {
    const int i = pert[p];
    const __m128d xi = _mm_set1_pd(px[i]), yi = _mm_set1_pd(py[i]), zi = _mm_set1_pd(pz[i]);
    const __m128d gm = _mm_set1_pd(pgm[i]);
    for (int k = 0; k < m; k += 2) {
      const __m128d dx = _mm_sub_pd(xi, _mm_load_pd(xj + k));
      const __m128d dy = _mm_sub_pd(yi, _mm_load_pd(yj + k));
      const __m128d dz = _mm_sub_pd(zi, _mm_load_pd(zj + k));
      const __m128d r2 =
          _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
      const __m128d inv = _mm_div_pd(one, _mm_mul_pd(r2, _mm_sqrt_pd(r2)));
      const __m128d g = _mm_mul_pd(gm, inv);
      _mm_store_pd(sx + k, _mm_add_pd(_mm_load_pd(sx + k), _mm_mul_pd(g, dx)));
      _mm_store_pd(sy + k, _mm_add_pd(_mm_load_pd(sy + k), _mm_mul_pd(g, dy)));
      _mm_store_pd(sz + k, _mm_add_pd(_mm_load_pd(sz + k), _mm_mul_pd(g, dz)));
    }
  }
}

// The same from the minor bodies j0..j1's 80-bit positions X, Y, Z (element
// 0 being body j0), rounded to double here.
void MinorPairsPacked(PairUnit unit, int j0, int j1, const Real* X, const Real* Y, const Real* Z,
                      const double* px, const double* py, const double* pz, const double* pgm,
                      const int* pert, int perturberCount, double* sx, double* sy, double* sz) {
  const int count = j1 - j0 + 1;
  alignas(32) double xj[kMinorChunk + 4], yj[kMinorChunk + 4], zj[kMinorChunk + 4];
  for (int k = 0; k < count; ++k) {
    xj[k] = static_cast<double>(X[k]);
    yj[k] = static_cast<double>(Y[k]);
    zj[k] = static_cast<double>(Z[k]);
  }
  for (int k = count; k < ((count + 3) & ~3); ++k) PadPairLane(xj, yj, zj, k);
  MinorPairsOnCopies(unit, count, xj, yj, zj, px, py, pz, pgm, pert, perturberCount, sx, sy, sz);
}

// Accelerations x H^2 of minor bodies j0..j1 (at most kMinorChunk of them)
// that feel the Sun, their cometary forces and the perturberCount major
// bodies listed in pert, nothing else. X, Y, Z, AX, AY, AZ hold body j0 in
// element 0; sun: the Sun's 80-bit x, y, z and scaled mass; px..pgm: the
// major bodies' 64-bit positions and scaled masses.
__attribute__((always_inline)) inline void MinorSunAndPairs(
    const Ctx& c, int j0, int j1, Real* X, Real* Y, Real* Z, const Real sun[4],
    const double* px, const double* py, const double* pz, const double* pgm, const int* pert,
    int perturberCount, Real* AX, Real* AY, Real* AZ, Real* DX = nullptr, Real* DY = nullptr,
    Real* DZ = nullptr) {
  const BodySet& b = *c.e->bodies;
  const Real gmSun = sun[3];
  // The major bodies' pull first, so that each body's acceleration is
  // complete, and stored once, as soon as its Sun term is: the Sun's term
  // (and the cometary force) plus the pull, as when the pull was added after.
  alignas(32) double sx[kMinorChunk + 4], sy[kMinorChunk + 4], sz[kMinorChunk + 4];
  MinorPairsPacked(MinorPairUnit(*c.e), j0, j1, X, Y, Z, px, py, pz, pgm, pert, perturberCount, sx, sy,
                   sz);
  // With the full model and neither the Earth nor the Moon in the chunk,
  // the term's cases are fixed for the whole chunk.
  const bool plain = c.fullModel && (c.earth < j0 || c.earth > j1) && (c.moon < j0 || c.moon > j1);
  const SunTerms t = SunTermsOf(c.e->model);
  const double* correction = b.solarTermCorrection.data();
  for (int j = j0; j <= j1; ++j) {
    const int k = j - j0;
    const Real dx = X[k] - sun[0], dy = Y[k] - sun[1], dz = Z[k] - sun[2];
    Real vx, vy, vz;
    if (plain) {
      Real inv2;
      if (c.minorRelativity)
        FullSunTerm<SunBody::kOther>(t, dx, dy, dz, correction[j], vx, vy, vz, inv2);
      else
        FullSunTerm<SunBody::kMinor>(t, dx, dy, dz, 0, vx, vy, vz, inv2);
    } else {
      SunTermAt(c, j, true, dx, dy, dz, vx, vy, vz, nullptr);
    }
    Real ax = -gmSun * vx, ay = -gmSun * vy, az = -gmSun * vz;
    if (b.nonGravFlag[j]) NonGravTermAt(c, j, dx, dy, dz, ax, ay, az);
    ax = ax + sx[k];
    ay = ay + sy[k];
    az = az + sz[k];
    if (DX) {
      // The integrator's substep (Delta += A, Y += Delta) in place of storing A.
      StormerSubstep(DX[k], X[k], ax);
      StormerSubstep(DY[k], Y[k], ay);
      StormerSubstep(DZ[k], Z[k], az);
    } else {
      AX[k] = ax;
      AY[k] = ay;
      AZ[k] = az;
    }
  }
}

// The Sun's term of a whole-step task's minor body, by case: the full model
// with or without the relativistic and per-body terms, or anything else
// (SunTermAt decides body by body).
enum class MinorSun { kRelativity, kNoRelativity, kGeneral };

// An 80-bit constant of the minor bodies' loop in split form (split_real.h).
struct SplitConstant {
  double hi = 0, lo = 0;
};
SplitConstant SplitOf(Real v) {
  SplitConstant c;
  SplitReal(v, c.hi, c.lo);
  return c;
}

// A constant's 80-bit value formed anew at each use. Kept across the loop,
// it would be spilled and reloaded in the slow 80-bit format (the x87 unit
// has eight registers, and the Sun's term needs most of them); two 64-bit
// loads and an exact addition cost less. The empty asm makes the copies look
// changed, so that the compiler cannot hoist the join out of the loop.
__attribute__((always_inline)) inline Real Fresh(const SplitConstant& c) {
  double hi = c.hi, lo = c.lo;
  asm("" : "+m"(hi), "+m"(lo));
  return JoinReal(hi, lo);
}
__attribute__((always_inline)) inline double FreshDouble(double v) {
  asm("" : "+m"(v));
  return v;
}
__attribute__((always_inline)) inline Real Fresh(double v) { return FreshDouble(v); }

// The Sun's position and scaled mass and the model's terms of its
// attraction, for the minor bodies' loop.
struct MinorSunConstants {
  SplitConstant sun[3];    // the Sun's position, Gm
  SplitConstant gm;        // its scaledGM, Gm^3
  SplitConstant pole[3];   // the Sun's pole
  SplitConstant relativity;  // relativityFactor, Gm
  double j2 = 0;           // sunJ2Factor, Gm^2 (a double)
  double massLoss = 0;     // massLossTerm (a double)
};

MinorSunConstants MinorSunConstantsOf(const ForceModel& m, const Real sun[4]) {
  MinorSunConstants t;
  for (int i = 0; i < 3; ++i) {
    t.sun[i] = SplitOf(sun[i]);
    t.pole[i] = SplitOf(m.sunPole[i]);
  }
  t.gm = SplitOf(sun[3]);
  t.relativity = SplitOf(m.relativityFactor);
  t.j2 = kSunJ2Factor;
  t.massLoss = m.massLossTerm;
  return t;
}

// FullSunTerm for a minor body (SunBody::kOther with kRelativity, else
// SunBody::kMinor): its operations in its order, on the same values, the
// constants formed anew at each use.
template <bool kRelativity>
__attribute__((always_inline)) inline void MinorSunTerm(const MinorSunConstants& t, Real dx,
                                                        Real dy, Real dz, double correction,
                                                        Real& vx, Real& vy, Real& vz) {
  static_assert(std::is_same_v<decltype(kSunJ2Factor), const double>,
                "the J2 factor is held as a double");
  const Real r2 = dx * dx + dy * dy + dz * dz;
  const Real inv2 = 1 / r2;
  const Real inv1 = sqrtl(r2) * inv2;
  const Real inv3 = inv2 * inv1;
  const Real dp = dx * Fresh(t.pole[0]) + dy * Fresh(t.pole[1]) + dz * Fresh(t.pole[2]);
  const Real s2 = dp * dp * inv2;
  const Real qk = dp * 2 * Fresh(t.j2) * inv2 * inv3;
  Real num = 1 + (1 - 5 * s2) * Fresh(t.j2) * inv2;
  if constexpr (kRelativity)
    num += Fresh(t.relativity) * inv1 + Fresh(t.massLoss) + static_cast<Real>(correction);
  else
    num += Fresh(t.massLoss);
  const Real f = num * inv3;
  vx = dx * f + Fresh(t.pole[0]) * qk;
  vy = dy * f + Fresh(t.pole[1]) * qk;
  vz = dz * f + Fresh(t.pole[2]) * qk;
}

// The operations of MinorSunAndPairs on bodies j0..j1 of a whole-step task
// whose stage positions W (and, for a substep, increments D) are held in
// split form (split_real.h): element k is body j0 + k, and W's hi arrays,
// padded to a multiple of 4 (PadPairLane), are the 64-bit copies the pair
// sums read. With kSubstep the substep Delta += A, Y += Delta is applied to
// D and W; otherwise the accelerations go to D, in split form too.
// kNonGrav: some body of the range has cometary forces (without them, no
// acceleration has to pass through memory on its way to the substep).
template <bool kSubstep, bool kNonGrav, MinorSun kSun>
void MinorSplitRange(const Ctx& c, int j0, int j1, const SplitVectors& W, const SplitVectors& D,
                     const Real sun[4], const double* sx, const double* sy, const double* sz) {
  const BodySet& b = *c.e->bodies;
  const MinorSunConstants t = MinorSunConstantsOf(c.e->model, sun);
  const double* correction = b.solarTermCorrection.data();
  for (int j = j0; j <= j1; ++j) {
    const int k = j - j0;
    const Real x = JoinReal(W.xh[k], W.xl[k]), y = JoinReal(W.yh[k], W.yl[k]),
               z = JoinReal(W.zh[k], W.zl[k]);
    const Real dx = x - Fresh(t.sun[0]), dy = y - Fresh(t.sun[1]), dz = z - Fresh(t.sun[2]);
    Real vx, vy, vz;
    if constexpr (kSun == MinorSun::kRelativity)
      MinorSunTerm<true>(t, dx, dy, dz, correction[j], vx, vy, vz);
    else if constexpr (kSun == MinorSun::kNoRelativity)
      MinorSunTerm<false>(t, dx, dy, dz, 0, vx, vy, vz);
    else
      SunTermAt(c, j, true, dx, dy, dz, vx, vy, vz, nullptr);
    const Real gmSun = Fresh(t.gm);
    Real ax = -gmSun * vx, ay = -gmSun * vy, az = -gmSun * vz;
    if constexpr (kNonGrav) {
      if (b.nonGravFlag[j]) NonGravTermAt(c, j, dx, dy, dz, ax, ay, az);
    }
    ax = ax + sx[k];
    ay = ay + sy[k];
    az = az + sz[k];
    if constexpr (kSubstep) {
      Real ddx = JoinReal(D.xh[k], D.xl[k]), ddy = JoinReal(D.yh[k], D.yl[k]),
           ddz = JoinReal(D.zh[k], D.zl[k]);
      // The positions joined again, not kept across the Sun's term (where
      // they would be spilled in the 80-bit format).
      Real wx = JoinReal(FreshDouble(W.xh[k]), FreshDouble(W.xl[k])),
           wy = JoinReal(FreshDouble(W.yh[k]), FreshDouble(W.yl[k])),
           wz = JoinReal(FreshDouble(W.zh[k]), FreshDouble(W.zl[k]));
      StormerSubstep(ddx, wx, ax);
      StormerSubstep(ddy, wy, ay);
      StormerSubstep(ddz, wz, az);
      SplitReal(ddx, D.xh[k], D.xl[k]);
      SplitReal(ddy, D.yh[k], D.yl[k]);
      SplitReal(ddz, D.zh[k], D.zl[k]);
      SplitReal(wx, W.xh[k], W.xl[k]);
      SplitReal(wy, W.yh[k], W.yl[k]);
      SplitReal(wz, W.zh[k], W.zl[k]);
    } else {
      SplitReal(ax, D.xh[k], D.xl[k]);
      SplitReal(ay, D.yh[k], D.yl[k]);
      SplitReal(az, D.zh[k], D.zl[k]);
    }
  }
}

// One fixed chunk of minor bodies: the Sun's pull, cometary forces, the pull
// of the major bodies (and, with minorBodiesAttract, the reactions into this
// chunk's partial sums). T is the pair-sum type (double, or Real with extendedPairs).
template <class T>
void MinorChunk(const Ctx& c, int task, const T* px, const T* py, const T* pz, const T* pgm,
                T* partial) {
  Engine& e = *c.e;
  const BodySet& b = *e.bodies;
  StepWork& st = e.stepWork;
  const int j0 = c.firstMinor + task * kMinorChunk;
  const int j1 = std::min(j0 + kMinorChunk - 1, c.n);
  const int* pert = e.forceWork.perturbers.data();
  const int pc = c.perturberCount;
  const int stride = 3 * (c.major + 1);
  Real* sunPart = e.forceWork.partialSun.data() + 3 * task;
  Real sunRx = 0, sunRy = 0, sunRz = 0;
  if (c.minorsAttract) std::fill(partial, partial + stride, T(0));
  const Real gmSun = c.gm[0];
  const bool ngAllowed = !c.minorsAttract && !c.satellites;
  if constexpr (std::is_same_v<T, double>) {
    if (!c.minorsAttract && !c.satellites) {
      // The common case: the Sun's terms body by body, the major bodies' pull packed.
      const Real sun[4] = {c.X[0], c.Y[0], c.Z[0], gmSun};
      if (c.fuseMinors)
        MinorSunAndPairs(c, j0, j1, c.X + j0, c.Y + j0, c.Z + j0, sun, px, py, pz, pgm, pert, pc,
                         nullptr, nullptr, nullptr, st.dx.data() + j0, st.dy.data() + j0,
                         st.dz.data() + j0);
      else
        MinorSunAndPairs(c, j0, j1, c.X + j0, c.Y + j0, c.Z + j0, sun, px, py, pz, pgm, pert, pc,
                         c.AX + j0, c.AY + j0, c.AZ + j0);
      sunPart[0] = sunPart[1] = sunPart[2] = 0;
      return;
    }
  }
  for (int j = j0; j <= j1; ++j) {
    Real vx, vy, vz;
    SunTerm(c, j, true, vx, vy, vz, nullptr);
    Real ax = -gmSun * vx, ay = -gmSun * vy, az = -gmSun * vz;
    if (c.minorsAttract) {
      const Real gj = c.gm[j];
      sunRx += gj * vx;
      sunRy += gj * vy;
      sunRz += gj * vz;
    }
    if (ngAllowed && b.nonGravFlag[j]) NonGravTerm(c, j, ax, ay, az);
    c.AX[j] = ax;
    c.AY[j] = ay;
    c.AZ[j] = az;
    const T xj = static_cast<T>(c.X[j]), yj = static_cast<T>(c.Y[j]), zj = static_cast<T>(c.Z[j]);
    const T gmj = static_cast<T>(c.gm[j]);
    T sx = 0, sy = 0, sz = 0;
    for (int p = 0; p < pc; ++p) {
      const int i = pert[p];
      if (c.satellites && i == c.earth) {
        SatelliteTerm(c, j);
        continue;
      }
      const T dx = px[i] - xj, dy = py[i] - yj, dz = pz[i] - zj;
      const T r2 = dx * dx + dy * dy + dz * dz;
      const T inv = 1 / (r2 * Sqrt(r2));
      const T gi = pgm[i] * inv;
      sx += gi * dx;
      sy += gi * dy;
      sz += gi * dz;
      if (c.minorsAttract) {
        const T g = gmj * inv;
        partial[3 * i] -= g * dx;
        partial[3 * i + 1] -= g * dy;
        partial[3 * i + 2] -= g * dz;
      }
    }
    c.AX[j] += sx;
    c.AY[j] += sy;
    c.AZ[j] += sz;
    if (c.fuseMinors) {
      // The integrator's substep for this body; its position is read by no other chunk.
      StormerSubstep(st.dx[j], c.X[j], c.AX[j]);
      StormerSubstep(st.dy[j], c.Y[j], c.AY[j]);
      StormerSubstep(st.dz[j], c.Z[j], c.AZ[j]);
    }
  }
  sunPart[0] = sunRx;
  sunPart[1] = sunRy;
  sunPart[2] = sunRz;
}

void MinorTask(void* context, int task) {
  const Ctx& c = *static_cast<const Ctx*>(context);
  ForceWork& w = c.e->forceWork;
  if (c.extendedPairs) {
    MinorChunk<Real>(c, task, c.X, c.Y, c.Z, c.gm,
                     w.partialL.data() + static_cast<size_t>(task) * 3 * (c.major + 1));
  } else {
    MinorChunk<double>(c, task, w.px.data(), w.py.data(), w.pz.data(), w.pgm.data(),
                       w.partialD.data() + static_cast<size_t>(task) * 3 * (c.major + 1));
  }
}

// Adds the chunk partials of the reactions on the major bodies, in chunk order.
template <class T>
void AddPartials(const Ctx& c, const T* partial, T* accX, T* accY, T* accZ) {
  const int stride = 3 * (c.major + 1);
  for (int t = 0; t < c.chunkCount; ++t) {
    const T* p = partial + static_cast<size_t>(t) * stride;
    for (int i = 1; i <= c.major; ++i) {
      accX[i] += p[3 * i];
      accY[i] += p[3 * i + 1];
      accZ[i] += p[3 * i + 2];
    }
  }
}

// The fields of a call's context that depend only on the body set, the
// options and h2 (ComputeAccelerations sets the rest itself).
void StartContext(Ctx& c, Engine& e, int n, double h2) {
  const BodySet& b = *e.bodies;
  const DynamicalOptions& o = *e.options;
  c.e = &e;
  c.n = n;
  c.major = std::min(b.majorCount, n);
  c.firstMinor = c.major + 1;
  c.earth = b.earthIndex;
  c.moon = b.moonIndex;
  c.moonIn = c.moon >= 1 && c.moon <= n && c.earth >= 1 && c.earth <= n && c.moon != c.earth;
  c.fullModel = o.fullModel;
  c.minorRelativity = o.minorRelativity;
  c.direction = e.step->direction;
  c.h2 = h2;
}

// The context of one call: the body set's indices, the switches, the arrays.
void StartCall(Ctx& c, Engine& e, int n, double h2, Real* X, Real* Y, Real* Z, Real* AX, Real* AY,
               Real* AZ) {
  const DynamicalOptions& o = *e.options;
  ForceWork& w = e.forceWork;
  StartContext(c, e, n, h2);
  c.satellites = e.dataSet->satelliteMode != 0 && c.earth >= 1 && c.earth <= n;
  c.minorsAttract = o.minorBodiesAttract;
  c.extendedPairs = o.extendedPairs;
  c.fuseMinors = w.fuseStoermerUpdate && !c.satellites && !(c.moonIn && c.moon > c.major);
  w.lastCallFused = c.fuseMinors;
  c.fuseMajors = w.fuseStoermerUpdate;
  c.copiesReady = w.copiesReady;
  w.copiesReady = false;
  c.sunDone = false;
  c.moonInPlace = false;
  c.X = X;
  c.Y = Y;
  c.Z = Z;
  c.AX = AX;
  c.AY = AY;
  c.AZ = AZ;
  c.gm = e.bodies->scaledGM.data();
  const int minorCount = n - c.major;
  if (c.minorsAttract && minorCount > 0) {
    // Normally reserved at the start of the run; a call from outside a run
    // after the option was switched on sizes them here, once.
    const size_t need = static_cast<size_t>((minorCount + kMinorChunk - 1) / kMinorChunk) * 3 *
                        static_cast<size_t>(c.major + 1);
    if ((c.extendedPairs ? w.partialL.size() : w.partialD.size()) < need) ReserveForRun(e);
  }
  c.chunkCount = minorCount > 0 ? (minorCount + kMinorChunk - 1) / kMinorChunk : 0;
  // moonGeo is set where the Moon is in the set (MakeGeocentricAbsolute) and
  // read nowhere else; invMoonSun2 and sunA by SunOnMajorBodies before any use.
}

// The Moon (and satellites) made absolute for the duration of the call;
// their stored geocentric positions are kept in 80 bits and put back exactly.
// (The Sun's acceleration is written once, at the end: SunAcceleration.)
void MakeGeocentricAbsolute(Ctx& c) {
  if (c.moonIn) {
    c.moonGeo[0] = c.X[c.moon];
    c.moonGeo[1] = c.Y[c.moon];
    c.moonGeo[2] = c.Z[c.moon];
    c.X[c.moon] = c.X[c.earth] + c.moonGeo[0];
    c.Y[c.moon] = c.Y[c.earth] + c.moonGeo[1];
    c.Z[c.moon] = c.Z[c.earth] + c.moonGeo[2];
  }
  if (c.satellites) {
    ForceWork& w = c.e->forceWork;
    for (int j = c.firstMinor; j <= c.n; ++j) {
      if (j == c.moon) continue;
      w.geoX[j] = c.X[j];
      w.geoY[j] = c.Y[j];
      w.geoZ[j] = c.Z[j];
      c.X[j] = c.X[c.earth] + c.X[j];
      c.Y[j] = c.Y[c.earth] + c.Y[j];
      c.Z[j] = c.Z[c.earth] + c.Z[j];
    }
  }
}

// The major bodies' 64-bit pair sums run on the vector unit (MajorPairsAvx2,
// which writes every accumulator of bodies 1..major).
bool VectorMajorPairs(const Ctx& c) {
  return c.e->vectorUnit && c.major >= 2 && c.major <= kVectorMajorLimit;
}

// 64-bit copies of the major bodies for the pair sums, cleared accumulators,
// the major bodies that attract the minor ones, and what the minor bodies of
// a whole step read of this evaluation (the 64-bit copies exist only without
// extendedPairs, which that path excludes).
void PreparePairSums(Ctx& c) {
  Engine& e = *c.e;
  ForceWork& w = e.forceWork;
  const BodySet& b = *e.bodies;
  if (!c.extendedPairs) {
    if (c.copiesReady) {
      // Formed with the positions (ForceWork::nextPx); the buffers change
      // places, and this call's fused substeps fill the other one.
      std::swap(w.px, w.nextPx);
      std::swap(w.py, w.nextPy);
      std::swap(w.pz, w.nextPz);
      if (c.moonIn && c.moon <= c.major && !c.moonInPlace) {
        w.px[c.moon] = static_cast<double>(c.X[c.moon]);
        w.py[c.moon] = static_cast<double>(c.Y[c.moon]);
        w.pz[c.moon] = static_cast<double>(c.Z[c.moon]);
      }
    } else {
      for (int i = 0; i <= c.major; ++i) {
        w.px[i] = static_cast<double>(c.X[i]);
        w.py[i] = static_cast<double>(c.Y[i]);
        w.pz[i] = static_cast<double>(c.Z[i]);
        w.pgm[i] = static_cast<double>(c.gm[i]);
      }
    }
    // The vector pair sums write every major body's accumulator; the scalar
    // loops add to cleared ones.
    if (!VectorMajorPairs(c))
      for (int i = 0; i <= c.major; ++i) w.accX[i] = w.accY[i] = w.accZ[i] = 0;
    if (c.moonInPlace) {
      w.px[c.moon] = static_cast<double>(c.moonAbs[0]);
      w.py[c.moon] = static_cast<double>(c.moonAbs[1]);
      w.pz[c.moon] = static_cast<double>(c.moonAbs[2]);
    }
  } else {
    for (int i = 0; i <= c.major; ++i) w.accXl[i] = w.accYl[i] = w.accZl[i] = 0;
  }
  // The list of the major bodies that pull the minor ones, where some
  // minor body or a snapshot will read it.
  int pc = 0;
  if (c.n > c.major || e.snapshots.recordSlot >= 0)
    for (int i = 1; i <= c.major; ++i)
      if (i > 31 || !b.perturberExcluded[i]) w.perturbers[pc++] = i;
  c.perturberCount = pc;
  if (e.snapshots.recordSlot >= 0 && !c.extendedPairs) {
    const Real sun[4] = {c.X[0], c.Y[0], c.Z[0], c.gm[0]};
    RecordSnapshot(e, c.major, sun, c.h2, pc);
  }
}

__attribute__((always_inline)) inline void FusedSubstep(const Ctx& c, int i, Real ax, Real ay,
                                                      Real az);

// The Sun on the major bodies (80-bit), with the reactions on the Sun, and
// the Sun-Moon distance for the Earth-Moon pair. With the full model the
// Earth's and the Moon's cases are taken out of the loop: the bodies between
// them run the plain term, and the reactions are still summed in body order.
// complete: the 64-bit pair sums are final already (no minor body adds to
// them), so every major body but the Earth and the Moon gets its whole
// acceleration here, A = -GM(Sun) (d f + q) + pair sum, as AddPairSums would
// form it, and its fused substep; in a fused call its acceleration is then
// not stored at all (the integrator reads only the substep's result).
void SunOnMajorBodies(Ctx& c, bool complete = false) {
  const Real gmSun = c.gm[0];
  if (!c.fullModel) {
    Real invMoonSun2 = 0;
    Real sunAx = 0, sunAy = 0, sunAz = 0;
    for (int i = 1; i <= c.major; ++i) {
      Real vx, vy, vz;
      SunTerm(c, i, false, vx, vy, vz, &invMoonSun2);
      c.AX[i] = -gmSun * vx;
      c.AY[i] = -gmSun * vy;
      c.AZ[i] = -gmSun * vz;
      const Real gi = c.gm[i];
      sunAx += gi * vx;
      sunAy += gi * vy;
      sunAz += gi * vz;
    }
    c.invMoonSun2 = invMoonSun2;
    c.sunA[0] = sunAx;
    c.sunA[1] = sunAy;
    c.sunA[2] = sunAz;
    return;
  }
  const ForceModel& m = c.e->model;
  const ModelSunTerms t{m.sunPole, m.relativityFactor, m.massLossTerm, m.earthFigureFactor};
  const double* correction = c.e->bodies->solarTermCorrection.data();
  const Real* X = c.X;
  const Real* Y = c.Y;
  const Real* Z = c.Z;
  Real* AX = c.AX;
  Real* AY = c.AY;
  Real* AZ = c.AZ;
  const Real* gm = c.gm;
  // The Sun's position and scaled mass read where they are at each body (no
  // copy at each call); nothing in the loop writes them.
  Real invMoonSun2 = 0;
  Real sunAx = 0, sunAy = 0, sunAz = 0;
  const ForceWork& w = c.e->forceWork;
  const double* accX = w.accX.data();
  const double* accY = w.accY.data();
  const double* accZ = w.accZ.data();
  const bool fuse = c.fuseMajors;
  const auto body = [&](auto kind, int i) __attribute__((always_inline)) {
    Real vx, vy, vz, inv2;
    if (kind.value == SunBody::kMoon && c.moonInPlace)
      FullSunTerm<decltype(kind)::value>(t, c.moonAbs[0] - X[0], c.moonAbs[1] - Y[0],
                                         c.moonAbs[2] - Z[0], correction[i], vx, vy, vz, inv2);
    else
      FullSunTerm<decltype(kind)::value>(t, X[i] - X[0], Y[i] - Y[0], Z[i] - Z[0], correction[i], vx,
                                         vy, vz, inv2);
    if (kind.value == SunBody::kOther && complete) {
      const Real ax = -gm[0] * vx + accX[i], ay = -gm[0] * vy + accY[i],
                 az = -gm[0] * vz + accZ[i];
      if (fuse) {
        FusedSubstep(c, i, ax, ay, az);
      } else {
        AX[i] = ax;
        AY[i] = ay;
        AZ[i] = az;
      }
    } else {
      AX[i] = -gm[0] * vx;
      AY[i] = -gm[0] * vy;
      AZ[i] = -gm[0] * vz;
    }
    const Real gi = gm[i];
    sunAx += gi * vx;
    sunAy += gi * vy;
    sunAz += gi * vz;
    return inv2;
  };
  using Other = std::integral_constant<SunBody, SunBody::kOther>;
  // The Earth and the Moon where they are major bodies, in index order.
  const int earth = c.earth >= 1 && c.earth <= c.major ? c.earth : -1;
  const int moon = c.moon >= 1 && c.moon <= c.major && c.moon != earth ? c.moon : -1;
  int special[2] = {earth, moon};
  if (special[0] > special[1]) std::swap(special[0], special[1]);
  int i = 1;
  for (const int k : special) {
    if (k < 1) continue;
    for (; i < k; ++i) body(Other{}, i);
    if (k == earth) {
      if (c.moonIn)
        body(std::integral_constant<SunBody, SunBody::kEarthWithMoon>{}, k);
      else
        body(std::integral_constant<SunBody, SunBody::kEarthAlone>{}, k);
    } else {
      invMoonSun2 = body(std::integral_constant<SunBody, SunBody::kMoon>{}, k);
    }
    i = k + 1;
  }
  for (; i <= c.major; ++i) body(Other{}, i);
  c.invMoonSun2 = invMoonSun2;
  if (complete && c.fuseMajors && c.chunkCount == 0) {
    // No minor body will read the Sun's position in this call, nor add to
    // its reactions: its substep now, from the sums in registers.
    FusedSubstep(c, 0, sunAx, sunAy, sunAz);
    c.sunDone = true;
    return;
  }
  c.sunA[0] = sunAx;
  c.sunA[1] = sunAy;
  c.sunA[2] = sunAz;
}

// The Earth-Moon pair, always in 80-bit, from the Moon's geocentric vector g:
// with the full model the Earth's and the Moon's figures, the constant and
// Sun-Moon distance terms and the tides.
// The pair's vector a and the factors kM (on the Moon) and kE (on the
// Earth): A(Moon) += kM a, A(Earth) += kE a. False when the pair does not apply.
bool EarthMoonVector(const Ctx& c, Real a[3], Real& kM, Real& kE) {
  if (!(c.moonIn && c.earth <= c.major && c.moon <= c.major)) return false;
  const ForceModel& m = c.e->model;
  const Real* g = c.moonInPlace ? nullptr : c.moonGeo;
  const Real gx = g ? g[0] : c.X[c.moon], gy = g ? g[1] : c.Y[c.moon], gz = g ? g[2] : c.Z[c.moon];
  const Real r2 = gx * gx + gy * gy + gz * gz;
  const Real r = sqrtl(r2);
  Real ax = gx, ay = gy, az = gz;
  if (c.fullModel) {
    const Real T = m.tidalFactor, Tr = m.radialTidalCoefficient;
    const Real ce = m.earthFigureFactor, cm = m.moonFigureFactor;
    const Real sE2 = gz * gz / r2;
    const Real u = gz * m.cosEps - gy * m.sinEps;
    const Real sM2 = u * u / r2;
    const Real V = 1 + m.earthMoonScale +
                   (m.earthMoonConstant + ce * sE2 + cm * sM2 + m.sunMoonTerm * c.invMoonSun2) / r2;
    const Real r5 = r2 * r2 * r;
    ax = V * gx + (T * gy + Tr * gx) / r5;
    ay = V * gy + (Tr * gy - T * gx) / r5 + 0.4L * cm * u * m.sinEps / r2;
    az = V * gz + Tr * gz / r5 - 0.4L * (cm * u * m.cosEps + ce * gz) / r2;
  }
  const Real r3 = r2 * r;
  kM = -c.gm[c.earth] / r3;
  kE = c.gm[c.moon] / r3;
  a[0] = ax;
  a[1] = ay;
  a[2] = az;
  return true;
}

void EarthMoonPair(Ctx& c) {
  Real a[3], kM, kE;
  if (!EarthMoonVector(c, a, kM, kE)) return;
  c.AX[c.moon] += kM * a[0];
  c.AY[c.moon] += kM * a[1];
  c.AZ[c.moon] += kM * a[2];
  c.AX[c.earth] += kE * a[0];
  c.AY[c.earth] += kE * a[1];
  c.AZ[c.earth] += kE * a[2];
}

// The mutual attraction of the major bodies: the Earth-Moon pair, then every
// other pair into the accumulators (64-bit unless extendedPairs).
void PairSums(Ctx& c);
void MajorBodyPairs(Ctx& c) {
  EarthMoonPair(c);
  PairSums(c);
}

// Every major pair but the Earth-Moon one into the accumulators.
void PairSums(Ctx& c) {
  ForceWork& w = c.e->forceWork;
  if (c.extendedPairs)
    MajorPairs<Real>(c, c.X, c.Y, c.Z, c.gm, w.accXl.data(), w.accYl.data(), w.accZl.data());
  else if (VectorMajorPairs(c))
    MajorPairsAvx2(c.major, c.moonIn ? c.earth : -1, c.moonIn ? c.moon : -1, w.px.data(),
                   w.py.data(), w.pz.data(), w.pgm.data(), w.accX.data(), w.accY.data(),
                   w.accZ.data(), w.pairScratch);
  else
    MajorPairs<double>(c, w.px.data(), w.py.data(), w.pz.data(), w.pgm.data(), w.accX.data(),
                       w.accY.data(), w.accZ.data());
}

// The minor bodies in fixed chunks (on all cores when there are many): the
// Sun, their cometary or satellite forces and the major bodies; with
// minorBodiesAttract their reactions on the Sun and the major bodies, added
// in chunk order.
void MinorBodies(Ctx& c) {
  if (c.chunkCount == 0) return;
  Engine& e = *c.e;
  ForceWork& w = e.forceWork;
  const int minorCount = c.n - c.major;
  if (minorCount >= kParallelThreshold && e.pool.ThreadCount() > 1)
    e.pool.Run(c.chunkCount, MinorTask, &c);
  else
    for (int t = 0; t < c.chunkCount; ++t) MinorTask(&c, t);
  if (!c.minorsAttract) return;
  for (int t = 0; t < c.chunkCount; ++t) {
    c.sunA[0] += w.partialSun[3 * t];
    c.sunA[1] += w.partialSun[3 * t + 1];
    c.sunA[2] += w.partialSun[3 * t + 2];
  }
  if (c.extendedPairs)
    AddPartials<Real>(c, w.partialL.data(), w.accXl.data(), w.accYl.data(), w.accZl.data());
  else
    AddPartials<double>(c, w.partialD.data(), w.accX.data(), w.accY.data(), w.accZ.data());
}

// The integrator's substep of a major body (Delta += A, Y += Delta), done
// while its acceleration is at hand; nothing later in the call reads Y.
// Inlined, so that its 80-bit arguments need not pass through memory.
__attribute__((always_inline)) inline void FusedSubstep(const Ctx& c, int i, Real ax, Real ay, Real az) {
  StepWork& st = c.e->stepWork;
  ForceWork& w = c.e->forceWork;
  StormerSubstep(st.dx[i], c.X[i], ax);
  w.nextPx[i] = static_cast<double>(c.X[i]);
  StormerSubstep(st.dy[i], c.Y[i], ay);
  w.nextPy[i] = static_cast<double>(c.Y[i]);
  StormerSubstep(st.dz[i], c.Z[i], az);
  w.nextPz[i] = static_cast<double>(c.Z[i]);
}

// The Sun's acceleration: the sum of the reactions; in a fused call its
// substep, the acceleration not stored (nothing reads it after such a call).
void SunAcceleration(Ctx& c) {
  if (c.sunDone) return;
  if (c.fuseMajors) {
    FusedSubstep(c, 0, c.sunA[0], c.sunA[1], c.sunA[2]);
    return;
  }
  c.AX[0] = c.sunA[0];
  c.AY[0] = c.sunA[1];
  c.AZ[0] = c.sunA[2];
}

// The pair accumulators of the major bodies added to their accelerations
// (the Moon is completed when it goes back to geocentric form).
void AddPairSums(Ctx& c) {
  const ForceWork& w = c.e->forceWork;
  const bool moonLater = c.moonIn && c.moon <= c.major;
  for (int i = 1; i <= c.major; ++i) {
    Real ax, ay, az;
    if (c.extendedPairs) {
      ax = c.AX[i] + w.accXl[i];
      ay = c.AY[i] + w.accYl[i];
      az = c.AZ[i] + w.accZl[i];
    } else {
      ax = c.AX[i] + w.accX[i];
      ay = c.AY[i] + w.accY[i];
      az = c.AZ[i] + w.accZ[i];
    }
    c.AX[i] = ax;
    c.AY[i] = ay;
    c.AZ[i] = az;
    if (c.fuseMajors && !(moonLater && i == c.moon)) FusedSubstep(c, i, ax, ay, az);
  }
}

// The Earth's and the Moon's accelerations completed with their pair sums
// after a complete SunOnMajorBodies, as AddPairSums completes them.
void CompleteEarthAndMoon(Ctx& c) {
  const ForceWork& w = c.e->forceWork;
  const bool moonLater = c.moonIn && c.moon <= c.major;
  const int earth = c.earth >= 1 && c.earth <= c.major ? c.earth : -1;
  const int moon = c.moon >= 1 && c.moon <= c.major && c.moon != earth ? c.moon : -1;
  int special[2] = {earth, moon};
  if (special[0] > special[1]) std::swap(special[0], special[1]);
  for (const int i : special) {
    if (i < 1) continue;
    const Real ax = c.AX[i] + w.accX[i], ay = c.AY[i] + w.accY[i], az = c.AZ[i] + w.accZ[i];
    c.AX[i] = ax;
    c.AY[i] = ay;
    c.AZ[i] = az;
    if (c.fuseMajors && !(moonLater && i == c.moon)) FusedSubstep(c, i, ax, ay, az);
  }
}

// After a complete SunOnMajorBodies, with the Earth and the Moon both major
// bodies in the set: their pair, their pair sums and the Moon's return to
// geocentric form at once, their accelerations held in registers (the
// operations and order of EarthMoonPair, CompleteEarthAndMoon and
// RestoreGeocentric). Otherwise those three as they are. True when the Moon
// is done (RestoreGeocentric then leaves it).
bool EarthAndMoonComplete(Ctx& c) {
  Real a[3], kM, kE;
  const bool both = c.moonIn && c.earth >= 1 && c.moon >= 1;
  if (!both || !EarthMoonVector(c, a, kM, kE)) {
    EarthMoonPair(c);
    CompleteEarthAndMoon(c);
    return false;
  }
  const ForceWork& w = c.e->forceWork;
  const int E = c.earth, M = c.moon;
  const Real ex = c.AX[E] + kE * a[0] + w.accX[E], ey = c.AY[E] + kE * a[1] + w.accY[E],
             ez = c.AZ[E] + kE * a[2] + w.accZ[E];
  const Real mx = c.AX[M] + kM * a[0] + w.accX[M], my = c.AY[M] + kM * a[1] + w.accY[M],
             mz = c.AZ[M] + kM * a[2] + w.accZ[M];
  // The satellites' return to geocentric form reads the Earth's.
  if (!c.fuseMajors || c.satellites) {
    c.AX[E] = ex;
    c.AY[E] = ey;
    c.AZ[E] = ez;
  }
  if (c.fuseMajors) FusedSubstep(c, E, ex, ey, ez);
  if (!c.moonInPlace) {
    c.X[M] = c.moonGeo[0];
    c.Y[M] = c.moonGeo[1];
    c.Z[M] = c.moonGeo[2];
  }
  const Real gx = mx - ex, gy = my - ey, gz = mz - ez;
  if (c.fuseMajors) {
    FusedSubstep(c, M, gx, gy, gz);
  } else {
    c.AX[M] = gx;
    c.AY[M] = gy;
    c.AZ[M] = gz;
  }
  return true;
}

// Back to the stored geocentric form, accelerations relative to the Earth
// (the Moon's already done when moonDone).
void RestoreGeocentric(Ctx& c, bool moonDone = false) {
  if (c.moonIn && !moonDone) {
    const bool moonLater = c.moon <= c.major;
    c.X[c.moon] = c.moonGeo[0];
    c.Y[c.moon] = c.moonGeo[1];
    c.Z[c.moon] = c.moonGeo[2];
    c.AX[c.moon] -= c.AX[c.earth];
    c.AY[c.moon] -= c.AY[c.earth];
    c.AZ[c.moon] -= c.AZ[c.earth];
    if (c.fuseMajors && moonLater) FusedSubstep(c, c.moon, c.AX[c.moon], c.AY[c.moon], c.AZ[c.moon]);
  }
  if (c.satellites) {
    const ForceWork& w = c.e->forceWork;
    for (int j = c.firstMinor; j <= c.n; ++j) {
      if (j == c.moon) continue;
      c.X[j] = w.geoX[j];
      c.Y[j] = w.geoY[j];
      c.Z[j] = w.geoZ[j];
      c.AX[j] -= c.AX[c.earth];
      c.AY[j] -= c.AY[c.earth];
      c.AZ[j] -= c.AZ[c.earth];
    }
  }
}

}  // namespace

void ComputeAccelerations(Engine& e, int n, double h2, Real* X, Real* Y, Real* Z, Real* AX,
                          Real* AY, Real* AZ) {
  Ctx c;
  StartCall(c, e, n, h2, X, Y, Z, AX, AY, AZ);
  const bool onePass = c.fullModel && !c.extendedPairs && !c.minorsAttract;
  if (onePass && c.moonIn && !c.satellites && c.earth <= c.major && c.moon <= c.major) {
    // Only the pair sums, the Moon's own Sun term and its pair with the
    // Earth read its position: its absolute one is kept aside, and X keeps
    // the geocentric one.
    c.moonInPlace = true;
    c.moonAbs[0] = X[c.earth] + X[c.moon];
    c.moonAbs[1] = Y[c.earth] + Y[c.moon];
    c.moonAbs[2] = Z[c.earth] + Z[c.moon];
  } else {
    MakeGeocentricAbsolute(c);
  }
  PreparePairSums(c);
  if (onePass) {
    // The pair sums first: then each major body's acceleration is complete
    // as soon as its Sun term is, and is stored once.
    PairSums(c);
    SunOnMajorBodies(c, true);
    const bool moonDone = EarthAndMoonComplete(c);
    MinorBodies(c);
    SunAcceleration(c);
    RestoreGeocentric(c, moonDone);
    return;
  } else {
    SunOnMajorBodies(c);
    MajorBodyPairs(c);
    MinorBodies(c);
    SunAcceleration(c);
    AddPairSums(c);
  }
  RestoreGeocentric(c);
}

void MinorAccelerationsAt(Engine& e, int n, int slot, int j0, int j1, const Real* X,
                          const Real* Y, const Real* Z, Real* AX, Real* AY, Real* AZ) {
  Ctx c{};
  const Snapshots& s = e.snapshots;
  StartContext(c, e, n, s.h2[slot]);
  const size_t off = static_cast<size_t>(slot) * s.stride;
  // Read only: without the increments the positions are not written.
  MinorSunAndPairs(c, j0, j1, const_cast<Real*>(X), const_cast<Real*>(Y), const_cast<Real*>(Z),
                   s.sun.data() + 4 * slot, s.px.data() + off, s.py.data() + off,
                   s.pz.data() + off, s.pgm.data() + off, s.perturberList.data(),
                   s.perturbers[slot], AX, AY, AZ);
}

namespace {

// MinorSplitRange with its cases chosen for the range, from snapshot `slot`.
template <bool kSubstep>
void MinorSplitAt(Engine& e, int n, int slot, int j0, int j1, const SplitVectors& W,
                  const SplitVectors& D) {
  Ctx c{};
  const Snapshots& s = e.snapshots;
  StartContext(c, e, n, s.h2[slot]);
  const size_t off = static_cast<size_t>(slot) * s.stride;
  // The major bodies' pull first, as MinorSunAndPairs.
  alignas(32) double sx[kWholeStepChunk + 4], sy[kWholeStepChunk + 4], sz[kWholeStepChunk + 4];
  MinorPairsOnCopies(MinorPairUnit(e), j1 - j0 + 1, W.xh, W.yh, W.zh, s.px.data() + off,
                     s.py.data() + off, s.pz.data() + off, s.pgm.data() + off,
                     s.perturberList.data(), s.perturbers[slot], sx, sy, sz);
  const Real* sun = s.sun.data() + 4 * slot;
  const BodySet& b = *e.bodies;
  bool nonGrav = false;
  for (int j = j0; j <= j1; ++j) nonGrav = nonGrav || b.nonGravFlag[j] != 0;
  // As in MinorSunAndPairs: the cases are fixed for the range with the full
  // model and neither the Earth nor the Moon in it.
  const bool plain = c.fullModel && (c.earth < j0 || c.earth > j1) && (c.moon < j0 || c.moon > j1);
  const auto run = [&](auto nonGravCase, auto sunCase) {
    MinorSplitRange<kSubstep, decltype(nonGravCase)::value, decltype(sunCase)::value>(
        c, j0, j1, W, D, sun, sx, sy, sz);
  };
  using Rel = std::integral_constant<MinorSun, MinorSun::kRelativity>;
  using NoRel = std::integral_constant<MinorSun, MinorSun::kNoRelativity>;
  using General = std::integral_constant<MinorSun, MinorSun::kGeneral>;
  const auto withSun = [&](auto nonGravCase) {
    if (!plain)
      run(nonGravCase, General{});
    else if (c.minorRelativity)
      run(nonGravCase, Rel{});
    else
      run(nonGravCase, NoRel{});
  };
  if (nonGrav)
    withSun(std::true_type{});
  else
    withSun(std::false_type{});
}

}  // namespace

void MinorSplitAccelerationsAt(Engine& e, int n, int slot, int j0, int j1, const SplitVectors& W,
                               const SplitVectors& A) {
  MinorSplitAt<false>(e, n, slot, j0, j1, W, A);
}

void MinorSplitSubstepAt(Engine& e, int n, int slot, int j0, int j1, const SplitVectors& W,
                         const SplitVectors& D) {
  MinorSplitAt<true>(e, n, slot, j0, j1, W, D);
}

void PrepareOsculatingOrbits(Engine& e, int n) {
  const BodySet& b = *e.bodies;
  const Real h = e.step->stepSize;
  const Real G = e.constants->G;
  const int earth = b.earthIndex, moon = b.moonIndex;
  const int major = std::min(b.majorCount, n);
  const bool satellites = e.dataSet->satelliteMode != 0;
  ForBodies(e, n, [&](int first, int last) {
    for (int i = std::max(first, 1); i <= last; ++i) {
      // Satellites are the minor bodies in satellite mode (stored geocentric).
      const bool geocentric = (i == moon && moon <= n) || (satellites && i > major);
      const int cb = geocentric ? earth : 0;
      Real dx, dy, dz, vx, vy, vz;
      if (geocentric) {
        dx = b.x[i];
        dy = b.y[i];
        dz = b.z[i];
        vx = b.vx[i] / h;
        vy = b.vy[i] / h;
        vz = b.vz[i] / h;
      } else {
        dx = b.x[i] - b.x[cb];
        dy = b.y[i] - b.y[cb];
        dz = b.z[i] - b.z[cb];
        vx = (b.vx[i] - b.vx[cb]) / h;
        vy = (b.vy[i] - b.vy[cb]) / h;
        vz = (b.vz[i] - b.vz[cb]) / h;
      }
      const Real mu = G * b.mass[cb];
      const Real lx = dy * vz - dz * vy, ly = dz * vx - dx * vz, lz = dx * vy - dy * vx;
      const Real r = sqrtl(dx * dx + dy * dy + dz * dz);
      const Real v2 = vx * vx + vy * vy + vz * vz;
      const Real dv = dx * vx + dy * vy + dz * vz;
      OsculatingOrbits& o = e.forceWork.orbits;
      o.lx[i] = static_cast<double>(lx);
      o.ly[i] = static_cast<double>(ly);
      o.lz[i] = static_cast<double>(lz);
      o.lLength[i] = static_cast<double>(sqrtl(lx * lx + ly * ly + lz * lz));
      o.energy[i] = static_cast<double>(v2 / 2 - (r > 0 ? mu / r : 0));
      if (mu > 0 && r > 0) {
        const Real a = v2 / mu - 1 / r, bb = dv / mu;
        o.ex[i] = static_cast<double>(a * dx - bb * vx);
        o.ey[i] = static_cast<double>(a * dy - bb * vy);
        o.ez[i] = static_cast<double>(a * dz - bb * vz);
      } else {
        o.ex[i] = o.ey[i] = o.ez[i] = 0;
      }
    }
  });
}

double SolarTermFromOrbit(double x, double y, double z, double vx, double vy, double vz,
                          const PhysicalConstants& s) {
  const double gm = static_cast<double>(s.G) * 1989095.324;
  const double r = std::sqrt(x * x + y * y + z * z);
  const double energy = (vx * vx + vy * vy + vz * vz) / 2 - gm / r;
  if (energy > 0) return 0;
  const double c = static_cast<double>(s.lightSpeed);
  return 18 * energy / (c * c);
}

void AllocateForceWork(ForceWork& w, size_t n) {
  for (auto* v : {&w.px, &w.py, &w.pz, &w.pgm, &w.accX, &w.accY, &w.accZ, &w.nextPx, &w.nextPy,
                  &w.nextPz})
    v->assign(n, 0.0);
  for (auto* v : {&w.accXl, &w.accYl, &w.accZl, &w.geoX, &w.geoY, &w.geoZ}) v->assign(n, 0.0L);
  OsculatingOrbits& o = w.orbits;
  for (auto* v : {&o.lx, &o.ly, &o.lz, &o.lLength, &o.energy, &o.ex, &o.ey, &o.ez}) v->assign(n, 0.0);
  w.perturbers.assign(n, 0);
  AllocatePairScratch(w.pairScratch);
  const size_t chunks = n / kMinorChunk + 1;
  w.partialSun.assign(3 * chunks, 0.0L);
  w.partialD.clear();
  w.partialL.clear();
}

void ReserveReactionPartials(ForceWork& w, int bodyCapacity, int majorCount, bool extendedPairs) {
  const size_t chunks = static_cast<size_t>(bodyCapacity + 2) / kMinorChunk + 1;
  const size_t need = chunks * 3 * static_cast<size_t>(std::max(majorCount, 0) + 1);
  if (extendedPairs) {
    if (w.partialL.size() < need) w.partialL.assign(need, 0.0L);
  } else {
    if (w.partialD.size() < need) w.partialD.assign(need, 0.0);
  }
}

void SetUpForceModel(ForceModel& m, int dataSetKind, Real sunMass, const PhysicalConstants& s) {
  const DataSetConstants& k = ConstantsForKind(dataSetKind);
  m.relativityFactor = 6 * s.G * sunMass / (s.lightSpeed * s.lightSpeed);
  m.earthMoonScale = k.earthMoonScale;
  m.earthMoonConstant = k.earthMoonConstant;
  m.sunMoonTerm = k.sunMoonTerm;
  m.radialTidalCoefficient = static_cast<Real>(k.tidal[0]) / static_cast<Real>(kTidalDivisor);
  m.tidalFactor = (1 + static_cast<Real>(s.lunarTidalDeviation)) * static_cast<Real>(k.tidal[0]);
  m.earthFigureFactor = k.earthFigure[0];
  m.moonFigureFactor = k.moonFigure[0];
  // The J2000 frame until the first frame refresh replaces them.
  for (int i = 0; i < 3; ++i) m.sunPole[i] = frame::kSunPoleJ2000[i];
  const Real eps0 = s.obliquityJ2000 * kPi / 648000;
  m.cosEps = cosl(eps0);
  m.sinEps = sinl(eps0);
}

void FillForceCoefficients(engine::ForceCoefficients& c, int dataSetKind, double tidalScale) {
  const DataSetConstants& k = ConstantsForKind(dataSetKind);
  c.solarTermPolynomial.clear();
  if (k.hasSolarTermTable)
    for (const auto& row : k.solarTerm)
      c.solarTermPolynomial.push_back({row[0], row[1], row[2], row[3], row[4]});
  for (int i = 0; i < 5; ++i) c.tidalPolynomial[i] = k.tidal[i];
  for (int i = 0; i < 3; ++i) {
    c.earthFigurePolynomial[i] = k.earthFigure[i];
    c.moonFigurePolynomial[i] = k.moonFigure[i];
  }
  c.tidalScale = tidalScale;
}

void LoadFrameTerms(ForceModel& m, const frame::EpochFrame& f, const engine::ForceCoefficients& c) {
  m.cosEps = f.cosEps;
  m.sinEps = f.sinEps;
  for (int k = 0; k < 3; ++k) m.sunPole[k] = f.sunPole[k];
  m.tidalFactor = c.tidalFactor;
  m.earthFigureFactor = c.earthFigureFactor;
  m.moonFigureFactor = c.moonFigureFactor;
}

}  // namespace travo::engine
