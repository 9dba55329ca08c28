// Requests of the text screen carried to the graphic view's settings, and
// the orbit view's mean plane.
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <vector>

#include "session/graphic_hooks.h"
#include "session/session.h"

namespace {

using travo::reduce::EphemerisResult;
using travo::reduce::GraphicPreset;

TEST(GraphicRequests, BackToTheMenuResetsAZoomedView) {
  travo::session::Session session;
  auto& v = session.graphic.model.view;
  v.viewHalfWidth = 0.01, v.viewHalfHeight = 0.005, v.baseHalfHeight = 0.3;
  v.zoomLevel = 7, v.gfxRows = 41, v.orbitView = true, v.showStars = true;
  EphemerisResult r;
  r.graphicPreset = GraphicPreset::MainMenu;
  travo::session::ApplyTextScreenRequests(session, r);
  EXPECT_DOUBLE_EQ(v.viewHalfWidth, M_PI);
  EXPECT_DOUBLE_EQ(v.viewHalfHeight, M_PI / 2);
  EXPECT_DOUBLE_EQ(v.baseHalfHeight, M_PI / 2);
  EXPECT_EQ(v.zoomLevel, 0);
  EXPECT_EQ(v.gfxRows, 26);
  EXPECT_FALSE(v.orbitView);
  EXPECT_TRUE(v.viewReset);
  EXPECT_TRUE(v.showStars);  // the menu preset leaves the star display alone
}

TEST(GraphicRequests, JumpSwitchesTheStarsOffAndNothingElse) {
  travo::session::Session session;
  auto& v = session.graphic.model.view;
  v.showStars = true, v.viewHalfWidth = 0.2, v.zoomLevel = 3;
  EphemerisResult r;
  r.graphicStarsOff = true;
  travo::session::ApplyTextScreenRequests(session, r);
  EXPECT_FALSE(v.showStars);
  EXPECT_DOUBLE_EQ(v.viewHalfWidth, 0.2);
  EXPECT_EQ(v.zoomLevel, 3);
}

// The Sun and the planets at J2000 from the Swiss Ephemeris: barycentric,
// equator and equinox J2000, AU and AU/day (velocities negated for a
// backward run, as the program holds them per signed step); the masses as
// GM ratios to the Sun (the Earth carrying the Moon's).
struct SolarSystem {
  std::vector<travo::Real> mass;
  std::vector<double> x, y, z, vx, vy, vz;
  explicit SolarSystem(int direction) {
    static char path[] = "/usr/share/libswe/ephe";
    swe_set_ephe_path(path);
    const int bodies[] = {SE_SUN, SE_MERCURY, SE_VENUS, SE_EARTH, SE_MARS, SE_JUPITER,
                          SE_SATURN, SE_URANUS, SE_NEPTUNE, SE_PLUTO};
    const double inverse[] = {1, 6023600, 408523.71, 328900.56, 3098708, 1047.3486,
                              3497.898, 22902.98, 19412.24, 1.35e8};
    for (int k = 0; k < 10; ++k) {
      double s[6];
      char err[AS_MAXCH] = {0};
      const int flags = SEFLG_SWIEPH | SEFLG_BARYCTR | SEFLG_J2000 | SEFLG_EQUATORIAL | SEFLG_XYZ |
                        SEFLG_SPEED | SEFLG_TRUEPOS | SEFLG_NONUT;
      EXPECT_GE(swe_calc(2451545.0, bodies[k], flags, s, err), 0) << err;
      mass.push_back(1 / inverse[k]);
      x.push_back(s[0]), y.push_back(s[1]), z.push_back(s[2]);
      vx.push_back(direction * s[3]), vy.push_back(direction * s[4]), vz.push_back(direction * s[5]);
    }
  }
};

TEST(OrbitViewMeanPlane, IsTheInvariablePlaneOfTheSolarSystem) {
  const double eps = 23.4392794 * M_PI / 180;  // J2000 obliquity
  for (int direction : {1, -1}) {
    SolarSystem ss(direction);
    double axes[3][3];
    travo::session::MeanPlaneAxes(ss.mass, direction, ss.x, ss.y, ss.z, ss.vx, ss.vy, ss.vz, 9,
                                  axes);
    // Orthonormal, right-handed, x' on the equator.
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) {
        const double dot = axes[i][0] * axes[k][0] + axes[i][1] * axes[k][1] + axes[i][2] * axes[k][2];
        EXPECT_NEAR(dot, i == k ? 1 : 0, 1e-12) << i << k;
      }
    EXPECT_NEAR(axes[0][2], 0, 1e-15);
    EXPECT_NEAR(axes[0][1] * axes[1][2] - axes[0][2] * axes[1][1], axes[2][0], 1e-12);
    // The pole z' in ecliptic J2000 components: the invariable plane lies at
    // i = 1.5787 deg to the ecliptic with its node at 107.582 deg (Souami &
    // Souchay 2012, from DE405 with Pluto and the asteroids).
    const double* p = axes[2];
    const double ex = p[0], ey = std::cos(eps) * p[1] + std::sin(eps) * p[2],
                 ez = std::cos(eps) * p[2] - std::sin(eps) * p[1];
    const double incl = std::acos(ez) * 180 / M_PI;
    double node = std::atan2(ex, -ey) * 180 / M_PI;
    if (node < 0) node += 360;
    EXPECT_NEAR(incl, 1.5787, 0.002) << direction;
    EXPECT_NEAR(node, 107.582, 0.05) << direction;
    // Seen from the equator: about 23 deg less 1.6 deg of the ecliptic's tilt.
    EXPECT_NEAR(std::acos(p[2]) * 180 / M_PI, 23.0, 0.3);
  }
}

TEST(OrbitViewMeanPlane, WithoutAngularMomentumTheAxesStayTheFrame) {
  const std::vector<travo::Real> mass = {1, 0.001};
  const std::vector<double> x = {0, 1}, y = {0, 0}, z = {0, 0}, vx = {0, 2}, vy = {0, 0}, vz = {0, 0};
  double axes[3][3];
  travo::session::MeanPlaneAxes(mass, 1, x, y, z, vx, vy, vz, 1, axes);  // radial motion only
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(axes[i][k], i == k ? 1.0 : 0.0);
}

}  // namespace
