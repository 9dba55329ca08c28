#include "reference.h"

#include <swephexp.h>

#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "core/session_state.h"
#include "core/time_origins.h"
#include "engine/engine.h"
#include "output.h"

namespace mkdata {

namespace {

std::string ephePath = "/usr/share/libswe/ephe";  // set by OpenReference

// GM values in km^3/s^2: JPL's gm_Horizons.pck set, consistent with DE430/DE431
// (as shipped by Debian's python3-skyfield in skyfield/data/gravitational_parameters.py).
// Planets beyond the Earth are system barycentres (planet and moons), as the
// reference ephemeris gives the barycentres of those systems.
constexpr double kGmMercury = 2.2031780000000021E+04;   // 1
constexpr double kGmVenus = 3.2485859200000006E+05;     // 2
constexpr double kGmEmb = 4.0350323550225981E+05;       // 3
constexpr double kGmMars = 4.2828375214000022E+04;      // 4
constexpr double kGmJupiter = 1.2671276480000021E+08;   // 5
constexpr double kGmSaturn = 3.7940585200000003E+07;    // 6
constexpr double kGmUranus = 5.7945486000000080E+06;    // 7
constexpr double kGmNeptune = 6.8365271005800236E+06;   // 8
constexpr double kGmPluto = 9.7700000000000068E+02;     // 9
constexpr double kGmEarth = 3.9860043543609598E+05;     // 399
constexpr double kGmMoon = 4.9028000661637961E+03;      // 301
constexpr double kGmCeres = 6.2809393000000000E+01;     // 2000001
constexpr double kGmPallas = 1.3923011000000001E+01;    // 2000002
constexpr double kGmVesta = 1.7288008999999999E+01;     // 2000004

// Radii: IAU Working Group on Cartographic Coordinates and Rotational Elements
// (2015), equatorial radii of the planets, mean radii of the Moon and the minor
// planets. Absolute magnitudes V(1,0): Explanatory Supplement to the
// Astronomical Almanac (1992) for the planets and the Moon, H of the JPL
// small-body database for the minor planets.
const BodyConstants kBodies[] = {
    {RefBody::kMercury, "Mercury", kGmMercury, 2440.53, -42, 180, 180, 180},
    {RefBody::kVenus, "Venus", kGmVenus, 6051.8, -440, 255, 240, 200},
    {RefBody::kEarth, "Earth", kGmEarth, 6378.1366, -386, 80, 140, 255},
    {RefBody::kEmb, "EMB", kGmEmb, 6378.1366, -386, 80, 140, 255},
    {RefBody::kMars, "Mars", kGmMars, 3396.19, -152, 255, 90, 50},
    {RefBody::kJupiter, "Jupiter", kGmJupiter, 71492.0, -940, 230, 190, 140},
    {RefBody::kSaturn, "Saturn", kGmSaturn, 60268.0, -888, 240, 220, 150},
    {RefBody::kUranus, "Uranus", kGmUranus, 25559.0, -719, 150, 230, 230},
    {RefBody::kNeptune, "Neptune", kGmNeptune, 24764.0, -687, 90, 120, 255},
    {RefBody::kPluto, "Pluto", kGmPluto, 1188.3, -100, 200, 160, 130},
    {RefBody::kMoon, "Moon", kGmMoon, 1737.4, 21, 220, 220, 220},
    {RefBody::kCeres, "Ceres", kGmCeres, 469.7, 334, 170, 150, 130},
    {RefBody::kPallas, "Pallas", kGmPallas, 256.0, 413, 150, 170, 140},
    {RefBody::kVesta, "Vesta", kGmVesta, 262.7, 320, 200, 200, 170},
};

constexpr double kAuKm = 149597870.700;  // DE431's astronomical unit
constexpr int kFlags = SEFLG_SWIEPH | SEFLG_HELCTR | SEFLG_XYZ | SEFLG_EQUATORIAL | SEFLG_J2000 |
                       SEFLG_NONUT | SEFLG_TRUEPOS | SEFLG_NOABERR | SEFLG_NOGDEFL | SEFLG_ICRS |
                       SEFLG_SPEED;

int SweNumber(RefBody body) {
  switch (body) {
    case RefBody::kMercury: return SE_MERCURY;
    case RefBody::kVenus: return SE_VENUS;
    case RefBody::kEarth: return SE_EARTH;
    case RefBody::kMars: return SE_MARS;
    case RefBody::kJupiter: return SE_JUPITER;
    case RefBody::kSaturn: return SE_SATURN;
    case RefBody::kUranus: return SE_URANUS;
    case RefBody::kNeptune: return SE_NEPTUNE;
    case RefBody::kPluto: return SE_PLUTO;
    case RefBody::kMoon: return SE_MOON;
    case RefBody::kCeres: return SE_CERES;
    case RefBody::kPallas: return SE_PALLAS;
    case RefBody::kVesta: return SE_VESTA;
    case RefBody::kEmb: break;
  }
  throw std::logic_error("no direct reference body");
}

// Raw state in AU and AU/day.
void SweState(int ipl, int flags, double jd, double out[6]) {
  char err[AS_MAXCH] = "";
  const int got = swe_calc(jd, ipl, flags, out, err);
  if (got < 0 || (got & SEFLG_SWIEPH) == 0)
    throw std::runtime_error("Swiss Ephemeris refused body " + std::to_string(ipl) + " at JD " +
                             std::to_string(jd) + ": " + err +
                             " (the ephemeris files of swe-standard-data are needed)");
}

}  // namespace

const double kSunGm = 1.3271244004193938E+11;  // 10
const double kSunRadiusKm = travo::kSunRadius * 1e6;  // the program's one Sun radius

const BodyConstants& ConstantsOf(RefBody body) {
  for (const auto& b : kBodies)
    if (b.body == body) return b;
  throw std::logic_error("unknown body");
}

long double MassFromGm(double gmKm3s2) {
  // km^3/s^2 -> Gm^3/day^2: (1e-6)^3 * 86400^2.
  const long double gm = static_cast<long double>(gmKm3s2) * 1e-18L * 86400.0L * 86400.0L;
  return gm / travo::SessionState{}.G;
}

double SolarTermFromOrbit(double x, double y, double z, double vx, double vy, double vz) {
  // The program's own formula, with its session constants.
  return travo::engine::SolarTermFromOrbit(x, y, z, vx, vy, vz, travo::SessionState{});
}

void OpenReference(const std::string& path) {
  ephePath = path;
  // The planet, Moon and main-asteroid files of the current era must be there.
  for (const char* file : {"sepl_18.se1", "semo_18.se1", "seas_18.se1"})
    RequireSource(ephePath + "/" + file, "swe-standard-data");
  swe_set_ephe_path(const_cast<char*>(ephePath.c_str()));
}

// The ephemeris files each cover 600 years from year 0. Near a boundary the
// answer (at the kilometre level for the outer planets) depends on which file
// the library still has open from earlier calls; starting those epochs with no
// file open makes every answer a function of the epoch alone, so the build and
// the check see the same reference whatever order they ask in.
void ForgetOpenFilesNearBoundary(double jdTT) {
  const double year = 2000.0 + (jdTT - travo::kJulianDayJ2000) / 365.25;
  const double fromBoundary = std::fabs(year - 600.0 * std::round(year / 600.0));
  if (fromBoundary < 3.0) {
    swe_close();
    swe_set_ephe_path(const_cast<char*>(ephePath.c_str()));
  }
}

void ReferenceState(RefBody body, double jdTT, double state[6]) {
  double raw[6];
  ForgetOpenFilesNearBoundary(jdTT);
  if (body == RefBody::kEmb) {
    double earth[6], moon[6];
    SweState(SE_EARTH, kFlags, jdTT, earth);
    SweState(SE_MOON, kFlags & ~SEFLG_HELCTR, jdTT, moon);
    const double f = kGmMoon / (kGmEarth + kGmMoon);
    for (int k = 0; k < 6; ++k) raw[k] = earth[k] + f * moon[k];
  } else if (body == RefBody::kMoon) {
    SweState(SE_MOON, kFlags & ~SEFLG_HELCTR, jdTT, raw);
  } else {
    SweState(SweNumber(body), kFlags, jdTT, raw);
  }
  for (int k = 0; k < 3; ++k) state[k] = raw[k] * kAuKm * 1e-6;            // Gm
  for (int k = 3; k < 6; ++k) state[k] = raw[k] * kAuKm / 86400.0;         // km/s
}

}  // namespace mkdata
