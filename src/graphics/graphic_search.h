// The object search of the graphic view (key "="): a body, a constellation,
// a star by number, name or designation, or a nebula, found among what is
// drawn; then the view can be turned to it or the site moved under it.
#pragma once
#include <array>
#include <string>

#include "graphics/graphic_context.h"

namespace travo::graphics {

// Object search of key "=" on the given text (upper case, trimmed): the body
// (index >= 0), the constellation (number in constellation), or the star
// (catalogue index in star). Returns false when nothing matched.
struct FoundObject {
  int body = -1;
  int constellation = 0;
  int star = 0;
  std::array<double, 3> direction{0, 0, 0};
};
bool FindObject(const GraphicContext& context, const std::string& text, FoundObject& found);

// The search dialog in the menu column: asks the text (or "X" and a
// direction), highlights a constellation, or shows where the object is and
// waits for D (turn the view to it), Z (move the site to where it stands at
// the zenith) or Enter. Returns true after Z, with the
// site asked for in result.moveSite: the caller then applies key Z for the
// horizontal view.
bool SearchObject(GraphicContext& context, GraphicResult& result);

}  // namespace travo::graphics
