// The second half of the session driver: loading the initial conditions of a
// data set, the jump to the asked epoch, and the session loop that shows the
// state at each output epoch and integrates to the next.
#pragma once
#include "session/run_setup.h"
#include "session/session.h"

namespace travo::session {

// Loads the scanned data set at session.loadEpoch, sets the force model and
// the initial step, makes the first jump and runs the session loop until the
// user goes back to the main menu.
void StartFromLoadedDataSet(Session& session, int kind);
// The same without the session loop: the state stands at the asked epoch.
void LoadDataSetAndJump(Session& session, int kind);

// One pass of the loop's display: the reduction of the current epoch and the
// ephemeris tables drawn on the console (no command read).
void DrawEphemeris(Session& session);

// Integrates from the current epoch to the next output epoch.
void AdvanceOutputStep(Session& session);

// Integrates the interval (days, signed) from the current epoch, writes the
// FINAL files and prepares the session screen. `returning`: the jump screen
// reads "Jumping back to Epoch".
void JumpToEpoch(Session& session, double interval, bool returning = false);

// The file-output run (output_hooks) with the loop's output step and jump.
void RunFileOutput(Session& session);

// The session loop: screens, commands and output steps until returnToMenu.
void RunSessionLoop(Session& session);

// Menu items "6." (minor-body file on the data set loaded before, kind 3
// when none) and "7." (full N-body file): choose the file, load, jump to its
// epoch and run the session loop. Returns false when the user cancelled or
// the file could not be used (with a one-line notice for the menu).
bool StartFromFile(Session& session, bool fullFile, std::string& notice);

// Starting from a state or element file (menu items "6." to "9."): the file's
// epoch picks the data set, the major bodies come from it (unless the file
// is a full N-body file) and the first jump goes to the file's epoch; then
// the session loop (unless runLoop is false). referenceYear: the year for the
// data set's range check (NaN: the file's). False when the file cannot be used.
bool StartFromStateFile(Session& session, const std::string& name, bool fullFile,
                        double referenceYear, bool libraryStart, std::string& notice,
                        bool runLoop = true);

// Menu items "8." (asteroids from the library, AST.TMP) and "9." (a comet,
// COMET.TMP): the selection, then as a minor-body element file with a
// 2-day initial step. False when cancelled or refused.
bool StartFromLibrary(Session& session, bool comet, std::string& notice);

}  // namespace travo::session
