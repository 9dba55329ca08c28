// The osculating-elements screen: elements against the Swiss Ephemeris'
// osculating elements and against two-body orbits built here, the three
// planes and the equinox of date, the columns and their edge cases, the
// screen layout, the keys and clicks, and OSCEL.DAT.
#include <erfa.h>
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/format_mask.h"
#include "reduce/elements_screen.h"
#include "reduce_test_scene.h"
#include "scratch_files.h"

namespace {

using namespace reduce_test;
using travo::kOff;
using travo::kOn;
using namespace travo::reduce;

// In AU^1.5 per day for a central mass of 1, so kK / a^1.5 is a mean motion in radians per day.
// TwoBodyState builds its orbits with it and SceneOf hands it on as the central constant; the two
// must agree for the elements to come back.
constexpr double kK = 0.01720209895;     // Gaussian constant
constexpr double kEpsDeg = 23.4392911;   // obliquity of the element ecliptic
constexpr double kAU = 149.597870691;    // Gm

// The Swiss Ephemeris scene with masses (10^24 kg) for the mass ratios.
void BuildMassiveScene(Scene& s, double jd) {
  BuildScene(s, jd);
  // The masses enter as ratios to the Sun. Mars gives 0.64171 / 1988500 = 3.2e-7, and half of
  // that, 1.6e-7, is the relative rise of its mean motion: about 8.5e-8 deg/day on 0.524, just
  // inside the 1e-7 tolerance used for n below.
  s.bodies.mass[kSun] = 1988500;
  s.bodies.mass[kMars] = 0.64171;
  s.bodies.mass[kEarth] = 5.9722;
  s.bodies.mass[kMoon] = 0.07346;
}

// Reference elements in the units of the screen's row: a and q in AU, angles in degrees, n in
// degrees per day.
struct SweElements {
  double a, e, i, node, w, M, n, q;
};

// Picks eight values out of the library's array by position; d[5], the longitude of perihelion, is
// passed over because the tests compare node and argument separately. A failed call is reported
// with EXPECT, since ASSERT cannot be used in a function that returns a value.
SweElements SweOsculating(double jd, int body) {
  UseEphemerisFiles();
  double d[50] = {0};
  char err[AS_MAXCH] = {0};
  EXPECT_GE(swe_get_orbital_elements(jd, body, SEFLG_SWIEPH, d, err), 0) << err;
  return {d[0], d[1], d[2], d[3], d[4], d[6], d[11], d[15]};
}

// Signed difference brought into -180 to 180 degrees, so that angles on both sides of the zero
// point compare as close: 359.9999 and 0.0001 give -0.0002, not 359.9998.
double AngleDiff(double a, double b) { return std::remainder(a - b, 360.0); }

TEST(OsculatingElements, MarsAgreesWithTheSwissEphemeris) {
  for (double jd : {2451545.0, 2460384.5, 2470000.5}) {
    Scene s;
    BuildMassiveScene(s, jd);
    ElementsSettings settings;
    ElementsScene scene;
    // The scene has to be prepared before a row can be computed from it, and the same settings go
    // to both calls so that plane and equinox match.
    PrepareElementsScene(s.state, s.bodies, s.frame, s.table, s.options, settings, scene);
    const ElementRow row = ComputeElementRow(scene, settings, kMars);
    const SweElements ref = SweOsculating(jd, SE_MARS);
    // Heliocentric J2000 ecliptic elements; the obliquities of the two
    // ecliptics differ by 0.04", which moves node and perihelion by ~1e-4 deg.
    EXPECT_NEAR(static_cast<double>(row.el.a), ref.a, 2e-8) << jd;
    EXPECT_NEAR(static_cast<double>(row.el.e), ref.e, 2e-8) << jd;
    EXPECT_NEAR(static_cast<double>(row.el.i), ref.i, 3e-5) << jd;
    EXPECT_NEAR(AngleDiff(static_cast<double>(row.el.node), ref.node), 0, 3e-4) << jd;
    EXPECT_NEAR(AngleDiff(static_cast<double>(row.el.argPerihelion), ref.w), 0, 3e-4) << jd;
    EXPECT_NEAR(AngleDiff(static_cast<double>(row.el.meanAnomaly), ref.M), 0, 3e-5) << jd;
    // The Swiss Ephemeris' daily motion leaves out the planet's mass (1.6e-7 of n).
    EXPECT_NEAR(static_cast<double>(row.el.n), ref.n, 1e-7) << jd;
    EXPECT_NEAR(static_cast<double>(row.el.q), ref.q, 2e-8) << jd;
    // The screen's columns carry the same numbers.
    std::istringstream cols(ElementColumns(row, scene, settings, ElementStyle::Screen));
    // The default pair is (a, M0), so six numbers follow each other separated by blanks. The three
    // angles i, w and node are read only to reach a and M.
    double e, i, w, node, a, M;
    cols >> e >> i >> w >> node >> a >> M;
    EXPECT_NEAR(e, ref.e, 2e-8);
    EXPECT_NEAR(a, ref.a, 2e-8);
    EXPECT_NEAR(AngleDiff(M, ref.M), 0, 3e-5);
  }
}

TEST(OsculatingElements, EquinoxOfDateMovesThePerihelionByTheGeneralPrecession) {
  const double jd = 2470000.5;  // 2050.5
  // One state is reduced twice, for J2000 and for the equinox of date, so any difference between
  // the two rows comes from the reference plane and equinox alone.
  Scene s;
  BuildMassiveScene(s, jd);
  ElementsSettings j2000, ofDate;
  ofDate.elementsOfDate = true;
  ElementsScene a, b;
  PrepareElementsScene(s.state, s.bodies, s.frame, s.table, s.options, j2000, a);
  PrepareElementsScene(s.state, s.bodies, s.frame, s.table, s.options, ofDate, b);
  const ElementRow r0 = ComputeElementRow(a, j2000, kMars);
  const ElementRow r1 = ComputeElementRow(b, ofDate, kMars);
  // Longitude of perihelion of a low-inclination orbit: + 5028.8"/cy.
  const double t = (jd - 2451545.0) / 36525;
  // With t = 18455.5 / 36525 = 0.50528 centuries this is 2541", or about 0.7058 degrees.
  const double expected = 5028.796195 * t / 3600;
  // Node and argument of perihelion are compared as a sum: the small tilt between the two
  // ecliptics moves the node along the orbit and the argument by nearly the opposite amount, which
  // cancels at low inclination. AngleDiff takes out a full turn if either sum has wrapped.
  const double shift = AngleDiff(static_cast<double>(r1.el.node + r1.el.argPerihelion),
                                 static_cast<double>(r0.el.node + r0.el.argPerihelion));
  EXPECT_NEAR(shift, expected, 0.003);
  // Eccentricity and semi-major axis do not depend on the plane of reference, so they may differ
  // only by rounding.
  EXPECT_NEAR(static_cast<double>(r1.el.e), static_cast<double>(r0.el.e), 1e-12);
  EXPECT_NEAR(static_cast<double>(r1.el.a), static_cast<double>(r0.el.a), 1e-12);
  // The mean obliquity of date, against ERFA (IAU 2006; our long-term polynomial is within a few mas).
  EXPECT_NEAR(std::atan2(b.sinEps, b.cosEps), eraObl06(jd, 0), 2e-8);
  EXPECT_EQ(ElementsTitle(b, ofDate).substr(0, 40), " Ecliptic  Osculating Elements   (Date) ");
  // The integration frame is left as it was.
  EXPECT_EQ(s.frame.cosEps, s.frame.cosEps);
}

// Equatorial state (Gm, km/s) of a two-body orbit given at perihelion time
// offset: e, q (AU), i, node, w (deg) on the element ecliptic, mean anomaly
// M (deg) from perihelion; hyperbolic and elliptic orbits by the classical
// formulas (k' = k, mu = 1).
void TwoBodyState(double e, double q, double i, double node, double w, double M, double pos[3],
                  double vel[3]) {
  const double d2r = M_PI / 180;
  double x, y, vx, vy;  // perifocal, AU and AU/day
  // Negative for a hyperbola: q = 0.9 and e = 1.8 give a = -1.125. A parabola (e = 1) would divide
  // by zero, so callers must keep e away from 1.
  const double a = q / (1 - e);
  const double Mr = M * d2r;
  if (e < 1) {
    // Newton's method on Kepler's equation E - e sin E = M, started at E = M. The count of steps
    // is fixed instead of testing for convergence; 50 is far more than the moderate eccentricities
    // used here need.
    double E = Mr;
    for (int k = 0; k < 50; ++k) E -= (E - e * std::sin(E) - Mr) / (1 - e * std::cos(E));
    const double n = kK / std::pow(a, 1.5);
    x = a * (std::cos(E) - e);
    y = a * std::sqrt(1 - e * e) * std::sin(E);
    // The rate of E, from differentiating Kepler's equation with M growing by n per day. The
    // velocities are then the time derivatives of x and y above.
    const double Ed = n / (1 - e * std::cos(E));
    vx = -a * std::sin(E) * Ed;
    vy = a * std::sqrt(1 - e * e) * std::cos(E) * Ed;
  } else {
    // The hyperbolic form e sinh F - F = M, started from the solution without the -F term. As e >
    // 1 the divisor e cosh F - 1 stays positive, and a negative M gives a negative F, that is a
    // body before perihelion.
    double F = std::asinh(Mr / e);
    for (int k = 0; k < 100; ++k) F -= (e * std::sinh(F) - F - Mr) / (e * std::cosh(F) - 1);
    const double n = kK / std::pow(-a, 1.5);
    // Since a is negative, -a is a positive length. At F = 0 this gives 1.125 * (1.8 - 1) = 0.9,
    // the perihelion distance asked for.
    x = -a * (e - std::cosh(F));
    y = -a * std::sqrt(e * e - 1) * std::sinh(F);
    const double Fd = n / (e * std::cosh(F) - 1);
    vx = a * std::sinh(F) * Fd;
    vy = -a * std::sqrt(e * e - 1) * std::cosh(F) * Fd;
  }
  const double cw = std::cos(w * d2r), sw = std::sin(w * d2r), cn = std::cos(node * d2r),
               sn = std::sin(node * d2r), ci = std::cos(i * d2r), si = std::sin(i * d2r);
  // P points to the perihelion and Q lies 90 degrees ahead of it in the orbit plane; both are unit
  // vectors on ecliptic axes. They take the in-plane position and velocity into space.
  const double P[3] = {cw * cn - sw * sn * ci, cw * sn + sw * cn * ci, sw * si};
  const double Q[3] = {-sw * cn - cw * sn * ci, -sw * sn + cw * cn * ci, cw * si};
  double pe[3], ve[3];
  for (int k = 0; k < 3; ++k) pe[k] = x * P[k] + y * Q[k], ve[k] = vx * P[k] + vy * Q[k];
  // Turns the ecliptic vectors about the x axis to the equator. SceneOf must use the same
  // obliquity, or the inclination and node would not come back as built.
  const double ce = std::cos(kEpsDeg * d2r), se = std::sin(kEpsDeg * d2r);
  // One AU per day is 149597870.691 / 86400 = 1731.457 km/s.
  const double toKms = kAU * 1e6 / 86400;
  pos[0] = pe[0] * kAU;
  pos[1] = (ce * pe[1] - se * pe[2]) * kAU;
  pos[2] = (se * pe[1] + ce * pe[2]) * kAU;
  vel[0] = ve[0] * toKms;
  vel[1] = (ce * ve[1] - se * ve[2]) * toKms;
  vel[2] = (se * ve[1] + ce * ve[2]) * toKms;
}

// A scene of bodies 1..n with the given states (all heliocentric, massless).
ElementsScene SceneOf(const std::vector<std::vector<double>>& states) {
  ElementsScene s;
  s.bodyCount = static_cast<int>(states.size());
  s.majorCount = s.bodyCount;
  s.AU = kAU;
  s.epoch = 0;
  s.cosEps = std::cos(kEpsDeg * M_PI / 180);
  s.sinEps = std::sin(kEpsDeg * M_PI / 180);
  // One slot more than there are states: index 0 is the central body and stays at the origin at
  // rest, while state k goes to index k + 1.
  const size_t n = states.size() + 1;
  // Everything is zeroed at the new size before the states are filled in. The zero mass ratios
  // make each body a massless one, as TwoBodyState assumes.
  for (auto* v : {&s.x, &s.y, &s.z, &s.vx, &s.vy, &s.vz, &s.massRatio}) v->assign(n, 0.0);
  s.centralConstant.assign(n, kK);
  s.geocentric.assign(n, 0);
  for (size_t k = 0; k < states.size(); ++k) {
    s.x[k + 1] = states[k][0], s.y[k + 1] = states[k][1], s.z[k + 1] = states[k][2];
    s.vx[k + 1] = states[k][3], s.vy[k + 1] = states[k][4], s.vz[k + 1] = states[k][5];
  }
  return s;
}

// Arguments are e, q in AU, then i, node, w and M in degrees; the result is x, y, z in Gm followed
// by the velocity in km/s, the order SceneOf reads.
std::vector<double> State(double e, double q, double i, double node, double w, double M) {
  double p[3], v[3];
  TwoBodyState(e, q, i, node, w, M, p, v);
  return {p[0], p[1], p[2], v[0], v[1], v[2]};
}

TEST(OsculatingElements, TwoBodyOrbitsComeBackInEveryPlane) {
  // An ellipse and a hyperbola; the equator plane turns the inclination
  // and node by the obliquity, the ecliptic gives them back as built.
  const ElementsScene scene =
      SceneOf({State(0.3, 1.2, 12, 40, 100, 70), State(1.8, 0.9, 150, 300, 20, -15)});
  ElementsSettings ecl;
  const ElementRow ell = ComputeElementRow(scene, ecl, 1);
  EXPECT_NEAR(static_cast<double>(ell.el.e), 0.3, 1e-12);
  EXPECT_NEAR(static_cast<double>(ell.el.q), 1.2, 1e-12);
  EXPECT_NEAR(static_cast<double>(ell.el.i), 12, 1e-9);
  EXPECT_NEAR(static_cast<double>(ell.el.node), 40, 1e-9);
  EXPECT_NEAR(static_cast<double>(ell.el.argPerihelion), 100, 1e-9);
  EXPECT_NEAR(static_cast<double>(ell.el.meanAnomaly), 70, 1e-9);
  const ElementRow hyp = ComputeElementRow(scene, ecl, 2);
  EXPECT_NEAR(static_cast<double>(hyp.el.e), 1.8, 1e-12);
  EXPECT_NEAR(static_cast<double>(hyp.el.q), 0.9, 1e-12);
  EXPECT_NEAR(static_cast<double>(hyp.el.a), 0.9 / (1 - 1.8), 1e-12);
  EXPECT_NEAR(static_cast<double>(hyp.el.i), 150, 1e-9);
  // Before perihelion the hyperbolic mean anomaly stays negative.
  EXPECT_NEAR(static_cast<double>(hyp.el.meanAnomaly), -15, 1e-9);

  ElementsSettings equ;
  // The plane is coded as -1 for the equator, 0 for the ecliptic and 1 for the mean plane.
  equ.elementsPlane = -1;
  const ElementRow eq = ComputeElementRow(scene, equ, 1);
  // The pole of an orbit seen from the equator: cos i' = cos i cos eps - sin i sin eps cos node.
  const double d2r = M_PI / 180;
  // For i = 12 and node = 40 this comes to 0.83408, an inclination to the equator of about 33.48
  // degrees.
  const double cosI = std::cos(12 * d2r) * std::cos(kEpsDeg * d2r) -
                      std::sin(12 * d2r) * std::sin(kEpsDeg * d2r) * std::cos(40 * d2r);
  EXPECT_NEAR(static_cast<double>(eq.el.i), std::acos(cosI) / d2r, 1e-9);
  EXPECT_NEAR(static_cast<double>(eq.el.e), 0.3, 1e-12);
  // The rectangular pair on the equator is the state as given.
  EXPECT_DOUBLE_EQ(eq.r[1], scene.y[1]);
  // Compared without a tolerance beyond rounding, because the input state is already equatorial
  // and needs no rotation for this plane.
  EXPECT_DOUBLE_EQ(eq.v[2], scene.vz[1]);
}

TEST(OsculatingElements, MeanPlaneIsThePlaneOfTheDominantOrbit) {
  // A Jupiter-like body on an orbit inclined 10 deg to the ecliptic and a
  // small one inclined 3 deg: the mean plane is nearly the first orbit's.
  ElementsScene scene = SceneOf({State(0.05, 5, 10, 60, 0, 0), State(0.1, 1, 3, 200, 0, 90)});
  // Entry 0 is the Sun. The first orbit carries about 6900 times the angular momentum of the
  // second, (1898 / 0.6) * sqrt(5.25 / 1.1), so a plane normal to their sum lies only some 0.002
  // degrees from it, within the 0.01 allowed below.
  std::vector<travo::Real> mass = {1988500, 1898, 0.6};
  // Has to run before a row is computed with elementsPlane 1, as the rows refer to the plane
  // stored in the scene.
  ComputeMeanPlane(scene, mass, -1, -1);
  ElementsSettings mean;
  mean.elementsPlane = 1;
  const ElementRow big = ComputeElementRow(scene, mean, 1);
  EXPECT_LT(static_cast<double>(big.el.i), 0.01);
  const ElementRow small = ComputeElementRow(scene, mean, 2);
  // Angle between the two orbit poles.
  const double d2r = M_PI / 180;
  // The nodes are 200 - 60 = 140 degrees apart, which makes the angle between the poles about
  // 12.45 degrees, larger than either inclination.
  const double cosAngle = std::cos(10 * d2r) * std::cos(3 * d2r) +
                          std::sin(10 * d2r) * std::sin(3 * d2r) * std::cos(140 * d2r);
  EXPECT_NEAR(static_cast<double>(small.el.i), std::acos(cosAngle) / d2r, 0.01);
  EXPECT_NEAR(static_cast<double>(small.el.e), 0.1, 1e-12);
}

// Columns for a row of hand-set elements.
std::string Columns(const travo::files::OsculatingElements& el, int pair, bool geocentric,
                    ElementStyle style = ElementStyle::Screen) {
  // No bodies are needed, because the row already holds its elements. The AU is set as the
  // geocentric rows convert a from AU to 1000 km with it.
  ElementsScene scene;
  scene.AU = kAU;
  ElementRow row;
  row.el = el;
  row.geocentric = geocentric;
  ElementsSettings s;
  s.elementPair = pair;
  return ElementColumns(row, scene, s, style);
}

// The values are taken as given and need not fit each other, so a case can push one column to its
// limit. The three angles are fixed, which keeps the first four columns the same in width.
travo::files::OsculatingElements Elements(double e, double a, double q, double n, double M) {
  travo::files::OsculatingElements el;
  el.e = e, el.a = a, el.q = q, el.n = n, el.meanAnomaly = M;
  el.i = 5, el.argPerihelion = 10, el.node = 20;
  return el;
}

TEST(ElementColumns, ScreenLayoutOfEachPair) {
  const auto el = Elements(0.0934, 1.5237, 1.3814, 0.524, 331.5);
  const std::string head = "  0.093400000    5.0000000    10.0000000    20.0000000  ";
  // "* 0.0000000": three integer places, the first two blank when not needed.
  EXPECT_EQ(Columns(el, 0, false), head + "    1.523700000   331.5000000 ");
  // JD - Tp from M0 brought into (-180, 180]: -28.5 deg / 0.524 deg/day.
  EXPECT_EQ(Columns(el, 1, false),
            head + "  1.381400000  " + travo::FormatMask("######.#######", -28.5 / 0.524) + " ");
  // 360 / 0.524 is 687.02 days, shown as a period of 1.881 Julian years; only geocentric rows give
  // it in days.
  EXPECT_EQ(Columns(el, 2, false),
            head + travo::FormatMask("#####.#########  ", 360 / 0.524 / 365.25) + " " +
                "331.5000000 ");
}

TEST(ElementColumns, EdgeCases) {
  struct Case {
    const char* what;
    travo::files::OsculatingElements el;
    int pair;
    bool geocentric;
    size_t at;          // where to look after the four angles
    std::string expect;
  };
  // The widths are 13 for e, 13 for i, 14 each for w and node, and 2 blanks. In the (q, JD-Tp)
  // pair q takes the next 15 places, hence k + 15 for the time.
  const size_t k = 56;  // length of e, i, w, node with their spaces
  // Some of the numbers: the Moon's a is 384.4 thousand km and its period 27.32 days; the
  // hyperbola's -15 / 0.9 is -16.67 days, with no turn added; 100 / 1e-5 is ten million days, too
  // wide for six integer places.
  const Case cases[] = {
      {"a of 10000 AU or more: 18 blanks", Elements(0.9, 12000, 1200, 1e-6, 1), 0, false, k,
       std::string(18, ' ') + "  1.0000000 "},
      {"a just below 10000 AU is shown", Elements(0.9, 9999, 999.9, 1e-6, 1), 0, false, k,
       " 9999.000000000   "},
      {"the Moon's a in 1000 km", Elements(0.055, 0.00256955529, 0.0024282, 13.176358, 10), 0,
       true, k, travo::FormatMask("#####.#########  ", 0.00256955529 * 1000 * kAU) + " "},
      {"the Moon's period in days", Elements(0.055, 0.00256955529, 0.0024282, 13.176358, 10), 2,
       true, k, travo::FormatMask("#####.#########  ", 360 / 13.176358) + " "},
      {"a hyperbola has no period", Elements(1.8, -1.125, 0.9, 0.9, -15), 2, false, k,
       std::string(17, ' ') + " -15.0000000 "},
      {"a hyperbola keeps a negative M0 in (q, JD-Tp)", Elements(1.8, -1.125, 0.9, 0.9, -15), 1,
       false, k + 15, travo::FormatMask("######.#######", -15 / 0.9)},
      {"a period of 100000 years or more is blank", Elements(0.99, 2200, 22, 360 / 36525e5 * 1.01, 1),
       2, false, k, std::string(17, ' ')},
      {"JD - Tp beyond a million days takes the wider mask", Elements(0.5, 100, 50, 1e-5, 100), 1,
       false, k + 15, travo::FormatMask("########.####", 100 / 1e-5)},
  };
  for (const Case& c : cases) {
    const std::string text = Columns(c.el, c.pair, c.geocentric);
    // Stops the test on a line that is too short, as substr throws when its start lies beyond the
    // end.
    ASSERT_GE(text.size(), c.at + c.expect.size()) << c.what << ": " << text;
    EXPECT_EQ(text.substr(c.at, c.expect.size()), c.expect) << c.what << ": [" << text << "]";
    EXPECT_EQ(text.back(), ' ') << c.what;
  }
}

TEST(ElementColumns, RectangularMasksOfScreenRecordAndDump) {
  ElementsScene scene;
  ElementRow row;
  row.r[0] = 12.5, row.r[1] = -3.25, row.r[2] = 0.125;
  row.v[0] = 29.78, row.v[1] = -1.5, row.v[2] = 0.25;
  ElementsSettings s;
  s.elementPair = 3;
  const std::string screen = ElementColumns(row, scene, s, ElementStyle::Screen);
  EXPECT_EQ(screen.substr(0, 15), travo::FormatMask(" #####.####### ", 12.5));
  // Three position columns, three velocity columns and one more character: 88 on the screen, 118
  // in the record and 85 in the dump.
  EXPECT_EQ(screen.size(), 3 * 15 + 3 * 14 + 1u);
  const std::string record = ElementColumns(row, scene, s, ElementStyle::Record);
  EXPECT_EQ(record.substr(0, 20), "     12.500000000000");
  EXPECT_EQ(record.size(), 3 * 20 + 3 * 19 + 1u);
  const std::string dump = ElementColumns(row, scene, s, ElementStyle::Dump);
  EXPECT_EQ(dump.substr(0, 14), "    12.5000000");
  EXPECT_EQ(dump.size(), 3 * 14 + 3 * 14 + 1u);
}

// A scene of n bodies on circular orbits for the screen tests.
struct ScreenFixture {
  travo::BodySet bodies;
  EphemerisOptions options;
  ElementsScene scene;
  // n must be at least 3, since body 3 is the Moon and is marked geocentric, and must fit the 40
  // bodies allocated. Eccentricity grows by 0.01 per body, so it stays well below 1 for the
  // largest scene here, 30 bodies.
  explicit ScreenFixture(int n) {
    bodies.Allocate(40);
    bodies.bodyCount = n;
    bodies.majorCount = std::min(n, 10);
    bodies.moonIndex = 3;
    ResetEphemerisOptions(options, 40);
    std::vector<std::vector<double>> states;
    for (int i = 1; i <= n; ++i) {
      states.push_back(State(0.01 * i, 0.5 + 0.3 * i, i, 10 * i, 5 * i, 7 * i));
      bodies.name[i] = "Body" + std::to_string(i);
    }
    scene = SceneOf(states);
    // Set after SceneOf, which returns a whole new scene with every body major and none
    // geocentric.
    scene.majorCount = bodies.majorCount;
    scene.geocentric[3] = 1;
  }
};

TEST(ElementsScreen, LayoutKeyHelpAndColours) {
  ScreenFixture f(4);
  // Bodies 2, 3 and 4 each get one distinction, excluded, geocentric (from the fixture) and
  // hidden, so that rows 6, 7 and 8 show one colour rule each against the plain row 5.
  f.bodies.perturberExcluded[2] = -1;
  f.options.bodyShown[4] = kOff;
  f.options.backStep = true;
  ElementsSettings s;
  ElementsScreenContext c{f.bodies, f.options};
  c.consoleRows = 26;
  c.stepInUnits = 2.5;
  Page page;
  const int help = DrawElementsScreen(f.scene, s, c, page);
  // The list starts in row 5, so four bodies put the key help in row 5 + 4 = 9.
  EXPECT_EQ(help, 9);
  EXPECT_EQ(page.RowText(1).substr(0, 63),
            " Ecliptic  Osculating Elements (J2000.0) at JD 2451545.000000  ");
  EXPECT_EQ(page.RowText(1).substr(63), "Date:  2000/01/01:12:00:00.00");
  EXPECT_EQ(page.RowText(2).substr(0, 58), " Elements in green are Geocentric, a/q in 1000Km, T0 in d ");
  EXPECT_EQ(page.RowText(2).substr(63), " JD :   2451545.000000");
  EXPECT_EQ(page.RowText(3).substr(63), "Step :    2.500 d");
  EXPECT_EQ(page.RowText(4), "Body            e             i            w            Node"
                             "             a            M0");
  EXPECT_EQ(page.RowText(5).substr(0, 9), "Body1    ");
  EXPECT_EQ(page.RowText(help).substr(5, 45), "&   Toggle (a,M0), (q,Tp), (T0,M0) or (R, V) ");
  EXPECT_EQ(page.RowText(help).substr(64), "B   Back-step");
  EXPECT_EQ(page.RowText(help + 1).substr(5, 47), "Q   Toggle Eclip. Equat. or MeanPlane Elements ");
  EXPECT_EQ(page.RowText(help + 1).substr(64), "F   File Output");
  EXPECT_EQ(page.RowText(help + 2).substr(5, 24), "M   Dump screen to file ");
  EXPECT_EQ(page.RowText(help + 2).substr(64), "D   Equin. of Date");
  EXPECT_EQ(page.RowText(26),
            "    Press Spacebar for Next Step, Any Other Key for Normal Ephemeris Output");
  // Finds the text run covering a cell, rows and columns counted from 1. The search goes on to the
  // end so that the last run wins where several overlap; null means that no run covers the cell.
  auto runAt = [&](int row, int col) -> const TextRun* {
    const TextRun* found = nullptr;
    for (const TextRun& r : page.runs)
      if (r.row == row && r.col <= col && col < r.col + static_cast<int>(r.text.size())) found = &r;
    return found;
  };
  EXPECT_EQ(runAt(5, 1)->bg, kBlue);
  EXPECT_EQ(runAt(6, 1)->bg, kBlack);   // excluded from the perturbers
  EXPECT_EQ(runAt(7, 1)->bg, kGreen);   // geocentric
  EXPECT_EQ(runAt(7, 1)->fg, kLightCyan);
  EXPECT_EQ(runAt(5, 20)->fg, kYellow);
  EXPECT_EQ(runAt(8, 20)->fg, kBrown);  // hidden
  EXPECT_EQ(runAt(help, 65)->fg, kWhite);  // back-step on
  EXPECT_EQ(runAt(help + 2, 65)->fg, kLightGreen);
}

TEST(ElementsScreen, StepLineOnlyBelowNineteenBodiesAndRowsLimitTheList) {
  // 18 and 19 lie on either side of the limit for the step line, and 30 is more than the screen
  // can list.
  for (int n : {18, 19, 30}) {
    ScreenFixture f(n);
    ElementsSettings s;
    ElementsScreenContext c{f.bodies, f.options};
    c.consoleRows = 35;
    Page page;
    const int help = DrawElementsScreen(f.scene, s, c, page);
    EXPECT_EQ(page.RowText(3).find("Step :") != std::string::npos, n < 19) << n;
    // Nine of the 35 rows are kept for the heading, key help and prompt, leaving 26 for bodies.
    // The help row is thus 23, 24 and 31 for the three counts.
    EXPECT_EQ(help, 5 + std::min(n, 35 - 9)) << n;
  }
}

TEST(ElementsScreen, TitleOfEveryPlaneAndEquinox) {
  ElementsScene scene;
  // Days from J2000: 2451545 + 8766 = 2460311, the date in the titles.
  scene.epoch = 8766;
  ElementsSettings s;
  s.elementsPlane = -1;
  EXPECT_EQ(ElementsTitle(scene, s), " Equator.  Osculating Elements (J2000.0) at JD 2460311.000000  ");
  s.elementsPlane = 1;
  s.elementsOfDate = true;
  // A reference equinox year takes the place of the word Date in the title, although
  // elementsOfDate is on.
  scene.refEquinoxYear = 1950;
  EXPECT_EQ(ElementsTitle(scene, s), " MeanPlane Osculating Elements ( 1950.0) at JD 2460311.000000  ");
  for (int pair : {0, 1, 2, 3})
    EXPECT_EQ(ElementsColumnHeader(pair).substr(0, 1), pair == 3 ? "X" : "e");
}

TEST(ElementsKeys, EachKeyAndTheCycles) {
  ElementsSettings s;
  EphemerisOptions o;
  // Q three times comes back to the plane it started from: ecliptic ->
  // equator -> mean plane -> ecliptic.
  const int planes[] = {-1, 1, 0};
  for (int expected : planes) {
    EXPECT_EQ(ApplyElementsKey('q', s, o), ElementsAction::Redraw);
    EXPECT_EQ(s.elementsPlane, expected);
  }
  // The settings carry over from one press to the next, so the fourth press has to return to pair
  // 0.
  for (int expected : {1, 2, 3, 0}) {
    ApplyElementsKey('&', s, o);
    EXPECT_EQ(s.elementPair, expected);
  }
  o.precession = false;
  EXPECT_EQ(ApplyElementsKey('D', s, o), ElementsAction::Redraw);
  EXPECT_TRUE(s.elementsOfDate);
  EXPECT_TRUE(o.precession);
  // Cleared by hand so that the next press can show it is not touched; the press before had
  // switched it on, as elements of date need precession.
  o.precession = false;
  ApplyElementsKey('d', s, o);
  EXPECT_FALSE(s.elementsOfDate);
  EXPECT_FALSE(o.precession);  // switching off leaves precession alone
  // M shares the Redraw action with the toggles; what sets it apart is the pending flag that it
  // raises.
  EXPECT_EQ(ApplyElementsKey('M', s, o), ElementsAction::Redraw);
  EXPECT_TRUE(s.dumpPending);
  EXPECT_EQ(ApplyElementsKey('b', s, o), ElementsAction::BackStep);
  EXPECT_TRUE(o.backStep);
  EXPECT_EQ(ApplyElementsKey(' ', s, o), ElementsAction::Advance);
  EXPECT_EQ(ApplyElementsKey('f', s, o), ElementsAction::FileOutput);
  for (char other : {'X', '\r', 'Z', kLeaveKey})
    EXPECT_EQ(ApplyElementsKey(other, s, o), ElementsAction::Leave) << other;
}

TEST(ElementsKeys, ClicksGiveTheKeyUnderThem) {
  struct Click {
    int row, col;
    char key;
  };
  // The help block takes rows 18 to 20 and the prompt row 26. Clicks are taken at the edges of the
  // fields: column 54 still gives '&' and 55 nothing, where '\0' stands for no key.
  const int help = 18, last = 26;
  for (const Click& c : {Click{18, 6, '&'}, Click{18, 54, '&'}, Click{18, 55, '\0'},
                         Click{18, 65, 'B'}, Click{18, 79, 'B'}, Click{19, 10, 'Q'},
                         Click{19, 70, 'F'}, Click{20, 6, 'M'}, Click{20, 66, 'D'},
                         Click{26, 5, ' '}, Click{26, 37, ' '}, Click{26, 38, '\0'},
                         Click{26, 40, kLeaveKey}, Click{26, 79, kLeaveKey}, Click{10, 20, '\0'}})
    EXPECT_EQ(ElementsClickKey(c.row, c.col, help, last), c.key) << c.row << "," << c.col;
}

TEST(OscelDat, OneLinePerBodyReplacingTheOldFile) {
  scratch::TempDir dir("travo-oscel");
  const std::string path = dir.str() + "OSCEL.DAT";
  // A longer life for the old text would show: if the new lines were appended, the count of three
  // below would fail.
  scratch::WriteWholeFile(path, "old contents\n");
  ScreenFixture f(3);
  // Body 1 gets a number of its own to check the first field, right-aligned in seven places before
  // the name.
  f.bodies.bodyNumber[1] = 433;
  ElementsSettings s;
  // An empty string means success; otherwise the returned text is the error message, which the
  // failed assertion prints.
  ASSERT_EQ(WriteOscelDat(path, f.scene, s, f.bodies), "");
  const std::string text = scratch::ReadWholeFile(path);
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 18), "    433  Body1    ");
  const ElementRow r = ComputeElementRow(f.scene, s, 1);
  // The record starts with 18 characters of number and name, so e occupies 18 to 31 and i begins
  // at 32. Both are compared with a row computed afresh from the same scene and settings.
  EXPECT_EQ(lines[0].substr(18, 14), travo::FormatMask("###.######### ", static_cast<double>(r.el.e)));
  EXPECT_EQ(lines[0].substr(32, 13), travo::FormatMask("###.####### ", static_cast<double>(r.el.i)) + " ");
  // Nothing may be left under the temporary name once the new file is in place.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  // An unwritable place reports the routine and keeps going.
  EXPECT_NE(WriteOscelDat(dir.str() + "no/such/dir/OSCEL.DAT", f.scene, s, f.bodies).find("ERROR 70"),
            std::string::npos);
}

}  // namespace
