/*
 * Applies the setting changes that several controls of the graphic view share, writing straight
 * into the options, centre, Delta-T and view of the GraphicContext. Changes that call for the
 * default view set viewReset, and those that empty the window also break the line traces.
 * TopocentricOn and TopocentricOff work as a pair through deltaTSetByView.
 */
#include "graphics/graphic_common.h"

#include <cctype>

#include "core/text.h"
#include "reduce/ephemeris_screen.h"
#include "reduce/option_toggles.h"

namespace travo::graphics {

bool SkyView(const GraphicContext& c) { return !c.options.orthogonal; }
bool Topocentric(const GraphicContext& c) { return c.options.topocentric; }

int CentreBody(const GraphicContext& c) {
  return reduce::CentreBody(c.state, c.bodies, c.options);
}

bool PastZoomLimit(const GraphicView& v, double halfHeight) {
  return v.baseHalfHeight / halfHeight >= kZoomLimit;
}

void ClearWindow(GraphicContext& c) {
  GraphicModel& m = c.model;
  if (m.window) m.window->canvas().Clear(m.view.blackAndWhite ? kWhite : kWindowBackground);
  m.view.traceJoin = false;
}

void RestartTraces(GraphicContext& c) { c.model.view.traceJoin = false; }

void ToggleAndClear(GraphicContext& c, bool& flag) {
  flag = !flag;
  ClearWindow(c);
}

void RequestGraphicJump(GraphicContext& c, GraphicResult& r) {
  // RequestJump fills a throwaway result of the text screen's type; only its direction flag is
  // carried over to r.
  reduce::EphemerisResult er;
  reduce::RequestJump(er, c.options);
  r.command = GraphicCommand::Jump;
  r.advance = true;
  r.jumpRequest = true;
  r.reverseDirection = er.reverseDirection;
  ClearWindow(c);
}

void SetCentreBody(GraphicContext& c, int body) {
  // Only the Earth branch leaves topocentric untouched; the others clear it.
  reduce::EphemerisOptions& o = c.options;
  if (body == c.bodies.earthIndex) {
    o.planetocentric = false;
    o.geocentric = true;
    c.centre.centreIndex = c.state.earthIndex;
  } else if (body == 0) {
    o.planetocentric = false;
    o.geocentric = false;
    o.topocentric = false;
    c.centre.centreIndex = 0;
  } else {
    o.planetocentric = true;
    o.topocentric = false;
    o.geocentric = true;
    c.centre.centreIndex = body;
    o.precession = false;
    o.nutation = false;
  }
  c.model.view.viewReset = true;
}

void HorizontalOff(GraphicContext& c) {
  if (c.options.horizontal) {
    c.options.horizontal = false;
    c.model.view.viewReset = true;
  }
}

void TopocentricOff(GraphicContext& c) {
  GraphicModel& m = c.model;
  c.options.topocentric = false;
  HorizontalOff(c);
  if (m.view.gridMode == kGridHor) m.view.gridMode = kGridOff;
  // Automatic Delta-T goes off here even if TopocentricOn did not start it; with neither flag set
  // the mode stays.
  if (m.deltaTSetByView || c.options.deltaTAutomatic) {
    c.deltaT.mode = timescale::DeltaTMode::kOff;
    c.options.deltaTAutomatic = false;
    m.deltaTSetByView = false;
  }
}

void TopocentricOn(GraphicContext& c) {
  GraphicModel& m = c.model;
  c.options.topocentric = true;
  reduce::CentreOnEarth(c.centre, c.state.earthIndex, c.options);
  // A Delta-T already on is kept and not marked, so TopocentricOff can tell it from one started
  // here.
  if (!timescale::DeltaTOn(c.deltaT)) {
    reduce::TurnDeltaTAutomatic(c.deltaT, c.options);
    m.deltaTSetByView = true;
  }
}

}  // namespace travo::graphics
