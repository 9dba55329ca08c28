// One search run: the configured searches put together for one integration
// run. It builds the step snapshot after every step, runs the pre-filters
// and the detectors of the configured searches on it, refers the events to
// the frame the reports ask for, writes them, traces the ground paths and
// collects the multiple conjunctions; at the end of the run it closes the
// reports and shows the listing.
//
// Everything it reads comes through a SearchRunContext the caller builds;
// the run keeps references, so it sees the body set, the integration frame
// and the options as the integration changes them.
#pragma once
#include <vector>

#include "catalog/stars.h"
#include "core/body_set.h"
#include "core/session_state.h"
#include "engine/run.h"
#include "frame/epoch_frame.h"
#include "frame/precession_table.h"
#include "platform/console.h"
#include "reduce/ephemeris_options.h"
#include "search/eclipse.h"
#include "search/prefilters.h"
#include "search/reports.h"
#include "search/search_types.h"
#include "timescale/delta_t.h"

namespace travo::search {

// What a search run reads (and, for the settings, ends). The references must
// outlive the run.
struct SearchRunContext {
  const SessionState& state;
  const BodySet& bodies;
  // The integration frame (true equator and equinox of the last frame update,
  // single-term nutation); the run refreshes it between steps.
  const frame::EpochFrame& frame;
  const frame::PrecessionTable& precession;
  const reduce::EphemerisOptions& ephemeris;  // the toggles of the ephemeris screen
  const timescale::DeltaTSettings& deltaT;
  const catalog::StarCatalogue& stars;        // slot 0 the custom direction
  SearchSettings& settings;                   // switched off at the end of the run
  platform::Console* console = nullptr;       // null: no reports on screen, no dialogs
  // The final date of the jump the search asked for (JD2000, TT) and its
  // direction (+1, -1; 0: no final date): events past it are not reported.
  double finalEpoch = 0;
  int finalDirection = 0;
};

// The records of one search run: made when the run starts, dropped after it.
struct SearchRun {
  explicit SearchRun(const SearchRunContext& c) : context(c) {}

  SearchRunContext context;
  SearchLimits limits;
  ReportContext report;
  std::vector<BodyIdentity> identities;
  SearchRunFlags flags;
  StepSnapshot snapshot;
  CandidateList spatial{1024}, angular{1024}, stars{1024};
  PrefilterState prefilter;
  std::vector<char> hidden;  // per body: hidden on the ephemeris screen
  std::vector<double> mass;  // 10^24 kg, for the encounter parameters
  // Star directions of the run, J2000 (with proper motion to the run's
  // epoch) and rotated into the integration frame; slot 0 the custom direction.
  std::vector<double> starX0, starY0, starZ0, starX, starY, starZ;
  PathFileState paths;                 // occultation path files of the run
  MultipleConjunctionMemory multiple;  // groups already written
  bool listed = false;         // the end-of-run listing was shown
  bool overflowShown = false;  // the candidate-list warning was shown this run
  bool countsPairs = false;    // a pair search: its counters go to the run screen
};

// Sets up an integration run for the configured searches: the search limits;
// in the run's arguments the 1-day steps of searches involving the Moon, the
// frame refresh of the star searches and no autosave; on its hooks the start
// of the run, the frame update at every checkpoint, the detectors after
// every step (the minor bodies that hit another asked to be deleted) and the
// end of the full steps. The run must outlive the integration that uses the
// hooks.
void InstallSearchRun(SearchRun& run, engine::RunArgs& args, engine::RunHooks& hooks);

// The counters of a pair search as they stand after the last step (before
// the first: 0); both negative when the run has no pair search.
PairCounts PairCountsOf(const SearchRun& run);

// A body of the run moved from slot `from` to slot `to` (a body removed
// during the run): its identity, hidden mark, mass and run flags follow it.
void MoveBodyRecords(SearchRun& run, int to, int from);

// Whether an event at tt (JD2000, TT) lies past the final date of the run.
bool PastFinalDate(const SearchRunContext& context, double tt);

// A jump interval I made a whole number of steps h: d = trunc(I / h) h, and
// when d differs from I, d + sign(d) h (an interval shorter than a step gives 0).
double WholeStepInterval(double interval, double step);

}  // namespace travo::search
