#include "graphics/graphic_controls.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/errors.h"
#include "core/format_mask.h"
#include "platform/system.h"
#include "reduce/body_dialogs.h"
#include "reduce/ephemeris_screen.h"
#include "reduce/ephemeris_tables.h"
#include "reduce/sexagesimal.h"
#include "timescale/calendar.h"

namespace travo::graphics {

using platform::Console;
using platform::InputEvent;

namespace {

constexpr char kDeg = static_cast<char>(248);  // CP437 degree sign
constexpr double kSqrt2 = 1.41421356237309505;
constexpr Flag Toggle(Flag f) { return f != kOff ? kOff : kOn; }
int Sw(bool b) { return b ? -1 : 0; }

std::string Pad(std::string s, size_t n) {
  if (s.size() < n) s.append(n - s.size(), ' ');
  return s.substr(0, n);
}

std::string TrimUpper(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  std::string t = s.substr(a, s.find_last_not_of(' ') - a + 1);
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}

std::array<double, 3> Unit(double x, double y, double z) {
  const double l = std::sqrt(x * x + y * y + z * z);
  if (l <= 0) return {1, 0, 0};
  return {x / l, y / l, z / l};
}

bool SkyView(const GraphicContext& c) { return c.options.orthogonal == kOff; }
bool Topocentric(const GraphicContext& c) { return c.options.topocentric != kOff; }

void ClearWindow(GraphicContext& c) {
  GraphicModel& m = c.model;
  if (m.window) m.window->canvas().Clear(m.view.blackAndWhite ? kWhite : kWindowBackground);
  m.view.traceJoin = false;
}

// J and the clock lock: the jump request of the text screen (searches and a
// back-step cleared), and the window cleared for the jump.
void RequestGraphicJump(GraphicContext& c, GraphicResult& r) {
  reduce::EphemerisResult er;
  reduce::RequestJump(er, c.state, c.options);
  r.command = GraphicCommand::Jump;
  r.advance = true;
  r.jumpRequest = true;
  r.reverseDirection = er.reverseDirection;
  ClearWindow(c);
}

void RestartTraces(GraphicContext& c) { c.model.view.traceJoin = false; }

// The centre body of the output, as the reduction takes it.
int CentreBody(const GraphicContext& c) {
  return reduce::CentreBody(c.state, c.bodies, c.options);
}

void CentreOnEarth(GraphicContext& c) {
  c.options.geocentric = kOn;
  c.options.planetocentric = kOff;
  c.state.centreIndex = c.state.earthIndex;
}

void DeltaTAutomaticOn(GraphicContext& c) {
  if (c.deltaT.mode == 0) {
    c.deltaT.mode = 1;
    c.options.deltaTAutomatic = kOn;
  }
}

}  // namespace

// ---------------------------------------------------------------- window

int GraphicMenuColumn(const GraphicView& view) { return view.gfxColumns + 2; }

void PictureSize(const GraphicView& v, int desktopW, int desktopH, int& W, int& H) {
  const bool plain = !v.orbitView && !v.polarView && !v.horizontalView;
  auto even = [](double x) { return std::max(2, 2 * static_cast<int>(std::lround(x / 2))); };
  if (desktopW <= 0 || desktopH <= 0) {
    W = kDefaultPictureWidth;
    H = kDefaultPictureHeight;
  } else if (v.fullScreen) {
    W = even(desktopW);
    H = even(desktopH);
    return;
  } else {
    H = even(0.8 * desktopH);
    W = even(std::min(1.6 * H, 0.95 * desktopW));
    H = std::min(H, even(W / 1.6));
  }
  if (plain && !v.fullScreen) H = even(W / 2.0);
}

int OpenGraphicsWindow(Console& console, GraphicModel& m) {
  GraphicView& v = m.view;
  m.window.reset();
  int largeCols = 160, largeRows = 50;
  console.LargestSize(largeCols, largeRows);
  const bool plain = !v.orbitView && !v.polarView && !v.horizontalView;
  int consoleCols, consoleRows;
  if (!v.fullScreen) {
    console.SetTitle("TRAVO11.00");
    const int r = std::max(std::min(largeRows - 2, 41), 12);
    consoleRows = r + 1;
    v.gfxRows = r - 1;
    if (plain) v.gfxRows = static_cast<int>(std::lround(v.gfxRows * 26.0 / 41));
    v.gfxColumns = static_cast<int>(std::lround((consoleRows - 2) * 88.0 / 41));
    v.gfxColumns = std::max(std::min(v.gfxColumns, largeCols - 24), 20);
    consoleCols = v.gfxColumns + 24;
  } else {
    console.SetTitle("TRAVO11.00:     Press F to exit Full Screen");
    v.gfxColumns = largeCols;
    v.gfxRows = largeRows - 1;  // the status line stays on the last row
    consoleCols = largeCols;
    consoleRows = largeRows;
  }
  console.SetColor(14, 1);
  console.Resize(consoleCols, consoleRows);
  console.Clear();
  m.consoleColumns = console.Width();
  m.consoleRows = console.Height();
  int desktopW = 0, desktopH = 0;
  if (!platform::Window::DesktopSize(console, desktopW, desktopH)) desktopW = desktopH = 0;
  int pictureW, pictureH;
  PictureSize(v, desktopW, desktopH, pictureW, pictureH);
  // A sky view that showed its whole sky keeps showing it in the new shape.
  const bool wholeSky = !v.orbitView && v.width > 0 && v.height > 0 &&
                        v.viewHalfHeight >= WholeSkyHalfHeight(v, v.width, v.height) * (1 - 1e-9);
  m.window = platform::Window::OpenGraphicsArea(console, 1, 1, v.gfxColumns, v.gfxRows, pictureW,
                                                pictureH);
  v.width = m.window->Width();
  v.height = m.window->Height();
  // One pixel scale in x and y: the half-width follows the picture's shape.
  if (!v.orbitView) {
    const double whole = WholeSkyHalfHeight(v, v.width, v.height);
    v.viewHalfHeight = wholeSky ? whole : std::min(v.viewHalfHeight, whole);
  }
  FitExtents(v);
  platform::Canvas& canvas = m.window->canvas();
  canvas.BackgroundColor(v.blackAndWhite ? kWhite : kWindowBackground);
  canvas.BrushColor(0);
  canvas.Clear();
  canvas.Font("Arial", PictureFontPixels(v.width, v.height));
  canvas.FontColor(v.blackAndWhite ? kBlack : kMagenta);
  v.traceJoin = false;
  return v.gfxColumns + 2;
}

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
int GraphicStatusColour(int v) { return v == 0 ? 12 : (v == 2 ? 15 : 10); }

std::string SavedPictureName(int counter) {
  return "TRAVO" + FormatMask("000", counter) + ".BMP";
}

std::string FieldRatioText(const GraphicView& v, double AU) {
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
  if (row > console.Height()) return;
  const double dt = c.deltaT.mode != 0 ? reduce::DeltaTDays(s.epoch, c.deltaT) : 0;
  const double zone = c.options.horizontal != kOff ? timescale::ZoneOffsetDays(s.siteLongitude) : 0;
  const timescale::CalendarParts cp = timescale::CalendarFromEpoch(s.epoch - dt + 0.5, zone);
  m.dateText = cp.dateText;
  m.timeText = cp.timeText;
  const int day = timescale::DayOfWeek(2451545.0 + s.epoch - dt + zone);
  int col = 1;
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
  put(FormatMask(std::fabs(step) < 1 ? "#.##### " : "####.## ", step) + unit.substr(0, 1), 14);
  put("  W:", 15);
  double field;
  std::string unitText;
  if (v.orbitView) {
    field = 2 * v.viewHalfHeight / static_cast<double>(s.AU);
    unitText = " AU";
  } else {
    field = 2 * v.viewHalfHeight * 180 / kPiD;
    unitText = std::string(1, kDeg);
  }
  put(FormatMask(field <= 1 ? "##.#####" : "#####.##", field) + unitText, 14);
  if (v.showStars && !v.orbitView && m.levels.count > 0) {
    put(" *m", 15);
    const int first = std::max(m.firstStar, 1);
    const int drawn = std::max(m.levels.count - first + 1, 0);
    double faint = 0;
    if (first <= m.levels.count)
      faint = (8.0 + m.levels.level[static_cast<size_t>(m.levels.sorted[first])]) / 4;
    put(FormatMask("##.#", faint) + ":", 14);
    put(FormatMask("#######", drawn), 14);
  }
  if (Topocentric(c) && console.Height() > 3) {
    const int r = console.Height() - 3;
    const int lc = v.gfxColumns + 2;
    const double lat = s.siteLatitude * 180 / kPiD, lon = s.siteLongitude * 180 / kPiD;
    console.PrintAt(r, lc, "Loc: ", 15, 1);
    console.PrintAt(r, lc + 5,
                    FormatMask("##.##", std::fabs(lat)) + std::string(1, kDeg) +
                        (lat >= 0 ? "N " : "S ") + FormatMask("###.##", std::fabs(lon)) +
                        std::string(1, kDeg) + (lon >= 0 ? "E" : "W"),
                    14, 1);
  }
}

// ---------------------------------------------------------------- menu

namespace {

struct MenuRow {
  char key;
  std::string text;
  int colour;
};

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
  sw('B', " B   Back-Step   ", o.backStep);
  sw('C', " C   ContMotion  ", Sw(v.continuousMotion));
  rows.push_back({'.', " .   Trace       " + TraceStatus(v.traceMode),
                  GraphicStatusColour(v.traceMode == kTraceLine ? -1 : v.traceMode)});
  if (v.traceMode == kTraceLine) rows.push_back({'X', " X   Set Mark    ", 11});
  bool hidden = false;
  for (int j = 0; j <= c.bodies.bodyCount && !hidden; ++j) hidden = !o.Shown(j);
  sw('/', " /   Hide Planet ", Sw(hidden));
  {
    const int e = o.ecliptic;
    rows.push_back({'E', " E   Ecliptic    " + SwitchStatus(e),
                    v.meanPlane ? GraphicStatusColour(0) : GraphicStatusColour(e)});
  }
  if (!sky) {
    sw('A', " A   Orbits      ", Sw(v.orbitLines));
    sw('M', " M   Mean Plane  ", Sw(v.meanPlane));
    sw('D', " D   Direc. View ", Sw(v.orientedView));
    sw('Y', " Y   Switch YZ   ", Sw(v.switchYZ));
  }
  if (sky) {
    sw('T', " T   Topocentric ", o.topocentric);
    sw('Z', " Z   Horizontal  ", o.horizontal);
    sw('(', " (   South Up    ", Sw(v.southUp));
    sw('*', " *   Stars m" + FormatMask("##.#", c.stars.limitCode / 40.0) + " ",
       Sw(v.showStars));
    sw(':', " :   Clock Lock  ", Sw(v.clockLock));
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
  sw('R', sky ? " R   Rot. Frame  " : " R   Shift Frame ",
     v.followBody ? 1 : (v.viewRotated ? 2 : 0));
  sw('!', " !   BW Map      ", Sw(v.blackAndWhite));
  sw('N', " N   Plan. Names ", Sw(v.planetNames));
  rows.push_back({'0', " 0   Plan. Size  " + SizeStatus(v.planetSize),
                  GraphicStatusColour(v.planetSize)});
  if (sky) rows.push_back({'G', " G   Geogr. Loc. ", 11});
  if (stars) {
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
  rowKeys.assign(static_cast<size_t>(std::max(height, 0)), '\0');
  bool tooFew = false;
  const std::vector<MenuRow> rows = MenuRows(c, tooFew);
  console.PrintAt(1, col, Pad("Key   Action   Status", 22), 15, 1);
  int row = 2;
  for (const MenuRow& r : rows) {
    console.PrintAt(row, col, Pad(r.text, 22), r.colour, 1);
    rowKeys[static_cast<size_t>(row - 1)] = r.key;
    ++row;
  }
  const int blanks = v.showStars && SkyView(c) ? 4 : 6;
  for (int k = 0; k < blanks && row < height - 3; ++k, ++row)
    console.PrintAt(row, col, std::string(21, ' '), 14, 1);
  // The prompt under the graphics area.
  const std::string prompt = tooFew
      ? " Too few rows for containing full menu! Press 'Esc' and reduce font heigth "
      : "Press a Key to select Option, Spacebar for Next Step";
  const int start = std::max(1, (v.gfxColumns - static_cast<int>(prompt.size())) / 2 + 1);
  if (tooFew) console.PrintAt(height, start, prompt, 14, 1);
  else console.PrintAt(height, start, prompt, 12, 0);
  // The corrections.
  const reduce::EphemerisOptions& o = c.options;
  const std::string labels = " Prec. Nut. Aber. LTime ";
  console.PrintAt(height - 1, col - 1, labels, 15, 4);
  std::string corr = o.precession == kOff ? " 2000  "
                     : o.refEquinoxYear == 0 ? " Date  "
                                             : FormatMask("###### ", o.refEquinoxYear);
  corr = Pad(corr, labels.size());
  // Each status under the first letter of its label.
  const std::pair<const char*, int> statuses[] = {
      {"Nut.", o.nutation}, {"Aber.", o.aberration}, {"LTime", o.lightTime}};
  for (const auto& [label, value] : statuses) {
    const size_t at = labels.find(label);
    const std::string status = SwitchStatus(value);
    corr.replace(at, status.size(), status);
  }
  console.PrintAt(height, col - 1, corr.substr(0, labels.size()), 14, 1);
  if (!v.fullScreen && !Topocentric(c) && height > 3) {
    const int centre = CentreBody(c);
    std::string text;
    if (o.planetocentric != kOff && centre != 0 && centre != c.bodies.earthIndex &&
        centre < static_cast<int>(c.bodies.name.size()))
      text = "  " + Pad(c.bodies.name[static_cast<size_t>(centre)], 5) + "Centric View   ";
    else if (centre == c.bodies.earthIndex)
      text = std::string(20, ' ');
    else
      text = "  HelioCentric View   ";
    console.PrintAt(height - 3, col, text, 14, 1);
  }
}

// ---------------------------------------------------------------- panels and dialogs

namespace {

std::string AngleUnit(const GraphicContext& c) {
  return c.options.decimalUnits != kOff ? std::string(1, kDeg)
                                        : std::string(1, kDeg) + "'\"";
}

std::string DecimalAngle(double deg) {
  deg = std::fmod(deg, 360);
  if (deg < 0) deg += 360;
  return FormatMask("  ####.######", deg);
}

// Three lines (or the last two for the horizontal panel) at the menu column.
void ShowPositionInfo(GraphicContext& c, const std::array<double, 3>& u, int row,
                      bool horizontalPanel, bool wait) {
  Console& console = c.console;
  const GraphicView& v = c.model.view;
  const int col = GraphicMenuColumn(v);
  const bool decimal = c.options.decimalUnits != kOff;
  const std::string unit = AngleUnit(c);
  int r = row;
  if (!horizontalPanel) {
    const std::array<double, 3>& w = v.viewCentre;
    const double cosd = std::clamp(u[0] * w[0] + u[1] * w[1] + u[2] * w[2], -1.0, 1.0);
    const double d = std::acos(cosd) * 180 / kPiD;
    std::string value = decimal ? FormatMask(d < 1 ? "##.######" : "####.####", d)
                                : reduce::FormatAngle(d * kPiD / 180, reduce::AngleForm::kLongitude, 100);
    console.PrintAt(r, col, Pad("Cdist(" + unit + ")=", 10), 12, 0);
    console.PrintAt(r, col + 10, Pad(value, 13), 14, 0);
    ++r;
  }
  double lon, lat;
  std::string lonLabel, latLabel;
  bool ra = false;
  if (horizontalPanel) {
    const std::array<double, 3> h = ToHorizontalFrame(v.zenithDirection, u);
    lon = -std::atan2(h[1], h[0]);
    lat = std::asin(std::clamp(h[2], -1.0, 1.0));
    lonLabel = "Az " + unit;
    latLabel = "Alt" + unit;
  } else {
    lon = std::atan2(u[1], u[0]);
    lat = std::asin(std::clamp(u[2], -1.0, 1.0));
    if (c.options.ecliptic != kOff) {
      lonLabel = "Lon" + unit;
      latLabel = "Lat" + unit;
    } else {
      ra = true;
      lonLabel = decimal ? "RA (" + unit + ")=" : "RA (hms)=";
      latLabel = "Dec" + unit;
    }
  }
  if (lon < 0) lon += 2 * kPiD;
  std::string lonText;
  if (decimal) lonText = DecimalAngle(lon * 180 / kPiD);
  else if (ra) lonText = " " + reduce::FormatRightAscension(lon, 1000);
  else lonText = reduce::FormatAngle(lon, reduce::AngleForm::kLongitude, 100);
  const std::string latText = decimal ? FormatMask("  ####.######", lat * 180 / kPiD)
                                      : reduce::FormatAngle(lat, reduce::AngleForm::kLatitude, 100);
  console.PrintAt(r, col, Pad(lonLabel, 9), 12, 0);
  console.PrintAt(r, col + 9, Pad(lonText, 14), 14, 0);
  ++r;
  console.PrintAt(r, col, Pad(latLabel, 9), 12, 0);
  console.PrintAt(r, col + 9, Pad(latText, 14), 14, 0);
  if (wait) console.WaitKey();
}

void ShowBodyInfo(GraphicContext& c, int j) {
  Console& console = c.console;
  GraphicModel& m = c.model;
  const GraphicView& v = m.view;
  const int col = GraphicMenuColumn(v);
  int row = std::max(1, console.Height() - 13);
  const std::string name = j < static_cast<int>(c.bodies.name.size()) ? c.bodies.name[j] : "";
  console.PrintAt(row, col, "Obj: ", 12, 0);
  console.PrintAt(row, col + 5, Pad(name, 9), 14, 0);
  if (v.orbitView) {
    console.WaitKey();
    return;
  }
  const int centre = m.centre;
  const reduce::DisplayState& d = c.display;
  const double bodyPos[3] = {d.x[j], d.y[j], d.z[j]};
  const double centrePos[3] = {d.x[centre], d.y[centre], d.z[centre]};
  const double sunPos[3] = {d.x[0], d.y[0], d.z[0]};
  const double h = j < static_cast<int>(c.bodies.magnitudeParameter.size())
                       ? c.bodies.magnitudeParameter[j] : 0;
  const reduce::MagnitudePhase mp = reduce::MagnitudeAndPhase(
      j, bodyPos, centrePos, sunPos, h, 0, false, static_cast<double>(c.state.AU),
      c.state.satelliteMode != kOff, c.observer.offset);
  console.PrintAt(row, col + 14, j == centre ? std::string(8, ' ') : " m=" + FormatMask("###.#", mp.magnitude), 14, 0);
  const double dist = m.bodies.distance[j];
  ++row;
  const bool gm = dist < 1;
  console.PrintAt(row, col, gm ? "Rho (Gm)=" : "Rho (AU)=", 12, 0);
  console.PrintAt(row, col + 9,
                  FormatMask("####.########", gm ? dist : dist / static_cast<double>(c.state.AU)),
                  14, 0);
  ++row;
  console.PrintAt(row, col, "Phase   =", 12, 0);
  console.PrintAt(row, col + 9, FormatMask("####.###", m.bodies.fraction[j]), 14, 0);
  ++row;
  console.PrintAt(row, col, "Elong(" + std::string(1, kDeg) + ")=", 12, 0);
  console.PrintAt(row, col + 9, FormatMask("####.####", mp.elongation), 14, 0);
  ++row;
  double diam = 2 * std::asin(std::min(1.0, c.bodies.radius[j] / std::max(dist, 1e-30))) *
                180 / kPiD * 3600;
  std::string unit = "\"";
  if (diam > 3600) diam /= 3600, unit = std::string(1, kDeg);
  else if (diam > 60) diam /= 60, unit = "'";
  console.PrintAt(row, col, "AppD.(" + unit + ")=", 12, 0);
  console.PrintAt(row, col + 9, FormatMask("####.###", diam), 14, 0);
  ++row;
  const std::array<double, 3> u{m.bodies.ux[j], m.bodies.uy[j], m.bodies.uz[j]};
  const bool horizontalToo = Topocentric(c) && c.options.ecliptic == kOff;
  ShowPositionInfo(c, u, row, false, !horizontalToo);
  if (horizontalToo) ShowPositionInfo(c, u, row + 3, true, true);
}

// Black on yellow input in the menu column.
std::string AskLine(GraphicContext& c, int row, int length) {
  Console& console = c.console;
  console.SetColor(0, 14);
  console.Locate(row, GraphicMenuColumn(c.model.view));
  console.ShowCursor(true);
  const std::string text = console.ReadLine(length);
  console.ShowCursor(false);
  return text;
}

void ClearRows(GraphicContext& c, int first, int count) {
  for (int r = first; r < first + count && r <= c.console.Height(); ++r)
    c.console.PrintAt(r, GraphicMenuColumn(c.model.view), std::string(22, ' '), 0, 14);
}

// "hh.mmm" or "dd.mm" as whole units with the fraction holding minutes.
double SplitMinutes(double value, double unitsPerHalfTurn, double minutesPerHalfTurn) {
  const double whole = std::trunc(value);
  const double frac = value - whole;
  return kPiD * (whole / unitsPerHalfTurn + frac * 100 / minutesPerHalfTurn);
}

bool AskCentreDirection(GraphicContext& c, int row, std::array<double, 3>& out) {
  ClearRows(c, row, 7);
  const bool ecl = c.options.ecliptic != kOff;
  Console& console = c.console;
  const int col = GraphicMenuColumn(c.model.view);
  console.PrintAt(row, col, ecl ? " Enter Long (" + std::string(1, kDeg) + ".'')"
                                : std::string(" Enter RA (hh.mmm) "), 0, 14);
  const std::string a = AskLine(c, row + 1, 10);
  console.PrintAt(row + 2, col, std::string(ecl ? " Enter Lat (" : " Enter Dec (") +
                                    std::string(1, kDeg) + ".'')", 0, 14);
  const std::string b = AskLine(c, row + 3, 10);
  if (TrimUpper(a).empty() && TrimUpper(b).empty()) return false;
  const double av = std::atof(a.c_str()), bv = std::atof(b.c_str());
  const double lon = ecl ? SplitMinutes(av, 180, 10800) : SplitMinutes(av, 12, 720);
  const double lat = SplitMinutes(bv, 180, 10800);
  out = {std::cos(lon) * std::cos(lat), std::sin(lon) * std::cos(lat), std::sin(lat)};
  c.model.directionLabel =
      (ecl ? FormatMask("###", lon * 180 / kPiD) + std::string(1, kDeg) + " "
           : FormatMask("##.#", lon * 12 / kPiD) + "h") +
      FormatMask("###", lat * 180 / kPiD) + std::string(1, kDeg);
  return true;
}

void AskField(GraphicContext& c) {
  GraphicView& v = c.model.view;
  Console& console = c.console;
  const int col = GraphicMenuColumn(v);
  ClearRows(c, 17, 6);
  const double AU = static_cast<double>(c.state.AU);
  console.PrintAt(17, col, v.orbitView ? "Enter Field (AU)" : "Enter Field (" + std::string(1, kDeg) + ")",
                  0, 14);
  const double def = v.orbitView ? 2 * v.baseHalfHeight / AU : 2 * v.baseHalfHeight * 180 / kPiD;
  console.PrintAt(18, col, "Default = " + FormatMask("00.0", def), 0, 14);
  // Keys typed ahead are dropped; an empty entry (0) gives the default.
  console.DiscardInput();
  const double value = std::atof(AskLine(c, 19, 12).c_str());
  double half;
  if (value == 0) half = v.baseHalfHeight;
  else half = v.orbitView ? value * 0.5 * AU : value * 0.5 * kPiD / 180;
  if (!(half > 0) || v.baseHalfHeight / half >= kZoomLimit) return;
  const double ratio = v.viewHalfWidth / v.viewHalfHeight;
  v.viewHalfHeight = half;
  v.viewHalfWidth = half * ratio;
  FitExtents(v);
  RecomputeZoom(v);
  RestartTraces(c);
}

void AskOrientedBody(GraphicContext& c) {
  GraphicView& v = c.model.view;
  Console& console = c.console;
  const int col = GraphicMenuColumn(v);
  ClearRows(c, 10, 5);
  const int last = c.bodies.bodyCount;
  console.PrintAt(10, col, "Enter Oriented Body", 0, 14);
  const std::string name = last < static_cast<int>(c.bodies.name.size()) ? c.bodies.name[last] : "";
  console.PrintAt(11, col, "0=Sun,...," + FormatMask("##", last) + "=" + name.substr(0, 5), 0, 14);
  const int n = std::atoi(AskLine(c, 12, 5).c_str());
  v.orientedBody = std::clamp(n, 0, last);
  if (v.orientedBody == c.model.centre) v.orientedView = false;
}

// The last drawn pixel within 3 pixels in x and y; -1 when none.
int PickBody(const GraphicContext& c, int px, int py) {
  const BodyPicture& b = c.model.bodies;
  int best = -1, bestD = 1 << 30;
  for (int j = 0; j <= b.last && j < static_cast<int>(b.lastPx.size()); ++j) {
    const int dx = std::abs(b.lastPx[j] - px), dy = std::abs(b.lastPy[j] - py);
    if (dx <= 3 && dy <= 3 && dx + dy < bestD) best = j, bestD = dx + dy;
  }
  return best;
}

// A drawn star within 1, 2, then 3 pixels; 0 when none.
int PickStar(const GraphicContext& c, int px, int py) {
  const GraphicModel& m = c.model;
  const StarPicture& sp = m.starPicture;
  for (int tol = 1; tol <= 3; ++tol) {
    for (int pos = m.levels.count; pos >= std::max(m.firstStar, 1); --pos) {
      const int i = m.levels.sorted[pos];
      if (i >= static_cast<int>(sp.px.size()) || sp.px[i] == -16) continue;
      if (std::abs(sp.px[i] - px) <= tol && std::abs(sp.py[i] - py) <= tol) return i;
    }
  }
  return 0;
}

void ShowStarPanel(GraphicContext& c, int star) {
  Console& console = c.console;
  const int col = GraphicMenuColumn(c.model.view);
  const std::vector<std::string> lines = catalog::StarInfoLines(c.stars, star);
  int row = std::max(1, console.Height() - 13);
  for (const std::string& line : lines) console.PrintAt(row++, col, Pad(line, 22), 11, 0);
  std::array<double, 3> u{c.model.starX[star], c.model.starY[star], c.model.starZ[star]};
  ShowPositionInfo(c, u, row, false, true);
}

void SetCentreBody(GraphicContext& c, int body) {
  reduce::EphemerisOptions& o = c.options;
  if (body == c.bodies.earthIndex) {
    o.planetocentric = kOff;
    o.geocentric = kOn;
    c.state.centreIndex = c.state.earthIndex;
  } else if (body == 0) {
    o.planetocentric = kOff;
    o.geocentric = kOff;
    o.topocentric = kOff;
    c.state.centreIndex = 0;
  } else {
    o.planetocentric = kOn;
    o.topocentric = kOff;
    o.geocentric = kOn;
    c.state.centreIndex = body;
    o.precession = kOff;
    o.nutation = kOff;
  }
  c.model.view.viewReset = true;
}

void HorizontalOff(GraphicContext& c) {
  if (c.options.horizontal != kOff) {
    c.options.horizontal = kOff;
    c.model.view.viewReset = true;
  }
}

void TopocentricOff(GraphicContext& c) {
  GraphicModel& m = c.model;
  c.options.topocentric = kOff;
  HorizontalOff(c);
  if (m.view.gridMode == kGridHor) m.view.gridMode = kGridOff;
  if (m.deltaTSetByView || c.options.deltaTAutomatic != kOff) {
    c.deltaT.mode = 0;
    c.options.deltaTAutomatic = kOff;
    m.deltaTSetByView = false;
  }
  if (m.savedCheckpointInterval > 0) {
    c.state.checkpointInterval = m.savedCheckpointInterval;
    m.savedCheckpointInterval = 0;
  }
}

void TopocentricOn(GraphicContext& c) {
  GraphicModel& m = c.model;
  c.options.topocentric = kOn;
  CentreOnEarth(c);
  if (c.deltaT.mode == 0) {
    DeltaTAutomaticOn(c);
    m.deltaTSetByView = true;
  }
  if (m.savedCheckpointInterval <= 0) m.savedCheckpointInterval = c.state.checkpointInterval;
  c.state.checkpointInterval = 3;
}

// Turns a direction about the x axis by the obliquity: +1 equator -> ecliptic.
std::array<double, 3> TurnByObliquity(const GraphicContext& c, const std::array<double, 3>& u,
                                      int sign) {
  const double ce = static_cast<double>(c.frame.cosEps), se = static_cast<double>(c.frame.sinEps);
  return {u[0], u[1] * ce + sign * u[2] * se, u[2] * ce - sign * u[1] * se};
}

bool ZoomIn(GraphicView& v) {
  if (v.baseHalfHeight / v.viewHalfHeight >= kZoomLimit) return false;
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

std::string ImagePath(const GraphicContext& c, const std::string& name) {
  return c.workDir.empty() ? name : c.workDir + "/" + name;
}

}  // namespace

// ---------------------------------------------------------------- object search

bool FindObject(const GraphicContext& c, const std::string& text, FoundObject& f) {
  const std::string t = TrimUpper(text);
  if (t.empty()) return false;
  const GraphicModel& m = c.model;
  // 1. A body whose name contains the text.
  for (int j = 0; j <= c.bodies.bodyCount && j < static_cast<int>(c.bodies.name.size()); ++j) {
    if (TrimUpper(c.bodies.name[j]).find(t) != std::string::npos) {
      f.body = j;
      if (j <= m.bodies.last)
        f.direction = {m.bodies.ux[j], m.bodies.uy[j], m.bodies.uz[j]};
      return true;
    }
  }
  // 2. A constellation label.
  if (t.size() == 3) {
    for (int k = 1; k < static_cast<int>(c.stars.constellations.size()); ++k) {
      if (TrimUpper(c.stars.constellations[k]) == t) {
        f.constellation = k;
        return true;
      }
    }
  }
  const int first = std::max(m.firstStar, 1);
  auto drawn = [&](auto match) {
    for (int pos = m.levels.count; pos >= first; --pos) {
      const int i = m.levels.sorted[pos];
      if (match(i)) return i;
    }
    return 0;
  };
  auto found = [&](int i) {
    f.star = i;
    f.direction = {m.starX[i], m.starY[i], m.starZ[i]};
    return true;
  };
  const bool numeric = std::all_of(t.begin(), t.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
  // 3. A catalogue number.
  if (numeric) {
    const long n = std::atol(t.c_str());
    if (n > 0) {
      const int i = drawn([&](int k) { return c.stars.catalogueNumber[k] == n; });
      if (i) return found(i);
    }
  }
  auto nameOf = [&](int k) {
    const int ni = catalog::NameIndexOf(c.stars.starCode[k]);
    return ni > 0 && ni < static_cast<int>(c.stars.names.size()) ? TrimUpper(c.stars.names[ni])
                                                                  : std::string();
  };
  auto desOf = [&](int k) {
    const int di = catalog::DesignationIndexOf(c.stars.starCode[k]);
    return di > 0 && di < static_cast<int>(c.stars.designations.size())
               ? c.stars.designations[di] : std::string();
  };
  // 4. Star names: equal, then containing.
  if (int i = drawn([&](int k) { return c.stars.catalogueNumber[k] >= 0 && nameOf(k) == t; })) return found(i);
  if (int i = drawn([&](int k) {
        const std::string n = nameOf(k);
        return c.stars.catalogueNumber[k] >= 0 && !n.empty() && n.find(t) != std::string::npos;
      }))
    return found(i);
  // 5. Nebulae: a designation equal to the text.
  if (m.view.nebulaeOn && !numeric) {
    if (int i = drawn([&](int k) { return c.stars.catalogueNumber[k] < 0 && (TrimUpper(desOf(k)) == t || nameOf(k) == t); }))
      return found(i);
  }
  // 6. A designation of the same constellation with the same number or
  // whose characters 7..11 hold the rest of the text.
  if (t.size() > 3) {
    const std::string con = t.substr(t.size() - 3);
    const std::string rest = TrimUpper(t.substr(0, t.size() - 3));
    const bool startsNumber = std::isdigit(static_cast<unsigned char>(t[0]));
    const int number = std::atoi(t.c_str());
    if (int i = drawn([&](int k) {
          const std::string d = desOf(k);
          if (d.size() < 3) return false;
          const std::string dt = TrimUpper(d);
          if (dt.size() < 3 || dt.substr(dt.size() - 3) != con) return false;
          if (startsNumber) return std::atoi(dt.c_str()) == number;
          const std::string mid = d.size() >= 11 ? TrimUpper(d.substr(6, 5)) : TrimUpper(d);
          return !rest.empty() && mid.find(rest) != std::string::npos;
        }))
      return found(i);
  }
  return false;
}

// ---------------------------------------------------------------- leaving

void LeaveGraphicView(GraphicContext& c) {
  GraphicModel& m = c.model;
  GraphicView& v = m.view;
  c.state.graphicsMode = kOff;
  m.window.reset();
  v.traceMode = kTraceOff;
  v.traceJoin = false;
  v.continuousMotion = false;
  if (v.fullScreen) {
    v.fullScreen = false;
    c.console.SetTitle("TRAVO11.00");
    if (!v.orbitView && !v.polarView && !v.horizontalView) {
      v.viewHalfHeight = std::min(v.viewHalfHeight / kSqrt2, kPiD / 2);
      FitExtents(v);
      RecomputeZoom(v);
    }
  }
  int cols = 99, rows = 26;
  c.console.LargestSize(cols, rows);
  c.console.SetColor(14, 1);
  c.console.Resize(99, std::max(reduce::EphemerisConsoleRows(c.bodies.bodyCount, std::max(rows, 26)), 26));
  c.console.Clear();
}

// ---------------------------------------------------------------- keys

GraphicResult ApplyGraphicKey(GraphicContext& c, const std::string& rawKey) {
  GraphicModel& m = c.model;
  GraphicView& v = m.view;
  SessionState& s = c.state;
  reduce::EphemerisOptions& o = c.options;
  GraphicResult r;
  const bool sky = SkyView(c);
  auto advance = [&] {
    r.command = GraphicCommand::Advance;
    r.advance = true;
    s.advanceFlag = kOn;
  };
  if (rawKey.size() == 2 && rawKey[0] == '\0') {
    // Arrow keys: move the view centre.
    const char k = rawKey[1];
    const double stepW = 0.02 * v.viewHalfWidth, stepH = 0.02 * v.viewHalfHeight;
    if (!sky) {
      switch (k) {
        case 'K': v.viewCentre[0] -= stepW; break;
        case 'M': v.viewCentre[0] += stepW; break;
        case 'H': v.viewCentre[1] += stepH; break;
        case 'P': v.viewCentre[1] -= stepH; break;
        case 'I': v.viewCentre[1] += 0.5 * v.viewHalfHeight; break;
        case 'Q': v.viewCentre[1] -= 0.5 * v.viewHalfHeight; break;
        case 'G': v.viewCentre[0] += 0.5 * v.viewHalfHeight; break;
        case 'O': v.viewCentre[0] -= 0.5 * v.viewHalfHeight; break;
        default: return r;
      }
    } else {
      PrepareArrowCentre(c);
      const double a = 0.02 * v.viewHalfHeight;
      switch (k) {
        case 'K': TurnCentre(c, a); break;
        case 'M': TurnCentre(c, -a); break;
        case 'H': TiltCentre(c, a); break;
        case 'P': TiltCentre(c, -a); break;
        case 'I': for (int n = 0; n < 50; ++n) TiltCentre(c, a); break;
        case 'Q': for (int n = 0; n < 50; ++n) TiltCentre(c, -a); break;
        case 'G': TurnCentre(c, 50 * a); break;
        case 'O': TurnCentre(c, -50 * a); break;
        default: return r;
      }
      if (v.horizontalView) v.viewCentre = FromHorizontalFrame(v.zenithDirection, v.savedHorizontalView);
    }
    v.viewRotated = true;
    v.followBody = false;
    ClearWindow(c);
    return r;
  }
  if (rawKey.empty()) return r;
  const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(rawKey[0])));
  switch (key) {
    case 'P':
      if (!sky) break;
      v.polarView = !v.polarView;
      if (!v.viewRotated && !v.followBody) v.viewCentre = DefaultViewCentre(v);
      if (v.polarView) {
        if (v.fullScreen) v.viewHalfHeight /= kSqrt2;
      }
      OpenGraphicsWindow(c.console, m);
      RecomputeZoom(v);
      break;
    case 'O':
      o.orthogonal = Toggle(o.orthogonal);
      o.showVelocity = kOff;
      SetOrbitView(v, o.orthogonal != kOff);
      if (v.orbitView) {
        HorizontalOff(c);
        v.horizontalView = false;
        v.gridLabels = false;
      }
      v.viewCentre = DefaultViewCentre(v);
      OpenGraphicsWindow(c.console, m);
      RecomputeZoom(v);
      break;
    case 'D':
      if (sky) break;
      v.orientedView = !v.orientedView;
      v.switchYZ = false;
      if (v.orientedView) AskOrientedBody(c);
      ClearWindow(c);
      break;
    case 'Y':
      if (!sky && !v.orientedView) v.switchYZ = !v.switchYZ, ClearWindow(c);
      break;
    case 'A':
      // Orbit view: the osculating orbits as lines, on or off.
      if (!sky) v.orbitLines = !v.orbitLines, ClearWindow(c);
      break;
    case 'B':
      if (v.clockLock) break;
      o.backStep = Toggle(o.backStep);
      advance();
      r.reverseDirection = true;
      ClearWindow(c);
      break;
    case 'C':
      v.continuousMotion = !v.continuousMotion;
      if (v.continuousMotion) advance(), v.highlightedConstellation = 0;
      break;
    case '.':
      v.traceMode = v.traceMode == kTraceOff ? kTraceDot
                    : v.traceMode == kTraceDot ? kTraceLine
                    : v.traceMode == kTraceLine ? kTraceLineMarks
                                                : kTraceOff;
      if (v.traceMode != kTraceDot) ClearWindow(c);
      break;
    case 'X':
      if (v.traceMode == kTraceLine) m.markRequest = true;
      break;
    case '/': {
      const int col = GraphicMenuColumn(v);
      reduce::HideShowBodies(c.console, c.bodies, o, 2, col, 0);
      ClearWindow(c);
      break;
    }
    case '*':
      if (!sky) break;
      v.showStars = !v.showStars;
      if (v.showStars) {
        advance();
        v.properMotionOff = false;
        RecomputeZoom(v);
      }
      break;
    case '@':
      if (sky && v.showStars) v.nebulaeOn = !v.nebulaeOn;
      break;
    case 'M':
      if (!sky) {
        v.meanPlane = !v.meanPlane;
        if (v.meanPlane) o.nutation = o.aberration = o.lightTime = kOff;
        ClearWindow(c);
      } else if (v.showStars) {
        v.properMotionOff = !v.properMotionOff;
      }
      break;
    case 'E': {
      o.ecliptic = Toggle(o.ecliptic);
      if (o.ecliptic != kOff) {
        HorizontalOff(c);
        v.horizontalView = false;
      }
      RestartTraces(c);
      if (sky && v.gridMode == kGridHor) v.gridMode = kGridOff;
      if ((v.viewRotated || v.followBody) && sky)
        v.viewCentre = TurnByObliquity(c, v.viewCentre, o.ecliptic != kOff ? 1 : -1);
      if (!v.viewRotated && !v.followBody) v.viewReset = true;
      RotateGridNet(m.net, o.ecliptic != kOff, v.gridMode, static_cast<double>(c.frame.cosEps),
                    static_cast<double>(c.frame.sinEps));
      ClearWindow(c);
      break;
    }
    case 'T':
      if (!sky) break;
      if (o.topocentric == kOff) {
        TopocentricOn(c);
      } else {
        TopocentricOff(c);
        v.horizontalView = false;
      }
      ClearWindow(c);
      break;
    case 'Z':
      if (!sky) break;
      o.horizontal = Toggle(o.horizontal);
      v.viewReset = true;
      if (o.horizontal != kOff) {
        CentreOnEarth(c);
        o.precession = kOn;
        if (o.topocentric == kOff) TopocentricOn(c);
        o.ecliptic = kOff;
        const bool recentre = v.viewRotated || v.followBody;
        v.followBody = false;
        v.horizontalView = true;
        if (recentre) {
          // Keep the direction at the window centre: the next pass takes it.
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
      RotateGridNet(m.net, o.ecliptic != kOff, v.gridMode, static_cast<double>(c.frame.cosEps),
                    static_cast<double>(c.frame.sinEps));
      OpenGraphicsWindow(c.console, m);
      RecomputeZoom(v);
      break;
    case '(':
      v.southUp = !v.southUp;
      ClearWindow(c);
      break;
    case '#':
      if (!sky) {
        v.gridMode = v.gridMode == kGridOff ? kGridEqu : kGridOff;
      } else {
        const bool horAllowed = o.topocentric != kOff && o.ecliptic == kOff;
        v.gridMode = v.gridMode == kGridOff ? kGridEqu
                     : v.gridMode == kGridEqu ? kGridEcl
                     : v.gridMode == kGridEcl ? (horAllowed ? kGridHor : kGridOff)
                                              : kGridOff;
      }
      ClearWindow(c);
      RotateGridNet(m.net, o.ecliptic != kOff, v.gridMode, static_cast<double>(c.frame.cosEps),
                    static_cast<double>(c.frame.sinEps));
      break;
    case 'L':
      if (v.gridMode != kGridOff) v.gridLabels = !v.gridLabels, ClearWindow(c);
      break;
    case '!':
      v.blackAndWhite = !v.blackAndWhite;
      if (m.window) m.window->canvas().BackgroundColor(v.blackAndWhite ? kWhite : kWindowBackground);
      ClearWindow(c);
      break;
    case '0':
      v.planetSize = v.planetSize == 0 ? 1 : (v.planetSize == 1 ? -1 : 0);
      ClearWindow(c);
      break;
    case 'N':
      v.planetNames = !v.planetNames;
      if (!v.planetNames) ClearWindow(c);
      break;
    case 'G':
      if (sky && !v.fullScreen) r.command = GraphicCommand::WorldMap;
      break;
    case '+':
      if (ZoomIn(v)) ClearWindow(c);
      break;
    case '-':
      ZoomOut(v);
      ClearWindow(c);
      break;
    case 'V':
      AskField(c);
      ClearWindow(c);
      break;
    case '&':
      v.starColoursOn = !v.starColoursOn;
      break;
    case '$':
      v.starNames = !v.starNames;
      break;
    case '"':
      v.starDesignations = !v.starDesignations;
      break;
    case '%':
      v.nebulaNames = !v.nebulaNames;
      break;
    case '>':
      if (sky && v.brightness <= 15) ++v.brightness, RecomputeZoom(v), ClearWindow(c);
      break;
    case '<':
      if (sky && v.brightness >= -24) {
        --v.brightness;
        RecomputeZoom(v);
        ClearWindow(c);
      }
      break;
    case 'U':
      if (!v.clockLock) s.timeUnit = s.timeUnit >= 4 || s.timeUnit < 0 ? 0 : s.timeUnit + 1;
      s.outputStep = reduce::OutputStep(s, c.unitsPerDay);
      break;
    case 'S':
      r.command = GraphicCommand::AskScaleFactor;
      break;
    case 'J':
      RequestGraphicJump(c, r);
      break;
    case ':':
      v.clockLock = !v.clockLock;
      if (v.clockLock) {
        s.timeUnit = 3;
        s.stepScale = 5;
        s.outputStep = reduce::OutputStep(s, c.unitsPerDay);
        RequestGraphicJump(c, r);
      }
      break;
    case 'K':
      ClearWindow(c);
      v.highlightedConstellation = 0;
      break;
    case 'R':
      if (v.viewRotated || v.followBody) {
        v.viewRotated = false;
        v.followBody = false;
        v.viewReset = true;
        ClearWindow(c);
      } else if (sky) {
        std::array<double, 3> u;
        if (AskCentreDirection(c, 10, u)) {
          v.viewCentre = u;
          v.viewRotated = true;
          HorizontalOff(c);
          v.horizontalView = false;
        }
        ClearWindow(c);
      }
      break;
    case '=': {
      Console& console = c.console;
      const int col = GraphicMenuColumn(v);
      console.PrintAt(12, col, " Enter Name, Des., #", 0, 14);
      console.PrintAt(13, col, " or X for position  ", 0, 14);
      const std::string text = TrimUpper(AskLine(c, 14, 20));
      if (text.empty()) break;
      FoundObject f;
      bool ok;
      if (text == "X") {
        std::array<double, 3> u;
        ok = AskCentreDirection(c, 10, u);
        if (ok) {
          f.direction = u;
          m.customDirection = u;
          if (!c.stars.x.empty()) {
            c.stars.x[0] = u[0], c.stars.y[0] = u[1], c.stars.z[0] = u[2];
          }
        }
      } else {
        ok = FindObject(c, text, f);
      }
      if (ok && f.constellation != 0) {
        v.highlightedConstellation = f.constellation;
        break;
      }
      // A hidden body that was searched for is shown again.
      if (ok && f.body >= 0 && f.body < static_cast<int>(o.bodyShown.size()))
        o.bodyShown[static_cast<size_t>(f.body)] = kOn;
      ClearRows(c, 12, 5);
      if (!ok) {
        console.PrintAt(12, col, Pad(text, 20), 0, 14);
        console.PrintAt(13, col, " was not found", 0, 14);
        console.PrintAt(14, col, " Press a key to cont", 0, 14);
        console.WaitKey();
        break;
      }
      const ProjectionFrame pf = MakeProjectionFrame(v);
      double px = 0, py = 0;
      if (f.body >= 0 && !sky) {
        PictureToPixel(pf, m.bodies.X[f.body], m.bodies.Y[f.body], px, py);
      } else {
        double X, Y;
        ProjectDirection(pf, f.direction[0], f.direction[1], f.direction[2], X, Y);
        PictureToPixel(pf, X, Y, px, py);
      }
      const bool inside = px >= 0 && py >= 0 && px < v.width && py < v.height;
      if (inside) console.SetPointer(static_cast<int>(px) + 1, static_cast<int>(py) + 1);
      console.PrintAt(12, col, Pad(text.substr(0, 9) + (inside ? " at cursor" : " out wind."), 20), 0, 14);
      console.PrintAt(13, col, " Press D to redirect", 0, 14);
      if (!Topocentric(c)) console.PrintAt(14, col, " Z for Zenithal Site", 0, 14);
      console.PrintAt(15, col, " Enter to continue  ", 0, 14);
      for (;;) {
        const std::string k = console.WaitKey();
        const char ch = k.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(k[0]))) : 0;
        if (ch == 'D') {
          if (f.body >= 0 && !sky) {
            SetCentreBody(c, f.body);
          } else {
            v.viewRotated = true;
            v.followBody = false;
            v.viewCentre = f.direction;
            if (v.horizontalView)
              v.savedHorizontalView = ToHorizontalFrame(v.zenithDirection, f.direction);
          }
          ClearWindow(c);
          break;
        }
        if (ch == 'Z' && !Topocentric(c) && sky) {
          // Move the site to where the object stands at the zenith.
          DeltaTAutomaticOn(c);
          const double ut = s.epoch - reduce::DeltaTDays(s.epoch, c.deltaT);
          double gst = static_cast<double>(reduce::SiderealTime(ut, 0));
          if (o.nutation != kOff) gst += static_cast<double>(c.frame.eqEquinoxes);
          double lon = std::atan2(f.direction[1], f.direction[0]) - gst;
          lon = std::fmod(lon, 2 * kPiD);
          if (lon < 0) lon += 2 * kPiD;
          if (lon > kPiD) lon -= 2 * kPiD;  // the site keeps east longitudes in (-pi, pi]
          s.siteLatitude = std::asin(std::clamp(f.direction[2], -1.0, 1.0));
          s.siteLongitude = lon;
          s.siteName = "Zenith of " + text.substr(0, 9);
          TopocentricOn(c);
          o.horizontal = kOff;
          return ApplyGraphicKey(c, "Z");
        }
        if (k == "\r" || k == "\x1b") break;
      }
      break;
    }
    case 'I':
      if (v.imageCounter >= 0 && v.imageCounter <= 998 && m.window) {
        const std::string name = SavedPictureName(v.imageCounter);
        const platform::Canvas& canvas = m.window->canvas();
        const bool ok = canvas.SaveBmp(ImagePath(c, name));
        canvas.SavePng(ImagePath(c, name.substr(0, name.size() - 4) + ".PNG"));
        if (ok) ++v.imageCounter;
        else c.console.PrintAt(c.console.Height() - 1, 1, "Could not write " + name, 12, 1);
      }
      break;
    case 'F':
      v.fullScreen = !v.fullScreen;
      if (!v.fullScreen && !v.orbitView && !v.polarView && !v.horizontalView) {
        v.viewHalfHeight = std::min(v.viewHalfHeight, kPiD / 2);
      }
      OpenGraphicsWindow(c.console, m);
      RecomputeZoom(v);
      break;
    case 'W':
    case '\x1b':
      LeaveGraphicView(c);
      r.command = GraphicCommand::Leave;
      break;
    case '_':
      if (c.colourCube && c.bodies.bodyCount >= 0) {
        m.colourCubeIndex = m.colourCubeIndex % 25 + 1;
        const int32_t colour = (*c.colourCube)[static_cast<size_t>(m.colourCubeIndex)];
        const int last = c.bodies.bodyCount;
        if (last < static_cast<int>(c.bodyColours.size())) c.bodyColours[last] = colour;
        if (m.centre < static_cast<int>(c.bodyColours.size())) c.bodyColours[m.centre] = colour;
      }
      break;
    case ' ':
    case '\r':
      advance();
      v.highlightedConstellation = 0;
      break;
    default:
      break;
  }
  return r;
}

// ---------------------------------------------------------------- mouse

GraphicResult ApplyGraphicClick(GraphicContext& c, int px, int py, bool right) {
  GraphicModel& m = c.model;
  GraphicView& v = m.view;
  GraphicResult r;
  if (px < 0 || py < 0 || px >= v.width || py >= v.height) return r;
  const bool sky = SkyView(c);
  const ProjectionFrame pf = MakeProjectionFrame(v);
  std::array<double, 3> u{0, 0, 0};
  if (sky) u = PixelToDirection(pf, px, py);
  if (right) {
    v.followBody = false;
    v.viewRotated = true;
    v.traceJoin = false;
    ClearWindow(c);
    const int body = PickBody(c, px, py);
    if (!sky) {
      if (body >= 0) {
        SetCentreBody(c, body);
        v.viewRotated = false;
        v.viewCentre = {0, 0, 0};
      } else {
        const std::array<double, 3> p = PixelToPosition(v, px, py);
        if (CentreBody(c) != 0) SetCentreBody(c, 0);
        v.viewCentre = {p[0], p[1], v.viewCentre[2]};
        if (v.switchYZ) v.viewCentre = {p[0], v.viewCentre[1], p[1]};
        v.viewReset = false;
      }
      return r;
    }
    if (body >= 0 && !v.horizontalView && body != m.centre) {
      v.followedBody = body;
      v.followBody = true;
      v.viewRotated = false;
      return r;
    }
    if (v.showStars && !v.continuousMotion) {
      const int star = PickStar(c, px, py);
      if (star) u = {m.starX[star], m.starY[star], m.starZ[star]};
    }
    v.viewCentre = u;
    if (v.horizontalView) v.savedHorizontalView = ToHorizontalFrame(v.zenithDirection, u);
    return r;
  }
  if (v.continuousMotion) return r;
  const int body = PickBody(c, px, py);
  if (body >= 0) {
    ShowBodyInfo(c, body);
    return r;
  }
  if (sky && v.showStars) {
    const int star = PickStar(c, px, py);
    if (star) {
      ShowStarPanel(c, star);
      return r;
    }
  }
  if (!sky) return r;
  const int row = std::max(1, c.console.Height() - 11);
  const bool horizontalToo = Topocentric(c) && c.options.ecliptic == kOff;
  ShowPositionInfo(c, u, row, false, !horizontalToo);
  if (horizontalToo) ShowPositionInfo(c, u, c.console.Height() - 9 + 1, true, true);
  return r;
}

// ---------------------------------------------------------------- the command

bool ClockLockDue(double epoch, double deltaTDays, double timeZoneHours, double outputStep,
                  double now) {
  const double D = 86400 * outputStep + 2;
  double x = epoch - deltaTDays + 0.5 + timeZoneHours / 24;
  x -= std::floor(x);
  const double T = 86400 * x;
  return now > T && !(now > 86400 - D && D > T);
}

namespace {

double LocalSecondsOfDay(Console& console) {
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

// Clicks on the console: menu rows, the next-step strip of the last row and
// the corrections under the menu. Returns true when a key was produced.
bool ConsoleClick(GraphicContext& c, const InputEvent& e, const std::string& rowKeys,
                  std::string& key) {
  const GraphicView& v = c.model.view;
  const int col = GraphicMenuColumn(v);
  const int height = c.console.Height();
  if (!v.fullScreen && e.col >= col && e.col < col + 23 && e.row >= 1 &&
      e.row <= static_cast<int>(rowKeys.size()) && rowKeys[static_cast<size_t>(e.row - 1)]) {
    key = std::string(1, rowKeys[static_cast<size_t>(e.row - 1)]);
    return true;
  }
  if (e.row == height && e.col >= 33 && e.col <= col - 4) {
    key = " ";
    return true;
  }
  if (e.row >= height - 1 && e.col >= col - 1) {
    reduce::EphemerisOptions& o = c.options;
    const int off = e.col - (col - 1);
    if (off >= 0 && off <= 3) {
      o.precession = Toggle(o.precession);
      if (o.precession == kOff) o.nutation = kOff;
    } else if (off >= 6 && off <= 9) {
      o.nutation = Toggle(o.nutation);
      if (o.nutation != kOff) o.precession = kOn, o.refEquinoxYear = 0, o.refEquinoxJD = 0;
    } else if (off >= 11 && off <= 14) {
      o.aberration = Toggle(o.aberration);
      if (o.aberration != kOff) o.lightTime = kOn;
    } else if (off >= 17 && off <= 21) {
      o.lightTime = Toggle(o.lightTime);
      if (o.lightTime == kOff) o.aberration = kOff;
    }
    ClearWindow(c);
    key = "";
    return true;
  }
  return false;
}

}  // namespace

bool RefreshDue(const GraphicView& v, double sinceLast) {
  if (sinceLast > kRefreshInterval) return true;
  return v.horizontalView && (v.gridMode != kGridOff || v.showStars);
}

GraphicResult GraphicToggles(GraphicContext& c) {
  GraphicModel& m = c.model;
  GraphicView& v = m.view;
  Console& console = c.console;
  m.markRequest = false;
  c.state.advanceFlag = v.continuousMotion ? kOn : kOff;
  std::string rowKeys;
  if (!v.fullScreen && !m.recentrePending) DrawGraphicMenu(c, rowKeys);
  else rowKeys.assign(static_cast<size_t>(console.Height()), '\0');
  m.recentrePending = false;
  console.MouseOn(true);
  console.ShowCursor(false);
  try {
    InputEvent e;
    const bool polling = v.continuousMotion || v.clockLock;
    if (polling) {
      for (;;) {
        if (console.PollEvent(e)) break;
        if (console.Scripted() && console.ScriptFinished()) throw platform::ScriptExhausted{};
        if (v.continuousMotion) {
          const double now = console.system().MonotonicSeconds();
          if (m.lastRefresh < 0 || RefreshDue(v, now - m.lastRefresh)) {
            console.Refresh();
            m.lastRefresh = now;
          }
          console.DumpFrame();  // with --dump: one picture per frame
          m.lastReturnedWithoutKey = true;
          GraphicResult r;
          r.command = GraphicCommand::Advance;
          r.advance = true;
          return r;
        }
        if (ClockLockFires(c)) {
          c.state.advanceFlag = kOn;
          m.lastReturnedWithoutKey = true;
          GraphicResult r;
          r.command = GraphicCommand::Advance;
          r.advance = true;
          return r;
        }
        console.Sleep(10);
      }
    } else {
      e = console.WaitEvent();
    }
    m.lastReturnedWithoutKey = false;
    if (e.kind == InputEvent::Kind::Key) {
      std::string key = e.key;
      if (key.size() == 1) key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
      return ApplyGraphicKey(c, key);
    }
    const bool right = e.kind == InputEvent::Kind::RightClick;
    if (e.graphics) return ApplyGraphicClick(c, e.px, e.py, right);
    std::string key;
    if (!right && ConsoleClick(c, e, rowKeys, key) && !key.empty()) return ApplyGraphicKey(c, key);
    return {};
  } catch (const RunError& err) {
    console.PrintAt(console.Height() - 1, 1,
                    "ERROR " + std::to_string(err.number()) + " is in GraphicToggles", 12, 1);
    return {};
  }
}

}  // namespace travo::graphics
