/*
 * Advances the body set by whole steps and then by a remainder, with RunArgs serving as both the
 * order and the running position. Integrate prepares the step and frame, and on each pass asks the
 * heartbeat, removes bodies, checks the frame, takes one step and reports it; RunRemainder then
 * covers the days left over. Between checkpoints the state stays in the frame of date, and
 * Checkpoint takes it through J2000 into the next frame. Step velocities are per stepSize, so a
 * change of step made here is followed by RescaleStepVelocities before the next step. A RunError
 * from the set-up, a step or a hook ends in Integrate's catch.
 */
#include "engine/run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "core/errors.h"
#include "engine/body_loops.h"
#include "engine/collisions.h"
#include "engine/force_coefficients.h"
#include "engine/whole_set.h"

namespace travo::engine {

namespace {

constexpr double kAutosaveSeconds = 300;

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Takes the time at the middle of the coming step: t = 100, direction -1 and a 3-day step give
// 98.5. Because it reads stepSize, it has to run after a step change and again before each
// TakeStep.
void SetMassLoss(Engine& e, double t) {
  e.model.massLossTerm =
      SolarMassLossOf(e.options->solarMassLoss) != SolarMassLoss::kIgnored
          ? -2.5e-16 * (t + 0.5 * e.step->direction * static_cast<double>(e.step->stepSize))
          : 0;
}

// The bodies the step observer asked to delete, highest slot first.
void DeleteRequestedBodies(Engine& e, std::vector<int>& hits, RunHooks& hooks) {
  if (hits.empty()) return;
  std::sort(hits.begin(), hits.end());
  hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
  BodySet& b = *e.bodies;
  // Going from the highest slot down keeps the lower slots still on the list valid while bodies
  // move. With 15 bodies and requests 12 and 15, slot 15 just shortens the set to 14, then 12 goes
  // through RemoveBody.
  for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
    const int k = *it;
    if (k <= b.majorCount || k > b.bodyCount) continue;  // only minor bodies are deleted
    if (k == b.bodyCount)
      b.bodyCount -= 1;
    else
      RemoveBody(b, k, hooks.onBodyMoved);
  }
  // Emptied so that the same slots, which may hold other bodies by then, are not removed again
  // before the next step.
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

// Inverse of StateToJ2000 for the same frame. RotateToDate takes the range bounds with the base
// pointers, whereas RotateToJ2000 takes a count with pointers already shifted by a.
void StateToDate(Engine& e, int n) {
  BodySet& b = *e.bodies;
  const frame::EpochFrame& f = *e.frame;
  ForBodies(e, n, [&](int a, int z) {
    frame::RotateToDate(f, a, z, b.x.data(), b.y.data(), b.z.data(), frame::DatePlane::kEquator);
    frame::RotateToDate(f, a, z, b.vx.data(), b.vy.data(), b.vz.data(), frame::DatePlane::kEquator);
  });
}

// The remainder after the full steps: in two steps when it exceeds two days,
// else in one, with row max(orderIndex, 7); with adaptive control a
// shortfall of more than epsilon is taken again the same way.
void RunRemainder(Engine& e, RunArgs& a, StepControl& sc, bool adaptive, double interval,
                  RunHooks& hooks, EngineCounters& counters) {
  StepState& s = *e.step;
  BodySet& b = *e.bodies;
  while (a.remainder != 0) {
    // The old size is saved before stepSize changes, since the velocities are still per that old
    // step when RescaleStepVelocities runs.
    s.previousStepSize = s.stepSize;
    a.runOrder = std::max(s.orderIndex, 7);
    // A remainder of 5 days gives two steps of 2.5; exactly 2 days still goes in one.
    const int count = a.remainder > 2 ? 2 : 1;
    s.stepSize = count == 2 ? static_cast<Real>(a.remainder) / 2 : static_cast<Real>(a.remainder);
    StartStepControl(sc, s.stepSize);
    RescaleStepVelocities(e, b.bodyCount);
    Checkpoint(e, a.epoch, interval, a, hooks, counters);
    Real sum = 0;
    for (int c = 1; c <= count; ++c) {
      SetMassLoss(e, a.epoch);
      ++counters.totalSteps;
      const TakeStepResult r = TakeStep(e, a.runOrder, sc);
      a.epoch += static_cast<double>(r.hUsed * s.direction);
      sum += r.hUsed;
    }
    // With adaptive control TakeStep may cover less than asked: 5 days taken as 2.5 and 2 leave
    // 0.5 for another pass. The epsilon threshold keeps a rounding residue from starting one.
    const Real shortfall = static_cast<Real>(a.remainder) - sum;
    if (adaptive && shortfall > sc.epsilon)
      a.remainder = static_cast<double>(shortfall);
    else
      a.remainder = 0;
  }
}

// The owner's heartbeat, when it is due: true when it asks the run to stop.
bool HeartbeatStops(RunHooks& hooks, RunProgress& beat, double& lastBeat, long step, double epoch,
                    const StepControl& sc) {
  if (!hooks.heartbeat) return false;
  const double now = Now();
  if (now - lastBeat < hooks.heartbeatSeconds) return false;
  lastBeat = now;
  // The call comes before step number `step` is taken, so one fewer is complete.
  beat.step = step - 1;
  beat.epoch = epoch;
  beat.now = now;
  beat.runSeconds = now - beat.startedAt;
  beat.rejections = sc.rejections;
  beat.worstBody = sc.lastWorstBody;
  return hooks.heartbeat(beat);
}

}  // namespace

// Expects the state in J2000. The frame is refreshed first because StateToDate rotates with it,
// and the model then loads the terms of that new frame.
void EnterIntegrationFrame(Engine& e, double frameEpoch, int dataSetKind) {
  if (!e.frame || !e.forceCoefficients || !e.precession) return;
  BodySet& b = *e.bodies;
  const int n = b.bodyCount;
  RefreshEpochFrame(frameEpoch, frame::NutationModel::kSingleTerm, dataSetKind, n, *e.precession,
                    *e.frame, *e.forceCoefficients, b, SolarMassLossOf(e.options->solarMassLoss),
                    e.dataSet->satelliteMode);
  StateToDate(e, n);
  LoadFrameTerms(e.model, *e.frame, *e.forceCoefficients);
}

// Each later condition can only lower the value: a planets-only set with topocentric places gets 3
// days, not 360.
double CheckpointInterval(const DataSetFacts& s, bool topocentricPlaces) {
  double days = s.planetsOnly != 0 ? 360 : 30;
  if (topocentricPlaces) days = std::min(days, 3.0);
  if (s.ownMajorBodies != 0) days = std::min(days, 0.5);
  return days;
}

void Checkpoint(Engine& e, double t, double interval, const RunArgs& a, RunHooks& hooks,
                EngineCounters& counters) {
  if (!e.frame || !e.forceCoefficients || !e.precession) return;
  // The frame epoch lies one interval ahead, so the distance first shrinks and then grows again: a
  // refresh at t = 0 with interval 30 going forward sets epoch 30, and the next is due at t = 60.
  if (std::fabs(t - e.frame->epoch) < interval) return;
  BodySet& b = *e.bodies;
  const int n = b.bodyCount;
  const double frameEpoch = t + e.step->direction * interval;
  // Must use the old frame, before RefreshEpochFrame replaces it, or the rotation would not undo
  // the one the state carries.
  StateToJ2000(e, n);
  // Autosave (the state is in J2000 here), at most every 300 s and only where the run allows it.
  const double now = Now();
  // The steady clock counts from boot, so any finite value (even negative) is a real time.
  if (std::isnan(counters.lastAutosaveTime)) counters.lastAutosaveTime = now;
  // Tested only when a checkpoint falls due, so saves can be further apart than the limit. The
  // energy record is appended even when the owner has no autosave hook.
  if (a.autosave && now - counters.lastAutosaveTime > kAutosaveSeconds) {
    counters.lastAutosaveTime = now;
    if (hooks.autosave) hooks.autosave(e, t);
    ++counters.autosaveCount;
    AppendEnergyMomentum(e, t);
  }
  RefreshEpochFrame(frameEpoch, frame::NutationModel::kSingleTerm, a.dataSetKind, n, *e.precession,
                    *e.frame, *e.forceCoefficients, b, SolarMassLossOf(e.options->solarMassLoss),
                    e.dataSet->satelliteMode);
  StateToDate(e, n);
  LoadFrameTerms(e.model, *e.frame, *e.forceCoefficients);
  if (hooks.afterCheckpoint) hooks.afterCheckpoint(e, t);
}

void Integrate(Engine& e, RunArgs& a, RunHooks& hooks, EngineCounters& counters) {
  StepState& s = *e.step;
  BodySet& b = *e.bodies;
  a.errorNumber = 0;
  // The step observer reads the state before each step and the end accelerations.
  e.stepObserved = static_cast<bool>(hooks.afterStep);
  try {
    // Set-up.
    ReserveForRun(e);
    const bool adaptive = s.adaptiveStep;
    if (adaptive) a.runOrder = std::max(s.orderIndex, 7);
    const double interval = a.refreshInterval > 0 ? a.refreshInterval : s.checkpointInterval;
    // Puts the frame 1000 days off so that the first Checkpoint call sees it as due for any
    // interval up to that length.
    if (a.rebaseFrame && e.frame) e.frame->epoch = a.epoch + 1000;
    if (e.frame && e.forceCoefficients) LoadFrameTerms(e.model, *e.frame, *e.forceCoefficients);
    if (hooks.begin) hooks.begin(e, a);
    if (a.stepDays > 0) {
      const Real old = s.stepSize;
      const Real step = a.stepDays;
      s.previousStepSize = old;
      s.stepSize = step;
      a.runOrder = a.stepOrder;
      // Keeps the span: 100 steps of 3 days become 600 steps of 0.5. This needs the old size,
      // hence the copy above.
      a.stepCount = lroundl(old * a.stepCount / step);
      RescaleStepVelocities(e, b.bodyCount);
    }
    // Read after the possible step change, so that step control and progress both start from the
    // size really used.
    const Real h0 = s.stepSize;
    StepControl sc;
    StartStepControl(sc, h0);
    std::vector<int> markers;
    markers.reserve(b.bodyCount + 2);
    RunProgress beat;
    beat.stepCount = a.stepCount;
    beat.startEpoch = beat.epoch = a.epoch;
    beat.stepDays = static_cast<double>(h0);
    beat.nominalStep = beat.lastStep = h0;
    beat.direction = s.direction;
    beat.adaptive = adaptive;
    beat.startedAt = beat.now = Now();
    double lastBeat = beat.startedAt;
    a.stopped = false;
    StepRequests requests;
    if (hooks.started) hooks.started(beat);

    // Main loop.
    for (long step = 1; step <= a.stepCount; ++step) {
      if (HeartbeatStops(hooks, beat, lastBeat, step, a.epoch, sc)) {
        // Clearing the remainder makes RunRemainder do nothing, while stepsDone and finished are
        // still called after a stop.
        a.remainder = 0;
        a.stopped = true;
        break;
      }
      // Deletions and collisions come before the checkpoint and the step, so both work with the
      // final bodyCount and slots.
      DeleteRequestedBodies(e, requests.deleteBodies, hooks);
      if (e.options->trapCollisions && TrapCollisions(e, a.epoch, markers))
        ApplyCollisionMarkers(e, markers, hooks.onBodyMoved);
      Checkpoint(e, a.epoch, interval, a, hooks, counters);
      SetMassLoss(e, a.epoch);
      ++counters.totalSteps;
      const TakeStepResult r = TakeStep(e, a.runOrder, sc);
      beat.lastStep = r.hUsed;
      // A step that did not complete its nominal length cancels the loop's increment, so the count
      // advances by nominal steps, not by calls of TakeStep.
      if (!r.nominalComplete) --step;
      a.epoch += static_cast<double>(r.hUsed * s.direction);
      if (hooks.afterStep) {
        const StepWork& w = e.stepWork;
        // The report holds addresses of the engine's own arrays, not copies; an observer that
        // needs the values later has to copy them.
        const StepReport rep{&e, a.epoch, r.hUsed,
                             {&w.savedX, &w.savedY, &w.savedZ, &w.savedVx, &w.savedVy, &w.savedVz},
                             {&e.a0x, &e.a0y, &e.a0z}};
        hooks.afterStep(rep, requests);
      }
    }

    // End of the run.
    if (hooks.stepsDone) hooks.stepsDone(e);
    // Remainder steps pass through Checkpoint but not through the heartbeat, the collision trap or
    // afterStep.
    RunRemainder(e, a, sc, adaptive, interval, hooks, counters);
    if (hooks.finished) hooks.finished();
    e.stepObserved = false;
  } catch (const RunError& err) {
    e.stepObserved = false;
    a.errorNumber = err.number();
    if (hooks.failed) hooks.failed(err.number());
  }
}

}  // namespace travo::engine
