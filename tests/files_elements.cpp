// Orbital elements and state vectors: the three Kepler solvers, the element
// <-> state conversions against two-body laws, the Swiss Ephemeris's own
// osculating elements and ERFA's ecliptic pole, round trips for elliptic,
// parabolic and hyperbolic orbits, and the edge cases of element input.
#include <gtest/gtest.h>

#include <erfa.h>
#include <swephexp.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/math_helpers.h"
#include "files/kepler.h"

using namespace travo;
using namespace travo::files;

namespace {

constexpr Real kAU = 149.597870691L;
const Real kEps = kElementObliquityDeg / kDegPerRad;

KeplerContext Helio() {
  KeplerContext c;
  c.AU = kAU;
  return c;
}

// Equatorial (Gm, km/s) -> ecliptic Gaussian units (AU, AU per 1/k day).
void ToGaussian(const StateVector& s, Real k, Real r[3], Real v[3]) {
  const Real ce = cosl(kEps), se = sinl(kEps), vs = 0.0864L / (k * kAU);
  r[0] = s.x / kAU;
  r[1] = (ce * s.y + se * s.z) / kAU;
  r[2] = (ce * s.z - se * s.y) / kAU;
  v[0] = s.vx * vs;
  v[1] = (ce * s.vy + se * s.vz) * vs;
  v[2] = (ce * s.vz - se * s.vy) * vs;
}

Real Norm(const Real v[3]) { return sqrtl(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Real AngleDiff(Real a, Real b) {
  Real d = fmodl(a - b, 360.0L);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return fabsl(d);
}

}  // namespace

// ---------------------------------------------------------------- solvers

struct EllipticCase {
  double e, M;
};
class EllipticSolver : public ::testing::TestWithParam<EllipticCase> {};

TEST_P(EllipticSolver, SolvesKeplersEquation) {
  const auto [e, M] = GetParam();
  const KeplerSolution s = SolveKeplerElliptic(2.5L, e, M, M);
  EXPECT_FALSE(s.tooMany);
  EXPECT_LT(s.rounds, 1000);
  // Residual of E - e sin E = M, the whole turns included.
  EXPECT_NEAR(static_cast<double>(s.anomaly - e * sinl(s.anomaly) - M), 0.0,
              1e-15 * std::max(1.0, std::fabs(M)));
  // cos of a large E loses the bits of its whole turns: the check scales with M.
  EXPECT_NEAR(static_cast<double>(s.r), static_cast<double>(2.5L * (1 - e * cosl(s.anomaly))),
              1e-15 * std::max(1.0, std::fabs(M)));
}

INSTANTIATE_TEST_SUITE_P(
    NearZeroNearOneLargeM, EllipticSolver,
    ::testing::Values(EllipticCase{0, 1.2}, EllipticCase{1e-12, -2.9}, EllipticCase{0.2, 3.14},
                      EllipticCase{0.7, 0.001}, EllipticCase{0.99, 0.01},
                      EllipticCase{0.99999998, 1e-6}, EllipticCase{0.99999998, 2.0},
                      EllipticCase{0.5, 1000.3}, EllipticCase{0.95, -54321.7},
                      EllipticCase{0.3, 1e7 + 0.25}));

TEST(KeplerSolvers, HyperbolicFromAFarStart) {
  for (double e : {1.00000002, 1.3, 12.0}) {
    for (double M : {0.001, 2.5, -40.0}) {
      const KeplerSolution s = SolveKeplerHyperbolic(-1.7L, e, M, M);
      ASSERT_FALSE(s.tooMany) << e << " " << M;
      EXPECT_NEAR(static_cast<double>(e * sinhl(s.anomaly) - s.anomaly - M), 0.0,
                  1e-14 * std::max(1.0, std::fabs(M)));
      EXPECT_NEAR(static_cast<double>(s.r), static_cast<double>(1.7L * (e * coshl(s.anomaly) - 1)),
                  1e-12);
    }
  }
  // F = M far out overflows sinh: reported, not returned as a number.
  EXPECT_TRUE(SolveKeplerHyperbolic(-1, 2, 1e6L, 1e6L).tooMany);
  // Far out: a start near asinh(M/e) converges where F = M would overflow sinh.
  const KeplerSolution far = SolveKeplerHyperbolic(-1, 2, 1e6L, asinhl(1e6L / 2));
  EXPECT_FALSE(far.tooMany);
  EXPECT_NEAR(static_cast<double>((2 * sinhl(far.anomaly) - far.anomaly) / 1e6L), 1.0, 1e-15);
}

TEST(KeplerSolvers, BarkerCubic) {
  for (double q : {0.05, 1.0, 30.0}) {
    for (double M : {1e-6, 0.7, -12.0, 1e6}) {
      const KeplerSolution s = SolveBarker(q, M, M);
      ASSERT_FALSE(s.tooMany);
      const Real D = s.anomaly;
      EXPECT_NEAR(static_cast<double>((q * D + D * D * D / 6 - M) / std::max(1.0, std::fabs(M))), 0,
                  1e-15);
      EXPECT_NEAR(static_cast<double>(s.r - (q + D * D / 2)), 0, 1e-15);
    }
  }
}

TEST(KeplerSolvers, IterationLimitIsReported) {
  // A mean anomaly that can never converge uses every round.
  const KeplerSolution s = SolveKeplerElliptic(1, 0.5, NAN, 0);
  EXPECT_EQ(s.rounds, kIterationLimit);
  EXPECT_TRUE(s.tooMany);

  KeplerContext ctx = Helio();
  OrbitalElements el;
  el.e = 0.5;
  el.a = 1;
  el.meanAnomaly = NAN;
  ElementsToState(el, ctx);
  EXPECT_TRUE(ctx.tooManyIterations);
}

// ------------------------------------------------------- two-body cases

TEST(ElementsToState, CircularOrbitAtOneAU) {
  KeplerContext ctx = Helio();
  OrbitalElements el;
  el.e = 0;
  el.a = 1;
  el.argPerihelion = 77;  // ignored for e = 0
  el.meanAnomaly = 90;
  const StateVector s = ElementsToState(el, ctx);
  EXPECT_EQ(el.argPerihelion, 0);
  // 90 degrees along the ecliptic: (0, cos eps, sin eps) AU; velocity -x at k AU per day.
  EXPECT_NEAR(static_cast<double>(s.x), 0, 1e-13);
  EXPECT_NEAR(static_cast<double>(s.y), static_cast<double>(kAU * cosl(kEps)), 1e-12);
  EXPECT_NEAR(static_cast<double>(s.z), static_cast<double>(kAU * sinl(kEps)), 1e-12);
  // The Earth's mean orbital speed: 29.7847 km/s.
  EXPECT_NEAR(static_cast<double>(s.vx), -29.78469, 1e-4);
  EXPECT_NEAR(static_cast<double>(s.vx), static_cast<double>(-kGaussK * kAU / 0.0864L), 1e-12);
  EXPECT_NEAR(static_cast<double>(s.vy), 0, 1e-13);
}

TEST(ElementsToState, PerihelionFromTimeOfPassage) {
  KeplerContext ctx = Helio();
  OrbitalElements el;
  el.e = 0.5;
  el.a = 2;
  el.epoch = 2451545;
  el.tp = 2451545;  // M0 = 0: M from Tp, here 0
  const StateVector s = ElementsToState(el, ctx);
  EXPECT_DOUBLE_EQ(static_cast<double>(el.q), 1.0);
  EXPECT_NEAR(static_cast<double>(s.x), static_cast<double>(kAU), 1e-12);
  // Speed at perihelion sqrt(mu (1 + e) / q) in Gaussian units.
  const Real vp = sqrtl(1.5L) * kGaussK * kAU / 0.0864L;
  EXPECT_NEAR(static_cast<double>(sqrtl(s.vx * s.vx + s.vy * s.vy + s.vz * s.vz)),
              static_cast<double>(vp), 1e-11);
}

TEST(ElementsToState, VisVivaAndAngularMomentumOnEveryBranch) {
  struct Case {
    double e, a, q, M0, m;
  } cases[] = {{0.2, 2.7, 0, 40, 0},       {0.93, 17.8, 0, 359, 1e-3},
               {1.0, 0, 0.6, 25, 0},       {1.0, 0, 2.0, -80, 1e-4},
               {1.8, -3.0, 0, 120, 0},     {1.00001, -5000, 0, 0.5, 0}};
  for (const Case& c : cases) {
    KeplerContext ctx = Helio();
    OrbitalElements el;
    el.e = c.e, el.a = c.a, el.q = c.q, el.meanAnomaly = c.M0, el.m = c.m;
    el.i = 33.3, el.node = 123.4, el.argPerihelion = 210.1;
    const StateVector s = ElementsToState(el, ctx);
    Real r[3], v[3];
    ToGaussian(s, kGaussK, r, v);
    const Real mu = 1 + c.m, rr = Norm(r), v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const Real inva = c.e == 1 ? 0 : 1 / el.a;
    EXPECT_NEAR(static_cast<double>(v2 / (mu * (2 / rr - inva))), 1.0, 1e-15) << c.e;
    const Real h[3] = {r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2],
                       r[0] * v[1] - r[1] * v[0]};
    // |h|^2 = mu q (1 + e)
    EXPECT_NEAR(static_cast<double>((h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) /
                                    (mu * el.q * (1 + el.e))),
                1.0, 1e-14)
        << c.e;
    EXPECT_NEAR(static_cast<double>(acosl(h[2] / Norm(h)) * kDegPerRad), 33.3, 1e-12);
  }
}

TEST(ElementsToState, ParabolaAtAKnownTimeFromPerihelion) {
  // D = 1 with q = 1: M = q D + D^3 / 6 = 7/6, r = 1.5 AU, speed^2 = 2 / r.
  KeplerContext ctx = Helio();
  OrbitalElements el;
  el.e = 1 + 5e-9L;  // inside the parabolic band
  el.q = 1;
  el.tp = 2450000;
  el.epoch = 2450000 + (7.0L / 6) / kGaussK;
  const StateVector s = ElementsToState(el, ctx);
  EXPECT_EQ(el.e, 1);
  EXPECT_EQ(el.a, 0);  // a stays "not given"
  Real r[3], v[3];
  ToGaussian(s, kGaussK, r, v);
  EXPECT_NEAR(static_cast<double>(Norm(r)), 1.5, 1e-15);
  // The epoch's last bit (2.6e-13 days at JD 2.45e6) limits these to a few 1e-15.
  EXPECT_NEAR(static_cast<double>(r[0]), 0.5, 5e-15);           // q - D^2/2
  EXPECT_NEAR(static_cast<double>(r[1]), std::sqrt(2.0), 5e-15);  // D sqrt(2q)
  EXPECT_NEAR(static_cast<double>(v[0] * v[0] + v[1] * v[1]), 2 / 1.5, 1e-15);
}

// ------------------------------------------------------------ round trips

struct TripCase {
  const char* label;
  double e, i, w, node, a, M0, m;
};
class RoundTrip : public ::testing::TestWithParam<TripCase> {};

TEST_P(RoundTrip, StateToElementsUndoesElementsToState) {
  const TripCase c = GetParam();
  KeplerContext ctx = Helio();
  OrbitalElements el;
  el.e = c.e, el.i = c.i, el.argPerihelion = c.w, el.node = c.node, el.a = c.a;
  el.meanAnomaly = c.M0, el.m = c.m;
  if (c.e == 1) el.q = c.a, el.a = 0;
  const StateVector s = ElementsToState(el, ctx);
  const OsculatingElements o = StateToElements(ElementPlane::kEclipticJ2000, c.m, s, ctx);
  EXPECT_NEAR(static_cast<double>(o.e), static_cast<double>(el.e), 1e-12);
  EXPECT_NEAR(static_cast<double>(o.i), c.i, 1e-12);
  EXPECT_LT(static_cast<double>(AngleDiff(o.node, el.node)), 1e-12);
  EXPECT_LT(static_cast<double>(AngleDiff(o.argPerihelion, el.argPerihelion)), 1e-12);
  EXPECT_LT(static_cast<double>(AngleDiff(o.meanAnomaly, c.M0)), 1e-12);
  EXPECT_NEAR(static_cast<double>(o.q / el.q), 1.0, 1e-12);
  if (el.e != 1) {
    EXPECT_NEAR(static_cast<double>(o.a / el.a), 1.0, 1e-12);
  }
  // The perihelion time the files carry gives the same state when M0 is 0
  // (massless bodies: the mean motion from a alone is the same then).
  if (c.m == 0) {
    OrbitalElements viaTp = el;
    viaTp.meanAnomaly = 0;
    viaTp.epoch = 2460000.5L;
    viaTp.tp = viaTp.epoch + o.tpOffset;
    const StateVector t = ElementsToState(viaTp, ctx);
    const Real scale = sqrtl(s.x * s.x + s.y * s.y + s.z * s.z);
    EXPECT_LT(static_cast<double>(fabsl(t.x - s.x) / scale), 1e-10);
    EXPECT_LT(static_cast<double>(fabsl(t.z - s.z) / scale), 1e-10);
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllBranches, RoundTrip,
    ::testing::Values(TripCase{"Main belt", 0.0786, 10.59, 73.5, 80.3, 2.7666, 334.3, 0},
                      TripCase{"Massive planet", 0.0484, 1.30, 273.9, 100.5, 5.2026, 20.0, 9.5e-4},
                      TripCase{"Retrograde", 0.967, 162.26, 111.33, 58.42, 17.83, 38.4, 0},
                      TripCase{"Nearly parabolic ellipse", 0.99999998, 45, 10, 20, 5e7, 30, 0},
                      TripCase{"Prograde in the plane", 0.3, 0, 250, 0, 1.9, 200, 0},
                      TripCase{"Retrograde in the plane", 0.3, 180, 250, 0, 1.9, 200, 0},
                      TripCase{"Parabola", 1.0, 72.0, 300.0, 15.0, 0.59, 3.0, 0},
                      TripCase{"Parabola with mass", 1.0, 12.0, 30.0, 150.0, 1.3, -20.0, 2e-3},
                      TripCase{"Hyperbola", 1.2, 120.0, 5.0, 300.0, -4.0, 17.0, 0},
                      TripCase{"Nearly parabolic hyperbola", 1.00000002, 3, 4, 5, -3e7, 0.1, 0},
                      TripCase{"Strong hyperbola", 3.5, 33.0, 111.0, 222.0, -0.9, -250.0, 0}),
    [](const auto& info) {
      std::string n = info.param.label;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(RoundTrip, CircularOrbitMeasuresTheAnomalyFromTheNode) {
  KeplerContext ctx = Helio();
  OrbitalElements el;
  el.e = 0, el.a = 1.3, el.i = 20, el.node = 40, el.meanAnomaly = 250;
  const StateVector s = ElementsToState(el, ctx);
  const OsculatingElements o = StateToElements(ElementPlane::kEclipticJ2000, 0, s, ctx);
  EXPECT_EQ(o.e, 0);
  EXPECT_EQ(o.argPerihelion, 0);
  EXPECT_NEAR(static_cast<double>(o.meanAnomaly), 250, 1e-11);
  EXPECT_NEAR(static_cast<double>(o.node), 40, 1e-11);
}

TEST(RoundTrip, EquatorPlaneAndEclipticOfDate) {
  KeplerContext ctx = Helio();
  OrbitalElements el;
  el.e = 0.1, el.a = 1.5, el.i = 5, el.node = 10, el.argPerihelion = 20, el.meanAnomaly = 30;
  const StateVector s = ElementsToState(el, ctx);
  // The equator plane: the inclination grows by about the obliquity.
  const OsculatingElements eq = StateToElements(ElementPlane::kEquator, 0, s, ctx);
  EXPECT_GT(eq.i, 20);
  // The ecliptic of date with the elements' own obliquity is the J2000 ecliptic.
  const OsculatingElements od =
      StateToElements(ElementPlane::kEclipticOfDate, 0, s, ctx, cosl(kEps), sinl(kEps));
  EXPECT_NEAR(static_cast<double>(od.i), 5, 1e-12);
  EXPECT_NEAR(static_cast<double>(od.meanAnomaly), 30, 1e-12);
}

// -------------------------------------------------------------- oracles

TEST(StateToElements, AgreesWithTheSwissEphemerisOsculatingElements) {
  swe_set_ephe_path(const_cast<char*>("/usr/share/libswe/ephe"));
  const double jd = 2459800.5;
  struct Planet {
    int ipl;
    double massRatio;  // planet / Sun (with satellites)
  } planets[] = {{SE_MARS, 1 / 3098703.59}, {SE_JUPITER, 1 / 1047.348644}};
  for (const Planet& p : planets) {
    double xx[6];
    char serr[256];
    const int32 flags = SEFLG_SWIEPH | SEFLG_HELCTR | SEFLG_XYZ | SEFLG_EQUATORIAL | SEFLG_J2000 |
                        SEFLG_NONUT | SEFLG_TRUEPOS | SEFLG_NOABERR | SEFLG_NOGDEFL |
                        SEFLG_ICRS | SEFLG_SPEED;
    const int32 ret = swe_calc(jd, p.ipl, flags, xx, serr);
    ASSERT_TRUE(ret >= 0 && (ret & SEFLG_SWIEPH)) << serr;
    StateVector s;
    s.x = xx[0] * kAU, s.y = xx[1] * kAU, s.z = xx[2] * kAU;
    s.vx = xx[3] * kAU / 0.0864L, s.vy = xx[4] * kAU / 0.0864L, s.vz = xx[5] * kAU / 0.0864L;
    KeplerContext ctx = Helio();
    const OsculatingElements o = StateToElements(ElementPlane::kEclipticJ2000, p.massRatio, s, ctx);
    double el[50];
    ASSERT_GE(swe_get_orbital_elements(jd, p.ipl, SEFLG_SWIEPH | SEFLG_HELCTR | SEFLG_J2000, el,
                                       serr),
              0)
        << serr;
    // a, e, i, node, argument of perihelion, mean anomaly. The two ecliptics
    // differ by 0.04" in obliquity.
    EXPECT_NEAR(static_cast<double>(o.a), el[0], 2e-6 * el[0]) << p.ipl;
    EXPECT_NEAR(static_cast<double>(o.e), el[1], 2e-6) << p.ipl;
    EXPECT_NEAR(static_cast<double>(o.i), el[2], 2e-5) << p.ipl;
    EXPECT_LT(static_cast<double>(AngleDiff(o.node, el[3])), 2e-3) << p.ipl;
    EXPECT_LT(static_cast<double>(AngleDiff(o.argPerihelion, el[4])), 2e-3) << p.ipl;
    EXPECT_LT(static_cast<double>(AngleDiff(o.meanAnomaly, el[6])), 2e-3) << p.ipl;
  }
}

TEST(ElementsToState, ElementsOfDateHaveTheirPoleAtTheEclipticPoleOfDate) {
  // An orbit in the ecliptic of date: its angular momentum, rotated to J2000,
  // points at ERFA's long-term ecliptic pole of that date.
  for (double year : {1000.0, 1900.0, 2500.0}) {
    KeplerContext ctx = Helio();
    OrbitalElements el;
    el.e = 0.2, el.a = 3, el.i = 0, el.meanAnomaly = 50;
    el.ofDate = true;
    el.equinoxEpoch = (year - 2000) * 365.25;
    const StateVector s = ElementsToState(el, ctx);
    const Real r[3] = {s.x, s.y, s.z}, v[3] = {s.vx, s.vy, s.vz};
    Real h[3] = {r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2], r[0] * v[1] - r[1] * v[0]};
    const Real hl = Norm(h);
    double pole[3];
    eraLtpecl(year, pole);
    const double dot = static_cast<double>((h[0] * pole[0] + h[1] * pole[1] + h[2] * pole[2]) / hl);
    // Within 0.2": the J2000 obliquities of the two models differ by 0.04".
    EXPECT_LT(std::acos(std::min(1.0, dot)) * 206264.806, 0.2) << year;

    // A body at the equinox of date (circular, M = 0 in the ecliptic of date)
    // lies along ERFA's mean equinox of that date: the first row of the
    // long-term precession matrix.
    OrbitalElements eq;
    eq.e = 0, eq.a = 1, eq.i = 0, eq.meanAnomaly = 1e-30L;
    eq.ofDate = true;
    eq.equinoxEpoch = el.equinoxEpoch;
    const StateVector q = ElementsToState(eq, ctx);
    double rp[3][3];
    eraLtp(year, rp);
    const double qd = static_cast<double>(
        (q.x * rp[0][0] + q.y * rp[0][1] + q.z * rp[0][2]) / sqrtl(q.x * q.x + q.y * q.y + q.z * q.z));
    EXPECT_LT(std::acos(std::min(1.0, qd)) * 206264.806, 0.5) << year;
  }
}

// ------------------------------------------------------------ edge cases

TEST(ElementsToState, CompletesTheMissingElements) {
  KeplerContext ctx = Helio();
  OrbitalElements fromQ;
  fromQ.e = 0.6, fromQ.q = 0.8, fromQ.meanAnomaly = 10;
  ElementsToState(fromQ, ctx);
  EXPECT_DOUBLE_EQ(static_cast<double>(fromQ.a), 2.0);

  // M0 = 0: the anomaly comes from Tp with n = k / a^1.5 (no mass term).
  OrbitalElements viaTp;
  viaTp.e = 0.3, viaTp.a = 2, viaTp.i = 7, viaTp.node = 8, viaTp.argPerihelion = 9;
  viaTp.epoch = 2460000.5, viaTp.tp = 2459900.5, viaTp.m = 1e-3;
  const StateVector a = ElementsToState(viaTp, ctx);
  OrbitalElements viaM = viaTp;
  viaM.meanAnomaly = 100 * kGaussK / powl(2, 1.5L) * kDegPerRad;
  const StateVector b = ElementsToState(viaM, ctx);
  EXPECT_NEAR(static_cast<double>(a.x), static_cast<double>(b.x), 1e-11);
  EXPECT_NEAR(static_cast<double>(a.vz), static_cast<double>(b.vz), 1e-13);
}

TEST(ElementsToState, PositiveSemiMajorAxisOfAHyperbolaMeansTheSameOrbit) {
  KeplerContext ctx = Helio();
  OrbitalElements pos, neg;
  pos.e = neg.e = 1.5;
  pos.a = 2, neg.a = -2;
  pos.meanAnomaly = neg.meanAnomaly = 5;
  const StateVector a = ElementsToState(pos, ctx), b = ElementsToState(neg, ctx);
  EXPECT_TRUE(std::isfinite(static_cast<double>(a.vx)));
  EXPECT_EQ(pos.a, -2);
  EXPECT_DOUBLE_EQ(static_cast<double>(pos.q), 1.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(a.y), static_cast<double>(b.y));
}

TEST(StateToElements, TinyInclinationIsReportedAsZero) {
  KeplerContext ctx = Helio();
  OrbitalElements el;
  el.e = 0.4, el.a = 1.2, el.i = 5e-9, el.node = 77, el.argPerihelion = 30, el.meanAnomaly = 15;
  const StateVector s = ElementsToState(el, ctx);
  const OsculatingElements o = StateToElements(ElementPlane::kEclipticJ2000, 0, s, ctx);
  EXPECT_EQ(o.i, 0);
  EXPECT_EQ(o.node, 0);
  // The perihelion is then measured from the x axis: longitude 77 + 30.
  EXPECT_NEAR(static_cast<double>(o.argPerihelion), 107, 1e-6);
}

TEST(CentralConstants, FullStateAndGeocentric) {
  EXPECT_EQ(FullStateConstant(kSolarMass), kGaussK);
  EXPECT_NEAR(static_cast<double>(FullStateConstant(kSolarMass * 1.0001L) / kGaussK),
              std::sqrt(1.0001), 1e-15);
  EXPECT_NEAR(static_cast<double>(GeocentricConstant()), 0.001733057908 * 0.01720209895, 1e-20);
  // sqrt(Earth / Sun) with the DE430 GM ratio 332946.0487.
  EXPECT_NEAR(static_cast<double>(kEarthFactor), 1 / std::sqrt(332946.0487), 1e-9);
}

TEST(ElementsToState, JunoFromItsJplElementsMatchesTheSwissEphemeris) {
  // JPL SBDB osculating elements of (3) Juno at JD 2459800.5 (as kstars-data
  // ships them), against the Swiss Ephemeris asteroid file for the same date.
  KeplerContext ctx = Helio();
  OrbitalElements el;
  el.e = 0.256775023053242L, el.a = 2.670422183695509L, el.i = 12.992225866813L;
  el.node = 169.8459410858143L, el.argPerihelion = 247.8039388757044L;
  el.meanAnomaly = 306.6224068399492L, el.epoch = 2459800.5L;
  const StateVector s = ElementsToState(el, ctx);
  swe_set_ephe_path(const_cast<char*>("/usr/share/libswe/ephe"));
  double xx[6];
  char serr[256];
  const int32 flags = SEFLG_SWIEPH | SEFLG_HELCTR | SEFLG_XYZ | SEFLG_EQUATORIAL | SEFLG_J2000 |
                      SEFLG_NONUT | SEFLG_TRUEPOS | SEFLG_NOABERR | SEFLG_NOGDEFL | SEFLG_ICRS |
                      SEFLG_SPEED;
  const int32 ret = swe_calc(2459800.5, SE_JUNO, flags, xx, serr);
  ASSERT_TRUE(ret >= 0 && (ret & SEFLG_SWIEPH)) << serr;
  const double dx = static_cast<double>(s.x) - xx[0] * 149.597870691;
  const double dy = static_cast<double>(s.y) - xx[1] * 149.597870691;
  const double dz = static_cast<double>(s.z) - xx[2] * 149.597870691;
  // Within 1000 km at 2.2 AU (the two sources' orbit solutions differ).
  EXPECT_LT(std::sqrt(dx * dx + dy * dy + dz * dz), 1e-3);
  const double kms = 149.597870691 / 0.0864;
  EXPECT_NEAR(static_cast<double>(s.vx), xx[3] * kms, 1e-3);
  EXPECT_NEAR(static_cast<double>(s.vy), xx[4] * kms, 1e-3);
  EXPECT_NEAR(static_cast<double>(s.vz), xx[5] * kms, 1e-3);
}
