// Force model: the Newtonian limit, the Earth-Moon pair, perturber switches,
// minor-body attraction, cometary and satellite forces, and determinism of
// the threaded minor-body loop.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/engine.h"
#include "engine_bodies.h"

using namespace travo;
using namespace travo::engine;
using namespace travo::testing;

namespace {

constexpr double kJ2000 = 2451545.0;

struct Fixture {
  BodySet b;
  SessionState s;
  DynamicalOptions o;
  Engine e;
  explicit Fixture(int capacity = 4000, int threads = 1) {
    b.Allocate(capacity);
    BindEngine(e, b, s, o, threads);
  }
  void Accelerations(std::vector<Real>& ax, std::vector<Real>& ay, std::vector<Real>& az,
                     double h2) {
    ax.assign(b.bodyCapacity + 2, 0);
    ay = ax;
    az = ax;
    ComputeAccelerations(e, b.bodyCount, h2, b.x.data(), b.y.data(), b.z.data(), ax.data(),
                         ay.data(), az.data());
  }
};

// Adds massless asteroids on random orbits between 300 and 600 Gm.
void AddAsteroids(Fixture& f, int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int k = 0; k < count; ++k) {
    const int i = ++f.b.bodyCount;
    const double r = 450 + 150 * u(rng), phi = 3.14159 * u(rng), zz = 30 * u(rng);
    f.b.x[i] = f.b.x[0] + r * std::cos(phi);
    f.b.y[i] = f.b.y[0] + r * std::sin(phi);
    f.b.z[i] = f.b.z[0] + zz;
    const double v = std::sqrt(static_cast<double>(f.s.G * f.b.mass[0]) / r) * 3;  // per 3-day step
    f.b.vx[i] = -v * std::sin(phi);
    f.b.vy[i] = v * std::cos(phi);
    f.b.vz[i] = 0;
    f.b.mass[i] = 0;
    f.b.scaledGM[i] = 0;
  }
}

// The plain Newtonian N-body acceleration x h^2, in 80-bit, computed here
// from first principles: every major body and the Sun attract every body.
void NewtonianReference(const Fixture& f, double h2, int i, Real out[3]) {
  const BodySet& b = f.b;
  auto absPos = [&](int k, int c) {
    const Real* arr[3] = {b.x.data(), b.y.data(), b.z.data()};
    Real v = arr[c][k];
    if (k == b.moonIndex) v += arr[c][b.earthIndex];
    return v;
  };
  auto accel = [&](int k, Real a[3]) {
    a[0] = a[1] = a[2] = 0;
    for (int m = 0; m <= b.majorCount; ++m) {
      if (m == k) continue;
      Real d[3];
      for (int c = 0; c < 3; ++c) d[c] = absPos(m, c) - absPos(k, c);
      const Real r = sqrtl(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      for (int c = 0; c < 3; ++c) a[c] += f.s.G * b.mass[m] * h2 * d[c] / (r * r * r);
    }
  };
  accel(i, out);
  if (i == b.moonIndex) {
    Real ae[3];
    accel(b.earthIndex, ae);
    for (int c = 0; c < 3; ++c) out[c] -= ae[c];
  }
}

void SetScaledGM(Fixture& f, double h2) {
  for (int i = 0; i <= f.b.bodyCount; ++i) f.b.scaledGM[i] = f.s.G * f.b.mass[i] * h2;
}

}  // namespace

TEST(Forces, PureNewtonianWhenFullModelOff) {
  Fixture f;
  LoadFullSet(f.e, kJ2000, 1);
  AddAsteroids(f, 40, 1);
  f.o.fullModel = false;
  const double h2 = 9;
  SetScaledGM(f, h2);
  for (bool ext : {false, true}) {
    f.o.extendedPairs = ext;
    std::vector<Real> ax, ay, az;
    f.Accelerations(ax, ay, az, h2);
    for (int i = 0; i <= f.b.bodyCount; ++i) {
      Real ref[3];
      NewtonianReference(f, h2, i, ref);
      const Real got[3] = {ax[i], ay[i], az[i]};
      const Real scale = sqrtl(ref[0] * ref[0] + ref[1] * ref[1] + ref[2] * ref[2]);
      // 64-bit pair sums: a few parts in 1e16 of the total (the Sun's pull dominates).
      const Real tol = scale * (ext ? 1e-17L : 1e-14L);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], ref[c], tol) << "body " << i << " ext " << ext;
    }
  }
}

TEST(Forces, PositionsReturnedUnchanged) {
  Fixture f;
  LoadFullSet(f.e, kJ2000, 1);
  AddAsteroids(f, 10, 2);
  f.s.satelliteMode = kOn;  // minor bodies stored geocentric as well
  for (int i = 14; i <= f.b.bodyCount; ++i) {
    f.b.x[i] = 0.01L + i * 1e-4L;
    f.b.y[i] = 0.02L / 3;
    f.b.z[i] = -0.003L / 7;
  }
  const auto x = f.b.x, y = f.b.y, z = f.b.z;
  std::vector<Real> ax, ay, az;
  f.Accelerations(ax, ay, az, 9);
  for (int i = 0; i <= f.b.bodyCount; ++i) {
    EXPECT_EQ(x[i], f.b.x[i]) << i;
    EXPECT_EQ(y[i], f.b.y[i]) << i;
    EXPECT_EQ(z[i], f.b.z[i]) << i;
  }
}

TEST(Forces, EarthMoonTwoBody) {
  // Only the Earth and the Moon have mass: the Moon's returned acceleration is
  // relative to the Earth, -G (mE + mM) g / r^3 H^2.
  Fixture f;
  LoadFullSet(f.e, kJ2000, 1);
  for (int i = 0; i <= f.b.bodyCount; ++i)
    if (i != 3 && i != 10) f.b.mass[i] = 0;
  f.o.fullModel = false;
  const double h2 = 4;
  SetScaledGM(f, h2);
  std::vector<Real> ax, ay, az;
  f.Accelerations(ax, ay, az, h2);
  const Real g[3] = {f.b.x[10], f.b.y[10], f.b.z[10]};
  const Real r = sqrtl(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  const Real k = -f.s.G * (f.b.mass[3] + f.b.mass[10]) * h2 / (r * r * r);
  EXPECT_NEAR(ax[10], k * g[0], fabsl(k) * r * 1e-17L);
  EXPECT_NEAR(ay[10], k * g[1], fabsl(k) * r * 1e-17L);
  EXPECT_NEAR(az[10], k * g[2], fabsl(k) * r * 1e-17L);
}

TEST(Forces, ExcludedPerturberStillPullsSunAndMajors) {
  Fixture f;
  LoadFullSet(f.e, kJ2000, 1);
  AddAsteroids(f, 5, 3);
  const double h2 = 9;
  SetScaledGM(f, h2);
  std::vector<Real> ax0, ay0, az0, ax1, ay1, az1;
  f.Accelerations(ax0, ay0, az0, h2);
  f.b.perturberExcluded[5] = -1;  // Jupiter
  f.Accelerations(ax1, ay1, az1, h2);
  for (int i = 0; i <= 13; ++i) EXPECT_EQ(ax0[i], ax1[i]) << "major " << i;
  for (int j = 14; j <= f.b.bodyCount; ++j) {
    // The difference is Jupiter's pull on the asteroid.
    const Real d[3] = {f.b.x[5] - f.b.x[j], f.b.y[5] - f.b.y[j], f.b.z[5] - f.b.z[j]};
    const Real r = sqrtl(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const Real pull = f.b.scaledGM[5] * d[0] / (r * r * r);
    EXPECT_NEAR(ax0[j] - ax1[j], pull, fabsl(pull) * 1e-10L + 1e-25L) << j;
  }
}

TEST(Forces, MinorBodiesAttractWhenAsked) {
  Fixture f;
  LoadFullSet(f.e, kJ2000, 1);
  AddAsteroids(f, 1, 4);
  const int j = f.b.bodyCount;
  f.b.mass[j] = 1e3;  // heavy enough to see
  f.b.nonGravFlag[j] = 1;
  f.b.ngA1[j] = 1e-3;
  f.o.fullModel = false;
  const double h2 = 9;
  SetScaledGM(f, h2);
  std::vector<Real> ax0, ay0, az0, ax1, ay1, az1;
  PrepareOsculatingOrbits(f.e, f.b.bodyCount);
  f.Accelerations(ax0, ay0, az0, h2);   // off: the asteroid pulls nothing, feels its jet
  f.o.minorBodiesAttract = true;
  f.Accelerations(ax1, ay1, az1, h2);   // on: it pulls, and feels no jet
  for (int i = 0; i <= 13; ++i) {
    if (i == 10) continue;  // the Moon's acceleration is relative to the Earth
    const Real d[3] = {f.b.x[j] - f.b.x[i], f.b.y[j] - f.b.y[i], f.b.z[j] - f.b.z[i]};
    const Real r = sqrtl(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const Real pull = f.b.scaledGM[j] * d[0] / (r * r * r);
    EXPECT_NEAR(ax1[i] - ax0[i], pull, fabsl(pull) * 1e-6L) << "body " << i << " " << (double)ax0[i];
  }
  // The jet was on with the option off and is gone with it on.
  f.o.minorBodiesAttract = false;
  f.b.nonGravFlag[j] = 0;
  std::vector<Real> ax2, ay2, az2;
  f.Accelerations(ax2, ay2, az2, h2);
  EXPECT_NE(ax0[j], ax2[j]);
  EXPECT_EQ(ax1[j], ax2[j]);
}

TEST(Forces, CometaryTransverseForceFollowsTheMotionInBothDirections) {
  Fixture f(20);
  f.b.bodyCount = 1;
  f.b.majorCount = 0;
  f.b.moonIndex = f.b.bodyCapacity;
  f.b.mass[0] = 1989095.324;
  const Real r = 300;  // Gm
  const Real v = sqrtl(f.s.G * f.b.mass[0] / r);
  f.b.x[1] = r;
  f.b.vy[1] = v * f.s.stepSize;  // forward
  f.b.nonGravFlag[1] = 1;
  f.b.ngA2[1] = 1e-8;
  const double h2 = static_cast<double>(f.s.stepSize * f.s.stepSize);
  SetScaledGM(f, h2);
  std::vector<Real> ax, ay, az, bx, by, bz;
  PrepareOsculatingOrbits(f.e, 1);
  f.Accelerations(ax, ay, az, h2);
  const Real u = r / 420.07L;
  const Real g = powl(u, -2.15L) * powl(1 + powl(u, 5.093L), -4.6142L);
  EXPECT_NEAR(ay[1], h2 * g * 1e-8L, h2 * g * 1e-8L * 1e-12L);  // along +y, the motion
  // Backwards: stepVelocity reversed; the physical force is the same.
  f.s.direction = -1;
  f.b.vy[1] = -f.b.vy[1];
  PrepareOsculatingOrbits(f.e, 1);
  f.Accelerations(bx, by, bz, h2);
  EXPECT_NEAR(by[1], ay[1], fabsl(ay[1]) * 1e-12L);
  EXPECT_EQ(ax[1], bx[1]);
}

TEST(Forces, SatelliteDrag) {
  // A satellite on a circular equatorial orbit: drag = rho |v| v component-wise,
  // rho = H^2 ngA1 exp(-alt / (8e-6 + 0.16 alt)); below the ellipsoid alt = 0.
  Fixture f(20);
  f.s.satelliteMode = kOn;
  f.b.bodyCount = 2;
  f.b.majorCount = 1;
  f.b.earthIndex = 1;
  f.b.moonIndex = f.b.bodyCapacity;
  f.b.mass[1] = 5.9722;
  f.b.x[1] = 150;  // away from the (massless) Sun
  struct Case {
    double radius;    // Gm
    double altitude;  // expected, Gm
  };
  const Case cases[] = {{0.0066, 0.0066 - 0.006378137}, {0.0060, 0.0}};
  for (const Case& c : cases) {
    const Real v = sqrtl(f.s.G * f.b.mass[1] / c.radius);
    f.b.x[2] = c.radius;
    f.b.y[2] = f.b.z[2] = 0;
    f.b.vx[2] = f.b.vz[2] = 0;
    f.b.vy[2] = v * f.s.stepSize;
    const double h2 = static_cast<double>(f.s.stepSize * f.s.stepSize);
    SetScaledGM(f, h2);
    PrepareOsculatingOrbits(f.e, 2);
    std::vector<Real> ax, ay, az, dx, dy, dz;
    f.b.ngA1[2] = 0;
    f.Accelerations(ax, ay, az, h2);
    f.b.ngA1[2] = -0.5;
    f.Accelerations(dx, dy, dz, h2);
    const double rho = h2 * -0.5 * std::exp(-c.altitude / (8e-6 + 0.16 * c.altitude));
    const double vy = static_cast<double>(v);
    EXPECT_NEAR(static_cast<double>(dy[2] - ay[2]), rho * vy * vy, std::fabs(rho * vy * vy) * 1e-9)
        << c.radius;
    EXPECT_NEAR(static_cast<double>(dx[2] - ax[2]), 0, std::fabs(rho * vy * vy) * 1e-9);
  }
}

TEST(Forces, ThreadCountDoesNotChangeResults) {
  for (bool attract : {false, true}) {
    for (bool ext : {false, true}) {
      std::vector<Real> ref[3];
      for (int threads : {1, 3, 8}) {
        Fixture f(4000, threads);
        LoadFullSet(f.e, kJ2000, 1);
        AddAsteroids(f, 3000, 5);
        for (int j = 14; j <= f.b.bodyCount; ++j) f.b.mass[j] = 1e-3 * (j % 7);
        f.o.minorBodiesAttract = attract;
        f.o.extendedPairs = ext;
        SetScaledGM(f, 9);
        ReserveForRun(f.e);
        std::vector<Real> a[3];
        f.Accelerations(a[0], a[1], a[2], 9);
        if (threads == 1) {
          for (int c = 0; c < 3; ++c) ref[c] = a[c];
        } else {
          for (int c = 0; c < 3; ++c) EXPECT_TRUE(a[c] == ref[c]) << threads << " threads";
        }
      }
    }
  }
}

TEST(Forces, SolarTermFromOrbit) {
  SessionState s;
  const double gm = static_cast<double>(s.G) * 1989095.324;
  const double r = 149.6, v = std::sqrt(gm / r);
  const double c = static_cast<double>(s.lightSpeed);
  EXPECT_NEAR(SolarTermFromOrbit(r, 0, 0, 0, v, 0, s), 18 * (-gm / (2 * r)) / (c * c), 1e-22);
  EXPECT_EQ(SolarTermFromOrbit(r, 0, 0, 0, 1.5 * v, 0, s), 0);  // unbound
}

TEST(Forces, PackedMinorLoopMatchesTheScalarLoop) {
  // Massless minor bodies take the packed two-at-a-time loop when they attract
  // nothing and the scalar one with minorBodiesAttract on; with no mass to
  // attract with, both must give the same bits (an odd count tests the padding).
  Fixture f;
  LoadFullSet(f.e, kJ2000, 1);
  AddAsteroids(f, 301, 9);
  SetScaledGM(f, 9);
  std::vector<Real> a[3], b[3];
  f.Accelerations(a[0], a[1], a[2], 9);
  f.o.minorBodiesAttract = true;
  ReserveForRun(f.e);
  f.Accelerations(b[0], b[1], b[2], 9);
  for (int j = 14; j <= f.b.bodyCount; ++j)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(a[c][j], b[c][j]) << "body " << j << " axis " << c;
}

TEST(Forces, VectorPairSumsMatchTheScalarLoops) {
  // The pair sums on the AVX2 unit must give the scalar loops' bits: major
  // sets of every remainder modulo 4 (padding lanes), with and without the
  // Earth-Moon pair left out, past the vector unit's limit (scalar both
  // ways), and minor bodies of counts that are no multiple of 4 or 8.
  if (!CpuHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor: only the scalar loops run";
  struct Case {
    int major;      // major bodies; those past the data set's 13 are massive asteroids
    bool moon;      // the Moon (body 10) in the set
    int asteroids;  // massless minor bodies after them
  };
  const Case cases[] = {{2, false, 0},  {3, false, 5},   {5, false, 0},  {10, true, 0},
                        {13, true, 301}, {16, true, 7},  {21, true, 0},  {32, true, 33},
                        {33, true, 3}};
  for (const Case& k : cases) {
    Fixture f;
    LoadFullSet(f.e, kJ2000, 1);
    // Extra major bodies: copies of the asteroids, shifted, with masses.
    for (int i = 14; i <= k.major; ++i) {
      const int src = 11 + i % 3;
      f.b.x[i] = f.b.x[src] + 0.37 * i;
      f.b.y[i] = f.b.y[src] - 0.11 * i;
      f.b.z[i] = f.b.z[src] + 0.05 * i;
      f.b.mass[i] = 1e-4 * i;
    }
    f.b.bodyCount = std::max(k.major, 13);
    f.b.majorCount = k.major;
    if (!k.moon) {
      f.b.moonIndex = f.s.moonIndex = 0;
      f.b.mass[10] = 0;
    }
    AddAsteroids(f, k.asteroids, 3);
    SetScaledGM(f, 9);
    ReserveForRun(f.e);
    std::vector<Real> v[3], s[3];
    f.e.vectorUnit = false;
    f.Accelerations(s[0], s[1], s[2], 9);
    // AVX2, then (where the processor has it) the minor bodies' sums eight
    // at a time on AVX-512.
    for (const bool wide : {false, true}) {
      if (wide && !CpuHasAvx512()) continue;
      f.e.vectorUnit = true;
      f.e.wideVectorUnit = wide;
      f.Accelerations(v[0], v[1], v[2], 9);
      for (int j = 0; j <= f.b.bodyCount; ++j)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(v[c][j], s[c][j]) << k.major << " major bodies: body " << j << " axis " << c
                                      << (wide ? " (AVX-512)" : " (AVX2)");
    }
  }
}
