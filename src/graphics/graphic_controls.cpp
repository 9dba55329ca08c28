/*
 * Runs the input step of the graphic view: GraphicToggles draws the menu, waits or polls for an
 * event and turns it into a GraphicResult for the session loop. DrawGraphicMenu fills rowKeys with
 * one key per console row, and ApplyEvent passes it to ConsoleClick so that a click beside the
 * picture can act as a key. With continuous motion or clock lock on, a pass may end without input
 * and ask for the next epoch. DrawStatusLine writes the date, step and field under the picture and
 * keeps the date and time texts in the model.
 */
#include "graphics/graphic_controls.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/format_mask.h"
#include "core/time_origins.h"
#include "graphics/graphic_common.h"
#include "graphics/graphic_keys.h"
#include "graphics/graphic_mouse.h"
#include "platform/system.h"
#include "reduce/apparent.h"
#include "timescale/calendar.h"

namespace travo::graphics {

using platform::Console;
using platform::InputEvent;

namespace {

// On is -1, not 1, because SwitchStatus reads 1 as automatic and 2 as manual.
int Sw(bool b) { return b ? -1 : 0; }

}  // namespace

// ---------------------------------------------------------------- texts

std::string SwitchStatus(int v) {
  switch (v) {
    case -1: return "On  ";
    case 1: return "Aut ";
    case 2: return "Man ";
    default: return "Off ";
  }
}
std::string GridStatus(int v) {
  switch (v) {
    case -1: return "Hor ";
    case 1: return "Equ ";
    case 2: return "Ecl ";
    default: return "Off ";
  }
}
std::string TraceStatus(int v) {
  switch (v) {
    case -2: return "Lin ";
    case -1: return "L&M ";
    case 1: return "Dot ";
    default: return "Off ";
  }
}
std::string SizeStatus(int v) {
  switch (v) {
    case -1: return " S  ";
    case 1: return " L  ";
    default: return " M  ";
  }
}
// Off gives 12 and 2 gives 15; other values, negative ones included, give 10.
int GraphicStatusColour(int v) { return v == 0 ? 12 : (v == 2 ? 15 : 10); }


std::string FieldRatioText(const GraphicView& v, double AU) {
  // The orbit view measures its full height in AU, the sky views their half-height against 18
  // degrees. A half-height of 36 degrees gives f = 2, shown as 2.0 with a slash; 4.5 degrees gives
  // f = 0.25, shown as its inverse 4.0 with an x.
  const double f = v.orbitView ? 2 * v.viewHalfHeight / AU : v.viewHalfHeight / (18 * kPiD / 180);
  if (f > 1) return FormatMask(f <= 4 ? "###.#" : "#####", f) + "/";
  const double g = 1 / f;
  return FormatMask(f >= 0.25 ? "###.#" : "#####", g) + "x";
}

// ---------------------------------------------------------------- status line

void DrawStatusLine(GraphicContext& c) {
  Console& console = c.console;
  GraphicModel& m = c.model;
  const GraphicView& v = m.view;
  const SessionState& s = c.state;
  const int row = v.gfxRows + 1;
  // Without a row below the graphics area nothing is drawn, and m.dateText and m.timeText keep
  // their earlier values too.
  if (row > console.Height()) return;
  const double dt = reduce::DeltaTDays(s.epoch, c.deltaT);
  // Only horizontal coordinates shift the shown time by the zone of the site's longitude;
  // otherwise the zone offset is 0.
  const double zone = c.options.horizontal ? timescale::ZoneOffsetDays(s.siteLongitude) : 0;
  const timescale::CalendarParts cp = timescale::CalendarFromEpoch(s.epoch - dt + kCalendarShift, zone);
  m.dateText = cp.dateText;
  m.timeText = cp.timeText;
  const int day = cp.weekday;
  int col = 1;
  // Moves col on by the byte count, which equals the columns used because the degree sign is a
  // single CP437 byte; a multi-byte character would leave a gap.
  auto put = [&](const std::string& text, int fg) {
    console.PrintAt(row, col, text, fg, 4);
    col += static_cast<int>(text.size());
  };
  put(m.timeLabel, 15);
  put(":", 15);
  put(cp.dateText, 14);
  put("-", 15);
  put(cp.timeText, 14);
  put(" " + c.dayNames[static_cast<size_t>(std::clamp(day, 0, 6))], 11);
  put(" Step:", 15);
  const double step = s.stepScale * s.tabStep;
  const std::string unit = c.unitNames[static_cast<size_t>(std::clamp(s.timeUnit, 0, 4))];
  // Steps below one unit get five decimals, and only the first letter of the unit name is shown.
  put(FormatMask(std::fabs(step) < 1 ? "#.##### " : "####.## ", step) + unit.substr(0, 1), 14);
  put("  W:", 15);
  double field;
  std::string unitText;
  if (v.orbitView) {
    field = 2 * v.viewHalfHeight / static_cast<double>(s.AU);
    unitText = " AU";
  } else {
    field = 2 * v.viewHalfHeight * 180 / kPiD;
    unitText = std::string(1, kDegreeSign);
  }
  put(FormatMask(field <= 1 ? "##.#####" : "#####.##", field) + unitText, 14);
  if (v.showStars && !v.orbitView && m.levels.count > 0) {
    put(" *m", 15);
    // Star order counts from 1 and runs through count inclusive: with count 500 and firstStar 101,
    // 400 stars are drawn. The magnitude comes from the entry at first, in quarter steps: level 12
    // gives (8 + 12) / 4 = 5.0. If first lies beyond count, both figures stay 0.
    const int first = std::max(m.firstStar, 1);
    const int drawn = std::max(m.levels.count - first + 1, 0);
    double faint = 0;
    if (first <= m.levels.count)
      faint = (8.0 + m.levels.level[static_cast<size_t>(m.levels.sorted[first])]) / 4;
    put(FormatMask("##.#", faint) + ":", 14);
    put(FormatMask("#######", drawn), 14);
  }
  // DrawGraphicMenu writes the name of the centre on this same row, but only while topocentric is
  // off, so the two texts do not overwrite each other.
  if (Topocentric(c) && console.Height() > 3) {
    const int r = console.Height() - 3;
    const int lc = v.gfxColumns + 2;
    const double lat = s.siteLatitude * 180 / kPiD, lon = s.siteLongitude * 180 / kPiD;
    console.PrintAt(r, lc, "Loc: ", 15, 1);
    console.PrintAt(r, lc + 5,
                    FormatMask("##.##", std::fabs(lat)) + std::string(1, kDegreeSign) +
                        (lat >= 0 ? "N " : "S ") + FormatMask("###.##", std::fabs(lon)) +
                        std::string(1, kDegreeSign) + (lon >= 0 ? "E" : "W"),
                    14, 1);
  }
}

// ---------------------------------------------------------------- menu

namespace {

// One line of the menu: key is stored in rowKeys for mouse clicks, while text already holds the
// formatted status.
struct MenuRow {
  char key;
  std::string text;
  int colour;
};

// Collects the rows that fit the current view, then adds the general commands while there is room.
// tooFew tells DrawGraphicMenu that some of these were dropped.
std::vector<MenuRow> MenuRows(const GraphicContext& c, bool& tooFew) {
  const GraphicView& v = c.model.view;
  const reduce::EphemerisOptions& o = c.options;
  const SessionState& s = c.state;
  const bool sky = SkyView(c);
  const bool stars = sky && v.showStars;
  std::vector<MenuRow> rows;
  auto sw = [&](char key, const std::string& text, int value) {
    rows.push_back({key, text + SwitchStatus(value), GraphicStatusColour(value)});
  };
  if (!stars) sw('W', " W   Gr. Window  ", -1);
  if (!stars) sw('O', " O   Orthog.View ", Sw(!sky));
  if (sky) sw('P', " P   Polar View  ", Sw(v.polarView));
  sw('B', " B   Back-Step   ", Sw(o.backStep));
  sw('C', " C   ContMotion  ", Sw(v.continuousMotion));
  rows.push_back({'.', " .   Trace       " + TraceStatus(v.traceMode),
                  GraphicStatusColour(v.traceMode == kTraceLine ? -1 : v.traceMode)});
  if (v.traceMode == kTraceLine) rows.push_back({'X', " X   Set Mark    ", 11});
  bool hidden = false;
  // Stops at the first body that is not shown, so one hidden body is enough to mark the row as on.
  for (int j = 0; j <= c.bodies.bodyCount && !hidden; ++j) hidden = !o.Shown(j);
  sw('/', " /   Hide Planet ", Sw(hidden));
  {
    const int e = Sw(o.ecliptic);
    // While the mean plane is on, the row takes the colour of an off switch although its text
    // still gives the ecliptic setting.
    rows.push_back({'E', " E   Ecliptic    " + SwitchStatus(e),
                    v.meanPlane ? GraphicStatusColour(0) : GraphicStatusColour(e)});
  }
  // Key M stands for the mean plane here and for proper motion in the star rows below; the orbit
  // and sky conditions exclude each other, so only one of them is listed.
  if (!sky) {
    sw('A', " A   Orbits      ", Sw(v.orbitLines));
    sw('M', " M   Mean Plane  ", Sw(v.meanPlane));
    sw('D', " D   Direc. View ", Sw(v.orientedView));
    sw('Y', " Y   Switch YZ   ", Sw(v.switchYZ));
  }
  if (sky) {
    sw('T', " T   Topocentric ", Sw(o.topocentric));
    sw('Z', " Z   Horizontal  ", Sw(o.horizontal));
    // South-up does not turn the horizontal view: its row gives way there
    // to the ground's.
    if (v.horizontalView) sw('H', " H   Below Hor.  ", Sw(v.showBelowHorizon));
    else sw('(', " (   South Up    ", Sw(v.southUp));
    // limitCode counts fortieths of a magnitude: 240 is shown as 6.0.
    sw('*', " *   Stars m" + FormatMask("##.#", c.stars.limitCode / 40.0) + " ",
       Sw(v.showStars));
    sw(':', " :   Clock Lock  ", Sw(v.clockLock));
    // The three constellation layers on one row (keys 1 2 3), each letter
    // shown while its layer is on: Lines, Names, Boundaries.
    const bool any = v.constellationLines || v.constellationNames || v.constellationBounds;
    rows.push_back({'1', std::string(" 123 Constell.   ") + (v.constellationLines ? 'L' : '-') +
                             (v.constellationNames ? 'N' : '-') +
                             (v.constellationBounds ? 'B' : '-') + ' ',
                    GraphicStatusColour(any ? -1 : 0)});
    sw('4', " 4   Milky Way   ", Sw(v.milkyWay));
  }
  if (stars) {
    sw('M', " M   Proper Mot. ", Sw(!v.properMotionOff));
    sw('&', " &   Star Colors ", Sw(v.starColoursOn));
    sw('$', " $   Star Names  ", Sw(v.starNames));
    sw('"', "\"   Star Desig. ", Sw(v.starDesignations));
    sw('@', " @   Nebulae     ", Sw(v.nebulaeOn));
    if (v.nebulaeOn) sw('%', " %   Nebul.Names ", Sw(v.nebulaNames));
  }
  rows.push_back({'#', " #   Grid        " + GridStatus(v.gridMode),
                  GraphicStatusColour(v.gridMode == kGridHor ? -1 : v.gridMode)});
  if (v.gridMode != kGridOff) sw('L', " L   Grid Labels ", Sw(v.gridLabels));
  sw('F', " F   Full Screen ", Sw(v.fullScreen));
  // Following a body shows as automatic and takes precedence over a view turned by hand, which
  // shows as manual.
  sw('R', sky ? " R   Rot. Frame  " : " R   Shift Frame ",
     v.followBody ? 1 : (v.viewRotated ? 2 : 0));
  sw('!', " !   BW Map      ", Sw(v.blackAndWhite));
  sw('N', " N   Plan. Names ", Sw(v.planetNames));
  rows.push_back({'0', " 0   Plan. Size  " + SizeStatus(v.planetSize),
                  GraphicStatusColour(v.planetSize)});
  if (sky) rows.push_back({'G', " G   Geogr. Loc. ", 11});
  if (stars) {
    // A single signed number feeds both rows: brightness 3 shows 3 here and 0 under less bright,
    // -2 shows 0 and 2. The zoom rows split zoomLevel the same way.
    rows.push_back({'>', " >   More bright " + FormatMask("### ", std::max(v.brightness, 0)), 11});
    rows.push_back({'<', " <   Less bright " + FormatMask("### ", std::max(-v.brightness, 0)), 11});
  }
  // The rows that need room: only while the current row is above rows - 2.
  std::vector<MenuRow> tail = {
      {'+', " +   Zoom in     " + FormatMask("### ", std::max(v.zoomLevel, 0)), 11},
      {'-', " -   Zoom out    " + FormatMask("### ", std::max(-v.zoomLevel, 0)), 11},
      {'V', " V   VisField " + FieldRatioText(v, static_cast<double>(s.AU)) + " ", 11},
      {'U', " U   Time Unit   " + c.unitNames[static_cast<size_t>(std::clamp(s.timeUnit, 0, 4))],
       11},
      {'S', " S   Step Scal. " + FormatMask(s.stepScale < 1 ? ".### " : "#### ", s.stepScale), 11},
      {'J', " J   Jumpto date ", 11},
      {'K', " K   ClearScreen ", 11},
      {'=', " =   Search Obj  ", 11},
      {'I', " I   Save Image  " + FormatMask(" ## ", v.imageCounter), 11},
      {'\x1b', "Esc  Text Output ", 15},
  };
  tooFew = false;
  const int limit = c.console.Height() - 2;
  for (const MenuRow& r : tail) {
    // The menu starts on console row 2, so size + 2 is the row the next entry would take. With 25
    // console rows the limit is 23 and the last entry lands on row 22. Entries drop from the end,
    // Esc first, which is why the prompt for too few rows names that key.
    if (static_cast<int>(rows.size()) + 2 >= limit) {
      tooFew = true;
      break;
    }
    rows.push_back(r);
  }
  return rows;
}

}  // namespace

void DrawGraphicMenu(GraphicContext& c, std::string& rowKeys) {
  Console& console = c.console;
  const GraphicView& v = c.model.view;
  const int col = GraphicMenuColumn(v);
  const int height = console.Height();
  // Rows without an option keep '\0'. Console rows count from 1 and the string from 0, hence row -
  // 1 below.
  rowKeys.assign(static_cast<size_t>(std::max(height, 0)), '\0');
  bool tooFew = false;
  const std::vector<MenuRow> rows = MenuRows(c, tooFew);
  console.PrintAt(1, col, FitWidth("Key   Action   Status", 22), 15, 1);
  int row = 2;
  for (const MenuRow& r : rows) {
    console.PrintAt(row, col, FitWidth(r.text, 22), r.colour, 1);
    rowKeys[static_cast<size_t>(row - 1)] = r.key;
    ++row;
  }
  // The blanks wipe what a longer menu left; they stop above height - 4,
  // the row where a session without a display says how to save the picture.
  const int blanks = v.showStars && SkyView(c) ? 4 : 6;
  for (int k = 0; k < blanks && row < height - 4; ++k, ++row)
    console.PrintAt(row, col, std::string(21, ' '), 14, 1);
  // The prompt under the graphics area.
  const std::string prompt = tooFew
      ? " Too few rows for containing full menu! Press 'Esc' and reduce font heigth "
      : "Press a Key to select Option, Spacebar for Next Step";
  // Centres the prompt under the picture: 52 characters in 100 columns start at column 25. A
  // prompt wider than the picture starts at column 1.
  const int start = std::max(1, (v.gfxColumns - static_cast<int>(prompt.size())) / 2 + 1);
  if (tooFew) console.PrintAt(height, start, prompt, 14, 1);
  else console.PrintAt(height, start, prompt, 12, 0);
  // The corrections.
  const reduce::EphemerisOptions& o = c.options;
  const std::string labels = " Prec. Nut. Aber. LTime ";
  console.PrintAt(height - 1, col - 1, labels, 15, 4);
  // Precession off shows the fixed 2000 equinox; with it on, a reference year of 0 means the
  // equinox of date.
  std::string corr = !o.precession ? " 2000  "
                     : o.refEquinoxYear == 0 ? " Date  "
                                             : FormatMask("###### ", o.refEquinoxYear);
  // The padding must come before the statuses are put in, since replace throws when its position
  // lies past the end of the string. The seven characters of the equinox text end just before the
  // Nut. label at offset 7.
  corr = FitWidth(corr, labels.size());
  // Each status under the first letter of its label.
  const std::pair<const char*, int> statuses[] = {
      {"Nut.", Sw(o.nutation)}, {"Aber.", Sw(o.aberration)}, {"LTime", Sw(o.lightTime)}};
  for (const auto& [label, value] : statuses) {
    const size_t at = labels.find(label);
    const std::string status = SwitchStatus(value);
    corr.replace(at, status.size(), status);
  }
  console.PrintAt(height, col - 1, corr.substr(0, labels.size()), 14, 1);
  if (!v.fullScreen && !Topocentric(c) && height > 3) {
    const int centre = CentreBody(c);
    std::string text;
    // For the Earth the 20 blanks wipe an earlier centre text, whose visible part ends at its 19th
    // character.
    if (o.planetocentric && centre != 0 && centre != c.bodies.earthIndex &&
        centre < static_cast<int>(c.bodies.name.size()))
      text = "  " + FitWidth(c.bodies.name[static_cast<size_t>(centre)], 5) + "Centric View   ";
    else if (centre == c.bodies.earthIndex)
      text = std::string(20, ' ');
    else
      text = "  HelioCentric View   ";
    console.PrintAt(height - 3, col, text, 14, 1);
  }
}

// ---------------------------------------------------------------- the command

bool ClockLockDue(double epoch, double deltaTDays, double timeZoneHours, double outputStep,
                  double now) {
  // D is the output step in seconds plus a margin of 2, and T the displayed time as seconds of the
  // day. The last condition covers midnight: with a one-minute step D is 62, and for T = 30 a
  // clock at 86390 is still on the day before, so it waits although now > T. After midnight, at
  // 31, it is due.
  const double D = 86400 * outputStep + 2;
  double x = epoch - deltaTDays + kCalendarShift + timeZoneHours / 24;
  // Subtracting the floor leaves a fraction in [0, 1) for epochs before the origin as well.
  x -= std::floor(x);
  const double T = 86400 * x;
  return now > T && !(now > 86400 - D && D > T);
}

namespace {

double LocalSecondsOfDay(Console& console) {
  // ClockLockDue compares this with a time shifted by the session's timeZoneHours, so the two
  // match only when that zone is the computer's own.
  const double now = console.system().WallClockSeconds() + platform::UtcOffsetHoursNow() * 3600;
  double t = std::fmod(now, 86400);
  if (t < 0) t += 86400;
  return t;
}

bool ClockLockFires(GraphicContext& c) {
  const SessionState& s = c.state;
  return ClockLockDue(s.epoch, reduce::DeltaTDays(s.epoch, c.deltaT), s.timeZoneHours,
                      s.outputStep, LocalSecondsOfDay(c.console));
}

// Continuous motion and clock lock poll every 10 ms. False when the pass ends
// without input: continuous motion shows its frame and goes on at once, the
// clock lock goes on once the computer's clock reaches the displayed time.
bool PollForEvent(GraphicContext& c, InputEvent& e) {
  GraphicModel& m = c.model;
  const GraphicView& v = m.view;
  Console& console = c.console;
  for (;;) {
    // Input is looked at first, so a waiting key or click is handled before another frame is
    // started.
    if (console.PollEvent(e)) return true;
    // A finished script can deliver no more events, and without this exit continuous motion would
    // go on producing frames without end.
    if (console.Scripted() && console.ScriptFinished()) throw platform::ScriptExhausted{};
    // Continuous motion returns before the clock is consulted, so with both switches on it sets
    // the pace.
    if (v.continuousMotion) {
      const double now = console.system().MonotonicSeconds();
      // A negative lastRefresh means nothing has been shown yet. Frames that come faster than
      // RefreshDue allows are computed but not brought to the screen.
      if (m.lastRefresh < 0 || RefreshDue(v, now - m.lastRefresh)) {
        console.Refresh();
        m.lastRefresh = now;
      }
      console.DumpFrame();  // with --dump: one picture per frame
      return false;
    }
    if (ClockLockFires(c)) return false;
    console.Sleep(10);
  }
}

// A key (upper-cased), a click in the graphics window, or a click on the
// console beside it.
GraphicResult ApplyEvent(GraphicContext& c, const InputEvent& e, const std::string& rowKeys) {
  if (e.kind == InputEvent::Kind::Key) {
    std::string key = e.key;
    // Only single characters are folded to upper case; longer key names pass unchanged. The cast
    // matters because toupper is undefined for negative char values.
    if (key.size() == 1) key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    return ApplyGraphicKey(c, key);
  }
  const bool right = e.kind == InputEvent::Kind::RightClick;
  if (e.graphics) return ApplyGraphicClick(c, e.px, e.py, right);
  std::string key;
  // A right click on the console does nothing. Like a click that yields no key, it falls through
  // to the default result, which redraws the same epoch.
  if (!right && ConsoleClick(c, e, rowKeys, key) && !key.empty()) return ApplyGraphicKey(c, key);
  return {};
}

}  // namespace

bool RefreshDue(const GraphicView& v, double sinceLast) {
  if (sinceLast > kRefreshInterval) return true;
  // A horizontal view with a grid or stars is refreshed on every frame, whatever the time since
  // the last one.
  return v.horizontalView && (v.gridMode != kGridOff || v.showStars);
}

GraphicResult GraphicToggles(GraphicContext& c) {
  GraphicModel& m = c.model;
  GraphicView& v = m.view;
  Console& console = c.console;
  m.markRequest = false;
  std::string rowKeys;
  // Full screen, or a pending recentring, leaves the menu undrawn; rowKeys still gets one empty
  // entry per row so that ApplyEvent can use it. The pending flag is cleared afterwards and so
  // skips the menu for one pass only.
  if (!v.fullScreen && !m.recentrePending) DrawGraphicMenu(c, rowKeys);
  else rowKeys.assign(static_cast<size_t>(console.Height()), '\0');
  m.recentrePending = false;
  console.MouseOn(true);
  console.ShowCursor(false);
  try {
    InputEvent e;
    if (!(v.continuousMotion || v.clockLock)) {
      e = console.WaitEvent();
    } else if (!PollForEvent(c, e)) {
      // Records that the pass ended by itself; the flag is reset below as soon as an event
      // arrives, before the command is applied.
      m.lastReturnedWithoutKey = true;
      GraphicResult r;
      r.command = GraphicCommand::Advance;
      r.advance = true;
      return r;
    }
    m.lastReturnedWithoutKey = false;
    return ApplyEvent(c, e, rowKeys);
  } catch (const RunError& err) {
    // A run error in a command is reported on the console and answered with a plain redraw, so the
    // session goes on. Settings changed before the error are not rolled back.
    console.PrintAt(console.Height() - 1, 1,
                    FaultText(err.number(), "GraphicToggles") + "  " + PlainReason(err), 12, 1);
    return {};
  }
}

}  // namespace travo::graphics
