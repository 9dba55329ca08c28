// The information panels and the input dialogs of the graphic view, all in
// the menu column: the position of a direction, a body's and a star's
// panel, and the dialogs for the view centre, the field and the oriented body.
#pragma once
#include <array>
#include <string>

#include "graphics/graphic_context.h"

namespace travo::graphics {

// The angular distance from the view centre and the two angles of direction
// u (display frame) on three lines from row; the horizontal panel gives only
// azimuth (from south towards west) and altitude. Waits for a key when asked.
void ShowPositionInfo(GraphicContext& context, const std::array<double, 3>& u, int row,
                      bool horizontalPanel, bool wait);
// Body j's name; in the sky views also magnitude, distance, phase,
// elongation, apparent diameter and its position (and its horizontal one in
// a topocentric equatorial view). Waits for a key.
void ShowBodyInfo(GraphicContext& context, int j);
// The star panel of the catalogue and the star's position. Waits for a key.
void ShowStarPanel(GraphicContext& context, int star);

// Black on yellow input of up to length characters at row of the menu column.
std::string AskLine(GraphicContext& context, int row, int length);
// count rows of the menu column blanked black on yellow from row first.
void ClearRows(GraphicContext& context, int first, int count);

// Right ascension "hh.mmm" (or longitude) and declination (or latitude)
// "dd.mm'' " from row; out = the unit vector, and the model keeps the label.
// False when both entries are empty.
bool AskCentreDirection(GraphicContext& context, int row, std::array<double, 3>& out);
// The full field height (AU or degrees; 0 = the default field). A field past
// the zoom limit is refused; the half-width keeps its ratio.
void AskField(GraphicContext& context);
// The body the orbit view is seen along; the centre body switches it off.
void AskOrientedBody(GraphicContext& context);

}  // namespace travo::graphics
