// The session: every piece of state the program keeps between procedures, in
// one value that main creates and passes by reference. No globals: a test
// builds a Session, points it at a console and calls a procedure.
//
// New subsystems add their records here as plain fields (the epoch frame, the
// ephemeris options, the search settings, the graphic view ...).
#pragma once
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "catalog/sites.h"
#include "catalog/stars.h"
#include "core/body_set.h"
#include "core/dynamical_options.h"
#include "core/session_state.h"
#include "core/time_origins.h"
#include "graphics/graphic_controls.h"
#include "platform/console.h"
#include "reduce/elements_screen.h"
#include "reduce/file_output.h"
#include "search/search_run.h"
#include "search/search_types.h"
#include "session/fixed_tables.h"
#include "session/session_run.h"

namespace travo::session {

// The graphic view's records kept by the session (across returns to the text
// screen and to the main menu): the view's settings, its grid net, star
// levels, picture coordinates and the graphics window while it is open.
struct GraphicSessionState {
  graphics::GraphicModel model;
  // No display shows the picture: the view says that key I saves it.
  bool noDisplay = false;
};

// Records of the elements screen and of the file output kept by the session.
struct OutputSessionState {
  reduce::ElementsSettings elements;  // pair, plane, equinox of date, dump flag
  reduce::ElementsScene scene;        // the states of the last drawing
  reduce::FileOutputSettings file;    // selection, record count, time column
  // The files of the run in progress (shared so the session stays copyable).
  std::shared_ptr<reduce::OutputFiles> files;
  reduce::ProgressDisplay progress;
  bool active = false;     // a file-output run is set up and not finished
  DaysJ2000Tt runStart = 0;  // epoch of its first record
  int recordsWritten = 0;
};

// The event searches' records kept by the session.
struct SearchSessionState {
  search::SearchSettings settings;
  // A search was configured by Y or I and the jump it asks for is not made
  // yet: the jump is then made a whole number of steps.
  bool justConfigured = false;
  // The final date of the jump a search asked for (JD2000, TT; the date typed
  // in the screen's time scale, converted), and the jump's direction (+1, -1;
  // 0: no final date). The run covers whole steps, the last one reaching past
  // this epoch; events after it are not reported.
  DaysJ2000Tt finalEpoch = 0;
  int finalDirection = 0;
  std::unique_ptr<search::SearchRun> run;  // the run under way
};

struct Session {
  platform::Console* console = nullptr;  // owned by main

  SessionState state;
  BodySet bodies;
  DynamicalOptions dynamics;
  FixedTables tables;
  SessionRun run;  // engine, frame, ephemeris options and output copies
  GraphicSessionState graphic;  // the graphic view
  OutputSessionState output;    // the elements screen and the file output
  SearchSessionState search;    // the event searches

  // Display colour of every body slot (RGB); 0..31 from COLORS.DAT, the rest
  // random at every return to the main menu.
  std::vector<int> bodyColours;
  catalog::StarCatalogue stars;  // sized from the star files at start-up
  std::vector<catalog::GeoPlace> geoPlaces;  // GEOSITES.DAT, for the site dialog

  std::mt19937 random;  // seeded with the time of day at start-up

  // Main menu.
  int librarySource = 0;         // -1..2, the asteroid-library source beside item "8."
  double lunarTidalValue = 0;    // arcsec/cy^2 typed in the options; 0 = none
  std::string menuNotice;        // one line shown at row 24 the next time the menu is drawn

  // Driver locals kept across procedures.
  int selectedSearchBody = -1;   // -1 = all bodies
  int scannedKind = 0;           // data-set kind whose epochs are scanned (0 none)
  int firstYear = 0, lastYear = 0;  // allowed calendar years of the scanned data set
  bool backStep = false;         // the back-step toggle
  bool startAtRecord = false;    // the date entry ended in "/L"
  RecordDays loadEpoch = 0;      // JD - 2451545.5 of the requested start
  std::string loadedFileName;    // the saved-state file in use ("" none)
  // The working folder the session claimed at start-up: the engine's logs and
  // the options panel's collision logs go there ("" = the current directory).
  std::string workDir;
};

}  // namespace travo::session
