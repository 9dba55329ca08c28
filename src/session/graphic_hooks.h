// The graphic view as the session loop sees it: opening it from the text
// screen (key W) and one pass of the loop while it is the active screen.
#pragma once
#include <string>

#include "reduce/ephemeris_screen.h"

namespace travo::session {

struct Session;

// The graphic view's records kept by the session (across returns to the text
// screen and to the main menu).
struct GraphicSessionState {};

// Key W on the text screen: opens the graphics window and makes the graphic
// view the active screen. Returns a one-line notice ("" when none).
std::string OpenGraphicView(Session& session, reduce::EphemerisResult& result);

// One pass while the graphic view is active (graphicsMode): draws the picture
// and handles one command. The result tells the loop what to do next, as the
// text screen's does.
reduce::EphemerisResult ShowGraphicView(Session& session, const std::string& notice);

}  // namespace travo::session
