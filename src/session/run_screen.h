// The screen side of an integration run, installed on its hooks by the
// session: the progress display of a search run with its Esc, Esc stop, the
// line that reports a run-time fault, and the colours a run leaves behind.
#pragma once
#include <functional>
#include <string>

#include "core/body_set.h"
#include "core/real.h"
#include "engine/run.h"
#include "platform/console.h"
#include "search/search_types.h"

namespace travo::session {

// The progress display of a search run on the 80-column search screen
// centred on the console (b = (width - 81) / 2): years.days done, years per
// second and seconds per year (row 13), the bar and the percentage (row 15),
// the counters of a pair search (row 20), with the adaptive control
// "Adaptive Stepsize On" (row 21) and the last rejection (row 24). Esc asks
// at row 22 whether to stop; Esc or F10 then stops the run.
class RunScreen {
 public:
  RunScreen(platform::Console& console, const BodySet& bodies);

  // Installs what every run shows: a fault's "Error n is in Integrate" at
  // row 22 with a key awaited, and the colours 14 on 1 after the run; for a
  // search run also the progress display and its stop, before every step,
  // with the pair-search counters read from pairCounts at each update (empty:
  // none shown). The screen must outlive the run.
  void Install(engine::RunHooks& hooks, bool search,
               std::function<search::PairCounts()> pairCounts = {});

 private:
  void Start(const engine::RunProgress& p);
  // True when the user stopped the run.
  bool Update(const engine::RunProgress& p);
  void ShowRejection(const engine::RunProgress& p);
  void ReportError(int number);

  platform::Console& console_;
  const BodySet& bodies_;
  std::function<search::PairCounts()> pairCounts_;
  int b_ = 0;  // left offset of the 80-column search screen
  double lastUpdate_ = 0, lastAdaptive_ = 0, lastSpeed_ = 0;  // monotonic seconds
  double lastSpeedYears_ = 0;
  bool rejectionShown_ = false;
  int rejectionsSeen_ = 0;
};

}  // namespace travo::session
