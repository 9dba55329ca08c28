// The "Extra Options" panel: nine switches of the force model, the
// integration order, the extended-precision pair sums and collision trapping.
#pragma once
#include <string>

#include "core/dynamical_options.h"
#include "core/session_state.h"

namespace travo::platform {
class Console;
}

namespace travo::engine {

// The value text of item 'A'..'I' and its colour (10 default state, 12
// changed, 11 the third state of F and G).
std::string OptionValueText(char item, const DynamicalOptions& o, int orderChoice);
int OptionColour(char item, const DynamicalOptions& o, int orderChoice);

// Applies key `item` ('B'..'I'; 'A' needs input and is handled by the panel)
// as the panel does. Locked disables E and F. "I" switched on restarts the
// collision logs in the current directory.
void ToggleOption(char item, DynamicalOptions& o, int& orderChoice, bool locked);

// The panel at (top, left). moonTidalAccel is the lunar tidal acceleration in
// arcsec/cy^2 (0 = the data set's default); locked non-zero disables A, E and F.
// The order choice is s.orderChoice; s.orderIndex follows it. Returns on Esc,
// "!" or "X" (or a click on the Esc line).
void ShowDynamicalOptions(platform::Console& con, DynamicalOptions& o, SessionState& s,
                          double& moonTidalAccel, int locked, int top, int left);

}  // namespace travo::engine
