// The mouse in the graphic view: picking a drawn body or star, a click in the
// graphics window (right: re-centre; left: an information panel), and a click
// on the console beside it (menu rows, next step, the corrections).
#pragma once
#include <string>

#include "graphics/graphic_context.h"
#include "platform/console.h"

namespace travo::graphics {

// The last drawn body within 3 pixels in x and y of (px, py); -1 when none.
int PickBody(const GraphicContext& context, int px, int py);
// A drawn star within 1, 2, then 3 pixels; 0 when none.
int PickStar(const GraphicContext& context, int px, int py);

// A click in the graphics window at pixel (px, py); right: re-centre.
GraphicResult ApplyGraphicClick(GraphicContext& context, int px, int py, bool right);

// A left click on the console: a menu row gives its key (rowKeys holds the
// key of every console row, index row - 1), the next-step strip of the last
// row a blank; on the corrections under the menu the correction is switched
// at once and key stays empty. Returns false for a click on nothing.
bool ConsoleClick(GraphicContext& context, const platform::InputEvent& event,
                  const std::string& rowKeys, std::string& key);

}  // namespace travo::graphics
