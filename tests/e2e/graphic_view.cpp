// The graphic view through the real program: key W on the ephemeris screen of
// DE421 for 2024-03-15, the sky picture saved with key I (TRAVO000.BMP) and
// dumped as PNG; bodies stand where the Swiss Ephemeris puts them, the grid's
// equator runs across the middle, Sirius shines at its place.
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "search_oracle.h"
#include "travo_run.h"

namespace {

using e2e::TravoRun;

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kBackground = 1 + 256 * 1 + 65536 * 1;  // RGB(1, 1, 1)

// Apparent right ascension and declination of date (radians), geocentric.
void SweApparent(double jdTT, int body, double& ra, double& dec) {
  oracle::Apparent(jdTT, body, ra, dec);
  ra *= kPi / 180;
  dec *= kPi / 180;
}

// A 24-bit bottom-up BMP, read here without the program's code.
struct Bmp {
  std::string data;
  int width = 0, height = 0, bits = 0;
  explicit Bmp(std::string bytes) : data(std::move(bytes)) {
    if (data.size() < 54) return;
    width = static_cast<int>(U32(18));
    height = static_cast<int>(U32(22));
    bits = static_cast<uint8_t>(data[28]);
  }
  uint32_t U32(size_t at) const {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(data[at + static_cast<size_t>(k)]);
    return v;
  }
  int32_t Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return -1;
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    const size_t at = U32(10) + static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * 3;
    return static_cast<uint8_t>(data[at + 2]) + 256 * static_cast<uint8_t>(data[at + 1]) +
           65536 * static_cast<uint8_t>(data[at]);
  }
  // Whether a pixel within `r` of (x, y) is drawn.
  bool DrawnNear(double x, double y, int r) const {
    const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const int32_t p = Pixel(cx + dx, cy + dy);
        if (p != kBackground && p > 0) return true;
      }
    return false;
  }
};

// The plain default view: right ascension 0 in the middle, growing to the
// left, declination up; the field 360 x 180 degrees.
void SkyPixel(const Bmp& b, double ra, double dec, double& px, double& py) {
  const double X = -std::atan2(std::sin(ra), std::cos(ra));
  px = std::round(b.width / 2.0) + X * std::round(b.width / 2.0) / kPi;
  py = std::round(b.height / 2.0) - dec * std::round(b.height / 2.0) / (kPi / 2);
}

// PNG signature and the IHDR size, read from the file's first bytes.
void PngSize(const std::string& png, int& w, int& h) {
  w = h = 0;
  if (png.size() < 24 || png.substr(1, 3) != "PNG") return;
  auto be = [&](size_t at) {
    return static_cast<int>(static_cast<uint8_t>(png[at]) << 24 | static_cast<uint8_t>(png[at + 1]) << 16 |
                            static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]));
  };
  w = be(16);
  h = be(20);
}

const char* kStart = "{Enter}{Enter}12024.0315{Enter}1{Enter}";

TEST(GraphicViewE2E, KeyWShowsTheSkyWithTheBodiesWhereTheEphemerisPutsThem) {
  TravoRun run = e2e::MakeRun("graphic-sky", true);
  e2e::Start(run, std::string(kStart) + "WI");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // The menu beside the picture and the status line under it.
  const e2e::Screen last = run.Last();
  bool menu = false, status = false;
  for (int r = 1; r <= last.Rows(); ++r) {
    menu |= last.Row(r).find("Key   Action   Status") != std::string::npos;
    status |= last.Row(r).find(" TT:  2024/03/15-00:00:00 Fri") != std::string::npos;
  }
  EXPECT_TRUE(menu);
  EXPECT_TRUE(status);

  const Bmp bmp(e2e::ReadText(run.cwd / "TRAVO000.BMP"));
  ASSERT_EQ(bmp.bits, 24);
  EXPECT_EQ(bmp.width, 688);
  EXPECT_EQ(bmp.height, 400);
  const double jd = 2460384.5;  // 2024-03-15 0h TT
  struct Body { const char* name; int swe; };
  for (const Body& body : {Body{"Sun", SE_SUN}, Body{"Moon", SE_MOON}, Body{"Jupiter", SE_JUPITER},
                           Body{"Saturn", SE_SATURN}, Body{"Mars", SE_MARS}}) {
    double ra = 0, dec = 0, px, py;
    SweApparent(jd, body.swe, ra, dec);
    SkyPixel(bmp, ra, dec, px, py);
    EXPECT_TRUE(bmp.DrawnNear(px, py, 1)) << body.name << " at " << px << "," << py;
  }
  // Empty sky far from the ecliptic stays dark.
  double px, py;
  SkyPixel(bmp, 12.0 / 12 * kPi, 60 * kPi / 180, px, py);
  EXPECT_FALSE(bmp.DrawnNear(px, py, 3));
  EXPECT_EQ(bmp.Pixel(5, 5), kBackground);

  // The picture is dumped as PNG too, at the window's size.
  int w = 0, h = 0;
  for (int n = run.Dumps(); n >= 1 && w == 0; --n) {
    char name[32];
    std::snprintf(name, sizeof name, "picture-%04d.png", n);
    if (e2e::fs::exists(run.dump / name)) PngSize(e2e::ReadText(run.dump / name), w, h);
  }
  EXPECT_EQ(w, 688);
  EXPECT_EQ(h, 400);
  EXPECT_TRUE(e2e::fs::exists(run.cwd / "TRAVO000.PNG"));
}

TEST(GraphicViewE2E, GridEquatorAndStarsOfTheCatalogue) {
  TravoRun run = e2e::MakeRun("graphic-grid", true);
  e2e::Start(run, std::string(kStart) + "W#*I");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const Bmp bmp(e2e::ReadText(run.cwd / "TRAVO000.BMP"));
  ASSERT_EQ(bmp.width, 688);
  // The equator: red dots along the middle row.
  int red = 0;
  for (int x = 0; x < bmp.width; ++x) red += bmp.Pixel(x, 200) == 255;
  EXPECT_GT(red, 200);
  // Sirius (ICRS 6h45m09s, -16 deg 43'), about 0.3 deg further east of date.
  const double ra = (6 + 45.15 / 60 + 0.02) * kPi / 12, dec = -16.72 * kPi / 180;
  double px, py;
  SkyPixel(bmp, ra, dec, px, py);
  EXPECT_TRUE(bmp.DrawnNear(px, py, 1)) << px << "," << py;
  // The status line counts the stars drawn.
  const e2e::Screen last = run.Last();
  bool counted = false;
  for (int r = 1; r <= last.Rows(); ++r) counted |= last.Row(r).find(" *m") != std::string::npos;
  EXPECT_TRUE(counted);
}

TEST(GraphicViewE2E, OrbitViewPlacesTheSunAndJupiterAroundTheEarth) {
  TravoRun run = e2e::MakeRun("graphic-orbit", true);
  e2e::Start(run, std::string(kStart) + "WOI");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const Bmp bmp(e2e::ReadText(run.cwd / "TRAVO000.BMP"));
  // The orbit view's window is square in cells: 86 x 40 -> 688 x 640 pixels,
  // half-height 800 Gm and the half-width in proportion.
  ASSERT_EQ(bmp.width, 688);
  ASSERT_EQ(bmp.height, 640);
  const double halfHeight = 800, halfWidth = 800.0 * 688 / 640;
  const double jd = 2460384.5;
  struct Body { const char* name; int swe; };
  for (const Body& body : {Body{"Sun", SE_SUN}, Body{"Jupiter", SE_JUPITER}, Body{"Mars", SE_MARS}}) {
    static char path[] = "/usr/share/libswe/ephe";
    swe_set_ephe_path(path);
    double x[6];
    char err[AS_MAXCH] = {0};
    // Geocentric rectangular, equator of date, in AU.
    ASSERT_GE(swe_calc(jd, body.swe, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_NOGDEFL, x, err), 0)
        << err;
    const double au = 149.5978707;
    const double px = 344 + x[0] * au * 344 / halfWidth;
    const double py = 320 - x[1] * au * 320 / halfHeight;
    EXPECT_TRUE(bmp.DrawnNear(px, py, 1)) << body.name << " at " << px << "," << py;
  }
}

// A program directory of its own: the build's BIN, ASC and IMG linked, its
// CFG copied, so a site set in the run is written to the copy only.
e2e::TravoRun ScratchDataRun(const std::string& name) {
  TravoRun run = e2e::MakeRun(name, false);
  namespace fs = e2e::fs;
  fs::remove_all(run.prog);
  fs::create_directories(run.prog);
  const fs::path build = TRAVO_BUILD_DIR;
  for (const char* dir : {"BIN", "ASC", "IMG"}) fs::create_directory_symlink(build / dir, run.prog / dir);
  fs::copy(build / "CFG", run.prog / "CFG", fs::copy_options::recursive);
  return run;
}

// The size of the newest picture dumped with a screen that shows `text`.
bool PictureWith(const TravoRun& run, const std::string& text, int& w, int& h) {
  for (int n = run.Dumps(); n >= 1; --n) {
    if (e2e::ReadText(run.ScreenPath(n, ".txt")).find(text) == std::string::npos) continue;
    char name[32];
    std::snprintf(name, sizeof name, "picture-%04d.png", n);
    if (!e2e::fs::exists(run.dump / name)) continue;
    PngSize(e2e::ReadText(run.dump / name), w, h);
    return w > 0;
  }
  return false;
}

TEST(GraphicViewE2E, KeyGPicksTheSiteOnTheWorldMap) {
  TravoRun run = ScratchDataRun("graphic-site");
  const std::string buildSite = e2e::ReadText(e2e::fs::path(TRAVO_BUILD_DIR) / "CFG/GEOLOC.CRD");
  e2e::Start(run, std::string(kStart) +
                      "WG{GfxMove 300,100}{GfxClick 300,100}{GfxRightClick 200,150}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;

  // The full map fills the picker's window: plate carree, the pixel centres
  // at (x + 0.5) / W of 360 degrees from -180, (y + 0.5) / H of 180 from +90.
  int w = 0, h = 0;
  ASSERT_TRUE(PictureWith(run, "Left Click: Zoom on Location", w, h));
  const double lon0 = -180 + 360 * 300.5 / w, lat0 = 90 - 180 * 100.5 / h;
  // The pointer's read-out over (300, 100), before the click.
  const int shown = run.Find("Lat:");
  ASSERT_GT(shown, 0);
  const std::string readout = e2e::ReadText(run.ScreenPath(shown, ".txt"));
  const size_t at = readout.find("Lat:");
  double lat = 0, lon = 0;
  char ns = 0, ew = 0;
  ASSERT_EQ(std::sscanf(readout.c_str() + at, "Lat:%lf %c Lon:%lf %c", &lat, &ns, &lon, &ew), 4)
      << readout.substr(at, 40);
  EXPECT_NEAR(ns == 'S' ? -lat : lat, lat0, 0.06);
  EXPECT_NEAR(ew == 'W' ? -lon : lon, lon0, 0.06);

  // The click zooms into the 9600 x 6000 detail map, one map pixel per
  // window pixel, centred on the clicked point; the right click sets the site.
  const double perX = 360.0 / 9600, perY = 180.0 / 6000;
  const double west = -180 + perX * std::round((lon0 + 180) / perX - w / 2.0);
  const double north = 90 - perY * std::round((90 - lat0) / perY - h / 2.0);
  const double wantLon = west + perX * 200.5, wantLat = north - perY * 150.5;

  std::istringstream site(e2e::ReadText(run.prog / "CFG/GEOLOC.CRD"));
  double siteLat = 0, siteLon = 0, height = 0;
  std::string name;
  ASSERT_TRUE(site >> siteLat >> siteLon >> height);
  std::getline(site, name);
  std::getline(site, name);
  EXPECT_EQ(name, "Custom Site");
  EXPECT_NEAR(siteLat, wantLat, 2 * perY);
  EXPECT_NEAR(siteLon, wantLon, 2 * perX);
  EXPECT_DOUBLE_EQ(height, 46.0);  // the height is kept
  // The build's own site file is untouched.
  EXPECT_EQ(e2e::ReadText(e2e::fs::path(TRAVO_BUILD_DIR) / "CFG/GEOLOC.CRD"), buildSite);
}

}  // namespace
