// Orbital elements and state vectors: Kepler's equation for elliptic,
// parabolic and hyperbolic orbits, elements -> heliocentric (or geocentric)
// state and back.
//
// Gaussian units inside: lengths in AU, time in 1/k' days (k' the central
// constant in use), so GM of the central body is 1 and mu = 1 + m.
// Element angles in degrees, distances in AU, times as Julian Dates.
// States: position in Gm, velocity in km/s, equatorial J2000 (elements of
// the J2000 ecliptic; the obliquity kElementObliquityDeg turns one into the other).
#pragma once
#include "core/real.h"

namespace travo::frame {
struct PrecessionTable;
}

namespace travo::files {

constexpr Real kGaussK = 0.01720209895L;              // AU^1.5 / day, solar masses
constexpr Real kElementObliquityDeg = 23.4392911L;    // ecliptic <-> equator of elements
constexpr Real kSolarMass = 1989095.3240106L;         // 10^24 kg
constexpr Real kEarthFactor = 0.001733057908L;        // sqrt(Earth mass / Sun mass)
constexpr Real kParabolicBand = 1e-8L;                // |1 - e| below this: e = 1
constexpr Real kEllipticLimit = 0.99999999L;          // e below: elliptic branch
constexpr Real kHyperbolicLimit = 1.00000001L;        // e above: hyperbolic branch
constexpr Real kSolverTolerance = 2e-15L;             // on successive anomalies, radians
constexpr int kIterationLimit = 300000;               // rounds per solve
// Printed on a line of its own when a solver nearly ran out of rounds.
inline constexpr const char* kTooManyIterationsText = "Too many Iterations ! ";

// Central constants k': the Sun (k), the Sun of a full N-body state whose
// body 0 has mass sunMass (10^24 kg), the Earth for geocentric orbits.
inline Real HeliocentricConstant() { return kGaussK; }
Real FullStateConstant(Real sunMass);
inline Real GeocentricConstant() { return kEarthFactor * kGaussK; }

// Result of one solve. rounds counts the rounds taken; tooMany is set when
// fewer than 10 of the kIterationLimit rounds were left at the end (the last
// value is returned all the same).
struct KeplerSolution {
  Real r = 0;        // distance, AU (q + D^2/2 for Barker)
  Real anomaly = 0;  // E, F or D
  int rounds = 0;
  bool tooMany = false;
};

// E - e sin E = M (radians), from the start value; r = a (1 - e cos E).
// M is reduced to (-pi, pi] before the solve and the whole turns are put back
// into E, so a large M converges like a small one.
KeplerSolution SolveKeplerElliptic(Real a, Real e, Real M, Real start);
// e sinh F - F = M; r = -a (e cosh F - 1) (a negative). A start whose sinh
// overflows ends the solve with tooMany set.
KeplerSolution SolveKeplerHyperbolic(Real a, Real e, Real M, Real start);
// q D + D^3 / 6 = M; r = q + D^2 / 2.
KeplerSolution SolveBarker(Real q, Real M, Real start);

// One element set. Fields left 0 are "not given" and are completed by
// ElementsToState (a from q, q from a).
struct OrbitalElements {
  Real e = 0;
  Real i = 0;             // inclination, degrees
  Real argPerihelion = 0; // omega, degrees
  Real node = 0;          // Omega, degrees
  Real a = 0;             // AU; negative for hyperbolic orbits
  Real meanAnomaly = 0;   // M0 at the epoch, degrees (0 = compute from tp)
  Real q = 0;             // perihelion distance, AU
  Real tp = 0;            // time of perihelion, JD
  Real epoch = 0;         // JD of the elements
  Real m = 0;             // body mass / central mass
  // Referred to the ecliptic and equinox of a date (JD2000 days) instead of J2000.
  bool ofDate = false;
  double equinoxEpoch = 0;
};

struct StateVector {
  Real x = 0, y = 0, z = 0;     // Gm
  Real vx = 0, vy = 0, vz = 0;  // km/s
};

// What a conversion needs besides the elements.
struct KeplerContext {
  Real centralConstant = kGaussK;  // k'
  Real AU = 149.597870691L;        // Gm
  // Needed only for elements of date (ComputePrecessionAngles beyond 11 millennia).
  const frame::PrecessionTable* precession = nullptr;
  // Set by the conversion when a solver nearly ran out of rounds (the caller
  // then shows kTooManyIterationsText on a line of its own, with a beep).
  bool tooManyIterations = false;
};

// Elements -> equatorial J2000 state (Gm, km/s). el is completed in place
// (e snapped to 1 in the parabolic band, omega = 0 for e = 0, a or q filled in).
StateVector ElementsToState(OrbitalElements& el, KeplerContext& ctx);

// Reference plane of StateToElements.
enum class ElementPlane {
  kEclipticJ2000,   // rotate the equator to the ecliptic with kElementObliquityDeg
  kEclipticOfDate,  // rotate with the given obliquity (the epoch frame's)
  kEquator,         // no rotation (also the caller's own mean plane, rotated beforehand)
};

struct OsculatingElements {
  Real meanAnomaly = 0;    // M, degrees ([0, 360) for ellipses)
  Real argPerihelion = 0;  // omega, degrees [0, 360)
  Real node = 0;           // Omega, degrees [0, 360)
  Real i = 0;              // degrees
  Real e = 0;
  Real n = 0;              // mean motion, degrees per day
  Real a = 0;              // AU (9.99999999e99 for a parabola)
  Real q = 0;              // AU
  // Time of perihelion relative to the state's epoch, days (epoch + this = Tp).
  Real tpOffset = 0;
};

// State (Gm, km/s, equatorial) -> osculating elements about a central body of
// mass ratio m. cosObliquity / sinObliquity are used for kEclipticOfDate.
OsculatingElements StateToElements(ElementPlane plane, Real m, const StateVector& s,
                                   const KeplerContext& ctx, Real cosObliquity = 1,
                                   Real sinObliquity = 0);

}  // namespace travo::files
