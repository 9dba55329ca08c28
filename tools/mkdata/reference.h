// The reference ephemeris (Swiss Ephemeris files of swe-standard-data, a
// compression of JPL DE431) and the physical constants of the data-set bodies.
#pragma once
#include <string>
#include <vector>

namespace mkdata {

// A body of the planetary data sets.
enum class RefBody { kMercury, kVenus, kEarth, kEmb, kMars, kJupiter, kSaturn, kUranus,
                     kNeptune, kPluto, kMoon, kCeres, kPallas, kVesta };

struct BodyConstants {
  RefBody body;
  const char* name;        // name line of the parameter file (9 characters kept)
  double gm;               // km^3/s^2
  double radiusKm;
  int absoluteMagnitude;   // V(1,0) in hundredths
  int red, green, blue;    // display colour
};

const BodyConstants& ConstantsOf(RefBody body);

// The Sun's GM (km^3/s^2), radius (km) and colour.
extern const double kSunGm;
extern const double kSunRadiusKm;

// Mass in 10^24 kg from GM in km^3/s^2, with the program's G (Gm^3 / (10^24 kg day^2)).
long double MassFromGm(double gmKm3s2);

// Energy-based solar-term coefficient of a heliocentric orbit: position Gm,
// velocity Gm/day; 18 E / c^2, 0 for an unbound orbit. The same rule the
// program applies to saved states whose coefficient is 0.
double SolarTermFromOrbit(double x, double y, double z, double vx, double vy, double vz);

// Opens the Swiss Ephemeris files in `path`; throws naming swe-standard-data when absent.
void OpenReference(const std::string& path);

// State at JD (TT): position Gm, velocity km/s, heliocentric J2000 (ICRS)
// equatorial, geometric. The Moon is geocentric; the Earth-Moon barycentre is
// formed from the Earth and the geocentric Moon with the GM ratio.
// Throws when the library answers from anything but its ephemeris files.
void ReferenceState(RefBody body, double jdTT, double state[6]);

}  // namespace mkdata
