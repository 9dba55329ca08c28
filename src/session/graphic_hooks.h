// The graphic view as the session loop sees it: opening it from the text
// screen (key W) and one pass of the loop while it is the active screen.
#pragma once
#include <string>

#include "graphics/graphic_controls.h"
#include "graphics/graphic_pass.h"
#include "reduce/ephemeris_screen.h"

namespace travo::session {

struct Session;

// Key W on the text screen: opens the graphics window and makes the graphic
// view the active screen. Returns a one-line notice ("" when none).
std::string OpenGraphicView(Session& session, reduce::EphemerisResult& result);

// One pass while the graphic view is active (graphicsMode): draws the picture
// and handles one command. The result tells the loop what to do next, as the
// text screen's does.
reduce::EphemerisResult ShowGraphicView(Session& session, const std::string& notice);

// What a command of the text screen asks of the view: the star display off
// (J), and on the way back to the main menu the view's extents reset to the
// whole sky (pi, pi/2, base pi/2, 26 rows).
void ApplyTextScreenRequests(Session& session, const reduce::EphemerisResult& result);

// The orbit view's mean plane (the graphics' own, named here for the
// session's callers).
using graphics::MeanPlaneAxes;

// The pass without the command: reduction, picture coordinates, the picture
// and the status line (for tests and benchmarks).
void DrawGraphicView(Session& session);

}  // namespace travo::session
