// The osculating-elements screen (key X) and the multi-record file output
// (key F) as the session loop sees them.
#pragma once
#include <string>

#include "reduce/ephemeris_screen.h"

namespace travo::session {

struct Session;

// Records of the elements screen and of the file output kept by the session.
struct OutputSessionState {};

// Key X on the text screen: makes the elements screen the active screen.
std::string OpenElementsScreen(Session& session, reduce::EphemerisResult& result);
// One pass while the elements screen is active (elementsMode).
reduce::EphemerisResult ShowElementsScreen(Session& session, const std::string& notice);

// Key F (text or elements screen): the file-output set-up.
std::string SetUpFileOutput(Session& session, reduce::EphemerisResult& result);
// True while a file-output run is set up and not finished: the loop then
// calls RunFileOutput instead of advancing one output step.
bool FileOutputPending(const Session& session);
// The whole file-output run with its progress display, ending with the jump
// of zero length that rebuilds the screen.
void RunFileOutput(Session& session);

}  // namespace travo::session
