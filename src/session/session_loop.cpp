#include "session/session_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "catalog/asteroids.h"
#include "core/data_set_kinds.h"
#include "core/errors.h"
#include "core/time_origins.h"
#include "engine/collisions.h"
#include "engine/whole_set.h"
#include "files/data_set.h"
#include "files/free_format.h"
#include "files/saved_state.h"
#include "platform/system.h"
#include "reduce/ephemeris_screen.h"
#include "reduce/ephemeris_tables.h"
#include "reduce/option_toggles.h"
#include "session/catalog_dialogs.h"
#include "session/dialogs.h"
#include "session/file_selection.h"
#include "session/graphic_hooks.h"
#include "session/output_hooks.h"
#include "session/run_log_files.h"
#include "session/run_screen.h"
#include "session/search_hooks.h"
#include "session/options_panel.h"
#include "session/screens.h"
#include "session/text_value.h"
#include "timescale/calendar.h"

namespace travo::session {

namespace {

using platform::Console;

constexpr int kSessionColumns = 99;
constexpr int kSessionRows = 26;

double StateFileEpoch(const std::string& path);

// Default lunar tidal acceleration of the data-set family, arcsec/cy^2.
// The DE421 kinds (and none loaded) take DE421's lunar tidal acceleration.
double DefaultTidalAccel(int kind) { return kind <= kDataSetDe421PlanetsOnly ? 25.85 : 25.83; }

void BindRun(Session& session) {
  SessionRun& run = session.run;
  if (run.engineBound) return;
  engine::BindEngine(run.engine, session.bodies, session.state, session.dynamics, session.state.threadCount);
  run.engine.logs = RunLogFiles(session.workDir);
  frame::InitEpochFrame(run.frame);
  run.engine.frame = &run.frame;
  run.engine.forceCoefficients = &run.forceCoefficients;
  run.engine.precession = &session.tables.precession;
  run.display.Allocate(session.state.bodyCapacity);
  reduce::ResetEphemerisOptions(run.ephemeris, session.state.bodyCapacity);
  run.engineBound = true;
}

// "  2000/01/01" of an epoch, the year in six places (the "* * * " mask).
std::string JumpDateText(double epoch) {
  const timescale::CalendarParts c = timescale::CalendarFromEpoch(epoch + kCalendarShift);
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

// The progress of a jump that lasts more than a second, on the jump screen:
// years and days done, years per second and seconds per year (row 13), the
// bar and percentage of the interval (row 15), the date reached and the time
// left (row 18). A key pressed during the run is read between steps: Esc
// asks to stop, and Esc or F10 then stops the run at the step reached.
class JumpProgress {
 public:
  JumpProgress(Console& console, bool stoppable, double since)
      : console_(console), stoppable_(stoppable), since_(since), off_(LeftOffset(console)) {}

  bool operator()(const engine::RunProgress& p) {
    if (p.runSeconds >= 1) Draw(p);
    const std::string key = console_.KeyPressedSince(since_);
    if (key != "\x1b" || !stoppable_) return false;
    console_.PrintAt(22, off_ + 10, " Press Esc again if you want to stop, any other key to continue ",
                     14, 1);
    const std::string again = console_.WaitKey();
    if (again == "\x1b" || again == std::string("\0D", 2)) return true;
    console_.PrintAt(22, off_ + 10, std::string(65, ' '), 14, 1);
    since_ = console_.system().MonotonicSeconds();
    return false;
  }

 private:
  void Draw(const engine::RunProgress& p) {
    const double f = p.stepCount > 0 ? static_cast<double>(p.step) / p.stepCount : 1;
    const double years = std::fabs(p.epoch - p.startEpoch) / 365.25;
    const double whole = std::floor(years);
    char text[96];
    std::snprintf(text, sizeof text, "%12.3f", whole + (years - whole) * 0.36525);
    console_.PrintAt(13, off_ + 20, text, 14, 1);
    const double rate = p.runSeconds > 0 ? years / p.runSeconds : 0;
    std::snprintf(text, sizeof text, "%9.3f", std::min(rate, 999999.999));
    console_.PrintAt(13, off_ + 39, text, 14, 1);
    std::snprintf(text, sizeof text, "%9.3f", rate > 0 ? std::min(1 / rate, 99999.999) : 99999.999);
    console_.PrintAt(13, off_ + 54, text, 14, 1);
    console_.PrintAt(15, off_ + 14, std::string(static_cast<size_t>(std::lround(54 * f)), '\xB2'), 12, 1);
    std::snprintf(text, sizeof text, "%3.0f%%", std::floor(100 * f));
    console_.PrintAt(15, off_ + 69, text, 14, 1);
    const double left = f > 0 ? (1 - f) * p.runSeconds / f : 0;
    const long secs = std::lround(left);
    if (secs >= 3600)
      std::snprintf(text, sizeof text, "%ld h %02ld min", secs / 3600, secs / 60 % 60);
    else
      std::snprintf(text, sizeof text, "%ld min %02ld s", secs / 60, secs % 60);
    console_.PrintAt(18, off_ + 15,
                     "Reached " + JumpDateText(p.epoch) + "     time left " + text + "      ", 14, 1);
    console_.Refresh();
  }

  Console& console_;
  bool stoppable_;
  double since_;
  int off_;
};

// A body the run removed was replaced by the last body (`from` into slot
// `to`): the session's records of it follow, its colour, its shown mark, the
// search run's records and the indices that named it.
void MoveBodyDisplayState(Session& session, int to, int from) {
  const auto move = [to, from](auto& v) {
    if (static_cast<size_t>(std::max(to, from)) < v.size()) v[to] = v[from];
  };
  move(session.bodyColours);
  move(session.run.ephemeris.bodyShown);
  if (session.search.run) search::MoveBodyRecords(*session.search.run, to, from);
  SessionState& s = session.state;
  for (int* index : {&s.centreIndex, &s.earthIndex, &s.moonIndex,
                     &session.search.settings.selectedBody, &session.search.settings.secondBody})
    if (*index == from) *index = to;
}

// Runs the engine over n steps plus the remainder and keeps the epoch, the
// order and the leg's timing. A jump shows its progress after a second and,
// when `stoppable`, stops at the step reached on Esc, Esc.
void RunIntegration(Session& session, long steps, double remainder, bool jump = false,
                    bool stoppable = false) {
  SessionRun& run = session.run;
  SessionState& state = session.state;
  state.checkpointInterval =
      engine::CheckpointInterval(state, reduce::TopocentricPlaces(run.ephemeris));
  engine::RunArgs args;
  args.runOrder = state.runOrder;
  args.dataSetKind = state.dataSetKind;
  args.stepCount = steps;
  args.remainder = remainder;
  args.epoch = state.epoch;
  engine::RunHooks hooks;
  files::WriteContext w{&state, &session.bodies, &session.bodyColours, run.coloursInNames, ""};
  hooks.autosave = [&run, w](engine::Engine&, double epoch) {
    files::WriteAutosave(w, run.autosave, epoch);
  };
  const bool searchRun = AddSearchHooks(session, args, hooks);
  hooks.onBodyMoved = [&session](int to, int from) { MoveBodyDisplayState(session, to, from); };
  JumpProgress progress(*session.console, stoppable, session.console->system().MonotonicSeconds());
  if (jump) hooks.heartbeat = [&progress](const engine::RunProgress& p) { return progress(p); };
  RunScreen screen(*session.console, session.bodies);
  screen.Install(hooks, searchRun, [&session] { return SearchPairCounts(session); });
  const double start = platform::RealSystem().MonotonicSeconds();
  engine::Integrate(run.engine, args, hooks, run.counters);
  run.lastLegSeconds = platform::RealSystem().MonotonicSeconds() - start;
  run.lastLegDays = std::fabs(args.epoch - state.epoch);
  // The stop of a search run ends that search run; the leg is not noted as stopped.
  run.lastLegStopped = args.stopped && !searchRun;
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
  files::WriteContext w{&state, &b, &session.bodyColours, run.coloursInNames, ""};
  const files::WriteFileResult r = files::WriteFinalFiles(
      w, b.bodyCount, state.epoch, static_cast<double>(state.stepSize), run.copies);
  run.finalFilesMessage = r.ok ? "" : WithReason(r.message, r.reason);
}

// Brings the console to the session size and names the barycentre slot.
void PrepareSessionScreen(Session& session) {
  Console& console = *session.console;
  BodySet& b = session.bodies;
  console.SetColor(14, 1);
  console.Resize(kSessionColumns, kSessionRows);
  // Room for every body of the table: 35 rows below 25 bodies, else N + 8,
  // as far as the terminal allows (never below the 26 of the session screen).
  int largestColumns = kSessionColumns, largestRows = kSessionRows;
  console.LargestSize(largestColumns, largestRows);
  const int rows = reduce::EphemerisConsoleRows(b.bodyCount, std::max(largestRows, kSessionRows));
  console.Resize(kSessionColumns, std::max(rows, kSessionRows));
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
  if (!timescale::DeltaTOn(session.run.deltaT)) return outputStep;
  const double u = s.epoch - DeltaTDays(session, s.epoch);
  const double u1 = u + outputStep * s.direction;
  const double e1 = u1 + DeltaTDays(session, u1 + DeltaTDays(session, u1));
  return std::fabs(e1 - s.epoch);
}

}  // namespace

void AdvanceOutputStep(Session& session) {
  SessionState& s = session.state;
  SessionRun& run = session.run;
  s.outputStep = s.stepScale * s.tabStep / session.tables.unitsPerDay[static_cast<size_t>(s.timeUnit)];
  // The step scale can make any step: one that is no number or beyond ten
  // thousand years runs nothing (the state stays finite and where it is).
  run.jumpNotice.clear();
  if (!std::isfinite(s.outputStep) || std::fabs(s.outputStep) > kMaxOutputStepDays) {
    run.jumpNotice = "Step refused: the output step is more than 10 000 years or not a number";
    return;
  }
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
  s.runOrder = engine::ChooseRunOrder(s);
  engine::RescaleStepVelocities(run.engine, session.bodies.bodyCount);
  RunIntegration(session, n, r);
}

namespace {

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
  options.searchConfigured = SearchJustConfigured(session);
  options.escCancels = true;
  // A limit the search dialog changed is said where the final date is asked.
  if (options.searchConfigured) options.notice = session.search.settings.limitNote;
  const DateEntry entry = AskDate(console, options);
  if (entry.cancelled) return;  // Esc: no jump, the same epoch again
  double target = EntryJD2000(entry);
  if (entry.now)
    target = EntryEpochTT(entry, session.run.deltaT);  // the clock is UT
  else if (timescale::DeltaTOn(session.run.deltaT))
    target += DeltaTDays(session, target);
  double interval = target - s.epoch;
  s.previousStepSize = s.stepSize;
  s.stepSize = s.nominalStep;
  s.runOrder = engine::ChooseRunOrder(s);
  engine::RescaleStepVelocities(session.run.engine, session.bodies.bodyCount);
  s.previousStepSize = 1;
  // A search covers whole steps, so its events come from complete step pairs.
  bool shorterThanAStep = false;
  if (SearchJustConfigured(session)) {
    const double asked = interval;
    interval = SearchJumpInterval(session, interval, static_cast<double>(s.stepSize));
    shorterThanAStep = interval == 0 && asked != 0;
  }
  JumpToEpoch(session, interval);
  if (shorterThanAStep)
    session.run.jumpNotice = "The final date is less than one step away: nothing was searched";
}

// Steps back to the nominal step and jumps over the interval (S7's tail).
void JumpOver(Session& session, double interval, bool returning) {
  SessionState& s = session.state;
  s.previousStepSize = s.stepSize;
  s.stepSize = s.nominalStep;
  s.runOrder = engine::ChooseRunOrder(s);
  engine::RescaleStepVelocities(session.run.engine, session.bodies.bodyCount);
  s.previousStepSize = 1;
  JumpToEpoch(session, interval, returning);
}

// S7 after "+" or "*": to the epoch of the temporary file, which the jump reads.
void ReloadJump(Session& session) {
  SessionRun& run = session.run;
  run.epochBeforeReload = session.state.epoch;
  double target = session.state.epoch;
  try {
    target = StateFileEpoch(run.reloadFile);
  } catch (const RunError& e) {
    run.finalFilesMessage = WithReason(
        std::string(files::kReadFileErrorText) + " " + std::to_string(e.number()), PlainReason(e));
    run.reloadFile.clear();
    session.state.reloadFromTemp = kOff;
  }
  JumpOver(session, target - session.state.epoch, false);
}

// The jump back to the epoch held before a reload.
void JumpBack(Session& session) {
  JumpOver(session, session.run.epochBeforeReload - session.state.epoch, true);
}


}  // namespace

void DrawEphemeris(Session& session) {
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
  t.legStopped = run.lastLegStopped;
  t.stateFileName = session.loadedFileName;
  reduce::Page page;
  reduce::DrawFrameHeader(t, page);
  reduce::DrawEphemerisPage(t, page);
  console.SetColor(14, 1);
  console.Clear();
  reduce::PaintPage(console, page);
}

namespace {

// Draws the table of the current epoch and reads one command (S2, S3).
reduce::EphemerisResult ShowEphemeris(Session& session, const std::string& notice) {
  Console& console = *session.console;
  SessionState& s = session.state;
  SessionRun& run = session.run;
  // The screen's entry rule before its table: the time shown (TT or UT) is
  // the one its panel states.
  reduce::DropAutomaticDeltaT(run.deltaT, run.ephemeris);
  DrawEphemeris(session);
  const std::string message =
      !notice.empty() ? notice
      : !run.jumpNotice.empty() ? run.jumpNotice
      : !run.finalFilesMessage.empty() ? run.finalFilesMessage
                                        : run.bodiesNotice;
  if (!message.empty()) console.PrintAt(console.Height() - 1, 1, OneLine(message), 12, 1);
  if (message == run.bodiesNotice) run.bodiesNotice.clear();  // said once

  reduce::EphemerisScreenContext sc{console, s, session.bodies, run.ephemeris, run.deltaT,
                                    session.geoPlaces};
  sc.unitNames = session.tables.unitNames;
  sc.unitsPerDay = session.tables.unitsPerDay;
  return reduce::EphemerisScreen(sc);
}

// Runs the dialog a screen command asks for; returns a one-line notice for
// the commands whose screens do not exist yet.
std::string AddFromLibrary(Session& session, bool comet, reduce::EphemerisResult& result);

std::string RunRequest(Session& session, reduce::EphemerisResult& result) {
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
                           4, reduce::MenuColumn(console) - 6, session.workDir);
      s.orderIndex = ConvertOrderChoice(s.orderChoice);
      return "";
    case C::AddAsteroids:
      return AddFromLibrary(session, false, result);
    case C::AddComet:
      return AddFromLibrary(session, true, result);
    case C::GraphicWindow:
      return OpenGraphicView(session, result);
    case C::ElementsScreen:
      return OpenElementsScreen(session, result);
    case C::FileOutput:
      return SetUpFileOutput(session, result);
    case C::CloseApproaches:
      return SetUpSearchRequest(session, result, false);
    case C::MinMaxZero:
      return SetUpSearchRequest(session, result, true);
    default:
      return "";
  }
}

// "Ceres is already integrated with its mass" (or the names of several).
std::string HeldBodiesNotice(const std::vector<std::string>& held) {
  if (held.empty()) return "";
  if (held.size() == 1) return held[0] + " is already integrated with its mass";
  std::string names = held[0];
  for (size_t k = 1; k < held.size(); ++k) names += (k + 1 == held.size() ? " and " : ", ") + held[k];
  return names + " are already integrated with their masses";
}

// Minor bodies just read into slots first..first+count-1 that the data set
// already integrates (library Ceres, Pallas, Vesta or Pluto on top of the
// massive ones) are left out, with their colours and, for bodies waiting for
// the first jump, their pending states. Returns the number kept.
int LeaveOutHeldBodies(Session& session, int first, int count,
                       SessionRun::PendingBodies* pending = nullptr) {
  std::vector<std::string> held;
  std::vector<int>& colours = session.bodyColours;
  const int kept = catalog::DropHeldAsteroids(
      session.bodies, first, count, held, [&](int to, int from) {
        if (static_cast<size_t>(from) < colours.size()) colours[to] = colours[from];
        if (pending == nullptr) return;
        for (auto* v : {&pending->x, &pending->y, &pending->z, &pending->vx, &pending->vy, &pending->vz})
          (*v)[to - first] = (*v)[from - first];
      });
  if (pending != nullptr)
    for (auto* v : {&pending->x, &pending->y, &pending->z, &pending->vx, &pending->vy, &pending->vz})
      v->resize(static_cast<size_t>(kept));
  session.run.bodiesNotice = HeldBodiesNotice(held);
  return kept;
}

// Jump step 10 after bodies were added from a library: the temporary state
// file is read after the current bodies (J2000, Sun-relative, km/s) and
// merged into the running set at its epoch.
void ReloadTemporaryFile(Session& session) {
  SessionState& s = session.state;
  BodySet& b = session.bodies;
  SessionRun& run = session.run;
  const int m = b.bodyCount;
  s.reloadFromTemp = kOn;
  const files::ReadFileResult read =
      ReadFileShown(s, b, run.reloadFile, session.bodyColours, session.console);
  run.reloadFile.clear();
  catalog::NameLibraryComet(b, b.bodyCount, run.cometName);
  const int n = LeaveOutHeldBodies(session, m + 1, std::max(b.bodyCount - m, 0));
  b.bodyCount = m;
  if (n == 0) {
    // Nothing to add: back to where the session was all the same.
    s.reloadFromTemp = kOff;
    run.finalFilesMessage = WithReason(read.message, read.reason);
    run.jumpBackPending = true;
    return;
  }
  std::vector<Real> x(n), y(n), z(n), vx(n), vy(n), vz(n);
  for (int k = 0; k < n; ++k) {
    const int i = m + 1 + k;
    x[k] = b.x[i], y[k] = b.y[i], z[k] = b.z[i];
    vx[k] = b.vx[i], vy[k] = b.vy[i], vz[k] = b.vz[i];
    b.solarTermCorrectionBase[i] = b.solarTermCorrection[i];
  }
  b.bodyCount = engine::MergeLoadedBodies(s, run.frame, b, n, m, x, y, z, vx, vy, vz);
  // The next pass of the loop jumps back to where the session was.
  run.jumpBackPending = true;
}

// The epoch (JD2000) of a state file: its first number, without the marker
// of a file with its own major bodies.
double StateFileEpoch(const std::string& path) {
  double jd = std::fabs(files::FreeFormatReader::FromFile(path).ReadNumber());
  if (jd > files::kOwnMajorBodiesMarker) jd -= files::kOwnMajorBodiesMarker;
  return jd - kJulianDayJ2000;
}

// "+" and "*": the library's dialog, then the jump to the converted file's
// epoch that reads the bodies in (and, on the next pass, the jump back).
std::string AddFromLibrary(Session& session, bool comet, reduce::EphemerisResult& result) {
  Console& console = *session.console;
  SessionState& s = session.state;
  SessionRun& run = session.run;
  const LibraryKeyResult added =
      comet ? AddCometKey(console, s, session.bodies.mass[0])
            : AddAsteroidsKey(console, s, session.bodies.bodyCount,
                              session.bodies.mass[0]);
  if (!added.added) {
    s.reloadFromTemp = kOff;
    return added.message;
  }
  run.reloadFile = added.reloadFile;
  run.cometName = added.cometShortName;
  reduce::RequestJump(result, run.ephemeris);
  s.advanceFlag = true;
  return "";
}

}  // namespace

// The longest jump taken, days: a million years (a longer one would run for
// hours; the precession model ends there too).
constexpr double kMaxJumpDays = 365.25e6;

void JumpToEpoch(Session& session, double interval, bool returning) {
  SessionState& s = session.state;
  SessionRun& run = session.run;
  BodySet& b = session.bodies;

  // A date that is no number (nan, inf) or lies absurdly far would make a run
  // without end: nothing is run and nothing is written.
  run.jumpNotice.clear();
  if (!std::isfinite(interval) || std::fabs(interval) > kMaxJumpDays) {
    run.jumpNotice = std::isfinite(interval)
                         ? "Jump refused: the date is more than 1 000 000 years away"
                         : "Jump refused: the date is not a number";
    // The first jump also brings a freshly loaded state into the run's
    // units: it stays at the record's epoch instead.
    if (!run.firstJump) return;
    interval = 0;
  }

  engine::SetJumpDirection(s, interval < 0 ? -1 : 1, reduce::TopocentricPlaces(run.ephemeris));
  const double target = s.epoch + interval;
  const engine::StepSplit split = engine::SplitInterval(interval, s.stepSize);
  DrawJumpScreen(session, target, returning);
  DrawSearchBanner(session);

  // The first jump also brings the loader's km/s into the run's units.
  engine::EnterJump(run.engine, run.firstJump);
  if (run.firstJump) {
    engine::StartEnergyMomentumLog(run.engine);
    run.firstJump = false;
  }

  const int majorCount = b.majorCount;
  b.majorCount = std::min(b.majorCount, b.bodyCount);
  // Bodies waiting to join at the target epoch (a minor-body file, a reload)
  // need the whole jump: only a plain jump can be stopped.
  RunIntegration(session, split.steps, split.remainder, true,
                 run.pending.count == 0 && run.reloadFile.empty());
  b.majorCount = majorCount;
  FinishSearchJump(session);
  if (!run.reloadFile.empty()) ReloadTemporaryFile(session);
  SessionRun::PendingBodies& p = run.pending;
  if (p.count > 0) {
    b.bodyCount = engine::MergeLoadedBodies(s, run.frame, b, p.count, p.first - 1, p.x, p.y, p.z,
                                            p.vx, p.vy, p.vz);
    p.count = 0;
  }

  s.outputStep = s.tabStep;
  s.runSpan = s.tabStep * s.recordCount;
  WriteFinalFiles(session);
  if (s.ownMajorBodies) ChooseSatelliteStep(session);
  const int wanted = run.ephemeris.backStep ? -1 : 1;
  if (wanted != s.direction) {
    s.direction = wanted;
    engine::NegateVelocities(b);
  }
  PrepareSessionScreen(session);
}

namespace {

// Loading steps 3..5 common to every start: the force model of the kind, the
// initial step and run order, the output toggles; then the first jump and
// the session loop.
void FirstJump(Session& session, int kind, const engine::InitialStepInputs& in, double interval) {
  SessionState& s = session.state;
  SessionRun& run = session.run;
  engine::SetUpLoadedRun(run.engine, kind, in, session.loadEpoch);

  run.ephemeris.backStep = session.backStep;
  ResetOutputForMenu(session);
  std::fill(run.ephemeris.bodyShown.begin(), run.ephemeris.bodyShown.end(), kOn);
  s.timeUnit = 0;
  s.returnToMenu = false;
  run.firstJump = true;
  JumpToEpoch(session, interval);
}

// The output-step question of the loading: 0 is 1 day, negative is back-step.
void AskOutputStep(Session& session) {
  Console& console = *session.console;
  SessionState& s = session.state;
  double step = AskTabStep(console, console.Width());
  if (step == 0) step = 1;
  session.backStep = step < 0;
  s.tabStep = std::fabs(step);
  s.recordCount = 9999999;
}

// Sets the lunar tidal deviation of the kind's family from the options' value.
void SetTidalDeviation(Session& session, int kind) {
  const double tidalDefault = DefaultTidalAccel(kind);
  session.state.lunarTidalDeviation =
      session.lunarTidalValue != 0 ? (session.lunarTidalValue - tidalDefault) / tidalDefault : 0;
}

}  // namespace

void LoadDataSetAndJump(Session& session, int kind) {
  SessionState& s = session.state;
  BodySet& b = session.bodies;
  BindRun(session);
  reduce::ResetEphemerisOptionsForMenu(session.run.ephemeris);
  SetTidalDeviation(session, kind);
  session.loadedFileName.clear();
  session.run.coloursInNames = false;

  const files::DataSetScan scan = files::ScanDataSet(s, kind);
  const files::DataSetLoad load = files::LoadDataSet(s, kind, session.loadEpoch, scan.epochs, b,
                                                     session.bodyColours, session.startAtRecord);
  b.bodyCount = load.bodyCount;
  s.moonIndex = b.moonIndex = std::min(s.moonIndex, s.bodyCapacity);
  for (int i = 0; i <= b.bodyCount; ++i) {
    b.fileMass[i] = 0;
    b.bodyNumber[i] = -i;
  }
  FirstJump(session, kind, engine::InitialStepInputsOf(s), load.remainingInterval);
}

void StartFromLoadedDataSet(Session& session, int kind) {
  LoadDataSetAndJump(session, kind);
  RunSessionLoop(session);
}

bool StartFromStateFile(Session& session, const std::string& name, bool fullFile,
                        double referenceYear, bool libraryStart, std::string& notice,
                        bool runLoop) {
  Console& console = *session.console;
  SessionState& s = session.state;
  BodySet& b = session.bodies;
  SessionRun& run = session.run;
  BindRun(session);
  // Before the first jump saves a new FINAL set over it.
  const std::string mixedSet = files::FinalSetWarning(name);
  // The epoch (and a full file's step) decide the data set and the format.
  double jd = 0, fileStep = 0;
  try {
    files::FreeFormatReader reader = files::FreeFormatReader::FromFile(name);
    jd = reader.ReadNumber();
    if (fullFile) fileStep = reader.ReadNumber();
  } catch (const RunError& e) {
    notice = WithReason(std::string(files::kReadFileErrorText) + " " + std::to_string(e.number()) +
                            ": " + name,
                        PlainReason(e));
    return false;
  }
  std::string path = name;
  if (jd < 0 || fileStep < 0) {  // orbital elements: turned into DAT.TMP first
    const files::ConvertResult c = ConvertElementFileShown(
        s, fullFile, name, "DAT.TMP", b.mass[0] > 0 ? b.mass[0] : files::kSolarMass,
        &session.tables.precession, &console);
    if (!c.ok) {
      notice = c.message;
      return false;
    }
    path = c.outputPath;
    jd = std::fabs(jd);
    fileStep = std::fabs(fileStep);
  }
  // The data set of the major bodies: the one loaded before (kind 3 when none),
  // the widest one when the file's year lies outside it; the satellite set
  // (kind 6) for a file with its own major bodies (geocentric orbits).
  const bool ownMajorBodies = !fullFile && std::fabs(jd) > files::kOwnMajorBodiesMarker;
  if (ownMajorBodies) jd = std::fabs(jd) - files::kOwnMajorBodiesMarker;
  int kind = session.scannedKind >= kDataSetDe421 && session.scannedKind <= kDataSetDe406Short
                 ? session.scannedKind
                 : kDataSetDe406;
  if (ownMajorBodies) kind = kDataSetSatellite;
  UseDataSetKind(session, kind);
  const double year = std::isnan(referenceYear) ? std::fabs(jd) / 365.25 - 4712 : referenceYear;
  if (year < session.firstYear || year > session.lastYear) {
    kind = kDataSetDe406;
    UseDataSetKind(session, kind);
  }
  SetTidalDeviation(session, kind);
  console.SetColor(14, 1);
  AskOutputStep(session);

  s.fullStateFile = fullFile ? kOn : kOff;
  s.reloadFromTemp = kOff;
  const files::ReadFileResult read = ReadFileShown(s, b, path, session.bodyColours, &console);
  catalog::NameLibraryComet(b, b.bodyCount, run.cometName);
  if (!read.ok && read.count == 0) {
    notice = WithReason(read.message, read.reason);
    return false;
  }
  session.loadedFileName = name;
  session.loadEpoch = read.loadEpoch;
  run.coloursInNames = read.coloursInNames;
  if (read.heliocentricOutput) run.ephemeris.geocentric = false;

  engine::InitialStepInputs in = engine::InitialStepInputsOf(s);
  in.libraryStart = libraryStart;
  double interval = 0;
  if (fullFile) {
    in.fullStateFile = true;
    in.fileStep = read.step > 0 ? read.step : 3;
  } else {
    // The minor bodies wait at the file's epoch while the major bodies are
    // carried there from the nearest data-set record; the jump merges them.
    const int first = s.majorCount + 1;
    const int count = b.bodyCount - s.majorCount;
    SessionRun::PendingBodies& p = run.pending;
    p.first = first;
    p.count = std::max(count, 0);
    for (auto* v : {&p.x, &p.y, &p.z, &p.vx, &p.vy, &p.vz}) v->assign(p.count, 0.0L);
    for (int k = 0; k < p.count; ++k) {
      const int i = first + k;
      p.x[k] = b.x[i], p.y[k] = b.y[i], p.z[k] = b.z[i];
      p.vx[k] = b.vx[i], p.vy[k] = b.vy[i], p.vz[k] = b.vz[i];
      b.solarTermCorrectionBase[i] = b.solarTermCorrection[i];
    }
    const std::vector<int32_t> epochs = files::ScanDataSet(s, kind).epochs;
    bool atRecord = false;
    const files::DataSetLoad load =
        files::LoadDataSet(s, kind, session.loadEpoch, epochs, b, session.bodyColours, atRecord);
    b.bodyCount = load.bodyCount;
    for (int i = 0; i <= b.bodyCount; ++i) {
      b.fileMass[i] = 0;
      b.bodyNumber[i] = -i;
    }
    p.count = LeaveOutHeldBodies(session, first, p.count, &p);
    interval = load.remainingInterval;
  }
  FirstJump(session, kind, in, interval);
  // A FINSTAT pair of two saves, or a FINAL file of another save than the
  // set's: said on the first screen.
  if (!read.warning.empty() && run.finalFilesMessage.empty()) run.finalFilesMessage = read.warning;
  if (!mixedSet.empty() && run.finalFilesMessage.empty()) run.finalFilesMessage = mixedSet;
  if (runLoop) RunSessionLoop(session);
  return true;
}

namespace {

// The frame and banner the file and library dialogs are shown on.
void DrawStartScreen(Session& session) {
  Console& console = *session.console;
  console.SetColor(14, 1);
  console.Clear();
  DrawScreenFrame(console, 14, 1, 26, console.Width());
  DrawTitleBanner(console, session.tables.bannerLines, 11, 2, 14, console.Width());
}

}  // namespace

bool StartFromFile(Session& session, bool fullFile, std::string& notice) {
  BindRun(session);
  reduce::ResetEphemerisOptionsForMenu(session.run.ephemeris);
  DrawStartScreen(session);
  // A refused name says why on the menu; Esc leaves the notice empty.
  std::string refusal;
  const std::string name =
      SelectDataFile(*session.console, 10, LeftOffset(*session.console) + 12, false,
                     fullFile ? "FINAL.SLF" : "DEMO.SLX", fullFile, ".", nullptr, &refusal);
  if (name.size() < 2) {
    notice = refusal;
    return false;
  }
  return StartFromStateFile(session, name, fullFile, NAN, false, notice);
}

// A trapped error the library dialogs left on the screen, for the menu's notice.
std::string ErrorLineOnScreen(const Console& console) {
  for (int row = 1; row <= console.Height(); ++row) {
    const std::string text = console.RowText(row);
    const size_t at = text.find("ERROR ");
    if (at != std::string::npos) return TrimBlanks(text.substr(at));
  }
  return "";
}

bool StartFromLibrary(Session& session, bool comet, std::string& notice) {
  BindRun(session);
  reduce::ResetEphemerisOptionsForMenu(session.run.ephemeris);
  DrawStartScreen(session);
  session.state.reloadFromTemp = kOff;
  if (comet) {
    const CometSelection chosen = SelectComet(*session.console, session.state);
    if (!chosen.written) {
      notice = ErrorLineOnScreen(*session.console);
      return false;
    }
    // Comet elements refer to 2000 for the choice of the data set.
    session.run.cometName = chosen.shortName;
    const bool started = StartFromStateFile(session, "COMET.TMP", false, 2000, true, notice);
    session.run.cometName.clear();  // not read when the start failed before the file
    return started;
  }
  const AsteroidSelection chosen =
      SelectAsteroids(*session.console, session.state, session.state.majorCount);
  if (chosen.written == 0) {
    notice = ErrorLineOnScreen(*session.console);
    return false;
  }
  // The library's elements refer to 2002 for the choice of the data set.
  return StartFromStateFile(session, "AST.TMP", false, 2002, true, notice);
}

void RunFileOutput(Session& session) {
  OutputRunMoves moves;
  moves.advance = [&session] { AdvanceOutputStep(session); };
  moves.jump = [&session](double interval) { JumpToEpoch(session, interval); };
  RunFileOutput(session, moves);
}

void RunSessionLoop(Session& session) {
  SessionState& s = session.state;
  std::string notice;
  for (;;) {
    reduce::EphemerisResult result;
    do {
      if (session.run.jumpBackPending) {
        // After bodies were read in at the library's epoch: back to where the
        // session was (S3 with the reload flag set).
        session.run.jumpBackPending = false;
        s.reloadFromTemp = kOff;
        JumpBack(session);
      }
      s.advanceFlag = true;
      if (s.graphicsMode)
        result = ShowGraphicView(session, notice);
      else if (s.elementsMode)
        result = ShowElementsScreen(session, notice);
      else
        result = ShowEphemeris(session, notice);
      ApplyTextScreenRequests(session, result);
      ApplySearchRequests(session, result);
      notice.clear();
      if (s.returnToMenu || result.command == reduce::EphemerisCommand::ReturnToMenu) {
        s.returnToMenu = false;
        return;
      }
      notice = RunRequest(session, result);
    } while (!s.advanceFlag);

    if (result.reverseDirection) {
      s.direction = -s.direction;
      engine::NegateVelocities(session.bodies);
    }
    s.runOrder = engine::ChooseRunOrder(s);
    if (result.jumpRequest && !session.run.reloadFile.empty())
      ReloadJump(session);
    else if (result.jumpRequest)
      RequestedJump(session);
    else if (FileOutputPending(session))
      RunFileOutput(session);
    else
      AdvanceOutputStep(session);
  }
}

}  // namespace travo::session
