// The world map and location picker: a plate-carree map of the Earth in the
// graphics window, the mouse position as latitude and longitude with the
// nearest place of the location library, a left click to zoom in on a detail
// map (or back out), a right click to set the observing site, Esc to leave.
//
// Maps (image directory): WMAPSM.PNG, the full map stretched to the window;
// WMAPBIG.PNG (9600 x 6000) for zooming when that file is larger than
// 1000000 bytes, WMAPMED.PNG (3200 x 2000) otherwise. Every map is plate
// carree: x proportional to longitude from -180 deg at the left edge to +180
// deg at the right, y proportional to latitude from +90 deg at the top to
// -90 deg at the bottom.
//
// Angles in this header are degrees (east and north positive) unless a name
// says radians; pixels count from 0, 0 at the top left of the window.
#pragma once
#include <string>
#include <vector>

#include "catalog/sites.h"
#include "platform/console.h"
#include "platform/window.h"

namespace travo::graphics {

// The longitude and latitude ranges a view spans: west and east edges of the
// picture (west < east), north and south edges (north > south).
struct MapView {
  double westDeg = -180;
  double eastDeg = 180;
  double northDeg = 90;
  double southDeg = -90;
};

// The whole Earth.
constexpr MapView kFullMap{};

// Pixel (px, py) of a width x height picture showing `view` -> latitude and
// longitude of the pixel's centre. False (outputs untouched) when the pixel
// lies outside the picture or the picture has no pixels.
bool PixelToLatLon(const MapView& view, int width, int height, int px, int py, double& latDeg,
                   double& lonDeg);
// The inverse: the (fractional) pixel position of a point; a pixel's centre
// is at its index + 0.5. Points outside the view give positions outside
// 0..width, 0..height.
void LatLonToPixel(const MapView& view, int width, int height, double latDeg, double lonDeg,
                   double& px, double& py);

// The part of a detail map shown when zooming in on a point: the rectangle
// srcX, srcY, width x height of the detail map (detailWidth x detailHeight
// pixels, plate carree over the whole Earth), centred on the point and shifted
// to lie inside the map, drawn stretched over the window; `view` is the
// longitude and latitude range it spans. The rectangle is the window's size
// (one map pixel per window pixel) unless the map is smaller.
struct DetailCrop {
  int srcX = 0;
  int srcY = 0;
  int width = 0;
  int height = 0;
  MapView view;
};
DetailCrop ZoomCrop(int detailWidth, int detailHeight, int windowWidth, int windowHeight,
                    double latDeg, double lonDeg);

// The detail map to zoom into: WMAPBIG.PNG when that file is larger than
// 1000000 bytes, else WMAPMED.PNG; with its prescribed size in pixels.
struct DetailMap {
  std::string file;  // full path
  int width = 0;
  int height = 0;
};
DetailMap ChooseDetailMap(const std::string& imageDir);
// The full map: imageDir + "WMAPSM.PNG".
std::string FullMapFile(const std::string& imageDir);

// The graticule over a picture of `view`: parallels every 10 deg and
// meridians every 15 deg; the equator, the poles, the zero meridian and the
// date line solid, the others dashed. On the full map these are the lines
// y = k * height / 18 and x = k * width / 24.
void DrawGraticule(platform::Canvas& canvas, const MapView& view);

// The texts on the console while the picker runs.
// The status line (last console row): "Left Click: Zoom on Location  ..."
// on the full map, "... Zoom to full map  ..." when zoomed.
std::string PickerStatusLine(bool zoomed);
// The mouse read-out: the point ("Lat:" "###.#" N/S, "Lon:" "####.#" E/W),
// then "Nearest Loc.:" with the first 13 characters of the nearest place's
// name (UTF-8, as the list writes it), " D:" with the distance "#### km", and the place's own
// "  Lat:###.##" and " Lon:####.##". Without places only the point is shown.
std::string PointerReadout(const std::vector<catalog::GeoPlace>& places, double latDeg,
                           double lonDeg);

// What the picker did.
struct PickResult {
  bool siteSet = false;  // a right click set the site
  int windowWidth = 0;   // the map window's size in pixels
  int windowHeight = 0;
};

// The picker in an open graphics window attached to the console: draws the
// full map and its graticule, prints the status line on the last console row
// and the mouse read-out on the row above it, then polls the keyboard and the
// mouse every 10 ms (the window is refreshed at least once per second) until
// Esc or a right click. A right click on the map sets site.latitude and
// site.longitude (radians) to the clicked point and the name to
// "Custom Site"; the height is kept. Esc leaves the site unchanged. Clicks
// outside the map change nothing. With a key script that has run out it
// throws platform::ScriptExhausted, as every waiting screen does.
PickResult PickLocation(platform::Console& console, platform::Window& window,
                        const std::string& imageDir, const std::vector<catalog::GeoPlace>& places,
                        catalog::Site& site);
// The same in a graphics area of its own over the console rows above the two
// text rows (the whole console width), closed again on return. The caller
// reopens its own window afterwards; the console's screen is restored.
PickResult PickLocation(platform::Console& console, const std::string& imageDir,
                        const std::vector<catalog::GeoPlace>& places, catalog::Site& site);

}  // namespace travo::graphics
