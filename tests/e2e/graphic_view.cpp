// The graphic view through the real program: key W on the ephemeris screen of
// DE421 for 2024-03-15, the sky picture saved with key I (TRAVO000.BMP) and
// dumped as PNG; bodies stand where the Swiss Ephemeris puts them, the grid's
// equator runs across the middle, Sirius shines at its place.
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>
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
  // Offscreen the plain sky view is 1600 x 800 pixels: its 360 x 180 degrees
  // at one scale.
  EXPECT_EQ(bmp.width, 1600);
  EXPECT_EQ(bmp.height, 800);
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
  EXPECT_EQ(w, 1600);
  EXPECT_EQ(h, 800);
  EXPECT_TRUE(e2e::fs::exists(run.cwd / "TRAVO000.PNG"));
}

TEST(GraphicViewE2E, GridEquatorAndStarsOfTheCatalogue) {
  TravoRun run = e2e::MakeRun("graphic-grid", true);
  e2e::Start(run, std::string(kStart) + "W#*I");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const Bmp bmp(e2e::ReadText(run.cwd / "TRAVO000.BMP"));
  ASSERT_EQ(bmp.width, 1600);
  // The equator: red dots along the middle row.
  int red = 0;
  for (int x = 0; x < bmp.width; ++x) red += bmp.Pixel(x, bmp.height / 2) == 255;
  EXPECT_GT(red, 450);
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
  // The orbit view's picture is 1600 x 1000 pixels offscreen: half-height
  // 800 Gm and the half-width in proportion.
  ASSERT_EQ(bmp.width, 1600);
  ASSERT_EQ(bmp.height, 1000);
  const double halfHeight = 800, halfWidth = 800.0 * 1600 / 1000;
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
    const double px = 800 + x[0] * au * 800 / halfWidth;
    const double py = 500 - x[1] * au * 500 / halfHeight;
    EXPECT_TRUE(bmp.DrawnNear(px, py, 1)) << body.name << " at " << px << "," << py;
  }
}

// The orthogonal switch set on the text screen (W, W back, O, W again): the
// orbit view opens with its own field of 1600 Gm (10.70 AU), not the sky's.
TEST(GraphicViewE2E, OrbitViewEnteredFromTheTextScreenHasItsOwnField) {
  TravoRun run = e2e::MakeRun("graphic-orbit-text", true);
  e2e::Start(run, std::string(kStart) + "WWOW");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const e2e::Screen last = run.Last();
  bool field = false;
  for (int r = 1; r <= last.Rows(); ++r) field |= last.Row(r).find("W:   10.70 AU") != std::string::npos;
  EXPECT_TRUE(field);
}

// A program directory of its own: the build's BIN, ASC and IMG linked, its
// CFG copied, so a site set in the run is written to the copy only.
using e2e::ScratchDataRun;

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

// What the view asks the session to change: key U twice makes the output step
// a minute (the next picture one minute on), and "=" with Z puts the site
// where Mars stands at the zenith: its declination the latitude, its right
// ascension minus the Greenwich sidereal time (UT = TT - Delta-T) the
// longitude; the text screen then names the site.
TEST(GraphicViewE2E, TheViewsStepAndSiteRequestsReachTheSession) {
  TravoRun run = e2e::MakeRun("graphic-requests", true);
  e2e::Start(run, std::string(kStart) + "WUU =MARS{Enter}Z W");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  bool stepped = false, minuteStep = false;
  std::string loc;
  for (int n = 1; n <= run.Dumps(); ++n) {
    if (!e2e::fs::exists(run.ScreenPath(n, ".txt"))) continue;
    const std::string text = e2e::ReadText(run.ScreenPath(n, ".txt"));
    minuteStep |= text.find("Step:   1.00 m") != std::string::npos;
    stepped |= text.find("2024/03/15-00:01:00") != std::string::npos;
    const size_t at = text.find("Loc: ");
    if (at != std::string::npos) loc = text.substr(at + 5, 20);
  }
  EXPECT_TRUE(minuteStep);
  EXPECT_TRUE(stepped);
  ASSERT_FALSE(loc.empty());
  // "14.68°S 153.44°E": the degree sign is two bytes in the dump.
  char* end = nullptr;
  double lat = std::strtod(loc.c_str(), &end);
  const size_t hemisphere = loc.find_first_of("NS");
  ASSERT_NE(hemisphere, std::string::npos) << loc;
  double lon = std::strtod(loc.c_str() + hemisphere + 1, &end);
  const size_t side = loc.find_first_of("EW", hemisphere + 1);
  ASSERT_NE(side, std::string::npos) << loc;
  if (loc[hemisphere] == 'S') lat = -lat;
  if (loc[side] == 'W') lon = -lon;

  const double jd = 2460384.5 + 1.0 / 1440;  // the picture a minute on, TT
  double ra = 0, dec = 0;
  oracle::Apparent(jd, SE_MARS, ra, dec);
  char err[AS_MAXCH] = {0};
  const double deltaT = swe_deltat_ex(jd, SEFLG_SWIEPH, err);
  double want = ra - 15 * swe_sidtime(jd - deltaT);
  want -= 360 * std::floor((want + 180) / 360);
  EXPECT_NEAR(lat, dec, 0.011);
  EXPECT_NEAR(lon, want, 0.011);
  EXPECT_GT(run.Find("Zenith of MARS"), 0);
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

// ---------------------------------------------------------------- fixed scenes

// A star of the Swiss Ephemeris star list (sefstars.txt): its name for
// swe_fixstar2, ICRS right ascension and declination (degrees), V magnitude.
struct ListStar {
  std::string name;
  double ra = 0, dec = 0, mag = 99;
};

std::vector<ListStar> SweStarList() {
  std::vector<ListStar> out;
  std::istringstream in(e2e::ReadText("/usr/share/libswe/ephe/sefstars.txt"));
  std::string line;
  std::set<std::string> seen;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string item; std::getline(ss, item, ',');) f.push_back(item);
    if (f.size() < 14 || f[2].find("ICRS") == std::string::npos) continue;
    const std::string des = f[1];
    // Deep-sky entries carry a catalogue name (M42) in the designation field.
    if (des.empty() || des[0] == 'M' || des[0] == 'N' || !seen.insert(des).second) continue;
    ListStar s;
    s.name = "," + des;
    s.ra = 15 * (std::atof(f[3].c_str()) + std::atof(f[4].c_str()) / 60 + std::atof(f[5].c_str()) / 3600);
    const double sign = f[6].find('-') != std::string::npos ? -1 : 1;
    s.dec = sign * (std::fabs(std::atof(f[6].c_str())) + std::atof(f[7].c_str()) / 60 +
                    std::atof(f[8].c_str()) / 3600);
    s.mag = std::atof(f[13].c_str());
    out.push_back(s);
  }
  return out;
}

// The Hipparcos stars brighter than magnitude 6 of Debian's kstars-data
// (J2000 right ascension and declination in degrees, V magnitude), read from
// its fixed columns. A star of the Swiss Ephemeris list is used only where
// this second catalogue has a star within 1' of it and 0.3 magnitudes, so
// that an entry in error in one of the two lists cannot decide the test.
std::vector<ListStar> HipparcosBright() {
  std::vector<ListStar> out;
  std::istringstream in(e2e::ReadText("/usr/share/kstars/stars.dat"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 60 || line[0] == '#') continue;
    ListStar s;
    s.mag = std::atof(line.substr(46, 5).c_str());
    if (s.mag >= 6) continue;
    s.ra = 15 * (std::atof(line.substr(0, 2).c_str()) + std::atof(line.substr(2, 2).c_str()) / 60 +
                 std::atof(line.substr(4, 5).c_str()) / 3600);
    s.dec = (line[10] == '-' ? -1 : 1) *
            (std::atof(line.substr(11, 2).c_str()) + std::atof(line.substr(13, 2).c_str()) / 60 +
             std::atof(line.substr(15, 4).c_str()) / 3600);
    out.push_back(s);
  }
  return out;
}

std::array<double, 3> UnitRaDec(double raDeg, double decDeg) {
  const double a = raDeg * kPi / 180, d = decDeg * kPi / 180;
  return {std::cos(a) * std::cos(d), std::sin(a) * std::cos(d), std::sin(d)};
}
double Dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Whether the second catalogue has the star (within 1' and 0.3 magnitudes).
bool InBothLists(const ListStar& s, const std::vector<ListStar>& hip) {
  const std::array<double, 3> u = UnitRaDec(s.ra, s.dec);
  for (const ListStar& h : hip)
    if (std::fabs(h.mag - s.mag) < 0.3 && Dot(u, UnitRaDec(h.ra, h.dec)) > std::cos(kPi / 10800))
      return true;
  return false;
}

// The centre of the mark drawn near (x, y): of the pixels within 3 of the
// expected one, the one about which the light within 4 pixels is most
// symmetric (a star's rings and diamonds are; a fainter neighbour's pixels
// have no bright mirror image). False when nothing is drawn there.
bool DrawnCentre(const Bmp& b, double x, double y, double& cx, double& cy) {
  const int x0 = static_cast<int>(std::lround(x)), y0 = static_cast<int>(std::lround(y));
  // Brightness of a pixel: the sum of its red, green and blue.
  auto light = [&](int px, int py) {
    const int32_t p = b.Pixel(px, py);
    if (p < 0 || p == kBackground) return 0;
    return (p & 255) + (p >> 8 & 255) + (p >> 16 & 255);
  };
  int best = 0;
  for (int oy = -3; oy <= 3; ++oy)
    for (int ox = -3; ox <= 3; ++ox) {
      const int X = x0 + ox, Y = y0 + oy;
      if (light(X, Y) == 0) continue;  // a star's own pixel is drawn
      int score = 0;
      for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
          score += std::min(light(X + dx, Y + dy), light(X - dx, Y - dy));
      if (score > best) best = score, cx = X, cy = Y;
    }
  return best > 0;
}

// Orion at a 20-degree field: the view centred on 5h35m, 0 deg (key R) with
// the field set to 20 degrees (key V). The twenty brightest stars of the
// Swiss Ephemeris list inside the picture stand within one pixel of their
// apparent places of date, and the pixel scale fitted to them is the same in
// x and y to 0.5 %.
TEST(GraphicSceneE2E, OrionAtTwentyDegreesMatchesTheSwissEphemeris) {
  TravoRun run = e2e::MakeRun("graphic-orion", true);
  e2e::Start(run, std::string(kStart) + "W*R5.35{Enter}0{Enter}V20{Enter}I");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // Key * advances one step: the picture is of 2024-03-16 0h TT.
  bool dated = false;
  const e2e::Screen last = run.Last();
  for (int r = 1; r <= last.Rows(); ++r)
    dated |= last.Row(r).find("2024/03/16-00:00:00") != std::string::npos;
  ASSERT_TRUE(dated);
  const double jd = 2460385.5;
  const Bmp bmp(e2e::ReadText(run.cwd / "TRAVO000.BMP"));
  ASSERT_EQ(bmp.width, 1600);
  ASSERT_EQ(bmp.height, 800);

  // The plain projection about the centre v: longitude along the great
  // circle through v towards increasing right ascension (to the left),
  // latitude towards the north.
  const std::array<double, 3> v = UnitRaDec(5 * 15 + 35 * 0.25, 0);
  const std::array<double, 3> east = {-v[1], v[0], 0};
  const std::array<double, 3> north = {0, 0, 1};
  const double half = 10 * kPi / 180;                      // half-height: 10 degrees
  const double perRad = (bmp.height / 2.0) / half;          // pixels per radian, both ways

  static char path[] = "/usr/share/libswe/ephe";
  swe_set_ephe_path(path);
  std::vector<ListStar> list = SweStarList();
  ASSERT_GT(list.size(), 500u);
  const std::vector<ListStar> hip = HipparcosBright();
  ASSERT_GT(hip.size(), 4000u);
  auto confirmed = [&](const ListStar& s) { return InBothLists(s, hip); };
  struct Placed { std::string name; double mag, X, Y, px, py; };
  std::vector<Placed> inField;
  for (const ListStar& s : list) {
    char name[SE_MAX_STNAME * 2 + 1];
    std::snprintf(name, sizeof name, "%s", s.name.c_str());
    double x[6];
    char err[AS_MAXCH] = {0};
    if (swe_fixstar2(name, jd, SEFLG_SWIEPH | SEFLG_EQUATORIAL, x, err) < 0) continue;
    const std::array<double, 3> u = UnitRaDec(x[0], x[1]);
    const double X = -std::atan2(Dot(u, east), Dot(u, v)), Y = std::asin(Dot(u, north));
    const double px = bmp.width / 2.0 + X * perRad, py = bmp.height / 2.0 - Y * perRad;
    // Inside the picture with a margin for the rings.
    if (px < 20 || py < 20 || px > bmp.width - 20 || py > bmp.height - 20) continue;
    if (!confirmed(s)) continue;
    inField.push_back({s.name, s.mag, X, Y, px, py});
  }
  std::sort(inField.begin(), inField.end(), [](const Placed& a, const Placed& b) { return a.mag < b.mag; });
  ASSERT_GE(inField.size(), 20u);
  inField.resize(20);
  // Fit of the drawn centres: pixel = centre + scale * picture coordinate, for
  // x and y separately.
  double sXX = 0, sXP = 0, sX = 0, sP = 0, sYY = 0, sYQ = 0, sY = 0, sQ = 0, used = 0;
  for (const Placed& p : inField) {
    double cx = 0, cy = 0;
    if (!DrawnCentre(bmp, p.px, p.py, cx, cy)) {
      ADD_FAILURE() << p.name << " (m " << p.mag << ") not drawn near " << p.px << "," << p.py;
      continue;
    }
    EXPECT_LE(std::hypot(cx - p.px, cy - p.py), 1.0)
        << p.name << " (m " << p.mag << ") drawn at " << cx << "," << cy << ", expected "
        << p.px << "," << p.py;
    ++used;
    sXX += p.X * p.X, sXP += p.X * cx, sX += p.X, sP += cx;
    sYY += p.Y * p.Y, sYQ += p.Y * cy, sY += p.Y, sQ += cy;
  }
  const double n = used;
  const double scaleX = (n * sXP - sX * sP) / (n * sXX - sX * sX);   // X is already east-negative
  const double scaleY = -(n * sYQ - sY * sQ) / (n * sYY - sY * sY);  // Y grows upwards
  EXPECT_NEAR(scaleX / scaleY, 1.0, 0.005) << scaleX << " vs " << scaleY << " pixels per radian";
  EXPECT_NEAR(scaleY / perRad, 1.0, 0.005);
}

// The figure vertices of ASC/CONSTEL.DAT: J2000 place (unused here), the
// designation ("alp Ori") and whether a line starts there.
struct FigureVertex {
  bool move = true;
  std::string designation;
};
std::vector<FigureVertex> FigureVertices() {
  std::vector<FigureVertex> out;
  std::istringstream in(e2e::ReadText(std::string(TRAVO_BUILD_DIR) + "/ASC/CONSTEL.DAT"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("L|", 0) != 0) continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string item; std::getline(ss, item, '|');) f.push_back(item);
    if (f.size() < 7) continue;
    out.push_back({f[1] != "D", f[6]});
  }
  return out;
}

// "alp Ori" -> ",alOri", "71  Ori" -> ",71Ori": the Swiss Ephemeris' star
// nomenclature (two-letter Greek abbreviations); "" for Latin letters and
// indexed letters, which its list spells otherwise.
std::string SweNomenclature(const std::string& designation) {
  static const char* const kGreek[][2] = {
      {"alp", "al"}, {"bet", "be"}, {"gam", "ga"}, {"del", "de"}, {"eps", "ep"}, {"zet", "ze"},
      {"eta", "et"}, {"the", "th"}, {"iot", "io"}, {"kap", "ka"}, {"lam", "la"}, {"mu", "mu"},
      {"nu", "nu"},  {"xi", "xi"},  {"pi", "pi"},  {"rho", "rh"}, {"sig", "si"}, {"tau", "ta"},
      {"ups", "up"}, {"phi", "ph"}, {"chi", "ch"}, {"psi", "ps"}};
  if (designation.size() < 5) return "";
  const std::string con = designation.substr(designation.size() - 3);
  std::string head = designation.substr(0, designation.size() - 3);
  while (!head.empty() && head.back() == ' ') head.pop_back();
  if (!head.empty() && std::isdigit(static_cast<unsigned char>(head[0])) &&
      head.find(' ') == std::string::npos)
    return "," + head + con;
  for (const auto& g : kGreek)
    if (head == g[0]) return std::string(",") + g[1] + con;
  return "";
}

// Constellation figures (key 1, nothing else drawn) on the Orion view of the
// test above: every leg of a figure whose two stars the Swiss Ephemeris
// knows runs through the two stars' apparent places of date within a pixel
// (at its ends and at a quarter, half and three quarters of the way).
TEST(GraphicSceneE2E, ConstellationLinesEndOnTheirStarsPlaces) {
  TravoRun run = e2e::MakeRun("graphic-figures", true);
  e2e::Start(run, std::string(kStart) + "W1R5.35{Enter}0{Enter}V20{Enter}I");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const double jd = 2460384.5;  // 2024-03-15 0h TT
  const Bmp bmp(e2e::ReadText(run.cwd / "TRAVO000.BMP"));
  ASSERT_EQ(bmp.width, 1600);
  ASSERT_EQ(bmp.height, 800);
  const std::array<double, 3> v = UnitRaDec(5 * 15 + 35 * 0.25, 0);
  const std::array<double, 3> east = {-v[1], v[0], 0};
  const std::array<double, 3> north = {0, 0, 1};
  const double perRad = (bmp.height / 2.0) / (10 * kPi / 180);
  static char path[] = "/usr/share/libswe/ephe";
  swe_set_ephe_path(path);
  auto place = [&](const std::string& nomenclature, std::array<double, 3>& u) {
    if (nomenclature.empty()) return false;
    char name[SE_MAX_STNAME * 2 + 1];
    std::snprintf(name, sizeof name, "%s", nomenclature.c_str());
    double x[6];
    char err[AS_MAXCH] = {0};
    const int32_t flags = swe_fixstar2(name, jd, SEFLG_SWIEPH | SEFLG_EQUATORIAL, x, err);
    if (flags < 0 || !(flags & SEFLG_SWIEPH)) return false;
    u = UnitRaDec(x[0], x[1]);
    return true;
  };
  auto pixel = [&](const std::array<double, 3>& u, double& px, double& py) {
    const double X = -std::atan2(Dot(u, east), Dot(u, v)), Y = std::asin(Dot(u, north));
    px = bmp.width / 2.0 + X * perRad, py = bmp.height / 2.0 - Y * perRad;
    return Dot(u, v) > 0.5 && px > 3 && py > 3 && px < bmp.width - 3 && py < bmp.height - 3;
  };
  const std::vector<FigureVertex> vertices = FigureVertices();
  ASSERT_GT(vertices.size(), 600u);
  int legs = 0;
  std::set<std::string> stars;
  for (size_t k = 1; k < vertices.size(); ++k) {
    if (vertices[k].move) continue;
    std::array<double, 3> a, b;
    if (!place(SweNomenclature(vertices[k - 1].designation), a) ||
        !place(SweNomenclature(vertices[k].designation), b))
      continue;
    double ax, ay, bx, by;
    if (!pixel(a, ax, ay) || !pixel(b, bx, by)) continue;
    const double angle = std::acos(std::clamp(Dot(a, b), -1.0, 1.0));
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      std::array<double, 3> w;
      for (int c = 0; c < 3; ++c)
        w[static_cast<size_t>(c)] = (std::sin((1 - t) * angle) * a[static_cast<size_t>(c)] +
                                     std::sin(t * angle) * b[static_cast<size_t>(c)]) /
                                    std::sin(angle);
      double px, py;
      pixel(w, px, py);
      EXPECT_TRUE(bmp.DrawnNear(px, py, 1))
          << vertices[k - 1].designation << " - " << vertices[k].designation << " at " << t
          << ": nothing drawn near " << px << "," << py;
    }
    stars.insert(vertices[k - 1].designation);
    stars.insert(vertices[k].designation);
    ++legs;
  }
  // Orion's figure and its neighbours' in the field.
  EXPECT_GE(legs, 10);
  EXPECT_TRUE(stars.count("alp Ori") && stars.count("bet Ori") && stars.count("zet Ori"));
  // Nothing but the lines: a place away from every figure stays dark.
  int lit = 0;
  for (int y = 0; y < bmp.height; ++y)
    for (int x = 0; x < bmp.width; ++x) lit += bmp.Pixel(x, y) != kBackground;
  EXPECT_LT(lit, bmp.width * bmp.height / 50);
}

// The Milky Way (key 4) comes and goes with its key, also with the stars off
// (the pass then reduces no star at all).
TEST(GraphicViewE2E, MilkyWayKeyShowsAndHidesTheBackground) {
  TravoRun run = e2e::MakeRun("graphic-milky-way", true);
  e2e::Start(run, std::string(kStart) + "W4I4I");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  auto lit = [&](const char* file) {
    const Bmp bmp(e2e::ReadText(run.cwd / file));
    int n = 0;
    for (int y = 0; y < bmp.height; ++y)
      for (int x = 0; x < bmp.width; ++x) n += bmp.Pixel(x, y) != kBackground;
    return n;
  };
  // The band covers a good part of the whole sky; without it only the bodies remain.
  EXPECT_GT(lit("TRAVO000.BMP"), 1600 * 800 / 10);
  EXPECT_LT(lit("TRAVO001.BMP"), 2000);
}

// The horizontal view from Greenwich (the run's site: 51.477811 N,
// 0.001475 W, 46 m) at 2024-03-16 0h TT: azimuth across from the south point
// in the middle (west to the right), altitude up, one scale. The bright stars
// above the horizon stand where the Swiss Ephemeris puts them (true altitude,
// no refraction), within 2 pixels: the view's zenith is the site's geocentric
// direction, 0.19 degrees (1 pixel here) from the geodetic one the oracle
// uses, so only stars from 3 to 50 degrees up are compared. The ground below
// the horizon is shaded.
TEST(GraphicSceneE2E, HorizontalViewFromGreenwichMatchesTheSwissEphemeris) {
  TravoRun run = e2e::MakeRun("graphic-horizontal", true);
  e2e::Start(run, std::string(kStart) + "WZ*I");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const Bmp bmp(e2e::ReadText(run.cwd / "TRAVO000.BMP"));
  ASSERT_EQ(bmp.width, 1600);
  ASSERT_EQ(bmp.height, 1000);
  const double jdTT = 2460385.5;
  static char path[] = "/usr/share/libswe/ephe";
  swe_set_ephe_path(path);
  const double jdUT = jdTT - swe_deltat(jdTT);
  double geo[3] = {-0.001475, 51.477811, 46};
  const double halfH = kPi / 2, halfW = halfH * 1600 / 1000;
  const double perRad = 500 / halfH;
  EXPECT_NEAR((800 / halfW) / perRad, 1, 1e-12);
  int checked = 0;
  const std::vector<ListStar> hip = HipparcosBright();
  for (const ListStar& s : SweStarList()) {
    if (s.mag > 2.0 || !InBothLists(s, hip)) continue;
    char name[SE_MAX_STNAME * 2 + 1];
    std::snprintf(name, sizeof name, "%s", s.name.c_str());
    double x[6];
    char err[AS_MAXCH] = {0};
    if (swe_fixstar2_ut(name, jdUT, SEFLG_SWIEPH | SEFLG_EQUATORIAL, x, err) < 0) continue;
    double in[3] = {x[0], x[1], 1}, az[3];
    swe_azalt(jdUT, SE_EQU2HOR, geo, 0, 10, in, az);
    const double A = std::remainder(az[0], 360.0) * kPi / 180;  // from south towards west
    const double h = az[1] * kPi / 180;
    // Above the horizon line and its letters, and below 50 degrees, where the
    // zenith's 0.19 degrees stay within a pixel of azimuth.
    if (h < 3 * kPi / 180 || h > 50 * kPi / 180) continue;
    const double px = 800 + A * perRad, py = 500 - h * perRad;
    if (px < 20 || px > 1580 || py < 20) continue;
    double cx = 0, cy = 0;
    if (!DrawnCentre(bmp, px, py, cx, cy)) {
      ADD_FAILURE() << s.name << " not drawn near " << px << "," << py;
      continue;
    }
    EXPECT_LE(std::hypot(cx - px, cy - py), 2.0) << s.name << " at " << cx << "," << cy
                                                 << ", expected " << px << "," << py;
    ++checked;
  }
  EXPECT_GE(checked, 5);
  // Ground below, sky above: the lower corners are shaded, the upper ones not.
  EXPECT_EQ(bmp.Pixel(3, 996), 34 + 256 * 28 + 65536 * 18);
  EXPECT_EQ(bmp.Pixel(1596, 996), 34 + 256 * 28 + 65536 * 18);
  EXPECT_NE(bmp.Pixel(3, 3), 34 + 256 * 28 + 65536 * 18);
}

}  // namespace
