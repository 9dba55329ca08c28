// Pictures of the graphic view on the offscreen canvas: grid colours at the
// places the projection gives, point sizes, phase discs, traces across the
// seam, dotted lines, the distance-grid steps.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/graphic_draw.h"

namespace {

using namespace travo::graphics;
using travo::platform::Canvas;
using travo::platform::Rgb;

constexpr double kPi = 3.14159265358979323846;

struct Scene {
  GraphicView view;
  BodyPicture bodies;
  std::vector<int> colours;
  std::vector<std::string> names;
  GridNet net;
  DrawCounters counters;
  Canvas canvas{704, 416};

  Scene() {
    view.width = 704;
    view.height = 416;
    BuildGridNet(net);
  }
  // Bodies 0..n-1; body 0 the centre (not drawn in the sky view).
  void Bodies(int n) {
    bodies.Resize(n - 1);
    bodies.last = n - 1;
    colours.assign(static_cast<size_t>(n), Rgb(250, 200, 40));
    names.assign(static_cast<size_t>(n), "Body     ");
    bodies.X[0] = bodies.Y[0] = kNotVisible;
    for (int j = 0; j < n; ++j) bodies.fraction[j] = 1, bodies.distance[j] = 10.0 + j;
  }
  void Draw() {
    DrawInput in;
    in.view = &view;
    in.bodies = &bodies;
    in.lastBody = bodies.last;
    in.centre = 0;
    in.bodyColours = &colours;
    in.bodyNames = &names;
    in.net = &net;
    GraphicOut(canvas, in, counters);
  }
  int Count(int32_t colour) const {
    int n = 0;
    for (int y = 0; y < canvas.Height(); ++y)
      for (int x = 0; x < canvas.Width(); ++x) n += canvas.GetPixel(x, y) == colour;
    return n;
  }
};

TEST(GraphicPicture, EquatorIsRedAcrossTheMiddleAndTheZeroMeridianMagentaThroughTheCentre) {
  Scene s;
  s.view.gridMode = kGridEqu;
  GridCoordinates(MakeProjectionFrame(s.view), kGridEqu, s.view.zenithDirection, s.net);
  s.Bodies(1);
  s.Draw();
  const Canvas& c = s.canvas;
  // The equator: dots 2 pixels apart on the middle row.
  int red = 0;
  for (int x = 20; x < 684; ++x) red += c.GetPixel(x, 208) == kEquatorColour;
  EXPECT_GT(red, 250);
  // The zero meridian: the central column (X = 0 maps to round(W / 2)).
  int zero = 0;
  for (int y = 20; y < 190; ++y) zero += c.GetPixel(352, y) == kZeroMeridian;
  EXPECT_GT(zero, 60);
  // The 12h meridian at both edges is drawn at the window border (X = +-pi).
  // The 6h meridian (90 deg) at a quarter width from the left, in its grey.
  int six = 0;
  for (int y = 20; y < 190; ++y) six += c.GetPixel(176, y) == kMeridian90;
  EXPECT_GT(six, 30);
  // Parallels north of the equator are green, south ones blue.
  const double y40 = 208 - 40 * kPi / 180 * 208 / (kPi / 2);
  const double y40s = 208 + 40 * kPi / 180 * 208 / (kPi / 2);
  int green = 0, blue = 0;
  for (int x = 360; x < 684; ++x) {
    green += c.GetPixel(x, static_cast<int>(std::lround(y40))) == kNorthLines;
    blue += c.GetPixel(x, static_cast<int>(std::lround(y40s))) == kSouthLines;
  }
  EXPECT_GT(green, 20);
  EXPECT_GT(blue, 20);
  // The background stays the window's near-black.
  EXPECT_EQ(c.GetPixel(300, 100), kWindowBackground);
}

TEST(GraphicPicture, PointSizesSmallMediumLarge) {
  struct Case { int size; int pixels; };
  for (const Case& k : {Case{-1, 1}, Case{0, 5}, Case{1, 13}}) {
    Scene s;
    s.Bodies(2);
    s.view.planetSize = k.size;
    s.bodies.X[1] = 0.5;
    s.bodies.Y[1] = 0.2;
    s.bodies.radius[1] = 1e-6;  // far below a pixel
    s.Draw();
    const int32_t colour = s.colours[1];
    if (k.size == 1) {
      // A filled circle of radius 2: its inner pixels in the body colour.
      EXPECT_GE(s.Count(colour), 5);
    } else {
      EXPECT_EQ(s.Count(colour), k.pixels) << k.size;
    }
    double px, py;
    PictureToPixel(MakeProjectionFrame(s.view), 0.5, 0.2, px, py);
    EXPECT_EQ(s.canvas.GetPixel(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py))), colour);
    EXPECT_EQ(s.bodies.lastPx[1], static_cast<int>(std::lround(px)));
  }
}

// A large disc at the centre of a zoomed view with the Sun to the right.
void PhaseScene(Scene& s, double k) {
  s.Bodies(2);
  s.view.viewHalfWidth = 0.02;
  s.view.viewHalfHeight = 0.01;
  s.bodies.X[1] = 0;
  s.bodies.Y[1] = 0;
  // The mean scale (704 / 0.04 + 416 / 0.02) / 2 = 19200 pixels per radian: 40 pixels.
  s.bodies.radius[1] = 40.0 / 19200;
  s.bodies.fraction[1] = k;
  s.bodies.sunDx[1] = s.bodies.radius[1];  // towards +X: to the right on the picture
  s.bodies.sunDy[1] = 0;
  s.Draw();
}

TEST(GraphicPicture, PhaseDiscsHalfCrescentGibbousAndFull) {
  const int cx = 352, cy = 208;
  {
    Scene s;
    PhaseScene(s, 0.5);
    const int32_t lit = s.colours[1];
    EXPECT_EQ(s.canvas.GetPixel(cx + 20, cy), lit);
    EXPECT_EQ(s.canvas.GetPixel(cx + 20, cy - 20), lit);
    EXPECT_EQ(s.canvas.GetPixel(cx - 20, cy), kDarkSide);
    EXPECT_EQ(s.canvas.GetPixel(cx - 20, cy + 20), kDarkSide);
  }
  {
    Scene s;
    PhaseScene(s, 0.2);  // crescent: lit only near the sunward limb
    const int32_t lit = s.colours[1];
    EXPECT_EQ(s.canvas.GetPixel(cx + 36, cy), lit);
    EXPECT_EQ(s.canvas.GetPixel(cx + 10, cy), kDarkSide);
    EXPECT_EQ(s.canvas.GetPixel(cx - 20, cy), kDarkSide);
  }
  {
    Scene s;
    PhaseScene(s, 0.8);  // gibbous: dark only near the far limb
    const int32_t lit = s.colours[1];
    EXPECT_EQ(s.canvas.GetPixel(cx - 10, cy), lit);
    EXPECT_EQ(s.canvas.GetPixel(cx - 36, cy), kDarkSide);
  }
  {
    Scene s;
    PhaseScene(s, 0.98);  // nearly full: a plain disc
    const int32_t lit = s.colours[1];
    EXPECT_EQ(s.canvas.GetPixel(cx - 30, cy), lit);
    EXPECT_EQ(s.Count(kDarkSide), 0);
  }
  {
    Scene s;
    PhaseScene(s, 0.01);  // new: all dark
    EXPECT_EQ(s.canvas.GetPixel(cx + 30, cy), kDarkSide);
    EXPECT_EQ(s.Count(s.colours[1]), 0);
  }
}

TEST(GraphicPicture, LineTraceJoinsSmallStepsButNotAJumpAcrossTheWindow) {
  Scene s;
  s.Bodies(3);
  s.view.traceMode = kTraceLine;
  s.canvas.Clear(kWindowBackground);
  // Pass 1: body 1 near the right edge, body 2 in the middle.
  s.bodies.X[1] = 3.0, s.bodies.Y[1] = 0;
  s.bodies.X[2] = 0.0, s.bodies.Y[2] = 0;
  s.Draw();
  EXPECT_TRUE(s.view.traceJoin);
  // Pass 2: body 1 wraps to the left edge; body 2 moves a little.
  s.bodies.X[1] = -3.0;
  s.bodies.X[2] = -0.3;
  s.Draw();
  const int32_t colour = s.colours[1];
  // Body 2's short step is a line along the middle row.
  int joined = 0;
  for (int x = 320; x < 350; ++x) joined += s.canvas.GetPixel(x, 208) != kWindowBackground;
  EXPECT_EQ(joined, 30);
  // No line across the window for body 1.
  int across = 0;
  for (int x = 100; x < 280; ++x) across += s.canvas.GetPixel(x, 208) != kWindowBackground;
  EXPECT_EQ(across, 0);
  // The wrapped point stands alone in the body colour.
  double px, py;
  PictureToPixel(MakeProjectionFrame(s.view), -3.0, 0, px, py);
  EXPECT_EQ(s.canvas.GetPixel(static_cast<int>(std::lround(px)), 208), colour);
}

TEST(GraphicPicture, TracesOffClearTheWindowEveryPass) {
  Scene s;
  s.Bodies(2);
  s.bodies.X[1] = 1.0;
  s.Draw();
  s.bodies.X[1] = -1.0;
  s.Draw();
  EXPECT_EQ(s.Count(s.colours[1]), 5);  // only the newest plus
  EXPECT_FALSE(s.view.traceJoin);
}

TEST(GraphicPicture, BodiesOutsideTheFieldAreNotDrawnAndMarkedFar) {
  Scene s;
  s.Bodies(2);
  s.bodies.X[1] = 1.2 * kPi;  // beyond 1.125 half-widths
  s.Draw();
  EXPECT_EQ(s.bodies.lastPx[1], 704 + 10000);
  EXPECT_EQ(s.Count(s.colours[1]), 0);
}

TEST(GraphicPicture, BlackAndWhiteDrawsBlackOnWhite) {
  Scene s;
  s.Bodies(2);
  s.view.blackAndWhite = true;
  s.view.gridMode = kGridEqu;
  GridCoordinates(MakeProjectionFrame(s.view), kGridEqu, s.view.zenithDirection, s.net);
  s.bodies.X[1] = 0.7;
  s.Draw();
  EXPECT_EQ(s.canvas.GetPixel(5, 5), kWhite);
  EXPECT_EQ(s.Count(kEquatorColour), 0);
  EXPECT_GT(s.Count(kBlack), 300);
}

// Three stars and a nebula on the equator; colour tables that encode the
// level and the class, so a pixel tells which colour entry drew it.
struct StarScene : Scene {
  travo::catalog::StarCatalogue cat;
  StarLevels levels;
  StarPicture picture;
  std::array<std::array<int32_t, 256>, 10> starTable{};
  std::array<int32_t, 256> nebulaTable{};

  StarScene() {
    for (int c = 0; c < 10; ++c)
      for (int l = 0; l < 256; ++l) starTable[c][l] = Rgb(l, 0, 20 * c);
    for (int l = 0; l < 256; ++l) nebulaTable[l] = Rgb(0, l, 255);
    cat.count = 4;
    auto add = [&](double raHours, double mag, int spectral, int des, int number) {
      const double a = raHours * kPi / 12;
      cat.x.push_back(std::cos(a));
      cat.y.push_back(std::sin(a));
      cat.z.push_back(0);
      cat.magnitudeCode.push_back(static_cast<int32_t>(31 + std::lround(40 * mag)));
      cat.starCode.push_back(spectral * 8192 + des);
      cat.catalogueNumber.push_back(number);
      cat.motion3.push_back(0);
    };
    add(0, 0, 0, 0, 0);      // slot 0: the custom direction
    add(3, 5.0, 45, 0, 11);  // level 12, class 4
    add(6, 0.5, 25, 1, 12);  // level -6: rings; designation in ORI
    add(9, 5.0, 45, 2, 13);  // level 12, designation in CMa
    add(-3, 4.5, 0, 0, -5);  // a nebula, level 10
    cat.designations = {"", "    Bet  Ori    ", "    Alp  CMa    "};
    for (std::string& d : cat.designations) d = d.empty() ? d : d.substr(0, 13) + (d.find("Ori") != std::string::npos ? "Ori" : "CMa");
    cat.constellations = {"", "CMa", "Ori"};
    cat.names = {""};
    BuildStarLevels(cat.magnitudeCode, cat.count, levels);
    view.showStars = true;
    Bodies(1);
  }
  void DrawStars() {
    const ProjectionFrame f = MakeProjectionFrame(view);
    const int first = FirstStarDrawn(levels, view);
    StarCoordinates(f, levels, first, cat.x.data(), cat.y.data(), cat.z.data(), picture);
    DrawInput in;
    in.view = &view;
    in.bodies = &bodies;
    in.lastBody = 0;
    in.stars = &cat;
    in.levels = &levels;
    in.starPicture = &picture;
    in.firstStar = first;
    in.palette.star = &starTable;
    in.palette.nebula = &nebulaTable;
    GraphicOut(canvas, in, counters);
  }
};

TEST(GraphicStarsPicture, StarColoursByLevelAndClassHighlightAndNebula) {
  StarScene s;
  s.view.starColoursOn = true;
  s.view.nebulaeOn = true;
  s.DrawStars();
  // RA 3h on the equator: x = 352 - 88 = 264; level 12 + offset 0, class 4.
  EXPECT_EQ(s.canvas.GetPixel(264, 208), Rgb(12 + 128, 0, 80));
  EXPECT_EQ(s.picture.px[1], 264);
  // The bright star (class 2) has rings around its pixel, which cover it.
  EXPECT_EQ(s.canvas.GetPixel(176, 208) >> 16, 40);
  EXPECT_NE(s.canvas.GetPixel(178, 208), kWindowBackground);  // rings, antialiased
  EXPECT_NE(s.canvas.GetPixel(176, 206), kWindowBackground);
  EXPECT_EQ(s.canvas.GetPixel(176, 216), kWindowBackground);
  // The nebula: four pixels at the corners in the nebula colour of level 10 - 6.
  EXPECT_EQ(s.canvas.GetPixel(352 + 88 - 1, 207), Rgb(0, 4 + 128, 255));
  EXPECT_EQ(s.canvas.GetPixel(352 + 88 + 1, 209), Rgb(0, 4 + 128, 255));
  // Highlighting CMa: its star drawn in class 8, eight levels brighter.
  s.view.highlightedConstellation = 1;
  s.DrawStars();
  EXPECT_EQ(s.canvas.GetPixel(88, 208), Rgb(4 + 128, 0, 160));
  EXPECT_EQ(s.canvas.GetPixel(264, 208), Rgb(12 + 128, 0, 80));  // the others unchanged
  // Brightness down: the level-12 stars are no longer drawn.
  s.view.highlightedConstellation = 0;
  s.view.brightness = -1;
  RecomputeZoom(s.view);
  EXPECT_EQ(s.view.starLevelOffset, 1);
  s.DrawStars();
  EXPECT_EQ(s.canvas.GetPixel(264, 208), kWindowBackground);
  EXPECT_EQ(s.canvas.GetPixel(88, 208), kWindowBackground);
  EXPECT_EQ(s.canvas.GetPixel(176, 208) >> 16, 40);
}

TEST(GraphicPicture, DottedLineSpacing) {
  Canvas c(100, 20);
  c.Clear(0);
  DottedLine(c, 10, 10, 70, 10, 6, Rgb(0, 255, 0));
  int n = 0;
  for (int x = 0; x < 100; ++x) n += c.GetPixel(x, 10) == Rgb(0, 255, 0);
  EXPECT_EQ(n, 11);  // round(0.5 + 60 / 6) = 11 dots, the first one spacing away from the start
  EXPECT_NE(c.GetPixel(10, 10), Rgb(0, 255, 0));
  EXPECT_EQ(c.GetPixel(70, 10), Rgb(0, 255, 0));
}

TEST(GraphicPicture, DistanceGridSteps) {
  const double au = 149.597870691;
  EXPECT_DOUBLE_EQ(DistanceGridStep(static_cast<long long>(std::floor(20 * 0.04)), au), 0.01);
  EXPECT_DOUBLE_EQ(DistanceGridStep(1200, au), 0.1 * au);
  EXPECT_DOUBLE_EQ(DistanceGridStep(999, au), 10);
  EXPECT_DOUBLE_EQ(DistanceGridStep(16000, au), 1 * au);
  EXPECT_EQ(DistanceGridStep(30000000, au), 0);
}

TEST(GraphicPicture, OrbitDistanceGridLinesThroughTheCentre) {
  Scene s;
  s.Bodies(1);
  s.view.orbitView = true;
  s.view.gridMode = kGridEqu;
  s.view.viewHalfWidth = 1000;
  s.view.viewHalfHeight = 800;  // K = 16000: 1 AU cells
  s.Draw();
  int v = 0;
  for (int y = 0; y < 416; ++y) v += s.canvas.GetPixel(352, y) == kNorthLines;
  EXPECT_GT(v, 100);  // dots every 3 pixels
  const int x1 = static_cast<int>(std::lround(352 + 149.597870691 * 704 / 2000.0));
  int w = 0;
  for (int y = 0; y < 416; ++y) w += s.canvas.GetPixel(x1, y) == kNorthLines;
  EXPECT_GT(w, 100);
}

}  // namespace
