// The ephemeris tables. See ephemeris_tables.h.
#include "reduce/ephemeris_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/data_set_kinds.h"
#include "core/format_mask.h"
#include "core/math_helpers.h"
#include "core/text.h"
#include "frame/sidereal_time.h"
#include "core/time_origins.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "reduce/sexagesimal.h"
#include "timescale/calendar.h"

namespace travo::reduce {

// ------------------------------------------------------------------ Page

std::string Page::RowText(int row) const {
  // Runs are laid down in the order they were added, so a later run replaces the cells of an
  // earlier one, as it does on the console. Gaps are filled with blanks and trailing blanks are
  // cut.
  std::string line;
  for (const TextRun& r : runs) {
    if (r.row != row || r.col < 1) continue;
    // A UTF-8 run by the CP437 look-alikes its cells hold on the console.
    const std::string text = r.utf8 ? platform::Utf8ToCp437(r.text) : r.text;
    // Columns count from 1: a run of 4 characters at column 11 fills positions 10 to 13 and needs
    // a line of 14.
    const size_t end = static_cast<size_t>(r.col - 1) + text.size();
    if (line.size() < end) line.resize(end, ' ');
    line.replace(static_cast<size_t>(r.col - 1), text.size(), text);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

int Page::LastRow() const {
  // An empty page gives 0, which is no valid row.
  int last = 0;
  for (const TextRun& r : runs) last = std::max(last, r.row);
  return last;
}

// The order of the runs matters, because blank strips are added first and texts are painted over
// them.
void PaintPage(platform::Console& console, const Page& page) {
  for (const TextRun& r : page.runs) {
    if (r.utf8) console.PrintUtf8At(r.row, r.col, r.text, r.fg, r.bg);
    else console.PrintAt(r.row, r.col, r.text, r.fg, r.bg);
  }
}

std::vector<std::string> PageLines(const Page& page, int firstRow, int lastRow) {
  // Rows without runs still give an empty string, so entry k is always row firstRow + k.
  std::vector<std::string> lines;
  for (int row = firstRow; row <= lastRow; ++row) {
    // One character a cell, UTF-8 runs with their own characters.
    std::u32string cells;
    for (const TextRun& r : page.runs) {
      if (r.row != row || r.col < 1) continue;
      std::u32string text;
      if (r.utf8) {
        // DecodeUtf8 moves pos forward itself, which is why the loop has no step of its own.
        for (size_t pos = 0; pos < r.text.size();) text += platform::DecodeUtf8(r.text, pos);
      } else {
        for (char c : r.text) text += platform::Cp437ToUnicode(static_cast<uint8_t>(c));
      }
      // Lengths are counted in code points here and not in bytes, so a name with accented letters
      // does not push later columns to the right.
      const size_t end = static_cast<size_t>(r.col - 1) + text.size();
      if (cells.size() < end) cells.resize(end, U' ');
      cells.replace(static_cast<size_t>(r.col - 1), text.size(), text);
    }
    while (!cells.empty() && cells.back() == U' ') cells.pop_back();
    std::string line;
    for (char32_t ch : cells) platform::AppendUtf8(line, ch);
    lines.push_back(line);
  }
  return lines;
}

namespace {


std::string TwoDigits(int v) { return FormatMask("00", v); }

// Hours, minutes and seconds to 0.1 s of an angle in radians ("00:00:00.0").
std::string SiderealText(Real angle) {
  // Subtracting the floor brings negative angles and angles over a full turn into the range from 0
  // to 2 pi.
  Real a = angle - kTwoPi * floorl(angle / kTwoPi);
  // Rounding to whole tenths comes before the split, so a carry passes through all fields:
  // 23:59:59.97 rounds to 864000 tenths, which the next step wraps to 00:00:00.0 instead of
  // showing 60 seconds. An angle of pi gives 432000 tenths, or 12:00:00.0.
  long long tenths = llroundl(a * 12 / kPi * 36000);
  tenths %= 24LL * 36000;
  const int h = static_cast<int>(tenths / 36000);
  const int m = static_cast<int>((tenths / 600) % 60);
  const double s = static_cast<double>(tenths % 600) / 10;
  return TwoDigits(h) + ":" + TwoDigits(m) + ":" + FormatMask("00.0", s);
}

int NameBackground(int i, const BodySet& b) {
  // A body excluded as perturber is marked by a black background, ahead of the minor and major
  // colours. The index test is needed because the exclusion array has only kPerturberSlots entries
  // while body indices can go higher.
  if (i >= 0 && i < kPerturberSlots && b.perturberExcluded[i] != 0) return kBlack;
  return IsMinorBody(i, b) ? kGreen : kBlue;
}

void PaintRectangular(const TableContext& c, const BodyRow& r, int row, Page& page) {
  const EphemerisOptions& o = c.options;
  const int fg = r.shown ? kYellow : kBrown;
  const bool velocity = o.showVelocity;
  const char* mask = velocity ? r.velocityMask : r.positionMask;
  const double* val = velocity ? r.velocityValues : r.positionValues;
  std::string text;
  for (int j = 0; j < 4; ++j) text += FormatMask(mask, val[j]);
  page.Add(row, 11, text, fg, kBlue);
  // Taken from the real text length. With the 15-character masks of ComputeBodyRow, four values
  // fill 60 cells and the unit starts at column 71.
  const int endCol = 11 + static_cast<int>(text.size());
  // A geocentric row can be in other units than the heading says, Gm among AU or km/s among Gm/d,
  // so it carries its own. In decimal units the heading already fits, and blanks are written.
  if (r.geocentricRow)
    page.Add(row, endCol, o.decimalUnits ? std::string(velocity ? 4 : 3, ' ')
                                                 : (velocity ? "km/s" : " Gm"),
             kWhite, kBlue);
  else if (r.minorRow)
    page.Add(row, endCol, "   ", fg, kBlue);
}

void PaintAngular(const BodyRow& r, int row, Page& page) {
  const int fg = r.shown ? kYellow : kBrown;
  page.Add(row, 10, "  " + r.firstText, fg, kBlue);
  page.Add(row, 27, r.secondText, fg, kBlue);
  page.Add(row, 42, r.distanceText, fg, kBlue);
  // The distance masks differ in length, so the unit and the rates after it are placed from the
  // length of the text and not at fixed columns.
  int col = 42 + static_cast<int>(r.distanceText.size());
  page.Add(row, col, r.geocentricRow ? "Gm" : "  ", kWhite, kBlue);
  col += 2;
  const std::string rates =
      FormatMask("####.##", r.rateRa) + " " + FormatMask("####.##", r.rateDec);
  page.Add(row, col, rates, fg, kBlue);
  col += static_cast<int>(rates.size());
  // The heading promises arcseconds per hour; this mark shows that ComputeBodyRow changed this row
  // to degrees per hour.
  if (r.degreesPerHour) page.Add(row, col, std::string(1, kDegreeSign) + "/h", kWhite, kBlue);
}

void PaintHorizontal(const BodyRow& r, int row, Page& page) {
  const int fg = r.shown ? kYellow : kBrown;
  const std::string values = FormatMask("###.###  ", r.azimuth * 180 / M_PI) +
                             FormatMask("###.###  ", r.altitude * 180 / M_PI) +
                             FormatMask("####.## ", r.phase.elongation);
  page.Add(row, 10, "  " + values, fg, kBlue);
  const int col = 12 + static_cast<int>(values.size());
  if (r.phase.magnitude < 999)
    page.Add(row, col,
             FormatMask(" ##.## ", r.phase.fraction) + FormatMask("####.#  ", r.phase.magnitude) +
                 r.times.rise + "  " + r.times.transit + "  " + r.times.set,
             r.rowColour, kBlue);
  else
    page.Add(row, col, std::string(14, ' '), r.rowColour, kBlue);
}

std::string AngularHeader(const EphemerisOptions& o) {
  const std::string inch = "\"";
  const std::string deg(1, kDegreeSign);
  if (o.horizontal)
    return "   Azim  (" + deg + ")  alt     Elong.  Phase  Magn   Rise  Trans.  Set ";
  const bool decimal = o.decimalUnits;
  const std::string angle = decimal ? " ( " + deg + " ) " : "(" + deg + " ' " + inch + ")";
  const std::string ra = decimal ? " ( " + deg + " ) " : "(h m s)";
  // Gm appears only when decimal units and the Gm switch are both on, the same pair that
  // ComputeBodyRow tests for the distance text.
  const std::string dist = decimal && o.distanceInGm ? "(Gm)" : "(AU)";
  if (o.ecliptic)
    return "  long " + angle + "    lat " + angle + "    True D " + dist + "  Vlon (" + inch +
           "/h) Vlat ";
  return "   RA " + ra + "    Decl " + angle + "    True D " + dist + "   Vra (" + inch +
         "/h) Vdec ";
}

// Right ascension and declination (or longitude and latitude) of a vector.
void Spherical(const double p[3], double& lon, double& lat) {
  const double rho = std::hypot(p[0], p[1]);
  lon = static_cast<double>(TableAtan2(p[1], p[0]));
  // On the axis rho is 0 and the quotient cannot be formed, so the latitude is set to plus or
  // minus 90 degrees by the sign of z. A zero vector counts as plus 90.
  lat = rho > 0 ? std::atan(p[2] / rho) : (p[2] < 0 ? -M_PI / 2 : M_PI / 2);
}

}  // namespace

// ------------------------------------------------------------- body rows

std::vector<int> ListedBodies(const TableContext& c) {
  std::vector<int> list;
  const int centre = CentreBody(c.state, c.bodies, c.options);
  // Only bodies the last reduction produced (its copies hold 0..N+1).
  const int reduced = std::min(c.display.lastIndex, static_cast<int>(c.display.x.size()) - 1) - 1;
  // The smallest of three limits: bodies loaded, rows on the console and bodies in the last
  // reduction. Body 0 is included and the centre skipped, so with 35 rows and a listed centre at
  // most 26 bodies fill rows 6 to 31.
  const int n = std::min({c.bodies.bodyCount, c.consoleRows - 9, reduced});
  for (int i = 0; i <= n; ++i)
    if (i != centre) list.push_back(i);
  return list;
}

double SunAltitude(const TableContext& c) {
  // Rise and set are left out, as only the Sun's direction is wanted and the trials would cost
  // time for nothing.
  const BodyRow sun = ComputeBodyRow(c, 0, false);
  Real az = 0, alt = 0;
  HorizontalCoordinates(sun.ra, sun.dec, c.observer.localSiderealTime, c.state.siteLatitude, az,
                        alt);
  return static_cast<double>(alt);
}

BodyRow ComputeBodyRow(const TableContext& c, int i, bool withRiseSet, double sunAltitude) {
  const SessionState& st = c.state;
  const BodySet& b = c.bodies;
  const EphemerisOptions& o = c.options;
  const DisplayState& d = c.display;
  BodyRow r;
  r.body = i;
  r.shown = o.Shown(i);
  r.minorRow = IsMinorBody(i, b);
  r.geocentricRow = HeldGeocentric(i, b, st.satelliteMode != kOff);
  const int centre = CentreBody(st, b, o);
  // A geocentric row is measured from the Earth even when another body is the centre, so the Moon
  // does not get the Sun's distance in a heliocentric table.
  const int k = r.geocentricRow ? b.earthIndex : centre;
  // Display velocities are per integration step and carry the sign of the direction, so this
  // divisor turns them into Gm per day of forward time. The step size must not be zero.
  const double perDay = static_cast<double>(st.stepSize) * st.direction;
  r.p[0] = d.x[i] - d.x[k];
  r.p[1] = d.y[i] - d.y[k];
  r.p[2] = d.z[i] - d.z[k];
  r.v[0] = (d.vx[i] - d.vx[k]) / perDay;
  r.v[1] = (d.vy[i] - d.vy[k]) / perDay;
  r.v[2] = (d.vz[i] - d.vz[k]) / perDay;

  // Rectangular values and their units.
  const double au = static_cast<double>(st.AU);
  const double kms = static_cast<double>(st.kmsToGmPerDay);
  const bool decimal = o.decimalUnits;
  const double rr = Norm(r.p);
  // The radial velocity is the velocity projected on the line of sight, positive when the distance
  // grows. At zero distance there is no such line and 0 is used.
  const double vr = rr > 0 ? (r.v[0] * r.p[0] + r.v[1] * r.p[1] + r.v[2] * r.p[2]) / rr : 0;
  const bool inGmKms = decimal || r.geocentricRow;
  // Positions are kept in Gm and velocities in Gm per day. One km/s is 86400 km or 0.0864 Gm per
  // day, so 2.592 Gm per day shows as 30 km/s.
  const double ps = inGmKms ? 1.0 : 1.0 / au, vs = inGmKms ? 1.0 / kms : 1.0;
  for (int j = 0; j < 3; ++j) {
    r.positionValues[j] = r.p[j] * ps;
    r.velocityValues[j] = r.v[j] * vs;
  }
  r.positionValues[3] = rr * ps;
  r.velocityValues[3] = vr * vs;
  // Every mask here is 15 characters wide, so the columns stay in line when rows with different
  // units are mixed.
  r.positionMask = r.geocentricRow || !decimal ? " ####.#########" : " ######.#######";
  r.velocityMask = inGmKms ? " #####.########" : " ####.#########";

  // Angles and their rates (arcseconds per hour, or degrees per hour).
  Spherical(r.p, r.ra, r.dec);
  const double rho = std::hypot(r.p[0], r.p[1]);
  // Both rates divide by the distance from the axis, so a body exactly on it or at the centre
  // keeps the default rates.
  if (rho > 0 && rr > 0) {
    const double rdot = vr;
    // The factor 150 is 3600 arcseconds per degree divided by 24 hours per day.
    const double f = 180 / M_PI * 150;  // rad/day -> arcsec/hour
    // This is the time derivative of atan2(y, x). It is the rate of the coordinate itself, without
    // a cosine of the declination, so it grows large near the pole for the same motion on the sky.
    r.rateRa = f * (r.p[0] * r.v[1] - r.p[1] * r.v[0]) / (rho * rho);
    r.rateDec = f * (r.v[2] * rr - rdot * r.p[2]) / (rho * rr);
  }
  // Either rate over the limit converts both, since the row has one unit mark only. A rate of 1800
  // arcseconds per hour becomes 0.5 degrees per hour.
  if (std::fabs(r.rateRa) > 1000 || std::fabs(r.rateDec) > 1000) {
    r.rateRa /= 3600;
    r.rateDec /= 3600;
    r.degreesPerHour = true;
  }
  const bool satellites = st.satelliteMode != kOff;
  const bool coarse = satellites || o.horizontal;
  // The distance comes from the reduction and is not recomputed from the position difference
  // above.
  const double dist = d.distance[i];
  const bool distGm = decimal && o.distanceInGm;
  // The rectangular layout shows none of the texts: they are left empty there.
  if (!o.orthogonal) {
    if (decimal) {
      r.firstText = FormatMask("####.####### ", static_cast<double>(ReduceDegrees(r.ra * 180 / M_PI)));
      r.secondText = FormatMask("####.####### ", r.dec * 180 / M_PI);
    } else {
      r.firstText = o.ecliptic ? FormatAngle(r.ra, AngleForm::kLongitude, coarse ? 1 : 100)
                                       : FormatRightAscension(r.ra, coarse ? 10 : 1000);
      r.secondText = FormatAngle(r.dec, AngleForm::kLatitude, coarse ? 1 : 100);
    }
    if (r.geocentricRow)
      r.distanceText = FormatMask("###.########", dist);
    else if (satellites)
      r.distanceText = distGm ? FormatMask("#####.##### ", dist) : FormatMask("###.####### ", dist / au);
    else if (distGm)
      r.distanceText = FormatMask(i == b.moonIndex ? "###.########" : "#####.######", dist);
    else
      r.distanceText = FormatMask("###.########", dist / au);
  }
  r.distanceInGm = r.geocentricRow || distGm;

  // Horizontal quantities.
  if (o.horizontal) {
    Real az = 0, alt = 0;
    HorizontalCoordinates(r.ra, r.dec, c.observer.localSiderealTime, st.siteLatitude, az, alt);
    // Brings the azimuth into the range 0 to 360 degrees for display.
    if (az < 0) az += kTwoPi;
    r.azimuth = static_cast<double>(az);
    r.altitude = static_cast<double>(alt);
    const double bodyPos[3] = {d.x[i], d.y[i], d.z[i]};
    const double centrePos[3] = {d.x[centre], d.y[centre], d.z[centre]};
    const double sunPos[3] = {d.x[0], d.y[0], d.z[0]};
    // The per-body lists may be shorter than the number of bodies. A missing entry counts as no
    // comet, slope 0 or magnitude parameter 0 instead of a read past the end.
    const bool comet = i < static_cast<int>(c.cometFlag.size()) && c.cometFlag[i] != 0;
    const double slope = i < static_cast<int>(c.cometSlope.size()) ? c.cometSlope[i] : 0;
    const double h = i < static_cast<int>(b.magnitudeParameter.size()) ? b.magnitudeParameter[i] : 0;
    r.phase = MagnitudeAndPhase(i, bodyPos, centrePos, sunPos, h, slope, comet, au, satellites,
                                c.observer.offset);
    r.rowColour = kLightGrey;
    // The colour tells what can be seen: dark grey below the horizon, yellow for the Sun, the Moon
    // and everything up once the Sun is at -0.1 radians (about 5.7 degrees below the horizon) or
    // lower, and light grey for bodies up in a brighter sky.
    if (alt < 0)
      r.rowColour = kDarkGrey;
    else if (sunAltitude <= -0.1 || i == 0 || i == b.moonIndex)
      r.rowColour = kYellow;
    if (withRiseSet && r.phase.magnitude < 999) {
      // Geocentric state of the body for the rise/set trials.
      const double geoPos[3] = {r.p[0] + static_cast<double>(c.observer.offset[0]),
                                r.p[1] + static_cast<double>(c.observer.offset[1]),
                                r.p[2] + static_cast<double>(c.observer.offset[2])};
      const double geoVel[3] = {r.v[0] + static_cast<double>(c.observer.velocity[0]) / perDay,
                                r.v[1] + static_cast<double>(c.observer.velocity[1]) / perDay,
                                r.v[2] + static_cast<double>(c.observer.velocity[2]) / perDay};
      // The two loops bring the hour angle above -pi and up to pi, the range on which the choice
      // of rise and set in RiseTransitSetTimes rests.
      Real hourAngle = c.observer.localSiderealTime - r.ra;
      while (hourAngle > kPi) hourAngle -= kTwoPi;
      while (hourAngle <= -kPi) hourAngle += kTwoPi;
      r.times = RiseTransitSetTimes(c, i, r.ra, r.dec, static_cast<double>(hourAngle), dist,
                                    geoPos, geoVel);
    }
  }
  return r;
}

double ZoneOffsetDays(const SessionState& state, const EphemerisOptions& options) {
  if (!options.horizontal) return 0;
  // Rounds the longitude to whole hours, east positive. At 100 degrees west it is -6.67 hours;
  // adding 0.5 and taking the floor gives -7, returned as -7/24 day. This is a zone by longitude,
  // not a legal time zone.
  return std::floor(12 * state.siteLongitude / M_PI + 0.5) / 24;
}

// ---------------------------------------------------------- frame header

HeaderTexts DrawFrameHeader(const TableContext& c, Page& page) {
  const EphemerisOptions& o = c.options;
  const SessionState& st = c.state;
  const BodySet& b = c.bodies;
  HeaderTexts h;
  if (o.planetocentric)
    h.centre = PadRight(TableName(b, CentreBody(st, b, o)).substr(0, 5), 5) + "Centric ";
  else if (o.topocentric)
    h.centre = "Topocentric ";
  else
    h.centre = o.geocentric ? "Geocentric  " : "Heliocentric ";
  h.layout = o.orthogonal ? "Orthogonal " : "  Angular  ";
  h.frame = o.ecliptic ? " Ecliptic  " : (o.horizontal ? "Horizontal " : "Equatorial ");
  h.equinox = std::string(o.nutation ? "True " : "Mean ") + "Equinox ";
  if (!o.precession)
    h.equinox += "of J2000";
  else if (o.refEquinoxYear != 0)
    h.equinox += "of " + FormatMask("#####", o.refEquinoxYear);
  else
    h.equinox += "of Date ";
  if (o.lightTime && o.aberration)
    h.corrections = " (Corrected for Aberr. & L-time)";
  else if (o.lightTime)
    h.corrections = " (Corrected for Light-time) ";
  else
    h.corrections = " (Geometric Positions)  ";

  page.Add(1, 1, PadRight("    " + h.centre + h.layout + h.frame + "Coordinates ", 54), kWhite, kRed);
  page.Add(2, 1, PadRight(h.equinox + h.corrections, 54), kWhite, kRed);

  // Row 3: data set, site or status, loaded file.
  static const char* const kLabels[] = {"     ", "DE421", "PL421", "DE406", "PL406", "406sh", "     "};
  // An unknown kind falls back to 0 so that the label table is not read out of bounds. A new kind
  // needs its own label there.
  const int kind = st.dataSetKind >= 0 && st.dataSetKind <= kDataSetSatellite ? st.dataSetKind : 0;
  const int labelColour = IsDe421Kind(kind) ? kLightGreen : kLightMagenta;
  // The blank strips must be added before the texts of rows 3 and 4, because later runs cover
  // earlier ones.
  page.Add(3, 1, std::string(54, ' '), kYellow, kBlue);
  page.Add(4, 1, std::string(54, ' '), kYellow, kBlue);
  page.Add(3, 1, kLabels[kind], labelColour, kBlue);
  if (o.topocentric) {
    const double lat = st.siteLatitude * 180 / M_PI, lon = st.siteLongitude * 180 / M_PI;
    page.Add(3, 10,
             "Lat =" + FormatMask("###.###", std::fabs(lat)) + kDegreeSign + (lat < 0 ? "S" : "N") +
                 "   Lon =" + FormatMask("####.###", std::fabs(lon)) + kDegreeSign +
                 (lon < 0 ? "W" : "E"),
             kYellow, kBlue);
    // The site height is held in Gm, so 1e9 turns it into metres.
    const std::string alt = "Alt =" + FormatMask("######", st.siteHeight * 1e9) + " m     ";
    page.Add(4, 10, alt, kYellow, kBlue);
    // The name goes in a run of its own because it is UTF-8, while the texts around it use
    // single-byte characters such as the degree sign.
    page.AddUtf8(4, 10 + static_cast<int>(alt.size()), st.siteName, kYellow, kBlue);
  } else {
    std::string status;
    const bool equatorial = !o.ecliptic && !o.horizontal;
    // The first matching case wins. The note about the Moon comes first, because its row uses
    // another origin than the rest whenever the centre is not the Earth.
    if (CentreBody(st, b, o) != b.earthIndex)
      status = "  - Moon is Geocentric -   ";
    else if (equatorial && !o.precession && !o.aberration && o.lightTime)
      status = "- Astrometric Coordinates -";
    else if (equatorial && o.nutation && o.aberration)
      status = " - Apparent Coordinates -  ";
    page.Add(3, 10, "   " + PadRight(status, 29), kYellow, kBlue);
  }
  std::string file = c.stateFileName;
  const size_t dot = file.find_last_of('.');
  const size_t slash = file.find_last_of('/');
  if (slash != std::string::npos) file.erase(0, slash + 1);
  // Only a dot after the last slash starts an extension: "run.5/state" keeps its name, while
  // "out/run.5.dat" becomes "run.5". The dot is searched again because cutting the path has
  // shifted the positions.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    file.erase(file.find_last_of('.'));
  if (!file.empty()) {
    // Right-aligns the name to end at column 53, so 8 characters start at column 46. A name too
    // long for that starts at column 1.
    const int col = std::max(1, 53 - static_cast<int>(file.size()) + 1);
    page.Add(3, col, file, kWhite, kGreen);
  } else {
    page.Add(3, 49, kLabels[kind], labelColour, kBlue);
  }
  return h;
}

// --------------------------------------------------------- ephemeris page

int DrawAngularTable(const TableContext& c, Page& page) {
  const BodySet& b = c.bodies;
  const bool horizontal = c.options.horizontal;
  // Computed once before the rows, since each row's colour depends on whether the Sun is down,
  // also for bodies listed before any other check of the Sun.
  const double sunAlt = horizontal ? SunAltitude(c) : 0;
  int row = 6;
  for (int i : ListedBodies(c)) {
    const BodyRow r = ComputeBodyRow(c, i, horizontal, sunAlt);
    page.Add(row, 1, TableName(b, i), r.shown ? (r.minorRow ? kLightCyan : kLightGreen) : kBrown,
             NameBackground(i, b));
    if (horizontal)
      PaintHorizontal(r, row, page);
    else
      PaintAngular(r, row, page);
    ++row;
  }
  // Gives the first free row, where DrawEphemerisPage puts the status line.
  return row;
}

void DrawEphemerisPage(const TableContext& c, Page& page) {
  const SessionState& st = c.state;
  const EphemerisOptions& o = c.options;
  const BodySet& b = c.bodies;
  const double t = st.epoch;
  const bool deltaTOn = timescale::DeltaTOn(c.deltaT);
  // The epoch runs in Terrestrial Time; subtracting this difference gives the Universal Time used
  // below for the calendar, the Julian date and sidereal time.
  const double dt = DeltaTDays(t, c.deltaT);
  const int width = std::max(c.consoleWidth - 54, 1);

  // Time block.
  const timescale::CalendarParts cp =
      timescale::CalendarFromEpoch(t - dt + kCalendarShift, ZoneOffsetDays(st, o),
                                   timescale::TimeUnit::kCentisecond);
  // The step is shown in the chosen time unit. OutputStep takes the same product and divides it by
  // the units per day.
  const double step = st.stepScale * st.tabStep;
  const std::string label = o.horizontal ? "LT:" : (deltaTOn ? "UT:" : "TT:");
  const std::string unitLetter = c.unitName.empty() ? std::string() : c.unitName.substr(0, 1);
  page.Add(1, 55,
           PadRight(label + cp.dateText + ": " + cp.timeText +
                   "  Step=" + FormatMask(std::fabs(step) < 1 ? "##.#####" : "####.###", step) +
                   unitLetter,
               width),
           kYellow, kGreen);
  const double jd = kJulianDayJ2000 + t - dt;
  std::string row2 = "JD:" + FormatMask("#########.#######  ", jd) +
                     c.dayNames[timescale::DayOfWeek(jd)];
  std::string row3;
  if (deltaTOn) {
    const bool topo = o.topocentric;
    // Longitude 0 gives Greenwich sidereal time, the site's longitude the local one. With nutation
    // on, the equation of the equinoxes turns mean into apparent sidereal time, in line with the
    // true equinox used for the coordinates.
    Real theta = frame::SiderealTime(t - dt, topo ? st.siteLongitude : 0, dt);
    if (o.nutation) theta += c.frame.eqEquinoxes;
    row2 += (topo ? "    LST: " : "    GST: ") + SiderealText(theta);
    row3 = "DeltaT =" + FormatMask("########.# s", dt * 86400);
  }
  page.Add(2, 55, PadRight(row2, width), kYellow, kGreen);
  page.Add(3, 55, PadRight(row3, width), kYellow, kGreen);

  // Table.
  const bool rectangular = o.orthogonal;
  std::string header;
  if (rectangular) {
    if (o.showVelocity)
      header = o.decimalUnits
                   ? "    Vx (km/s)      Vy (km/s)      Vz (km/s)      Vr (km/s)"
                   : "    Vx (Gm/d)      Vy (Gm/d)      Vz (Gm/d)      Vr (Gm/d)";
    else
      header = o.decimalUnits
                   ? "     X (Gm)         Y (Gm)         Z (Gm)         R (Gm)  "
                   : "     X (AU)         Y (AU)         Z (AU)         R (AU)  ";
    page.Add(5, 1, PadRight("Body", 11) + header, kWhite, kRed);
  } else {
    page.Add(5, 1, PadRight("Body", 9) + AngularHeader(o), kWhite, kRed);
  }
  int row = 6;
  if (rectangular) {
    for (int i : ListedBodies(c)) {
      // The rectangular layout shows neither rise and set times nor colours by altitude, so both
      // inputs are left out.
      const BodyRow r = ComputeBodyRow(c, i, false);
      page.Add(row, 1, TableName(b, i), r.minorRow ? kLightCyan : kLightGreen, NameBackground(i, b));
      PaintRectangular(c, r, row, page);
      ++row;
    }
  } else {
    row = DrawAngularTable(c, page);
  }

  page.Add(row, 23, LegStatus(c.legDays, c.unitsPerDay, unitLetter, c.legSeconds, c.legStopped),
           kWhite, kRed);
}

std::string LegStatus(double legDays, double unitsPerDay, const std::string& unitLetter,
                      double legSeconds, bool stopped) {
  // Rounding to tenths first makes the limit below agree with the printed number: 120.04 counts as
  // 120 and stays in seconds, while 120.1 goes over to minutes.
  const double w = std::nearbyint(legSeconds * 10) / 10;
  const double years = legDays / 365.25;
  // The span: "* * 0" holds five digits, "* * .0" four and a decimal.
  auto span = [&](bool inYears) {
    // Shows the chosen unit while the value fits in five digits. A leg of 36525 days is 876600
    // hours, too long for that, and appears as 100.0 y.
    if (!inYears && std::nearbyint(legDays * unitsPerDay) < 99999.5)
      return FormatMask("* * 0\\ ", legDays * unitsPerDay) + unitLetter;
    // The limit is 9999.95 and not 10000 because one decimal is printed, and from there the value
    // would round to five digits.
    if (years < 9999.95) return FormatMask("* * .0", years) + " y";
    return FormatMask("* * .0", years / 1000) + " ky";
  };
  std::string status;
  if (w < 120.1) {
    char wbuf[32];
    std::snprintf(wbuf, sizeof wbuf, "%.1f", w);
    std::string wText = wbuf;
    // Whole seconds lose their decimal, so 3.0 is shown as 3 and 3.4 stays.
    if (wText.size() > 2 && wText.compare(wText.size() - 2, 2, ".0") == 0) wText.resize(wText.size() - 2);
    status = span(false) + " jumped in " + wText + "s";
  } else if (w / 60 < 999.995) {
    status = span(true) + " jumped in" + FormatMask("* 0.00", w / 60) + " min";
  } else {
    status = span(true) + " jumped in" + FormatMask("* 0.00", w / 3600) + " h";
  }
  if (stopped) status += ", stopped here (Esc)";
  return status;
}

HeaderTexts DrawEphemerisTables(platform::Console& console, const TableContext& c) {
  const int width = console.Width();
  // The same column as MenuColumn in the ephemeris screen; the two must agree, or the blanking
  // would cut into the key menu.
  const int menuColumn = std::max(1, width - 24);
  // Rows 1 to 3 are cleared over the full width, the rows below only up to the menu. The last row
  // is left alone because the prompt stands there.
  for (int row = 1; row < console.Height(); ++row)
    console.PrintAt(row, 1, std::string(static_cast<size_t>(row <= 3 ? width : menuColumn - 1), ' '),
                    kYellow, kBlue);
  Page page;
  const HeaderTexts texts = DrawFrameHeader(c, page);
  DrawEphemerisPage(c, page);
  PaintPage(console, page);
  return texts;
}

// ------------------------------------------------- magnitudes and phases

MagnitudePhase MagnitudeAndPhase(int body, const double B[3], const double C[3],
                                 const double S[3], double H, double K, bool comet, double au,
                                 bool satelliteMode, const Real obs[3]) {
  MagnitudePhase mp;
  double cs[3], bs[3], bc[3];
  // The three differences run from the Sun to the centre, from the Sun to the body and from the
  // centre to the body. Their lengths are the sides of the triangle used below.
  for (int j = 0; j < 3; ++j) {
    cs[j] = C[j] - S[j];
    bs[j] = B[j] - S[j];
    bc[j] = B[j] - C[j];
  }
  const double R = Norm(cs);
  // The Sun has no phase, and its magnitude depends on distance only: -26.86 at 1 AU, and about
  // 1.5 fainter at 2 AU.
  if (body == 0) {
    mp.fraction = 1;
    mp.elongation = 0;
    mp.magnitude = std::min(-26.86 + 5 * std::log10(R / au), 99.9);
    return mp;
  }
  const double r = Norm(bs), delta = Norm(bc);
  // With one side of the triangle zero the angles do not exist, so the row gets the faintest
  // value, 99.9, before anything is divided.
  if (r <= 0 || delta <= 0 || R <= 0) {
    mp.magnitude = 99.9;
    return mp;
  }
  // The law of cosines gives the angle at the body between the Sun and the centre. The clamp
  // absorbs rounding that could push the cosine past 1. An angle of 0 gives a lit fraction of 1, a
  // right angle 0.5.
  const double cosBeta = std::clamp((r * r + delta * delta - R * R) / (2 * r * delta), -1.0, 1.0);
  mp.fraction = (1 + cosBeta) / 2;
  const double cosPsi =
      std::clamp(-(bc[0] * cs[0] + bc[1] * cs[1] + bc[2] * cs[2]) / (delta * R), -1.0, 1.0);
  // z of (S - C) x (B - C): positive when the body is east of the Sun.
  const double zCross = (-cs[0]) * bc[1] - (-cs[1]) * bc[0];
  // The arc cosine has no sign, so the cross product supplies it: evening bodies east of the Sun
  // are positive, morning bodies negative.
  mp.elongation = (zCross < 0 ? -1 : 1) * std::acos(cosPsi) * 180 / M_PI;
  double m;
  if (comet) {
    // K multiplies the logarithm of the solar distance as it stands, with no further factor, so it
    // must be given as the full coefficient.
    m = H + 5 * std::log10(delta / au) + K * std::log10(r / au);
  } else {
    const double g = body == 1 ? -1.5 : (body == 2 ? -0.8 : -1.0);
    const double k = mp.fraction;
    const double k4 = k * k * k * k;
    const double denom = std::sqrt(k * std::exp(g * (1 - k4)));
    // The factor 2.1715 on the natural logarithm is the same as 5 on the decimal one. An unlit
    // disc makes the denominator 0 and gets 99.9 instead of an infinite value.
    m = denom > 0 ? H + 2.1715 * std::log(4.46e-5 * r * delta / denom) : 99.9;
  }
  if (satelliteMode) {
    // Earth's shadow: the satellite sees the Sun within the Earth's disc.
    double g[3], es[3];
    for (int j = 0; j < 3; ++j) {
      // C is the observer's place, so taking off the observer's offset gives the Earth's centre,
      // from which the shadow is judged.
      g[j] = B[j] - (C[j] - static_cast<double>(obs[j]));
      es[j] = cs[j] - static_cast<double>(obs[j]);
    }
    const double gl = Norm(g), esl = Norm(es);
    if (gl > 0) {
      const double cosBg = (gl * gl + r * r - esl * esl) / (2 * gl * r);
      // The two quotients are the apparent radii of the Earth and the Sun as seen from the body. A
      // cosine falls as its angle grows, so the test is true when the discs are closer than the
      // sum of their radii, that is, as soon as they overlap.
      if (std::cos(0.006378137 / gl + 0.69595 / r) < cosBg) m = 99.9;
    }
  }
  // Written as a negated comparison so that a result that is not a number also becomes 99.9.
  if (!(m < 99.9)) m = 99.9;
  mp.magnitude = m;
  return mp;
}

// ------------------------------------------------ rise, transit and set

std::string RiseTransitSet(int event, double t, double deltaT, double tanLat, double rate,
                           const double g[3], const double gv[3], double lst, double& angle,
                           double limbRefraction, const TableContext& c) {
  double h0 = 0;
  // The first pass uses the starting estimate and the second the improved time. In each, the body
  // is moved in a straight line to the trial time, the observer is turned with the Earth, and the
  // hour angle needed for the event is worked out anew.
  for (int iter = 0; iter < 2; ++iter) {
    const double f = angle / rate;
    // Overwrites the shared observer state with the one for the trial time; RiseTransitSetTimes
    // puts the proper one back at the end.
    ObserverState(c.state, c.options, c.frame, c.searchRunning, t + f - deltaT,
                  c.state.siteHeight, c.observer, deltaT);
    double p[3];
    for (int j = 0; j < 3; ++j) p[j] = g[j] + f * gv[j] - static_cast<double>(c.observer.offset[j]);
    const double ra = static_cast<double>(TableAtan2(p[1], p[0]));
    const double rho = std::hypot(p[0], p[1]);
    const double dec = rho > 0 ? std::atan(p[2] / rho) : (p[2] < 0 ? -M_PI / 2 : M_PI / 2);
    h0 = 0;
    if (event != 0) {
      // The body's declination can change enough between trials that it no longer crosses the
      // horizon; the clamped arc cosine then still gives a usable angle.
      const double a = static_cast<double>(ClampedAcos(-std::tan(dec) * tanLat));
      h0 = event == 1 ? -a : a;
    }
    double next = ra + h0 - lst;
    const double diff = next - angle;
    // Keeps the event on the turn chosen by the caller. If the old angle is 6.1 and the new one
    // -0.1, the difference of -6.2 adds a full turn and gives 6.18, not a time one day earlier.
    if (std::fabs(diff) > M_PI) next -= 2 * M_PI * (diff < 0 ? -1 : 1);
    angle = next;
  }
  double when = t + angle / rate;
  // The sine is negative for a rise and positive for a set, so the same term makes the rise
  // earlier and the set later. The test avoids a division by zero when the body only touches the
  // horizon.
  if (event != 0 && std::sin(h0) != 0) when += limbRefraction / std::sin(h0);
  return timescale::CalendarFromEpoch(when - deltaT + kCalendarShift, ZoneOffsetDays(c.state, c.options),
                                      timescale::TimeUnit::kMinute)
      .timeText;
}

RiseSetTimes RiseTransitSetTimes(const TableContext& c, int body, double ra, double dec,
                                 double hourAngle, double distance, const double geoPos[3],
                                 const double geoVel[3]) {
  RiseSetTimes out;
  const SessionState& st = c.state;
  const double t = st.epoch;
  const double dt = DeltaTDays(t, c.deltaT);
  const double lat = st.siteLatitude;
  const double tanLat = std::tan(lat);
  const double lst = ra + hourAngle;
  double transit = -hourAngle;
  out.transit = RiseTransitSet(0, t, dt, tanLat, kSiderealRate, geoPos, geoVel, lst, transit, 0, c);
  // At an absolute value of 1 or more the body stays above or below the horizon all day. Rise and
  // set then keep their default texts and only the transit is filled in.
  const double cosH0 = -std::tan(dec) * tanLat;
  if (std::fabs(cosH0) < 1) {
    const double hr = -std::acos(cosH0), hs = std::acos(cosH0);
    const double radius =
        body < static_cast<int>(c.bodies.radius.size()) ? c.bodies.radius[body] : 0.0;
    // Radius over distance is the apparent radius in radians for small angles, so both must be in
    // the same unit.
    const double limb = c.options.riseSetLimb && distance > 0 ? radius / distance : 0.0;
    const double refr = c.options.riseSetRefraction ? kHorizonRefraction : 0.0;
    // Turns the extra depth below the horizon into days by the speed at which the altitude
    // changes. The sine of the hour angle, also part of that speed, is applied in RiseTransitSet,
    // where the final angle is known.
    const double L = (limb + refr) / (std::cos(dec) * std::cos(lat) * kSiderealRate);
    double rise, set;
    // While the body is up, its last rise and next set are shown; otherwise the next rise and the
    // last set. With limits of -1.5 and 1.5 and an hour angle of -2, the rise lies 0.5 ahead and
    // the set 2.78 back; at 2 the rise is 2.78 ahead and the set 0.5 back.
    if (hr < hourAngle && hourAngle < hs) {
      rise = hr - hourAngle;
      set = hs - hourAngle;
    } else if (hourAngle <= 0) {
      rise = hr - hourAngle;
      set = hs - hourAngle - 2 * M_PI;
    } else {
      rise = hr + 2 * M_PI - hourAngle;
      set = hs - hourAngle;
    }
    out.rise = RiseTransitSet(1, t, dt, tanLat, kSiderealRate, geoPos, geoVel, lst, rise, L, c);
    out.set = RiseTransitSet(-1, t, dt, tanLat, kSiderealRate, geoPos, geoVel, lst, set, L, c);
  }
  // Restores the observer to the page's epoch. Without it the next body's row would be computed
  // with the observer left at the last trial time.
  ObserverState(st, c.options, c.frame, c.searchRunning, t - dt, st.siteHeight, c.observer, dt);
  return out;
}

std::string TableName(const BodySet& b, int body) {
  std::string n = body >= 0 && body < static_cast<int>(b.name.size()) ? b.name[static_cast<size_t>(body)]
                                                                     : std::string();
  // The name always fills exactly nine cells, so it covers the name column without reaching the
  // values.
  n = n.substr(0, 9);
  if (n.size() < 9) n.append(9 - n.size(), ' ');
  return n;
}

std::string MinorBodyLabel(const BodySet& b, int body) {
  // A negative index turns into a very large unsigned number, fails both size tests and ends as an
  // empty label.
  const size_t i = static_cast<size_t>(body);
  if (i < b.bodyNumber.size() && b.bodyNumber[i] > 0) return FormatMask("######", b.bodyNumber[i]);
  std::string name = i < b.name.size() ? b.name[i] : std::string();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

}  // namespace travo::reduce
