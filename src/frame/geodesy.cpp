/*
 * Relates a geocentric direction to the Earth ellipsoid, giving the surface radius and the
 * Earth-fixed longitude and latitude, with kGeodeticFactor taking both functions from geocentric
 * to geodetic latitude.
 */
#include "frame/geodesy.h"
#include "core/math_helpers.h"

#include <cmath>

namespace travo::frame {

namespace {

constexpr double kDegPerRadD = 180 / kPiD;

// Degrees to (-180, 180].
double ReduceSigned180(double deg) {
  // fmod keeps the sign of deg, so both ends need folding: 190 becomes -170, and -180 becomes 180.
  double r = std::fmod(deg, 360.0);
  if (r > 180) r -= 360;
  if (r <= -180) r += 360;
  return r;
}

}  // namespace

double EarthRadiusAt(double geocentricLatitude) {
  const double phi = std::atan(std::tan(geocentricLatitude) * kGeodeticFactor);
  return kEarthEquatorialRadius * (0.9983271 + 0.0016764 * std::cos(2 * phi) - 0.0000035 * std::cos(4 * phi));
}

void GeodeticFromGeocentric(const double p[3], double gast, double* longitude, double* latitude) {
  const double rho = std::hypot(p[0], p[1]);
  *latitude = std::atan2(p[2] * kGeodeticFactor, rho) * kDegPerRadD;
  *longitude = ReduceSigned180((std::atan2(p[1], p[0]) - gast) * kDegPerRadD);
}

}  // namespace travo::frame
