/*
 * Draws the key menu, waits for one key or mouse press, applies it through a table of small action
 * functions and returns a record of what the caller has to do next. The menu rows are built from
 * the current options, and the row-to-key list filled while drawing lets a click stand for the key
 * of its row. Actions change the shared options, session state and Delta-T settings in place, and
 * several of them switch other options along, because some views exclude or require each other.
 * The output step is recomputed after the action, so a changed time unit counts at once.
 */
#include "reduce/ephemeris_screen.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/data_set_kinds.h"
#include "core/errors.h"
#include "core/format_mask.h"
#include "engine/whole_set.h"
#include "reduce/apparent.h"
#include "reduce/body_dialogs.h"
#include "reduce/delta_t_menu.h"
#include "reduce/ephemeris_tables.h"
#include "reduce/option_toggles.h"
#include "reduce/site_dialog.h"

namespace travo::reduce {

namespace {

constexpr char kEsc = '\x1b';

struct MenuItem {
  char key;
  std::string text;
  int colour;
};

// The value is a status code, not a plain bool: 0 and -1 are off and on, and 1 to 3 are the
// further states that StatusText knows. Text and colour come from the same code, so they cannot
// disagree.
MenuItem Switch(char key, const char* label, int value) {
  return {key, std::string(label) + StatusText(value), StatusColour(value)};
}

// Scale factor as the menu shows it: four places, no more.
std::string ScaleText(double scale) {
  // A scale of 12 takes the whole-number mask, 0.25 the mask without a leading digit and 2.5 the
  // one with two decimals. All three masks are five characters wide, so the menu row keeps its
  // length.
  if (scale > 9.949) return FormatMask("#### ", scale);
  if (scale < 1) return FormatMask(".### ", scale);
  return FormatMask("#.## ", scale);
}

// The order of the pushes is the order of the rows on screen. Rows come and go with the mode, so a
// key has no fixed row, and DrawEphemerisMenu records where each one landed.
std::vector<MenuItem> MenuItems(const EphemerisScreenContext& c) {
  const EphemerisOptions& o = c.options;
  const SessionState& s = c.state;
  const bool horizontal = o.horizontal;
  std::vector<MenuItem> items;
  // OpenGraphicWindow repeats this capacity test, because the key can be typed even when its row
  // is not shown.
  if (c.bodies.bodyCount <= s.bodyCapacity)
    items.push_back(Switch('W', " W   Graph.Window   ", AsFlag(s.graphicsMode)));
  items.push_back(Switch('O', " O   Orthogonal     ", AsFlag(o.orthogonal)));
  if (o.orthogonal) items.push_back(Switch('^', " ^   Disp.Velocity  ", AsFlag(o.showVelocity)));
  // This row shows the geocentric flag inverted. It therefore also reads Off in the planetocentric
  // view, which keeps that flag set.
  items.push_back(Switch('H', " H   Heliocentric   ", AsFlag(!o.geocentric)));
  items.push_back(Switch('T', " T   Topocentric    ", AsFlag(o.topocentric)));
  if (!horizontal) items.push_back(Switch('C', " C   Plan.Centric   ", AsFlag(o.planetocentric)));
  items.push_back(Switch('E', " E   Ecliptic       ", AsFlag(o.ecliptic)));
  items.push_back(Switch('Z', " Z   Horizontal     ", AsFlag(o.horizontal)));
  if (horizontal) {
    items.push_back(Switch('@', " @   Refrac Ri/Set  ", AsFlag(o.riseSetRefraction)));
    items.push_back(Switch(')', " )   Limb  Ri/Set   ", AsFlag(o.riseSetLimb)));
  }
  // Three cases: with precession off the equinox is J2000 whatever year is stored, with precession
  // on and year 0 it is that of date, and otherwise the fixed year is shown.
  std::string equinox = !o.precession      ? "J2000"
                        : o.refEquinoxYear == 0 ? " Date "
                                                : FormatMask("#####", o.refEquinoxYear);
  items.push_back({'R', " R   Ref.Equinox  " + equinox, StatusColour(AsFlag(o.precession))});
  items.push_back(Switch('P', " P   Precession     ", AsFlag(o.precession)));
  items.push_back(Switch('N', " N   Nutation       ", AsFlag(o.nutation)));
  items.push_back(Switch('A', " A   Aberration     ", AsFlag(o.aberration)));
  items.push_back(Switch('L', " L   Light-time     ", AsFlag(o.lightTime)));
  // The numeric value of the Delta-T mode serves directly as the status code, so the enum and the
  // cases of StatusText and StatusColour have to stay in step.
  items.push_back(Switch('D', " D   Delta-T        ", static_cast<int>(c.deltaT.mode)));
  items.push_back(Switch('B', " B   Back-step      ", AsFlag(o.backStep)));
  if (!horizontal) items.push_back(Switch('M', " M   Decim. Units   ", AsFlag(o.decimalUnits)));
  items.push_back(Switch('X', " X   Osc.Elements   ", AsFlag(s.elementsMode)));
  items.push_back(Switch('V', " V   Adap.Stepsize  ", AsFlag(s.adaptiveStep)));
  items.push_back(Switch('/', " /   Hide Planets   ", AsFlag(o.hidePlanets)));
  items.push_back({'!', " !   Extra Options ", kLightMagenta});
  // The clamp keeps a time unit outside 0 to 4 from indexing past the five unit names. OutputStep
  // clamps in the same way, so the unit shown is the unit used.
  const int unit = std::clamp(s.timeUnit, 0, 4);
  items.push_back({'U', " U   Time Unit      " + c.unitNames[static_cast<size_t>(unit)], kLightCyan});
  items.push_back({'S', " S   Step Scaling  " + ScaleText(s.stepScale), kLightCyan});
  items.push_back({'F', " F   File Output   ", kLightCyan});
  items.push_back({'G', " G   Geogr. Coord.", kLightCyan});
  items.push_back({'J', " J   Jump to Date", kLightCyan});
  items.push_back({'Y', " Y   Cl.Approaches", kLightCyan});
  items.push_back({'I', std::string(" I   MinMaxZer ") + (o.ecliptic ? "Lat" : "Dec"),
                   kLightCyan});
  items.push_back({'+', " +   Add Asteroids", kLightCyan});
  items.push_back({'*', " *   Add Comet    ", kLightCyan});
  items.push_back({kEsc, "Esc  Main Menu", kWhite});
  return items;
}

const char kPrompt[] = " Press a Key to select Option, Spacebar for Next Step";

bool IsMinorRow(int body, const SessionState& s) { return IsMinorBody(body, s.majorCount, s.moonIndex); }

// Switching on saves the nominal step before it may be replaced, and switching off puts it back.
// The save has to come first, or the replaced value would be restored.
void ToggleAdaptiveStep(SessionState& s) {
  s.adaptiveStep = !s.adaptiveStep;
  if (s.adaptiveStep) {
    s.nominalStepBeforeAdaptive = s.nominalStep;
    // The exact comparison works because 2.875 is 23/8, which binary floating point holds without
    // rounding. Only with this file step is the nominal step changed, to 3 or 6 depending on the
    // data set kind, the satellite mode, the state file and the halvings; in other cases it stays
    // as it was.
    if (s.fullFileStep == 2.875) {
      const bool planetsOnlyKind = IsPlanetsOnlyKind(s.dataSetKind);
      if (s.satelliteMode == kOff && (s.fullStateFile != kOff || s.stepHalvings > 0) &&
          !planetsOnlyKind)
        s.nominalStep = 3;
      else if (planetsOnlyKind && s.fullStateFile == kOff)
        s.nominalStep = 6;
    }
  } else if (s.nominalStepBeforeAdaptive > 0) {
    // Reached only with a saved step above zero, so switching off without an earlier save leaves
    // the nominal step alone.
    s.nominalStep = s.nominalStepBeforeAdaptive;
  }
}

// The barycentre check of key "$": its distance from the origin, in Gm.
void ShowBarycentre(EphemerisScreenContext& c) {
  platform::Console& console = c.console;
  console.SetColor(kYellow, kBlue);
  console.Clear();
  const std::array<double, 3> b = engine::MajorBarycentre(c.bodies);
  const double d = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  console.PrintAt(2, 2, FormatMask("##.############^^^^", d) + " Gm");
  // Holds the page until some event arrives. The event itself is dropped, so a key pressed here
  // does not also act as a command.
  console.WaitEvent();
}

// ---------------------------------------------------------------- key actions
// One function per command; the table below maps the upper-cased keys to them.

using KeyAction = void (*)(EphemerisScreenContext&, EphemerisResult&);

void AdvanceOneStep(EphemerisScreenContext&, EphemerisResult& r) {
  r.command = EphemerisCommand::Advance;
  r.advance = true;
}

void OpenGraphicWindow(EphemerisScreenContext& c, EphemerisResult& r) {
  if (c.bodies.bodyCount <= c.state.bodyCapacity) r.command = EphemerisCommand::GraphicWindow;
}

// Velocity display is dropped in both directions, because ToggleVelocity accepts its key only in
// the orthogonal layout. Switching on also ends the horizontal view, just as ToggleHorizontal ends
// the orthogonal one: the two are never left on together by these keys.
void ToggleOrthogonal(EphemerisScreenContext& c, EphemerisResult& r) {
  EphemerisOptions& o = c.options;
  o.orthogonal = !o.orthogonal;
  o.showVelocity = false;
  r.graphicRedraw = true;
  if (o.orthogonal) {
    o.horizontal = false;
    r.graphicStarsOff = true;
    r.graphicPreset = GraphicPreset::Orthogonal;
  } else {
    r.graphicPreset = GraphicPreset::Angular;
  }
}

void ToggleVelocity(EphemerisScreenContext& c, EphemerisResult&) {
  EphemerisOptions& o = c.options;
  if (o.orthogonal) o.showVelocity = !o.showVelocity;
}

// Leaving the Earth ends the topocentric and horizontal views as well, since both need an observer
// on the ground. The centre index follows the flag: 0 for the Sun, the Earth's index otherwise.
void ToggleHeliocentric(EphemerisScreenContext& c, EphemerisResult&) {
  EphemerisOptions& o = c.options;
  SessionState& s = c.state;
  o.geocentric = !o.geocentric;
  o.planetocentric = false;
  if (!o.geocentric) {
    o.topocentric = false;
    o.horizontal = false;
    s.centreIndex = 0;
  } else {
    s.centreIndex = s.earthIndex;
  }
}

void ToggleTopocentric(EphemerisScreenContext& c, EphemerisResult& r) {
  EphemerisOptions& o = c.options;
  o.topocentric = !o.topocentric;
  // Switching on moves the centre to the Earth and asks for an automatic Delta-T. Switching off
  // also ends the horizontal view, which cannot stand without a site.
  if (o.topocentric) {
    CentreOnEarth(c.state, c.state.earthIndex, o);
    TurnDeltaTAutomatic(c.deltaT, o);
  } else {
    o.horizontal = false;
    r.graphicRedraw = true;
    // Only a Delta-T that was switched on automatically is switched off again; one chosen with key
    // D has this flag cleared and survives.
    if (o.deltaTAutomatic) {
      c.deltaT.mode = timescale::DeltaTMode::kOff;
      o.deltaTAutomatic = false;
    }
  }
}

// C: ChooseCentreBody; the Earth ends geocentric, the Sun heliocentric, any
// other body planetocentric without precession and nutation.
void TogglePlanetocentric(EphemerisScreenContext& c, EphemerisResult&) {
  EphemerisOptions& o = c.options;
  SessionState& s = c.state;
  if (o.horizontal) return;
  o.planetocentric = !o.planetocentric;
  // Switching off goes to the heliocentric view and not back to the view that was active before.
  if (!o.planetocentric) {
    s.centreIndex = 0;
    o.geocentric = false;
    return;
  }
  o.topocentric = false;
  o.geocentric = true;
  const int centre = ChooseCentreBody(c.console, s, c.bodies);
  // Choosing the Earth or the Sun is the same as an ordinary geocentric or heliocentric view, so
  // the planetocentric flag is taken back. For another body it stays, for example with the centre
  // on Mars.
  if (centre == s.earthIndex) {
    o.planetocentric = false;
    o.geocentric = true;
  } else if (centre == 0) {
    o.planetocentric = false;
    o.geocentric = false;
  } else {
    o.precession = false;
    o.nutation = false;
  }
}

void ToggleEcliptic(EphemerisScreenContext& c, EphemerisResult& r) {
  EphemerisOptions& o = c.options;
  o.ecliptic = !o.ecliptic;
  r.graphicStarRefresh = true;
  r.graphicGridTurned = true;
  // Only switching on ends the horizontal view; switching off returns to equatorial coordinates
  // and leaves the other options as they are.
  if (o.ecliptic) o.horizontal = false;
}

void ToggleHorizontal(EphemerisScreenContext& c, EphemerisResult& r) {
  EphemerisOptions& o = c.options;
  o.horizontal = !o.horizontal;
  r.graphicRedraw = true;
  // Switching off ends here: the topocentric centre, precession and Delta-T set when the view was
  // opened stay on, and the ecliptic or orthogonal choice it replaced does not come back.
  if (!o.horizontal) return;
  CentreOnEarth(c.state, c.state.earthIndex, o);
  o.ecliptic = false;
  o.precession = true;
  o.orthogonal = false;
  o.showVelocity = false;
  o.topocentric = true;
  TurnDeltaTAutomatic(c.deltaT, o);
}

void ToggleRiseSetRefraction(EphemerisScreenContext& c, EphemerisResult&) {
  EphemerisOptions& o = c.options;
  if (o.horizontal) o.riseSetRefraction = !o.riseSetRefraction;
}

void ToggleRiseSetLimb(EphemerisScreenContext& c, EphemerisResult&) {
  EphemerisOptions& o = c.options;
  if (o.horizontal) o.riseSetLimb = !o.riseSetLimb;
}

// R: a fixed year is cleared at once; otherwise the loop asks for one.
void SetReferenceEquinox(EphemerisScreenContext& c, EphemerisResult& r) {
  EphemerisOptions& o = c.options;
  // Year 0 means no fixed year, so clearing needs no dialog and the epoch passed along is not
  // used.
  if (o.refEquinoxYear != 0) ApplyReferenceYear(o, 0, 0);
  else r.command = EphemerisCommand::AskReferenceYear;
}

// The corrections, with the couplings of option_toggles.h.
void SwitchPrecession(EphemerisScreenContext& c, EphemerisResult&) { TogglePrecession(c.options); }
void SwitchNutation(EphemerisScreenContext& c, EphemerisResult&) { ToggleNutation(c.options); }
void SwitchAberration(EphemerisScreenContext& c, EphemerisResult&) { ToggleAberration(c.options); }
void SwitchLightTime(EphemerisScreenContext& c, EphemerisResult&) { ToggleLightTime(c.options); }

// D: a Delta-T that is on goes off; off opens the mode dialog. Either way the
// mode is the user's from now on.
void SwitchDeltaT(EphemerisScreenContext& c, EphemerisResult&) {
  if (timescale::DeltaTOn(c.deltaT)) {
    c.deltaT.mode = timescale::DeltaTMode::kOff;
  } else {
    const int column = MenuColumn(c.console);
    DeltaTMenu(c.console, c.deltaT, c.state.cfgDir, 4, column);
  }
  // With the flag cleared, ToggleTopocentric no longer switches this Delta-T off when the
  // topocentric view ends.
  c.options.deltaTAutomatic = false;
}

// Reversing also advances at once, so the key shows the next epoch in the new direction and not
// the old page again. The caller turns the motion round; here only the option and the request are
// set.
void ToggleBackStep(EphemerisScreenContext& c, EphemerisResult& r) {
  c.options.backStep = !c.options.backStep;
  r.command = EphemerisCommand::Advance;
  r.advance = true;
  r.reverseDirection = true;
}

void ToggleDecimalUnits(EphemerisScreenContext& c, EphemerisResult&) {
  EphemerisOptions& o = c.options;
  if (!o.horizontal) o.decimalUnits = !o.decimalUnits;
}

void SwitchElementsScreen(EphemerisScreenContext&, EphemerisResult& r) {
  r.command = EphemerisCommand::ElementsScreen;
}

void SwitchAdaptiveStep(EphemerisScreenContext& c, EphemerisResult&) { ToggleAdaptiveStep(c.state); }

void HideOrShowBodies(EphemerisScreenContext& c, EphemerisResult& r) {
  // The last argument comes to 4 for any console width: with 100 columns MenuColumn is 76, and 100
  // - 76 + 1 - 21 = 4.
  HideShowBodies(c.console, c.bodies, c.options, 4, MenuColumn(c.console),
                 c.console.Width() - MenuColumn(c.console) + 1 - 21);
  r.clearScreen = true;
}

void OpenExtraOptions(EphemerisScreenContext&, EphemerisResult& r) {
  r.command = EphemerisCommand::ExtraOptions;
}

void CycleTimeUnit(EphemerisScreenContext& c, EphemerisResult&) {
  SessionState& s = c.state;
  s.timeUnit = reduce::NextTimeUnit(s.timeUnit);
}

void AskScaleFactor(EphemerisScreenContext&, EphemerisResult& r) {
  r.command = EphemerisCommand::AskScaleFactor;
}

void SetUpFileOutput(EphemerisScreenContext&, EphemerisResult& r) {
  r.command = EphemerisCommand::FileOutput;
}

void ChooseObservingSite(EphemerisScreenContext& c, EphemerisResult&) {
  SiteDialogOptions panel;
  panel.row = 4;
  panel.column = MenuColumn(c.console);
  panel.colour = kYellow;
  panel.background = kBlack;
  SiteDialog(c.console, c.state, c.geoPlaces, panel);
}

void JumpToDate(EphemerisScreenContext& c, EphemerisResult& r) { RequestJump(r, c.options); }

void SetUpCloseApproaches(EphemerisScreenContext&, EphemerisResult& r) {
  r.command = EphemerisCommand::CloseApproaches;
}

void SetUpMinMaxZero(EphemerisScreenContext&, EphemerisResult& r) {
  r.command = EphemerisCommand::MinMaxZero;
}

void OpenAsteroidLibrary(EphemerisScreenContext&, EphemerisResult& r) {
  r.command = EphemerisCommand::AddAsteroids;
}

void OpenCometLibrary(EphemerisScreenContext&, EphemerisResult& r) { r.command = EphemerisCommand::AddComet; }

// Esc: back to the main menu with the rectangular table off and the graphic
// view's defaults.
void ReturnToMainMenu(EphemerisScreenContext& c, EphemerisResult& r) {
  // The caller can learn of the return in two ways, by the command in the result and by the flag
  // in the session state, and both are set here. RunScreen clears the flag at the start of its
  // next pass.
  r.command = EphemerisCommand::ReturnToMenu;
  c.state.returnToMenu = true;
  c.options.orthogonal = false;
  c.options.showVelocity = false;
  r.graphicPreset = GraphicPreset::MainMenu;
}

void ShowBarycentreDistance(EphemerisScreenContext& c, EphemerisResult& r) {
  ShowBarycentre(c);
  r.clearScreen = true;
}

struct KeyBinding {
  char key;
  KeyAction action;
};

// Letters must be entered in upper case, because RunScreen converts the key before the search.
// Keys whose menu row is hidden in some modes (W, ^, C, @, ), M) are still found here, so their
// actions test the condition themselves.
constexpr KeyBinding kKeyTable[] = {
    {' ', AdvanceOneStep},
    {'\r', AdvanceOneStep},
    {'W', OpenGraphicWindow},
    {'O', ToggleOrthogonal},
    {'^', ToggleVelocity},
    {'H', ToggleHeliocentric},
    {'T', ToggleTopocentric},
    {'C', TogglePlanetocentric},
    {'E', ToggleEcliptic},
    {'Z', ToggleHorizontal},
    {'@', ToggleRiseSetRefraction},
    {')', ToggleRiseSetLimb},
    {'R', SetReferenceEquinox},
    {'P', SwitchPrecession},
    {'N', SwitchNutation},
    {'A', SwitchAberration},
    {'L', SwitchLightTime},
    {'D', SwitchDeltaT},
    {'B', ToggleBackStep},
    {'M', ToggleDecimalUnits},
    {'X', SwitchElementsScreen},
    {'V', SwitchAdaptiveStep},
    {'/', HideOrShowBodies},
    {'!', OpenExtraOptions},
    {'U', CycleTimeUnit},
    {'S', AskScaleFactor},
    {'F', SetUpFileOutput},
    {'G', ChooseObservingSite},
    {'J', JumpToDate},
    {'Y', SetUpCloseApproaches},
    {'I', SetUpMinMaxZero},
    {'+', OpenAsteroidLibrary},
    {'*', OpenCometLibrary},
    {kEsc, ReturnToMainMenu},
    {'$', ShowBarycentreDistance},
};

// Applies one upper-cased key; a key without a command changes nothing (the
// screen is then redrawn).
void ApplyKey(EphemerisScreenContext& c, const std::string& key, EphemerisResult& r) {
  // Empty keys and names of more than one character match no command, so they fall through to a
  // plain redisplay.
  if (key.size() != 1) return;
  for (const KeyBinding& binding : kKeyTable) {
    if (binding.key == key[0]) {
      binding.action(c, r);
      return;
    }
  }
}

enum class Translation { Key, Wait, Return };

// A mouse press as the screen reads it: a key, nothing (keep waiting), or a
// change made at once (the screen then returns).
Translation TranslateClick(EphemerisScreenContext& c, const platform::InputEvent& e,
                           const std::string& rowKeys, const std::vector<int>& rowBodies,
                           std::string& key) {
  platform::Console& console = c.console;
  const int menuColumn = MenuColumn(console);
  const int row = e.row, col = e.col;
  const auto bodyAt = [&](int r) {
    // Gives the body of a console row, or -1 for a row outside the console as well as for one
    // without a body, so callers need one test only.
    return r >= 1 && r <= static_cast<int>(rowBodies.size()) ? rowBodies[static_cast<size_t>(r - 1)]
                                                             : -1;
  };
  if (e.graphics) return Translation::Wait;
  if (e.kind == platform::InputEvent::Kind::RightClick) {
    const int body = bodyAt(row);
    // A right click on a name in columns 1 to 9 switches a major body's pull on the minor bodies.
    // It counts only when minor bodies are loaded, and never for body 0.
    if (col >= 1 && col <= 9 && c.bodies.bodyCount > c.state.majorCount && body >= 1 &&
        body <= c.state.majorCount && body < kPerturberSlots) {
      int& excluded = c.bodies.perturberExcluded[static_cast<size_t>(body)];
      excluded = excluded != 0 ? 0 : -1;
      // Slot 0 is forced back to 0, so the central body can never be left out as a perturber.
      c.bodies.perturberExcluded[0] = 0;
      return Translation::Return;
    }
    return Translation::Wait;
  }
  // The test for '\0' skips rows without a menu entry, such as the heading on row 4.
  if (col >= menuColumn && col <= menuColumn + 22 && row >= 1 &&
      row <= static_cast<int>(rowKeys.size()) && rowKeys[static_cast<size_t>(row - 1)] != '\0') {
    key = std::string(1, rowKeys[static_cast<size_t>(row - 1)]);
    return Translation::Key;
  }
  // A click on the right part of the prompt line stands for the spacebar.
  if (row == console.Height() && col >= 33 && col <= menuColumn - 4) {
    key = " ";
    return Translation::Key;
  }
  // These columns cover "True D (AU)" in the angular heading: the text starts at column 10, the
  // distance label 33 characters later at 43, and its 11 characters end at 53.
  if (row == 5 && col >= 43 && col <= 53) {
    c.options.distanceInGm = !c.options.distanceInGm;
    return Translation::Return;
  }
  const int body = bodyAt(row);
  if (col >= 1 && col <= 9 && body >= 0 && IsMinorRow(body, c.state)) {
    // A left click on a minor body writes its number over the name, padded to nine cells so that
    // nothing of the name remains. It is a passing display: the wait goes on and the next redraw
    // brings the name back.
    std::string label = MinorBodyLabel(c.bodies, body).substr(0, 9);
    label.resize(9, ' ');
    console.PrintAt(row, 1, label, kLightCyan, kBlack);
  }
  return Translation::Wait;
}

EphemerisResult RunScreen(EphemerisScreenContext& c) {
  EphemerisResult result;
  SessionState& s = c.state;
  EphemerisOptions& o = c.options;
  platform::Console& console = c.console;

  s.returnToMenu = false;
  s.advanceFlag = false;
  // Without minor bodies the exclusions have nothing to act on, so they are cleared and cannot
  // reappear when minor bodies are loaded later.
  if (c.bodies.bodyCount == s.majorCount) c.bodies.perturberExcluded.fill(0);
  DropAutomaticDeltaT(c.deltaT, o);

  std::string rowKeys;
  DrawEphemerisMenu(c, rowKeys);
  // Menu keys and table bodies are both taken before the wait, so clicks are read against the
  // layout that is on screen.
  const std::vector<int> rowBodies = TableRowBodies(c);
  console.MouseOn(true);

  std::string key;
  for (;;) {
    const platform::InputEvent event = console.WaitEvent();
    if (event.kind == platform::InputEvent::Kind::Key) {
      key = event.key;
      break;
    }
    const Translation t = TranslateClick(c, event, rowKeys, rowBodies, key);
    if (t == Translation::Key) break;
    if (t == Translation::Return) {
      // The change is already made, so the key is emptied to keep ApplyKey from running; the
      // result stays at its default, Redisplay.
      key.clear();
      break;
    }
  }
  // The cast to unsigned char is required: toupper has undefined behaviour for negative values,
  // which characters above 127 become where char is signed.
  if (key.size() == 1) key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  if (!key.empty()) ApplyKey(c, key, result);

  s.advanceFlag = result.advance;
  // Has to follow ApplyKey, since key U changes the time unit this value is divided by.
  s.outputStep = OutputStep(s, c.unitsPerDay);
  console.MouseOn(false);
  return result;
}

}  // namespace

int MenuColumn(const platform::Console& console) { return console.Width() - 24; }

int EphemerisConsoleRows(int bodyCount, int largestRows) {
  const int rows = bodyCount < 25 ? 35 : bodyCount + 8;
  return std::min(rows, largestRows);
}

std::string StatusText(int value) {
  switch (value) {
    case 0: return "Off ";
    case -1: return "On  ";
    case 1: return "Aut ";
    case 2: return "Fix ";
    case 3: return "Cus ";
    default: return "??? ";
  }
}

int StatusColour(int value) {
  switch (value) {
    case 0: return kLightRed;
    case -1:
    case 1: return kLightGreen;
    case 2: return kWhite;
    case 3: return kYellow;
    default: return kWhite;
  }
}

void DrawEphemerisMenu(const EphemerisScreenContext& c, std::string& rowKeys) {
  // The context is const, but that does not extend through its reference members, so the console
  // can still be written.
  platform::Console& console = c.console;
  const int width = console.Width();
  const int column = MenuColumn(console);
  const int span = width - column + 1;
  // Cuts or pads each text to the menu width, which is 25 cells (from width - 24 to width), so
  // that a shorter text wipes out what was there before.
  const auto fit = [span](std::string text) {
    text.resize(static_cast<size_t>(std::max(span, 0)), ' ');
    return text;
  };
  rowKeys.assign(static_cast<size_t>(std::max(console.Height(), 0)), '\0');
  console.PrintAt(4, column, fit("Key    Action     Status"), kWhite, kBlack);
  int row = 5;
  for (const MenuItem& item : MenuItems(c)) {
    // Stops before a row that the console and rowKeys do not have. Entries past the last row are
    // neither drawn nor clickable, though their keys still work.
    if (row > console.Height()) break;
    console.PrintAt(row, column, fit(item.text), item.colour, kBlack);
    rowKeys[static_cast<size_t>(row - 1)] = item.key;
    if (item.key == kEsc) {
      const int colours[3] = {kLightGreen, kWhite, kLightRed};
      for (int k = 0; k < 3; ++k) {
        console.SetColor(colours[k], kBlack);
        console.PutCode(row, width - 3 + k, 219);
      }
    }
    ++row;
  }
  // Rows a longer menu of another mode may have left below this one.
  for (; row < console.Height(); ++row) console.PrintAt(row, column, fit(""), kYellow, kBlue);
  console.PrintAt(console.Height(), 1, kPrompt, kLightRed, kBlack);
}

std::vector<int> TableRowBodies(const EphemerisScreenContext& c) {
  std::vector<int> rows(static_cast<size_t>(std::max(c.console.Height(), 0)), -1);
  const int centre = CentreBody(c.state, c.bodies, c.options);
  // The same limit as in ListedBodies, which fills the table. The two must change together, or
  // clicks would hit the wrong body.
  const int n = std::min(c.bodies.bodyCount, c.console.Height() - 9);
  int row = 6;
  for (int body = 0; body <= n; ++body) {
    // The centre body takes no row, so later bodies move up. With centre 3, bodies 0, 1, 2 and 4
    // are on rows 6, 7, 8 and 9.
    if (body == centre) continue;
    if (row > static_cast<int>(rows.size())) break;
    rows[static_cast<size_t>(row - 1)] = body;
    ++row;
  }
  return rows;
}

EphemerisResult EphemerisScreen(EphemerisScreenContext& context) {
  try {
    return RunScreen(context);
  } catch (const RunError& e) {
    platform::Console& console = context.console;
    console.PrintAt(console.Height(), 1, FormatErrorWithReason(e, "EphemerisScreen", e.line()),
                    kLightRed, kBlack);
    console.MouseOn(false);
    context.state.advanceFlag = false;
    // A fresh result is returned, so requests set before the error are lost and the caller only
    // redisplays.
    return EphemerisResult{};
  }
}

void RequestJump(EphemerisResult& result, EphemerisOptions& options) {
  result.command = EphemerisCommand::Jump;
  result.clearSearches = true;
  result.graphicStarsOff = true;
  result.jumpRequest = true;
  result.advance = true;
  // A running back-step means the motion is already reversed, so one more reversal makes it
  // forward again before the jump.
  if (options.backStep) {
    options.backStep = false;
    result.reverseDirection = true;
  }
}

void ApplyReferenceYear(EphemerisOptions& options, int year, DaysJ2000Tt epoch) {
  if (year == 0) {
    options.refEquinoxYear = 0;
    options.refEquinoxJD = 0;
    return;
  }
  options.refEquinoxYear = year;
  options.refEquinoxJD = epoch;
  options.nutation = false;
}

double OutputStep(const SessionState& state, const std::array<double, 5>& unitsPerDay) {
  const int unit = std::clamp(state.timeUnit, 0, 4);
  // For example, scale 2, table step 3 and hours (24 per day) give 2 * 3 / 24 = 0.25 days.
  return state.stepScale * state.tabStep / unitsPerDay[static_cast<size_t>(unit)];
}

}  // namespace travo::reduce
