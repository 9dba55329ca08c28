// The small helpers and the setting changes that the keys, the mouse and the
// object search of the graphic view share.
#pragma once
#include <cstddef>
#include <string>

#include "core/text.h"
#include "graphics/graphic_context.h"

namespace travo::graphics {

constexpr char kDegreeSign = static_cast<char>(248);  // CP437
constexpr double kSqrt2 = 1.41421356237309505;


// The sky views (plain, polar, horizontal) are all but the orbit view.
bool SkyView(const GraphicContext& context);
bool Topocentric(const GraphicContext& context);
// The centre body of the output, as the reduction takes it.
int CentreBody(const GraphicContext& context);

// Whether a field of the given half-height is as narrow as the zoom allows.
bool PastZoomLimit(const GraphicView& view, double halfHeight);

// The window cleared to its background; line traces start afresh.
void ClearWindow(GraphicContext& context);
void RestartTraces(GraphicContext& context);
// A switch of the view flipped and the window cleared for the new picture.
void ToggleAndClear(GraphicContext& context, bool& flag);

// J and the clock lock: the jump request of the text screen (searches and a
// back-step cleared), and the window cleared for the jump.
void RequestGraphicJump(GraphicContext& context, GraphicResult& result);

// The centre of the output: the Earth gives the geocentric setting, the Sun
// (0) the heliocentric one, any other body a planetocentric centre without
// precession and nutation. The next pass starts from the default view.
void SetCentreBody(GraphicContext& context, int body);
// Horizontal coordinates off (the next pass starts from the default view).
void HorizontalOff(GraphicContext& context);
// Topocentric on: the Earth as centre, Delta-T switched on when it was off
// (remembered), the frame checkpoints every 3 days.
void TopocentricOn(GraphicContext& context);
// Topocentric off: horizontal and a horizontal grid off, Delta-T and the
// checkpoint interval back to what they were before TopocentricOn.
void TopocentricOff(GraphicContext& context);

}  // namespace travo::graphics
