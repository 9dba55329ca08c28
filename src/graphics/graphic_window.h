// The graphics window of the graphic view: its size per the view's mode, its
// opening beside the console menu, and leaving the view back to the text
// screen.
#pragma once
#include "graphics/graphic_context.h"
#include "graphics/graphic_view.h"
#include "platform/console.h"

namespace travo::graphics {

// The graphics window per the view's mode (full screen or windowed; plain,
// polar or horizontal): sizes gfxColumns x gfxRows, resizes the console
// (gfxColumns + 24 columns) and opens the area at the top left; the view's
// extents follow the window's shape. Returns the new console width.
int OpenGraphicsWindow(platform::Console& console, GraphicModel& model);

// The picture when no desktop tells its size (an offscreen run).
constexpr int kDefaultPictureWidth = 1600;
constexpr int kDefaultPictureHeight = 1000;
// The picture's size in pixels for the view, from the desktop's usable size
// (0 x 0 offscreen): full screen the whole desktop; windowed 80 % of its
// height at 16:10, narrowed to the desktop's width; offscreen 1600 x 1000.
// A windowed plain sky view keeps that width at half the height (its whole
// sky is 360 x 180 degrees); sizes are even so the centre is a pixel edge.
void PictureSize(const GraphicView& view, int desktopWidth, int desktopHeight, int& width,
                 int& height);

// The menu column: gfxColumns + 2.
int GraphicMenuColumn(const GraphicView& view);

// Leaving the view (W or Esc): graphics mode off, window closed, traces and
// continuous motion off, console back to its text size.
void LeaveGraphicView(GraphicContext& context);

}  // namespace travo::graphics
