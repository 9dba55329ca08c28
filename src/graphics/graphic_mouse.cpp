#include "graphics/graphic_mouse.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/graphic_common.h"
#include "graphics/graphic_dialogs.h"
#include "graphics/graphic_window.h"
#include "reduce/option_toggles.h"

namespace travo::graphics {

using platform::InputEvent;

int PickBody(const GraphicContext& c, int px, int py) {
  const BodyPicture& b = c.model.bodies;
  int best = -1, bestD = 1 << 30;
  for (int j = 0; j <= b.last && j < static_cast<int>(b.lastPx.size()); ++j) {
    const int dx = std::abs(b.lastPx[j] - px), dy = std::abs(b.lastPy[j] - py);
    if (dx <= 3 && dy <= 3 && dx + dy < bestD) best = j, bestD = dx + dy;
  }
  return best;
}

int PickStar(const GraphicContext& c, int px, int py) {
  const GraphicModel& m = c.model;
  const StarPicture& sp = m.starPicture;
  for (int tol = 1; tol <= 3; ++tol) {
    for (int pos = m.levels.count; pos >= std::max(m.firstStar, 1); --pos) {
      const int i = m.levels.sorted[pos];
      if (i >= static_cast<int>(sp.px.size()) || sp.px[i] == -16) continue;
      if (std::abs(sp.px[i] - px) <= tol && std::abs(sp.py[i] - py) <= tol) return i;
    }
  }
  return 0;
}

namespace {

// Right button in the orbit view: a picked body becomes the centre body;
// empty space becomes the view centre, seen from the Sun.
void RecentreOrbitView(GraphicContext& c, int body, int px, int py) {
  GraphicView& v = c.model.view;
  if (body >= 0) {
    SetCentreBody(c, body);
    v.viewRotated = false;
    v.viewCentre = {0, 0, 0};
    return;
  }
  const std::array<double, 3> p = PixelToPosition(v, px, py);
  if (CentreBody(c) != 0) SetCentreBody(c, 0);
  v.viewCentre = {p[0], p[1], v.viewCentre[2]};
  if (v.switchYZ) v.viewCentre = {p[0], v.viewCentre[1], p[1]};
  v.viewReset = false;
}

// Right button in a sky view: a picked body (not the centre, not in the
// horizontal view) is followed; otherwise a picked star's direction, or the
// clicked direction u, becomes the view centre.
void RecentreSkyView(GraphicContext& c, int body, int px, int py, std::array<double, 3> u) {
  GraphicModel& m = c.model;
  GraphicView& v = m.view;
  if (body >= 0 && !v.horizontalView && body != m.centre) {
    v.followedBody = body;
    v.followBody = true;
    v.viewRotated = false;
    return;
  }
  if (v.showStars && !v.continuousMotion) {
    const int star = PickStar(c, px, py);
    if (star) u = {m.starX[star], m.starY[star], m.starZ[star]};
  }
  v.viewCentre = u;
  if (v.horizontalView) v.savedHorizontalView = ToHorizontalFrame(v.zenithDirection, u);
}

// Left button: the panel of a picked body or star; in a sky view otherwise
// the position of the clicked direction u (and in a topocentric equatorial
// view its azimuth and altitude below).
void ShowInfoAt(GraphicContext& c, int px, int py, const std::array<double, 3>& u) {
  const bool sky = SkyView(c);
  const int body = PickBody(c, px, py);
  if (body >= 0) {
    ShowBodyInfo(c, body);
    return;
  }
  if (sky && c.model.view.showStars) {
    const int star = PickStar(c, px, py);
    if (star) {
      ShowStarPanel(c, star);
      return;
    }
  }
  if (!sky) return;
  const int row = std::max(1, c.console.Height() - 11);
  const bool horizontalToo = Topocentric(c) && !c.options.ecliptic;
  ShowPositionInfo(c, u, row, false, !horizontalToo);
  if (horizontalToo) ShowPositionInfo(c, u, c.console.Height() - 9 + 1, true, true);
}

}  // namespace

GraphicResult ApplyGraphicClick(GraphicContext& c, int px, int py, bool right) {
  GraphicView& v = c.model.view;
  GraphicResult r;
  if (px < 0 || py < 0 || px >= v.width || py >= v.height) return r;
  const bool sky = SkyView(c);
  const ProjectionFrame pf = MakeProjectionFrame(v);
  std::array<double, 3> u{0, 0, 0};
  if (sky) u = PixelToDirection(pf, px, py);
  if (right) {
    v.followBody = false;
    v.viewRotated = true;
    v.traceJoin = false;
    ClearWindow(c);
    const int body = PickBody(c, px, py);
    if (sky) RecentreSkyView(c, body, px, py, u);
    else RecentreOrbitView(c, body, px, py);
  } else if (!v.continuousMotion) {
    ShowInfoAt(c, px, py, u);
  }
  return r;
}

bool ConsoleClick(GraphicContext& c, const InputEvent& e, const std::string& rowKeys,
                  std::string& key) {
  const GraphicView& v = c.model.view;
  const int col = GraphicMenuColumn(v);
  const int height = c.console.Height();
  if (!v.fullScreen && e.col >= col && e.col < col + 23 && e.row >= 1 &&
      e.row <= static_cast<int>(rowKeys.size()) && rowKeys[static_cast<size_t>(e.row - 1)]) {
    key = std::string(1, rowKeys[static_cast<size_t>(e.row - 1)]);
    return true;
  }
  if (e.row == height && e.col >= 33 && e.col <= col - 4) {
    key = " ";
    return true;
  }
  if (e.row >= height - 1 && e.col >= col - 1) {
    reduce::EphemerisOptions& o = c.options;
    const int off = e.col - (col - 1);
    if (off >= 0 && off <= 3) reduce::TogglePrecession(o);
    else if (off >= 6 && off <= 9) reduce::ToggleNutation(o);
    else if (off >= 11 && off <= 14) reduce::ToggleAberration(o);
    else if (off >= 17 && off <= 21) reduce::ToggleLightTime(o);
    ClearWindow(c);
    key = "";
    return true;
  }
  return false;
}

}  // namespace travo::graphics
