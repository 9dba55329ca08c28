// The event searches as the session loop sees them: the set-up keys Y and I,
// the banner of the jump screen, the detectors handed to each integration
// run, and the end of a search run.
#pragma once
#include <string>

#include "engine/run.h"
#include "reduce/ephemeris_screen.h"

namespace travo::session {

struct Session;

// Search records kept by the session (settings, limits, candidate lists).
struct SearchSessionState {};

// Keys Y (extremes = false) and I (extremes = true): the set-up dialogs.
std::string SetUpSearchRequest(Session& session, reduce::EphemerisResult& result, bool extremes);
// Jump screen rows 17..20 (or 18) while a search is on.
void DrawSearchBanner(Session& session);
// Adds the detectors of the configured search to an integration run.
void AddSearchHooks(Session& session, engine::RunHooks& hooks);
// After the jump's integration: ends the search run (reports closed, the
// listing, the star list prepared again).
void FinishSearchJump(Session& session);

}  // namespace travo::session
