// Drawing ground paths on a plate-carree world map: the central line of
// every track, its two limits, UT time ticks and a legend.
#pragma once
#include <string>
#include <vector>

#include "path_file.h"
#include "platform/canvas.h"

namespace travo::paths {

// Map area of the picture (the legend goes below it).
struct MapLayout {
  int width = 1600;
  int mapHeight = 800;
  int legendRowHeight = 20;
  int legendColumns = 2;
  int legendRowsMax = 40;  // further tracks are drawn and counted in one last row
};

// Canvas height for a number of tracks (the legend's rows capped).
int PictureHeight(const MapLayout& layout, int tracks);

// Pixel of a geographic position (degrees): x from -180 (left) to +180,
// y from +90 (top) to -90.
double MapX(const MapLayout& layout, double longitude);
double MapY(const MapLayout& layout, double latitude);

// The point at distance km from lon/lat on the initial bearing (degrees from
// north through east), on a sphere of 6371 km.
void Destination(double longitude, double latitude, double bearing, double km, double* lon, double* lat);

// The half-width of the path across the track: the shadow on the ground is an
// ellipse of semi-axes HWmax along the azimuth of the far body and HWmin
// across it; its extent across a track of bearing b (degrees).
double AcrossTrackHalfWidth(const PathSample& s, double bearing);

// Colour of track number n (distinct for the first twelve, then repeating).
int32_t TrackColour(int n);

// Draws the map (the picture file when it can be read, else an ocean-blue
// background), a 30-degree graticule, every track and the legend. Returns
// the number of tracks drawn.
int DrawPaths(platform::Canvas& canvas, const MapLayout& layout, const std::vector<PathFile>& files,
              const std::string& mapPicture);

// The world map picture: IMG/WMAPSM.PNG in the first of $TRAVO11DIR, the
// directory of the program, its parent, the current directory and its parent
// that has one; "" when none.
std::string FindWorldMap(const std::string& programPath);

}  // namespace travo::paths
