// The command side of the graphic view: the graphics window's opening, the
// status line under the picture, the key menu beside it, the keys, arrow
// keys and mouse, the information panels, the object search, the dialogs for
// the field, the view centre and the oriented body, and saved pictures.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/stars.h"
#include "core/body_set.h"
#include "core/session_state.h"
#include "frame/epoch_frame.h"
#include "graphics/graphic_draw.h"
#include "graphics/graphic_view.h"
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
  std::unique_ptr<platform::Window> window;
  int firstStar = 1;
  int centre = 0;              // centre body of the last pass
  bool recentrePending = false;
  bool markRequest = false;
  bool lastReturnedWithoutKey = false;
  bool deltaTSetByView = false;        // T or Z switched Delta-T on
  double savedCheckpointInterval = 0;  // restored when topocentric goes off
  std::string directionLabel;          // the last AskCentreDirection as text
  std::array<double, 3> customDirection{1, 0, 0};
  double lastRefresh = -1;
  int colourCubeIndex = 0;
  int consoleColumns = 0, consoleRows = 0;  // the console size the window was opened for             // the last colour given by key "_"
  std::string timeLabel = " TT";
  std::string dateText, timeText;
};

// Everything the controls read and change. References must outlive the call.
struct GraphicContext {
  platform::Console& console;
  SessionState& state;
  BodySet& bodies;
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
};

// The graphics window per the view's mode (full screen or windowed; plain,
// polar or horizontal): sizes gfxColumns x gfxRows, resizes the console
// (gfxColumns + 24 columns) and opens the area at the top left; the view's
// extents follow the window's shape. Returns the new console width.
int OpenGraphicsWindow(platform::Console& console, GraphicModel& model);

// The picture when no desktop tells its size (an offscreen run).
constexpr int kDefaultPictureWidth = 1600;
constexpr int kDefaultPictureHeight = 1000;
// The picture's size in pixels for the view, from the desktop's usable size
// (0 x 0 offscreen): full screen the whole desktop; windowed 80 % of its
// height at 16:10, narrowed to the desktop's width; offscreen 1600 x 1000.
// A windowed plain sky view keeps that width at half the height (its whole
// sky is 360 x 180 degrees); sizes are even so the centre is a pixel edge.
void PictureSize(const GraphicView& view, int desktopWidth, int desktopHeight, int& width,
                 int& height);

// The menu column: gfxColumns + 2.
int GraphicMenuColumn(const GraphicView& view);

// The four-character status text and colour of the menu rows.
std::string SwitchStatus(int value);
std::string GridStatus(int value);
std::string TraceStatus(int value);
std::string SizeStatus(int value);
int GraphicStatusColour(int value);

// The status line under the graphics area (row gfxRows + 1) and the site.
void DrawStatusLine(GraphicContext& context);
// The key menu; rowKeys gets the key of every console row (index row - 1).
void DrawGraphicMenu(GraphicContext& context, std::string& rowKeys);

// One command: draws the menu, waits (or polls in continuous motion and
// clock lock), applies the command and returns.
GraphicResult GraphicToggles(GraphicContext& context);

// The key actions alone (upper-cased key or a two-character extended code),
// for the toggles and for tests.
GraphicResult ApplyGraphicKey(GraphicContext& context, const std::string& key);
// A click in the graphics window at pixel (px, py); right: re-centre.
GraphicResult ApplyGraphicClick(GraphicContext& context, int px, int py, bool right);

// Clock lock: whether the computer's local time of day (seconds) has passed
// the local clock time of the displayed epoch (TT, days from J2000, with
// Delta-T in days and the time zone in hours), with the guard at midnight for
// a step of outputStep days.
bool ClockLockDue(double epoch, double deltaTDays, double timeZoneHours, double outputStep,
                  double localSecondsOfDay);

// The saved picture's name: "TRAVO" + the counter with "000" + ".BMP".
std::string SavedPictureName(int counter);

// Continuous motion: whether the window is shown after this frame, with
// sinceLast seconds since it was last shown. At most one refresh every
// kRefreshInterval, except in the horizontal view with the grid on, or with
// the grid off and stars shown, which is shown at every frame.
constexpr double kRefreshInterval = 0.045;
bool RefreshDue(const GraphicView& view, double sinceLast);

// Text of the field ratio of the "V" row.
std::string FieldRatioText(const GraphicView& view, double AU);

// Object search of key "=" on the given text (upper case, trimmed): the body
// (index >= 0), the constellation (number in constellation), or the star
// (catalogue index in star). Returns false when nothing matched.
struct FoundObject {
  int body = -1;
  int constellation = 0;
  int star = 0;
  std::array<double, 3> direction{0, 0, 0};
};
bool FindObject(const GraphicContext& context, const std::string& text, FoundObject& found);

// Leaving the view (W or Esc): graphics mode off, window closed, traces and
// continuous motion off, console back to its text size.
void LeaveGraphicView(GraphicContext& context);

}  // namespace travo::graphics
