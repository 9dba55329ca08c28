// The keys of the graphic view: a table from each upper-cased key to a short
// action that changes the view, the ephemeris switches or the session's step,
// and the arrow keys that move the view centre.
#pragma once
#include <string>

#include "graphics/graphic_context.h"

namespace travo::graphics {

// The key actions alone (upper-cased key or a two-character extended code),
// for the toggles and for tests.
GraphicResult ApplyGraphicKey(GraphicContext& context, const std::string& key);

// The saved picture's name: "TRAVO" + the counter with "000" + ".BMP".
std::string SavedPictureName(int counter);

}  // namespace travo::graphics
