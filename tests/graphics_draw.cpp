// Pictures of the graphic view on the offscreen canvas: grid colours at the
// places the projection gives, point sizes, phase discs, traces across the
// seam, dotted lines, the distance-grid steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/math_helpers.h"
#include "graphics/graphic_draw.h"

using travo::kPiD;

namespace {

using namespace travo::graphics;
using travo::platform::Canvas;
using travo::platform::Rgb;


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
  const double y40 = 208 - 40 * kPiD / 180 * 208 / (kPiD / 2);
  const double y40s = 208 + 40 * kPiD / 180 * 208 / (kPiD / 2);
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
    // Lit without a seam from beside the terminator (24 pixels out) to the
    // limb's last whole pixel, on the axis and along a slant.
    for (int x = cx + 26; x <= cx + 39; ++x) EXPECT_EQ(s.canvas.GetPixel(x, cy), lit) << x - cx;
    for (int d = 22; d <= 27; ++d) EXPECT_EQ(s.canvas.GetPixel(cx + d, cy - d), lit) << d;
  }
  {
    Scene s;
    PhaseScene(s, 0.8);  // gibbous: dark only near the far limb
    const int32_t lit = s.colours[1];
    EXPECT_EQ(s.canvas.GetPixel(cx - 10, cy), lit);
    EXPECT_EQ(s.canvas.GetPixel(cx - 36, cy), kDarkSide);
    for (int x = cx - 22; x <= cx + 39; ++x) EXPECT_EQ(s.canvas.GetPixel(x, cy), lit) << x - cx;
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
  s.bodies.X[1] = 1.2 * kPiD;  // beyond 1.125 half-widths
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
      const double a = raHours * kPiD / 12;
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

// Stars of magnitudes -1 to 6 in 0.5 steps along the equator, 24 degrees
// apart, drawn on a picture of the given size at one scale; the result is the
// radius in pixels of what each star covers (its rings and diamonds).
std::vector<int> StarMarkRadii(int W, int H) {
  travo::catalog::StarCatalogue cat;
  std::array<std::array<int32_t, 256>, 10> table{};
  for (int c = 0; c < 10; ++c)
    for (int l = 0; l < 256; ++l) table[c][l] = Rgb(255 - l / 2, 255 - l / 2, 255 - l / 2);
  std::vector<double> mags;
  for (double m = -1; m <= 6.001; m += 0.5) mags.push_back(m);
  cat.count = static_cast<int>(mags.size());
  auto add = [&](double raDeg, double mag) {
    const double a = raDeg * kPiD / 180;
    cat.x.push_back(std::cos(a));
    cat.y.push_back(std::sin(a));
    cat.z.push_back(0);
    cat.magnitudeCode.push_back(static_cast<int32_t>(31 + std::lround(40 * mag)));
    cat.starCode.push_back(0);
    cat.catalogueNumber.push_back(1);
    cat.motion3.push_back(0);
  };
  add(0, 0);  // slot 0
  for (size_t k = 0; k < mags.size(); ++k) add(-168 + 24.0 * static_cast<double>(k), mags[k]);
  StarLevels levels;
  BuildStarLevels(cat.magnitudeCode, cat.count, levels);
  GraphicView view;
  view.width = W, view.height = H;
  view.showStars = true;
  view.brightness = 16;  // every star drawn
  RecomputeZoom(view);
  FitExtents(view);
  Canvas canvas{W, H};
  StarPicture picture;
  const ProjectionFrame f = MakeProjectionFrame(view);
  const int first = FirstStarDrawn(levels, view);
  StarCoordinates(f, levels, first, cat.x.data(), cat.y.data(), cat.z.data(), picture);
  DrawInput in;
  in.view = &view;
  in.stars = &cat;
  in.levels = &levels;
  in.starPicture = &picture;
  in.firstStar = first;
  in.palette.star = &table;
  DrawCounters counters;
  GraphicOut(canvas, in, counters);
  std::vector<int> radii;
  for (size_t k = 1; k <= mags.size(); ++k) {
    const int x = picture.px[k], y = picture.py[k];
    int r = -1;
    for (int dy = -20; dy <= 20; ++dy)
      for (int dx = -20; dx <= 20; ++dx)
        if (canvas.GetPixel(x + dx, y + dy) != kWindowBackground &&
            canvas.GetPixel(x + dx, y + dy) != -1)
          r = std::max({r, std::abs(dx), std::abs(dy)});
    radii.push_back(r);
  }
  return radii;  // brightest first
}

TEST(GraphicPictureSize, StarMarksGrowWithThePictureAndKeepTheirMagnitudeSteps) {
  const std::vector<int> small = StarMarkRadii(688, 344), large = StarMarkRadii(1600, 800);
  ASSERT_EQ(small.size(), large.size());
  for (size_t k = 0; k < small.size(); ++k) {
    ASSERT_GE(small[k], 0) << k;  // every star is drawn
    if (k > 0) {
      // Fainter never gets larger, at either size.
      EXPECT_LE(small[k], small[k - 1]) << k;
      EXPECT_LE(large[k], large[k - 1]) << k;
    }
    EXPECT_GE(large[k], small[k]) << k;
  }
  // The brightest rings are half as large again on the large picture, and the
  // steps that the original size shows are all still there.
  EXPECT_GE(large[0], small[0] * 3 / 2);
  auto distinct = [](const std::vector<int>& r) {
    return std::set<int>(r.begin(), r.end()).size();
  };
  EXPECT_GE(distinct(large), distinct(small));
  EXPECT_GE(distinct(small), 5u);
}

TEST(GraphicPictureSize, FontsAndMarksKeepTheOriginalSizeAndGrowBeyondIt) {
  EXPECT_DOUBLE_EQ(MarkScale(688, 400), 1);
  EXPECT_DOUBLE_EQ(PictureFontPixels(688, 400), FontPixels(400));
  EXPECT_DOUBLE_EQ(PictureFontPixels(500, 300), FontPixels(300));
  EXPECT_NEAR(MarkScale(1600, 1000), std::sqrt(1600 / 688.0), 1e-12);
  EXPECT_GT(PictureFontPixels(1600, 1000), 1.5 * FontPixels(400) - 1e-9);
  EXPECT_GT(PictureFontPixels(2560, 1440), PictureFontPixels(1600, 1000));
}

TEST(GraphicPictureSize, BodyMarksGrowWithThePicture) {
  for (int size : {-1, 0, 1}) {
    int n[2];
    for (int big = 0; big < 2; ++big) {
      const int W = big ? 1600 : 688, H = W / 2;
      GraphicView view;
      view.width = W, view.height = H;
      view.planetSize = size;
      FitExtents(view);
      BodyPicture b;
      b.Resize(1);
      b.last = 1;
      b.X[0] = b.Y[0] = kNotVisible;
      b.X[1] = b.Y[1] = 0;
      b.radius[1] = 1e-7;
      b.fraction[0] = b.fraction[1] = 1;
      b.distance[0] = 0, b.distance[1] = 1;
      std::vector<int> colours(2, Rgb(250, 200, 40));
      Canvas canvas{W, H};
      DrawInput in;
      in.view = &view;
      in.bodies = &b;
      in.lastBody = 1;
      in.bodyColours = &colours;
      DrawCounters counters;
      GraphicOut(canvas, in, counters);
      n[big] = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) n[big] += canvas.GetPixel(x, y) != kWindowBackground;
    }
    EXPECT_GT(n[1], n[0]) << "size " << size;
  }
}

// Crowded labels: nine bodies a few pixels apart in the orbit view (the
// Earth and the Moon among them, one with a large disc), and a cluster of
// named stars with designations and a named nebula. No two labels drawn
// intersect, none covers a body's disc, and what finds no room is left out.
TEST(GraphicLabels, NoTwoLabelsIntersectAndNoneCoversADisc) {
  Scene s;
  s.Bodies(10);
  s.view.orbitView = true;
  s.view.viewHalfHeight = 10;
  FitExtents(s.view, 704, 416);
  s.view.planetNames = true;
  const char* names[] = {"Sun", "Mercury", "Venus", "Earth", "Moon", "Mars", "Jupiter", "Saturn",
                         "Uranus", "Neptune"};
  for (int j = 0; j < 10; ++j) {
    s.names[static_cast<size_t>(j)] = std::string(names[j]) + std::string(9 - std::string(names[j]).size(), ' ');
    s.bodies.X[j] = 0.15 * j;  // 3 pixels in x and 2 in y apart
    s.bodies.Y[j] = 0.1 * j;
    s.bodies.radius[j] = j == 6 ? 0.5 : 0.001;  // Jupiter a disc of 10 pixels
  }
  std::vector<LabelBox> labels, discs;
  int leftOut = -1;
  DrawInput in;
  in.view = &s.view;
  in.bodies = &s.bodies;
  in.lastBody = s.bodies.last;
  in.centre = 0;
  in.bodyColours = &s.colours;
  in.bodyNames = &s.names;
  in.labelsDrawn = &labels;
  in.discs = &discs;
  in.labelsLeftOut = &leftOut;
  GraphicOut(s.canvas, in, s.counters);
  ASSERT_EQ(discs.size(), 10u);
  EXPECT_GE(labels.size(), 4u);
  EXPECT_GT(leftOut, 0);  // the cluster has no room for all ten
  EXPECT_EQ(static_cast<int>(labels.size()) + leftOut, 10);
  for (size_t a = 0; a < labels.size(); ++a) {
    for (size_t b = a + 1; b < labels.size(); ++b)
      EXPECT_FALSE(labels[a].Overlaps(labels[b])) << a << " " << b;
    for (const LabelBox& d : discs) EXPECT_FALSE(labels[a].Overlaps(d)) << a;
    EXPECT_GE(labels[a].x, 0);
    EXPECT_LE(labels[a].x + labels[a].w, 704);
  }
  // Every label is real text: pixels are drawn inside each box.
  for (const LabelBox& l : labels) {
    int lit = 0;
    for (int y = static_cast<int>(l.y); y < l.y + l.h; ++y)
      for (int x = static_cast<int>(l.x); x < l.x + l.w; ++x)
        lit += s.canvas.GetPixel(x, y) != kWindowBackground;
    EXPECT_GT(lit, 5);
  }
}

TEST(GraphicLabels, PlacerTriesTheOffsetsAndLeavesOutWhatDoesNotFit) {
  LabelPlacer p(200, 100);
  LabelBox b;
  // The prescribed place first.
  ASSERT_TRUE(p.Place(50, 50, 2, 30, 10, 1, 3, b));
  EXPECT_EQ(b.x, 51);
  EXPECT_EQ(b.y, 53);
  // The same point again: the next free place around it, not on the first.
  ASSERT_TRUE(p.Place(50, 50, 2, 30, 10, 1, 3, b));
  EXPECT_FALSE(b.Overlaps(p.Placed()[0]));
  // A point at the corner with everything around taken: left out.
  LabelPlacer q(40, 20);
  q.AddObstacle({0, 0, 40, 20});
  EXPECT_FALSE(q.Place(20, 10, 1, 10, 8, 1, 3, b));
  EXPECT_TRUE(q.Placed().empty());
}

// One drawing pass over a small star catalogue at 704 x 416: the stars'
// places in the view's projection and the input that draws them; a test adds
// what else it draws (palettes, labels, shapes) to `in` and calls Draw.
struct StarPass {
  Canvas canvas{704, 416};
  StarPicture picture;
  DrawInput in;
  StarPass(GraphicView& view, const travo::catalog::StarCatalogue& cat, const StarLevels& levels) {
    const ProjectionFrame f = MakeProjectionFrame(view);
    const int first = FirstStarDrawn(levels, view);
    StarCoordinates(f, levels, first, cat.x.data(), cat.y.data(), cat.z.data(), picture);
    in.view = &view;
    in.stars = &cat;
    in.levels = &levels;
    in.starPicture = &picture;
    in.firstStar = first;
  }
  void Draw() {
    DrawCounters counters;
    GraphicOut(canvas, in, counters);
  }
};

// A cluster of twelve bright named stars with designations and a named
// nebula within 2 degrees, at a 6-degree field: star names, designations and
// nebula names all on. The labels drawn never intersect.
TEST(GraphicLabels, StarNamesDesignationsAndNebulaeInACluster) {
  travo::catalog::StarCatalogue cat;
  std::array<std::array<int32_t, 256>, 10> table{};
  for (int c = 0; c < 10; ++c)
    for (int l = 0; l < 256; ++l) table[c][l] = Rgb(255 - l / 2, 200, 200);
  std::array<int32_t, 256> nebulaTable{};
  for (int l = 0; l < 256; ++l) nebulaTable[l] = Rgb(0, 200, 255);
  auto add = [&](double raDeg, double decDeg, double mag, int code, int number) {
    const double a = raDeg * kPiD / 180, d = decDeg * kPiD / 180;
    cat.x.push_back(std::cos(a) * std::cos(d));
    cat.y.push_back(std::sin(a) * std::cos(d));
    cat.z.push_back(std::sin(d));
    cat.magnitudeCode.push_back(static_cast<int32_t>(31 + std::lround(40 * mag)));
    cat.starCode.push_back(code);
    cat.catalogueNumber.push_back(number);
    cat.motion3.push_back(0);
  };
  add(0, 0, 0, 0, 0);  // slot 0
  cat.designations = {""};
  cat.names = {""};
  for (int k = 1; k <= 12; ++k) {
    cat.designations.push_back("    Alp  Ori    ");
    cat.names.push_back("Star name " + std::to_string(k));
  }
  for (int k = 1; k <= 12; ++k)
    add(0.3 * std::cos(k) * (k % 4), 0.3 * std::sin(k) * (k % 3), 1.0 + 0.2 * k,
        k + 2097152 * k, 100 + k);  // designation k, name k
  add(0.1, 0.1, 4.0, 13 * 2097152, -1);  // a nebula, name 13
  cat.names.push_back("Nebula");
  cat.count = 13;
  StarLevels levels;
  BuildStarLevels(cat.magnitudeCode, cat.count, levels);
  GraphicView view;
  view.width = 704, view.height = 416;
  view.viewHalfHeight = 3 * kPiD / 180;
  FitExtents(view);
  view.showStars = view.starNames = view.starDesignations = true;
  view.nebulaeOn = view.nebulaNames = true;
  view.brightness = 16;
  RecomputeZoom(view);
  StarPass pass(view, cat, levels);
  std::vector<LabelBox> labels;
  int leftOut = 0;
  pass.in.palette.star = &table;
  pass.in.palette.nebula = &nebulaTable;
  pass.in.labelsDrawn = &labels;
  pass.in.labelsLeftOut = &leftOut;
  pass.Draw();
  EXPECT_GE(labels.size(), 8u);
  EXPECT_GT(leftOut, 0);
  for (size_t a = 0; a < labels.size(); ++a)
    for (size_t b = a + 1; b < labels.size(); ++b)
      EXPECT_FALSE(labels[a].Overlaps(labels[b])) << a << " " << b;
}

// Which name wins a crowded place: the Sun and the Moon before any planet,
// planets by brightness, whatever their distance (drawing order is farthest
// first). Each case puts two bodies on the same point.
TEST(GraphicLabels, SunMoonThenBrighterPlanetsKeepTheirNames) {
  struct Case {
    int a, b;           // body indices
    double magA, magB;  // magnitudes
    const char* kept;
  };
  const char* names[] = {"Sun", "Mercury", "Venus", "Earth", "Mars", "Jupiter", "Saturn",
                         "Uranus", "Neptune", "Pluto", "Moon"};
  const Case cases[] = {
      {0, 8, -26.8, 7.9, "Sun"},    // Neptune is farther: drawn first, named last
      {10, 5, -11.0, -2.5, "Moon"},
      {6, 2, 1.0, -4.2, "Venus"},
      {4, 8, 1.2, 7.9, "Mars"},
  };
  for (const Case& k : cases) {
    Scene s;
    s.Bodies(11);
    s.view.planetNames = true;
    for (int j = 0; j < 11; ++j) {
      s.names[static_cast<size_t>(j)] = names[j];
      s.bodies.X[j] = s.bodies.Y[j] = kNotVisible;
      s.bodies.radius[j] = 1e-7;
    }
    // Both at the same point, the one that must yield farther away (drawn
    // first): the one placed first takes the prescribed place.
    for (int j : {k.a, k.b}) s.bodies.X[j] = 0.3, s.bodies.Y[j] = 0.2;
    s.bodies.distance[k.a] = 1, s.bodies.distance[k.b] = 1000;
    std::vector<double> mags(11, 99.9);
    mags[static_cast<size_t>(k.a)] = k.magA, mags[static_cast<size_t>(k.b)] = k.magB;
    // The centre body is the Earth here, so that the Sun is drawn.
    std::vector<std::string> texts;
    DrawInput in;
    in.view = &s.view;
    in.bodies = &s.bodies;
    in.lastBody = 10;
    in.centre = 3;
    in.bodyColours = &s.colours;
    in.bodyNames = &s.names;
    in.magnitudes = &mags;
    in.moonIndex = 10;
    in.majorCount = 10;
    in.labelTexts = &texts;
    std::vector<LabelBox> drawn;
    in.labelsDrawn = &drawn;
    GraphicOut(s.canvas, in, s.counters);
    ASSERT_FALSE(texts.empty()) << k.kept;
    EXPECT_EQ(texts.front(), k.kept);
    double px, py;
    PictureToPixel(MakeProjectionFrame(s.view), 0.3, 0.2, px, py);
    EXPECT_EQ(drawn.front().x, std::lround(px) + 1) << k.kept;
  }
}

// Grid labels are obstacles: bodies sitting on the labels of the meridians
// and parallels get their names elsewhere or not at all, never over a grid
// label; grid labels never pile on one another.
TEST(GraphicLabels, NothingCoversAGridLabel) {
  for (int mode : {kGridEqu, kGridEcl}) {
    Scene s;
    s.view.gridMode = mode;
    s.view.gridLabels = true;
    GridCoordinates(MakeProjectionFrame(s.view), mode, s.view.zenithDirection, s.net);
    const int n = 40;
    s.Bodies(n);
    s.view.planetNames = true;
    for (int j = 1; j < n; ++j) {
      // On the equator and the +-5 degree rows, where the labels stand.
      s.bodies.X[j] = -kPiD + 2 * kPiD * j / n;
      s.bodies.Y[j] = (j % 3 - 1) * 5 * kPiD / 180;
      s.bodies.radius[j] = 1e-7;
      s.names[static_cast<size_t>(j)] = "Body" + std::to_string(j);
    }
    std::vector<LabelBox> labels, grid;
    DrawInput in;
    in.view = &s.view;
    in.bodies = &s.bodies;
    in.lastBody = n - 1;
    in.centre = 0;
    in.bodyColours = &s.colours;
    in.bodyNames = &s.names;
    in.net = &s.net;
    in.labelsDrawn = &labels;
    in.gridLabels = &grid;
    GraphicOut(s.canvas, in, s.counters);
    EXPECT_GT(grid.size(), 20u) << mode;
    EXPECT_GT(labels.size(), 5u) << mode;
    for (const LabelBox& l : labels)
      for (const LabelBox& g : grid) EXPECT_FALSE(l.Overlaps(g)) << mode;
    for (size_t a = 0; a < grid.size(); ++a)
      for (size_t b = a + 1; b < grid.size(); ++b) EXPECT_FALSE(grid[a].Overlaps(grid[b])) << mode;
  }
}

TEST(GraphicLabels, DesignationsReadAsWrittenOnCharts) {
  const std::pair<const char*, const char*> cases[] = {
      {"      del    Ori", "δ Ori"},   {"   18        Mon", "18 Mon"},
      {"      alp1   Cen", "α1 Cen"},  {"      pi 3   Ori", "π3 Ori"},
      {"   58 alp    Ori", "58 α Ori"}, {"      c      Pup", "c Pup"},
      {"      mu     Gem", "μ Gem"},   {"M 42", "M 42"},
  };
  for (const auto& [record, label] : cases) EXPECT_EQ(DesignationLabel(record), label) << record;
}

// The horizontal views shade the ground: directions 10 degrees below the
// horizon land on the ground colour, 10 degrees above on the sky, in the plain
// and the polar form, about the zenith and re-centred low in the east; the
// horizon line and the letter of the south point are drawn.
TEST(GraphicGround, BelowTheHorizonIsGroundAboveIsSky) {
  const double lat = 51.4778 * kPiD / 180, lst = 1.3;
  const std::array<double, 3> zenith = {std::cos(lst) * std::cos(lat), std::sin(lst) * std::cos(lat),
                                        std::sin(lat)};
  // Horizontal-frame vector (south, east, up) of azimuth a (from south
  // towards east here) and altitude h, turned into the display frame by hand.
  const double e = std::hypot(zenith[0], zenith[1]);
  const std::array<double, 3> south = {zenith[0] * zenith[2] / e, zenith[1] * zenith[2] / e, -e};
  const std::array<double, 3> east = {-zenith[1] / e, zenith[0] / e, 0};
  auto direction = [&](double a, double h) {
    const double s1 = std::cos(a) * std::cos(h), e1 = std::sin(a) * std::cos(h), u1 = std::sin(h);
    std::array<double, 3> u;
    for (int k = 0; k < 3; ++k) u[k] = s1 * south[k] + e1 * east[k] + u1 * zenith[k];
    return u;
  };
  for (bool polar : {false, true}) {
    for (bool recentred : {false, true}) {
      Scene s;
      s.view.horizontalView = true;
      s.view.polarView = polar;
      s.view.zenithDirection = zenith;
      s.view.viewRotated = recentred;
      // Re-centred: looking east, 20 degrees up (components south, east, up).
      s.view.savedHorizontalView = {0, std::cos(0.35), std::sin(0.35)};
      FitExtents(s.view, 704, 416);
      s.Bodies(1);
      s.Draw();
      const ProjectionFrame f = MakeProjectionFrame(s.view);
      int ground = 0, sky = 0;
      for (int k = 0; k < 24; ++k) {
        for (double h : {-10.0, 10.0}) {
          const std::array<double, 3> u = direction(k * kPiD / 12, h * kPiD / 180);
          double X, Y, px, py;
          ProjectDirection(f, u[0], u[1], u[2], X, Y);
          if (X == kNotVisible) continue;
          PictureToPixel(f, X, Y, px, py);
          const int x = static_cast<int>(std::lround(px)), y = static_cast<int>(std::lround(py));
          if (x < 2 || y < 2 || x >= 702 || y >= 414) continue;
          const int32_t c = s.canvas.GetPixel(x, y);
          if (h < 0) {
            EXPECT_EQ(c, kGroundColour) << polar << recentred << " az " << 15 * k;
            ++ground;
          } else {
            EXPECT_EQ(c, kWindowBackground) << polar << recentred << " az " << 15 * k;
            ++sky;
          }
        }
      }
      // About the zenith the polar view shows the sky hemisphere only: the
      // ground is all outside the horizon's circle, as in the corners.
      if (polar && !recentred) EXPECT_EQ(s.canvas.GetPixel(5, 5), kGroundColour);
      else EXPECT_GE(ground, 3) << polar << recentred;
      EXPECT_GE(sky, 3) << polar << recentred;
      // The horizon line and the cardinal letters, in their orange (antialiased).
      int orange = 0;
      for (int y = 0; y < 416; ++y)
        for (int x = 0; x < 704; ++x) orange += (s.canvas.GetPixel(x, y) & 255) > 90;
      EXPECT_GT(orange, 300) << polar << recentred;
    }
  }
}

// What is below the horizon stays behind the ground: a body 10 degrees down
// is not drawn (nor pickable) while one 10 degrees up is; with the key's
// switch on, the lower one is drawn on the ground, dimmed.
TEST(GraphicGround, TheGroundHidesBodiesBelowTheHorizon) {
  const double lat = 51.4778 * kPiD / 180, lst = 1.3;
  const std::array<double, 3> zenith = {std::cos(lst) * std::cos(lat), std::sin(lst) * std::cos(lat),
                                        std::sin(lat)};
  for (bool polar : {false, true}) {
    for (bool show : {false, true}) {
      Scene s;
      s.view.horizontalView = true;
      s.view.polarView = polar;
      s.view.zenithDirection = zenith;
      s.view.viewRotated = true;
      s.view.savedHorizontalView = {std::cos(0.3), 0, std::sin(0.3)};  // south, 17 deg up
      s.view.showBelowHorizon = show;
      FitExtents(s.view, 704, 416);
      s.Bodies(3);
      s.colours[1] = s.colours[2] = Rgb(240, 240, 240);
      const ProjectionFrame f = MakeProjectionFrame(s.view);
      // Body 1 10 degrees above the south point, body 2 10 degrees below it.
      const double alt[3] = {0, 10, -10};
      int px[3], py[3];
      for (int j = 1; j <= 2; ++j) {
        const double h = alt[j] * kPiD / 180;
        const std::array<double, 3> u = FromHorizontalFrame(zenith, {std::cos(h), 0.2, std::sin(h)});
        const double n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        ProjectDirection(f, u[0] / n, u[1] / n, u[2] / n, s.bodies.X[j], s.bodies.Y[j]);
        ASSERT_NE(s.bodies.X[j], kNotVisible);
        s.bodies.radius[j] = 1e-7;
        double x, y;
        PictureToPixel(f, s.bodies.X[j], s.bodies.Y[j], x, y);
        px[j] = static_cast<int>(std::lround(x)), py[j] = static_cast<int>(std::lround(y));
      }
      s.Draw();
      EXPECT_EQ(s.canvas.GetPixel(px[1], py[1]), Rgb(240, 240, 240)) << polar << show;
      EXPECT_EQ(s.bodies.lastPx[1], px[1]);
      if (show) {
        EXPECT_EQ(s.canvas.GetPixel(px[2], py[2]), Rgb(60, 60, 60)) << polar;
        EXPECT_EQ(s.bodies.lastPx[2], px[2]);
      } else {
        EXPECT_EQ(s.canvas.GetPixel(px[2], py[2]), kGroundColour) << polar;
        EXPECT_EQ(s.bodies.lastPx[2], 704 + 10000);
      }
    }
  }
}

// The Milky Way picture the build made, drawn behind the default plain view
// (display frame = J2000 here): the galactic centre (J2000 17h45.6m,
// -28.94 deg) and the Large Magellanic Cloud (5h23.6m, -69.76 deg) shine,
// the galactic poles (12h51.4m, +27.13; 0h51.4m, -27.13) and the sky just
// beside the cloud stay dark.
TEST(GraphicMilkyWay, TheBandLiesAlongTheGalaxy) {
  const SkyTexture mw = ReadSkyTexture(std::string(TRAVO_BUILD_DIR) + "/IMG/MILKYWAY.PNG");
  ASSERT_GT(mw.width, 0);
  Scene s;
  s.view.milkyWay = true;
  s.Bodies(1);
  DrawInput in;
  in.view = &s.view;
  in.bodies = &s.bodies;
  in.lastBody = 0;
  in.bodyColours = &s.colours;
  in.milkyWay = &mw;
  GraphicOut(s.canvas, in, s.counters);
  const ProjectionFrame f = MakeProjectionFrame(s.view);
  auto brightness = [&](double raDeg, double decDeg) {
    const double a = raDeg * kPiD / 180, d = decDeg * kPiD / 180;
    double X, Y, px, py;
    ProjectDirection(f, std::cos(a) * std::cos(d), std::sin(a) * std::cos(d), std::sin(d), X, Y);
    PictureToPixel(f, X, Y, px, py);
    int sum = 0;  // a 5 x 5 patch
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const int32_t c = s.canvas.GetPixel(static_cast<int>(std::lround(px)) + dx,
                                            static_cast<int>(std::lround(py)) + dy);
        sum += (c & 255) + (c >> 8 & 255) + (c >> 16 & 255);
      }
    return sum / 25.0;
  };
  const double centre = brightness(266.40, -28.94), lmc = brightness(80.89, -69.76);
  const double northPole = brightness(192.86, 27.13), southPole = brightness(12.86, -27.13);
  EXPECT_GT(centre, 4 * northPole) << centre << " " << northPole;
  EXPECT_GT(centre, 4 * southPole) << centre << " " << southPole;
  EXPECT_GT(lmc, 2 * brightness(80.89, -50.0)) << lmc;
  // Off, nothing but the background.
  s.view.milkyWay = false;
  in.milkyWay = nullptr;
  GraphicOut(s.canvas, in, s.counters);
  EXPECT_EQ(s.canvas.GetPixel(500, 300), kWindowBackground);
}

// Star colours from B-V: blue-white for hot stars, orange for cool ones, and
// dimmed by level as the class colours are. With the colour switch on, a star
// whose record has a B-V is drawn in that colour; without one, in its class's.
TEST(GraphicStarColours, FromBMinusV) {
  auto code = [](double bv) { return static_cast<int>(std::lround(50 * (bv + 0.5))); };
  const int32_t rigel = Palette::BvColour(code(-0.03), -1), betelgeuse = Palette::BvColour(code(1.85), -1);
  const int32_t sun = Palette::BvColour(code(0.65), -1);
  auto r = [](int32_t c) { return c & 255; };
  auto b = [](int32_t c) { return c >> 16 & 255; };
  EXPECT_GT(b(rigel), r(rigel));
  EXPECT_GT(r(betelgeuse), b(betelgeuse) + 100);
  EXPECT_GT(r(sun), b(sun));
  EXPECT_LT(r(sun) - b(sun), r(betelgeuse) - b(betelgeuse));
  // Level 10 is 0.9^10 of the full colour.
  EXPECT_EQ(r(Palette::BvColour(code(1.85), 10)), std::lround(r(betelgeuse) * std::pow(0.9, 10)));

  travo::catalog::StarCatalogue cat;
  cat.x = {1, 1}, cat.y = {0, 0}, cat.z = {0, 0};
  cat.magnitudeCode = {0, 31 + 40 * 4};  // a one-pixel star
  cat.starCode = {0, 0};
  cat.catalogueNumber = {0, 100};
  cat.motion3 = {0, 0};
  cat.ordinal = {0, 1};
  cat.designations = {""};
  cat.names = {""};
  cat.count = 1;
  StarLevels levels;
  BuildStarLevels(cat.magnitudeCode, cat.count, levels);
  std::array<std::array<int32_t, 256>, 10> table{};
  for (auto& row : table) row.fill(Rgb(10, 200, 10));
  for (bool withBv : {false, true}) {
    GraphicView view;
    view.width = 704, view.height = 416;
    FitExtents(view);
    view.showStars = view.starColoursOn = true;
    RecomputeZoom(view);
    StarPass pass(view, cat, levels);
    const std::vector<uint8_t> bv = {static_cast<uint8_t>(code(1.85))};
    pass.in.palette.star = &table;
    if (withBv) pass.in.starBv = &bv;
    pass.Draw();
    const int level = levels.level[1] + view.starLevelOffset;
    EXPECT_EQ(pass.canvas.GetPixel(352, 208), withBv ? Palette::BvColour(code(1.85), level) : Rgb(10, 200, 10))
        << withBv;
  }
}

// A deep-sky object without a picture is its outline: an ellipse of its axes
// at its position angle, counted from north through east (east is left on
// the sky). At position angle 45 degrees the major axis runs from the upper
// left to the lower right of the picture; its name stands beside it.
TEST(GraphicNebulae, OutlineAtItsPositionAngle) {
  travo::catalog::StarCatalogue cat;
  cat.x = {1, 1}, cat.y = {0, 0}, cat.z = {0, 0};
  cat.magnitudeCode = {0, 31 + 40 * 3};
  cat.starCode = {0, 1 * 2097152 + 1};  // name 1, designation 1
  cat.catalogueNumber = {0, -20099};
  cat.motion3 = {0, 360};  // 1 degree, in 10" units
  cat.ordinal = {0, 1};
  cat.designations = {"", "M 99"};
  cat.names = {"", "Short name"};
  cat.count = 1;
  DeepSkyShapes shapes;
  shapes.byDesignation.push_back({"M99", {"A Rather Long Common Name", 60, 20, 45}});
  StarLevels levels;
  BuildStarLevels(cat.magnitudeCode, cat.count, levels);
  GraphicView view;
  view.width = 704, view.height = 416;
  view.viewHalfHeight = 2 * kPiD / 180;
  FitExtents(view);
  view.showStars = view.nebulaeOn = view.nebulaNames = true;
  view.brightness = 16;
  RecomputeZoom(view);
  StarPass pass(view, cat, levels);
  std::vector<LabelBox> labels;
  std::vector<std::string> texts;
  pass.in.deepSky = &shapes;
  pass.in.starX = cat.x.data(), pass.in.starY = cat.y.data(), pass.in.starZ = cat.z.data();
  pass.in.labelsDrawn = &labels;
  pass.in.labelTexts = &texts;
  pass.Draw();
  const Canvas& canvas = pass.canvas;
  const double perDeg = 416 / 4.0;  // pixels per degree
  auto drawnNear = [&](double x, double y) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (canvas.GetPixel(static_cast<int>(std::lround(x)) + dx,
                            static_cast<int>(std::lround(y)) + dy) != kWindowBackground)
          return true;
    return false;
  };
  const double a = 0.5 * perDeg / std::sqrt(2.0), b = (1.0 / 6) * perDeg / std::sqrt(2.0);
  // The ends of the major axis: north-east (upper left) and south-west.
  EXPECT_TRUE(drawnNear(352 - a, 208 - a));
  EXPECT_TRUE(drawnNear(352 + a, 208 + a));
  // The ends of the minor axis, and nothing where the mirrored ellipse would end.
  EXPECT_TRUE(drawnNear(352 + b, 208 - b));
  EXPECT_TRUE(drawnNear(352 - b, 208 + b));
  EXPECT_FALSE(drawnNear(352 + a, 208 - a));
  EXPECT_FALSE(drawnNear(352 - a, 208 + a));
  // The whole common name, not the short record.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "A Rather Long Common Name");
}

TEST(GraphicOrbitLinesPicture, OrbitsAreDrawnInTheBodyColourOnlyWhenSwitchedOn) {
  Scene s;
  s.Bodies(2);
  s.view.orbitView = true;
  s.view.viewHalfHeight = 200;
  FitExtents(s.view, 704, 416);
  s.colours[1] = Rgb(10, 250, 10);
  OrbitLines lines;
  lines.body = {1};
  lines.X.assign(1, std::vector<double>(kOrbitLinePoints + 1));
  lines.Y.assign(1, std::vector<double>(kOrbitLinePoints + 1));
  for (int k = 0; k <= kOrbitLinePoints; ++k) {
    lines.X[0][static_cast<size_t>(k)] = 150 * std::cos(2 * kPiD * k / kOrbitLinePoints);
    lines.Y[0][static_cast<size_t>(k)] = 150 * std::sin(2 * kPiD * k / kOrbitLinePoints);
  }
  s.bodies.X[1] = 150, s.bodies.Y[1] = 0;
  auto draw = [&] {
    DrawInput in;
    in.view = &s.view;
    in.bodies = &s.bodies;
    in.lastBody = 1;
    in.bodyColours = &s.colours;
    in.orbits = &lines;
    GraphicOut(s.canvas, in, s.counters);
  };
  // Pixels of the line's green (antialiased, so any clearly green one).
  auto green = [&] {
    int n = 0;
    for (int y = 0; y < 416; ++y)
      for (int x = 0; x < 704; ++x) n += (s.canvas.GetPixel(x, y) >> 8 & 255) > 60;
    return n;
  };
  draw();
  const int off = green();
  s.view.orbitLines = true;
  draw();
  const int on = green();
  // A circle of 156 pixels radius: some 1000 pixels of its colour.
  EXPECT_GT(on - off, 600);
  EXPECT_LT(off, 20);
}

}  // namespace
