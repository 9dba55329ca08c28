#include "session/session_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "core/errors.h"
#include "engine/collisions.h"
#include "engine/whole_set.h"
#include "files/data_set.h"
#include "platform/system.h"
#include "reduce/ephemeris_screen.h"
#include "reduce/ephemeris_tables.h"
#include "session/dialogs.h"
#include "session/driver.h"
#include "session/options_panel.h"
#include "session/screens.h"
#include "timescale/calendar.h"

namespace travo::session {

namespace {

using platform::Console;

constexpr int kSessionColumns = 99;
constexpr int kSessionRows = 26;

int LeftOffset(const Console& console) { return (console.Width() - 81) / 2; }

// Default lunar tidal acceleration of the data-set family, arcsec/cy^2.
double DefaultTidalAccel(int kind) { return kind <= 2 ? 25.85 : 25.83; }

void BindRun(Session& session) {
  SessionRun& run = session.run;
  if (run.engineBound) return;
  engine::BindEngine(run.engine, session.bodies, session.state, session.dynamics);
  frame::InitEpochFrame(run.frame);
  run.engine.frame = &run.frame;
  run.engine.forceCoefficients = &run.forceCoefficients;
  run.engine.precession = &session.tables.precession;
  run.display.Allocate(session.state.bodyCapacity);
  reduce::ResetEphemerisOptions(run.ephemeris, session.state.bodyCapacity);
  run.engineBound = true;
}

void NegateVelocities(BodySet& b) {
  for (int i = 0; i <= b.bodyCount; ++i) {
    b.vx[i] = -b.vx[i];
    b.vy[i] = -b.vy[i];
    b.vz[i] = -b.vz[i];
  }
}

// "  2000/01/01" of an epoch, the year in six places (the "* * * " mask).
std::string JumpDateText(double epoch) {
  const timescale::CalendarParts c = timescale::CalendarFromEpoch(epoch + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%6d/%02d/%02d", c.year, c.month, c.day);
  return text;
}

void DrawJumpScreen(Session& session, double target, bool returning) {
  Console& console = *session.console;
  const int off = LeftOffset(console);
  console.SetColor(14, 1);
  console.Clear();
  console.PrintAt(16, off + 25, std::string("Jumping") + (returning ? " back " : " ") + "to Epoch");
  console.Print(JumpDateText(target) + " ...");
  console.SetColor(14, 1);
  console.PrintAt(13, off + 15, std::string(46, ' '));
  console.PrintAt(13, off + 15, "y.d:");
  console.PrintAt(13, off + 34, "y/s:");
  console.PrintAt(13, off + 49, "s/y:");
  console.Refresh();
}

void StartEnergyLog() {
  std::ofstream log("ENERMOM.LOG", std::ios::trunc);
  log << engine::kEnergyMomentumHeader << '\n';
}

// Runs the engine over n steps plus the remainder and keeps the epoch, the
// order and the leg's timing.
void RunIntegration(Session& session, long steps, double remainder) {
  SessionRun& run = session.run;
  SessionState& state = session.state;
  engine::RunArgs args;
  args.runOrder = state.runOrder;
  args.dataSetKind = state.dataSetKind;
  args.stepCount = steps;
  args.remainder = remainder;
  args.epoch = state.epoch;
  engine::RunHooks hooks;
  hooks.console = session.console;
  files::WriteContext w{&state, &session.bodies, &session.bodyColours, false, ""};
  hooks.autosave = [&run, w](engine::Engine&, double epoch) {
    files::WriteAutosave(w, run.autosave, epoch);
  };
  const double start = platform::RealSystem().MonotonicSeconds();
  engine::Integrate(run.engine, args, hooks, run.counters);
  run.lastLegSeconds = platform::RealSystem().MonotonicSeconds() - start;
  run.lastLegDays = std::fabs(args.epoch - state.epoch);
  state.epoch = args.epoch;
  state.runOrder = args.runOrder;
}

// Jump step 12: the output copies, back in J2000, and the FINAL files.
void WriteFinalFiles(Session& session) {
  SessionRun& run = session.run;
  const SessionState& state = session.state;
  const BodySet& b = session.bodies;
  run.copies.Resize(static_cast<size_t>(state.bodyCapacity) + 2);
  files::BuildOutputCopies(state, b, &run.frame, run.copies);
  files::WriteContext w{&state, &b, &session.bodyColours, false, ""};
  const files::WriteFileResult r = files::WriteFinalFiles(
      w, b.bodyCount, state.epoch, static_cast<double>(state.stepSize), run.copies);
  run.finalFilesMessage = r.ok ? "" : r.message;
}

// Brings the console to the session size and names the barycentre slot.
void PrepareSessionScreen(Session& session) {
  Console& console = *session.console;
  BodySet& b = session.bodies;
  console.SetColor(14, 1);
  console.Resize(kSessionColumns, kSessionRows);
  console.Clear();
  const int pseudo = b.bodyCount + 1;
  if (pseudo <= b.bodyCapacity + 1) {
    b.x[pseudo] = b.y[pseudo] = b.z[pseudo] = 0;
    b.vx[pseudo] = b.vy[pseudo] = b.vz[pseudo] = 0;
    b.name[pseudo] = "Baryc";
  }
}

double DeltaTDays(const Session& session, double epoch) {
  return reduce::DeltaTDays(epoch, session.run.deltaT);
}

// Output step S8.2: consecutive output epochs equidistant in UT.
double EquidistantUtStep(const Session& session, double outputStep) {
  const SessionState& s = session.state;
  if (session.run.deltaT.mode == 0) return outputStep;
  const double u = s.epoch - DeltaTDays(session, s.epoch);
  const double u1 = u + outputStep * s.direction;
  const double e1 = u1 + DeltaTDays(session, u1 + DeltaTDays(session, u1));
  return std::fabs(e1 - s.epoch);
}

// One output step: integrate from the current epoch to the next output epoch.
void AdvanceOutputStep(Session& session) {
  SessionState& s = session.state;
  SessionRun& run = session.run;
  s.outputStep = s.stepScale * s.tabStep / session.tables.unitsPerDay[static_cast<size_t>(s.timeUnit)];
  const double outputStep = EquidistantUtStep(session, s.outputStep);
  long n = static_cast<long>(std::floor(outputStep / s.nominalStep));
  double r = outputStep - n * s.nominalStep;
  s.previousStepSize = s.stepSize;
  s.stepSize = s.nominalStep;
  if (n == 0) {
    n = 1;
    r = 0;
    s.stepSize = outputStep;
  }
  s.runOrder = ChooseRunOrder(s);
  engine::RescaleStepVelocities(run.engine, session.bodies.bodyCount);
  RunIntegration(session, n, r);
}

// Jump request S7: the date, the interval, the step back to nominal, the jump.
void RequestedJump(Session& session) {
  Console& console = *session.console;
  SessionState& s = session.state;
  console.SetColor(14, 1);
  console.Resize(kSessionColumns, kSessionRows);
  console.Clear();
  if (console.Height() < 50) DrawScreenFrame(console, 14, 1, kSessionRows, kSessionColumns);
  AskDateOptions options;
  options.consoleWidth = console.Width();
  options.timeZoneHours = s.timeZoneHours;
  const DateEntry entry = AskDate(console, options);
  double target = EntryJD2000(entry);
  if (session.run.deltaT.mode != 0) target += DeltaTDays(session, target);
  const double interval = target - s.epoch;
  s.previousStepSize = s.stepSize;
  s.stepSize = s.nominalStep;
  s.runOrder = ChooseRunOrder(s);
  engine::RescaleStepVelocities(session.run.engine, session.bodies.bodyCount);
  s.previousStepSize = 1;
  JumpToEpoch(session, interval);
}

const char* RequestName(reduce::EphemerisCommand c) {
  using C = reduce::EphemerisCommand;
  switch (c) {
    case C::GraphicWindow: return "W  Graphic view";
    case C::ElementsScreen: return "X  Osculating elements";
    case C::FileOutput: return "F  File output";
    case C::CloseApproaches: return "Y  Close approaches";
    case C::MinMaxZero: return "I  Extremes and zeros";
    case C::AddAsteroids: return "+  Add asteroids";
    case C::AddComet: return "*  Add a comet";
    default: return "";
  }
}

// Draws the table of the current epoch and reads one command (S2, S3).
reduce::EphemerisResult ShowEphemeris(Session& session, const std::string& notice) {
  Console& console = *session.console;
  SessionState& s = session.state;
  SessionRun& run = session.run;
  reduce::ReductionContext rc{s, session.bodies, run.frame, session.tables.precession,
                              run.ephemeris, run.deltaT, run.observer, run.display};
  reduce::ReduceForDisplay(rc);

  reduce::TableContext t{s, session.bodies, run.ephemeris, run.display, run.observer, run.frame,
                         run.deltaT};
  t.consoleRows = console.Height();
  t.consoleWidth = console.Width();
  t.unitName = session.tables.unitNames[static_cast<size_t>(s.timeUnit)];
  t.unitsPerDay = session.tables.unitsPerDay[static_cast<size_t>(s.timeUnit)];
  t.dayNames = session.tables.dayNames;
  t.legSeconds = run.lastLegSeconds;
  t.legDays = run.lastLegDays;
  reduce::Page page;
  reduce::DrawFrameHeader(t, page);
  reduce::DrawEphemerisPage(t, page);
  console.SetColor(14, 1);
  console.Clear();
  reduce::PaintPage(console, page);
  const std::string& message = notice.empty() ? run.finalFilesMessage : notice;
  if (!message.empty()) console.PrintAt(console.Height() - 1, 1, message, 12, 1);

  reduce::EphemerisScreenContext sc{console, s, session.bodies, run.ephemeris, run.deltaT,
                                    session.geoPlaces};
  sc.unitNames = session.tables.unitNames;
  sc.unitsPerDay = session.tables.unitsPerDay;
  return reduce::EphemerisScreen(sc);
}

// Runs the dialog a screen command asks for; returns a one-line notice for
// the commands whose screens do not exist yet.
std::string RunRequest(Session& session, const reduce::EphemerisResult& result) {
  Console& console = *session.console;
  SessionState& s = session.state;
  using C = reduce::EphemerisCommand;
  switch (result.command) {
    case C::AskScaleFactor:
      s.stepScale = AskScaleFactor(console, reduce::MenuColumn(console), true);
      s.outputStep = reduce::OutputStep(s, session.tables.unitsPerDay);
      return "";
    case C::AskReferenceYear: {
      const ReferenceYear year = AskReferenceYear(console);
      reduce::ApplyReferenceYear(session.run.ephemeris, year.year, year.jd2000);
      return "";
    }
    case C::ExtraOptions:
      // The model of a running session stays as loaded: items A, E and F are locked.
      ShowDynamicalOptions(console, session.dynamics, s.orderChoice, session.lunarTidalValue, kOn,
                           4, reduce::MenuColumn(console) - 6);
      s.orderIndex = ConvertOrderChoice(s.orderChoice);
      return "";
    case C::GraphicWindow:
    case C::ElementsScreen:
    case C::FileOutput:
    case C::CloseApproaches:
    case C::MinMaxZero:
    case C::AddAsteroids:
    case C::AddComet:
      return std::string("Not available yet: ") + RequestName(result.command);
    default:
      return "";
  }
}

}  // namespace

int ChooseRunOrder(const SessionState& s) {
  const int atLeast7 = std::max(s.orderIndex, 7);
  if (s.adaptiveStep || s.fullStateFile) return atLeast7;
  const Real a = s.ownMajorBodies ? 360 : (s.stepHalvings > 0 ? 8 : 1);
  const Real h = s.stepSize;
  if (h > 3) return atLeast7;
  if (h == 3) return s.orderIndex;
  if (h > 1 / a) return 7;
  if (h > 0.5L / a) return 6;
  if (h > 0.25L / a) return 5;
  if (h > 0.125L / a) return 4;
  if (h > 0.0625L / a) return 3;
  if (h > 0.015625L / a) return 2;
  return 1;
}

StepSplit SplitInterval(double interval, Real stepSize) {
  StepSplit split;
  const Real i = std::fabs(interval);
  split.steps = static_cast<long>(floorl(i / stepSize));
  split.remainder = static_cast<double>(i - split.steps * stepSize);
  return split;
}

void JumpToEpoch(Session& session, double interval, bool returning) {
  SessionState& s = session.state;
  SessionRun& run = session.run;
  BodySet& b = session.bodies;

  s.direction = 1;
  s.checkpointInterval = s.planetsOnly ? 360 : (s.ownMajorBodies ? 0.5 : 30);
  if (interval < 0) s.direction = -1;
  const double target = s.epoch + interval;
  const StepSplit split = SplitInterval(interval, s.stepSize);
  DrawJumpScreen(session, target, returning);

  for (int i = 0; i <= b.bodyCount; ++i) {
    b.vx[i] *= s.direction;
    b.vy[i] *= s.direction;
    b.vz[i] *= s.direction;
  }
  if (run.firstJump) {
    // The loader's km/s become Gm per step, about the barycentre, in the
    // integration frame of the first checkpoint ahead.
    for (int i = 0; i <= b.bodyCount; ++i) {
      b.vx[i] *= s.kmsToGmPerDay;
      b.vy[i] *= s.kmsToGmPerDay;
      b.vz[i] *= s.kmsToGmPerDay;
    }
    engine::RecentreOnBarycentre(run.engine);
    engine::RescaleStepVelocities(run.engine, b.bodyCount);
    engine::EnterIntegrationFrame(run.engine, s.epoch + s.direction * s.checkpointInterval,
                                  s.dataSetKind);
    StartEnergyLog();
    run.firstJump = false;
  }

  const int majorCount = b.majorCount;
  b.majorCount = std::min(b.majorCount, b.bodyCount);
  RunIntegration(session, split.steps, split.remainder);
  b.majorCount = majorCount;

  s.outputStep = s.tabStep;
  s.runSpan = s.tabStep * s.recordCount;
  run.runStart = s.epoch;
  WriteFinalFiles(session);
  const int wanted = run.ephemeris.backStep ? -1 : 1;
  if (wanted != s.direction) {
    s.direction = wanted;
    NegateVelocities(b);
  }
  PrepareSessionScreen(session);
}

void StartFromLoadedDataSet(Session& session, int kind) {
  SessionState& s = session.state;
  BodySet& b = session.bodies;
  SessionRun& run = session.run;
  BindRun(session);

  // A user tidal acceleration, as a deviation from the family's default.
  const double tidalDefault = DefaultTidalAccel(kind);
  s.lunarTidalDeviation =
      session.lunarTidalValue != 0 ? (session.lunarTidalValue - tidalDefault) / tidalDefault : 0;

  const files::DataSetScan scan = files::ScanDataSet(s, kind);
  const files::DataSetLoad load = files::LoadDataSet(s, kind, session.loadEpoch, scan.epochs, b,
                                                     session.bodyColours, session.startAtRecord);
  b.bodyCount = load.bodyCount;
  s.moonIndex = b.moonIndex = std::min(s.moonIndex, s.bodyCapacity);
  for (int i = 0; i <= b.bodyCount; ++i) {
    b.fileMass[i] = 0;
    b.bodyNumber[i] = -i;
    b.solarTermCorrectionBase[i] = b.solarTermCorrection[i];
  }
  engine::SetUpForceModel(run.engine.model, kind, b.mass[0], s);
  engine::FillForceCoefficients(run.forceCoefficients, kind, s.lunarTidalDeviation);
  s.previousStepSize = 1;
  s.epoch = session.loadEpoch + 0.5;

  InitialStepInputs in;
  in.orderIndex = s.orderIndex;
  in.planetsOnly = s.planetsOnly != 0;
  in.stepHalvings = s.stepHalvings;
  const InitialStep step = ChooseInitialStep(in);
  s.nominalStep = step.step;
  s.stepSize = step.step;
  s.runOrder = step.runOrder;
  s.adaptiveStep = kOff;

  reduce::ResetEphemerisOptionsForMenu(run.ephemeris);
  run.ephemeris.backStep = session.backStep;
  std::fill(run.ephemeris.bodyShown.begin(), run.ephemeris.bodyShown.end(), kOn);
  s.timeUnit = 0;
  s.returnToMenu = kOff;
  run.firstJump = true;
  JumpToEpoch(session, load.remainingInterval);
  RunSessionLoop(session);
}

void RunSessionLoop(Session& session) {
  SessionState& s = session.state;
  std::string notice;
  for (;;) {
    reduce::EphemerisResult result;
    do {
      s.advanceFlag = kOn;
      result = ShowEphemeris(session, notice);
      notice.clear();
      if (s.returnToMenu || result.command == reduce::EphemerisCommand::ReturnToMenu) {
        s.returnToMenu = kOff;
        return;
      }
      notice = RunRequest(session, result);
    } while (!s.advanceFlag);

    if (result.reverseDirection) {
      s.direction = -s.direction;
      NegateVelocities(session.bodies);
    }
    s.runOrder = ChooseRunOrder(s);
    if (result.jumpRequest)
      RequestedJump(session);
    else
      AdvanceOutputStep(session);
  }
}

}  // namespace travo::session
