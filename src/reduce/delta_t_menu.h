// The Delta-T mode dialog of the ephemeris screen (key "D"): the screen side
// of timescale/delta_t.h, which keeps the arithmetic and the coefficient file.
#pragma once
#include <string>

#include "platform/console.h"
#include "timescale/delta_t.h"

namespace travo::reduce {

// The dialog, drawn in the panel whose top row and left column are given (18
// columns wide). cfgDir ends in '/' and holds DELTAT.COF. A fault is reported
// in the panel as "ERROR n is in DeltaTMenu at line L" and leaves the previous
// mode.
void DeltaTMenu(platform::Console& console, timescale::DeltaTSettings& settings,
                const std::string& cfgDir, int topRow, int leftColumn);

// Number of panel rows the dialog clears and uses.
constexpr int kDeltaTPanelRows = 13;
constexpr int kDeltaTPanelWidth = 18;
// The largest fixed Delta-T taken, seconds (11.6 days): the built-in
// polynomials reach about a week at the far ends of the data sets; beyond
// this a value is a typing error, and 1e300 s would leave no date to show.
constexpr double kMaxFixedDeltaTSeconds = 1000000;

}  // namespace travo::reduce
