// The time-dependent force-model coefficients refreshed with the epoch frame:
// the per-body correction of the Sun's attraction with its fade zones, the
// Moon and satellites carrying the Earth's value, and the tidal and figure
// polynomials.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/force_coefficients.h"
#include "frame/epoch_frame.h"

using namespace travo;
using namespace travo::frame;
using travo::engine::RefreshEpochFrame;
using travo::engine::ForceCoefficients;

namespace {

// Times in these tests are in millennia, while RefreshEpochFrame takes days: 0.0123 becomes
// 4492.575.
constexpr double kDaysPerMillennium = 365250;
constexpr int kLastBody = 20;
// With kLastBody at 20, bodies 14 to 20 are minor ones, so both the major and the minor rules are
// exercised.
constexpr int kMajorCount = 13, kEarth = 3, kMoon = 10;

// The solar-term polynomial of the DE406 sets, bodies 1..9 (c1..c5).
const double kDe406[10][5] = {
    {0, 0, 0, 0, 0},
    {9.0305E-11, 5.459E-12, 3.547E-12, 8.974E-13, 7.794E-14},
    {8.7985E-11, 7.868E-12, 2.364E-12, 8.750E-13, 1.445E-13},
    {9.8295E-11, 2.134E-11, 1.039E-11, 1.774E-12, 7.364E-14},
    {4.54315E-10, -5.980E-11, -3.330E-10, -1.368E-10, -1.531E-11},
    {1.91415E-10, -1.063E-11, 2.240E-11, 1.056E-11, 1.141E-12},
    {9.6345E-11, 0, 0, 0, 0},
    {9.0415E-11, 0, 0, 0, 0},
    {9.3105E-11, 0, 0, 0, 0},
    {9.8125E-11, 0, 0, 0, 0},
};

// Holds the state that RefreshEpochFrame reads and writes. A test calls Update for one epoch, then
// compares Value, the refreshed correction, with Base, the input it was built from.
struct Fixture {
  BodySet bodies;
  ForceCoefficients force;
  PrecessionTable table;
  EpochFrame frame;
  Fixture() {
    // The satellite test reads up to slot 512, far past kLastBody, so the arrays must be much
    // longer than the body count.
    bodies.Allocate(600);
    bodies.majorCount = kMajorCount;
    bodies.earthIndex = kEarth;
    bodies.moonIndex = kMoon;
    bodies.bodyCount = kLastBody;
    for (size_t i = 0; i < bodies.solarTermCorrectionBase.size(); ++i) {
      // A different base in each slot reveals a value taken from the wrong body: the Earth has
      // 3e-9 and the Moon's own slot 1e-8.
      bodies.solarTermCorrectionBase[i] = 1e-9 * double(i);
      // The -1 also marks slots the refresh must not touch, as no expected correction comes near
      // it.
      bodies.solarTermCorrection[i] = -1;  // must be overwritten
    }
    // Ten rows let the body number serve as the index; row 0 stays zero.
    force.solarTermPolynomial.assign(10, {});
    for (int i = 1; i <= 9; ++i)
      std::copy(std::begin(kDe406[i]), std::end(kDe406[i]), force.solarTermPolynomial[i].begin());
    // DE406 tidal and figure polynomials.
    const double tidal[5] = {5.1355317e-15, -4.201e-18, -7.366e-20, 7.4116e-20, 0};
    std::copy(std::begin(tidal), std::end(tidal), force.tidalPolynomial);
    const double earth[3] = {-3.3031897e-07, -2.7996e-11, 1.2749e-12};
    const double moon[3] = {-6.42148e-09, 1.5591e-11, -8.077e-13};
    std::copy(std::begin(earth), std::end(earth), force.earthFigurePolynomial);
    std::copy(std::begin(moon), std::end(moon), force.moonFigurePolynomial);
    InitEpochFrame(frame);
  }
  // t is in millennia. A solarMassLoss of -1 is the default case, in which the linear mass-loss
  // term stays in the correction.
  void Update(double t, int kind, int solarMassLoss = -1, Flag satellite = kOff) {
    RefreshEpochFrame(t * kDaysPerMillennium, NutationModel::kSingleTerm, kind, kLastBody, table,
                     frame, force, bodies,
                     SolarMassLossOf(solarMassLoss), satellite);
  }
  double Value(int i) const { return bodies.solarTermCorrection[i]; }
  double Base(int i) const { return bodies.solarTermCorrectionBase[i]; }
};

// The secular term of a DE406 major body at tc (before any fade).
double De406Term(int i, double tc) {
  // Major bodies 11 to 13 have no row in the table and fall back to the linear rate.
  const double* c = i <= 9 ? kDe406[i] : nullptr;
  if (!c) return 9.13125e-11 * tc;
  return c[0] * tc + c[1] * tc * tc + c[2] * std::pow(tc, 3) + c[3] * std::pow(tc, 4) +
         c[4] * std::pow(tc, 5);
}

// Expected value for body i at millennium t, following the fade rules.
double Expected(int i, double t, int kind, int solarMassLoss, const Fixture& f) {
  // Swapping the index before the base is read gives the Moon the Earth's base as well as its
  // secular term.
  if (i == kMoon) i = kEarth;
  const double base = f.Base(i);
  // Both ends are inclusive, so at exactly -6 or 2 the base comes back with no arithmetic applied.
  if (t <= -6 || t >= 2) return base;
  // In a fade zone the polynomial is held at its edge and only the fade varies: t = 1.5 gives tc =
  // 1 and fade = 0.5.
  const double tc = std::clamp(t, -5.0, 1.0);
  double add = 0;
  // The Sun, index 0, matches neither branch and keeps its base.
  if (i >= 1 && i <= kMajorCount) {
    add = kind <= 2 ? 9.13125e-11 * tc : De406Term(i, tc);
    // For kind 1 or 2 this cancels the linear term just added, leaving zero; for kind 3 the
    // polynomial minus the linear rate remains.
    if (solarMassLoss != -1) add -= 9.13125e-11 * tc;
  } else if (i > kMajorCount && solarMassLoss == -1) {
    add = 9.13125e-11 * tc;
  }
  double fade = 1;
  if (t > 1) fade = 1 - (t - 1);
  // At t = -5.9 this gives 1 - (5.9 - 5) = 0.1.
  if (t < -5) fade = 1 - (-t - 5);
  return base + add * fade;
}

TEST(ForceTerms, SolarTermCorrectionAcrossTheFadeZones) {
  struct Case {
    double t;
    int kind, massLoss;
  } cases[] = {
      {0.5, 3, -1},  {-2.0, 3, -1}, {0.5, 3, 0},   {0.5, 1, -1},  {0.5, 1, 1},
      {1.0, 3, -1},  {1.5, 3, -1},  {1.9, 1, -1},  {2.0, 3, -1},  {3.0, 3, -1},
      {-5.0, 3, -1}, {-5.5, 3, -1}, {-5.9, 3, 0},  {-6.0, 3, -1}, {-7.0, 1, -1},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.Update(c.t, c.kind, c.massLoss);
    for (int i = 0; i <= kLastBody; ++i) {
      const double e = Expected(i, c.t, c.kind, c.massLoss, f);
      // The absolute part of the tolerance is needed for the Sun, whose expected value is zero.
      EXPECT_NEAR(f.Value(i), e, 1e-24 + 1e-14 * std::fabs(e))
          << "t " << c.t << " kind " << c.kind << " mass loss " << c.massLoss << " body " << i;
    }
    // Slots past the last body are left alone.
    EXPECT_EQ(f.Value(kLastBody + 1), -1) << c.t;
  }
}

TEST(ForceTerms, FadeIsContinuousAndEndsAtTheBase) {
  // Jupiter (body 5), DE406: the correction joins at t = 1 and t = -5 and is
  // gone at t = 2 and t = -6.
  auto value = [](double t) {
    Fixture f;
    f.Update(t, 3);
    // Subtracting the base isolates the correction, which is what fades.
    return f.Value(5) - f.Base(5);
  };
  // Within 1e-9 of the joint the correction drifts by less than 1e-18, so a larger difference
  // means a jump.
  EXPECT_NEAR(value(1.0 - 1e-9), value(1.0 + 1e-9), 1e-18);
  EXPECT_NEAR(value(-5.0 + 1e-9), value(-5.0 - 1e-9), 1e-18);
  EXPECT_NEAR(value(1.5), 0.5 * value(1.0), 1e-20);
  EXPECT_NEAR(value(-5.75), 0.25 * value(-5.0), 1e-20);
  EXPECT_NEAR(value(2.0 - 1e-9), 0, 1e-18);
  EXPECT_EQ(value(2.0), 0);
  EXPECT_EQ(value(-6.0), 0);
  // Without this, a correction that was zero throughout would pass the checks above.
  EXPECT_NE(value(1.0), 0);
}

TEST(ForceTerms, MoonAndSatellitesCarryTheEarthsValue) {
  Fixture f;
  f.Update(0.3, 3, -1, kOn);
  EXPECT_EQ(f.Value(kMoon), f.Value(kEarth));
  // Satellite mode fills slots through 511 even though the last body is 20; slot 512 must keep its
  // marker.
  for (int i = kMajorCount + 1; i <= 511; ++i) ASSERT_EQ(f.Value(i), f.Value(kEarth)) << i;
  EXPECT_EQ(f.Value(512), -1);
  // Outside the secular span the Moon still carries the Earth's (base) value.
  Fixture g;
  g.Update(5.0, 3);
  EXPECT_EQ(g.Value(kMoon), g.Base(kEarth));
  EXPECT_EQ(g.Value(kEarth), g.Base(kEarth));
}

TEST(ForceTerms, AShortBodySetIsNotOverrun) {
  Fixture f;
  // Both kLastBody and the satellite range now exceed the arrays, so the refresh has to stop at
  // their size.
  f.bodies.Allocate(8);  // 10 slots
  f.bodies.majorCount = 5;
  // The Moon's usual index, 10, would lie just past the last slot, 9.
  f.bodies.moonIndex = 4;
  RefreshEpochFrame(0.5 * kDaysPerMillennium, NutationModel::kSingleTerm, 3, kLastBody, f.table,
                   f.frame, f.force,
                   f.bodies, SolarMassLoss::kDefault, kOn);
  EXPECT_EQ(f.bodies.solarTermCorrection.size(), 10u);
  EXPECT_EQ(f.bodies.solarTermCorrection[9], f.bodies.solarTermCorrection[kEarth]);
}

TEST(ForceTerms, TidalAndFigureFactors) {
  struct Case {
    // tc is the clamped time written out by hand. These factors hold their edge value outside the
    // span instead of fading: t = 4 gives the result for tc = 1.
    double t, tc, s;
  } cases[] = {{0.0, 0.0, 0.0}, {0.5, 0.5, 0.0}, {-3.2, -3.2, 0.1}, {4.0, 1.0, -0.05},
               {-9.0, -5.0, 0.0}};
  for (const auto& c : cases) {
    Fixture f;
    f.force.tidalScale = c.s;
    f.Update(c.t, 3);
    const double tc = c.tc;
    // The scale is a relative change, so s = 0.1 multiplies the polynomial by 1.1. The fifth
    // coefficient is zero and is left out here.
    const double tidal = (1 + c.s) * (5.1355317e-15 - 4.201e-18 * tc - 7.366e-20 * tc * tc +
                                      7.4116e-20 * tc * tc * tc);
    EXPECT_NEAR(f.force.tidalFactor, tidal, 1e-28) << c.t;
    // The three figure coefficients go with powers 0, 2 and 4 of tc, so the sign of tc has no
    // effect.
    EXPECT_NEAR(f.force.earthFigureFactor,
                -3.3031897e-07 - 2.7996e-11 * tc * tc + 1.2749e-12 * std::pow(tc, 4), 1e-22)
        << c.t;
    EXPECT_NEAR(f.force.moonFigureFactor,
                -6.42148e-09 + 1.5591e-11 * tc * tc - 8.077e-13 * std::pow(tc, 4), 1e-23)
        << c.t;
  }
}

TEST(ForceTerms, RefreshAlsoSetsTheIntegrationFrame) {
  // The integration-frame call (simple nutation) gives the same rotation as the
  // rotation-only refresh.
  Fixture f;
  f.Update(0.0123, 3);
  EpochFrame g;
  InitEpochFrame(g);
  UpdateEpochRotation(0.0123 * kDaysPerMillennium, NutationModel::kSingleTerm, f.table, g);
  // Exact equality is intended: both paths must produce the same bits from the same epoch and
  // table.
  EXPECT_EQ(f.frame.cosTheta, g.cosTheta);
  EXPECT_EQ(f.frame.sinEps, g.sinEps);
  EXPECT_EQ(f.frame.nutation, travo::frame::NutationModel::kSingleTerm);
  EXPECT_DOUBLE_EQ(f.frame.epoch, 0.0123 * kDaysPerMillennium);
}

}  // namespace
