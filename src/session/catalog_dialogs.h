// The catalogues' dialogs of the start menu and the ephemeris screen: the
// asteroid and comet selections (and the conversion of their element files
// for a reload), and the star catalogue's magnitude prompt. catalog/ keeps the
// libraries, the parsing and the files; these draw, ask and report.
#pragma once
#include <functional>
#include <string>

#include "catalog/asteroids.h"
#include "catalog/comets.h"
#include "catalog/stars.h"
#include "core/real.h"
#include "core/session_state.h"
#include "platform/console.h"

namespace travo::session {

// ---------------------------------------------------------------- asteroids

// What the dialog needs besides the console.
struct AsteroidDialogOptions {
  std::string workDir;   // where AST.TMP, FOUNDAST.LST, FILTER.AST and .LST files are ("" = current)
  std::function<int(const std::string&)> runEditor;  // default platform::RunEditor
  long long seed = 0;    // random seed; <= 0 = the clock (catalog::TimeOfDaySeed)
  int row = 0;           // prompt row (0 = the bottom third of the screen)
  // The line editor (at the cursor, at most maxLength characters); the
  // default is Console::ReadLine. The session passes its own editor here.
  std::function<std::string(platform::Console&, int maxLength)> readLine;
};

struct AsteroidSelection {
  int written = 0;       // asteroids (and clones) written to AST.TMP; 0 = cancelled
  int clones = 0;        // clones per asteroid of the last clone switch
  int cloneMode = 0;
};

// The selection dialog: asks repeatedly until an empty line or "0", then
// writes AST.TMP and FOUNDAST.LST in workDir. bodyCount: the current body
// count; entries beyond the body capacity are refused. Traps its own errors
// ("ERROR n is in SelectAsteroids at line L").
AsteroidSelection SelectAsteroids(platform::Console& console, const SessionState& state,
                                  int bodyCount, const AsteroidDialogOptions& options = {});

// What the ephemeris screen's library keys leave for the session driver.
struct LibraryKeyResult {
  bool added = false;          // bodies were chosen: reload the state, then as J
  std::string reloadFile;      // the state file to reload (DAT.TMP)
  bool perihelionBelowQuarter = false;  // from the conversion: start with a 2-day step
  bool perihelionBelowEighth = false;
  int count = 0;               // bodies written
  int clones = 0, cloneMode = 0;
  std::string cometShortName;  // "*": the comet's short name
  std::string message;         // a conversion fault, as shown
};

// ConvertElementFile of a library's element file into workDir/DAT.TMP, with
// reloadFromTemp set when bodies were converted (shared by both keys).
LibraryKeyResult ConvertForReload(platform::Console& console, SessionState& state,
                                  const std::string& elementFile, const std::string& workDir,
                                  Real sunMass);

// Key "+" of the ephemeris screen: the asteroid selection, then AST.TMP
// turned into the state file DAT.TMP (in options.workDir) for the reload;
// sets state.reloadFromTemp (and clears cometTemp) when asteroids were added.
// sunMass: the mass of body 0, for the central constant of a full state.
LibraryKeyResult AddAsteroidsKey(platform::Console& console, SessionState& state, int bodyCount,
                                 Real sunMass, const AsteroidDialogOptions& options = {});

// ---------------------------------------------------------------- comets

struct CometDialogOptions {
  std::string workDir;   // where COMET.TMP is written ("" = current directory)
  int row = 9, col = 13; // the entry's position
  // The line editor (at the cursor, at most maxLength characters); the
  // default is Console::ReadLine. The session passes its own editor here.
  std::function<std::string(platform::Console&, int maxLength)> readLine;
};

struct CometSelection {
  bool written = false;
  int record = 0;
  std::string shortName;
};

// The selection dialog: asks at row 9, column 13 until a comet is found (or
// an empty entry or "0" cancels), writes COMET.TMP and sets state.cometTemp.
// Traps its own errors ("ERROR n is in SelectComet at line L").
CometSelection SelectComet(platform::Console& console, SessionState& state,
                           const CometDialogOptions& options = {});

// Key "*" of the ephemeris screen: the comet selection, then COMET.TMP turned
// into the state file DAT.TMP (in options.workDir) for the reload (an element
// file cannot be read as a state file); sets state.reloadFromTemp and
// cometTemp when a comet was added. Cancelled: the screen is cleared and
// nothing else changes.
LibraryKeyResult AddCometKey(platform::Console& console, SessionState& state, Real sunMass,
                             const CometDialogOptions& options = {});

// ---------------------------------------------------------------- stars

// Start-up and main-menu "0." loading: the prompt
// "Enter Max Magnitude of Stars (0.1-L) [default = 7.0] " at (row, column),
// the switches, the region filter through the editor, then the load. Traps its
// own errors ("ERROR n is in LoadStarCatalogue at line L" on the console) and
// returns false after one.
struct StarPromptOptions {
  int row = 25;
  int column = 0;        // 0: the left margin of a centred screen + 2
  std::string workDir;   // where FILTER.STR and SelStar.dat are looked for ("" = current)
  // Starts the editor on a file and waits; the default is platform::RunEditor.
  std::function<int(const std::string&)> runEditor;
  // Receives what was taken instead of the typed magnitude (UTF-8; "" when nothing).
  std::string* note = nullptr;
};
bool LoadStarCatalogue(platform::Console& console, const SessionState& state,
                       catalog::StarCatalogue& catalogue, const StarPromptOptions& options = {});

}  // namespace travo::session
