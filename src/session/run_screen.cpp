/*
 * Draws a search run's progress and turns the keyboard into a stop request. Install puts callbacks
 * that capture this object on the run's hooks. Start then sets the left offset and the clocks, and
 * each heartbeat goes through Update, which draws, reads a key and returns true to stop. The
 * rejection line has its own timer, so it can change when the rest is not due.
 */
#include "session/run_screen.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/text.h"

namespace travo::session {

RunScreen::RunScreen(platform::Console& console, const BodySet& bodies)
    : console_(console), bodies_(bodies) {}

void RunScreen::Install(engine::RunHooks& hooks, bool search,
                        std::function<search::PairCounts()> pairCounts) {
  hooks.failed = [this](int number) { ReportError(number); };
  hooks.finished = [this] { console_.SetColor(14, 1); };
  // For a search run, the heartbeat set below replaces the one the session loop installed for a
  // jump.
  if (!search) return;
  pairCounts_ = std::move(pairCounts);
  hooks.started = [this](const engine::RunProgress& p) { Start(p); };
  hooks.heartbeat = [this](const engine::RunProgress& p) { return Update(p); };
  // Zero gives a heartbeat before every step, which the step % every test in Update counts on.
  hooks.heartbeatSeconds = 0;
}

void RunScreen::Start(const engine::RunProgress& p) {
  b_ = (console_.Width() - 81) / 2;
  lastUpdate_ = lastAdaptive_ = lastSpeed_ = p.now;
  if (p.adaptive) console_.PrintAt(21, b_ + 29, "Adaptive Stepsize On", 14, 1);
}

// At most every 0.25 s: the line of a rejection is blanked, and after a new
// rejection it shows log2(h0 / h) stars and the body with the largest error.
void RunScreen::ShowRejection(const engine::RunProgress& p) {
  if (p.now - lastAdaptive_ < 0.25) return;
  lastAdaptive_ = p.now;
  if (rejectionShown_) {
    console_.PrintAt(24, b_ + 33, std::string(47, ' '), 14, 1);
    rejectionShown_ = false;
  }
  // Comparing counts merges the rejections since the last look into one display.
  if (p.rejections == rejectionsSeen_) return;
  rejectionsSeen_ = p.rejections;
  // A nominal step of 1 cut to 1/8 gives 3 stars; a longer last step would give a negative count,
  // so it is held at 0.
  const int stars = std::max(0, static_cast<int>(lroundl(log2l(p.nominalStep / p.lastStep))));
  console_.PrintAt(24, b_ + 33,
                   std::string(std::min(stars, 36), '*') + " " + FitWidth(bodies_.name[p.worstBody], 9),
                   14, 1);
  rejectionShown_ = true;
}

// The display after more than a second, or at every (steps / 55 + 1)-th step;
// the keyboard is read at the same times.
bool RunScreen::Update(const engine::RunProgress& p) {
  const double now = p.now;
  const long step = p.step + 1;  // the step about to be taken
  const long stepCount = p.stepCount;
  if (p.adaptive) ShowRejection(p);
  // 5500 steps give 101, so the display is due at steps 101, 202 and so on; 10 steps give 1, so it
  // is due at every step.
  const long every = lround(static_cast<double>(stepCount) / 55 + 1);
  if (!(now - lastUpdate_ > 1 || (every > 0 && step % every == 0))) return false;
  lastUpdate_ = now;
  const double f = stepCount > 0 ? static_cast<double>(step - 1) / stepCount : 0;
  console_.PrintAt(15, b_ + 14, std::string(lround(54 * f), '\xB2'), 12);
  const double pct = stepCount > 0 ? 100.0 * step / stepCount : 100;
  console_.PrintAt(15, b_ + 69, FormatNumber("%2.0f", std::round(pct)) + "%", 14, 1);
  const double years = (step - 1) * p.stepDays / 365.25;
  // The fraction becomes days in the three decimals: 2.5 years prints as 2.183, meaning 2 years
  // and 183 days.
  const double whole = std::floor(years);
  console_.PrintAt(13, b_ + 20, FormatNumber("%12.3f", whole + (years - whole) * 0.36525), 14, 1);
  if (now - lastSpeed_ > 2) {
    const double rate = (years - lastSpeedYears_) / (now - lastSpeed_);
    lastSpeed_ = now;
    lastSpeedYears_ = years;
    const double ys = std::min(std::fabs(rate), 999999.999);
    // A zero rate shows the cap instead of dividing by zero.
    const double sy = rate != 0 ? std::min(1 / std::fabs(rate), 99999.999) : 99999.999;
    console_.PrintAt(13, b_ + 39, FormatNumber("%9.3f", ys), 14, 1);
    console_.PrintAt(13, b_ + 54, FormatNumber("%9.3f", sy), 14, 1);
  }
  const search::PairCounts counts = pairCounts_ ? pairCounts_() : search::PairCounts{};
  if (counts.candidatePairs >= 0)
    console_.PrintAt(20, b_ + 32, FormatNumber("%8.0f", static_cast<double>(counts.candidatePairs)), 14, 1);
  if (counts.eventsFound >= 0)
    console_.PrintAt(20, b_ + 47, FormatNumber("%6.0f", static_cast<double>(counts.eventsFound)), 14, 1);
  if (console_.InKey() != "\x1b") return false;
  console_.PrintAt(22, b_ + 10, " Press Esc again if you want to stop, any other key to continue ",
                   14, 1);
  const std::string again = console_.WaitKey();
  // The explicit length 2 keeps the leading NUL of the F10 code, where a plain literal would end.
  if (again == "\x1b" || again == std::string("\0D", 2)) return true;
  console_.PrintAt(22, b_ + 10, std::string(65, ' '), 14, 1);
  return false;
}

void RunScreen::ReportError(int number) {
  console_.PrintAt(22, 2, TrapText(number, "Integrate") + "  " + ErrorMeaning(number), 14, 1);
  console_.WaitKey();
}

}  // namespace travo::session
