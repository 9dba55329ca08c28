// The integration run: carries the body set over a number of steps plus a
// remainder, with the collision trap, the frame checkpoints, solar mass loss,
// step-size control, the autosave hook and the energy/momentum log. The run
// knows no screen and no search: it offers its owner observation points (the
// start and end of the run, every step, every frame checkpoint), reports its
// progress to the owner's heartbeat, which may ask it to stop, and hands a
// run-time fault back to the owner.
#pragma once

#include <limits>
#include <functional>
#include <vector>

#include "core/real.h"
#include "core/time_origins.h"
#include "engine/engine.h"

namespace travo::engine {

// Arguments of one run (in and out as marked).
struct RunArgs {
  int runOrder = 6;          // in/out: extrapolation row
  int dataSetKind = 1;       // in: for the frame refresh
  long stepCount = 0;        // in/out: full steps of stepSize
  double remainder = 0;      // in/out: days after the full steps (0 after a stop)
  DaysJ2000Tt epoch = 0;     // in/out: t
  // in: days between the frame checkpoints of this run (0: the state's
  // checkpointInterval), and whether the first step re-bases the frame (its
  // epoch pushed 1000 days past t, so the first checkpoint refreshes it).
  double refreshInterval = 0;
  bool rebaseFrame = false;
  // in: when > 0, the run first changes the step to stepDays (previousStepSize
  // the old step, the step count rescaled to the same span and rounded, the
  // step velocities rescaled) and takes its steps with row stepOrder.
  double stepDays = 0;
  int stepOrder = 0;
  // in: false: no autosave in this run (nor its energy/momentum line).
  bool autosave = true;
  bool stopped = false;      // out: the owner's heartbeat stopped the run
  int errorNumber = 0;       // out: run-time error number of a fault that ended the run, 0 none
};

// Where a run stands, for the owner's heartbeat.
struct RunProgress {
  long step = 0, stepCount = 0;  // nominal steps done and asked for
  DaysJ2000Tt startEpoch = 0;    // at the start of the run
  DaysJ2000Tt epoch = 0;         // reached
  double stepDays = 0;           // nominal step, days
  Real nominalStep = 0;          // the same in 80 bits
  Real lastStep = 0;             // length of the last step taken (before the first: the nominal one)
  int direction = 1;
  double runSeconds = 0;         // wall-clock seconds since the run started
  double startedAt = 0;          // monotonic seconds at the start of the run
  double now = 0;                // monotonic seconds of this report (the clock of startedAt)
  bool adaptive = false;         // adaptive step-size control is on
  int rejections = 0;            // steps the adaptive control rejected so far
  int worstBody = 0;             // body with the largest error estimate of the last step
};

// What one step hands to the step observer. The state after the step is
// the body set itself; its stepVelocity is per the step state's stepSize, which the
// adaptive control may already have changed for the next step, while the
// saved state before the step is per hUsed.
struct StepReport {
  const Engine* engine;
  DaysJ2000Tt epoch;  // t at the end of the step
  Real hUsed;     // length of the step, days (positive; direction in the state)
  // State before the step (80-bit) and the accelerations x h^2 at its start.
  const std::vector<Real>* before[6];
  const std::vector<Real>* startAcceleration[3];
};

// What the step observer asks of the run after a step.
struct StepRequests {
  // Minor bodies to delete before the next full step, highest slot first
  // (the last slot shortens the set, others by RemoveBody); a repeated slot
  // counts once, slots of major bodies and past bodyCount are ignored. What
  // is still asked for when the full steps end is dropped.
  std::vector<int> deleteBodies;
};

// The owner's side of a run. Every member may stay empty.
struct RunHooks {
  // Called after every full step with what it did. While it is set, every
  // step of the run (the remainder's too) keeps the state before it and the
  // accelerations at its end for the report.
  std::function<void(const StepReport&, StepRequests&)> afterStep;
  // Called at every frame checkpoint, after the frame refresh (the state
  // rotated into the new frame); epoch: t of the checkpoint.
  std::function<void(Engine&, DaysJ2000Tt epoch)> afterCheckpoint;
  // Writes FINSTAT.SLF and FINSTAT.BIN for the autosave (state rotated to J2000),
  // and every 24th save its FINALnnn.SLF copy.
  std::function<void(Engine&, DaysJ2000Tt epoch)> autosave;
  // Moves the owner's per-body fields when a body changes slot.
  std::function<void(int to, int from)> onBodyMoved;
  // Start of the run, once the frame is set up and before the step change
  // of RunArgs::stepDays: the owner opens what it writes during the run.
  std::function<void(Engine&, const RunArgs&)> begin;
  // After the full steps (also after a stop), before the remainder.
  std::function<void(Engine&)> stepsDone;
  // Called once the set-up is done (the step of RunArgs::stepDays already
  // taken up), before the first step; step 0.
  std::function<void(const RunProgress&)> started;
  // Called before a step of the full steps, at most every heartbeatSeconds of
  // wall-clock time (0: before every step); returning true stops the run at
  // the step reached (the remainder is dropped).
  std::function<bool(const RunProgress&)> heartbeat;
  double heartbeatSeconds = 0.2;
  // Called at the end of a run that was not ended by a fault, after
  // stepsDone and the remainder.
  std::function<void()> finished;
  // Called with the error number when a run-time fault ended the run (the
  // state as it stood); an owner without it reads RunArgs::errorNumber.
  std::function<void(int errorNumber)> failed;
};

// Process-wide counters of the engine (kept across runs).
struct EngineCounters {
  unsigned long long totalSteps = 0;  // every step taken
  int autosaveCount = 0;
  double lastAutosaveTime = std::numeric_limits<double>::quiet_NaN();  // steady-clock s; NaN: session start
};

// The run. Returns normally also after a stop; a run-time fault ends the run
// with the state as it stood, its number in args.errorNumber and handed to
// hooks.failed.
void Integrate(Engine& e, RunArgs& args, RunHooks& hooks, EngineCounters& counters);

// Days between the frame checkpoints of a run (the state re-rotated into the
// integration frame of a new epoch, the autosave): 30; 360 for the
// planets-only sets; 3 while places are topocentric (the observer's site and
// the searches seen from it); 0.5 for a file with its own major bodies
// (geocentric orbits). The smallest of those that apply. Set from the state
// before every run, so a toggle between runs takes effect at the next one.
double CheckpointInterval(const DataSetFacts& s, bool topocentricPlaces);

// The frame checkpoint of every step: when t is a refresh interval away from
// the frame epoch, rotate the state to J2000, autosave if due and allowed by
// a.autosave, refresh the frame for t + direction x interval (with
// a.dataSetKind), rotate back to date and call hooks.afterCheckpoint.
void Checkpoint(Engine& e, double t, double interval, const RunArgs& a, RunHooks& hooks,
                EngineCounters& counters);

// Sets the integration frame for frameEpoch and rotates the state (in J2000)
// into it; used by the first jump after a load.
void EnterIntegrationFrame(Engine& e, DaysJ2000Tt frameEpoch, int dataSetKind);

}  // namespace travo::engine
