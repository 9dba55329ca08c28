// The constellations of the sky views: figure lines between their stars,
// names and the IAU boundaries, read from ASC/CONSTEL.DAT (J2000 places),
// brought to the picture's epoch with the stars (proper motion, aberration,
// precession and nutation) and drawn under them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace travo::graphics {

struct SkyFigures {
  // A point of a figure line or a boundary: J2000 (ICRS) unit vector, proper
  // motions (radians per Julian year, towards east and north), and whether a
  // new line starts at it.
  struct Point {
    double x = 0, y = 0, z = 0;
    double muEast = 0, muNorth = 0;
    bool move = true;
  };
  struct Label {
    double x = 0, y = 0, z = 0;
    std::string abbrev, name;
  };
  std::vector<Point> lines, bounds;
  std::vector<Label> names;
  // All points in one list, for the reduction: lines, then boundaries, then names.
  int Count() const {
    return static_cast<int>(lines.size() + bounds.size() + names.size());
  }
  // The J2000 direction of point k of that list `years` after J2000.
  std::array<double, 3> DirectionAt(int k, double years) const;
};

// The fields of a data line "a|b|c" (the data files of the sky views).
std::vector<std::string> SplitFields(const std::string& line);

// Reads the file; an absent or unreadable file gives no figures.
SkyFigures ReadSkyFigures(const std::string& path);

// A picture of the whole sky in J2000 right ascension (0 at the left edge,
// growing to the right) and declination (+90 at the top): the Milky Way.
struct SkyTexture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0x00RRGGBB, row by row
  // The colour towards the J2000 unit vector u, bilinear between pixels.
  uint32_t At(const std::array<double, 3>& u) const;
};
// An absent or unreadable file gives an empty picture.
SkyTexture ReadSkyTexture(const std::string& path);

}  // namespace travo::graphics
