// The graphic view's projections: picture coordinates and pixels of known
// directions, the polar field, culling, the inverse from pixels, the
// horizontal frame, the orbit view's orientation, star levels, zoom, and the
// grid net's turn to the ecliptic.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math_helpers.h"
#include "graphics/graphic_view.h"

using travo::kPiD;

namespace {

using namespace travo::graphics;

constexpr double kDeg = kPiD / 180;

std::array<double, 3> RaDec(double raHours, double decDeg) {
  const double a = raHours * 15 * kDeg, d = decDeg * kDeg;
  return {std::cos(a) * std::cos(d), std::sin(a) * std::cos(d), std::sin(d)};
}

GraphicView DefaultView(int w = 704, int h = 416) {
  GraphicView v;
  v.width = w;
  v.height = h;
  return v;
}

// The polar view of a 640 x 640 window about the north pole, 90 degrees to the edge.
GraphicView PolarViewOfTheNorthPole() {
  GraphicView v = DefaultView(640, 640);
  v.polarView = true;
  v.viewCentre = {0, 0, 1};
  v.viewHalfWidth = v.viewHalfHeight = kPiD / 2;
  return v;
}

void Pixel(const GraphicView& v, const std::array<double, 3>& u, double& px, double& py) {
  const ProjectionFrame f = MakeProjectionFrame(v);
  double X, Y;
  ProjectDirection(f, u[0], u[1], u[2], X, Y);
  PictureToPixel(f, X, Y, px, py);
}

TEST(GraphicProjection, BodyAtSixHoursOnTheEquatorIsAQuarterWidthLeftOfCentre) {
  for (const auto& size : {std::pair{704, 416}, std::pair{1600, 1000}}) {
    const GraphicView v = DefaultView(size.first, size.second);
    double px, py;
    Pixel(v, RaDec(6, 0), px, py);
    EXPECT_NEAR(px, size.first / 2.0 - size.first / 4.0, 1e-9);
    EXPECT_NEAR(py, size.second / 2.0, 1e-9);
    // And through the body coordinates: a body at 6h seen from a centre at the origin.
    std::vector<double> x = {0, 0}, y = {0, 150}, z = {0, 0}, r = {0, 0.006};
    BodyPositions in{x.data(), y.data(), z.data(), r.data(), 1, 0};
    BodyPicture pic;
    SkyCoordinates(v, in, pic);
    EXPECT_NEAR(pic.X[1], -kPiD / 2, 1e-12);
    EXPECT_NEAR(pic.Y[1], 0, 1e-12);
    EXPECT_EQ(pic.X[0], kNotVisible);  // the centre itself is not drawn
  }
}

TEST(GraphicProjection, PlainViewLongitudeGrowsToTheLeftAndLatitudeUp) {
  const GraphicView v = DefaultView();
  double px0, py0, px1, py1;
  Pixel(v, RaDec(1, 30), px0, py0);
  Pixel(v, RaDec(2, 30), px1, py1);
  EXPECT_LT(px1, px0);
  EXPECT_NEAR(py0, 208 - 30 * kDeg * 208 / (kPiD / 2), 1e-9);
  EXPECT_NEAR(py0, py1, 1e-9);
}

TEST(GraphicProjection, PolarViewPutsTheEquatorOnTheCircleOfNinetyDegrees) {
  GraphicView v = PolarViewOfTheNorthPole();
  const double radius = (kPiD / 2) * 320 / v.viewHalfWidth;
  for (double ra = 0; ra < 24; ra += 1.5) {
    double px, py;
    Pixel(v, RaDec(ra, 0), px, py);
    EXPECT_NEAR(std::hypot(px - 320, py - 320), radius, 1e-6) << ra;
  }
  // 60 deg from the pole: two thirds of the way out.
  double px, py;
  Pixel(v, RaDec(3, 30), px, py);
  EXPECT_NEAR(std::hypot(px - 320, py - 320), radius * 2 / 3, 1e-6);
  // Directions more than 90 deg from the centre stay hidden however wide the field.
  v.viewHalfWidth = v.viewHalfHeight = 3;
  const ProjectionFrame f = MakeProjectionFrame(v);
  double X, Y;
  ProjectDirection(f, RaDec(5, -10)[0], RaDec(5, -10)[1], RaDec(5, -10)[2], X, Y);
  EXPECT_EQ(X, kNotVisible);
  EXPECT_EQ(Y, kNotVisible);
  ProjectDirection(f, RaDec(5, 10)[0], RaDec(5, 10)[1], RaDec(5, 10)[2], X, Y);
  EXPECT_NE(X, kNotVisible);
}

TEST(GraphicProjection, NarrowPlainFieldCullsDirectionsFarFromTheCentre) {
  GraphicView v = DefaultView();
  v.viewHalfWidth = 0.1;
  v.viewHalfHeight = 0.05;
  const ProjectionFrame f = MakeProjectionFrame(v);
  double X, Y;
  const auto far = RaDec(8, 0);  // 120 deg from (1, 0, 0): X1 = -0.5
  ProjectDirection(f, far[0], far[1], far[2], X, Y);
  EXPECT_EQ(X, kNotVisible);
  const auto near = RaDec(0.2, 1);
  ProjectDirection(f, near[0], near[1], near[2], X, Y);
  EXPECT_NEAR(X, -0.2 * 15 * kDeg, 1e-12);
}

TEST(GraphicProjection, PixelToDirectionInvertsTheProjection) {
  struct Case { bool polar; std::array<double, 3> centre; double hw, hh; };
  const Case cases[] = {
      {false, {1, 0, 0}, kPiD, kPiD / 2},
      {false, RaDec(13.5, 41), 0.4, 0.2},
      {true, {0, 0, 1}, kPiD / 2, kPiD / 2},
      {true, RaDec(5.5, -20), 0.3, 0.3},
  };
  for (const Case& c : cases) {
    GraphicView v = DefaultView(800, 600);
    v.polarView = c.polar;
    v.viewCentre = c.centre;
    v.viewHalfWidth = c.hw;
    v.viewHalfHeight = c.hh;
    v.southUp = true;
    const ProjectionFrame f = MakeProjectionFrame(v);
    for (int px : {100, 400, 650})
      for (int py : {50, 300, 520}) {
        const std::array<double, 3> u = PixelToDirection(f, px, py);
        double X, Y, qx, qy;
        ProjectDirection(f, u[0], u[1], u[2], X, Y);
        if (X == kNotVisible) continue;
        PictureToPixel(f, X, Y, qx, qy);
        EXPECT_NEAR(qx, px, 1e-6) << c.polar << " " << px << "," << py;
        EXPECT_NEAR(qy, py, 1e-6);
      }
  }
}

TEST(GraphicProjection, DirectionBehindThePolarViewGivesItsMarkerPixel) {
  const GraphicView v = PolarViewOfTheNorthPole();
  const ProjectionFrame f = MakeProjectionFrame(v);
  double px, py, ex, ey;
  DirectionToPixel(f, RaDec(2, -30), px, py);
  PictureToPixel(f, kBehindPolar, kBehindPolar, ex, ey);
  EXPECT_EQ(px, ex);
  EXPECT_EQ(py, ey);
}

TEST(GraphicProjection, HorizontalFrameOfTheZenithAndItsInverse) {
  // Zenith of a site at latitude 50 deg, local sidereal time 3h.
  const std::array<double, 3> z = RaDec(3, 50);
  const std::array<double, 3> h = ToHorizontalFrame(z, z);
  EXPECT_NEAR(h[2], 1, 1e-12);
  // The celestial pole stands due north at the altitude of the latitude.
  const std::array<double, 3> pole = ToHorizontalFrame(z, {0, 0, 1});
  EXPECT_NEAR(std::asin(pole[2]) / kDeg, 50, 1e-9);
  EXPECT_NEAR(pole[1], 0, 1e-12);
  EXPECT_LT(pole[0], 0);  // north is the negative south component
  const std::array<double, 3> u = RaDec(7.3, -12);
  const std::array<double, 3> back = FromHorizontalFrame(z, ToHorizontalFrame(z, u));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], u[k], 1e-12);
}

TEST(GraphicProjection, HorizontalPlainViewShowsAltitudeUpAndSouthInTheMiddle) {
  GraphicView v = DefaultView();
  v.horizontalView = true;
  v.zenithDirection = RaDec(3, 50);
  const ProjectionFrame f = MakeProjectionFrame(v);
  // A direction 20 deg above the south point.
  const std::array<double, 3> u =
      FromHorizontalFrame(v.zenithDirection, {std::cos(20 * kDeg), 0, std::sin(20 * kDeg)});
  double X, Y;
  ProjectDirection(f, u[0], u[1], u[2], X, Y);
  // The view frame of a centre on the pole moves it off by 1e-9: 1e-9 rad here.
  EXPECT_NEAR(X, 0, 1e-8);
  EXPECT_NEAR(Y, 20 * kDeg, 1e-8);
  // East stands to the left of south.
  const std::array<double, 3> east = FromHorizontalFrame(v.zenithDirection, {0, 1, 0});
  ProjectDirection(f, east[0], east[1], east[2], X, Y);
  EXPECT_NEAR(X, -kPiD / 2, 1e-8);
}

TEST(GraphicProjection, RecentredHorizontalViewKeepsAzimuthAndAltitudeWhileTheSkyTurns) {
  GraphicView v = DefaultView();
  v.horizontalView = true;
  v.viewRotated = true;
  v.savedHorizontalView = {std::cos(30 * kDeg) * std::cos(40 * kDeg),
                           std::sin(30 * kDeg) * std::cos(40 * kDeg), std::sin(40 * kDeg)};
  for (double lst : {2.0, 2.5, 9.0}) {
    v.zenithDirection = RaDec(lst, 48);
    const ProjectionFrame f = MakeProjectionFrame(v);
    const std::array<double, 3> centre = FromHorizontalFrame(v.zenithDirection, v.savedHorizontalView);
    double X, Y;
    ProjectDirection(f, centre[0], centre[1], centre[2], X, Y);
    EXPECT_NEAR(X, 0, 1e-9);
    EXPECT_NEAR(Y, 0, 1e-9);
  }
}

TEST(GraphicProjection, OrientedOrbitViewPutsTheBodyStraightAboveTheCentre) {
  GraphicView v;
  v.orbitView = true;
  v.viewCentre = {0, 0, 0};
  v.orientedView = true;
  v.orientedBody = 2;
  std::vector<double> x = {0, 30, -70}, y = {0, 40, 20}, z = {0, 1, 2}, r = {0.7, 0.001, 0.002};
  BodyPositions in{x.data(), y.data(), z.data(), r.data(), 2, 0};
  BodyPicture pic;
  OrbitCoordinates(v, in, nullptr, pic);
  EXPECT_NEAR(pic.X[2], 0, 1e-12);
  EXPECT_NEAR(pic.Y[2], std::hypot(70, 20), 1e-12);
  // Distances between bodies are kept by the turn.
  EXPECT_NEAR(std::hypot(pic.X[1] - pic.X[2], pic.Y[1] - pic.Y[2]), std::hypot(100, 20), 1e-9);
  EXPECT_NEAR(pic.radius[0], 0.7, 0);
}

TEST(GraphicProjection, SunDirectionAndPhaseOfABodyAtQuadrature) {
  // Sun at the origin, the observer 150 Gm away along x, a body 50 Gm
  // from the observer at right angles: the Sun-body-observer angle gives k.
  GraphicView v = DefaultView();
  std::vector<double> x = {0, 150, 150}, y = {0, 0, 50}, z = {0, 0, 0}, r = {0.7, 0.006, 0.003};
  BodyPositions in{x.data(), y.data(), z.data(), r.data(), 2, 1};
  BodyPicture pic;
  SkyCoordinates(v, in, pic);
  const double phase = std::atan2(150, 50);  // angle at the body between Sun and observer
  EXPECT_NEAR(pic.fraction[2], (1 + std::cos(phase)) / 2, 1e-9);
  EXPECT_EQ(pic.fraction[0], 1);
  // The Sun stands at 12h, east of the body at 6h: on the picture to the left.
  EXPECT_LT(pic.sunDx[2], 0);
  EXPECT_NEAR(std::hypot(pic.sunDx[2], pic.sunDy[2]), pic.radius[2], 1e-9);
}

TEST(GraphicStars, LevelsSortFaintestFirstAndLevelStartFindsTheDrawnPart) {
  // Magnitude codes 31 + 40 m: magnitudes 6.0, 1.0, 4.0, 8.9, -1.5.
  const std::vector<int32_t> codes = {0, 31 + 240, 31 + 40, 31 + 160, 31 + 356, 31 - 60};
  StarLevels lv;
  BuildStarLevels(codes, 5, lv);
  EXPECT_EQ(lv.level[1], 16);   // round(4 * 6 - 8)
  EXPECT_EQ(lv.level[2], -4);
  EXPECT_EQ(lv.level[4], 28);   // round(4 * 8.9 - 8) = 27.6 -> 28
  EXPECT_EQ(lv.level[5], -14);
  EXPECT_EQ(lv.sorted[1], 4);
  EXPECT_EQ(lv.sorted[5], 5);
  for (int p = 2; p <= 5; ++p) EXPECT_GE(lv.level[lv.sorted[p - 1]], lv.level[lv.sorted[p]]);
  // Level 12 (the default): stars of level 12 or brighter, i.e. magnitude 5 or brighter.
  EXPECT_EQ(lv.levelStart[12], 3);
  EXPECT_EQ(lv.levelStart[16], 2);  // the 6.0 star joins
  EXPECT_EQ(lv.levelStart[300], 1);
  // A J-flag adds 1024 and changes nothing.
  EXPECT_EQ(StarLevelOf(31 + 240 + 1024), 16);
  GraphicView v;
  EXPECT_EQ(FirstStarDrawn(lv, v), 3);
  v.starLevelOffset = -4;  // one magnitude fainter
  EXPECT_EQ(FirstStarDrawn(lv, v), 2);
}

TEST(GraphicZoom, ZoomLevelAndStarOffsetFollowTheField) {
  GraphicView v;
  v.viewHalfHeight /= 2;  // two steps of sqrt 2
  v.viewHalfWidth /= 2;
  RecomputeZoom(v);
  EXPECT_EQ(v.zoomLevel, 2);
  EXPECT_EQ(v.starLevelOffset, -4);
  v.brightness = 3;
  RecomputeZoom(v);
  EXPECT_EQ(v.starLevelOffset, -7);
  // The bonus stops at 40 levels; brightness is raised to at least -bonus - 8.
  v.viewHalfHeight = v.baseHalfHeight / std::pow(2.0, 12);
  v.brightness = -60;
  RecomputeZoom(v);
  EXPECT_EQ(v.zoomLevel, 24);
  EXPECT_EQ(v.brightness, -48);
  EXPECT_EQ(v.starLevelOffset, 48 - 40);
}

TEST(GraphicGrid, NetIsBuiltEquatorialAndTurnsToTheEclipticAndBack) {
  GridNet net;
  BuildGridNet(net);
  EXPECT_EQ(net.mx.size(), static_cast<size_t>(kMeridians * kMeridianPoints));
  EXPECT_EQ(net.px.size(), static_cast<size_t>(kParallels * kParallelPoints));
  EXPECT_EQ(NetOrientation(net), 0);
  // Meridian 18 (90 deg) at latitude 0 is (0, 1, 0).
  const size_t k = 18 * kMeridianPoints + 170;
  EXPECT_NEAR(net.my[k], 1, 1e-6);
  const double eps = 23.4392911 * kDeg;
  RotateGridNet(net, true, kGridEqu, std::cos(eps), std::sin(eps));
  EXPECT_EQ(net.orientation, -1);
  // The equatorial grid's pole shown in ecliptic axes: the top of meridian 0
  // leans away from the ecliptic pole by the obliquity.
  EXPECT_NEAR(net.mz[k], -std::sin(eps), 1e-6);
  RotateGridNet(net, true, kGridEcl, std::cos(eps), std::sin(eps));
  EXPECT_EQ(net.orientation, 0);
  EXPECT_NEAR(net.mz[k], 0, 1e-6);
  RotateGridNet(net, false, kGridEcl, std::cos(eps), std::sin(eps));
  EXPECT_EQ(net.orientation, 1);
  RotateGridNet(net, true, kGridEqu, std::cos(eps), std::sin(eps));  // +1 -> -1 in two turns
  EXPECT_EQ(net.orientation, -1);
}

}  // namespace

// Osculating orbits: a body at perihelion of an orbit of a = 150 Gm, e = 0.2
// about a Sun of 2e6 x 10^24 kg, and a second one on an open orbit. Every
// point of the line lies on the ellipse (the sum of its distances from the
// two foci is 2a), in the orbit's plane, and the line passes through the
// body; the open orbit gets no line.
TEST(GraphicOrbitLines, OsculatingEllipseThroughTheBody) {
  const double G = 0.0004980621312, mSun = 1988500, a = 150, e = 0.2;
  const double mu = G * (mSun + 1);
  const double rp = a * (1 - e), vp = std::sqrt(mu * (1 + e) / rp);
  // Perihelion along (cos 30, sin 30, 0) turned 20 degrees about the x axis.
  const double c = std::cos(20 * kDeg), s = std::sin(20 * kDeg);
  const double w = 30 * kDeg;
  const std::array<double, 3> P = {std::cos(w), std::sin(w) * c, std::sin(w) * s};
  const std::array<double, 3> Q = {-std::sin(w), std::cos(w) * c, std::cos(w) * s};
  std::vector<double> x = {0, rp * P[0], 300}, y = {0, rp * P[1], 0}, z = {0, rp * P[2], 0};
  std::vector<double> vx = {0, vp * Q[0], 0}, vy = {0, vp * Q[1], 3}, vz = {0, vp * Q[2], 0};
  std::vector<double> mass = {mSun, 1, 1}, radius = {0.7, 0.003, 0.003};
  GraphicView v = DefaultView(1600, 1000);
  v.orbitView = true;
  v.viewCentre = {0, 0, 0};
  BodyPositions in{x.data(), y.data(), z.data(), radius.data(), 2, 0};
  OrbitLines lines;
  OsculatingOrbits(v, in, vx.data(), vy.data(), vz.data(), mass.data(), G, -1, -1, nullptr,
                   nullptr, lines);
  ASSERT_EQ(lines.body.size(), 1u);  // body 2 is on an open orbit
  EXPECT_EQ(lines.body[0], 1);
  ASSERT_EQ(lines.X[0].size(), static_cast<size_t>(kOrbitLinePoints + 1));
  // The picture is the x-y projection: check the focal sum on the projected
  // ellipse's own points by lifting them back into the orbit plane (z from
  // the plane's normal).
  const std::array<double, 3> n = {P[1] * Q[2] - P[2] * Q[1], P[2] * Q[0] - P[0] * Q[2],
                                   P[0] * Q[1] - P[1] * Q[0]};
  const std::array<double, 3> f2 = {-2 * a * e * P[0], -2 * a * e * P[1], -2 * a * e * P[2]};
  double nearest = 1e9;
  for (size_t k = 0; k < lines.X[0].size(); ++k) {
    const double X = lines.X[0][k], Y = lines.Y[0][k];
    const double Z = -(n[0] * X + n[1] * Y) / n[2];
    const double d1 = std::sqrt(X * X + Y * Y + Z * Z);
    const double d2 = std::sqrt((X - f2[0]) * (X - f2[0]) + (Y - f2[1]) * (Y - f2[1]) + (Z - f2[2]) * (Z - f2[2]));
    EXPECT_NEAR(d1 + d2, 2 * a, 1e-6) << k;
    EXPECT_GE(d1, rp - 1e-6);
    EXPECT_LE(d1, a * (1 + e) + 1e-6);
    nearest = std::min(nearest, std::hypot(X - x[1], Y - y[1]));
  }
  EXPECT_LT(nearest, 1e-6);  // the first point is the body's own place
  // The view's offset moves the line with the bodies.
  v.viewCentre = {10, -5, 0};
  OrbitLines moved;
  OsculatingOrbits(v, in, vx.data(), vy.data(), vz.data(), mass.data(), G, -1, -1, nullptr,
                   nullptr, moved);
  EXPECT_NEAR(moved.X[0][7], lines.X[0][7] - 10, 1e-9);
  EXPECT_NEAR(moved.Y[0][7], lines.Y[0][7] + 5, 1e-9);
  // A hidden body gets no line.
  const std::vector<bool> shown = {true, false, true};
  OsculatingOrbits(v, in, vx.data(), vy.data(), vz.data(), mass.data(), G, -1, -1, nullptr,
                   &shown, moved);
  EXPECT_TRUE(moved.body.empty());
}
