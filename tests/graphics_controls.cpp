// The graphic view's commands on a headless console: the cycles of the
// grid, trace and size keys, zoom limits, the saved picture read back by a
// decoder of its own, re-centring by the mouse and its cancelling, the object
// search, the menu texts, and the status line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>

#include "core/math_helpers.h"
#include "graphics/graphic_controls.h"
#include "graphics/graphic_dialogs.h"
#include "graphics/graphic_keys.h"
#include "graphics/graphic_mouse.h"
#include "graphics/graphic_search.h"
#include "scratch_files.h"
#include "scripted_console.h"

namespace {

using namespace travo;
using namespace travo::graphics;


struct Fixture {
  std::unique_ptr<platform::Console> console;
  SessionState state;
  BodySet bodies;
  reduce::EphemerisOptions options;
  timescale::DeltaTSettings deltaT;
  catalog::StarCatalogue stars;
  reduce::DisplayState display;
  frame::EpochFrame frame;
  reduce::ObserverGlobals observer;
  std::vector<int> colours;
  GraphicModel model;
  std::unique_ptr<GraphicContext> context;

  explicit Fixture(const std::string& keys = "") {
    console = scripted::ScriptedConsole(keys, 99, 35);
    bodies.Allocate(20);
    bodies.bodyCount = 2;
    bodies.name[0] = "Sun      ";
    bodies.name[1] = "Mercury  ";
    bodies.name[2] = "Venus    ";
    bodies.radius[0] = 0.696;
    display.Allocate(20);
    reduce::ResetEphemerisOptions(options, 20);
    options.geocentric = false;  // heliocentric: the Sun is the centre
    state.centreIndex = 0;
    colours.assign(22, platform::Rgb(200, 200, 50));
    frame::InitEpochFrame(frame);
    context = std::make_unique<GraphicContext>(GraphicContext{
        *console, state, state, bodies, options, deltaT, stars, display, frame, observer, colours,
        model, {}, {}, {}, nullptr, ""});
    context->unitNames = {"day ", "hr  ", "min ", "sec ", "yrJ "};
    context->unitsPerDay = {1, 24, 1440, 86400, 1 / 365.25};
    context->dayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    BuildGridNet(model.net);
    OpenGraphicsWindow(*console, model);
  }
  GraphicResult Key(const std::string& k) { return ApplyGraphicKey(*context, k); }
};

TEST(GraphicKeys, GridCycleSkipsHorizontalOutsideTopocentricMode) {
  Fixture f;
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    f.Key("#");
    seen.push_back(f.model.view.gridMode);
  }
  EXPECT_EQ(seen, (std::vector<int>{kGridEqu, kGridEcl, kGridOff, kGridEqu}));
  f.options.topocentric = true;
  f.model.view.gridMode = kGridEcl;
  f.Key("#");
  EXPECT_EQ(f.model.view.gridMode, kGridHor);
  f.Key("#");
  EXPECT_EQ(f.model.view.gridMode, kGridOff);
}

TEST(GraphicKeys, TraceAndSizeCycles) {
  Fixture f;
  std::vector<int> trace, size;
  for (int i = 0; i < 4; ++i) {
    f.Key(".");
    trace.push_back(f.model.view.traceMode);
    f.Key("0");
    size.push_back(f.model.view.planetSize);
  }
  EXPECT_EQ(trace, (std::vector<int>{kTraceDot, kTraceLine, kTraceLineMarks, kTraceOff}));
  EXPECT_EQ(size, (std::vector<int>{1, -1, 0, 1}));
}

TEST(GraphicKeys, ZoomInTwiceGivesLevelTwoAndStarsOneMagnitudeFainter) {
  Fixture f;
  f.Key("+");
  f.Key("+");
  EXPECT_EQ(f.model.view.zoomLevel, 2);
  EXPECT_EQ(f.model.view.starLevelOffset, -4);
  EXPECT_NEAR(f.model.view.viewHalfHeight, kPiD / 4, 1e-12);
  EXPECT_NEAR(f.model.view.viewHalfWidth / f.model.view.viewHalfHeight, 2, 1e-12);
}

TEST(GraphicKeys, ZoomInStopsAtTheLimitAndZoomOutAtTheWholeSphere) {
  Fixture f;
  for (int i = 0; i < 200; ++i) f.Key("+");
  const GraphicView& v = f.model.view;
  EXPECT_GE(v.baseHalfHeight / v.viewHalfHeight, kZoomLimit);
  EXPECT_LT(v.baseHalfHeight / v.viewHalfHeight, kZoomLimit * std::sqrt(2.0));
  const double limitHeight = v.viewHalfHeight;
  f.Key("+");
  EXPECT_EQ(v.viewHalfHeight, limitHeight);
  for (int i = 0; i < 200; ++i) f.Key("-");
  EXPECT_NEAR(v.viewHalfWidth, kPiD, 1e-12);
  EXPECT_NEAR(v.viewHalfHeight, kPiD / 2, 1e-12);
  EXPECT_EQ(v.zoomLevel, 0);
}

TEST(GraphicKeys, OrbitViewSetsItsFieldAndBackRestoresTheSky) {
  Fixture f;
  f.model.view.showStars = true;
  f.model.view.gridMode = kGridEcl;
  f.Key("O");
  const GraphicView& v = f.model.view;
  EXPECT_TRUE(f.options.orthogonal);
  EXPECT_EQ(v.viewHalfHeight, 800);
  EXPECT_EQ(v.baseHalfHeight, 800);
  EXPECT_FALSE(v.showStars);
  EXPECT_EQ(v.gridMode, kGridOff);
  f.Key("O");
  EXPECT_NEAR(v.viewHalfHeight, kPiD / 2, 1e-12);
  EXPECT_NEAR(v.viewHalfWidth, kPiD, 1e-12);
  EXPECT_TRUE(v.viewReset);
}

// Reads a 24-bit bottom-up BMP without the program's code.
struct Bmp {
  int width = 0, height = 0, bits = 0;
  std::string data;
  uint32_t U32(size_t at) const {
    return static_cast<uint8_t>(data[at]) | static_cast<uint8_t>(data[at + 1]) << 8 |
           static_cast<uint8_t>(data[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(data[at + 3])) << 24;
  }
  explicit Bmp(const std::string& bytes) : data(bytes) {
    width = static_cast<int>(U32(18));
    height = static_cast<int>(U32(22));
    bits = static_cast<uint8_t>(data[28]) | static_cast<uint8_t>(data[29]) << 8;
  }
  // RGB of pixel (x, y), y from the top.
  int32_t Pixel(int x, int y) const {
    const size_t offset = U32(10);
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    const size_t at = offset + static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * 3;
    const int b = static_cast<uint8_t>(data[at]), g = static_cast<uint8_t>(data[at + 1]),
              r = static_cast<uint8_t>(data[at + 2]);
    return r + 256 * g + 65536 * b;
  }
};

TEST(GraphicKeys, SavedPictureIsABmpOfTheWindowWithItsPixels) {
  scratch::TempDir dir;
  Fixture f;
  f.context->workDir = dir.path.string();
  platform::Canvas& canvas = f.model.window->canvas();
  canvas.Clear(kWindowBackground);
  canvas.DrawPixel(17, 5, platform::Rgb(255, 0, 0));
  canvas.DrawPixel(canvas.Width() - 1, canvas.Height() - 1, platform::Rgb(10, 20, 250));
  f.Key("I");
  f.Key("I");
  EXPECT_EQ(f.model.view.imageCounter, 2);
  const std::string bytes = scratch::ReadWholeFile(dir.path / "TRAVO000.BMP");
  ASSERT_GT(bytes.size(), 54u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  const Bmp bmp(bytes);
  EXPECT_EQ(bmp.width, f.model.view.width);
  EXPECT_EQ(bmp.height, f.model.view.height);
  EXPECT_EQ(bmp.bits, 24);
  EXPECT_EQ(bmp.Pixel(17, 5), platform::Rgb(255, 0, 0));
  EXPECT_EQ(bmp.Pixel(bmp.width - 1, bmp.height - 1), platform::Rgb(10, 20, 250));
  EXPECT_EQ(bmp.Pixel(0, 0), kWindowBackground);
  EXPECT_TRUE(std::filesystem::exists(dir.path / "TRAVO001.BMP"));
  const std::string png = scratch::ReadWholeFile(dir.path / "TRAVO000.PNG");
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(SavedPictureName(7), "TRAVO007.BMP");
  // The counter past 998 makes "I" do nothing.
  f.model.view.imageCounter = 999;
  f.Key("I");
  EXPECT_EQ(f.model.view.imageCounter, 999);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "TRAVO999.BMP"));
}

TEST(GraphicMouse, RightClickOnEmptySkyRecentresAndRCancels) {
  Fixture f;
  GraphicView& v = f.model.view;
  f.model.bodies.Resize(2);
  f.model.bodies.last = 2;
  // A right click a quarter width left of the centre: 6h on the equator.
  ApplyGraphicClick(*f.context, v.width / 4, v.height / 2, true);
  EXPECT_TRUE(v.viewRotated);
  EXPECT_NEAR(v.viewCentre[0], 0, 1e-9);
  EXPECT_NEAR(v.viewCentre[1], 1, 1e-9);
  EXPECT_NEAR(v.viewCentre[2], 0, 1e-9);
  f.Key("R");
  EXPECT_FALSE(v.viewRotated);
  EXPECT_TRUE(v.viewReset);
}

TEST(GraphicMouse, RightClickOnABodyFollowsIt) {
  Fixture f;
  GraphicView& v = f.model.view;
  BodyPicture& b = f.model.bodies;
  b.Resize(2);
  b.last = 2;
  b.lastPx = {100000, 100, 300};
  b.lastPy = {100000, 50, 200};
  ApplyGraphicClick(*f.context, 302, 198, true);
  EXPECT_TRUE(v.followBody);
  EXPECT_EQ(v.followedBody, 2);
  EXPECT_FALSE(v.viewRotated);
}

// The body panel's values fill their fields: nothing of what stood on those
// rows before (the menu, a longer value) shows after a short one
// ("Phase   =   0.995  1" was seen).
TEST(GraphicPanels, BodyInfoValuesFillTheirRows) {
  Fixture f("{Enter}{Enter}{Enter}");
  BodyPicture& b = f.model.bodies;
  b.Resize(2);
  b.last = 2;
  b.fraction[1] = 0.995;
  b.distance[1] = 700;
  b.ux[1] = 1, b.uy[1] = 0, b.uz[1] = 0;
  f.bodies.radius[1] = 2.44;
  f.display.x[1] = 700, f.display.y[1] = 0, f.display.z[1] = 0;
  f.display.x[0] = f.display.y[0] = f.display.z[0] = 0;
  platform::Console& c = *f.console;
  const int col = GraphicMenuColumn(f.model.view);
  for (int r = 1; r <= c.Height(); ++r) c.PrintAt(r, col, std::string(23, 'Z'), 14, 1);
  ShowBodyInfo(*f.context, 1);
  int phaseRow = 0;
  for (int r = 1; r <= c.Height(); ++r)
    if (c.RowText(r).substr(col - 1, 9) == "Phase   =") phaseRow = r;
  ASSERT_GT(phaseRow, 0);
  EXPECT_EQ(c.RowText(phaseRow).substr(col - 1, 23), "Phase   =   0.995      ");
  for (int r = phaseRow - 1; r <= phaseRow + 2; ++r)
    EXPECT_EQ(c.RowText(r).substr(col - 1, 23).find('Z'), std::string::npos) << c.RowText(r);
}

// The field dialog's default fits its field: the whole sky's 180 degrees,
// not an overflow mark.
TEST(GraphicPanels, FieldDialogShowsItsDefault) {
  Fixture f("{Enter}");
  AskField(*f.context);
  const int col = GraphicMenuColumn(f.model.view);
  EXPECT_EQ(f.console->RowText(18).substr(col - 1, 15), "Default = 180.0");
}

TEST(GraphicSearch, BodyNameConstellationAndMissingText) {
  Fixture f;
  f.stars.constellations.assign(catalog::kConstellationLabels + 1, "");
  f.stars.constellations[60] = "Ori";
  FoundObject found;
  EXPECT_TRUE(FindObject(*f.context, "VEN", found));
  EXPECT_EQ(found.body, 2);
  FoundObject con;
  EXPECT_TRUE(FindObject(*f.context, "ORI", con));
  EXPECT_EQ(con.constellation, 60);
  EXPECT_EQ(con.body, -1);
  FoundObject none;
  EXPECT_FALSE(FindObject(*f.context, "NOTHING", none));
}

TEST(GraphicSearch, ConstellationSearchHighlightsWithoutAPanel) {
  Fixture f("ORI{Enter}");
  f.stars.constellations.assign(catalog::kConstellationLabels + 1, "");
  f.stars.constellations[60] = "ORI";
  f.Key("=");
  EXPECT_EQ(f.model.view.highlightedConstellation, 60);
  EXPECT_FALSE(scripted::ScreenHas(*f.console, " Press D to redirect"));
}

TEST(GraphicMenu, RowsStatusesAndTheirColours) {
  Fixture f;
  f.model.view.traceMode = kTraceLine;
  f.model.view.gridMode = kGridEcl;
  std::string rowKeys;
  DrawGraphicMenu(*f.context, rowKeys);
  platform::Console& c = *f.console;
  const int col = GraphicMenuColumn(f.model.view);
  auto rowOf = [&](char key) {
    for (size_t i = 0; i < rowKeys.size(); ++i)
      if (rowKeys[i] == key) return static_cast<int>(i) + 1;
    return 0;
  };
  EXPECT_EQ(c.RowText(1).substr(col - 1, 21), "Key   Action   Status");
  ASSERT_GT(rowOf('.'), 0);
  EXPECT_EQ(c.RowText(rowOf('.')).substr(col - 1, 21), " .   Trace       Lin ");
  EXPECT_EQ(c.At(rowOf('.'), col + 18).fg, 10);
  ASSERT_GT(rowOf('X'), 0);  // Set Mark only in Lin mode
  EXPECT_EQ(c.RowText(rowOf('#')).substr(col - 1, 21), " #   Grid        Ecl ");
  EXPECT_EQ(c.At(rowOf('#'), col + 18).fg, 15);
  EXPECT_EQ(c.RowText(rowOf('C')).substr(col - 1, 21), " C   ContMotion  Off ");
  EXPECT_EQ(c.At(rowOf('C'), col + 18).fg, 12);
  EXPECT_EQ(c.At(rowOf('J'), col + 2).fg, 11);
  EXPECT_EQ(rowOf('M'), 0);  // no star rows with the stars off
  EXPECT_NE(c.RowText(c.Height()).find("Press a Key to select Option, Spacebar for Next Step"),
            std::string::npos);
  EXPECT_EQ(FieldRatioText(f.model.view, 149.6), "    5/");  // 90 deg / 18 deg
}

TEST(GraphicMenu, ClickOnAMenuRowActsAsItsKey) {
  Fixture f("{Click 3,91}");
  // Row 3 in the plain sky view is "O" (after the title and W).
  const GraphicResult r = GraphicToggles(*f.context);
  (void)r;
  EXPECT_TRUE(f.options.orthogonal);
}

TEST(GraphicStatus, StatusLineShowsScaleDateStepAndField) {
  Fixture f;
  f.state.epoch = 8840.0;  // 2024-03-15 12:00 TT
  DrawStatusLine(*f.context);
  const std::string row = f.console->RowText(f.model.view.gfxRows + 1);
  EXPECT_EQ(row.substr(0, 3), " TT");
  EXPECT_NE(row.find("2024/03/15-12:00:00 Fri"), std::string::npos) << row;
  EXPECT_NE(row.find(" Step:   1.00 d"), std::string::npos) << row;
  EXPECT_NE(row.find("W:  180.00"), std::string::npos) << row;
  EXPECT_EQ(f.console->At(f.model.view.gfxRows + 1, 1).bg, 4);
}

TEST(GraphicClockLock, AdvancesOnceTheComputerClockPassesTheDisplayedLocalTime) {
  const double step = 5.0 / 86400;  // 5 seconds
  const double dt = 69.2 / 86400;
  // Displayed: 12:00:00 local time (UT + 1 h) on some day.
  const double epoch = 8840.0 - 1.0 / 24 + dt - 0.5 + 0.5;  // 11:00 UT + Delta-T, as TT
  EXPECT_FALSE(ClockLockDue(epoch, dt, 1, step, 12 * 3600.0 - 1));
  EXPECT_TRUE(ClockLockDue(epoch, dt, 1, step, 12 * 3600.0 + 1));
  // Just after midnight: the clock still before midnight does not fire.
  const double early = epoch + 12.0 / 24 + 3.0 / 86400;  // 00:00:03 local
  EXPECT_FALSE(ClockLockDue(early, dt, 1, step, 86400 - 2));
  EXPECT_TRUE(ClockLockDue(early, dt, 1, step, 4));
}

TEST(GraphicRefresh, ContinuousMotionShowsTheWindowAtMostEvery45Milliseconds) {
  struct Case {
    bool horizontal;
    int grid;
    bool stars;
    double sinceLast;
    bool due;
  };
  const Case cases[] = {
      {false, kGridEqu, true, 0.044, false},  // sky view: the interval holds
      {false, kGridEqu, true, 0.046, true},
      {false, kGridOff, false, 0.045, false},  // exactly the interval: not yet
      {false, kGridOff, false, 1.0, true},
      {true, kGridHor, false, 0.001, true},   // horizontal view with its grid: every frame
      {true, kGridOff, true, 0.001, true},    // horizontal, no grid, stars: every frame
      {true, kGridOff, false, 0.001, false},  // horizontal, neither: the interval holds
      {true, kGridOff, false, 0.05, true},
  };
  for (const Case& c : cases) {
    GraphicView v;
    v.horizontalView = c.horizontal;
    v.gridMode = c.grid;
    v.showStars = c.stars;
    EXPECT_EQ(RefreshDue(v, c.sinceLast), c.due)
        << c.horizontal << " " << c.grid << " " << c.stars << " " << c.sinceLast;
  }
}

TEST(GraphicClockLock, KeyColonSetsFiveSecondStepsAndAJump) {
  Fixture f;
  const GraphicResult r = f.Key(":");
  EXPECT_TRUE(f.model.view.clockLock);
  // The view reads the session's state only: the new unit and scale are
  // asked for in the result, with the output step computed again.
  EXPECT_EQ(r.timeUnit, 3);
  EXPECT_EQ(r.stepScale, 5);
  EXPECT_TRUE(r.recomputeOutputStep);
  EXPECT_EQ(f.state.timeUnit, 0);
  EXPECT_TRUE(r.jumpRequest);
  EXPECT_EQ(r.command, GraphicCommand::Jump);
  // Time unit and back-step are refused while it holds.
  const GraphicResult u = f.Key("U");
  EXPECT_FALSE(u.timeUnit.has_value());
  f.Key("B");
  EXPECT_FALSE(f.options.backStep);
}

TEST(GraphicWindowShape, PlainPolarAndFullScreenWindows) {
  Fixture f;
  GraphicView& v = f.model.view;
  // Headless: the largest console is 160 x 50 -> 42 rows, graphics 86 x 25 cells.
  EXPECT_EQ(v.gfxColumns, 86);
  EXPECT_EQ(v.gfxRows, 25);
  EXPECT_EQ(f.console->Width(), 110);
  EXPECT_EQ(f.console->Height(), 42);
  // Offscreen pictures: 1600 x 800 for the plain sky view (its whole sky at
  // one scale), 1600 x 1000 for the others.
  EXPECT_EQ(v.width, 1600);
  EXPECT_EQ(v.height, 800);
  EXPECT_NEAR(v.viewHalfWidth / v.viewHalfHeight, 2.0, 1e-12);
  f.Key("P");
  EXPECT_EQ(v.height, 1000);
  EXPECT_EQ(v.gfxRows, 40);
  EXPECT_NEAR(v.viewHalfWidth / v.viewHalfHeight, static_cast<double>(v.width) / v.height, 1e-12);
  f.Key("F");
  EXPECT_EQ(f.console->Width(), 160);
  EXPECT_EQ(f.console->Title(), "TRAVO11.00:     Press F to exit Full Screen");
  f.Key("F");
  EXPECT_EQ(f.console->Title(), "TRAVO11.00");
}

}  // namespace

// ---------------------------------------------------------------- one scale

namespace scale {

constexpr double kDeg = kPiD / 180;

std::array<double, 3> RaDec(double raDeg, double decDeg) {
  const double a = raDeg * kDeg, d = decDeg * kDeg;
  return {std::cos(a) * std::cos(d), std::sin(a) * std::cos(d), std::sin(d)};
}
std::array<double, 3> Cross(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
std::array<double, 3> Unit(std::array<double, 3> a) {
  const double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  return {a[0] / n, a[1] / n, a[2] / n};
}
// The point `deg` degrees from the centre c towards the unit vector t (t
// perpendicular to c).
std::array<double, 3> Towards(const std::array<double, 3>& c, const std::array<double, 3>& t,
                              double deg) {
  const double a = deg * kDeg;
  return {c[0] * std::cos(a) + t[0] * std::sin(a), c[1] * std::cos(a) + t[1] * std::sin(a),
          c[2] * std::cos(a) + t[2] * std::sin(a)};
}

// Pixels per degree along x and along y, measured from directions 5 degrees
// either side of the view's centre along its picture axes: for the plain
// view right ascension and declination about (1, 0, 0); for the polar view
// the meridians 0/180 and 90/270 degrees about the north pole; for the
// horizontal view the east-west and north-south points 5 degrees from the
// zenith of a site at latitude 51.48 degrees (polar form) or 5 degrees from
// the south point in azimuth and altitude (plain form). Orbit view: positions 100 Gm
// along x and y, per Gm.
void Scales(const GraphicView& v, double& sx, double& sy) {
  const ProjectionFrame f = MakeProjectionFrame(v);
  auto pix = [&](const std::array<double, 3>& u, double& px, double& py) {
    double X, Y;
    ProjectDirection(f, u[0], u[1], u[2], X, Y);
    ASSERT_NE(X, kNotVisible);
    PictureToPixel(f, X, Y, px, py);
  };
  double x1, y1, x2, y2, x3, y3, x4, y4;
  if (v.orbitView) {
    PictureToPixel(f, -100, 0, x1, y1);
    PictureToPixel(f, 100, 0, x2, y2);
    PictureToPixel(f, 0, -100, x3, y3);
    PictureToPixel(f, 0, 100, x4, y4);
    sx = std::hypot(x2 - x1, y2 - y1) / 200;
    sy = std::hypot(x4 - x3, y4 - y3) / 200;
    return;
  }
  std::array<double, 3> c, tx, ty;
  if (v.horizontalView && v.polarView) {
    c = v.zenithDirection;
    tx = Unit(Cross({0, 0, 1}, c));  // east
    ty = Cross(c, tx);               // north
  } else if (v.horizontalView) {
    // The plain horizontal view: azimuth across, altitude up, about the
    // south point on the horizon.
    ty = v.zenithDirection;
    tx = Unit(Cross({0, 0, 1}, ty));  // east
    c = Cross(tx, ty);                // south
  } else if (v.polarView) {
    c = {0, 0, 1}, tx = {0, 1, 0}, ty = {1, 0, 0};
  } else {
    c = {1, 0, 0}, tx = {0, 1, 0}, ty = {0, 0, 1};
  }
  pix(Towards(c, tx, -5), x1, y1);
  pix(Towards(c, tx, 5), x2, y2);
  pix(Towards(c, ty, -5), x3, y3);
  pix(Towards(c, ty, 5), x4, y4);
  sx = std::hypot(x2 - x1, y2 - y1) / 10;
  sy = std::hypot(x4 - x3, y4 - y3) / 10;
  // The two pairs lie along the picture's axes.
  EXPECT_NEAR(y1, y2, 0.5);
  EXPECT_NEAR(x3, x4, 0.5);
}

void ExpectOneScale(const GraphicView& v, const std::string& what) {
  SCOPED_TRACE(what);
  double sx = 0, sy = 0;
  Scales(v, sx, sy);
  ASSERT_GT(sy, 0) << what;
  EXPECT_NEAR(sx / sy, 1, 0.005) << what << ": " << sx << " vs " << sy << " pixels per unit";
}

}  // namespace scale

TEST(GraphicWindowShape, EveryViewHasOnePixelScaleInXAndY) {
  Fixture f;
  GraphicView& v = f.model.view;
  v.zenithDirection = scale::RaDec(0, 51.48);
  scale::ExpectOneScale(v, "plain");
  f.Key("+");
  f.Key("+");
  scale::ExpectOneScale(v, "plain zoomed");
  f.Key("-");
  f.Key("-");
  f.Key("-");
  // Zoomed out to the whole sky: 360 x 180 degrees at one scale.
  EXPECT_NEAR(v.viewHalfWidth, kPiD, 1e-12);
  EXPECT_NEAR(v.viewHalfHeight, kPiD / 2, 1e-12);
  f.Key("F");
  scale::ExpectOneScale(v, "plain full screen");
  EXPECT_NEAR(v.viewHalfWidth, kPiD, 1e-12);  // still the whole 360 degrees
  f.Key("F");
  f.Key("P");
  scale::ExpectOneScale(v, "polar");
  f.Key("+");
  scale::ExpectOneScale(v, "polar zoomed");
  f.Key("P");
  v.horizontalView = true;
  OpenGraphicsWindow(*f.console, f.model);
  scale::ExpectOneScale(v, "horizontal");
  v.polarView = true;
  OpenGraphicsWindow(*f.console, f.model);
  scale::ExpectOneScale(v, "horizontal polar");
  v.horizontalView = v.polarView = false;
  f.Key("O");
  ASSERT_TRUE(v.orbitView);
  scale::ExpectOneScale(v, "orbit");
  f.Key("+");
  scale::ExpectOneScale(v, "orbit zoomed");
}

TEST(GraphicWindowShape, OneScaleWhateverThePictureSize) {
  struct Desktop { int w, h; };
  for (const Desktop d : {Desktop{0, 0}, Desktop{1920, 1080}, Desktop{1366, 768},
                          Desktop{1080, 1920}, Desktop{3840, 1600}, Desktop{800, 600}}) {
    for (int kind = 0; kind < 5; ++kind) {
      for (bool full : {false, true}) {
        GraphicView v;
        v.fullScreen = full;
        v.polarView = kind == 1 || kind == 4;
        v.horizontalView = kind == 2 || kind == 4;
        v.orbitView = kind == 3;
        v.zenithDirection = scale::RaDec(100, 51.48);
        v.viewCentre = kind == 1 ? std::array<double, 3>{0, 0, 1} : std::array<double, 3>{1, 0, 0};
        if (v.orbitView) v.viewHalfHeight = 800;
        PictureSize(v, d.w, d.h, v.width, v.height);
        EXPECT_EQ(v.width % 2, 0);
        EXPECT_EQ(v.height % 2, 0);
        if (d.w > 0) {
          EXPECT_LE(v.width, d.w);
          EXPECT_LE(v.height, d.h);
        } else {
          EXPECT_EQ(v.width, 1600);
          EXPECT_EQ(v.height, kind == 0 && !full ? 800 : 1000);
        }
        if (!v.orbitView) v.viewHalfHeight = WholeSkyHalfHeight(v, v.width, v.height);
        FitExtents(v);
        if (!v.orbitView && !v.polarView && !v.horizontalView) {
          EXPECT_GE(v.viewHalfWidth, kPiD * (1 - 1e-12));  // the whole sky is in the picture
        }
        scale::ExpectOneScale(v, std::to_string(d.w) + "x" + std::to_string(d.h) + " kind " +
                                     std::to_string(kind) + (full ? " full" : ""));
      }
    }
  }
}

TEST(GraphicKeys, KeyAShowsTheOsculatingOrbitsInTheOrbitViewOnly) {
  Fixture f;
  GraphicView& v = f.model.view;
  f.Key("A");
  EXPECT_FALSE(v.orbitLines);  // the sky view has no orbits
  f.Key("O");
  ASSERT_TRUE(v.orbitView);
  std::string rows;
  DrawGraphicMenu(*f.context, rows);
  auto menuHas = [&](const std::string& text) {
    for (int r = 1; r <= f.console->Height(); ++r)
      if (f.console->RowText(r).find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(menuHas(" A   Orbits      Off"));
  f.Key("A");
  EXPECT_TRUE(v.orbitLines);
  DrawGraphicMenu(*f.context, rows);
  EXPECT_TRUE(menuHas(" A   Orbits      On"));
  EXPECT_NE(rows.find('A'), std::string::npos);  // a click on the row types A
  f.Key("A");
  EXPECT_FALSE(v.orbitLines);
}
