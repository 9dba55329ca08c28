// The two body dialogs of the ephemeris screen: the choice of the centre body
// (a body of the set, or a fixed point given in AU) and the hide/show list of
// the bodies drawn in brown in the tables and left out of the graphic view.
#pragma once
#include <string>

#include "core/body_set.h"
#include "core/session_state.h"
#include "platform/console.h"
#include "reduce/ephemeris_options.h"

namespace travo::reduce {

// Numeric value of a typed entry in the manner of the classic VAL: the longest
// leading number after blanks ("12abc" is 12), 0 when there is none. A value
// that overflows a double gives 0 as well, so no entry can make an infinity.
double EntryValue(const std::string& text);

// The centre-body box (black on yellow, 20 columns, rows 20..25 at column
// console width - 20). The answer 0..N+1 becomes state.centreIndex; -1 asks
// for a fixed point in AU, stored as the position of the pseudo-body N+1
// (integration frame, Gm; its velocity zeroed) and named "Baryc" when it is
// the origin, else "Fixed". An answer outside -1..N+1 is refused and asked
// again. The screen is cleared to yellow on blue afterwards. Returns the
// chosen index.
int ChooseCentreBody(platform::Console& console, SessionState& state, BodySet& bodies);

// The key of body k in the hide/show list: "0".."9", then "A", "B", ...
// from body 10, with "!" in place of "Z" (body 35). Empty for a body whose
// key would run past the code page.
std::string HideShowKey(int body);

// The hide/show list at (topRow, leftColumn): a row per body 0..N while rows
// remain (the last at three rows above the bottom), " Z  All Bodies  " and
// "Esc   Done      ". A body key or a click on its row toggles its shown
// switch; Z toggles hidePlanets and shows or hides every body with it; Esc
// sets hidePlanets when any body is hidden, blanks the area (21 columns plus
// extraBlankWidth) and returns.
void HideShowBodies(platform::Console& console, const BodySet& bodies, EphemerisOptions& options,
                    int topRow, int leftColumn, int extraBlankWidth);

}  // namespace travo::reduce
