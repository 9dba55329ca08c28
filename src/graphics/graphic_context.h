// The records the graphic view's controls share: the view's state that lives
// across passes (GraphicModel), the references a command reads and changes
// (GraphicContext) and what a command tells the session loop (GraphicResult).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/stars.h"
#include "core/body_set.h"
#include "core/session_state.h"
#include "frame/epoch_frame.h"
#include "graphics/graphic_draw.h"
#include "graphics/graphic_view.h"
#include "graphics/sky_figures.h"
#include "platform/console.h"
#include "platform/window.h"
#include "reduce/apparent.h"
#include "reduce/ephemeris_options.h"
#include "timescale/delta_t.h"

namespace travo::graphics {

// The view's records that live across passes.
struct GraphicModel {
  GraphicView view;
  GridNet net;
  StarLevels levels;
  BodyPicture bodies;
  StarPicture starPicture;
  OrbitLines orbitLines;                    // the orbit view's osculating orbits (key A)
  std::vector<double> starX, starY, starZ;  // display-frame unit vectors per star slot
  std::vector<int32_t> selectedStars;       // the catalogue indices drawn, faint to bright
  DrawCounters counters;
  DeepSkyShapes deepSky;      // ASC/DEEPSKY.DAT, read at the first picture
  bool deepSkyLoaded = false;
  SkyFigures figures;         // ASC/CONSTEL.DAT, read when first shown
  bool figuresLoaded = false;
  int figureSlot0 = 0;        // the star slot of the figures' first point this pass (0: none)
  int basisSlot0 = 0;         // the star slots of the J2000 axes this pass (0: none)
  SkyTexture milkyWay;        // IMG/MILKYWAY.PNG, read when first shown
  std::vector<uint8_t> starBv;  // BIN/STARBV.BIN, read when star colours are first shown
  bool starBvLoaded = false;
  bool milkyWayLoaded = false;
  std::unique_ptr<platform::Window> window;
  int firstStar = 1;
  int centre = 0;              // centre body of the last pass
  bool recentrePending = false;
  bool markRequest = false;
  bool lastReturnedWithoutKey = false;
  bool deltaTSetByView = false;        // T or Z switched Delta-T on
  std::string directionLabel;          // the last AskCentreDirection as text
  std::array<double, 3> customDirection{1, 0, 0};
  double lastRefresh = -1;
  int colourCubeIndex = 0;                  // the last colour given by key "_"
  int consoleColumns = 0, consoleRows = 0;  // the console size the window was opened for
  std::string timeLabel = " TT";
  std::string dateText, timeText;
};

// Everything the controls read and change. References must outlive the call.
// The session's state is read only: what the view changes in it (the output
// step, the site, the loop's flags) it asks for in its GraphicResult; the
// centre body it chooses, with the ephemeris options, as the text screen does.
struct GraphicContext {
  platform::Console& console;
  const SessionState& state;
  DisplayCentre& centre;
  const BodySet& bodies;
  reduce::EphemerisOptions& options;
  timescale::DeltaTSettings& deltaT;
  catalog::StarCatalogue& stars;
  const reduce::DisplayState& display;
  const frame::EpochFrame& frame;
  const reduce::ObserverGlobals& observer;
  std::vector<int>& bodyColours;
  GraphicModel& model;
  std::array<std::string, 5> unitNames = {"day ", "hr  ", "min ", "sec ", "yrJ "};
  std::array<double, 5> unitsPerDay = {1, 24, 1440, 86400, 1 / 365.25};
  std::array<std::string, 7> dayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const std::array<int32_t, 27>* colourCube = nullptr;
  std::string workDir;  // where saved pictures go ("" = the current directory)
};

// What the session loop does after a command.
enum class GraphicCommand {
  Redraw,          // redraw the same epoch
  Advance,         // integrate to the next output epoch
  Jump,            // ask a date and jump
  Leave,           // back to the text screen
  AskScaleFactor,  // the step-scale dialog, then redraw
  WorldMap,        // the location picker, then reopen the window
};
struct GraphicResult {
  GraphicCommand command = GraphicCommand::Redraw;
  bool advance = false;
  bool jumpRequest = false;
  bool reverseDirection = false;
  // Changes to the session's state, made by the session on return: a new
  // time unit and step scale (each when set), after which the output step is
  // computed again from them (recomputeOutputStep); the site moved under an
  // object (its height kept).
  std::optional<int> timeUnit;
  std::optional<double> stepScale;
  bool recomputeOutputStep = false;
  std::optional<ObservingSite> moveSite;
};

}  // namespace travo::graphics
