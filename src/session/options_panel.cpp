/*
 * Shows a panel of switches and edits them in place until the user accepts. ShowDynamicalOptions
 * redraws the panel, waits for an event, turns a click into the matching letter and changes the
 * caller's variables through references, so there is no cancel: leaving keeps what was changed.
 * The text and colour of a line come from OptionsPanelLine, which works from the values alone and
 * touches no console. Switching on collision trapping also writes two log files, and a RunError
 * raised while a key is handled is reported below the panel without closing it.
 */
#include "session/options_panel.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "core/errors.h"
#include "core/safe_write.h"
#include "engine/collisions.h"
#include "platform/system.h"
#include "session/run_log_files.h"
#include "session/screens.h"
#include "session/text_value.h"

namespace travo::session {

namespace {

using platform::Console;
using platform::InputEvent;

// Default and changed values differ in colour; kThirdColour marks the remaining state of the two
// items that have three, F and G.
constexpr int kDefaultColour = 10, kChangedColour = 12, kThirdColour = 11, kEscColour = 14;

// Both texts are three characters wide, which keeps the values on the same right edge.
std::string OnOff(bool on) { return on ? " On" : "Off"; }
int OnOffColour(bool value, bool defaultValue) {
  return value == defaultValue ? kDefaultColour : kChangedColour;
}

// A failed write leaves as a RunError carrying the file name, which ShowDynamicalOptions catches.
void WriteLog(const std::string& name, const std::string& header) {
  int error = 0;
  if (!ReplaceFile(name, header + "\n", &error)) TRAVO_FAIL(WriteErrorNumber(error), name);
}

void DrawPanel(Console& console, const DynamicalOptions& options, int orderChoice,
               double moonTidalAccel, int top, int left) {
  const std::string blanks(kOptionsPanelWidth, ' ');
  for (int r = 0; r < kOptionsPanelRows; ++r) console.PrintAt(top + r, left, blanks);
  // The panel's first row stays blank and the ten lines take rows top + 1 to top + 10; the click
  // code in ShowDynamicalOptions counts on this layout.
  for (int i = 0; i < 10; ++i) {
    const OptionLine line = OptionsPanelLine(i, options, orderChoice, moonTidalAccel);
    console.PrintAt(top + 1 + i, left, line.text, line.colour);
  }
}

// Item A's dialog under the panel: the two defaults and a line of input.
double AskTidalValue(Console& console, int top, int left) {
  const int row = top + kOptionsPanelRows;
  console.PrintAt(row, left, "DE406 Def: 25.83 arcsecs/Cy^2", 14);
  console.PrintAt(row + 1, left, "DE421 Def: 25.85 arcsecs/Cy^2");
  console.PrintAt(row + 2, left, "Input val.(ENTER for Default)");
  console.PrintAt(row + 3, left, "? ");
  console.ShowCursor(true);
  bool clicked = false;
  const std::string line = console.ReadLine(12, &clicked);
  console.ShowCursor(false);
  const std::string blanks(kOptionsPanelWidth, ' ');
  for (int r = 0; r < 4; ++r) console.PrintAt(row + r, left, blanks);
  // The sign is dropped, so -25.85 counts as 25.85, and a result of 0 selects the data set's
  // default.
  return std::fabs(ToDouble(TextValue(line), __LINE__));
}

}  // namespace

std::string TidalValueText(double value) {
  // Zero is the marker for the default, so it is tested before any number is formatted.
  if (value == 0) return "Default";
  char text[64];
  std::snprintf(text, sizeof text, "%6.3f", value);
  std::string s = text;
  // 25.85 gives "25.850", which fits in six characters; 123.456 needs seven and becomes
  // "%123.456".
  if (s.size() > 6) s = "%" + s;
  return s;
}

OptionLine OptionsPanelLine(int item, const DynamicalOptions& o, int orderChoice,
                            double moonTidalAccel) {
  switch (item) {
    case 0:
      return {" A. Moon Tid. Accel: " + TidalValueText(moonTidalAccel),
              moonTidalAccel == 0 ? kDefaultColour : kChangedColour};
    case 1:
      return {std::string(" B. Planet Perturb: ") + (!o.planetPerturbLock ? " Locked" : "Unlocked"),
              OnOffColour(o.planetPerturbLock, false)};
    case 2:
      return {" C. Minor B. Perturb:    " + OnOff(o.minorBodiesAttract),
              OnOffColour(o.minorBodiesAttract, false)};
    case 3:
      return {" D. Relativ. Perturb:    " + OnOff(o.minorRelativity),
              OnOffColour(o.minorRelativity, true)};
    case 4:
      // Shown inverted: "On" means the pure point-mass model (fullModel off).
      return {std::string(" E. Pure Newt.PointMass: ") + (!o.fullModel ? " On" : "Off"),
              OnOffColour(o.fullModel, true)};
    case 5: {
      const char* text = o.solarMassLoss == -1 ? "Default" : (o.solarMassLoss == 0 ? "Ignored" : " Forced");
      const int colour = o.solarMassLoss == -1 ? kDefaultColour
                                               : (o.solarMassLoss == 0 ? kChangedColour : kThirdColour);
      return {std::string(" F. Solar Mass Loss: ") + text, colour};
    }
    case 6: {
      const char* text =
          orderChoice == 0 ? "14  Normal" : (orderChoice == 1 ? "18    High" : "16  Medium");
      const int colour =
          orderChoice == 0 ? kDefaultColour : (orderChoice == 1 ? kThirdColour : kChangedColour);
      return {std::string(" G. Integ. Order: ") + text, colour};
    }
    case 7:
      return {std::string(" H. Extended Precis: ") + (!o.extendedPairs ? "Pl.-Sun" : " Full"),
              OnOffColour(o.extendedPairs, false)};
    case 8:
      return {" I. Trap Collisions: " + OnOff(o.trapCollisions), OnOffColour(o.trapCollisions, false)};
    default:
      return {" Esc.                 Accept ", kEscColour};
  }
}

void CreateCollisionLogs(const std::string& workDir) {
  using engine::RunLog;
  // The collision log comes first; if it cannot be written, the error leaves here and the ejection
  // log is not attempted.
  WriteLog(platform::JoinPath(workDir, RunLogFileName(RunLog::kCollisions, true)),
           engine::kCollisionLogHeader);
  WriteLog(platform::JoinPath(workDir, RunLogFileName(RunLog::kEjections, true)),
           engine::kEjectionLogHeader);
}

void ShowDynamicalOptions(Console& console, DynamicalOptions& options, int& orderChoice,
                          double& moonTidalAccel, int locked, int top, int left,
                          const std::string& workDir) {
  // Colours and mouse state belong to the caller; they are kept here because the panel changes
  // them, and put back on leaving.
  const int fg = console.Foreground(), bg = console.Background();
  const bool mouse = console.MouseEnabled();
  console.MouseOn(true);
  for (;;) {
    DrawPanel(console, options, orderChoice, moonTidalAccel, top, left);
    const InputEvent event = console.WaitEvent();
    std::string key;
    if (event.kind == InputEvent::Kind::Key) {
      key = UpperCase(event.key);
    } else if (event.kind == InputEvent::Kind::Click && !event.graphics) {
      if (event.col < left || event.col >= left + kOptionsPanelWidth) continue;
      // With top = 8, row 9 is item 0 (A), row 17 is item 8 (I) and row 18 is the Esc line; the
      // blank row 8 gives -1 and is ignored.
      const int item = event.row - top - 1;
      if (item >= 0 && item <= 8) key = std::string(1, static_cast<char>('A' + item));
      else if (item == 9) key = "\x1b";
      else continue;
    } else {
      continue;
    }
    if (key == "\x1b" || key == "!" || key == "X") break;
    try {
      if (key == "A") {
        // The assignment happens after the dialog returns, so an error thrown inside it leaves the
        // old value in place.
        if (!locked) moonTidalAccel = AskTidalValue(console, top, left);
      } else if (key == "B") {
        options.planetPerturbLock = !options.planetPerturbLock;
      } else if (key == "C") {
        options.minorBodiesAttract = !options.minorBodiesAttract;
      } else if (key == "D") {
        options.minorRelativity = !options.minorRelativity;
      } else if (key == "E") {
        if (!locked) options.fullModel = !options.fullModel;
      } else if (key == "F") {
        // Cycles -1, 0, 1 and back to -1, shown as Default, Ignored and Forced.
        if (!locked) options.solarMassLoss = options.solarMassLoss >= 1 ? -1 : options.solarMassLoss + 1;
      } else if (key == "G") {
        // Cycles 0, -1, 1 and back to 0, which the panel shows as orders 14, 16 and 18.
        orderChoice = orderChoice <= -1 ? 1 : orderChoice - 1;
      } else if (key == "H") {
        options.extendedPairs = !options.extendedPairs;
      } else if (key == "I") {
        options.trapCollisions = !options.trapCollisions;
        // Switching on starts both logs afresh; switching off leaves the files alone.
        if (options.trapCollisions) CreateCollisionLogs(workDir);
      }
    } catch (const RunError& e) {
      console.SetColor(12);
      ReportTrappedError(console, top + kOptionsPanelRows, left, e.number(),
                         "ShowDynamicalOptions", e.line(), PlainReason(e));
      // Holds the message on the screen; without the wait the blanking below would wipe it at
      // once.
      console.WaitKey();
      for (int r = 0; r < 2; ++r)
        console.PrintAt(top + kOptionsPanelRows + r, left,
                        std::string(static_cast<size_t>(console.Width() - left), ' '));
      console.SetColor(fg, bg);
    }
  }
  console.MouseOn(mouse);
  console.SetColor(fg, bg);
}

}  // namespace travo::session
