// The osculating-elements screen (key X) and the multi-record file output
// (key F) as the session loop sees them.
#pragma once
#include <functional>
#include <string>

#include "reduce/elements_screen.h"
#include "reduce/ephemeris_screen.h"
#include "reduce/file_output.h"

namespace travo::session {

struct Session;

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
// The moves of the running state a file-output run makes between and after
// its records; the session loop, which owns the jumps, gives them.
struct OutputRunMoves {
  std::function<void()> advance;                // one output step
  std::function<void(double interval)> jump;    // a jump over the interval (days)
};
// The whole file-output run with its progress display, ending with the jump
// of zero length that rebuilds the screen.
void RunFileOutput(Session& session, const OutputRunMoves& moves);

}  // namespace travo::session
