#include "reduce/ephemeris_screen.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/errors.h"
#include "core/format_mask.h"
#include "engine/whole_set.h"
#include "reduce/apparent.h"
#include "reduce/body_dialogs.h"
#include "reduce/delta_t_menu.h"
#include "reduce/ephemeris_tables.h"
#include "reduce/site_dialog.h"

namespace travo::reduce {

namespace {

constexpr char kEsc = '\x1b';

constexpr Flag Toggle(Flag f) { return f != kOff ? kOff : kOn; }
constexpr Flag AsFlag(bool b) { return b ? kOn : kOff; }

struct MenuItem {
  char key;
  std::string text;
  int colour;
};

MenuItem Switch(char key, const char* label, int value) {
  return {key, std::string(label) + StatusText(value), StatusColour(value)};
}

// Scale factor as the menu shows it: four places, no more.
std::string ScaleText(double scale) {
  if (scale > 9.949) return FormatMask("#### ", scale);
  if (scale < 1) return FormatMask(".### ", scale);
  return FormatMask("#.## ", scale);
}

std::vector<MenuItem> MenuItems(const EphemerisScreenContext& c) {
  const EphemerisOptions& o = c.options;
  const SessionState& s = c.state;
  const bool horizontal = o.horizontal != kOff;
  std::vector<MenuItem> items;
  if (c.bodies.bodyCount <= s.bodyCapacity)
    items.push_back(Switch('W', " W   Graph.Window   ", s.graphicsMode));
  items.push_back(Switch('O', " O   Orthogonal     ", o.orthogonal));
  if (o.orthogonal != kOff) items.push_back(Switch('^', " ^   Disp.Velocity  ", o.showVelocity));
  items.push_back(Switch('H', " H   Heliocentric   ", Toggle(o.geocentric)));
  items.push_back(Switch('T', " T   Topocentric    ", o.topocentric));
  if (!horizontal) items.push_back(Switch('C', " C   Plan.Centric   ", o.planetocentric));
  items.push_back(Switch('E', " E   Ecliptic       ", o.ecliptic));
  items.push_back(Switch('Z', " Z   Horizontal     ", o.horizontal));
  if (horizontal) {
    items.push_back(Switch('@', " @   Refrac Ri/Set  ", o.riseSetRefraction));
    items.push_back(Switch(')', " )   Limb  Ri/Set   ", o.riseSetLimb));
  }
  std::string equinox = o.precession == kOff      ? "J2000"
                        : o.refEquinoxYear == 0 ? " Date "
                                                : FormatMask("#####", o.refEquinoxYear);
  items.push_back({'R', " R   Ref.Equinox  " + equinox, StatusColour(o.precession)});
  items.push_back(Switch('P', " P   Precession     ", o.precession));
  items.push_back(Switch('N', " N   Nutation       ", o.nutation));
  items.push_back(Switch('A', " A   Aberration     ", o.aberration));
  items.push_back(Switch('L', " L   Light-time     ", o.lightTime));
  items.push_back(Switch('D', " D   Delta-T        ", c.deltaT.mode));
  items.push_back(Switch('B', " B   Back-step      ", o.backStep));
  if (!horizontal) items.push_back(Switch('M', " M   Decim. Units   ", o.decimalUnits));
  items.push_back(Switch('X', " X   Osc.Elements   ", s.elementsMode));
  items.push_back(Switch('V', " V   Adap.Stepsize  ", s.adaptiveStep));
  items.push_back(Switch('/', " /   Hide Planets   ", o.hidePlanets));
  items.push_back({'!', " !   Extra Options ", kLightMagenta});
  const int unit = std::clamp(s.timeUnit, 0, 4);
  items.push_back({'U', " U   Time Unit      " + c.unitNames[static_cast<size_t>(unit)], kLightCyan});
  items.push_back({'S', " S   Step Scaling  " + ScaleText(s.stepScale), kLightCyan});
  items.push_back({'F', " F   File Output   ", kLightCyan});
  items.push_back({'G', " G   Geogr. Coord.", kLightCyan});
  items.push_back({'J', " J   Jump to Date", kLightCyan});
  items.push_back({'Y', " Y   Cl.Approaches", kLightCyan});
  items.push_back({'I', std::string(" I   MinMaxZer ") + (o.ecliptic != kOff ? "Lat" : "Dec"),
                   kLightCyan});
  items.push_back({'+', " +   Add Asteroids", kLightCyan});
  items.push_back({'*', " *   Add Comet    ", kLightCyan});
  items.push_back({kEsc, "Esc  Main Menu", kWhite});
  return items;
}

const char kPrompt[] = " Press a Key to select Option, Spacebar for Next Step";

bool IsMinorRow(int body, const SessionState& s) { return IsMinorBody(body, s.majorCount, s.moonIndex); }

void TurnDeltaTAutomatic(EphemerisScreenContext& c) {
  if (c.deltaT.mode == 0) {
    c.deltaT.mode = 1;
    c.options.deltaTAutomatic = kOn;
  }
}

void CentreOnEarth(EphemerisScreenContext& c) {
  c.options.geocentric = kOn;
  c.options.planetocentric = kOff;
  c.state.centreIndex = c.state.earthIndex;
}

void ToggleAdaptiveStep(SessionState& s) {
  s.adaptiveStep = Toggle(s.adaptiveStep);
  if (s.adaptiveStep != kOff) {
    s.nominalStepBeforeAdaptive = s.nominalStep;
    if (s.fullFileStep == 2.875) {
      const bool planetsOnlyKind = s.dataSetKind == 2 || s.dataSetKind == 4;
      if (s.satelliteMode == kOff && (s.fullStateFile != kOff || s.stepHalvings > 0) &&
          !planetsOnlyKind)
        s.nominalStep = 3;
      else if (planetsOnlyKind && s.fullStateFile == kOff)
        s.nominalStep = 6;
    }
  } else if (s.nominalStepBeforeAdaptive > 0) {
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
  console.WaitEvent();
}

// Applies one upper-cased key. Returns false for a key without a command.
void ApplyKey(EphemerisScreenContext& c, const std::string& key, EphemerisResult& r) {
  EphemerisOptions& o = c.options;
  SessionState& s = c.state;
  const bool horizontal = o.horizontal != kOff;
  if (key == " " || key == "\r") {
    r.command = EphemerisCommand::Advance;
    r.advance = true;
    return;
  }
  if (key.size() != 1) return;
  switch (key[0]) {
    case 'W':
      if (c.bodies.bodyCount <= s.bodyCapacity) r.command = EphemerisCommand::GraphicWindow;
      break;
    case 'O':
      o.orthogonal = Toggle(o.orthogonal);
      o.showVelocity = kOff;
      r.graphicRedraw = true;
      if (o.orthogonal != kOff) {
        o.horizontal = kOff;
        r.graphicStarsOff = true;
        r.graphicPreset = GraphicPreset::Orthogonal;
      } else {
        r.graphicPreset = GraphicPreset::Angular;
      }
      break;
    case '^':
      if (o.orthogonal != kOff) o.showVelocity = Toggle(o.showVelocity);
      break;
    case 'H':
      o.geocentric = Toggle(o.geocentric);
      o.planetocentric = kOff;
      if (o.geocentric == kOff) {
        o.topocentric = kOff;
        o.horizontal = kOff;
        s.centreIndex = 0;
      } else {
        s.centreIndex = s.earthIndex;
      }
      break;
    case 'T':
      o.topocentric = Toggle(o.topocentric);
      if (o.topocentric != kOff) {
        CentreOnEarth(c);
        TurnDeltaTAutomatic(c);
      } else {
        o.horizontal = kOff;
        r.graphicRedraw = true;
        if (o.deltaTAutomatic != kOff) {
          c.deltaT.mode = 0;
          o.deltaTAutomatic = kOff;
        }
      }
      break;
    case 'C':
      if (horizontal) break;
      o.planetocentric = Toggle(o.planetocentric);
      if (o.planetocentric != kOff) {
        o.topocentric = kOff;
        o.geocentric = kOn;
        const int centre = ChooseCentreBody(c.console, s, c.bodies);
        if (centre == s.earthIndex) {
          o.planetocentric = kOff;
          o.geocentric = kOn;
        } else if (centre == 0) {
          o.planetocentric = kOff;
          o.geocentric = kOff;
        } else {
          o.precession = kOff;
          o.nutation = kOff;
        }
      } else {
        s.centreIndex = 0;
        o.geocentric = kOff;
      }
      break;
    case 'E':
      o.ecliptic = Toggle(o.ecliptic);
      r.graphicStarRefresh = true;
      r.graphicGridTurned = true;
      if (o.ecliptic != kOff) o.horizontal = kOff;
      break;
    case 'Z':
      o.horizontal = Toggle(o.horizontal);
      r.graphicRedraw = true;
      if (o.horizontal != kOff) {
        CentreOnEarth(c);
        o.ecliptic = kOff;
        o.precession = kOn;
        o.orthogonal = kOff;
        o.showVelocity = kOff;
        o.topocentric = kOn;
        TurnDeltaTAutomatic(c);
      }
      break;
    case '@':
      if (horizontal) o.riseSetRefraction = Toggle(o.riseSetRefraction);
      break;
    case ')':
      if (horizontal) o.riseSetLimb = Toggle(o.riseSetLimb);
      break;
    case 'R':
      if (o.refEquinoxYear != 0) ApplyReferenceYear(o, 0, 0);
      else r.command = EphemerisCommand::AskReferenceYear;
      break;
    case 'P':
      o.precession = Toggle(o.precession);
      if (o.precession == kOff) o.nutation = kOff;
      break;
    case 'N':
      o.nutation = Toggle(o.nutation);
      if (o.nutation != kOff) {
        o.precession = kOn;
        o.refEquinoxYear = 0;
        o.refEquinoxJD = 0;
      }
      break;
    case 'A':
      o.aberration = Toggle(o.aberration);
      if (o.aberration != kOff) o.lightTime = kOn;
      break;
    case 'L':
      o.lightTime = Toggle(o.lightTime);
      if (o.lightTime == kOff) o.aberration = kOff;
      break;
    case 'D':
      if (c.deltaT.mode != 0) {
        c.deltaT.mode = 0;
      } else {
        const int column = MenuColumn(c.console);
        DeltaTMenu(c.console, c.deltaT, s.cfgDir, 4, column);
      }
      o.deltaTAutomatic = kOff;
      break;
    case 'B':
      o.backStep = Toggle(o.backStep);
      r.command = EphemerisCommand::Advance;
      r.advance = true;
      r.reverseDirection = true;
      break;
    case 'M':
      if (!horizontal) o.decimalUnits = Toggle(o.decimalUnits);
      break;
    case 'X':
      r.command = EphemerisCommand::ElementsScreen;
      break;
    case 'V':
      ToggleAdaptiveStep(s);
      break;
    case '/':
      HideShowBodies(c.console, c.bodies, o, 4, MenuColumn(c.console),
                     c.console.Width() - MenuColumn(c.console) + 1 - 21);
      r.clearScreen = true;
      break;
    case '!':
      r.command = EphemerisCommand::ExtraOptions;
      break;
    case 'U':
      s.timeUnit = s.timeUnit >= 4 || s.timeUnit < 0 ? 0 : s.timeUnit + 1;
      break;
    case 'S':
      r.command = EphemerisCommand::AskScaleFactor;
      break;
    case 'F':
      r.command = EphemerisCommand::FileOutput;
      break;
    case 'G': {
      SiteDialogOptions panel;
      panel.row = 4;
      panel.column = MenuColumn(c.console);
      panel.colour = kYellow;
      panel.background = kBlack;
      SiteDialog(c.console, s, c.geoPlaces, panel);
      break;
    }
    case 'J':
      RequestJump(r, s, o);
      break;
    case 'Y':
      r.command = EphemerisCommand::CloseApproaches;
      break;
    case 'I':
      r.command = EphemerisCommand::MinMaxZero;
      break;
    case '+':
      r.command = EphemerisCommand::AddAsteroids;
      break;
    case '*':
      r.command = EphemerisCommand::AddComet;
      break;
    case kEsc:
      r.command = EphemerisCommand::ReturnToMenu;
      s.returnToMenu = kOn;
      o.orthogonal = kOff;
      o.showVelocity = kOff;
      r.graphicPreset = GraphicPreset::MainMenu;
      break;
    case '$':
      ShowBarycentre(c);
      r.clearScreen = true;
      break;
    default:
      break;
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
    return r >= 1 && r <= static_cast<int>(rowBodies.size()) ? rowBodies[static_cast<size_t>(r - 1)]
                                                             : -1;
  };
  if (e.graphics) return Translation::Wait;
  if (e.kind == platform::InputEvent::Kind::RightClick) {
    const int body = bodyAt(row);
    if (col >= 1 && col <= 9 && c.bodies.bodyCount > c.state.majorCount && body >= 1 &&
        body <= c.state.majorCount && body < kPerturberSlots) {
      int& excluded = c.bodies.perturberExcluded[static_cast<size_t>(body)];
      excluded = excluded != 0 ? 0 : -1;
      c.bodies.perturberExcluded[0] = 0;
      return Translation::Return;
    }
    return Translation::Wait;
  }
  if (col >= menuColumn && col <= menuColumn + 22 && row >= 1 &&
      row <= static_cast<int>(rowKeys.size()) && rowKeys[static_cast<size_t>(row - 1)] != '\0') {
    key = std::string(1, rowKeys[static_cast<size_t>(row - 1)]);
    return Translation::Key;
  }
  if (row == console.Height() && col >= 33 && col <= menuColumn - 4) {
    key = " ";
    return Translation::Key;
  }
  if (row == 5 && col >= 43 && col <= 53) {
    c.options.distanceInGm = Toggle(c.options.distanceInGm);
    return Translation::Return;
  }
  const int body = bodyAt(row);
  if (col >= 1 && col <= 9 && body >= 0 && IsMinorRow(body, c.state)) {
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

  s.returnToMenu = kOff;
  s.advanceFlag = kOff;
  if (c.bodies.bodyCount == s.majorCount) c.bodies.perturberExcluded.fill(0);
  if (o.deltaTAutomatic != kOff && o.topocentric == kOff) {
    c.deltaT.mode = 0;
    o.deltaTAutomatic = kOff;
  }

  std::string rowKeys;
  DrawEphemerisMenu(c, rowKeys);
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
      key.clear();
      break;
    }
  }
  if (key.size() == 1) key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  if (!key.empty()) ApplyKey(c, key, result);

  s.advanceFlag = AsFlag(result.advance);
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
  platform::Console& console = c.console;
  const int width = console.Width();
  const int column = MenuColumn(console);
  const int span = width - column + 1;
  const auto fit = [span](std::string text) {
    text.resize(static_cast<size_t>(std::max(span, 0)), ' ');
    return text;
  };
  rowKeys.assign(static_cast<size_t>(std::max(console.Height(), 0)), '\0');
  console.PrintAt(4, column, fit("Key    Action     Status"), kWhite, kBlack);
  int row = 5;
  for (const MenuItem& item : MenuItems(c)) {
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
  const int n = std::min(c.bodies.bodyCount, c.console.Height() - 9);
  int row = 6;
  for (int body = 0; body <= n; ++body) {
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
    console.PrintAt(console.Height(), 1, FormatError(e.number(), "EphemerisScreen", e.line()),
                    kLightRed, kBlack);
    console.MouseOn(false);
    context.state.advanceFlag = kOff;
    return EphemerisResult{};
  }
}

void RequestJump(EphemerisResult& result, SessionState& state, EphemerisOptions& options) {
  result.command = EphemerisCommand::Jump;
  result.clearSearches = true;
  result.graphicStarsOff = true;
  result.jumpRequest = true;
  result.advance = true;
  state.advanceFlag = kOn;
  if (options.backStep != kOff) {
    options.backStep = kOff;
    result.reverseDirection = true;
  }
}

void ApplyReferenceYear(EphemerisOptions& options, int year, double jd2000) {
  if (year == 0) {
    options.refEquinoxYear = 0;
    options.refEquinoxJD = 0;
    return;
  }
  options.refEquinoxYear = year;
  options.refEquinoxJD = jd2000;
  options.nutation = kOff;
}

double OutputStep(const SessionState& state, const std::array<double, 5>& unitsPerDay) {
  const int unit = std::clamp(state.timeUnit, 0, 4);
  return state.stepScale * state.tabStep / unitsPerDay[static_cast<size_t>(unit)];
}

}  // namespace travo::reduce
