#include "graphics/graphic_common.h"

#include <cctype>

#include "core/text.h"
#include "reduce/ephemeris_screen.h"
#include "reduce/option_toggles.h"

namespace travo::graphics {

bool SkyView(const GraphicContext& c) { return c.options.orthogonal == kOff; }
bool Topocentric(const GraphicContext& c) { return c.options.topocentric != kOff; }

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
  reduce::EphemerisResult er;
  reduce::RequestJump(er, c.options);
  r.command = GraphicCommand::Jump;
  r.advance = true;
  r.jumpRequest = true;
  r.reverseDirection = er.reverseDirection;
  ClearWindow(c);
}

void SetCentreBody(GraphicContext& c, int body) {
  reduce::EphemerisOptions& o = c.options;
  if (body == c.bodies.earthIndex) {
    o.planetocentric = kOff;
    o.geocentric = kOn;
    c.centre.centreIndex = c.state.earthIndex;
  } else if (body == 0) {
    o.planetocentric = kOff;
    o.geocentric = kOff;
    o.topocentric = kOff;
    c.centre.centreIndex = 0;
  } else {
    o.planetocentric = kOn;
    o.topocentric = kOff;
    o.geocentric = kOn;
    c.centre.centreIndex = body;
    o.precession = kOff;
    o.nutation = kOff;
  }
  c.model.view.viewReset = true;
}

void HorizontalOff(GraphicContext& c) {
  if (c.options.horizontal != kOff) {
    c.options.horizontal = kOff;
    c.model.view.viewReset = true;
  }
}

void TopocentricOff(GraphicContext& c) {
  GraphicModel& m = c.model;
  c.options.topocentric = kOff;
  HorizontalOff(c);
  if (m.view.gridMode == kGridHor) m.view.gridMode = kGridOff;
  if (m.deltaTSetByView || c.options.deltaTAutomatic != kOff) {
    c.deltaT.mode = timescale::DeltaTMode::kOff;
    c.options.deltaTAutomatic = kOff;
    m.deltaTSetByView = false;
  }
}

void TopocentricOn(GraphicContext& c) {
  GraphicModel& m = c.model;
  c.options.topocentric = kOn;
  reduce::CentreOnEarth(c.centre, c.state.earthIndex, c.options);
  if (!timescale::DeltaTOn(c.deltaT)) {
    reduce::TurnDeltaTAutomatic(c.deltaT, c.options);
    m.deltaTSetByView = true;
  }
}

}  // namespace travo::graphics
