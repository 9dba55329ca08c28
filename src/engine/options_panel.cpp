/*
 * Draws a text panel of nine option lines and an Esc line, and turns keys and mouse clicks into
 * changes of the options. Each pass of the loop repaints every line from the current values, so a
 * change needs no drawing of its own. The tidal acceleration is copied in on entry and back to the
 * caller on leaving, and the order index is derived from the order choice only then.
 */
#include "engine/options_panel.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/errors.h"
#include "engine/collisions.h"
#include "platform/console.h"

namespace travo::engine {

namespace {

constexpr const char* kLabels[9] = {
    " A. Moon Tid. Accel: ", " B. Planet Perturb: ", " C. Minor B. Perturb:    ",
    " D. Relativ. Perturb:    ", " E. Pure Newt.PointMass: ", " F. Solar Mass Loss: ",
    " G. Integ. Order: ", " H. Extended Precis: ", " I. Trap Collisions: "};
constexpr const char* kEscLine = " Esc.                 Accept ";
// Also the width of the clickable area; the longest lines, such as "14  Normal" after its label,
// take 28 columns.
constexpr int kPanelWidth = 29;

// Both texts are three characters wide, so the value keeps its right edge when the flag flips.
const char* OnOff(Flag f) { return f ? " On" : "Off"; }

}  // namespace

std::string OptionValueText(char item, const DynamicalOptions& o, int orderChoice) {
  switch (item) {
    case 'A': {
      // Zero is the marker for the default and is never shown as a number; 25.83 prints as
      // "25.830".
      if (o.moonTidalAccel == 0) return "Default";
      char buf[32];
      std::snprintf(buf, sizeof buf, "%6.3f", o.moonTidalAccel);
      return buf;
    }
    case 'B': return o.planetPerturbLock ? "Unlocked" : " Locked";
    case 'C': return OnOff(o.minorBodiesAttract);
    case 'D': return OnOff(o.minorRelativity);
    case 'E': return o.fullModel ? "Off" : " On";  // shown inverted: "On" = point masses
    case 'F': return o.solarMassLoss == -1 ? "Default" : (o.solarMassLoss == 0 ? "Ignored" : " Forced");
    case 'G': return orderChoice == 0 ? "14  Normal" : (orderChoice == 1 ? "18    High" : "16  Medium");
    case 'H': return o.extendedPairs ? " Full" : "Pl.-Sun";
    case 'I': return OnOff(o.trapCollisions);
  }
  return "";
}

int OptionColour(char item, const DynamicalOptions& o, int orderChoice) {
  // Six of the items are compared with a freshly built options object, so a changed default there
  // needs no edit here. A, F and G test fixed values instead.
  const DynamicalOptions d;  // the start-up defaults
  switch (item) {
    case 'A': return o.moonTidalAccel == 0 ? 10 : 12;
    case 'B': return o.planetPerturbLock == d.planetPerturbLock ? 10 : 12;
    case 'C': return o.minorBodiesAttract == d.minorBodiesAttract ? 10 : 12;
    case 'D': return o.minorRelativity == d.minorRelativity ? 10 : 12;
    case 'E': return o.fullModel == d.fullModel ? 10 : 12;
    case 'F': return o.solarMassLoss == -1 ? 10 : (o.solarMassLoss == 0 ? 12 : 11);
    case 'G': return orderChoice == 0 ? 10 : (orderChoice == 1 ? 11 : 12);
    case 'H': return o.extendedPairs == d.extendedPairs ? 10 : 12;
    case 'I': return o.trapCollisions == d.trapCollisions ? 10 : 12;
  }
  return 14;
}

// F steps through -1, 0, 1 and back to -1, while G counts down through 0, -1, 1 and back to 0,
// which the panel shows as 14, 16, 18, 14. A letter without a case changes nothing.
void ToggleOption(char item, DynamicalOptions& o, int& orderChoice, bool locked) {
  auto invert = [](Flag& f) { f = f ? kOff : kOn; };
  switch (item) {
    case 'B': invert(o.planetPerturbLock); break;
    case 'C': invert(o.minorBodiesAttract); break;
    case 'D': invert(o.minorRelativity); break;
    case 'E':
      if (!locked) invert(o.fullModel);
      break;
    case 'F':
      if (!locked) o.solarMassLoss = o.solarMassLoss + 1 == 2 ? -1 : o.solarMassLoss + 1;
      break;
    case 'G': orderChoice = orderChoice - 1 == -2 ? 1 : orderChoice - 1; break;
    case 'H': invert(o.extendedPairs); break;
    case 'I':
      invert(o.trapCollisions);
      // The flag is already inverted here, so the logs start only on the change from off to on.
      if (o.trapCollisions) StartCollisionLogs();
      break;
  }
}

void ShowDynamicalOptions(platform::Console& con, DynamicalOptions& o, SessionState& s,
                          double& moonTidalAccel, int locked, int top, int left) {
  // Holds the source line of the latest stage, reported when the error carries no line number of
  // its own.
  int line = __LINE__;
  try {
    o.moonTidalAccel = moonTidalAccel;
    for (;;) {
      line = __LINE__;
      // Blanking first removes leftovers when a new value is shorter than the old one, as " Full"
      // is after "Pl.-Sun".
      for (int r = 0; r < 11; ++r) con.PrintAt(top + r, left, std::string(kPanelWidth, ' '), 14, 1);
      for (int k = 0; k < 9; ++k) {
        const char item = static_cast<char>('A' + k);
        con.PrintAt(top + 1 + k, left, std::string(kLabels[k]) + OptionValueText(item, o, s.orderChoice),
                    OptionColour(item, o, s.orderChoice), 1);
      }
      con.PrintAt(top + 10, left, kEscLine, 14, 1);
      // Next command: a key, or a click on an item line or the Esc line.
      const platform::InputEvent ev = con.WaitEvent();
      // A click is translated into the key it stands for, so both inputs share the code below: a
      // click on row 3 gives 'C', one on row 10 gives Esc.
      std::string key;
      if (ev.kind == platform::InputEvent::Kind::Click) {
        if (ev.col < left || ev.col >= left + kPanelWidth) continue;
        const int row = ev.row - top;
        if (row >= 1 && row <= 9) key = std::string(1, static_cast<char>('A' + row - 1));
        else if (row == 10) key = "\x1b";
        else continue;
      } else if (ev.kind == platform::InputEvent::Kind::Key) {
        key = ev.key;
      } else {
        continue;
      }
      if (key.size() != 1) continue;
      // The cast matters because toupper is undefined for negative char values; lower-case letters
      // work like capitals.
      const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
      if (c == '\x1b' || c == '!' || c == 'X') break;
      if (c == 'A') {
        // A is refused here, whereas the lock on E and F is enforced in ToggleOption.
        if (locked) continue;
        line = __LINE__;
        con.PrintAt(top + 11, left, "DE406 Def: 25.83 arcsecs/Cy^2", 14, 1);
        con.PrintAt(top + 12, left, "DE421 Def: 25.85 arcsecs/Cy^2", 14, 1);
        con.PrintAt(top + 13, left, "Input val.(ENTER for Default)", 14, 1);
        con.PrintAt(top + 14, left, "? ", 14, 1);
        con.Locate(top + 14, left + 2);
        const std::string text = con.ReadLine(12);
        // Empty or non-numeric input makes atof return 0, which selects the default. The sign is
        // dropped, so -25.8 is stored as 25.8.
        o.moonTidalAccel = std::fabs(std::atof(text.c_str()));
        for (int r = 11; r <= 14; ++r) con.PrintAt(top + r, left, std::string(kPanelWidth + 2, ' '), 14, 1);
      } else if (c >= 'B' && c <= 'I') {
        ToggleOption(c, o, s.orderChoice, locked != 0);
      }
    }
    // Reached only by leaving the loop normally; an error raised inside it skips both assignments.
    moonTidalAccel = o.moonTidalAccel;
    s.orderIndex = ConvertOrderChoice(s.orderChoice);
  } catch (const RunError& err) {
    con.PrintAt(top, left, FormatError(err.number(), "ShowDynamicalOptions", err.line() ? err.line() : line), 14, 1);
  }
}

}  // namespace travo::engine
