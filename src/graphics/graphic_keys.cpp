#include "graphics/graphic_keys.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/format_mask.h"
#include "core/text.h"
#include "frame/ecliptic_rotation.h"
#include "graphics/graphic_common.h"
#include "graphics/graphic_dialogs.h"
#include "graphics/graphic_search.h"
#include "graphics/graphic_window.h"
#include "reduce/body_dialogs.h"
#include "reduce/ephemeris_screen.h"
#include "reduce/option_toggles.h"

namespace travo::graphics {


std::string SavedPictureName(int counter) {
  return "TRAVO" + FormatMask("000", counter) + ".BMP";
}

namespace {

std::array<double, 3> Unit(double x, double y, double z) {
  const double l = std::sqrt(x * x + y * y + z * z);
  if (l <= 0) return {1, 0, 0};
  return {x / l, y / l, z / l};
}

// Turns a direction about the x axis by the obliquity: +1 equator -> ecliptic.
std::array<double, 3> TurnByObliquity(const GraphicContext& c, const std::array<double, 3>& u,
                                      int sign) {
  const double ce = static_cast<double>(c.frame.cosEps), se = static_cast<double>(c.frame.sinEps);
  std::array<double, 3> t = u;
  frame::EquatorToEcliptic(ce, sign * se, t[1], t[2]);  // sign -1: the way back
  return t;
}

bool ZoomIn(GraphicView& v) {
  if (PastZoomLimit(v, v.viewHalfHeight)) return false;
  v.viewHalfWidth /= kSqrt2;
  v.viewHalfHeight /= kSqrt2;
  RecomputeZoom(v);
  return true;
}

void ZoomOut(GraphicView& v) {
  const double ratio = v.viewHalfWidth / v.viewHalfHeight;
  v.viewHalfWidth *= kSqrt2;
  v.viewHalfHeight *= kSqrt2;
  if (!v.orbitView) {
    const double whole = WholeSkyHalfHeight(v, v.width, v.height);
    if (v.viewHalfHeight > whole) v.viewHalfHeight = whole;
    v.viewHalfWidth = v.viewHalfHeight * ratio;
  }
  FitExtents(v);
  RecomputeZoom(v);
}

// The arrow keys of the sky view: turn about the pole or tilt towards it.
void TurnCentre(GraphicContext& c, double angle) {
  GraphicView& v = c.model.view;
  std::array<double, 3>& p = v.horizontalView ? v.savedHorizontalView : v.viewCentre;
  const double ca = std::cos(angle), sa = std::sin(angle);
  const double x = p[0] * ca - p[1] * sa, y = p[0] * sa + p[1] * ca;
  p[0] = x, p[1] = y;
}

void TiltCentre(GraphicContext& c, double angle) {
  GraphicView& v = c.model.view;
  std::array<double, 3>& p = v.horizontalView ? v.savedHorizontalView : v.viewCentre;
  const double z = p[2];
  if ((angle > 0 && z >= 0.99999) || (angle < 0 && z <= -0.99999)) return;
  double step = angle;
  if (std::fabs(z) > 0.999) {
    const double limit = std::sqrt(1 - z * z) / (1 + (angle > 0 ? -z : z));
    step = std::copysign(std::min(std::fabs(step), limit), angle);
  }
  double e = std::sqrt(p[0] * p[0] + p[1] * p[1]);
  double lat = std::atan2(z, e);
  lat = std::clamp(lat + step, -kPiD / 2 + 1e-7, kPiD / 2 - 1e-7);
  double lon = std::atan2(p[1], p[0]);
  p = {std::cos(lon) * std::cos(lat), std::sin(lon) * std::cos(lat), std::sin(lat)};
}

void PrepareArrowCentre(GraphicContext& c) {
  GraphicView& v = c.model.view;
  if (v.horizontalView && !v.viewRotated)
    v.savedHorizontalView = v.polarView ? std::array<double, 3>{1e-6, 0, 1}
                                        : std::array<double, 3>{1, 0, 0};
  std::array<double, 3>& p = v.horizontalView ? v.savedHorizontalView : v.viewCentre;
  if (p[0] == 0 && p[1] == 0) p[0] = 1e-6;
  p = Unit(p[0], p[1], p[2]);
}

std::string ImagePath(const GraphicContext& c, const std::string& name) { return JoinPath(c.workDir, name); }

// ---------------------------------------------------------------- arrow keys

// An arrow key in both views. Orbit view: viewCentre moves along x or y by a
// fraction of the half-width or half-height. Sky view: the centre turns about
// the frame's pole or tilts along its meridian by a signed number of steps of
// 0.02 x the half-height (radians).
struct ArrowMove {
  char code;        // the second character of the extended key
  int axis;         // orbit view: 0 moves x, 1 moves y
  double fraction;  // orbit view: of the half-width (byWidth) or the half-height
  bool byWidth;
  bool tilt;        // sky view: tilt (else turn)
  int steps;        // sky view
};

constexpr ArrowMove kArrowMoves[] = {
    {'K', 0, -0.02, true, false, 1},    // Left: towards increasing right ascension
    {'M', 0, 0.02, true, false, -1},    // Right
    {'H', 1, 0.02, false, true, 1},     // Up: towards the north pole
    {'P', 1, -0.02, false, true, -1},   // Down
    {'I', 1, 0.5, false, true, 50},     // PgUp
    {'Q', 1, -0.5, false, true, -50},   // PgDn
    {'G', 0, 0.5, false, false, 50},    // Home
    {'O', 0, -0.5, false, false, -50},  // End
};

const ArrowMove* FindArrowMove(char code) {
  for (const ArrowMove& move : kArrowMoves)
    if (move.code == code) return &move;
  return nullptr;
}

void ShiftOrbitCentre(GraphicView& v, const ArrowMove& move) {
  const double extent = move.byWidth ? v.viewHalfWidth : v.viewHalfHeight;
  v.viewCentre[static_cast<size_t>(move.axis)] += move.fraction * extent;
}

void TurnOrTiltSkyCentre(GraphicContext& c, const ArrowMove& move) {
  const double a = 0.02 * c.model.view.viewHalfHeight;
  if (!move.tilt) {
    TurnCentre(c, move.steps * a);
    return;
  }
  const double step = move.steps > 0 ? a : -a;
  for (int n = 0; n < std::abs(move.steps); ++n) TiltCentre(c, step);
}

// The view centre moved by an arrow key. An unknown extended key moves
// nothing, though in a sky view the centre is still made ready for a move
// (normalised, off the pole, the horizontal default taken up).
void MoveViewCentre(GraphicContext& c, char code) {
  GraphicView& v = c.model.view;
  const ArrowMove* move = FindArrowMove(code);
  if (!SkyView(c)) {
    if (!move) return;
    ShiftOrbitCentre(v, *move);
  } else {
    PrepareArrowCentre(c);
    if (!move) return;
    TurnOrTiltSkyCentre(c, *move);
    if (v.horizontalView) v.viewCentre = FromHorizontalFrame(v.zenithDirection, v.savedHorizontalView);
  }
  v.viewRotated = true;
  v.followBody = false;
  ClearWindow(c);
}

// ---------------------------------------------------------------- shared steps

// Integrate to the next output epoch before the next picture.
void AdvanceStep(GraphicContext& c, GraphicResult& r) {
  r.command = GraphicCommand::Advance;
  r.advance = true;
}

// A new window for the view's new shape, and the zoom level for its extents.
void ReopenWindow(GraphicContext& c) {
  OpenGraphicsWindow(c.console, c.model);
  RecomputeZoom(c.model.view);
}

void RotateGrid(GraphicContext& c) {
  GraphicModel& m = c.model;
  RotateGridNet(m.net, c.options.ecliptic, m.view.gridMode,
                static_cast<double>(c.frame.cosEps), static_cast<double>(c.frame.sinEps));
}

// > and <: the star brightness limits one step brighter or fainter.
void ChangeBrightness(GraphicContext& c, int step) {
  c.model.view.brightness += step;
  RecomputeZoom(c.model.view);
  ClearWindow(c);
}

// ---------------------------------------------------------------- key actions

using KeyAction = void (*)(GraphicContext&, GraphicResult&);

void TogglePolarView(GraphicContext& c, GraphicResult&) {
  GraphicView& v = c.model.view;
  if (!SkyView(c)) return;
  v.polarView = !v.polarView;
  if (!v.viewRotated && !v.followBody) v.viewCentre = DefaultViewCentre(v);
  if (v.polarView && v.fullScreen) v.viewHalfHeight /= kSqrt2;
  ReopenWindow(c);
}

void ToggleOrbitView(GraphicContext& c, GraphicResult&) {
  GraphicView& v = c.model.view;
  reduce::EphemerisOptions& o = c.options;
  o.orthogonal = !o.orthogonal;
  o.showVelocity = false;
  SetOrbitView(v, o.orthogonal);
  if (v.orbitView) {
    HorizontalOff(c);
    v.horizontalView = false;
    v.gridLabels = false;
  }
  v.viewCentre = DefaultViewCentre(v);
  ReopenWindow(c);
}

void ToggleOrientedView(GraphicContext& c, GraphicResult&) {
  GraphicView& v = c.model.view;
  if (SkyView(c)) return;
  v.orientedView = !v.orientedView;
  v.switchYZ = false;
  if (v.orientedView) AskOrientedBody(c);
  ClearWindow(c);
}

void ToggleSwitchYZ(GraphicContext& c, GraphicResult&) {
  GraphicView& v = c.model.view;
  if (!SkyView(c) && !v.orientedView) ToggleAndClear(c, v.switchYZ);
}

// Orbit view: the osculating orbits as lines, on or off.
void ToggleOrbitLines(GraphicContext& c, GraphicResult&) {
  if (!SkyView(c)) ToggleAndClear(c, c.model.view.orbitLines);
}

void ToggleBackStep(GraphicContext& c, GraphicResult& r) {
  if (c.model.view.clockLock) return;
  c.options.backStep = !c.options.backStep;
  AdvanceStep(c, r);
  r.reverseDirection = true;
  ClearWindow(c);
}

void ToggleContinuousMotion(GraphicContext& c, GraphicResult& r) {
  GraphicView& v = c.model.view;
  v.continuousMotion = !v.continuousMotion;
  if (v.continuousMotion) {
    AdvanceStep(c, r);
    v.highlightedConstellation = 0;
  }
}

// Off -> Dot -> Lin -> L&M -> Off; the lines start on a cleared window.
void NextTraceMode(GraphicContext& c, GraphicResult&) {
  GraphicView& v = c.model.view;
  v.traceMode = v.traceMode == kTraceOff ? kTraceDot
                : v.traceMode == kTraceDot ? kTraceLine
                : v.traceMode == kTraceLine ? kTraceLineMarks
                                            : kTraceOff;
  if (v.traceMode != kTraceDot) ClearWindow(c);
}

void SetTraceMark(GraphicContext& c, GraphicResult&) {
  if (c.model.view.traceMode == kTraceLine) c.model.markRequest = true;
}

void HideOrShowBodies(GraphicContext& c, GraphicResult&) {
  const int col = GraphicMenuColumn(c.model.view);
  reduce::HideShowBodies(c.console, c.bodies, c.options, 2, col, 0);
  ClearWindow(c);
}

void ToggleStars(GraphicContext& c, GraphicResult& r) {
  GraphicView& v = c.model.view;
  if (!SkyView(c)) return;
  v.showStars = !v.showStars;
  if (v.showStars) {
    AdvanceStep(c, r);
    v.properMotionOff = false;
    RecomputeZoom(v);
  }
}

void ToggleNebulae(GraphicContext& c, GraphicResult&) {
  GraphicView& v = c.model.view;
  if (SkyView(c) && v.showStars) v.nebulaeOn = !v.nebulaeOn;
}

// M: the orbit view's mean plane (without nutation, aberration and
// light-time); in the sky view with stars, their proper motion.
void ToggleMeanPlaneOrProperMotion(GraphicContext& c, GraphicResult&) {
  GraphicView& v = c.model.view;
  reduce::EphemerisOptions& o = c.options;
  if (!SkyView(c)) {
    v.meanPlane = !v.meanPlane;
    if (v.meanPlane) o.nutation = o.aberration = o.lightTime = false;
    ClearWindow(c);
  } else if (v.showStars) {
    v.properMotionOff = !v.properMotionOff;
  }
}

// E: a user-chosen or followed centre is turned with the frame so that the
// same sky stays in view.
void ToggleEcliptic(GraphicContext& c, GraphicResult&) {
  GraphicView& v = c.model.view;
  reduce::EphemerisOptions& o = c.options;
  const bool sky = SkyView(c);
  o.ecliptic = !o.ecliptic;
  if (o.ecliptic) {
    HorizontalOff(c);
    v.horizontalView = false;
  }
  RestartTraces(c);
  if (sky && v.gridMode == kGridHor) v.gridMode = kGridOff;
  if ((v.viewRotated || v.followBody) && sky)
    v.viewCentre = TurnByObliquity(c, v.viewCentre, o.ecliptic ? 1 : -1);
  if (!v.viewRotated && !v.followBody) v.viewReset = true;
  RotateGrid(c);
  ClearWindow(c);
}

void ToggleTopocentric(GraphicContext& c, GraphicResult&) {
  if (!SkyView(c)) return;
  if (!c.options.topocentric) {
    TopocentricOn(c);
  } else {
    TopocentricOff(c);
    c.model.view.horizontalView = false;
  }
  ClearWindow(c);
}

// Z: the horizontal view; a user-chosen or followed centre keeps the
// direction at the window centre, which the next pass takes up.
void ToggleHorizontalView(GraphicContext& c, GraphicResult&) {
  GraphicModel& m = c.model;
  GraphicView& v = m.view;
  reduce::EphemerisOptions& o = c.options;
  if (!SkyView(c)) return;
  o.horizontal = !o.horizontal;
  v.viewReset = true;
  if (o.horizontal) {
    reduce::CentreOnEarth(c.centre, c.state.earthIndex, o);
    o.precession = true;
    if (!o.topocentric) TopocentricOn(c);
    o.ecliptic = false;
    const bool recentre = v.viewRotated || v.followBody;
    v.followBody = false;
    v.horizontalView = true;
    if (recentre) {
      v.savedHorizontalView = ToHorizontalFrame(v.zenithDirection, v.viewCentre);
      v.viewRotated = true;
      m.recentrePending = true;
    } else {
      v.viewRotated = false;
    }
  } else {
    v.horizontalView = false;
    v.viewRotated = false;
  }
  RotateGrid(c);
  ReopenWindow(c);
}

void ToggleSouthUp(GraphicContext& c, GraphicResult&) { ToggleAndClear(c, c.model.view.southUp); }

// Orbit view: grid on or off. Sky view: Off -> Equ -> Ecl -> Hor -> Off, the
// horizontal grid only in a topocentric equatorial view.
void NextGridMode(GraphicContext& c, GraphicResult&) {
  GraphicView& v = c.model.view;
  const reduce::EphemerisOptions& o = c.options;
  if (!SkyView(c)) {
    v.gridMode = v.gridMode == kGridOff ? kGridEqu : kGridOff;
  } else {
    const bool horAllowed = o.topocentric && !o.ecliptic;
    v.gridMode = v.gridMode == kGridOff ? kGridEqu
                 : v.gridMode == kGridEqu ? kGridEcl
                 : v.gridMode == kGridEcl ? (horAllowed ? kGridHor : kGridOff)
                                          : kGridOff;
  }
  ClearWindow(c);
  RotateGrid(c);
}

void ToggleGridLabels(GraphicContext& c, GraphicResult&) {
  GraphicView& v = c.model.view;
  if (v.gridMode != kGridOff) ToggleAndClear(c, v.gridLabels);
}

void ToggleBlackAndWhite(GraphicContext& c, GraphicResult&) {
  GraphicModel& m = c.model;
  GraphicView& v = m.view;
  v.blackAndWhite = !v.blackAndWhite;
  if (m.window) m.window->canvas().BackgroundColor(v.blackAndWhite ? kWhite : kWindowBackground);
  ClearWindow(c);
}

// M -> L -> S -> M.
void NextPlanetSize(GraphicContext& c, GraphicResult&) {
  GraphicView& v = c.model.view;
  v.planetSize = v.planetSize == 0 ? 1 : (v.planetSize == 1 ? -1 : 0);
  ClearWindow(c);
}

void TogglePlanetNames(GraphicContext& c, GraphicResult&) {
  GraphicView& v = c.model.view;
  v.planetNames = !v.planetNames;
  if (!v.planetNames) ClearWindow(c);
}

void OpenWorldMap(GraphicContext& c, GraphicResult& r) {
  if (SkyView(c) && !c.model.view.fullScreen) r.command = GraphicCommand::WorldMap;
}

void ZoomInKey(GraphicContext& c, GraphicResult&) {
  if (ZoomIn(c.model.view)) ClearWindow(c);
}

void ZoomOutKey(GraphicContext& c, GraphicResult&) {
  ZoomOut(c.model.view);
  ClearWindow(c);
}

void AskFieldKey(GraphicContext& c, GraphicResult&) {
  AskField(c);
  ClearWindow(c);
}

// H (below the horizon shown dimmed instead of hidden behind the ground), and
// 1, 2, 3, 4 (the constellations' figures, names and boundaries, the Milky
// Way): a layer of the picture on or off, and the window cleared.
template <bool GraphicView::*Layer>
void ToggleLayer(GraphicContext& c, GraphicResult&) {
  c.model.view.*Layer = !(c.model.view.*Layer);
  ClearWindow(c);
}

void ToggleStarColours(GraphicContext& c, GraphicResult&) {
  c.model.view.starColoursOn = !c.model.view.starColoursOn;
}
void ToggleStarNames(GraphicContext& c, GraphicResult&) {
  c.model.view.starNames = !c.model.view.starNames;
}
void ToggleStarDesignations(GraphicContext& c, GraphicResult&) {
  c.model.view.starDesignations = !c.model.view.starDesignations;
}
void ToggleNebulaNames(GraphicContext& c, GraphicResult&) {
  c.model.view.nebulaNames = !c.model.view.nebulaNames;
}

void MoreStars(GraphicContext& c, GraphicResult&) {
  if (SkyView(c) && c.model.view.brightness <= 15) ChangeBrightness(c, 1);
}

void FewerStars(GraphicContext& c, GraphicResult&) {
  if (SkyView(c) && c.model.view.brightness >= -24) ChangeBrightness(c, -1);
}

// U: the next time unit, refused with the clock lock (which needs seconds).
void CycleTimeUnit(GraphicContext& c, GraphicResult& r) {
  if (!c.model.view.clockLock) r.timeUnit = reduce::NextTimeUnit(c.state.timeUnit);
  r.recomputeOutputStep = true;
}

void AskScaleFactor(GraphicContext&, GraphicResult& r) { r.command = GraphicCommand::AskScaleFactor; }

void JumpToDate(GraphicContext& c, GraphicResult& r) { RequestGraphicJump(c, r); }

// ":": the clock lock steps 5 seconds from a date asked at once.
void ToggleClockLock(GraphicContext& c, GraphicResult& r) {
  GraphicView& v = c.model.view;
  v.clockLock = !v.clockLock;
  if (v.clockLock) {
    RequestGraphicJump(c, r);
    r.timeUnit = 3;
    r.stepScale = 5;
    r.recomputeOutputStep = true;
  }
}

void ClearPicture(GraphicContext& c, GraphicResult&) {
  ClearWindow(c);
  c.model.view.highlightedConstellation = 0;
}

// R: a user-chosen or followed centre is cancelled; otherwise, in a sky view,
// the centre is asked as right ascension and declination (or longitude and
// latitude).
void CancelOrAskCentre(GraphicContext& c, GraphicResult&) {
  GraphicView& v = c.model.view;
  if (v.viewRotated || v.followBody) {
    v.viewRotated = false;
    v.followBody = false;
    v.viewReset = true;
    ClearWindow(c);
  } else if (SkyView(c)) {
    std::array<double, 3> u;
    if (AskCentreDirection(c, 10, u)) {
      v.viewCentre = u;
      v.viewRotated = true;
      HorizontalOff(c);
      v.horizontalView = false;
    }
    ClearWindow(c);
  }
}

// "=": the search; moving the site under the object goes on as key Z.
void SearchObjectKey(GraphicContext& c, GraphicResult& r) {
  if (SearchObject(c, r)) {
    const std::optional<ObservingSite> site = r.moveSite;
    r = ApplyGraphicKey(c, "Z");
    r.moveSite = site;
  }
}

// I: the window as TRAVOnnn.BMP (and a PNG beside it), counter 0..998.
void SavePicture(GraphicContext& c, GraphicResult&) {
  GraphicModel& m = c.model;
  GraphicView& v = m.view;
  if (v.imageCounter < 0 || v.imageCounter > 998 || !m.window) return;
  const std::string name = SavedPictureName(v.imageCounter);
  const platform::Canvas& canvas = m.window->canvas();
  const bool ok = canvas.SaveBmp(ImagePath(c, name));
  canvas.SavePng(ImagePath(c, name.substr(0, name.size() - 4) + ".PNG"));
  if (ok) ++v.imageCounter;
  else c.console.PrintAt(c.console.Height() - 1, 1, "Could not write " + name, 12, 1);
}

// F: leaving full screen, the plain sky view keeps at most its whole sky.
void ToggleFullScreen(GraphicContext& c, GraphicResult&) {
  GraphicView& v = c.model.view;
  v.fullScreen = !v.fullScreen;
  if (!v.fullScreen && !v.orbitView && !v.polarView && !v.horizontalView) {
    v.viewHalfHeight = std::min(v.viewHalfHeight, kPiD / 2);
  }
  ReopenWindow(c);
}

void LeaveView(GraphicContext& c, GraphicResult& r) {
  LeaveGraphicView(c);
  r.command = GraphicCommand::Leave;
}

// "_": the last body and the centre body take the next colour of the cube.
void NextBodyColour(GraphicContext& c, GraphicResult&) {
  GraphicModel& m = c.model;
  if (!c.colourCube || c.bodies.bodyCount < 0) return;
  m.colourCubeIndex = m.colourCubeIndex % 25 + 1;
  const int32_t colour = (*c.colourCube)[static_cast<size_t>(m.colourCubeIndex)];
  const int last = c.bodies.bodyCount;
  if (last < static_cast<int>(c.bodyColours.size())) c.bodyColours[last] = colour;
  if (m.centre < static_cast<int>(c.bodyColours.size())) c.bodyColours[m.centre] = colour;
}

void NextStep(GraphicContext& c, GraphicResult& r) {
  AdvanceStep(c, r);
  c.model.view.highlightedConstellation = 0;
}

struct KeyBinding {
  char key;
  KeyAction action;
};

constexpr KeyBinding kKeyTable[] = {
    {'P', TogglePolarView},
    {'O', ToggleOrbitView},
    {'D', ToggleOrientedView},
    {'Y', ToggleSwitchYZ},
    {'A', ToggleOrbitLines},
    {'B', ToggleBackStep},
    {'C', ToggleContinuousMotion},
    {'.', NextTraceMode},
    {'X', SetTraceMark},
    {'/', HideOrShowBodies},
    {'*', ToggleStars},
    {'@', ToggleNebulae},
    {'M', ToggleMeanPlaneOrProperMotion},
    {'E', ToggleEcliptic},
    {'T', ToggleTopocentric},
    {'Z', ToggleHorizontalView},
    {'(', ToggleSouthUp},
    {'#', NextGridMode},
    {'L', ToggleGridLabels},
    {'!', ToggleBlackAndWhite},
    {'0', NextPlanetSize},
    {'N', TogglePlanetNames},
    {'G', OpenWorldMap},
    {'+', ZoomInKey},
    {'-', ZoomOutKey},
    {'V', AskFieldKey},
    {'&', ToggleStarColours},
    {'$', ToggleStarNames},
    {'"', ToggleStarDesignations},
    {'%', ToggleNebulaNames},
    {'>', MoreStars},
    {'<', FewerStars},
    {'U', CycleTimeUnit},
    {'S', AskScaleFactor},
    {'J', JumpToDate},
    {':', ToggleClockLock},
    {'K', ClearPicture},
    {'R', CancelOrAskCentre},
    {'=', SearchObjectKey},
    {'I', SavePicture},
    {'F', ToggleFullScreen},
    {'W', LeaveView},
    {'\x1b', LeaveView},
    {'_', NextBodyColour},
    {'H', ToggleLayer<&GraphicView::showBelowHorizon>},
    {'1', ToggleLayer<&GraphicView::constellationLines>},
    {'2', ToggleLayer<&GraphicView::constellationNames>},
    {'3', ToggleLayer<&GraphicView::constellationBounds>},
    {'4', ToggleLayer<&GraphicView::milkyWay>},
    {' ', NextStep},
    {'\r', NextStep},
};

}  // namespace

GraphicResult ApplyGraphicKey(GraphicContext& c, const std::string& rawKey) {
  GraphicResult r;
  if (rawKey.size() == 2 && rawKey[0] == '\0') {
    MoveViewCentre(c, rawKey[1]);
    return r;
  }
  if (rawKey.empty()) return r;
  const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(rawKey[0])));
  for (const KeyBinding& binding : kKeyTable) {
    if (binding.key == key) {
      binding.action(c, r);
      break;
    }
  }
  return r;
}

}  // namespace travo::graphics
