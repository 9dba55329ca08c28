// The records of a running session beyond the start-up tables: the engine
// and its run counters, the integration frame with the force coefficients it
// refreshes, the ephemeris options and the output copies. Held by the Session
// so they survive returns to the main menu.
#pragma once
#include <string>

#include "engine/engine.h"
#include "engine/run.h"
#include "files/saved_state.h"
#include "frame/epoch_frame.h"
#include "reduce/apparent.h"
#include "reduce/ephemeris_options.h"
#include "timescale/delta_t.h"

namespace travo::session {

struct SessionRun {
  engine::Engine engine;
  engine::EngineCounters counters;
  frame::EpochFrame frame;
  engine::ForceCoefficients forceCoefficients;
  reduce::EphemerisOptions ephemeris;
  reduce::ObserverGlobals observer;
  reduce::DisplayState display;
  timescale::DeltaTSettings deltaT;
  files::Autosave autosave;
  files::StateCopies copies;       // the J2000, Sun-relative copies written to the FINAL files

  bool engineBound = false;
  bool coloursInNames = false;     // the loaded file's names carried colour codes: keep them

  bool firstJump = true;           // the state is still in the loader's units
  double lastLegSeconds = 0;       // wall-clock seconds of the last integration leg
  double lastLegDays = 0;          // its length in days
  bool lastLegStopped = false;     // the user stopped it (Esc, Esc) at the epoch reached
  std::string finalFilesMessage;   // the last FINAL-file write failure ("" when fine)
  std::string jumpNotice;          // why the last jump was refused ("" when it ran)
  std::string bodiesNotice;        // bodies left out of the last load, said once ("" none)

  // Minor bodies read from a file at its own epoch, waiting for the major
  // bodies to get there (J2000, Sun-relative, Gm and km/s); merged into the
  // running set after the next jump. Slots first..first+count-1.
  struct PendingBodies {
    int first = 0;
    int count = 0;
    std::vector<Real> x, y, z, vx, vy, vz;
  } pending;

  // Bodies added from the libraries during a session ("+", "*"): the state
  // file they were converted to, the jump to its epoch that reads them in,
  // and the jump back to the epoch the session was at.
  std::string reloadFile;          // DAT.TMP while a reload is due ("" none)
  std::string cometName;           // the short name of a library comet being read in ("" none)
  double epochBeforeReload = 0;
  bool jumpBackPending = false;
};

}  // namespace travo::session
