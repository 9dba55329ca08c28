#include "session/graphic_hooks.h"

#include <algorithm>
#include <cmath>

#include "catalog/sites.h"
#include "core/errors.h"
#include "core/math_helpers.h"
#include "core/session_state.h"
#include "graphics/graphic_pass.h"
#include "graphics/world_map.h"
#include "platform/cp437.h"
#include "platform/window.h"
#include "reduce/ephemeris_screen.h"
#include "session/dialogs.h"
#include "session/session.h"

namespace travo::session {

namespace {

using graphics::GraphicModel;
using graphics::GraphicView;

graphics::GraphicContext MakeContext(Session& session) {
  SessionRun& run = session.run;
  graphics::GraphicContext c{*session.console, session.state, session.state, session.bodies, run.ephemeris,
                             run.deltaT, session.stars, run.display, run.frame, run.observer,
                             session.bodyColours, session.graphic.model, {}, {}, {}, nullptr, ""};
  c.unitNames = session.tables.unitNames;
  c.unitsPerDay = session.tables.unitsPerDay;
  c.dayNames = session.tables.dayNames;
  c.colourCube = &session.tables.colourCube;
  return c;
}

// What the view asked to change in the session's state (graphics reads it
// only): the output step's unit and scale, the site.
void ApplyGraphicRequests(Session& session, const graphics::GraphicResult& r) {
  SessionState& s = session.state;
  if (r.timeUnit) s.timeUnit = *r.timeUnit;
  if (r.stepScale) s.stepScale = *r.stepScale;
  if (r.recomputeOutputStep) s.outputStep = reduce::OutputStep(s, session.tables.unitsPerDay);
  if (r.moveSite) static_cast<ObservingSite&>(s) = *r.moveSite;
}

}  // namespace

// Draws one pass without waiting for input. The palette points at the session's tables, and the
// random generator is the session's own, passed by address.
void DrawGraphicView(Session& session) {
  graphics::GraphicContext controls = MakeContext(session);
  SessionRun& run = session.run;
  graphics::GraphicPassContext c{controls,    run.frame, session.tables.precession,
                                 run.observer, run.display, {}, &session.random};
  c.palette.star = &session.tables.starColours;
  c.palette.nebula = &session.tables.nebulaColours;
  graphics::DrawGraphicPass(c);
}

std::string OpenGraphicView(Session& session, reduce::EphemerisResult& result) {
  SessionState& s = session.state;
  if (session.bodies.bodyCount > s.bodyCapacity) return "";
  GraphicModel& m = session.graphic.model;
  s.graphicsMode = true;
  s.advanceFlag = false;
  result.advance = false;
  // The orthogonal switch may have been set on the text screen: the orbit view
  // then starts from its own field, not from the sky's radians.
  const bool orbit = session.run.ephemeris.orthogonal;
  if (orbit != m.view.orbitView) graphics::SetOrbitView(m.view, orbit);
  m.view.horizontalView = session.run.ephemeris.horizontal && !m.view.orbitView;
  if (m.net.mx.empty()) graphics::BuildGridNet(m.net);
  graphics::OpenGraphicsWindow(*session.console, m);
  graphics::RecomputeZoom(m.view);
  // No display (or a headless run): nothing shows the picture, so the view
  // says how to get it.
  session.graphic.noDisplay = !(m.window && m.window->OnScreen());
  return "";
}

namespace {

// The no-display hint in the key menu's column: the rows below the menu and
// the blanks it draws are taken by the menu, the view's centre (rows - 3) and
// the status (the last two), which leaves rows - 4 and rows - 2.
void SayNoDisplay(platform::Console& console, int column) {
  if (column < 1 || console.Height() < 8) return;
  console.PrintAt(console.Height() - 4, column, "No display: key I    ", 11, 1);
  console.PrintAt(console.Height() - 2, column, "saves ./TRAVOnnn.PNG ", 11, 1);
}

}  // namespace

reduce::EphemerisResult ShowGraphicView(Session& session, const std::string& notice) {
  platform::Console& console = *session.console;
  SessionState& s = session.state;
  reduce::EphemerisResult result;
  DrawGraphicView(session);
  if (!notice.empty() && console.Height() > 1) console.PrintAt(console.Height() - 1, 1, notice, 12, 1);
  if (session.graphic.noDisplay) SayNoDisplay(console, graphics::GraphicMenuColumn(session.graphic.model.view));
  graphics::GraphicContext c = MakeContext(session);
  s.advanceFlag = session.graphic.model.view.continuousMotion;
  const graphics::GraphicResult r = graphics::GraphicToggles(c);
  ApplyGraphicRequests(session, r);
  result.reverseDirection = r.reverseDirection;
  result.jumpRequest = r.jumpRequest;
  result.advance = r.advance;
  switch (r.command) {
    case graphics::GraphicCommand::Advance:
      result.command = reduce::EphemerisCommand::Advance;
      s.advanceFlag = true;
      break;
    case graphics::GraphicCommand::Jump:
      result.command = reduce::EphemerisCommand::Jump;
      s.advanceFlag = true;
      break;
    case graphics::GraphicCommand::AskScaleFactor: {
      s.stepScale = AskScaleFactor(console, graphics::GraphicMenuColumn(c.model.view));
      s.outputStep = reduce::OutputStep(s, session.tables.unitsPerDay);
      s.advanceFlag = false;
      break;
    }
    case graphics::GraphicCommand::WorldMap: {
      catalog::Site site{s.siteLatitude, s.siteLongitude, s.siteHeight, s.siteName};
      c.model.window.reset();  // the map opens a window of its own
      const graphics::PickResult picked =
          graphics::PickLocation(console, s.imgDir, session.geoPlaces, site);
      if (picked.siteSet) {
        s.siteLatitude = site.latitude;
        s.siteLongitude = site.longitude;
        s.siteName = site.name;
        try {
          catalog::WriteSite(SettingPath(s.cfgDir, "GEOLOC.CRD", true), site);
        } catch (const RunError&) {
          // The site holds for this session even when the file cannot be written.
        }
      }
      graphics::OpenGraphicsWindow(console, c.model);
      s.advanceFlag = false;
      break;
    }
    case graphics::GraphicCommand::Leave:
      s.graphicsMode = false;
      s.advanceFlag = false;
      break;
    case graphics::GraphicCommand::Redraw:
      if (!r.advance) s.advanceFlag = false;
      break;
  }
  return result;
}

void ApplyTextScreenRequests(Session& session, const reduce::EphemerisResult& result) {
  GraphicView& v = session.graphic.model.view;
  // A request can only turn the stars off; without one the setting stays.
  if (result.graphicStarsOff) v.showStars = false;
  if (result.graphicPreset == reduce::GraphicPreset::MainMenu) {
    v.viewHalfHeight = graphics::WholeSkyHalfHeight(v, v.width, v.height);
    // Follows from the half height just set, keeping the window's proportions: 1.5 in an 800 by
    // 400 window gives 3.0. A height of 0 divides by 1 instead.
    v.viewHalfWidth = v.viewHalfHeight * v.width / std::max(v.height, 1);
    v.baseHalfHeight = kPiD / 2;
    v.zoomLevel = 0;
    v.gfxRows = 26;
    v.orbitView = false;
    v.viewReset = true;
  }
}

}  // namespace travo::session
