// The event searches as the session loop sees them: the set-up keys Y and I,
// the banner of the jump screen, the search run (search/search_run) wired
// into each integration run, and the end of a search run.
#pragma once
#include <string>

#include "engine/run.h"
#include "reduce/ephemeris_screen.h"
#include "search/search_types.h"

namespace travo::session {

struct Session;

// Keys Y (extremes = false) and I (extremes = true): the set-up dialogs.
std::string SetUpSearchRequest(Session& session, reduce::EphemerisResult& result, bool extremes);
// Jump screen rows 17..20 (or 18) while a search is on.
void DrawSearchBanner(Session& session);
// Sets up an integration run for the configured search (its step, frame
// refresh and autosave choices in args, its detectors on the hooks); false,
// with nothing changed, when no search is on.
bool AddSearchHooks(Session& session, engine::RunArgs& args, engine::RunHooks& hooks);
// The pair-search counters of the current search run, for the run screen
// (negative: none).
search::PairCounts SearchPairCounts(const Session& session);
// After the jump's integration: ends the search run (reports closed, the
// listing, the star list prepared again).
void FinishSearchJump(Session& session);

// The requests of a screen's command that concern the searches, applied as
// soon as the screen returns: key J (of the text screen, or the graphic
// view's jump) switches the event searches off, so that the jump it asks
// for runs without one left over. A search set up by Y or I is configured
// after this, by the command itself.
void ApplySearchRequests(Session& session, const reduce::EphemerisResult& result);

// Whether the next jump was asked for by a search set-up.
bool SearchJustConfigured(const Session& session);
// The interval of a search's jump to its final date: notes the final epoch
// (the session epoch + interval) and returns the interval made a whole number
// of steps (search::WholeStepInterval).
double SearchJumpInterval(Session& session, double interval, double step);

}  // namespace travo::session
