// The Earth ellipsoid of the path searches: radius by latitude and geodetic
// coordinates of a geocentric point.
//
// Ellipsoid a = 6378.14 km, e^2 = 0.006694378 (Gm here, as the state).
#pragma once

namespace travo::frame {

inline constexpr double kEarthEquatorialRadius = 0.00637814;   // Gm
inline constexpr double kEarthEccentricitySquared = 0.006694378;
inline constexpr double kGeodeticFactor = 1.006739495;         // 1 / (1 - e^2)

// EarthRadiusAt: distance of the ellipsoid's surface from the geocentre.
//
// Given:
//   geocentricLatitude  double  radians
// Returned:
//                       double  Gm
// Notes:
//   1. The series a (0.9983271 + 0.0016764 cos 2 phi_g - 0.0000035 cos 4 phi_g)
//      in the geodetic latitude phi_g of that point (tan phi_g = tan phi /
//      (1 - e^2)); taken at the geocentric latitude it would be up to 0.1 km
//      off at mid-latitudes.
double EarthRadiusAt(double geocentricLatitude);

// GeodeticFromGeocentric: Earth-fixed longitude and geodetic latitude.
//
// Given:
//   p          double[3]  geocentric point (any length unit), true equator and
//                         equinox of date
//   gast       double     Greenwich apparent sidereal time, radians
//                         (frame::GreenwichApparentSiderealTime)
// Returned:
//   longitude  double     degrees east, (-180, 180]
//   latitude   double     geodetic, degrees
// Notes:
//   1. tan phi = tan phi' / (1 - e^2): exact for points on the ellipsoid (the
//      central line of a path), not for points above it.
void GeodeticFromGeocentric(const double p[3], double gast, double* longitude, double* latitude);

}  // namespace travo::frame
