#include "engine/run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "core/errors.h"
#include "engine/body_loops.h"
#include "engine/collisions.h"
#include "engine/whole_set.h"
#include "platform/console.h"

namespace travo::engine {

namespace {

constexpr double kAutosaveSeconds = 300;

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string Fixed(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

std::string Name9(const std::string& s) {
  std::string n = s.substr(0, 9);
  n.resize(9, ' ');
  return n;
}

// The progress display and keyboard of a search run.
struct Progress {
  platform::Console* con = nullptr;
  int b = 0;  // left offset of the 80-column search screen
  double lastUpdate = 0, lastAdaptive = 0, lastSpeed = 0, start = 0;
  double lastSpeedYears = 0;
  bool rejectionShown = false;
  int rejectionsSeen = 0;

  void Start(bool adaptive) {
    b = (con->Width() - 81) / 2;
    start = lastUpdate = lastAdaptive = lastSpeed = Now();
    if (adaptive) con->PrintAt(21, b + 29, "Adaptive Stepsize On", 14, 1);
  }

  // Returns true when the user stopped the run.
  bool Update(const Engine& e, long step, long stepCount, Real h0, Real hUsed,
              const StepControl& sc, const RunHooks& hooks) {
    const double now = Now();
    if (e.state->adaptiveStep && now - lastAdaptive >= 0.25) {
      lastAdaptive = now;
      if (rejectionShown) {
        con->PrintAt(24, b + 33, std::string(47, ' '), 14, 1);
        rejectionShown = false;
      }
      if (sc.rejections != rejectionsSeen) {
        rejectionsSeen = sc.rejections;
        const int stars = std::max(0, static_cast<int>(lroundl(log2l(h0 / hUsed))));
        const int worst = sc.lastWorstBody;
        con->PrintAt(24, b + 33,
                     std::string(std::min(stars, 36), '*') + " " + Name9(e.bodies->name[worst]), 14, 1);
        rejectionShown = true;
      }
    }
    const long every = lround(static_cast<double>(stepCount) / 55 + 1);
    if (!(now - lastUpdate > 1 || (every > 0 && step % every == 0))) return false;
    lastUpdate = now;
    const double f = stepCount > 0 ? static_cast<double>(step - 1) / stepCount : 0;
    con->PrintAt(15, b + 14, std::string(lround(54 * f), '\xB2'), 12);
    const double pct = stepCount > 0 ? 100.0 * step / stepCount : 100;
    con->PrintAt(15, b + 69, Fixed("%2.0f", std::round(pct)) + "%", 14, 1);
    const double years = (step - 1) * static_cast<double>(h0) / 365.25;
    const double whole = std::floor(years);
    con->PrintAt(13, b + 20, Fixed("%12.3f", whole + (years - whole) * 0.36525), 14, 1);
    if (now - lastSpeed > 2) {
      const double rate = (years - lastSpeedYears) / (now - lastSpeed);
      lastSpeed = now;
      lastSpeedYears = years;
      const double ys = std::min(std::fabs(rate), 999999.999);
      const double sy = rate != 0 ? std::min(1 / std::fabs(rate), 99999.999) : 99999.999;
      con->PrintAt(13, b + 39, Fixed("%9.3f", ys), 14, 1);
      con->PrintAt(13, b + 54, Fixed("%9.3f", sy), 14, 1);
    }
    if (hooks.candidatePairs >= 0)
      con->PrintAt(20, b + 32, Fixed("%8.0f", static_cast<double>(hooks.candidatePairs)), 14, 1);
    if (hooks.eventsFound >= 0)
      con->PrintAt(20, b + 47, Fixed("%6.0f", static_cast<double>(hooks.eventsFound)), 14, 1);
    const std::string key = con->InKey();
    if (key == "\x1b") {
      con->PrintAt(22, b + 10, " Press Esc again if you want to stop, any other key to continue ",
                   14, 1);
      const std::string again = con->WaitKey();
      if (again == "\x1b" || again == std::string("\0D", 2)) return true;
      con->PrintAt(22, b + 10, std::string(65, ' '), 14, 1);
    }
    return false;
  }
};

void SetMassLoss(Engine& e, double t) {
  e.model.massLossTerm =
      e.options->solarMassLoss != 0
          ? -2.5e-16 * (t + 0.5 * e.state->direction * static_cast<double>(e.state->stepSize))
          : 0;
}

void ReportRunError(platform::Console* con, int number) {
  const std::string msg = "Error " + std::to_string(number) + " is in Integrate";
  if (con) {
    con->PrintAt(22, 2, msg, 14, 1);
    try {
      con->WaitKey();
    } catch (const platform::ScriptExhausted&) {
      throw;
    }
  } else {
    std::fprintf(stderr, "%s\n", msg.c_str());
  }
}

void DeleteHitBodies(Engine& e, RunHooks& hooks) {
  if (!hooks.hitBodies || hooks.hitBodies->empty()) return;
  std::vector<int>& hits = *hooks.hitBodies;
  std::sort(hits.begin(), hits.end());
  hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
  BodySet& b = *e.bodies;
  for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
    const int k = *it;
    if (k <= b.majorCount || k > b.bodyCount) continue;  // only minor bodies are deleted
    if (k == b.bodyCount)
      b.bodyCount -= 1;
    else
      RemoveBody(b, k, hooks.onBodyMoved);
  }
  hits.clear();
}

// The state of bodies 0..n rotated between J2000 and the integration frame,
// body by body (so in ranges on the pool when there are many bodies).
void StateToJ2000(Engine& e, int n) {
  BodySet& b = *e.bodies;
  const frame::EpochFrame& f = *e.frame;
  ForBodies(e, n, [&](int a, int z) {
    frame::RotateToJ2000(f, z - a, b.x.data() + a, b.y.data() + a, b.z.data() + a);
    frame::RotateToJ2000(f, z - a, b.vx.data() + a, b.vy.data() + a, b.vz.data() + a);
  });
}

void StateToDate(Engine& e, int n) {
  BodySet& b = *e.bodies;
  const frame::EpochFrame& f = *e.frame;
  ForBodies(e, n, [&](int a, int z) {
    frame::RotateToDate(f, a, z, b.x.data(), b.y.data(), b.z.data(), 0);
    frame::RotateToDate(f, a, z, b.vx.data(), b.vy.data(), b.vz.data(), 0);
  });
}

}  // namespace

void ReportBodyOverflow(platform::Console& con) {
  const std::string text = "WARNING! : TOO MANY BODIES OVERFLOW MEMORY ALLOCATION!";
  con.PrintAt(3, 14, text);
  con.WaitKey();
  con.PrintAt(3, 14, std::string(text.size(), ' '));
}

void EnterIntegrationFrame(Engine& e, double frameEpoch, int dataSetKind) {
  if (!e.frame || !e.forceCoefficients || !e.precession) return;
  BodySet& b = *e.bodies;
  const int n = b.bodyCount;
  frame::UpdateEpochFrame(frameEpoch, 1, 0, dataSetKind, n, *e.precession, *e.frame,
                          *e.forceCoefficients, b, e.options->solarMassLoss, e.state->satelliteMode);
  StateToDate(e, n);
  LoadFrameTerms(e.model, *e.frame, *e.forceCoefficients);
}

void Checkpoint(Engine& e, double t, double interval, int dataSetKind, RunHooks& hooks,
                EngineCounters& counters) {
  if (!e.frame || !e.forceCoefficients || !e.precession) return;
  if (std::fabs(t - e.frame->epoch) < interval) return;
  BodySet& b = *e.bodies;
  const int n = b.bodyCount;
  const double frameEpoch = t + e.state->direction * interval;
  StateToJ2000(e, n);
  // Autosave (the state is in J2000 here), at most every 300 s and never during a search.
  const double now = Now();
  // The steady clock counts from boot, so any finite value (even negative) is a real time.
  if (std::isnan(counters.lastAutosaveTime)) counters.lastAutosaveTime = now;
  if (!e.searchActive && now - counters.lastAutosaveTime > kAutosaveSeconds) {
    counters.lastAutosaveTime = now;
    if (hooks.autosave) hooks.autosave(e, t);
    ++counters.autosaveCount;
    AppendEnergyMomentum(e, t);
  }
  frame::UpdateEpochFrame(frameEpoch, 1, 0, dataSetKind, n, *e.precession, *e.frame,
                          *e.forceCoefficients, b, e.options->solarMassLoss, e.state->satelliteMode);
  StateToDate(e, n);
  LoadFrameTerms(e.model, *e.frame, *e.forceCoefficients);
  if (e.searchActive && hooks.searchFrameUpdate) hooks.searchFrameUpdate(e, t);
}

void Integrate(Engine& e, RunArgs& a, RunHooks& hooks, EngineCounters& counters) {
  SessionState& s = *e.state;
  BodySet& b = *e.bodies;
  platform::Console* con = hooks.console;
  try {
    // Set-up.
    ReserveForRun(e);
    const bool adaptive = s.adaptiveStep != 0;
    if (adaptive) a.runOrder = std::max(s.orderIndex, 7);
    const double interval = hooks.refreshInterval > 0 ? hooks.refreshInterval : s.checkpointInterval;
    if (hooks.rebaseFrameAtStart && e.frame) e.frame->epoch = a.epoch + 1000;
    if (e.frame && e.forceCoefficients) LoadFrameTerms(e.model, *e.frame, *e.forceCoefficients);
    if (e.searchActive && hooks.beginSearchRun) hooks.beginSearchRun(e, a);
    if (e.searchActive && hooks.moonSearchStep) {
      const Real old = s.stepSize;
      s.previousStepSize = old;
      s.stepSize = 1;
      a.runOrder = adaptive ? 6 : 5;
      a.stepCount = lroundl(old * a.stepCount / 1);
      RescaleStepVelocities(e, b.bodyCount);
    }
    const Real h0 = s.stepSize;
    StepControl sc;
    StartStepControl(sc, h0);
    Progress progress;
    progress.con = con;
    const bool display = con && e.searchActive;
    if (display) progress.Start(adaptive);
    std::vector<int> markers;
    markers.reserve(b.bodyCount + 2);
    RunProgress beat;
    beat.stepCount = a.stepCount;
    beat.startEpoch = a.epoch;
    beat.stepDays = static_cast<double>(h0);
    beat.direction = s.direction;
    beat.startedAt = Now();
    double lastBeat = beat.startedAt;
    const bool beating = !e.searchActive && hooks.heartbeat;
    a.stopped = false;

    // Main loop.
    Real hUsed = h0;
    for (long step = 1; step <= a.stepCount; ++step) {
      if (display &&
          progress.Update(e, step, a.stepCount, h0, hUsed, sc, hooks)) {
        a.remainder = 0;
        break;
      }
      if (beating) {
        const double now = Now();
        if (now - lastBeat >= hooks.heartbeatSeconds) {
          lastBeat = now;
          beat.step = step - 1;
          beat.epoch = a.epoch;
          beat.runSeconds = now - beat.startedAt;
          if (hooks.heartbeat(beat)) {
            a.remainder = 0;
            a.stopped = true;
            break;
          }
        }
      }
      if (e.searchActive) DeleteHitBodies(e, hooks);
      if (e.options->trapCollisions && TrapCollisions(e, a.epoch, markers))
        ApplyCollisionMarkers(e, markers, hooks.onBodyMoved);
      Checkpoint(e, a.epoch, interval, a.dataSetKind, hooks, counters);
      SetMassLoss(e, a.epoch);
      ++counters.totalSteps;
      const TakeStepResult r = TakeStep(e, a.runOrder, sc);
      hUsed = r.hUsed;
      if (!r.nominalComplete) --step;
      a.epoch += static_cast<double>(r.hUsed * s.direction);
      if (e.searchActive && hooks.detectors) {
        const StepWork& w = e.stepWork;
        const StepReport rep{&e, a.epoch, r.hUsed,
                             {&w.savedX, &w.savedY, &w.savedZ, &w.savedVx, &w.savedVy, &w.savedVz},
                             {&e.a0x, &e.a0y, &e.a0z}};
        hooks.detectors(rep);
      }
    }

    // End of the run.
    if (e.searchActive && hooks.endOfSearchRun) hooks.endOfSearchRun(e);
    while (a.remainder != 0) {
      s.previousStepSize = s.stepSize;
      a.runOrder = std::max(s.orderIndex, 7);
      const int count = a.remainder > 2 ? 2 : 1;
      s.stepSize = count == 2 ? static_cast<Real>(a.remainder) / 2 : static_cast<Real>(a.remainder);
      StartStepControl(sc, s.stepSize);
      RescaleStepVelocities(e, b.bodyCount);
      Checkpoint(e, a.epoch, interval, a.dataSetKind, hooks, counters);
      Real sum = 0;
      for (int c = 1; c <= count; ++c) {
        SetMassLoss(e, a.epoch);
        ++counters.totalSteps;
        const TakeStepResult r = TakeStep(e, a.runOrder, sc);
        a.epoch += static_cast<double>(r.hUsed * s.direction);
        sum += r.hUsed;
      }
      const Real shortfall = static_cast<Real>(a.remainder) - sum;
      if (adaptive && shortfall > sc.epsilon)
        a.remainder = static_cast<double>(shortfall);
      else
        a.remainder = 0;
    }
    if (con) con->SetColor(14, 1);
    e.searchActive = false;  // a search covers exactly one run
  } catch (const RunError& err) {
    e.searchActive = false;
    ReportRunError(con, err.number());
  }
}

}  // namespace travo::engine
