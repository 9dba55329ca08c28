// Integrator and step control: the order of the extrapolation rows, exact
// reproduction of free motion, the single Stoermer substep, the Moon's
// three-day table, the adaptive step rules, and long-run conservation and
// reversibility of the real solar system.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math_helpers.h"
#include "engine/engine.h"
#include "engine/force_constants.h"
#include "engine/whole_set.h"
#include "engine_bodies.h"

using namespace travo;
using namespace travo::engine;
using namespace travo::testing;

namespace {

struct Fixture {
  BodySet b;
  SessionState s;
  DynamicalOptions o;
  Engine e;
  explicit Fixture(int capacity = 40) {
    b.Allocate(capacity);
    BindEngine(e, b, s, o, 1);
  }
  void SetStep(Real h) {
    s.previousStepSize = s.stepSize;
    s.stepSize = h;
    RescaleStepVelocities(e, b.bodyCount);
  }
};

// Exact two-body position at time t (days) of an orbit with semi-major axis a
// (Gm), eccentricity ecc about mass mu (Gm^3/d^2), starting at perihelion on +x.
void KeplerPosition(Real mu, Real a, Real ecc, Real t, Real& x, Real& y) {
  const Real n = sqrtl(mu / (a * a * a));
  const Real M = n * t;
  Real E = M;
  for (int i = 0; i < 60; ++i) E -= (E - ecc * sinl(E) - M) / (1 - ecc * cosl(E));
  x = a * (cosl(E) - ecc);
  y = a * sqrtl(1 - ecc * ecc) * sinl(E);
}

// Sun (fixed reference mass) and one massless body on a Kepler orbit; returns
// the position error after `days` with step h and row k.
Real KeplerError(int k, Real h, Real days, Real ecc = 0.3L) {
  Fixture f;
  f.o.fullModel = false;
  f.b.bodyCount = 1;
  f.b.majorCount = 0;
  f.b.moonIndex = f.b.bodyCapacity;
  f.b.mass[0] = 1989095.324L;
  const Real mu = f.s.G * f.b.mass[0];
  const Real a = 100;
  const Real rp = a * (1 - ecc), vp = sqrtl(mu * (1 + ecc) / (a * (1 - ecc)));
  f.b.x[1] = rp;
  f.s.stepSize = h;
  f.b.vy[1] = vp * h;
  f.s.previousStepSize = h;
  RescaleStepVelocities(f.e, 1);
  // The largest error along the run (at a single epoch the error can pass through 0).
  const long steps = lroundl(days / h);
  Real worst = 0;
  for (long i = 1; i <= steps; ++i) {
    IntegrateStep(f.e, k);
    Real x, y;
    KeplerPosition(mu, a, ecc, i * h, x, y);
    worst = std::max(worst, hypotl(f.b.x[1] - x, f.b.y[1] - y));
  }
  return worst;
}

}  // namespace

TEST(Integrator, OrderOfEachRow) {
  // Halving the step divides the largest error along a circular orbit (period
  // 200 days) by about 2^(2k+2) while truncation dominates; the steps are
  // chosen so the finer run stays above round-off (~5e-14 Gm here).
  struct Case {
    int k;
    Real h;
  };
  const Case cases[] = {{2, 8}, {4, 12}, {6, 20}, {6, 24}};
  for (const Case& c : cases) {
    const Real e1 = KeplerError(c.k, c.h, 960, 0);
    const Real e2 = KeplerError(c.k, c.h / 2, 960, 0);
    const Real expected = ldexpl(1, 2 * c.k + 2);
    EXPECT_GT(e2, 2e-13L) << "k " << c.k << ": the finer run hit round-off";
    EXPECT_GT(e1 / e2, expected / 2) << "k " << c.k << " e1 " << (double)e1 << " e2 " << (double)e2;
    EXPECT_LT(e1 / e2, expected * 2) << "k " << c.k << " e1 " << (double)e1 << " e2 " << (double)e2;
  }
  // Orders 16 and 18 reach round-off before a clean ratio shows; at a coarse
  // step each row must still beat the one below it by a wide margin.
  const Real e6 = KeplerError(6, 40, 960, 0), e7 = KeplerError(7, 40, 960, 0),
             e8 = KeplerError(8, 40, 960, 0);
  EXPECT_LT(e7, e6 / 30);
  EXPECT_LT(e8, e7 / 10);
}

TEST(Integrator, FreeBodyReproducedAtEveryOrder) {
  for (int k = 0; k <= 8; ++k) {
    Fixture f;
    f.b.bodyCount = 3;
    f.b.majorCount = 3;
    f.b.moonIndex = f.b.bodyCapacity;
    const Real x[4] = {0, 123.456789L, -3.25L, 1e-3L};
    const Real v[4] = {0, 0.7L, -2.0L / 3, 5e-5L};
    for (int i = 0; i <= 3; ++i) {
      f.b.x[i] = x[i];
      f.b.y[i] = -x[i] / 7;
      f.b.z[i] = 2 * x[i];
      f.b.vx[i] = v[i];
      f.b.vy[i] = v[i] / 3;
      f.b.vz[i] = -v[i];
    }
    IntegrateStep(f.e, k);
    for (int i = 1; i <= 3; ++i) {
      // Exact up to the rounding of the stage sums: a few units of the last place.
      const Real want = x[i] + v[i];
      EXPECT_NEAR(f.b.x[i], want, 8 * LDBL_EPSILON * (fabsl(x[i]) + fabsl(v[i]))) << k << " " << i;
      EXPECT_NEAR(f.b.vx[i], v[i], 8 * LDBL_EPSILON * fabsl(v[i]) + 1e-30L) << k << " " << i;
      EXPECT_NEAR(f.b.vz[i], -v[i], 8 * LDBL_EPSILON * fabsl(v[i]) + 1e-30L) << k << " " << i;
    }
  }
}

TEST(Integrator, RowZeroIsOneStoermerSubstep) {
  Fixture f;
  LoadFullSet(f.e, 2451545.0, 1);
  const int n = f.b.bodyCount;
  std::vector<Real> ax(n + 2), ay(n + 2), az(n + 2);
  auto x = f.b.x, vx = f.b.vx;
  ComputeAccelerations(f.e, n, 9, f.b.x.data(), f.b.y.data(), f.b.z.data(), ax.data(), ay.data(),
                       az.data());
  IntegrateStep(f.e, 0);
  // The end velocity is Delta + A1/2 with A1 the acceleration at the new position.
  std::vector<Real> bx(n + 2), by(n + 2), bz(n + 2);
  ComputeAccelerations(f.e, n, 9, f.b.x.data(), f.b.y.data(), f.b.z.data(), bx.data(), by.data(),
                       bz.data());
  for (int i = 0; i <= n; ++i) {
    EXPECT_EQ(f.b.x[i], x[i] + (vx[i] + ax[i] / 2)) << i;
    EXPECT_EQ(f.b.vx[i], (vx[i] + ax[i] / 2) + bx[i] / 2) << i;
  }
}

// The step written out plainly, as the method reads: one force call per
// substep over all bodies, every acceleration stored, then the stage's
// arithmetic over the arrays. IntegrateStep takes the substeps inside the
// force calls and forms the pair sums' 64-bit copies where it forms the
// positions; its result must be the same bits. The arithmetic is the
// integrator's (the reciprocals of 2n and n, sums from 0 + w Y).
void PlainStep(Fixture& f, int k) {
  BodySet& b = f.b;
  const int n = b.bodyCount, moon = b.moonIndex;
  const Real h = f.s.stepSize;
  const bool moonTable = moon >= 1 && moon <= n && k >= 6 && h == 3;
  const int scaledLast = f.o.minorBodiesAttract ? n : std::min(b.majorCount, n);
  std::vector<Real> a0[3], y[3], d[3], a[3], sx[3], sv[3];
  for (int c = 0; c < 3; ++c)
    for (auto* v : {&a0[c], &y[c], &d[c], &a[c], &sx[c], &sv[c]}) v->assign(n + 2, 0);
  Real* x[3] = {b.x.data(), b.y.data(), b.z.data()};
  Real* v[3] = {b.vx.data(), b.vy.data(), b.vz.data()};
  const auto forces = [&](std::vector<Real>* at, std::vector<Real>* out, double h2) {
    ComputeAccelerations(f.e, n, h2, at[0].data(), at[1].data(), at[2].data(), out[0].data(),
                         out[1].data(), out[2].data());
  };
  ComputeAccelerations(f.e, n, static_cast<double>(h * h), x[0], x[1], x[2], a0[0].data(),
                       a0[1].data(), a0[2].data());
  for (int j = 0; j <= k; ++j) {
    const int nj = kStepNumbers[j];
    const Real H = h / nj, gH2 = f.s.G * (H * H);
    for (int i = 0; i <= scaledLast; ++i) b.scaledGM[i] = b.mass[i] * gH2;
    const double H2 = static_cast<double>(H * H);
    const Real invHalf = 1 / static_cast<Real>(2 * nj), invN = 1 / static_cast<Real>(nj);
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i <= n; ++i) {
        d[c][i] = (v[c][i] + a0[c][i] * invHalf) * invN;
        y[c][i] = x[c][i] + d[c][i];
      }
    for (int rep = 1; rep < nj; ++rep) {
      forces(y, a, H2);
      for (int c = 0; c < 3; ++c)
        for (int i = 0; i <= n; ++i) {
          d[c][i] += a[c][i];
          y[c][i] += d[c][i];
        }
    }
    forces(y, a, H2);
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i <= n; ++i) {
        const Real w = moonTable && i == moon ? kMoonThreeDayTable[k][j + 1]
                                              : kExtrapolationTable[k][j + 1];
        sx[c][i] = (j == 0 ? 0 : sx[c][i]) + w * y[c][i];
        sv[c][i] = (j == 0 ? 0 : sv[c][i]) + w * nj * (d[c][i] + a[c][i] / 2);
      }
  }
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i <= n; ++i) {
      const Real D = moonTable && i == moon ? kMoonThreeDayTable[k][0] : kExtrapolationTable[k][0];
      x[c][i] = sx[c][i] / D;
      v[c][i] = sv[c][i] / D;
    }
  for (int i = 0; i <= n; ++i) b.scaledGM[i] = b.mass[i] * (f.s.G * (h * h));
}

TEST(Integrator, StepEqualsTheMethodWrittenOutPlainly) {
  struct Case {
    const char* what;
    int k;
    Real h;       // days
    int bodies;   // of the full set (14: with the Moon; 10: the Sun and the planets)
    int belt;     // massless minor bodies
    Flag fullModel, extendedPairs, attract;
  };
  const Case cases[] = {
      {"row 6, h = 3: the Moon's three-day table", 6, 3, 14, 0, kOn, kOff, kOff},
      {"row 7, h = 3", 7, 3, 14, 0, kOn, kOff, kOff},
      {"row 8, h = 3", 8, 3, 14, 0, kOn, kOff, kOff},
      {"row 6, h = 2", 6, 2, 14, 0, kOn, kOff, kOff},
      {"no Moon, h = 6", 6, 6, 10, 0, kOn, kOff, kOff},
      {"80-bit pair sums", 6, 3, 14, 0, kOn, kOn, kOff},
      {"point masses", 6, 3, 14, 0, kOff, kOff, kOff},
      {"minor bodies that attract", 6, 3, 14, 5, kOn, kOff, kOn},
      {"massless minor bodies", 6, 3, 14, 40, kOn, kOff, kOff},
      {"row 3", 3, 3, 14, 0, kOn, kOff, kOff},
  };
  for (const Case& t : cases) {
    Fixture step(80), plain(80);
    for (Fixture* f : {&step, &plain}) {
      LoadFullSet(f->e, 2451545.0, 1, t.bodies);
      f->o.fullModel = t.fullModel;
      f->o.extendedPairs = t.extendedPairs;
      f->o.minorBodiesAttract = t.attract;
      AddBelt(f->b, f->s, t.belt);
      if (t.attract)
        for (int i = f->b.majorCount + 1; i <= f->b.bodyCount; ++i) f->b.mass[i] = 1e-6L * i;
      f->SetStep(t.h);
      ReserveForRun(f->e);
    }
    for (int s = 0; s < 3; ++s) {
      IntegrateStep(step.e, t.k);
      PlainStep(plain, t.k);
    }
    for (int i = 0; i <= step.b.bodyCount; ++i) {
      ASSERT_EQ(step.b.x[i], plain.b.x[i]) << t.what << ", body " << i;
      ASSERT_EQ(step.b.y[i], plain.b.y[i]) << t.what << ", body " << i;
      ASSERT_EQ(step.b.z[i], plain.b.z[i]) << t.what << ", body " << i;
      ASSERT_EQ(step.b.vx[i], plain.b.vx[i]) << t.what << ", body " << i;
      ASSERT_EQ(step.b.vy[i], plain.b.vy[i]) << t.what << ", body " << i;
      ASSERT_EQ(step.b.vz[i], plain.b.vz[i]) << t.what << ", body " << i;
    }
  }
}

TEST(Integrator, MoonThreeDayTableOnlyAtExactlyThreeDays) {
  // Reference: the same interval in 30 steps of 0.3 day at order 18.
  Fixture ref;
  LoadFullSet(ref.e, 2451545.0, 1);
  ref.SetStep(0.3L);
  for (int i = 0; i < 10; ++i) IntegrateStep(ref.e, 8);
  for (Real h : {3.0L, 3.0000001L}) {
    Fixture f;
    LoadFullSet(f.e, 2451545.0, 1);
    f.s.adaptiveStep = true;
    f.SetStep(h);
    const StepResult r = IntegrateStep(f.e, 6);
    EXPECT_EQ(r.usedMoonTable, h == 3.0L) << (double)h;
    EXPECT_NE(r.worstBody, 10);  // the error estimate ignores the Moon
    if (h == 3.0L) {
      // The Moon's table still gives an accurate Moon (a wrong one misses by far).
      const Real dx = f.b.x[10] - ref.b.x[10], dy = f.b.y[10] - ref.b.y[10],
                 dz = f.b.z[10] - ref.b.z[10];
      EXPECT_LT(sqrtl(dx * dx + dy * dy + dz * dz), 1e-9L);  // Gm: 1 m
    }
  }
}

TEST(Integrator, RescalingTheStep) {
  Fixture f;
  LoadFullSet(f.e, 2451545.0, 1);
  const auto x = f.b.x, vx = f.b.vx, gm = f.b.scaledGM;
  f.SetStep(1.5L);
  for (int i = 0; i <= f.b.bodyCount; ++i) {
    EXPECT_EQ(f.b.x[i], x[i]);
    EXPECT_EQ(f.b.vx[i], vx[i] / 2);
    EXPECT_NEAR(f.b.scaledGM[i], gm[i] / 4, gm[i] * 1e-18L);
  }
}

TEST(StepControl, Decisions) {
  struct Case {
    Real err, h;
    bool moon;
    bool accept;
    Real next;
  };
  const Case cases[] = {
      {5e-17L, 3, true, true, 3},              // exactly the tolerance: accepted
      {5e-17L * 1.0000001L, 3, true, false, 1.5L},  // just above: halved
      {5e-17L * 65536, 8, false, false, 2},    // m = floor(1 + 16/16) = 2
      {5e-17L * 1.5L, 5, true, false, 2},      // 2.5 falls in (2, 3): 2 days with the Moon
      {5e-17L * 1.5L, 5, false, false, 2.5L},  // without the Moon it stays
  };
  for (const Case& c : cases) {
    StepControl sc;
    StartStepControl(sc, 8);
    const StepDecision d = DecideStep(c.err, c.h, c.moon, sc);
    EXPECT_EQ(d.accept, c.accept) << (double)c.err;
    EXPECT_EQ(d.newStep, c.next) << (double)c.err << " h " << (double)c.h;
  }
  // Growth after an accepted short step: 1.25 x 2 = 2.5 -> 2 with the Moon.
  for (bool moon : {true, false}) {
    StepControl sc;
    StartStepControl(sc, 10);
    const Real err = 5e-17L / 65536 / 1.01L;  // m = floor(16.01 / 16) = 1
    const StepDecision d = DecideStep(err, 1.25L, moon, sc);
    EXPECT_TRUE(d.accept);
    EXPECT_FALSE(d.nominalComplete);
    EXPECT_EQ(d.newStep, moon ? 2.0L : 2.5L);
  }
  // The last piece is clipped to what remains, and completes the nominal step.
  StepControl sc;
  StartStepControl(sc, 8);
  sc.remaining = 3;
  StepDecision d = DecideStep(1e-30L, 2, false, sc);
  EXPECT_EQ(d.newStep, 1);
  d = DecideStep(1e-30L, 1, false, sc);
  EXPECT_TRUE(d.nominalComplete);
  EXPECT_EQ(d.newStep, 8);  // back to the nominal step
  // A NaN error is accepted.
  StartStepControl(sc, 8);
  EXPECT_TRUE(DecideStep(std::nanl(""), 8, false, sc).accept);
}

TEST(StepControl, AdaptiveStepsEndOnNominalBoundaries) {
  // An eccentric orbit forces rejections near perihelion; every nominal step
  // must still end exactly on its boundary.
  Fixture f;
  f.o.fullModel = false;
  f.s.adaptiveStep = true;
  f.b.bodyCount = 1;
  f.b.majorCount = 0;
  f.b.moonIndex = f.b.bodyCapacity;
  f.b.mass[0] = 1989095.324L;
  const Real mu = f.s.G * f.b.mass[0];
  const Real a = 100, ecc = 0.95L;
  const Real h0 = 16;
  f.b.x[1] = a * (1 - ecc);
  f.s.stepSize = h0;
  f.s.previousStepSize = h0;
  f.b.vy[1] = sqrtl(mu * (1 + ecc) / (a * (1 - ecc))) * h0;
  RescaleStepVelocities(f.e, 1);
  StepControl sc;
  StartStepControl(sc, h0);
  Real t = 0;
  int nominalSteps = 0, calls = 0;
  while (nominalSteps < 40 && calls < 20000) {
    const TakeStepResult r = TakeStep(f.e, 7, sc);
    ++calls;
    t += r.hUsed;
    if (r.nominalComplete) {
      ++nominalSteps;
      EXPECT_NEAR(t, nominalSteps * h0, 1e-12L);
    }
  }
  EXPECT_EQ(nominalSteps, 40);
  EXPECT_GT(sc.rejections, 0);
  Real x, y;
  KeplerPosition(mu, a, ecc, t, x, y);
  EXPECT_LT(hypotl(f.b.x[1] - x, f.b.y[1] - y), 1e-6L);  // Gm
}

TEST(LongRuns, NewtonianEnergyAndMomentumConservedOver1000Years) {
  Fixture f;
  LoadFullSet(f.e, 2451545.0, 1);
  f.o.fullModel = false;
  const double e0 = MajorEnergy(f.e);
  const AngularMomentum l0 = MajorAngularMomentum(f.b, f.s);
  const long steps = lround(1000 * 365.25 / 3);
  for (long i = 0; i < steps; ++i) IntegrateStep(f.e, 6);
  const double e1 = MajorEnergy(f.e);
  const AngularMomentum l1 = MajorAngularMomentum(f.b, f.s);
  EXPECT_LT(std::fabs((e1 - e0) / e0), 1e-12);
  EXPECT_LT(std::fabs((l1.length - l0.length) / l0.length), 1e-12);
}

TEST(LongRuns, HundredYearsForwardAndBackReturnsWithin10m) {
  Fixture f;
  LoadFullSet(f.e, 2451545.0, 1);
  const auto x0 = f.b.x, y0 = f.b.y, z0 = f.b.z;
  const long steps = lround(100 * 365.25 / 3);
  for (long i = 0; i < steps; ++i) IntegrateStep(f.e, 6);
  // Turn round: direction -1, velocities negated.
  f.s.direction = -1;
  for (int i = 0; i <= f.b.bodyCount; ++i) {
    f.b.vx[i] = -f.b.vx[i];
    f.b.vy[i] = -f.b.vy[i];
    f.b.vz[i] = -f.b.vz[i];
  }
  for (long i = 0; i < steps; ++i) IntegrateStep(f.e, 6);
  for (int i = 0; i <= f.b.bodyCount; ++i) {
    const Real d = sqrtl((f.b.x[i] - x0[i]) * (f.b.x[i] - x0[i]) +
                         (f.b.y[i] - y0[i]) * (f.b.y[i] - y0[i]) +
                         (f.b.z[i] - z0[i]) * (f.b.z[i] - z0[i]));
    EXPECT_LT(d, 1e-8L) << "body " << i << ": " << (double)(d * 1e9L) << " m";
  }
}

namespace {

// One configuration of the belt runs below.
struct BeltCase {
  const char* what;
  int k;
  Flag adaptive;
  Flag attract;          // minor bodies attract: the all-bodies path only
  Flag fullModel;
  int direction;
  Real step;             // days; 3 with k >= 6 uses the Moon's table
  int comets;            // minor bodies with cometary forces
  bool stepObserved;     // the end-of-step accelerations as well
  Flag minorRelativity = kOn;
  double massLoss = 0;   // the run's solar mass-loss term
};

// Runs `steps` steps of the kind-1 set plus a belt of minor bodies and
// returns every body's final state (all six components, 80-bit).
// pairUnit: the minor bodies' pair sums on the SSE2 (0), AVX2 (1) or
// AVX-512 (2) unit; -1 the engine's choice.
std::vector<Real> RunBelt(const BeltCase& c, int threads, bool wholeStep, int count = 1100,
                          int steps = 3, int pairUnit = -1) {
  BodySet b;
  b.Allocate(count + 40);
  SessionState s;
  DynamicalOptions o;
  Engine e;
  BindEngine(e, b, s, o, threads);
  e.minorWholeStep = wholeStep;
  if (pairUnit >= 0) {
    e.vectorUnit = pairUnit >= 1;
    e.wideVectorUnit = pairUnit == 2;
  }
  s.direction = c.direction;
  s.stepSize = c.step;
  s.adaptiveStep = c.adaptive != kOff;
  o.minorBodiesAttract = c.attract != kOff;
  o.fullModel = c.fullModel != kOff;
  o.minorRelativity = c.minorRelativity != kOff;
  e.stepObserved = c.stepObserved;
  LoadFullSet(e, 2451545.0, 1);
  AddBelt(b, s, count);
  for (int j = 14; j <= b.bodyCount; ++j) b.mass[j] = 1e-4L * (j % 5);
  for (int i = 0; i < c.comets; ++i) {
    const int j = 20 + 37 * i;
    b.nonGravFlag[j] = 1;
    b.ngA1[j] = 1e-8 * (i + 1);
    b.ngA2[j] = -3e-9;
    b.ngA3[j] = 1e-9;
  }
  ReserveForRun(e);
  e.model.massLossTerm = c.massLoss;
  StepControl control;
  StartStepControl(control, s.stepSize);
  for (int i = 0; i < steps; ++i) TakeStep(e, c.k, control);
  std::vector<Real> out;
  for (auto* v : {&b.x, &b.y, &b.z, &b.vx, &b.vy, &b.vz, &b.scaledGM, &e.a0x, &e.a0z})
    out.insert(out.end(), v->begin(), v->begin() + b.bodyCount + 1);
  if (c.stepObserved) out.insert(out.end(), b.ay.begin(), b.ay.begin() + b.bodyCount + 1);
  out.push_back(s.stepSize);
  out.push_back(control.lastWorstBody);
  return out;
}

const BeltCase kBeltCases[] = {
    {"row 6, 3-day step (Moon table)", 6, kOff, kOff, kOn, 1, 3, 0, false},
    {"row 4, 2-day step, backwards", 4, kOff, kOff, kOn, -1, 2, 0, false},
    {"row 8 adaptive, 10-day step", 8, kOn, kOff, kOn, 1, 10, 0, false},
    {"row 7 adaptive with comets, observed steps", 7, kOn, kOff, kOn, 1, 3, 5, true},
    {"Newtonian model, row 6", 6, kOff, kOff, kOff, 1, 4, 0, false},
    {"no relativity on minor bodies, mass loss, row 5", 5, kOff, kOff, kOn, 1, 3, 1, false, kOff,
     -2.5e-16 * 3650},
    {"minor bodies attract, row 6", 6, kOff, kOn, kOn, 1, 3, 2, false},
};

}  // namespace

TEST(Integrator, ManyMinorBodiesSameResultOnAnyThreadCount) {
  for (const BeltCase& c : kBeltCases) {
    const std::vector<Real> ref = RunBelt(c, 1, true);
    for (int threads : {2, 7, 15})
      EXPECT_TRUE(RunBelt(c, threads, true) == ref) << c.what << ", " << threads << " threads";
  }
}

TEST(Integrator, WholeStepOfMinorBodiesEqualsTheAllBodiesPath) {
  // The minor bodies' whole step from the major bodies' snapshots against
  // every force evaluation covering all bodies: the same bits, single- and
  // multi-threaded, including the adaptive error's worst body.
  for (const BeltCase& c : kBeltCases) {
    if (c.attract) continue;  // minor bodies that attract never take that path
    const std::vector<Real> ref = RunBelt(c, 1, false);
    EXPECT_TRUE(RunBelt(c, 1, true) == ref) << c.what;
    EXPECT_TRUE(RunBelt(c, 7, true) == ref) << c.what << ", 7 threads";
  }
}

TEST(Integrator, WholeStepGivesTheSameBitsOnEveryPairUnit) {
  // The minor bodies' pair sums two, four or eight bodies at a time, in the
  // whole-step path's split stage arrays: a belt whose last task is no
  // multiple of 8 bodies, every case on every unit the processor has.
  std::vector<int> units = {0};
  if (CpuHasAvx2()) units.push_back(1);
  if (CpuHasAvx512()) units.push_back(2);
  for (const BeltCase& c : kBeltCases) {
    if (c.attract) continue;
    const std::vector<Real> ref = RunBelt(c, 1, true, 1013, 2, 0);
    for (size_t u = 1; u < units.size(); ++u)
      EXPECT_TRUE(RunBelt(c, 1, true, 1013, 2, units[u]) == ref) << c.what << ", unit " << units[u];
  }
}

TEST(Integrator, WholeStepWorstBodyIsAMinorBody) {
  // A minor body on a tight orbit dominates the error estimate: the worst
  // body the step control reports must be it, on both paths.
  BeltCase c{"adaptive", 7, kOn, kOff, kOn, 1, 3, 0, false};
  for (bool whole : {false, true}) {
    BodySet b;
    b.Allocate(400);
    SessionState s;
    DynamicalOptions o;
    Engine e;
    BindEngine(e, b, s, o, 4);
    e.minorWholeStep = whole;
    s.adaptiveStep = c.adaptive != kOff;
    LoadFullSet(e, 2451545.0, 1);
    AddBelt(b, s, 300);
    const int j = 200;
    const Real r = 5, v = sqrtl(s.G * b.mass[0] / r) * s.stepSize;
    b.x[j] = b.x[0] + r;
    b.y[j] = b.y[0];
    b.z[j] = b.z[0];
    b.vx[j] = b.vx[0];
    b.vy[j] = b.vy[0] + v;
    b.vz[j] = b.vz[0];
    const StepResult res = IntegrateStep(e, 7);
    EXPECT_EQ(res.worstBody, j) << (whole ? "whole step" : "all bodies");
    EXPECT_GT(res.error, 1e-20L);
  }
}

TEST(Integrator, MinorBodyMovesLikeAMasslessMajorBody) {
  // The minor-body path (chunked, its substeps done inside the force tasks)
  // against the major-body path for the same massless body.
  Real pos[2][3];
  for (int asMajor : {0, 1}) {
    Fixture f;
    LoadFullSet(f.e, 2451545.0, 1);
    AddBelt(f.b, f.s, 1);
    if (asMajor) f.b.majorCount = f.b.bodyCount;
    for (int i = 0; i < 40; ++i) IntegrateStep(f.e, 6);
    const int j = f.b.bodyCount;
    pos[asMajor][0] = f.b.x[j], pos[asMajor][1] = f.b.y[j], pos[asMajor][2] = f.b.z[j];
  }
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(pos[0][c], pos[1][c], 1e-9L);  // Gm: 1 m after 120 days
}

TEST(Satellites, NodeRegressesAtTheJ2Rate) {
  // A satellite at 7000 km, inclined 45 degrees: its node regresses at
  // -1.5 n J2 (R/a)^2 cos i (first order in J2; J3, J4 and J2^2 terms are
  // below 1% here). J2 R^2 = -kSatelliteJ2Factor / 7.5.
  Fixture f;
  f.s.satelliteMode = kOn;
  f.b.bodyCount = 2;
  f.b.majorCount = 1;
  f.b.earthIndex = 1;
  f.b.moonIndex = f.b.bodyCapacity;
  f.b.x[1] = 150;  // the Sun (massless) far away
  f.b.mass[1] = MassFromGm(3.9860043543609598E+05, f.s);
  const Real mu = f.s.G * f.b.mass[1];
  const Real a = 0.007L, inc = kPi / 4;
  const Real v = sqrtl(mu / a);
  const Real h = 0.002L;
  f.s.stepSize = f.s.previousStepSize = h;
  f.b.x[2] = a;  // at the ascending node, on the x axis
  f.b.vy[2] = v * cosl(inc) * h;
  f.b.vz[2] = v * sinl(inc) * h;
  RescaleStepVelocities(f.e, 2);
  auto node = [&] {
    const Real x = f.b.x[2], y = f.b.y[2], z = f.b.z[2];
    const Real vx = f.b.vx[2], vy = f.b.vy[2], vz = f.b.vz[2];
    const Real hx = y * vz - z * vy, hy = z * vx - x * vz;
    return atan2l(hx, -hy);
  };
  const Real node0 = node();
  const Real days = 3;
  for (long i = 0; i < lroundl(days / h); ++i) IntegrateStep(f.e, 6);
  const Real rate = (node() - node0) / days;
  const Real j2r2 = -kSatelliteJ2Factor / 7.5L;
  const Real n = sqrtl(mu / (a * a * a));
  const Real expected = -1.5L * n * j2r2 / (a * a) * cosl(inc);
  EXPECT_NEAR(rate / expected, 1, 0.02) << (double)(rate * kDegPerRad) << " deg/day";
}
