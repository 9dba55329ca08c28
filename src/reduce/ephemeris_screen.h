// The ephemeris screen: the key menu beside the ephemeris tables with the
// state of every output option, and the one command it reads per pass of the
// session loop. The tables themselves are drawn by ephemeris_tables.h.
//
// The screen applies a command to EphemerisOptions, the Delta-T choice and the
// session settings, and tells the loop what to do next. Dialogs that belong
// to higher layers (scale factor, reference year, Extra Options, the searches,
// the libraries, the graphic view, the elements screen, file output) are
// returned as requests; the loop runs them and, where a command continues
// after them, finishes it with the helpers below.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "catalog/sites.h"
#include "core/body_set.h"
#include "core/session_state.h"
#include "core/time_origins.h"
#include "platform/console.h"
#include "reduce/ephemeris_options.h"
#include "timescale/delta_t.h"

namespace travo::reduce {

enum class EphemerisCommand {
  Redisplay,         // a toggle changed (or nothing did): reduce and show the same epoch
  Advance,           // Space, Enter, B: integrate to the next output epoch
  Jump,              // J: ask the date and jump (advanceFlag set)
  ReturnToMenu,      // Esc
  GraphicWindow,     // W: open the graphics window and show the graphic view
  ElementsScreen,    // X: toggle the osculating-elements screen
  AskScaleFactor,    // S: the "Enter Scale Factor" dialog at menuColumn
  AskReferenceYear,  // R without a fixed year: "Enter Ref. Year", then ApplyReferenceYear
  ExtraOptions,      // !: the Extra Options menu (the current tidal deviation)
  FileOutput,        // F: toggle the file-output switch and run its set-up
  CloseApproaches,   // Y: close-approach set-up; RequestJump when a search is left configured
  MinMaxZero,        // I: extremes/zeros set-up; RequestJump when a search is left configured
  AddAsteroids,      // +: asteroid library; reload from AST.TMP, then RequestJump
  AddComet,          // *: comet library; reload from COMET.TMP, then RequestJump
};

// The graphic view's parameters that some toggles set (the view itself lives
// above this layer): distances/angles and projection mode of its model.
enum class GraphicPreset {
  None,
  Orthogonal,  // O on: 1000, 800, mode 41
  Angular,     // O off: pi, pi/2, mode 26
  MainMenu,    // Esc: pi, pi/2, pi/2, mode 26
};

struct EphemerisResult {
  EphemerisCommand command = EphemerisCommand::Redisplay;
  bool advance = false;           // the same as state.advanceFlag on return
  bool jumpRequest = false;       // ask the date and jump (J, and after Y, I, +, *)
  bool reverseDirection = false;  // negate the direction and all velocities
  bool clearSearches = false;     // switch the event searches off (J)
  bool clearScreen = false;       // clear the console before the next page (X, /, $)
  // Requests for the graphic view.
  bool graphicRedraw = false;       // full redraw at its next showing
  bool graphicStarsOff = false;     // star display off
  bool graphicStarRefresh = false;  // star positions must be recomputed (frame changed)
  bool graphicGridTurned = false;   // grid turned between equatorial and ecliptic
  GraphicPreset graphicPreset = GraphicPreset::None;
};

// Everything the screen reads and changes. The references must outlive the call.
struct EphemerisScreenContext {
  platform::Console& console;
  SessionState& state;
  BodySet& bodies;              // perturber switches, names, the pseudo-body N+1
  EphemerisOptions& options;
  timescale::DeltaTSettings& deltaT;
  const std::vector<catalog::GeoPlace>& geoPlaces;  // for the site dialog
  std::array<std::string, 5> unitNames = {"day ", "hr  ", "min ", "sec ", "yrJ "};
  std::array<double, 5> unitsPerDay = {1, 24, 1440, 86400, 1 / 365.25};
};

// Column of the key menu: console width - 24.
int MenuColumn(const platform::Console& console);

// Console rows of the ephemeris and graphic screens: 35 below 25 bodies, else
// bodyCount + 8, at most largestRows.
int EphemerisConsoleRows(int bodyCount, int largestRows);

// The four-character status of a switch or of the Delta-T mode, and the
// colour of its menu row: 0 "Off " 12, -1 "On  " 10, 1 "Aut " 10, 2 "Fix " 15,
// 3 "Cus " 14.
std::string StatusText(int value);
int StatusColour(int value);

// Draws the key menu from row 4 at MenuColumn and the prompt on the last row.
// rowKeys (one character per console row, index 0 = row 1, '\0' for none)
// receives the key of every menu row, for mouse clicks.
void DrawEphemerisMenu(const EphemerisScreenContext& context, std::string& rowKeys);

// The body of every table row (index 0 = row 1, -1 for none): bodies 0..n from
// row 6, n = min(bodyCount, console rows - 9), the centre body left out.
std::vector<int> TableRowBodies(const EphemerisScreenContext& context);

// One pass: draws the menu, waits for one command, applies it and returns.
// Traps its own run-time errors ("ERROR n is in EphemerisScreen at line L" on
// the last row); the options are then left as the fault found them.
EphemerisResult EphemerisScreen(EphemerisScreenContext& context);

// The parts of the commands the loop finishes after a request:
// J (also after Y, I, + and * when they leave something to run): searches and
// the graphic view's stars off, jump and advance, and a back-step cleared with
// a reversal.
void RequestJump(EphemerisResult& result, EphemerisOptions& options);
// R: a non-zero year fixes the reference equinox and switches nutation off;
// 0 returns to the equinox of date.
void ApplyReferenceYear(EphemerisOptions& options, int year, DaysJ2000Tt epoch);
// outputStep = stepScale * tabStep / unitsPerDay[timeUnit] (days).
double OutputStep(const SessionState& state, const std::array<double, 5>& unitsPerDay);

}  // namespace travo::reduce
