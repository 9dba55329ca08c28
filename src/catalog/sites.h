// Observing sites: the current site (GEOLOC.CRD), the location library
// (GEOSITES.DAT), the minor-planet observatory codes (OBSCODES.DIS and
// OBSCODES.NAM); the site dialog is reduce/site_dialog.h.
//
// A site: geodetic latitude and longitude in radians (east positive), height
// above the ellipsoid in Gm, and a name. Text files are UTF-8; names are
// converted to code page 437 only when shown on the console.
#pragma once
#include <string>
#include <vector>

#include "core/session_state.h"

namespace travo::catalog {

struct Site {
  double latitude = 0;   // radians, north positive
  double longitude = 0;  // radians, east positive, (-pi, pi]
  double height = 0;     // Gm
  std::string name;
};

// GEOLOC.CRD: line 1 latitude and longitude in degrees and the height in
// metres, line 2 the name. Throws RunError 53 when the file is missing and
// 62 when a number or the name line is missing.
Site ReadSite(const std::string& path);
// Writes GEOLOC.CRD through a temporary file renamed into place, so a failed
// write never leaves the user without a site. Throws RunError 70 (or 52) when
// the file cannot be written.
void WriteSite(const std::string& path, const Site& site);
// A longitude in degrees reduced to (-180, 180].
double ReduceLongitudeDeg(double lonDeg);
// The site fields of the session from a site and back.
void ApplySite(const Site& site, SessionState& state);
Site SessionSite(const SessionState& state);

// One place of GEOSITES.DAT (fixed columns, counted in characters):
// 1-24 name, 26-44 region or country, 46-52 latitude (degrees), 53-60
// longitude (degrees, east positive), 61- height (metres, integer).
struct GeoPlace {
  std::string name;    // trimmed
  std::string region;  // trimmed
  double latitudeDeg = 0;
  double longitudeDeg = 0;
  int heightM = 0;
};
// Reads the library; a missing file gives an empty list (lookups then find
// nothing). Lines too short for the coordinates, or whose coordinates are not
// numbers in range, are skipped.
std::vector<GeoPlace> ReadGeoSites(const std::string& path);
// The line of a place in the fixed columns (no line end).
std::string FormatGeoSite(const GeoPlace& place);

// One line of the Minor Planet Center's list of observatory codes (code in
// columns 1-3, east longitude 5-13, rho cos phi' 14-21, rho sin phi' 22-30,
// name from 31) as a line of OBSCODES.DIS ("code rho-sin rho-cos longitude")
// and one of OBSCODES.NAM ("code name"). False for header lines and for
// observatories without parallax constants (spacecraft, roving observers).
bool ConvertMpcObservatoryLine(const std::string& line, std::string& disLine,
                               std::string& namLine);

// Observatory lookup by minor-planet observatory code: false for the codes
// without a fixed site ("245", "500", and codes after "246" and before "251"
// as text), for an unknown code and when the files are missing.
bool LookUpObservatory(const std::string& cfgDir, const std::string& code, Site& site);
// The observatory list (OBSCODES.DIS) is in cfgDir: without it every code
// is unknown (no Debian package has the list; travo-mkdata makes it).
bool ObservatoryListInstalled(const std::string& cfgDir);
// Geodetic latitude (radians) and height (Gm) from the parallax constants
// rho sin(phi'), rho cos(phi') in Earth radii, three iterations on the
// ellipsoid a = 0.006378137 Gm, e^2 = 0.006694378.
void GeodeticFromParallaxConstants(double rhoSin, double rhoCos, double& latitude,
                                   double& height);

// The location lookup's candidates in the order they are offered: pass 1 the
// places whose upper-cased name equals the entry, pass 2 those whose
// upper-cased name contains it starting within the first four characters.
std::vector<int> LocationCandidates(const std::vector<GeoPlace>& places, const std::string& entry);

// The nearest place of the library to a point (degrees), as the world map
// shows it: the one minimising (dLon cos lat)^2 + dLat^2, dLon the short way
// round; distanceKm = 111.11 km per degree of that measure. -1 for an empty library.
int NearestPlace(const std::vector<GeoPlace>& places, double latDeg, double lonDeg,
                 double* distanceKm = nullptr);

}  // namespace travo::catalog
