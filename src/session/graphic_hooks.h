// The graphic view as the session loop sees it: opening it from the text
// screen (key W) and one pass of the loop while it is the active screen.
#pragma once
#include <string>
#include <vector>

#include "core/real.h"

#include "graphics/graphic_controls.h"
#include "reduce/ephemeris_screen.h"

namespace travo::session {

struct Session;

// The graphic view's records kept by the session (across returns to the text
// screen and to the main menu): the view's settings, its grid net, star
// levels, picture coordinates and the graphics window while it is open.
struct GraphicSessionState {
  graphics::GraphicModel model;
};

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

// The orbit view's mean (invariable) plane: the axes x', y', z' as rows of
// components in the frame of the positions and velocities (bodies 0..last,
// any consistent units; masses in any unit). z' lies along the total angular
// momentum about the barycentre, x' towards the plane's ascending node on the
// x-y plane. direction -1: the velocities are per backward step, so they
// point against the motion. Without angular momentum the axes are the
// identity.
void MeanPlaneAxes(const std::vector<Real>& mass, int direction, const std::vector<double>& x,
                   const std::vector<double>& y, const std::vector<double>& z,
                   const std::vector<double>& vx, const std::vector<double>& vy,
                   const std::vector<double>& vz, int last, double axes[3][3]);

// The pass without the command: reduction, picture coordinates, the picture
// and the status line (for tests and benchmarks).
void DrawGraphicView(Session& session);

}  // namespace travo::session
