// The event searches as the session loop sees them: the set-up keys Y and I,
// the banner of the jump screen, the detectors handed to each integration
// run, and the end of a search run.
#pragma once
#include <memory>
#include <string>

#include "engine/run.h"
#include "reduce/ephemeris_screen.h"
#include "search/search_run.h"
#include "search/search_types.h"

namespace travo::session {

struct Session;

struct SearchSessionState {
  search::SearchSettings settings;
  // A search was configured by Y or I and the jump it asks for is not made
  // yet: the jump is then made a whole number of steps.
  bool justConfigured = false;
  // The final date of the jump a search asked for (JD2000, TT; the date typed
  // in the screen's time scale, converted), and the jump's direction (+1, -1;
  // 0: no final date). The run covers whole steps, the last one reaching past
  // this epoch; events after it are not reported.
  double finalEpoch = 0;
  int finalDirection = 0;
  std::unique_ptr<search::SearchRun> run;  // the run under way
};

// Keys Y (extremes = false) and I (extremes = true): the set-up dialogs.
std::string SetUpSearchRequest(Session& session, reduce::EphemerisResult& result, bool extremes);
// Jump screen rows 17..20 (or 18) while a search is on.
void DrawSearchBanner(Session& session);
// Adds the detectors of the configured search to an integration run.
void AddSearchHooks(Session& session, engine::RunHooks& hooks);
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
