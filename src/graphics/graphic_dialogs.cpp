/*
 * Prints the text panels and reads the typed entries of the menu column, all through the shared
 * graphic context. The body and star panels start near the bottom of the console, print their own
 * rows and then hand a direction to ShowPositionInfo, which turns it into angles and can wait for
 * a key. The dialogs blank their rows, print a prompt, read text with AskLine and convert it to
 * radians, Gm or a body number. The field and body dialogs write the result into the view; the
 * centre dialog hands a unit vector back and leaves applying it to the caller.
 */
#include "graphics/graphic_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/format_mask.h"
#include "core/text.h"
#include "graphics/graphic_common.h"
#include "graphics/graphic_window.h"
#include "reduce/ephemeris_tables.h"
#include "reduce/sexagesimal.h"

namespace travo::graphics {

using platform::Console;

namespace {

std::string AngleUnit(const GraphicContext& c) {
  return c.options.decimalUnits ? std::string(1, kDegreeSign)
                                        : std::string(1, kDegreeSign) + "'\"";
}

std::string DecimalAngle(double deg) {
  deg = std::fmod(deg, 360);
  // fmod keeps the sign of its argument, so a negative angle needs one more turn: -30 becomes 330.
  if (deg < 0) deg += 360;
  return FormatMask("  ####.######", deg);
}

// "hh.mmm" or "dd.mm" as whole units with the fraction holding minutes.
double SplitMinutes(double value, double unitsPerHalfTurn, double minutesPerHalfTurn) {
  // Truncation towards zero gives the whole part and the fraction the same sign, so negative
  // entries work too: -5.24 degrees is pi * (-5/180 - 24/10800), or -5.4 degrees in radians.
  // Minutes of 60 or more carry over: 5.75 hours is 6.25 hours.
  const double whole = std::trunc(value);
  const double frac = value - whole;
  return kPiD * (whole / unitsPerHalfTurn + frac * 100 / minutesPerHalfTurn);
}

}  // namespace

// Three lines (or the last two for the horizontal panel) at the menu column.
void ShowPositionInfo(GraphicContext& c, const std::array<double, 3>& u, int row,
                      bool horizontalPanel, bool wait) {
  Console& console = c.console;
  const GraphicView& v = c.model.view;
  const int col = GraphicMenuColumn(v);
  const bool decimal = c.options.decimalUnits;
  const std::string unit = AngleUnit(c);
  int r = row;
  if (!horizontalPanel) {
    const std::array<double, 3>& w = v.viewCentre;
    // Rounding can push the dot product of two unit vectors just past 1, where acos would give
    // NaN.
    const double cosd = std::clamp(u[0] * w[0] + u[1] * w[1] + u[2] * w[2], -1.0, 1.0);
    const double d = std::acos(cosd) * 180 / kPiD;
    std::string value = decimal ? FormatMask(d < 1 ? "##.######" : "####.####", d)
                                : reduce::FormatAngle(d * kPiD / 180, reduce::AngleForm::kLongitude, 100);
    console.PrintAt(r, col, FitWidth("Cdist(" + unit + ")=", 10), 12, 0);
    console.PrintAt(r, col + 10, FitWidth(value, 13), 14, 0);
    ++r;
  }
  double lon, lat;
  std::string lonLabel, latLabel;
  bool ra = false;
  if (horizontalPanel) {
    const std::array<double, 3> h = ToHorizontalFrame(v.zenithDirection, u);
    // The horizontal frame has x to the south and y to the east, so the minus sign makes azimuth
    // grow westwards: due west is (0, -1, 0), atan2 gives -90 degrees and the azimuth is 90.
    lon = -std::atan2(h[1], h[0]);
    lat = std::asin(std::clamp(h[2], -1.0, 1.0));
    lonLabel = "Az " + unit;
    latLabel = "Alt" + unit;
  } else {
    lon = std::atan2(u[1], u[0]);
    lat = std::asin(std::clamp(u[2], -1.0, 1.0));
    if (c.options.ecliptic) {
      lonLabel = "Lon" + unit;
      latLabel = "Lat" + unit;
    } else {
      ra = true;
      lonLabel = decimal ? "RA (" + unit + ")=" : "RA (hms)=";
      latLabel = "Dec" + unit;
    }
  }
  // atan2 returns -pi to pi, while longitudes, right ascensions and azimuths are shown from 0 to a
  // full turn: -90 degrees becomes 270.
  if (lon < 0) lon += 2 * kPiD;
  std::string lonText;
  if (decimal) lonText = DecimalAngle(lon * 180 / kPiD);
  else if (ra) lonText = " " + reduce::FormatRightAscension(lon, 1000);
  else lonText = reduce::FormatAngle(lon, reduce::AngleForm::kLongitude, 100);
  const std::string latText = decimal ? FormatMask("  ####.######", lat * 180 / kPiD)
                                      : reduce::FormatAngle(lat, reduce::AngleForm::kLatitude, 100);
  console.PrintAt(r, col, FitWidth(lonLabel, 9), 12, 0);
  console.PrintAt(r, col + 9, FitWidth(lonText, 14), 14, 0);
  ++r;
  console.PrintAt(r, col, FitWidth(latLabel, 9), 12, 0);
  console.PrintAt(r, col + 9, FitWidth(latText, 14), 14, 0);
  if (wait) console.WaitKey();
}

void ShowBodyInfo(GraphicContext& c, int j) {
  Console& console = c.console;
  GraphicModel& m = c.model;
  const GraphicView& v = m.view;
  const int col = GraphicMenuColumn(v);
  // Up to ten rows follow: five printed here, three for the position and two for the horizontal
  // panel. On a 25-row console they fill rows 12 to 21.
  int row = std::max(1, console.Height() - 13);
  const std::string name = j < static_cast<int>(c.bodies.name.size()) ? c.bodies.name[j] : "";
  console.PrintAt(row, col, "Obj: ", 12, 0);
  console.PrintAt(row, col + 5, FitWidth(name, 9), 14, 0);
  // This path never reaches ShowPositionInfo, so it has to wait for the key itself.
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
  console.PrintAt(row, col + 14,
                  j == centre ? std::string(8, ' ') : " m=" + FormatMask("###.#", mp.magnitude), 14, 0);
  const double dist = m.bodies.distance[j];
  ++row;
  // Distances are kept in Gm, and AU is the number of Gm in one astronomical unit. Below 1 Gm the
  // raw value is shown, so that a nearby moon does not shrink to a tiny fraction of an AU.
  const bool gm = dist < 1;
  console.PrintAt(row, col, gm ? "Rho (Gm)=" : "Rho (AU)=", 12, 0);
  console.PrintAt(row, col + 9,
                  FitWidth(FormatMask("####.########", gm ? dist : dist / static_cast<double>(c.state.AU)), 14),
                  14, 0);
  ++row;
  console.PrintAt(row, col, "Phase   =", 12, 0);
  console.PrintAt(row, col + 9, FitWidth(FormatMask("####.###", m.bodies.fraction[j]), 14), 14, 0);
  ++row;
  console.PrintAt(row, col, "Elong(" + std::string(1, kDegreeSign) + ")=", 12, 0);
  console.PrintAt(row, col + 9, FitWidth(FormatMask("####.####", mp.elongation), 14), 14, 0);
  ++row;
  // The diameter starts in arc seconds. The upper bound on the distance ratio gives 180 degrees
  // when the viewpoint is inside the body, and the tiny floor avoids a division by zero.
  double diam = 2 * std::asin(std::min(1.0, c.bodies.radius[j] / std::max(dist, 1e-30))) *
                180 / kPiD * 3600;
  std::string unit = "\"";
  // The unit follows the size: 1900 arc seconds is shown as 31.667 minutes, and anything above
  // 3600 in degrees.
  if (diam > 3600) diam /= 3600, unit = std::string(1, kDegreeSign);
  else if (diam > 60) diam /= 60, unit = "'";
  console.PrintAt(row, col, "AppD.(" + unit + ")=", 12, 0);
  console.PrintAt(row, col + 9, FitWidth(FormatMask("####.###", diam), 14), 14, 0);
  ++row;
  const std::array<double, 3> u{m.bodies.ux[j], m.bodies.uy[j], m.bodies.uz[j]};
  const bool horizontalToo = Topocentric(c) && !c.options.ecliptic;
  // Only the last panel printed may wait, otherwise the horizontal one would stay hidden until a
  // key was pressed.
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

// Rows past the bottom of the console are skipped, so callers may ask for more than fit.
void ClearRows(GraphicContext& c, int first, int count) {
  for (int r = first; r < first + count && r <= c.console.Height(); ++r)
    c.console.PrintAt(r, GraphicMenuColumn(c.model.view), std::string(22, ' '), 0, 14);
}

bool AskCentreDirection(GraphicContext& c, int row, std::array<double, 3>& out) {
  ClearRows(c, row, 7);
  const bool ecl = c.options.ecliptic;
  Console& console = c.console;
  const int col = GraphicMenuColumn(c.model.view);
  console.PrintAt(row, col, ecl ? " Enter Long (" + std::string(1, kDegreeSign) + ".'')"
                                : std::string(" Enter RA (hh.mmm) "), 0, 14);
  const std::string a = AskLine(c, row + 1, 10);
  console.PrintAt(row + 2, col, std::string(ecl ? " Enter Lat (" : " Enter Dec (") +
                                    std::string(1, kDegreeSign) + ".'')", 0, 14);
  const std::string b = AskLine(c, row + 3, 10);
  // A single empty entry is accepted and counts as 0, since atof gives 0 for it. When both are
  // empty, neither out nor the label is changed.
  if (Upper(Trim(a)).empty() && Upper(Trim(b)).empty()) return false;
  const double av = std::atof(a.c_str()), bv = std::atof(b.c_str());
  const double lon = ecl ? SplitMinutes(av, 180, 10800) : SplitMinutes(av, 12, 720);
  const double lat = SplitMinutes(bv, 180, 10800);
  // The inverse of the atan2 and asin step in ShowPositionInfo.
  out = {std::cos(lon) * std::cos(lat), std::sin(lon) * std::cos(lat), std::sin(lat)};
  // The label is made from the converted angles, not the typed text, so RA 5.30 (5 h 30 m) reads
  // as 5.5h.
  c.model.directionLabel =
      (ecl ? FormatMask("###", lon * 180 / kPiD) + std::string(1, kDegreeSign) + " "
           : FormatMask("##.#", lon * 12 / kPiD) + "h") +
      FormatMask("###", lat * 180 / kPiD) + std::string(1, kDegreeSign);
  return true;
}

void AskField(GraphicContext& c) {
  GraphicView& v = c.model.view;
  Console& console = c.console;
  const int col = GraphicMenuColumn(v);
  ClearRows(c, 17, 6);
  const double AU = static_cast<double>(c.state.AU);
  console.PrintAt(17, col,
                  v.orbitView ? "Enter Field (AU)" : "Enter Field (" + std::string(1, kDegreeSign) + ")", 0,
                  14);
  const double def = v.orbitView ? 2 * v.baseHalfHeight / AU : 2 * v.baseHalfHeight * 180 / kPiD;
  console.PrintAt(18, col, "Default = " + FormatMask("##0.0", def), 0, 14);
  // Keys typed ahead are dropped; an empty entry (0) gives the default.
  console.DiscardInput();
  // The entry is the full height, while the view stores half of it, in Gm for the orbit view and
  // in radians for the sky: 10 degrees becomes 5 degrees, about 0.0873.
  const double value = std::atof(AskLine(c, 19, 12).c_str());
  double half;
  if (value == 0) half = v.baseHalfHeight;
  else half = v.orbitView ? value * 0.5 * AU : value * 0.5 * kPiD / 180;
  // Negative entries and NaN fail the first test. The view is untouched up to here, so a refused
  // entry leaves it as it was.
  if (!(half > 0) || PastZoomLimit(v, half)) return;
  // The ratio must be taken before the half-height is overwritten, or the picture's proportions
  // would be lost.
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
  // bodyCount serves as the highest body index, with the Sun at 0, and not as the size of the
  // list.
  const int last = c.bodies.bodyCount;
  console.PrintAt(10, col, "Enter Oriented Body", 0, 14);
  const std::string name = last < static_cast<int>(c.bodies.name.size()) ? c.bodies.name[last] : "";
  console.PrintAt(11, col, "0=Sun,...," + FormatMask("##", last) + "=" + name.substr(0, 5), 0, 14);
  const int n = std::atoi(AskLine(c, 12, 5).c_str());
  // Empty or non-numeric text gives 0, the Sun, and numbers out of range go to the nearest end:
  // with last = 9, 42 selects body 9.
  v.orientedBody = std::clamp(n, 0, last);
  // A body cannot be looked at along the line to itself, so choosing the centre ends the oriented
  // view. Other choices leave that switch as it is.
  if (v.orientedBody == c.model.centre) v.orientedView = false;
}

void ShowStarPanel(GraphicContext& c, int star) {
  Console& console = c.console;
  const int col = GraphicMenuColumn(c.model.view);
  const std::vector<std::string> lines = catalog::StarInfoLines(c.stars, star);
  int row = std::max(1, console.Height() - 13);
  // row moves on with each line, so the position lands directly below however many lines the
  // catalogue returns.
  for (const std::string& line : lines) console.PrintAt(row++, col, FitWidth(line, 22), 11, 0);
  std::array<double, 3> u{c.model.starX[star], c.model.starY[star], c.model.starZ[star]};
  ShowPositionInfo(c, u, row, false, true);
}

}  // namespace travo::graphics
