// Requests of the text screen carried to the graphic view's settings.
#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
