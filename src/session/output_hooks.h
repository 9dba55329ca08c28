// The osculating-elements screen (key X) and the multi-record file output
// (key F) as the session loop sees them.
#pragma once
#include <memory>
#include <string>

#include "reduce/elements_screen.h"
#include "reduce/ephemeris_screen.h"
#include "reduce/file_output.h"

namespace travo::session {

struct Session;

// Records of the elements screen and of the file output kept by the session.
struct OutputSessionState {
  reduce::ElementsSettings elements;  // pair, plane, equinox of date, dump flag
  reduce::ElementsScene scene;        // the states of the last drawing
  reduce::FileOutputSettings file;    // selection, record count, time column
  // The files of the run in progress (shared so the session stays copyable).
  std::shared_ptr<reduce::OutputFiles> files;
  reduce::ProgressDisplay progress;
  bool active = false;     // a file-output run is set up and not finished
  double runStart = 0;     // epoch of its first record
  int recordsWritten = 0;
};

// The settings of the elements screen back to their defaults (each main-menu pass).
void ResetOutputForMenu(Session& session);

// Key X on the text screen: makes the elements screen the active screen.
std::string OpenElementsScreen(Session& session, reduce::EphemerisResult& result);
// One pass while the elements screen is active (elementsMode): draws it
// (writing OSCEL.DAT when a dump was asked) and reads one command.
reduce::EphemerisResult ShowElementsScreen(Session& session, const std::string& notice);
// The drawing alone into the console, returning the row of the key help.
int DrawElementsPass(Session& session, const std::string& notice);

// Key F (text or elements screen): the file-output set-up.
std::string SetUpFileOutput(Session& session, reduce::EphemerisResult& result);
// True while a file-output run is set up and not finished: the loop then
// calls RunFileOutput instead of advancing one output step.
bool FileOutputPending(const Session& session);
// The whole file-output run with its progress display, ending with the jump
// of zero length that rebuilds the screen.
void RunFileOutput(Session& session);

}  // namespace travo::session
