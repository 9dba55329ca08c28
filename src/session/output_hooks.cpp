/*
 * Runs the osculating-elements screen and the writing of many records to files for the session
 * loop. A pass of the elements screen draws the current state, waits for one command and hands it
 * back as an EphemerisResult. File output has two stages: SetUpFileOutput asks for the settings
 * and sets output.active, which FileOutputPending reports; RunFileOutput then alternates records
 * with advances, commits or abandons the files and ends with the caller's jump. The elementsMode
 * flag decides which kind of record is written, and session.output carries settings and run state
 * between the calls.
 */
#include "session/output_hooks.h"

#include <cmath>

#include "core/errors.h"
#include "core/format_mask.h"
#include "core/safe_write.h"
#include "platform/console.h"
#include "platform/system.h"
#include "reduce/apparent.h"
#include "reduce/ephemeris_tables.h"
#include "session/run_setup.h"
#include "session/screens.h"
#include "session/session.h"

namespace travo::session {

namespace {

using platform::Console;
using platform::InputEvent;

// Shared by the screen and the file records, so both take their elements from a scene prepared in
// the same way.
void PrepareScene(Session& session) {
  SessionRun& run = session.run;
  reduce::PrepareElementsScene(session.state, session.bodies, run.frame, session.tables.precession,
                               run.ephemeris, session.output.elements, session.output.scene);
}

double Now(Session& session) { return session.console->system().MonotonicSeconds(); }

// One record of every file at the current epoch.
std::string WriteRecords(Session& session) {
  SessionState& s = session.state;
  SessionRun& run = session.run;
  OutputSessionState& out = session.output;
  reduce::FileRecordContext rc;
  rc.deltaTOn = timescale::DeltaTOn(run.deltaT);
  rc.deltaTDays = reduce::DeltaTDays(s.epoch, run.deltaT);
  if (s.elementsMode) {
    PrepareScene(session);
    return reduce::WriteElementRecords(out.scene, out.elements, session.bodies, run.ephemeris, rc,
                                       out.file, *out.files);
  }
  reduce::ReductionContext red{s, session.bodies, run.frame, session.tables.precession,
                               run.ephemeris, run.deltaT, run.observer, run.display};
  // The reduction comes before the table because both work on run.display, and the epoch has moved
  // since the last record.
  reduce::ReduceForDisplay(red);
  reduce::TableContext t{s, session.bodies, run.ephemeris, run.display, run.observer, run.frame,
                         run.deltaT};
  // A fixed row count is used here instead of the window's height, while the width is still the
  // console's.
  t.consoleRows = reduce::kFileConsoleRows;
  t.consoleWidth = session.console->Width();
  t.unitName = session.tables.unitNames[static_cast<size_t>(s.timeUnit)];
  t.unitsPerDay = session.tables.unitsPerDay[static_cast<size_t>(s.timeUnit)];
  t.stateFileName = session.loadedFileName;
  return reduce::WriteEphemerisRecords(t, rc, out.file, *out.files);
}

}  // namespace

// Replaces the elements settings alone; the file settings and the run state in session.output stay
// as they are.
void ResetOutputForMenu(Session& session) { session.output.elements = reduce::ElementsSettings{}; }

std::string OpenElementsScreen(Session& session, reduce::EphemerisResult& result) {
  session.state.elementsMode = true;
  // No advance is asked for, so the screen opens at the current epoch.
  session.state.advanceFlag = false;
  result.clearScreen = true;
  session.console->SetColor(14, 1);
  session.console->Clear();
  return "";
}

int DrawElementsPass(Session& session, const std::string& notice) {
  Console& console = *session.console;
  SessionState& s = session.state;
  OutputSessionState& out = session.output;
  PrepareScene(session);
  // A notice from the caller takes precedence over the stored message of the last file run; a
  // failed dump below replaces either.
  std::string message = notice.empty() ? session.run.finalFilesMessage : notice;
  if (out.elements.dumpPending) {
    // Cleared before the write, so a failed dump is reported once and not tried again on the next
    // pass.
    out.elements.dumpPending = false;
    const std::string error =
        reduce::WriteOscelDat("OSCEL.DAT", out.scene, out.elements, session.bodies);
    if (!error.empty()) message = error;
  }
  reduce::ElementsScreenContext c{session.bodies, session.run.ephemeris};
  c.consoleRows = console.Height();
  c.stepInUnits = s.stepScale * s.tabStep;
  c.unitName = session.tables.unitNames[static_cast<size_t>(s.timeUnit)];
  // The page is composed in memory first; the console is cleared and painted once it is complete.
  reduce::Page page;
  const int help = reduce::DrawElementsScreen(out.scene, out.elements, c, page);
  console.SetColor(14, 1);
  console.Clear();
  reduce::PaintPage(console, page);
  if (!message.empty()) console.PrintAt(console.Height() - 1, 1, OneLine(message), 12, 1);
  return help;
}

reduce::EphemerisResult ShowElementsScreen(Session& session, const std::string& notice) {
  Console& console = *session.console;
  SessionState& s = session.state;
  BodySet& b = session.bodies;
  reduce::EphemerisResult result;
  const int help = DrawElementsPass(session, notice);
  // Body 1 stands on row 5 and the last one just above the key help: with help on row 20, rows 5
  // to 19 hold 15 bodies.
  const int listed = help - 5;
  console.MouseOn(true);
  char key = '\0';
  // A click that gives '\0' leaves the loop waiting, so the pass ends on a real command or on a
  // change of perturbers.
  while (key == '\0') {
    const InputEvent e = console.WaitEvent();
    const int body = e.row - 4;
    const bool onName = !e.graphics && body >= 1 && body <= listed;
    if (e.kind == InputEvent::Kind::Key) {
      // Extended keys, whose names are longer than one character, act as the leave key.
      key = e.key.size() == 1 ? e.key[0] : reduce::kLeaveKey;
    } else if (e.kind == InputEvent::Kind::Click && onName && e.col < 10 && reduce::IsMinorBody(body, b)) {
      // The body's catalogue number or designation; the next key counts.
      console.PrintAt(e.row, 1, reduce::MinorBodyLabel(b, body), 11, 0);
    } else if (e.kind == InputEvent::Kind::Click) {
      key = reduce::ElementsClickKey(e.row, e.col, help, console.Height());
    } else if (e.kind == InputEvent::Kind::RightClick && onName && e.col < 6 &&
               b.bodyCount > b.majorCount && !reduce::IsMinorBody(body, b) && body < kPerturberSlots) {
      // Switches a major body between excluded (-1) and included (0). The condition above allows
      // this when minor bodies are loaded, and its kPerturberSlots test keeps the index inside the
      // array.
      b.perturberExcluded[body] = b.perturberExcluded[body] != 0 ? 0 : -1;
      b.perturberExcluded[0] = 0;
      s.advanceFlag = false;
      console.MouseOn(false);
      // Returns without a command and with advanceFlag off, so this pass asks for no step in time.
      return result;
    }
  }
  console.MouseOn(false);
  using A = reduce::ElementsAction;
  switch (reduce::ApplyElementsKey(key, session.output.elements, session.run.ephemeris)) {
    case A::Advance:
      s.advanceFlag = true;
      result.command = reduce::EphemerisCommand::Advance;
      result.advance = true;
      break;
    case A::BackStep:
      s.advanceFlag = true;
      result.command = reduce::EphemerisCommand::Advance;
      result.advance = true;
      // A back step is an ordinary advance with the direction reversed; the other fields match the
      // Advance case.
      result.reverseDirection = true;
      break;
    case A::FileOutput:
      s.advanceFlag = false;
      result.command = reduce::EphemerisCommand::FileOutput;
      break;
    case A::Leave:
      s.elementsMode = false;
      s.advanceFlag = false;
      result.clearScreen = true;
      console.SetColor(14, 1);
      console.Clear();
      break;
    case A::Redraw:
      s.advanceFlag = false;
      result.clearScreen = true;
      break;
  }
  return result;
}

std::string SetUpFileOutput(Session& session, reduce::EphemerisResult& result) {
  Console& console = *session.console;
  SessionState& s = session.state;
  OutputSessionState& out = session.output;
  reduce::EphemerisOptions& o = session.run.ephemeris;
  console.SetColor(14, 1);
  if (console.Height() > 49)
    console.Clear();
  else
    DrawScreenFrame(console, 14, 1, console.Height(), console.Width());
  // Worked out before the dialog, which is given the step along with the file settings.
  s.outputStep = reduce::OutputStep(s, session.tables.unitsPerDay);
  const int firstBody = o.geocentric ? 0 : 1;
  const bool accepted = reduce::FileOutputSetup(console, session.bodies, s.elementsMode,
                                                firstBody, s.outputStep, out.file);
  // On refusal output.active is not set and no advance is requested, so no run starts.
  if (!accepted) {
    o.fileOutput = false;
    s.advanceFlag = false;
    console.SetColor(14, 1);
    console.Clear();
    return "";
  }
  o.fileOutput = true;
  s.recordCount = out.file.recordCount;
  s.runSpan = out.file.runSpan;
  // The object is created once and used again by later runs.
  if (!out.files) out.files = std::make_shared<reduce::OutputFiles>();
  out.active = true;
  // The run counts from the epoch of its first record (the screen's epoch).
  out.runStart = s.epoch;
  out.recordsWritten = 0;
  out.progress.Reset(Now(session));
  s.advanceFlag = true;
  result.advance = true;
  return "";
}

bool FileOutputPending(const Session& session) { return session.output.active; }

// Needs the state left by SetUpFileOutput: the record count, the span and the starting epoch. Each
// record is written before the advance, so the first belongs to runStart. Three records at a
// 10-day step fall on days 0, 10 and 20, and the state ends on day 30.
void RunFileOutput(Session& session, const OutputRunMoves& moves) {
  Console& console = *session.console;
  SessionState& s = session.state;
  OutputSessionState& out = session.output;
  if (!out.files) out.files = std::make_shared<reduce::OutputFiles>();
  std::string error;
  for (;;) {
    error = WriteRecords(session);
    if (!error.empty()) break;
    ++out.recordsWritten;
    moves.advance();
    // The absolute value lets a run backwards in time count up as well; 30 days covered of a span
    // of 120 give 0.25, and a span of 0 counts as complete.
    const double covered = std::fabs(s.epoch - out.runStart);
    const double f = s.runSpan > 0 ? covered / s.runSpan : 1;
    if (reduce::UpdateProgress(console, out.progress, f, Now(session), s.adaptiveStep)) {
      s.runSpan = covered;
      break;
    }
    if (out.recordsWritten >= out.file.recordCount) break;
  }
  // The old files are replaced only now, by a run that completed or that the
  // user stopped; a failed run leaves them as they were.
  const char* routine = s.elementsMode ? "DrawElementsScreen" : "DrawEphemerisPage";
  // After a failed record the short circuit skips Commit, so an incomplete set of files does not
  // replace the old ones.
  if (!error.empty() || !out.files->Commit()) {
    const int e = out.files->Error();
    out.files->Abandon();
    if (e != 0)
      error = FormatError(WriteErrorNumber(e), routine, __LINE__) + " (" + DescribeWriteError(e) +
              "): old files kept";
    else
      error += ": old files kept";
  }
  // From here FileOutputPending returns false and the session loop goes back to single steps.
  out.active = false;
  session.run.ephemeris.fileOutput = false;
  console.SetColor(14, 1);
  console.Clear();
  out.progress.Reset(Now(session));
  s.recordCount = 9999999;
  s.runSpan = s.outputStep * 9999999;
  // A backward run is undone by three changes that belong together: the direction, the backStep
  // flag and the sign of the velocities. Leaving one out would make the state disagree with
  // itself.
  if (s.direction == -1) {
    s.direction = 1;
    session.run.ephemeris.backStep = false;
    engine::NegateVelocities(session.bodies);
  }
  // Comes after the velocities are turned back, so the rebuild starts from the forward state.
  moves.jump(0);
  // Kept in the session because this function returns nothing; DrawElementsPass shows it when it
  // has no other notice.
  if (!error.empty()) session.run.finalFilesMessage = error;
}

}  // namespace travo::session
