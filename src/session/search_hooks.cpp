/*
 * Connects the event searches to the session loop. A set-up dialog fills the settings in
 * session.search and requests a jump, whose interval is made a whole number of steps.
 * AddSearchHooks then builds a SearchRun and installs it on the engine's arguments and hooks, and
 * FinishSearchJump drops it after the integration.
 */
#include "session/search_hooks.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "search/setup.h"
#include "session/screens.h"
#include "session/session.h"

namespace travo::session {

namespace {

// Copies slots 0 to bodyCount + 1, the last being the one the session names Baryc: 10 bodies give
// 12 names. Slots beyond the name table stay empty.
std::vector<std::string> BodyNames(const BodySet& b) {
  std::vector<std::string> names(static_cast<size_t>(std::max(b.bodyCount, 0)) + 2);
  for (size_t i = 0; i < names.size() && i < b.name.size(); ++i) names[i] = b.name[i];
  return names;
}

}  // namespace

void ApplySearchRequests(Session& session, const reduce::EphemerisResult& result) {
  if (!result.clearSearches && result.command != reduce::EphemerisCommand::Jump) return;
  SearchSessionState& ss = session.search;
  search::ClearSearchLimits(ss.settings);
  ss.settings.extremaOn = false;
  ss.justConfigured = false;
}

bool SearchJustConfigured(const Session& session) { return session.search.justConfigured; }

double SearchJumpInterval(Session& session, double interval, double step) {
  // The asked date is stored before rounding, because the whole steps returned may run past it. A
  // zero interval counts as forward.
  session.search.finalEpoch = session.state.epoch + interval;
  session.search.finalDirection = interval < 0 ? -1 : 1;
  return search::WholeStepInterval(interval, step);
}

std::string SetUpSearchRequest(Session& session, reduce::EphemerisResult& result, bool extremes) {
  if (!session.console) return "";
  const std::vector<std::string> names = BodyNames(session.bodies);
  search::SetupContext c;
  c.bodyCount = session.bodies.bodyCount;
  c.moonIndex = session.bodies.moonIndex;
  // The context keeps a pointer, so names must live until SetUpSearch returns.
  c.names = &names;
  c.stars = &session.stars;
  c.ecliptic = session.run.ephemeris.ecliptic;
  c.topocentric = reduce::TopocentricPlaces(session.run.ephemeris);
  c.deltaT = &session.run.deltaT;
  c.deltaTAutomatic = &session.run.ephemeris.deltaTAutomatic;
  const bool armed =
      search::SetUpSearch(*session.console, extremes ? 'I' : 'Y', c, session.search.settings, "");
  if (!armed) return "";
  session.search.justConfigured = true;
  reduce::RequestJump(result, session.run.ephemeris);
  // Lets the session loop leave its command loop, so that the requested jump is made.
  session.state.advanceFlag = true;
  return "";
}

void DrawSearchBanner(Session& session) {
  const search::SearchSettings& s = session.search.settings;
  if (!session.console || !search::AnySearchOn(s)) return;
  platform::Console& console = *session.console;
  const std::vector<std::string> names = BodyNames(session.bodies);
  for (const search::BannerLine& l :
       search::SearchBanner(s, session.bodies.bodyCount, names,
                            session.run.ephemeris.ecliptic, LeftOffset(console.Width())))
    console.PrintAt(l.row, l.column, l.text, 14, 1);
  console.Refresh();
}

bool AddSearchHooks(Session& session, engine::RunArgs& args, engine::RunHooks& hooks) {
  SearchSessionState& ss = session.search;
  // Dropped before the test, so that with no search on, the counters and the body moves find no
  // old run.
  ss.run.reset();
  if (!search::AnySearchOn(ss.settings)) return false;
  const SessionRun& run = session.run;
  search::SearchRunContext c{session.state, session.bodies, run.frame, session.tables.precession,
                             run.ephemeris, run.deltaT, session.stars, ss.settings, session.console,
                             ss.finalEpoch, ss.finalDirection};
  // The session owns the run: the counters read it during the integration and FinishSearchJump
  // after it.
  ss.run = std::make_unique<search::SearchRun>(c);
  search::InstallSearchRun(*ss.run, args, hooks);
  return true;
}

search::PairCounts SearchPairCounts(const Session& session) {
  return session.search.run ? search::PairCountsOf(*session.search.run) : search::PairCounts{};
}

void FinishSearchJump(Session& session) {
  SearchSessionState& ss = session.search;
  // JumpToEpoch calls this with or without a search, hence the null test.
  if (ss.run && !ss.run->listed) search::EndSearchRun(ss.settings);
  // The star search is the session's to switch off; the catalogue's own
  // directions were never changed, so the star list stands as loaded.
  ss.settings.starAngleLimit = 0;
  ss.justConfigured = false;
  // Direction 0 means no final date, so a run built later does not take over this jump's end.
  ss.finalDirection = 0;
  ss.run.reset();
}

}  // namespace travo::session
