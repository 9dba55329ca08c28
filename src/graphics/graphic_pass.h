// One drawing pass of the graphic view: the reduction of the displayed epoch
// (with the stars when they are shown), the view's centre and grid pole, the
// picture coordinates of the bodies, stars, grid and orbits, the picture and
// the status line. The commands of the view are not read here.
#pragma once
#include <random>
#include <vector>

#include "core/real.h"
#include "frame/epoch_frame.h"
#include "frame/precession_table.h"
#include "graphics/graphic_controls.h"
#include "graphics/graphic_draw.h"
#include "reduce/apparent.h"

namespace travo::graphics {

// What a pass reads and changes. The references must outlive the call.
struct GraphicPassContext {
  // The view's model and what the status line reads: console, state, body
  // set, options, Delta-T, stars, colours.
  GraphicContext& controls;
  // The integration frame (true equator of the frame epoch): the reduction
  // changes and restores it.
  frame::EpochFrame& frame;
  const frame::PrecessionTable& precession;
  reduce::ObserverGlobals& observer;  // the site's state, written by the reduction
  reduce::DisplayState& display;      // the display copies, written by the reduction
  Palette palette;                    // star and nebula colours
  std::mt19937* random = nullptr;     // the session's generator (nebula pictures)
};

// The pass. Faults of the coordinates and of the picture are trapped and
// shown on the last console row ("ERROR n in GraphicCoord", "... GraphicOut").
void DrawGraphicPass(GraphicPassContext& context);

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

}  // namespace travo::graphics
