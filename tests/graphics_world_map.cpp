// The world map and location picker: pixel <-> latitude and longitude on the
// full and zoomed views, the detail-map choice, the read-out with the nearest
// place, scripted clicks (zoom, set the site, clicks outside the map), and the
// maps of the data build checked against known geography.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/math_helpers.h"
#include "graphics/world_map.h"
#include "platform/canvas.h"
#include "platform/key_script.h"
#include "platform/window.h"
#include "scratch_files.h"
#include "scripted_console.h"

using travo::kPiD;

using travo::catalog::GeoPlace;
using travo::catalog::Site;
using namespace travo::graphics;
namespace platform = travo::platform;

namespace {

constexpr double kRad = kPiD / 180;
const std::string kBuild = TRAVO_BUILD_DIR;

const std::vector<GeoPlace> kPlaces = {
    {"Greenwich", "United Kingdom", 51.4778, -0.0015, 46},
    {"Paris", "France", 48.8566, 2.3522, 35},
    {"Tamanrasset", "Algeria", 22.785, 5.5228, 1320},
    {"Suva", "Fiji", -18.1416, 178.4419, 0},
};

// Great-circle distance in km on a sphere of 6371 km (haversine).
double GreatCircleKm(double lat1, double lon1, double lat2, double lon2) {
  const double a = std::pow(std::sin((lat2 - lat1) * kRad / 2), 2) +
                   std::cos(lat1 * kRad) * std::cos(lat2 * kRad) *
                       std::pow(std::sin((lon2 - lon1) * kRad / 2), 2);
  return 2 * 6371.0 * std::asin(std::sqrt(a));
}

Site Greenwich() { return {51.4778 * kRad, -0.0015 * kRad, 46e-9, "Greenwich"}; }

int Red(int32_t c) { return c & 255; }
int Green(int32_t c) { return (c >> 8) & 255; }
int Blue(int32_t c) { return (c >> 16) & 255; }

// Sea, from the deep ocean's near-black blue to shelf blue: blue leads.
bool SeaBlue(int32_t c) { return Blue(c) > Green(c) && Blue(c) > 1.5 * Red(c) + 5; }

// A point well inside sea or land, with what it is for the failure message.
struct GeoPoint {
  double lat, lon;
  bool water;
  const char* what;
};

}  // namespace

// ---------------------------------------------------------------- pixels

TEST(WorldMapPixels, FullMapCorners) {
  // A 1600 x 1000 window: 0.225 deg per pixel across, 0.18 deg down.
  const struct {
    int px, py;
    double lat, lon;
  } cases[] = {
      {0, 0, 90 - 0.09, -180 + 0.1125},
      {1599, 999, -90 + 0.09, 180 - 0.1125},
      {800, 500, -0.09, 0.1125},    // just right of and below the centre
      {799, 499, 0.09, -0.1125},
  };
  for (const auto& c : cases) {
    double lat = 0, lon = 0;
    ASSERT_TRUE(PixelToLatLon(kFullMap, 1600, 1000, c.px, c.py, lat, lon));
    EXPECT_NEAR(lat, c.lat, 1e-9) << c.px << "," << c.py;
    EXPECT_NEAR(lon, c.lon, 1e-9) << c.px << "," << c.py;
    double x = 0, y = 0;
    LatLonToPixel(kFullMap, 1600, 1000, lat, lon, x, y);
    EXPECT_NEAR(x, c.px + 0.5, 1e-9);
    EXPECT_NEAR(y, c.py + 0.5, 1e-9);
  }
}

TEST(WorldMapPixels, OutsideTheMapGivesNothing) {
  const int pixels[][2] = {{-1, 0}, {0, -1}, {800, 0}, {0, 400}, {100000, 100000}};
  for (const auto& p : pixels) {
    double lat = 7, lon = 8;
    EXPECT_FALSE(PixelToLatLon(kFullMap, 800, 400, p[0], p[1], lat, lon));
    EXPECT_EQ(lat, 7);
    EXPECT_EQ(lon, 8);
  }
  double lat = 0, lon = 0;
  EXPECT_FALSE(PixelToLatLon(kFullMap, 0, 0, 0, 0, lat, lon));
}

TEST(WorldMapPixels, ZoomedViewAroundTheClick) {
  // An 800 x 400 window on the 3200 x 2000 detail map (0.1125 deg by 0.09 deg
  // per pixel) around Greenwich: 90 deg by 36 deg.
  const DetailCrop crop = ZoomCrop(3200, 2000, 800, 400, 51.4778, 0.0);
  EXPECT_EQ(crop.width, 800);
  EXPECT_EQ(crop.height, 400);
  EXPECT_EQ(crop.srcX, 1200);
  EXPECT_EQ(crop.srcY, std::lround((90 - 51.4778) / 0.09 - 200));
  EXPECT_NEAR(crop.view.westDeg, -45, 1e-9);
  EXPECT_NEAR(crop.view.eastDeg, 45, 1e-9);
  EXPECT_NEAR(crop.view.northDeg - crop.view.southDeg, 36, 1e-9);
  // The window centre is within a map pixel of the clicked point.
  double lat = 0, lon = 0;
  ASSERT_TRUE(PixelToLatLon(crop.view, 800, 400, 400, 200, lat, lon));
  EXPECT_NEAR(lat, 51.4778, 0.09);
  EXPECT_NEAR(lon, 0.0, 0.1125);
  // A window pixel is one detail-map pixel: its centre is where the detail
  // map's own pixel centre lies.
  ASSERT_TRUE(PixelToLatLon(crop.view, 800, 400, 10, 20, lat, lon));
  EXPECT_NEAR(lon, -180 + (crop.srcX + 10 + 0.5) * 0.1125, 1e-9);
  EXPECT_NEAR(lat, 90 - (crop.srcY + 20 + 0.5) * 0.09, 1e-9);
}

TEST(WorldMapPixels, ZoomNearTheEdgesStaysOnTheMap) {
  const struct {
    double lat, lon;
    int srcX, srcY;
  } cases[] = {
      {89.9, 179.9, 9600 - 800, 0},
      {-89.9, -179.9, 0, 6000 - 400},
      {0, 0, 4800 - 400, 3000 - 200},
  };
  for (const auto& c : cases) {
    const DetailCrop crop = ZoomCrop(9600, 6000, 800, 400, c.lat, c.lon);
    EXPECT_EQ(crop.srcX, c.srcX) << c.lat << " " << c.lon;
    EXPECT_EQ(crop.srcY, c.srcY) << c.lat << " " << c.lon;
    EXPECT_GE(crop.view.westDeg, -180);
    EXPECT_LE(crop.view.eastDeg, 180);
  }
  // A detail map smaller than the window is cropped to itself.
  const DetailCrop small = ZoomCrop(3200, 2000, 4000, 2400, 10, 10);
  EXPECT_EQ(small.width, 3200);
  EXPECT_EQ(small.height, 2000);
  EXPECT_EQ(small.srcX, 0);
  EXPECT_EQ(small.srcY, 0);
}

// ---------------------------------------------------------------- detail map

TEST(WorldMapFiles, MediumMapUnlessTheBigOneIsLarge) {
  scratch::TempDir dir("travo-wmap");
  const struct {
    long bigBytes;  // -1: no file
    const char* file;
    int width, height;
  } cases[] = {
      {-1, "WMAPMED.PNG", 3200, 2000},
      {1000000, "WMAPMED.PNG", 3200, 2000},   // not larger than 1000000 bytes
      {1000001, "WMAPBIG.PNG", 9600, 6000},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir.path / "WMAPBIG.PNG");
    if (c.bigBytes >= 0)
      scratch::WriteWholeFile(dir.path / "WMAPBIG.PNG", std::string(c.bigBytes, 'x'));
    const DetailMap map = ChooseDetailMap(dir.str());
    EXPECT_EQ(map.file, dir.str() + c.file) << c.bigBytes;
    EXPECT_EQ(map.width, c.width);
    EXPECT_EQ(map.height, c.height);
  }
  // A real picture of another size is taken at the size it has.
  platform::Canvas canvas(320, 200);
  ASSERT_TRUE(canvas.SavePng((dir.path / "WMAPMED.PNG").string()));
  std::filesystem::remove(dir.path / "WMAPBIG.PNG");
  const DetailMap map = ChooseDetailMap(dir.str());
  EXPECT_EQ(map.width, 320);
  EXPECT_EQ(map.height, 200);
  EXPECT_EQ(FullMapFile(dir.str()), dir.str() + "WMAPSM.PNG");
}

// ---------------------------------------------------------------- graticule

TEST(WorldMapGraticule, SolidMainLinesDashedOthers) {
  platform::Canvas canvas(480, 360);
  canvas.Clear(0);
  DrawGraticule(canvas, kFullMap);
  auto litAlongRow = [&](int y) {
    int lit = 0;
    for (int x = 0; x < 480; ++x) lit += canvas.GetPixel(x, y) != 0;
    return lit;
  };
  auto litAlongColumn = [&](int x) {
    int lit = 0;
    for (int y = 0; y < 360; ++y) lit += canvas.GetPixel(x, y) != 0;
    return lit;
  };
  EXPECT_EQ(litAlongRow(9 * 360 / 18), 480);            // the equator, solid
  EXPECT_EQ(litAlongColumn(12 * 480 / 24), 360);        // the zero meridian, solid
  const int dashedRow = litAlongRow(4 * 360 / 18);      // 50 deg N
  const int dashedColumn = litAlongColumn(5 * 480 / 24);
  EXPECT_GT(dashedRow, 480 / 4);
  EXPECT_LT(dashedRow, 480 * 9 / 10);
  EXPECT_GT(dashedColumn, 360 / 4);
  EXPECT_LT(dashedColumn, 360 * 9 / 10);
  // The edges of the map: the poles and the date line, solid on the last pixels.
  EXPECT_EQ(litAlongRow(0), 480);
  EXPECT_EQ(litAlongRow(359), 480);
  EXPECT_EQ(litAlongColumn(0), 360);
  EXPECT_EQ(litAlongColumn(479), 360);
  // Between two parallels only meridian columns (x = k * 480 / 24) are lit,
  // the solid ones always.
  const int row = 4 * 360 / 18 + 5;
  for (int x = 0; x < 480; ++x) {
    const bool meridian = x % 20 == 0 || x == 479;
    if (!meridian) {
      EXPECT_EQ(canvas.GetPixel(x, row), 0) << x;
    }
  }
  for (int x : {0, 240, 479}) EXPECT_NE(canvas.GetPixel(x, row), 0) << x;
}

// ---------------------------------------------------------------- texts

TEST(WorldMapTexts, StatusLines) {
  EXPECT_EQ(PickerStatusLine(false),
            "Left Click: Zoom on Location    Right-Click: Set Location    Esc: Return without "
            "changes  ");
  EXPECT_EQ(PickerStatusLine(true),
            "Left Click: Zoom to full map    Right-Click: Set Location    Esc: Return without "
            "changes  ");
}

TEST(WorldMapTexts, ReadoutWithTheNearestPlace) {
  // Half-way across the Channel, 1 deg north of Paris.
  const std::string text = PointerReadout(kPlaces, 49.8566, 2.3522);
  EXPECT_EQ(text.substr(0, 25), "Lat: 49.9 N  Lon:   2.4 E");
  EXPECT_NE(text.find("Nearest Loc.:Paris         D: 111 km"), std::string::npos) << text;
  EXPECT_NE(text.find("  Lat: 48.86 Lon:   2.35"), std::string::npos) << text;
  // South and west; a long name is cut at 13 characters.
  std::vector<GeoPlace> places = {{"Punta Arenas Airport", "Chile", -53.0, -70.85, 0}};
  const std::string south = PointerReadout(places, -53.16, -70.9);
  EXPECT_EQ(south.substr(0, 25), "Lat: 53.2 S  Lon:  70.9 W");
  EXPECT_NE(south.find("Nearest Loc.:Punta Arenas  D:  18 km"), std::string::npos) << south;
  EXPECT_NE(south.find("Lat:-53.00 Lon: -70.85"), std::string::npos) << south;
  // A name with letters code page 437 has not: as the list writes it, 13 characters.
  const std::vector<GeoPlace> hungary = {{"Gy\u0151r-Moson-Sopron", "Hungary", 47.68, 17.63, 0}};
  const std::string gyor = PointerReadout(hungary, 47.7, 17.6);
  EXPECT_NE(gyor.find("Nearest Loc.:Gy\u0151r-Moson-So D:"), std::string::npos) << gyor;
  // Without a library only the point.
  EXPECT_EQ(PointerReadout({}, 0, 0), "Lat:  0.0 N  Lon:   0.0 E");
}

TEST(WorldMapTexts, DistanceAgreesWithTheGreatCircle) {
  // The map's flat measure against the haversine distance from London to
  // Paris (about 344 km) and from Tamanrasset to a point 300 km off.
  const struct {
    double lat, lon;
    int place;
  } cases[] = {{51.5074, -0.1278, 1}, {25.0, 7.0, 2}};
  for (const auto& c : cases) {
    double km = 0;
    const int k = travo::catalog::NearestPlace({kPlaces[c.place]}, c.lat, c.lon, &km);
    ASSERT_EQ(k, 0);
    const double gc = GreatCircleKm(c.lat, c.lon, kPlaces[c.place].latitudeDeg,
                                    kPlaces[c.place].longitudeDeg);
    EXPECT_NEAR(km, gc, 0.02 * gc) << c.lat << " " << c.lon;
  }
}

// ---------------------------------------------------------------- the picker

namespace {

// The picker on a scripted console of 100 x 30 cells with its own window of
// 800 x 448 pixels (28 rows of 16 pixels above the two text rows).
struct PickerRun {
  std::unique_ptr<platform::Console> console;
  PickResult result;
  Site site = Greenwich();

  PickerRun(const std::string& keys, const std::string& imageDir) {
    console = scripted::ScriptedConsole(keys, 100, 30);
    result = PickLocation(*console, imageDir, kPlaces, site);
  }
};

}  // namespace

TEST(WorldMapPicker, RightClickSetsTheClickedPoint) {
  scratch::TempDir dir("travo-wmap");
  // Pixel 421, 149 of 800 x 448: longitude -180 + 421.5 * 0.45, latitude 90 - 149.5 * 180 / 448.
  PickerRun run("{GfxRightClick 421,149}", dir.str());
  EXPECT_TRUE(run.result.siteSet);
  EXPECT_EQ(run.result.windowWidth, 800);
  EXPECT_EQ(run.result.windowHeight, 448);
  EXPECT_NEAR(run.site.longitude, (-180 + 421.5 * 0.45) * kRad, 1e-12);
  EXPECT_NEAR(run.site.latitude, (90 - 149.5 * 180 / 448) * kRad, 1e-12);
  EXPECT_NEAR(run.site.height, 46e-9, 1e-15);  // the height is kept
  EXPECT_EQ(run.site.name, "Custom Site");
  EXPECT_TRUE(run.console->ScriptFinished());
}

TEST(WorldMapPicker, EscAndClicksOutsideTheMapChangeNothing) {
  scratch::TempDir dir("travo-wmap");
  // A right click below and one right of the map, a right click on a console
  // cell, other keys, then Esc.
  PickerRun run("{GfxRightClick 10,448}{GfxRightClick 800,10}{RightClick 5,5}x{Enter}{Esc}",
                dir.str());
  EXPECT_FALSE(run.result.siteSet);
  const Site g = Greenwich();
  EXPECT_EQ(run.site.latitude, g.latitude);
  EXPECT_EQ(run.site.longitude, g.longitude);
  EXPECT_EQ(run.site.name, g.name);
  EXPECT_TRUE(run.console->ScriptFinished());
}

TEST(WorldMapPicker, ZoomInThenSetTheSite) {
  scratch::TempDir dir("travo-wmap");
  // Zoom in on pixel 400, 112 (lon 0.225, lat 44.8), then right-click the
  // window centre: without maps the detail map is the 3200 x 2000 one.
  PickerRun run("{GfxClick 400,112}{GfxRightClick 400,224}", dir.str());
  ASSERT_TRUE(run.result.siteSet);
  const double lat0 = 90 - 112.5 * 180 / 448, lon0 = -180 + 400.5 * 0.45;
  const DetailCrop crop = ZoomCrop(3200, 2000, 800, 448, lat0, lon0);
  double lat = 0, lon = 0;
  ASSERT_TRUE(PixelToLatLon(crop.view, 800, 448, 400, 224, lat, lon));
  EXPECT_NEAR(run.site.latitude, lat * kRad, 1e-12);
  EXPECT_NEAR(run.site.longitude, lon * kRad, 1e-12);
  EXPECT_NEAR(lat, lat0, 0.1);  // the centre of the zoomed view is the clicked point
}

TEST(WorldMapPicker, SecondClickReturnsToTheFullMap) {
  scratch::TempDir dir("travo-wmap");
  PickerRun run("{GfxClick 100,100}{GfxClick 700,300}{GfxRightClick 421,149}", dir.str());
  ASSERT_TRUE(run.result.siteSet);
  EXPECT_NEAR(run.site.longitude, (-180 + 421.5 * 0.45) * kRad, 1e-12);
  EXPECT_NEAR(run.site.latitude, (90 - 149.5 * 180 / 448) * kRad, 1e-12);
}

TEST(WorldMapPicker, StatusLineAndReadoutOnTheConsole) {
  scratch::TempDir dir("travo-wmap");
  Site site = Greenwich();
  {
    // The read-out names the point under the pointer (23.1 N, 9.7 E; the
    // nearest place is Tamanrasset) on the row above the status line.
    auto console = scripted::ScriptedConsole("{GfxMove 421,166}{Esc}", 100, 30);
    platform::Window window(*console, 800, 448);
    PickLocation(*console, window, dir.str(), kPlaces, site);
    EXPECT_EQ(console->RowText(30).substr(0, 28), "Left Click: Zoom on Location");
    const std::string readout = console->RowText(29);
    EXPECT_EQ(readout.substr(0, 25), "Lat: 23.1 N  Lon:   9.7 E") << readout;
    EXPECT_NE(readout.find("Nearest Loc.:Tamanrasset"), std::string::npos) << readout;
  }
  {
    // After a zoom the status line offers the way back.
    auto console = scripted::ScriptedConsole("{GfxClick 421,166}{Esc}", 100, 30);
    platform::Window window(*console, 800, 448);
    PickLocation(*console, window, dir.str(), kPlaces, site);
    EXPECT_EQ(console->RowText(30).substr(0, 28), "Left Click: Zoom to full map");
  }
  EXPECT_EQ(site.name, "Greenwich");
}

TEST(WorldMapPicker, ConsoleScreenComesBack) {
  scratch::TempDir dir("travo-wmap");
  auto console = scripted::ScriptedConsole("{Esc}", 100, 30);
  console->PrintAt(30, 1, "the screen before", 14, 1);
  Site site = Greenwich();
  PickLocation(*console, dir.str(), kPlaces, site);
  EXPECT_EQ(console->RowText(30).substr(0, 17), "the screen before");
  EXPECT_EQ(console->AttachedWindow(), nullptr);
}

TEST(WorldMapPicker, ScriptRunningOutEndsThePicker) {
  scratch::TempDir dir("travo-wmap");
  auto console = scripted::ScriptedConsole("{GfxMove 5,5}", 100, 30);
  Site site = Greenwich();
  EXPECT_THROW(PickLocation(*console, dir.str(), kPlaces, site), platform::ScriptExhausted);
  EXPECT_EQ(site.name, "Greenwich");
}

TEST(WorldMapPicker, PointerMoveInKeyScripts) {
  const auto items = platform::ParseKeyScript("{GfxMove 12,34}", false);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].event.kind, platform::InputEvent::Kind::Move);
  EXPECT_TRUE(items[0].event.graphics);
  EXPECT_EQ(items[0].event.px, 12);
  EXPECT_EQ(items[0].event.py, 34);
}

TEST(WorldMapPicker, ZoomShowsTheCroppedPixelsOfTheDetailMap) {
  // A synthetic 3200 x 2000 detail map whose pixels tell where they are
  // (red = x mod 256, green = y mod 256, blue = x / 256 + 16 * (y / 256)); a
  // big map of under 1000000 bytes, so the medium one is used.
  scratch::TempDir dir("travo-wmap");
  {
    platform::Canvas map(3200, 2000);
    for (int y = 0; y < 2000; ++y)
      for (int x = 0; x < 3200; ++x)
        map.DrawPixel(x, y, platform::Rgb(x % 256, y % 256, x / 256 + 16 * (y / 256)));
    ASSERT_TRUE(map.SavePng((dir.path / "WMAPMED.PNG").string()));
    scratch::WriteWholeFile(dir.path / "WMAPBIG.PNG", std::string(999999, 'x'));
  }
  auto console = scripted::ScriptedConsole("", 100, 30);
  platform::Window window(*console, 800, 448);
  double x0 = 0, y0 = 0;
  LatLonToPixel(kFullMap, 800, 448, -30, 100, x0, y0);
  console->SetScript(platform::ParseKeyScript(
      "{GfxClick " + std::to_string(int(x0)) + "," + std::to_string(int(y0)) + "}{Esc}", false));
  Site site = Greenwich();
  PickLocation(*console, window, dir.str(), kPlaces, site);
  double lat = 0, lon = 0;
  ASSERT_TRUE(PixelToLatLon(kFullMap, 800, 448, int(x0), int(y0), lat, lon));
  const DetailCrop crop = ZoomCrop(3200, 2000, 800, 448, lat, lon);
  int checked = 0;
  for (int y = 3; y < 448; y += 37)
    for (int x = 5; x < 800; x += 41) {
      double la = 0, lo = 0;
      ASSERT_TRUE(PixelToLatLon(crop.view, 800, 448, x, y, la, lo));
      // Skip the graticule's rows and columns.
      const double pxDeg = 800 / (crop.view.eastDeg - crop.view.westDeg);
      const double pyDeg = 448 / (crop.view.northDeg - crop.view.southDeg);
      if (std::fabs(std::remainder(lo, 15.0)) * pxDeg < 2 ||
          std::fabs(std::remainder(la, 10.0)) * pyDeg < 2)
        continue;
      const int mx = crop.srcX + x, my = crop.srcY + y;
      EXPECT_EQ(window.canvas().GetPixel(x, y),
                platform::Rgb(mx % 256, my % 256, mx / 256 + 16 * (my / 256)))
          << x << "," << y;
      ++checked;
    }
  EXPECT_GT(checked, 150);
}

// ---------------------------------------------------------------- the built maps

TEST(WorldMapData, ZoomedPictureIsTheRightPartOfTheDetailMap) {
  // Zoom in on the Strait of Gibraltar with the built maps; then sea and land
  // on either side must be where the zoomed view puts them.
  const std::string img = kBuild + "/IMG/";
  auto console = scripted::ScriptedConsole("", 100, 30);
  platform::Window window(*console, 800, 448);
  double x = 0, y = 0;
  LatLonToPixel(kFullMap, 800, 448, 35.95, -5.6, x, y);
  console->SetScript(platform::ParseKeyScript(
      "{GfxClick " + std::to_string(int(x)) + "," + std::to_string(int(y)) + "}{Esc}", false));
  Site site = Greenwich();
  PickLocation(*console, window, img, kPlaces, site);
  const DetailMap detail = ChooseDetailMap(img);
  double lat0 = 0, lon0 = 0;
  ASSERT_TRUE(PixelToLatLon(kFullMap, 800, 448, int(x), int(y), lat0, lon0));
  const MapView view = ZoomCrop(detail.width, detail.height, 800, 448, lat0, lon0).view;
  const GeoPoint points[] = {
      {36.2, -3.5, true, "Alboran Sea"},
      {34.6, -5.0, false, "northern Morocco"},
      {37.6, -4.5, false, "Andalusia"},
      {36.0, -7.5, true, "Gulf of Cadiz"},
  };
  for (const auto& p : points) {
    LatLonToPixel(view, 800, 448, p.lat, p.lon, x, y);
    const int32_t c = window.canvas().GetPixel(int(x), int(y));
    const bool blue = SeaBlue(c);
    EXPECT_EQ(blue, p.water) << p.what << ": rgb " << Red(c) << "," << Green(c) << "," << Blue(c);
  }
}

TEST(WorldMapData, SizesAndKnownGeography) {
  const std::string img = kBuild + "/IMG/";
  const struct {
    const char* file;
    int width, height;
  } maps[] = {{"WMAPSM.PNG", 1600, 1000}, {"WMAPMED.PNG", 3200, 2000}, {"WMAPBIG.PNG", 9600, 6000}};
  // Points well inside sea or land at the detail maps' scale (known geography).
  const GeoPoint points[] = {
      {0, -160, true, "central Pacific"},
      {23, 10, false, "Sahara"},
      {-25, -45, true, "South Atlantic off Brazil"},
      {-25, 135, false, "central Australia"},
      {7.5, 80.7, false, "Sri Lanka"},
      {4.5, 80.7, true, "south of Sri Lanka"},
      {-33.2, 20.0, false, "Western Cape"},
      {-35.8, 20.0, true, "off Cape Agulhas"},
  };
  for (const auto& m : maps) {
    const std::string file = img + m.file;
    int w = 0, h = 0;
    ASSERT_TRUE(platform::Canvas::BitmapSize(file, w, h)) << file;
    EXPECT_EQ(w, m.width) << file;
    EXPECT_EQ(h, m.height) << file;
    platform::Canvas canvas(w, h);
    ASSERT_TRUE(canvas.DisplayBitmap(file, 0, 0));
    for (const auto& p : points) {
      double x = 0, y = 0;
      LatLonToPixel(kFullMap, w, h, p.lat, p.lon, x, y);
      const int32_t c = canvas.GetPixel(static_cast<int>(x), static_cast<int>(y));
      const bool blue = SeaBlue(c);
      EXPECT_EQ(blue, p.water) << m.file << " " << p.what << ": rgb " << Red(c) << ","
                               << Green(c) << "," << Blue(c);
    }
    // The polar caps: Antarctic ice is white, not blue.
    const int32_t pole = canvas.GetPixel(w / 2, h - 2);
    EXPECT_GT(Red(pole), 150) << m.file;
    EXPECT_GT(Green(pole), 150) << m.file;
    // Beyond the source's +-83.33 degrees the caps change smoothly along a
    // parallel: no stripe of an edge pixel runs up to the pole (north of
    // Greenland, along the Antarctic coast).
    for (double lat : {84.5, 87.0, -84.5, -87.0}) {
      double x0, y;
      LatLonToPixel(kFullMap, w, h, lat, 0, x0, y);
      int worst = 0;
      for (int x = 1; x < w; ++x) {
        const int32_t a = canvas.GetPixel(x - 1, static_cast<int>(y));
        const int32_t b = canvas.GetPixel(x, static_cast<int>(y));
        worst = std::max({worst, std::abs(Red(a) - Red(b)), std::abs(Green(a) - Green(b)),
                          std::abs(Blue(a) - Blue(b))});
      }
      EXPECT_LE(worst, 6) << m.file << " at latitude " << lat;
    }
  }
  // The big map is large enough to be the one zoomed into.
  EXPECT_EQ(ChooseDetailMap(img).file, img + "WMAPBIG.PNG");
}
