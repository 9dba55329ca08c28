// The follow-up work of the pair searches: impacts found by the spatial
// detector, the ground track of an eclipse, occultation or transit found by
// the angular or star detector (traced point by point with FindSpot and
// written to "*.OCC" path files), and multiple conjunctions.
//
// Eclipse, occultation and transit are one geometry here: a nearer body n in
// front of a farther body f (the Sun, a planet) or of a star, as seen from the
// Earth. The shadow axis runs from f through n; where it meets the Earth
// ellipsoid is the central line of the path.
//
// Frames and units: positions in Gm, in the integration frame (the true
// equator and equinox of the frame epoch), so that the Greenwich apparent
// sidereal time (mean sidereal time plus the equation of the equinoxes)
// turns them into Earth-fixed longitudes. Times: JD2000 (days from
// JD 2451545.0), TT unless said UT. Angles on the interfaces in degrees
// unless said radians; longitudes east positive, -180..180; latitudes
// geodetic on the ellipsoid a = 6378.14 km, e^2 = 0.006694378.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frame/geodesy.h"
#include "frame/sidereal_time.h"
#include "core/time_origins.h"
#include "search/angular_detector.h"
#include "search/reports.h"
#include "search/search_types.h"

namespace travo::search {

// ---------------------------------------------------------------- constants

// The ellipsoid and the sidereal time are the frame's (frame/geodesy.h,
// frame/sidereal_time.h).
using frame::kEarthEquatorialRadius;
using frame::kEarthEccentricitySquared;
using frame::kGeodeticFactor;
inline constexpr double kEarthRotation = static_cast<double>(frame::kEarthRotationRate);  // rad/day
static_assert(kEarthRotation == 6.3003881, "the shadow's ground speed keeps its rate");

}  // namespace travo::search

#include "search/ground_paths.h"
#include "search/impacts.h"
#include "search/multiple_conjunctions.h"
