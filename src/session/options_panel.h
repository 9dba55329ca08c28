// The "Extra Options" panel: nine switches of the force model, the
// integration order, the pair sums and the collision trapping.
#pragma once
#include <string>

#include "core/dynamical_options.h"
#include "platform/console.h"

namespace travo::session {

constexpr int kOptionsPanelWidth = 29;
constexpr int kOptionsPanelRows = 11;

// One line of the panel: its text (label + value) and colour.
struct OptionLine {
  std::string text;
  int colour = 10;
};
// Line i (0 = A .. 8 = I, 9 = the Esc line) for the current switches.
OptionLine OptionsPanelLine(int item, const DynamicalOptions& options, int orderChoice,
                            double moonTidalAccel);

// The value text of item A: "Default" for 0, else the mask "##.###" (a value
// that does not fit is shown with a leading "%").
std::string TidalValueText(double value);

// Writes COLLIS.LOG and EJECTED.LOG in workDir ("" = the current directory)
// with their header lines, replacing them. RunError when one cannot be written.
void CreateCollisionLogs(const std::string& workDir = "");

// The panel at (topRow, leftColumn). moonTidalAccel is item A (arcsec/cy^2,
// 0 = the data set's default); orderChoice is item G (0, -1, 1). While
// `locked` is non-zero items A, E and F change nothing. Returns on Esc, "!"
// or "X" (or a click on the Esc line). Errors (a log that cannot be
// written) are reported under the panel and the panel stays open.
void ShowDynamicalOptions(platform::Console& console, DynamicalOptions& options, int& orderChoice,
                          double& moonTidalAccel, int locked, int topRow, int leftColumn,
                          const std::string& workDir = "");

}  // namespace travo::session
