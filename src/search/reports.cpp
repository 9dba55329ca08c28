// Search report files, record lines and the end-of-run listing.
#include "search/reports.h"
#include "core/time_origins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/text.h"
#include "core/math_helpers.h"
#include "core/errors.h"
#include "core/format_mask.h"
#include "core/safe_write.h"
#include "search/lunar_eclipse.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "timescale/calendar.h"

namespace travo::search {
namespace {

constexpr const char* kDeg = "\u00B0";  // degree sign, UTF-8 in the files
constexpr double kDegPerRad = 180 / M_PI;

std::string PathOf(const ReportContext& c, const std::string& name) { return ReportPath(c.dir, name); }

// Each line gets its own newline, so an empty list gives an empty file, as an approach list
// without entries does.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + '\n';
  return text;
}

// The files a search starts (or the approach list), replaced together: each
// is written whole to a temporary and renamed over the old report only when
// all of them are written, so a full disk or a refused name leaves every
// old report as it was. A symbolic link at a report's name is refused.
class ReportFiles {
 public:
  explicit ReportFiles(const ReportContext& c) : c_(c) {}
  void Add(const std::string& name, const std::vector<std::string>& lines) {
    names_.push_back(name);
    set_.Add(PathOf(c_, name), Joined(lines));
  }
  // Throws RunError naming the report and the cause when the set could not be written.
  void Commit() {
    // The set reports the full path of the target that failed. Comparing it with PathOf for each
    // added name turns it back into the bare report name for the message; if none matches, the
    // path stays in the message.
    if (set_.Commit()) return;
    std::string name = set_.failedTarget();
    for (const std::string& n : names_)
      if (PathOf(c_, n) == name) name = n;
    TRAVO_FAIL(WriteErrorNumber(set_.error()), name + ": " + DescribeWriteError(set_.error()));
  }

 private:
  // Held by reference, so the context must outlive this object; both users create it as a local
  // inside a call that was given the context.
  const ReportContext& c_;
  ReplacementSet set_{LinkAtTarget::kRefuse};
  std::vector<std::string> names_;
};

std::string OnOff(bool on) { return on ? "ON" : "OFF"; }



// An index outside the list, or no list, gives a shared empty identity, so the line writers can
// print a row without checking indexes first. The reference otherwise points into c.bodies and
// lasts as long as that vector does.
const BodyIdentity& Body(const ReportContext& c, int i) {
  static const BodyIdentity kNone;
  if (!c.bodies || i < 0 || i >= static_cast<int>(c.bodies->size())) return kNone;
  return (*c.bodies)[i];
}

bool StarSearch(const SearchSettings& s) { return s.starAngleLimit != 0; }

// Equatorial -> ecliptic by the obliquity eps.
void ToEcliptic(const double in[3], double eps, double out[3]) {
  // This is a rotation about the x axis with eps in radians: the vector (0, 1, 0) becomes (0, cos
  // eps, -sin eps). The output must not be the same array as the input, because in[1] is still
  // needed for out[2] after out[1] is written.
  const double c = std::cos(eps), s = std::sin(eps);
  out[0] = in[0];
  out[1] = in[1] * c + in[2] * s;
  out[2] = in[2] * c - in[1] * s;
}


// Longitude 0..360 and latitude of a vector, degrees.
void Spherical(const double v[3], double& lon, double& lat) {
  const double r = Norm(v);
  lon = std::atan2(v[1], v[0]) * kDegPerRad;
  // atan2 gives -180 to 180, so negative values move up a turn. A tiny negative angle such as
  // -1e-15 rounds to exactly 360 when 360 is added, and the next test brings that back to 0.
  if (lon < 0) lon += 360;
  if (lon >= 360) lon -= 360;
  // Rounding can push the quotient just beyond 1, where asin would return NaN, hence the clamp. A
  // zero vector gets latitude 0.
  lat = r > 0 ? std::asin(std::clamp(v[2] / r, -1.0, 1.0)) * kDegPerRad : 0;
}

// -log10 |v|; 99.99 for 0.
double NegativeLog(double v) {
  // Infinite and NaN values get the same filler as zero, so the column keeps a printable number. A
  // value of 0.001 gives 3, and the sign of v is lost.
  if (v == 0 || !std::isfinite(v)) return 99.99;
  return -std::log10(std::fabs(v));
}

// Years between an event (JD2000 + 0.5) and a body's uncertainty epoch.
double YearsFromUncertaintyEpoch(const BodyIdentity& b, double time) {
  // The absolute value makes the uncertainty grow both before and after the epoch. Subtracting
  // kCalendarShift brings the event time to the scale of the stored epoch.
  return std::fabs(time - kCalendarShift - b.uncertaintyEpoch) / 365.25;
}
double SigmaKm(const BodyIdentity& b, double time) {
  // Growth is linear: sigma0 of 5 and sigmaPerYear of 2 give 25 at ten years from the epoch.
  return b.sigma0 + YearsFromUncertaintyEpoch(b, time) * b.sigmaPerYear;
}

// An index outside the catalogue prints the number 0 instead of failing, so the columns after it
// stay in place.
std::string StarIdentifier(const ReportContext& c, int star) {
  int32_t number = 0;
  if (c.stars && star >= 0 && star < static_cast<int>(c.stars->catalogueNumber.size()))
    number = c.stars->catalogueNumber[star];
  return FormatMask("####### ", number);
}

std::string StarNames(const ReportContext& c, int star) {
  std::string name, designation;
  // Entry 0 gets blank names because the star arrays keep the custom direction there, as
  // CustomLongitude reads it.
  if (c.stars && star >= 1 && star < static_cast<int>(c.stars->starCode.size())) {
    // One code packs two indexes, one into the names and one into the designations. Each is
    // checked by itself, so a star may have one text and not the other.
    const int code = c.stars->starCode[star];
    const int n = catalog::NameIndexOf(code), d = catalog::DesignationIndexOf(code);
    if (n >= 0 && n < static_cast<int>(c.stars->names.size())) name = c.stars->names[n];
    if (d >= 0 && d < static_cast<int>(c.stars->designations.size()))
      designation = c.stars->designations[d];
  }
  // Both texts are fitted to 16 columns, and ContactSummary relies on that width when it cuts out
  // the name alone.
  return FitWidth(name, 16) + FitWidth(designation, 16);
}

// Reads the direction from entry 0 of the star arrays. The result runs from -180 to 180, not 0 to
// 360 as Spherical gives, and it is 0 when no stars are loaded.
double CustomLongitude(const ReportContext& c) {
  if (!c.stars || c.stars->x.empty()) return 0;
  return std::atan2(c.stars->y[0], c.stars->x[0]) * kDegPerRad;
}
// The latitude of the same entry 0, with the clamp Spherical uses against rounding beyond 1 and 0
// for a zero vector.
double CustomLatitude(const ReportContext& c) {
  if (!c.stars || c.stars->x.empty()) return 0;
  const double v[3] = {c.stars->x[0], c.stars->y[0], c.stars->z[0]};
  const double r = Norm(v);
  return r > 0 ? std::asin(std::clamp(v[2] / r, -1.0, 1.0)) * kDegPerRad : 0;
}

// The lines opening the main report.
std::vector<std::string> MainReportHead(const ReportContext& c) {
  // The column header must stay the last line here: StartReports takes head.back() as the header
  // it repeats in the other pair reports. A custom direction adds two lines, which
  // ListingLineCount has to allow for.
  const SearchSettings& s = *c.settings;
  std::vector<std::string> lines;
  // The pair searches apply the aberration with the light time only.
  if (s.customDirection) lines.push_back("  " + SettingsLine(c, c.lightTime));
  lines.push_back(ReportTitle(c));
  if (s.customDirection)
    lines.push_back("  For custom position of coordinates: " + FormatMask(" ###.###", CustomLongitude(c)) +
                    kDeg + ", " + FormatMask(" ###.### ", CustomLatitude(c)) + kDeg);
  lines.push_back(s.distanceLimit != 0 ? DistanceHeader() : AngleHeader(c, StarSearch(s)));
  return lines;
}


// The mark takes the blank that ends the first body identifier ("###### " or
// "#####C "), so that no digit of the number is covered.
constexpr size_t kInaccurateMarkColumn = 6;
void MarkInaccurate(std::string& line) {
  if (line.size() > kInaccurateMarkColumn) line[kInaccurateMarkColumn] = '*';
}

std::string ExtremesFileName(const SearchSettings& s) { return ExtremesReportName(s); }

}  // namespace

// The Write functions hand this to TrapFaults as their fault handler. It holds the run until a key
// is pressed and then blanks the two message rows. Without a console the fault is not shown here.
void ShowWriteError(const ReportContext& c, const RunError& e) {
  if (!c.console) return;
  platform::Console& con = *c.console;
  con.PrintAt(3, 14, TrapText(e.number(), "WriteContact"), 12, 1);
  con.PrintAt(4, 14, "in line " + std::to_string(e.line()), 12, 1);
  try {
    con.WaitKey();
  } catch (const platform::ScriptExhausted&) {
    // an unattended run goes on without the key
  }
  con.PrintAt(3, 14, std::string(40, ' '), 14, 1);
  con.PrintAt(4, 14, std::string(40, ' '), 14, 1);
}

// ---------------------------------------------------------------- files

std::string ReportPath(const std::string& dir, const std::string& name) {
  // An empty dir leaves the bare name, relative to the current directory. Both "out" and "out/"
  // give "out/" followed by the name.
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Throws RunError when the line cannot be appended; the Write functions below run it inside
// TrapFaults for that reason.
void AppendReportLine(const std::string& path, const std::string& line) {
  int error = 0;
  if (!AppendToFile(path, line + '\n', &error)) {
    // For a path without a slash, find_last_of returns npos and adding 1 wraps to 0, so the whole
    // path is used as the name.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    TRAVO_FAIL(WriteErrorNumber(error), name + ": " + DescribeWriteError(error));
  }
}

// ---------------------------------------------------------------- lines

std::string SettingsLine(const ReportContext& c, bool aberrationApplied) {
  // Without precession the equinox stays 2000.0 whatever refEquinoxYear holds. With it, the year 0
  // stands for the equinox of date.
  std::string equinox = "2000.0";
  if (c.precession) equinox = c.refEquinoxYear == 0 ? "Date" : FormatMask("######.##", c.refEquinoxYear);
  // "not applied" appears when the aberration is switched on but the caller says it had no effect.
  // MainReportHead passes the light time switch, so aberration ON with light time OFF reads "not
  // applied" there.
  const std::string aberration = c.aberration && !aberrationApplied ? "not applied" : OnOff(c.aberration);
  std::string line = "Ref. Equinox: " + equinox + "; Nutation: " + OnOff(c.nutation) +
                     "; Aberration: " + aberration + "; Light Time: " + OnOff(c.lightTime);
  if (c.topocentric) line += "   Topocentric";
  return line;
}

// Topocentric reports are labelled in local or universal time, the others in TT. AngleHeader makes
// the same choice.
std::string ExtremesHeader(const ReportContext& c) {
  const std::string scale = c.topocentric ? (c.localTime ? "LT" : "UT") : "TT";
  const std::string names = c.ecliptic ? std::string("   Lat (") + kDeg + ")  Lon"
                                       : std::string("  Decl (") + kDeg + ")  RA ";
  return "   #         JD2000         Date       " + scale + "           " + names;
}

// The titles follow the order and widths of the fields DistanceLine writes, so a column changed in
// one must be changed in the other.
std::string DistanceHeader() {
  return std::string(
             "   #1     #2       Date       TT           JD2000       Dm (Gm)   V(km/s)  pImp  pDefl     pDa"
             "    pDn  Err(Gm)    long  (") +
         kDeg + ") lat     r1    (AU)  r2  ";
}

std::string ImpactHeader() {
  return std::string("   #1     #2       Date       TT       Di (Gm)   Vi(km/s)  Glon (") + kDeg +
         ") Glat  Az (" + kDeg + ") Alt";
}

// Two columns change meaning with the context, and AngleLine must follow: the one after Dm is the
// altitude for a site and the eclipse limit otherwise, and a star search has no r2 column.
std::string AngleHeader(const ReportContext& c, bool starSearch) {
  const std::string t = c.topocentric ? (c.localTime ? "LT " : "UT ") : " TT";
  const std::string l = c.topocentric ? "Alt." : " Dl ";
  const std::string lon = c.ecliptic ? "Lon" : " RA";
  const std::string lat = c.ecliptic ? "Lat" : "Dec";
  const std::string lat2 = c.ecliptic ? "Lat2" : "Dec2";
  std::string h = "   #1     #2        Date      " + t + "         JD2000         Dm  (" + kDeg + ") " + l +
                  "   Err     " + lon + " (" + kDeg + ")  " + lat + "    " + lat2;
  if (starSearch)
    h += std::string("      r1    p (") + kDeg + ")  e   m1    m*   tm(s)   tw(h)";
  else
    h += std::string("     r1        r2    p (") + kDeg + ") e2   m1    m2   tm(s)    tw(h)";
  return h;
}

std::string MultipleConjunctionHeader(const ReportContext& c) {
  return "     Date     " + std::string(c.topocentric ? "UT " : "TT ") + "       JD2000    Dmed (" + kDeg +
         ") Dmax  emin     m2d  mmax";
}

// thetaPrime is in radians. The result serves both the title and the time window column of
// AngleLine.
double AngleLimitDegrees(const SearchSettings& s) { return ComputeSearchLimits(s).thetaPrime * kDegPerRad; }

std::string ReportTitle(const ReportContext& c) {
  const SearchSettings& s = *c.settings;
  // A distance search ends here; the conjunction kind, the angular limit and the centre below
  // belong to the angular titles.
  if (s.distanceLimit != 0) {
    std::string t = s.farthest ? "  Conditions of maximum spatial distance" : "  Conditions of minimum spatial distance";
    if (c.adaptiveStep) t += ", Adaptive stepsize ON";
    return t;
  }
  // Opposition is tested before quadrature. The kind and the plane are used in longitude mode
  // alone; the other titles speak of angular distance.
  const std::string kind = s.opposition ? " Opposition " : (s.quadrature ? " Quadrature " : "Conjunction ");
  const std::string plane = c.ecliptic ? "in Longitude " : "in Right Asc. ";
  // Oppositions and elongations reach 180 degrees: the mask grows a digit
  // rather than overflow ("%180.000").
  const double limit = AngleLimitDegrees(s);
  // The switch comes at 99.9995 because that value already rounds to 100.000 at three decimals,
  // one digit more than the shorter mask holds.
  const std::string within =
      "(within " + FormatMask(std::fabs(limit) < 99.9995 ? "##.###" : "###.###", limit) + kDeg;
  if (c.topocentric) {
    std::string t = s.longitudeMode ? "  Conditions of topocentric " + kind + plane
                                    : (s.maxElongation ? "  Conditions of maximum topocentric angular distance "
                                                       : "  Conditions of minimum topocentric angular distance ");
    return t + within + "). Lat = " + FormatMask("###.##", c.siteLatitude * kDegPerRad) + kDeg +
           "  Long = " + FormatMask("###.##", c.siteLongitude * kDegPerRad) + kDeg + "    " + c.siteName;
  }
  // "centric" is appended later, so the Earth gives "geocentric" and a centre named Mars gives
  // "Mars-centric".
  const std::string centre = c.centreIndex == c.earthIndex ? "geo" : Trim(Body(c, c.centreIndex).name) + "-";
  // With the aberration the searches compare apparent directions (light time
  // and the observer's velocity), with light time alone astrometric ones.
  const std::string light =
      c.lightTime ? (c.aberration ? " (Apparent) " : " (Corrected for Light-Time) ") : " (Geometric) ";
  std::string t = s.longitudeMode
                      ? "  Conditions of " + centre + "centric " + kind + plane + light
                      : std::string(s.maxElongation ? "  Conditions of maximum " : "  Conditions of minimum ") +
                            centre + "centric angular distance " + light;
  return t + within + ")";
}

// The time to cross a circle of radius contact on a straight path whose closest point lies at
// separation: half the chord is the root of contact squared minus separation squared. With
// separation 3, contact 5 and speed 2 the result is 2 * 4 / 2 = 4. Degrees with degrees per second
// give seconds.
double ContactDuration(double separation, double contact, double angularSpeed) {
  // The negated comparisons also catch NaN, which would pass a plain "<=" test. Past this line the
  // root has a positive argument.
  if (!(angularSpeed > 0) || !(contact > std::fabs(separation))) return 0;
  return 2 * std::sqrt(contact * contact - separation * separation) / angularSpeed;
}

std::string BodyIdentifier(const BodyIdentity& b, int bodyNumber) {
  // A catalogue number with a fraction is not printable as an identifier, so the body's own index
  // with a C stands in: number 0.5 at index 12 prints as 12C. Whole numbers are printed as they
  // are.
  if (b.catalogueNumber != std::trunc(b.catalogueNumber)) return FormatMask("#####", bodyNumber) + "C ";
  return FormatMask("###### ", b.catalogueNumber);
}

std::string EventDateTime(const ReportContext& c, double time) {
  // The zone shifts just the calendar text. The JD2000 columns of the lines are made from the
  // unshifted event time.
  const double zone = c.localTime ? timescale::ZoneOffsetDays(c.siteLongitude) : 0;
  const timescale::CalendarParts p = timescale::CalendarFromEpoch(time, zone);
  return p.dateText + " " + p.timeText;
}

std::string DistanceLine(const ReportContext& c, const DistanceEvent& e) {
  const int i = PairFirst(e.pairKey), j = PairSecond(e.pairKey);
  const BodyIdentity& b1 = Body(c, i);
  const BodyIdentity& b2 = Body(c, j);
  // The pair key may hold the two bodies in either order, so both are tested.
  const bool earthMoon = (i == c.earthIndex && j == c.moonIndex) || (i == c.moonIndex && j == c.earthIndex);
  std::string line = BodyIdentifier(b1, i) + BodyIdentifier(b2, j) + EventDateTime(c, e.time);
  line += FormatMask("##########.##### ", e.time - kCalendarShift);
  // The Earth and Moon are so close in Gm that their distance is printed a thousand times larger,
  // in Mm: 0.3844 becomes 384.4. The header text does not change for such a line.
  line += FormatMask(" ####.###### ", earthMoon ? e.distance * 1000 : e.distance);
  line += FormatMask("###.#### ", e.speed);
  const double radii = b1.radius + b2.radius;
  // The logarithm of the distance in units of the summed radii: 0 means the surfaces touch, 2
  // means a hundred times that distance. Pairs without a known radius get the filler 99.99.
  line += FormatMask("##.## ", radii > 0 && e.distance > 0 ? std::log10(e.distance / radii) : 99.99);
  line += FormatMask("###.## ", NegativeLog(e.deflection));
  // NegativeLog drops the sign, so it is written as a character of its own before the magnitude.
  line += e.pDa < 0 ? " -" : " +";
  // A very small value gives a large logarithm, 1e-200 giving 200, so the figure is capped to fit
  // the mask.
  line += FormatMask("###.## ", std::min(NegativeLog(e.pDa), 99.99));
  line += FormatMask("###.## ", NegativeLog(e.pDn));
  // The kilometres become Gm and the two errors add as squares: 3 km and 4 km give 5 km, printed
  // as 0.000005.
  const double s1 = SigmaKm(b1, e.time) / 1e6, s2 = SigmaKm(b2, e.time) / 1e6;
  line += FormatMask("#.###### ", std::sqrt(s1 * s1 + s2 * s2));
  // Working copies, because referToEquinox changes the vector in place and the event is const.
  double h1[3] = {e.helio1[0], e.helio1[1], e.helio1[2]};
  double h2[3] = {e.helio2[0], e.helio2[1], e.helio2[2]};
  const SearchSettings& s = *c.settings;
  // The callback is used when it is set and neither precession, an extremes search nor a custom
  // direction is on; otherwise the vectors are printed as the event holds them.
  if (c.referToEquinox && !c.precession && !s.extremaOn && !s.customDirection) {
    c.referToEquinox(h1, e.time - kCalendarShift);
    c.referToEquinox(h2, e.time - kCalendarShift);
  }
  double ecl1[3], ecl2[3], lon, lat;
  // This report gives ecliptic longitude and latitude whatever c.ecliptic says, and for the first
  // body alone; the second body adds its distance r2.
  ToEcliptic(h1, c.obliquity, ecl1);
  ToEcliptic(h2, c.obliquity, ecl2);
  Spherical(ecl1, lon, lat);
  line += FormatMask("###.#### ", lon) + FormatMask("###.#### ", lat);
  line += FormatMask("##.###### ", Norm(ecl1) / c.AU) + FormatMask("##.###### ", Norm(ecl2) / c.AU);
  line += FitWidth(b1.name, 9) + " " + FitWidth(b2.name, 9);
  if (e.inaccurate) MarkInaccurate(line);
  return line;
}

// Also decides which extra reports the event belongs to: eclipseOut and overlapOut are filled when
// not null, and WriteContact routes the line by them.
std::string AngleLine(const ReportContext& c, const AngularEvent& e, bool* eclipseOut, bool* overlapOut) {
  const SearchSettings& s = *c.settings;
  const bool star = StarSearch(s);
  const int i = PairFirst(e.pairKey), j = PairSecond(e.pairKey);
  const BodyIdentity& b1 = Body(c, i);
  // In a star search j is an index into the star arrays, not the bodies, so looking it up with
  // Body would bring in an unrelated radius and name. The conditional yields a temporary copy,
  // which the const reference keeps alive to the end of the function.
  const BodyIdentity& b2 = star ? BodyIdentity{} : Body(c, j);
  const double observerRadius = Body(c, c.centreIndex).radius;
  // d2 stays 0 for a star, and the later tests on d2 > 0 rely on that to leave the second body
  // out.
  const double d1 = Norm(e.vector1), d2 = star ? 0 : Norm(e.vector2);
  const double dm = e.separation;

  // Eclipse limit S and the overlap of the apparent disks, degrees.
  double limit = 0, overlapLimit = 0;
  if (star) {
    // A star has no disk and no parallax here, so only the first body counts. Radius 1737 at
    // distance 384400, seen from a body of radius 6378, gives a limit of about 1.21 degrees and an
    // overlap limit of about 0.26.
    limit = d1 > 0 ? kDegPerRad * (observerRadius + b1.radius) / d1 : 0;
    overlapLimit = d1 > 0 ? kDegPerRad * b1.radius / d1 : 0;
  } else if (d1 > 0 && d2 > 0) {
    // The limit treats the near and far body differently, so they are sorted by distance first.
    // Equal distances count body 1 as the nearer.
    const bool firstNearer = d1 <= d2;
    const double rn = firstNearer ? b1.radius : b2.radius, dn = firstNearer ? d1 : d2;
    const double rf = firstNearer ? b2.radius : b1.radius, df = firstNearer ? d2 : d1;
    // Both disks seen from some point of the observer's body: the near body's
    // parallax widens the limit, the far body's narrows it (the observer's
    // radius added to the near term, as for a star).
    limit = kDegPerRad * ((rf - observerRadius) / df + (rn + observerRadius) / dn);
    // Radii 1737 and 696000 at distances 384400 and 149600000 give an overlap limit of about 0.53
    // degrees, while the eclipse limit for an observer radius of 6378 is about 1.47.
    overlapLimit = kDegPerRad * (rf / df + rn / dn);
  }
  // When a needed distance is zero both limits stay 0, so a separation of 0 or more counts as
  // neither eclipse nor overlap.
  const bool eclipse = dm < limit;
  if (eclipseOut) *eclipseOut = eclipse;
  if (overlapOut) *overlapOut = dm < overlapLimit;

  std::string line = BodyIdentifier(b1, i) + (star ? StarIdentifier(c, j) : BodyIdentifier(b2, j)) +
                     EventDateTime(c, e.time);
  line += FormatMask("##########.##### ", e.time - kCalendarShift);
  line += FormatMask(" ###.##### ", dm);
  // The masks differ but both fill the same number of columns, so the fields after this one do not
  // move.
  line += c.topocentric ? FormatMask("###.##  ", e.altitude) : FormatMask("#.##### ", limit);

  // The factor 1e-6 turns the kilometres of SigmaKm into the Gm of the vectors; dividing by the
  // distance gives the error as an angle.
  const double a1 = d1 > 0 ? kDegPerRad * 1e-6 * SigmaKm(b1, e.time) / d1 : 0;
  double a2 = 0;
  if (star) {
    int code = 0;
    if (c.stars && j >= 0 && j < static_cast<int>(c.stars->errorCode.size())) code = c.stars->errorCode[j];
    // The code is a logarithmic error scale: 0 stands for one milliarcsecond, 10 for two and 100
    // for 1024. Dividing by 3600000 turns milliarcseconds into degrees. A star without a code
    // counts as 0.
    a2 = std::pow(2.0, code / 10.0) / 3600000;
  } else if (d2 > 0) {
    a2 = kDegPerRad * 1e-6 * SigmaKm(b2, e.time) / d2;
  }
  // The errors of the two directions add as squares, as in DistanceLine.
  line += FormatMask("#.##### ", std::sqrt(a1 * a1 + a2 * a2));

  double v1[3], v2[3];
  // vector2 must be filled for a star search too: its latitude is printed and the position angle
  // needs its direction, even though its length is ignored.
  if (c.ecliptic) {
    ToEcliptic(e.vector1, c.obliquity, v1);
    ToEcliptic(e.vector2, c.obliquity, v2);
  } else {
    std::copy(e.vector1, e.vector1 + 3, v1);
    std::copy(e.vector2, e.vector2 + 3, v2);
  }
  double lon1, lat1, lon2, lat2;
  Spherical(v1, lon1, lat1);
  Spherical(v2, lon2, lat2);
  const char* coordinate = star ? "###.### " : "###.## ";
  line += FormatMask(coordinate, lon1) + FormatMask(coordinate, lat1) + FormatMask(coordinate, lat2);

  // The Moon seen from the Earth keeps its distance in Gm, because in AU it would be near 0.0026
  // and lose most of its digits. The same rule applies to body 2 below.
  const bool moonFromEarth = i == c.moonIndex && c.centreIndex == c.earthIndex;
  line += FormatMask("##.###### ", moonFromEarth ? d1 : d1 / c.AU);
  if (!star) {
    const bool moon2 = j == c.moonIndex && c.centreIndex == c.earthIndex;
    line += FormatMask("##.###### ", moon2 ? d2 : d2 / c.AU);
  }

  // Position angle of body 2 seen from body 1, from north through east.
  double dl = lon1 - lon2;
  while (dl > 180) dl -= 360;
  while (dl < -180) dl += 360;
  // The longitude difference was wrapped first, so 359 against 1 counts as -2 and not 358. Body 2
  // due north gives atan2 = -90 and p = 0; body 2 due east gives atan2 = 180 and p = -270, which
  // becomes 90 below. The cosine shrinks the longitude step to true angular size.
  double p = -(std::atan2(lat1 - lat2, dl * std::cos(lat1 / kDegPerRad)) * kDegPerRad + 90);
  p = std::fmod(p, 360.0);
  // fmod keeps the sign of its argument, so negative angles still need a turn added.
  if (p < 0) p += 360;
  line += FormatMask("### ", p);
  line += FormatMask("####", e.elongation);
  // A magnitude below -99.95 marks one that is not known. Six blanks take the width of the mask,
  // so the following columns stay aligned.
  line += e.magnitude1 < -99.95 ? std::string(6, ' ') : FormatMask(" ###.#", e.magnitude1);
  line += e.magnitude2 < -99.95 ? std::string(6, ' ') : FormatMask(" ###.#", e.magnitude2);

  // Duration of the passage and half-width of the time window; both need
  // the angular speed (an event without one leaves the columns blank). The
  // Moon's eclipses and occultations come with their contacts on the Earth
  // (or at the site); otherwise the contacts are those seen from the
  // observer's centre (I to IV of a transit), where the separation equals
  // the sum of the apparent semi-diameters; the eclipse limit S, wider by the
  // parallaxes, only decides whether the line is an eclipse somewhere on the
  // observer's body.
  const double w = std::fabs(e.angularSpeed);
  // The test uses the wide eclipse limit, while the duration uses the smaller sum of
  // semi-diameters, so an eclipse line can show a duration of 0.0.
  if (eclipse && w > 0) {
    const double contact = kDegPerRad * ((d1 > 0 ? b1.radius / d1 : 0) + (d2 > 0 ? b2.radius / d2 : 0));
    // A negative contactSeconds means that no contacts were worked out for the event, and the
    // duration is then computed from the separation, contact sum and speed.
    const double tm = e.contactSeconds >= 0 ? e.contactSeconds : ContactDuration(dm, contact, w);
    // Long durations drop the decimal; both masks are eight columns wide, as is the blank of the
    // other branch.
    line += tm > 999.94 ? FormatMask(" ###### ", tm) : FormatMask(" ####.# ", tm);
  } else {
    line += std::string(8, ' ');
  }
  if (s.quadrature || s.customDirection || w <= 0) {
    line += std::string(10, ' ');
  } else {
    const double theta = AngleLimitDegrees(s);
    // Half the chord through the search limit, divided by the speed: theta 5, dm 3 and w 0.001
    // degrees per second give 4 / 3.6, about 1.1 hours. The max keeps the root real when dm
    // exceeds theta.
    line += FormatMask("######.#  ", std::sqrt(std::max(0.0, theta * theta - dm * dm)) / (3600 * w));
  }
  line += FitWidth(b1.name, 9) + " " + (star ? StarNames(c, j) : FitWidth(b2.name, 9));
  // The mark goes in last because it overwrites a column of the finished line. WriteContact builds
  // the line again without it for the warning report.
  if (e.inaccurate) MarkInaccurate(line);
  return line;
}

std::string ImpactLine(const ReportContext& c, const ImpactEvent& e) {
  const int i = PairFirst(e.pairKey), j = PairSecond(e.pairKey);
  const BodyIdentity& b1 = Body(c, i);
  const BodyIdentity& b2 = Body(c, j);
  std::string line = BodyIdentifier(b1, i) + BodyIdentifier(b2, j) + EventDateTime(c, e.time);
  line += FormatMask(" ####.###### ", e.distance) + FormatMask("###.#### ", e.speed);
  if (i == c.earthIndex)
    line += FormatMask("####.### ", e.longitude) + FormatMask(" ###.###  ", e.latitude);
  else
    line += std::string(18, ' ');
  line += FormatMask("###  ", e.azimuth) + FormatMask("###  ", e.altitude);
  line += FitWidth(b1.name, 9) + " " + FitWidth(b2.name, 9);
  return line;
}

std::string ExtremesLine(const ReportContext& c, const ExtremesEvent& e) {
  const BodyIdentity& b = Body(c, e.body);
  double lon, lat;
  // The vector goes in unrotated, unlike in AngleLine, so it must already be in the frame that the
  // header names.
  Spherical(e.vector, lon, lat);
  const char* kind = e.kind == ExtremeKind::Maximum ? " Max " : (e.kind == ExtremeKind::Minimum ? " Mi  " : "     ");
  // The body's index is printed here, not its catalogue number as in the pair reports. Kinds other
  // than maximum and minimum leave the kind column blank.
  return FormatMask("###### ", e.body) + FormatMask("#########.##### ", e.time - kCalendarShift) +
         EventDateTime(c, e.time) + " " + kind + FormatMask("###.##### ", lat) +
         FormatMask("####.##### ", lon) + " " + FitWidth(b.name, 9);
}

// A short text naming both partners of a contact. For a star the first 16 columns of StarNames are
// taken, which is the name without the designation.
std::string ContactSummary(const ReportContext& c, int64_t key, bool starSearch) {
  const int i = PairFirst(key), j = PairSecond(key);
  std::string second;
  if (starSearch) {
    second = StarIdentifier(c, j) + Trim(StarNames(c, j).substr(0, 16));
  } else {
    second = BodyIdentifier(Body(c, j), j) + Body(c, j).name;
  }
  return "  " + BodyIdentifier(Body(c, i), i) + Body(c, i).name + " / " + second;
}

// ---------------------------------------------------------------- files

std::string MainReportName(const SearchSettings& s) {
  // The extremes report is the main one when no pair search runs. If both kinds are on, the pair
  // report is the one FinishSearchRun lists.
  if (s.extremaOn && !PairSearchOn(s)) return ExtremesFileName(s);
  return kMinDistFile;
}

// Writes the headers that the Write functions later append to. A failure leaves here as a RunError
// from Commit. The conditions must agree with those in the Write functions and in ReportsToEmpty.
void StartReports(const ReportContext& c) {
  const SearchSettings& s = *c.settings;
  ReportFiles files(c);
  // Three opening lines, with a blank one between settings and header.
  if (s.extremaOn) files.Add(ExtremesFileName(s), {SettingsLine(c), "", ExtremesHeader(c)});
  if (PairSearchOn(s)) {
    const std::vector<std::string> head = MainReportHead(c);
    files.Add(kMinDistFile, head);
    const std::string header = head.back();
    files.Add(kWarningFile, {header});
    if (s.distanceLimit != 0) files.Add(kImpactFile, {ImpactHeader()});
    if (s.multipleConjunction) files.Add(kMultipleFile, {MultipleConjunctionHeader(c)});
    // The eclipse and occultation reports open with the title and the column header but without
    // the settings lines of a custom direction.
    const std::vector<std::string> titled = {ReportTitle(c), header};
    if (LunarEclipseSearchOn(c)) files.Add(kLunarEclipseFile, {LunarEclipseTitle(), LunarEclipseHeader()});
    if (c.topocentric) {
      files.Add(kSelOccFile, titled);
      files.Add(kTopoEclFile, titled);
    } else {
      files.Add(kEclipsesFile, titled);
    }
    // This empty file is part of the set and is deleted again by the loop at the end. If it cannot
    // be written, Commit throws and the run's other files are not replaced either.
    files.Add("TMP.OCC", {});
  }
  // Must come before the deletion below: if it throws, the path files of the earlier run are still
  // there along with its reports.
  files.Commit();
  if (!PairSearchOn(s)) return;
  // Occultation path files of an earlier run (TMP.OCC among them); removing
  // a name never touches what a link there points to.
  const std::string dir = c.dir.empty() ? "." : c.dir;
  // The result of remove is ignored, so a file that cannot be deleted does not stop the search.
  for (const std::string& name : platform::ListFiles(dir, "*.OCC")) std::remove(PathOf(c, name).c_str());
}

// Returns false without writing when the reports were not started, which keeps new lines out of an
// earlier run's files. The line and the summary are handed back before the append, so the caller
// has them even when the disk write fails.
bool WriteContact(const ReportContext& c, const DistanceEvent& e, std::string* lineOut, std::string* summary) {
  if (!c.reportsStarted) return false;
  return TrapFaults(
      [&] {
        const std::string line = DistanceLine(c, e);
        if (lineOut) *lineOut = line;
        if (summary) *summary = ContactSummary(c, e.pairKey, false);
        AppendReportLine(PathOf(c, kMinDistFile), line);
      },
      [&](const RunError& err) { ShowWriteError(c, err); });
}

// The main report comes first. A failed append throws and skips the appends after it, so an event
// can be in the main report but missing from the special ones.
bool WriteContact(const ReportContext& c, const AngularEvent& e, std::string* lineOut, std::string* summary) {
  if (!c.reportsStarted) return false;
  return TrapFaults(
      [&] {
        bool eclipse = false, overlap = false;
        std::string line = AngleLine(c, e, &eclipse, &overlap);
        if (lineOut) *lineOut = line;
        if (summary) *summary = ContactSummary(c, e.pairKey, StarSearch(*c.settings));
        AppendReportLine(PathOf(c, kMinDistFile), line);
        // Seen from a body's centre, the wide limit decides: an eclipse somewhere on that body
        // counts. At a site, the disks themselves must overlap, so the next line tests the other
        // flag.
        if (eclipse && !c.topocentric) AppendReportLine(PathOf(c, kEclipsesFile), line);
        if (overlap && c.topocentric) AppendReportLine(PathOf(c, kTopoEclFile), line);
        if (e.inaccurate) {
          // The warning report holds the line without its mark.
          AngularEvent plain = e;
          plain.inaccurate = false;
          AppendReportLine(PathOf(c, kWarningFile), AngleLine(c, plain));
        }
      },
      [&](const RunError& err) { ShowWriteError(c, err); });
}

// The impact report gets its header from StartReports when a distance limit is set, so impacts
// should come from distance searches.
bool WriteImpact(const ReportContext& c, const ImpactEvent& e) {
  if (!c.reportsStarted) return false;
  return TrapFaults(
      [&] {
        AppendReportLine(PathOf(c, kImpactFile), ImpactLine(c, e));
      },
      [&](const RunError& err) { ShowWriteError(c, err); });
}

bool WriteExtremes(const ReportContext& c, const ExtremesEvent& e) {
  if (!c.reportsStarted) return false;
  return TrapFaults(
      [&] {
        AppendReportLine(PathOf(c, ExtremesFileName(*c.settings)), ExtremesLine(c, e));
      },
      [&](const RunError& err) { ShowWriteError(c, err); });
}

// Body 0 is left out, and the loop stops at the shorter of bodyCount and the flag list. Without an
// approach the old list is replaced by an empty file. Commit may throw RunError, which
// FinishSearchRun catches.
void WriteApproachList(const ReportContext& c, const SearchRunFlags& flags) {
  std::vector<std::string> lines;
  for (int i = 1; i <= c.bodyCount && i < static_cast<int>(flags.approached.size()); ++i) {
    if (!flags.approached[i]) continue;
    const BodyIdentity& b = Body(c, i);
    lines.push_back(FormatMask("#####  ", b.catalogueNumber) + FitWidth(b.name, 9));
  }
  ReportFiles files(c);
  files.Add(kApproachListFile, lines);
  files.Commit();
}

// An upper bound on the lines to list, as ListReport also stops at the end of the file. Ten events
// of a plain pair search give 12: title, header and events. A custom direction has two more
// opening lines, giving 14.
int ListingLineCount(const SearchSettings& s, int eventCount) {
  int lines = eventCount + 2;
  if (s.customDirection || (s.extremaOn && !PairSearchOn(s))) lines += 2;
  return lines;
}

namespace {

// Columns of a listing line (the widest report).
constexpr int kListingColumns = 180;

// The listing's size: 180 columns by the console's rows, or on a terminal
// smaller than that the terminal itself (the lines are then shown a window
// at a time, scrolled sideways).
void ListingSize(platform::Console& console, int& columns, int& rows) {
  // Starts from the full size and then only shrinks it. A terminal of 100 by 20 gives 100 columns
  // and at most 20 rows; the lower bounds of 40 and 5 keep room for text and prompt. A reported
  // size of 0 is ignored.
  columns = kListingColumns;
  rows = console.Height();
  if (!console.backend().HasInput()) return;  // headless: the full width, always
  int terminalColumns = 0, terminalRows = 0;
  console.LargestSize(terminalColumns, terminalRows);
  if (terminalColumns > 0 && terminalColumns < kListingColumns) columns = std::max(terminalColumns, 40);
  if (terminalRows > 0 && terminalRows < rows) rows = std::max(terminalRows, 5);
}

// Draws the window of the page that starts at offset. The lines are already in CP437, one byte per
// column, so cutting them by bytes cannot split a character.
void ShowListingPage(platform::Console& console, const std::vector<std::string>& page, int offset,
                     int columns) {
  console.SetColor(14, 1);
  console.Clear();
  for (size_t k = 0; k < page.size(); ++k) {
    const std::string& line = page[k];
    // substr throws when its start lies beyond the end of the string, so lines shorter than the
    // offset are skipped and their rows stay blank.
    if (static_cast<size_t>(offset) < line.size())
      console.PrintAt(static_cast<int>(k) + 1, 1, line.substr(static_cast<size_t>(offset), static_cast<size_t>(columns)), 14, 1);
  }
  std::string prompt = " Press a key to continue, Esc to terminate output ... ";
  // The scroll keys are mentioned only when the window is narrower than the report. With 100
  // columns at offset 50 the prompt reads "columns 51-150 of 180".
  if (columns < kListingColumns) {
    char where[96];
    std::snprintf(where, sizeof where, " Key: next page, Esc: end, Left/Right: columns %d-%d of %d ", offset + 1,
                  offset + columns, kListingColumns);
    prompt = where;
  }
  console.PrintAt(static_cast<int>(page.size()) + 2, 1, prompt, 12, 1);
  console.SetColor(14, 1);
}

}  // namespace

// Returns false only when the file cannot be opened; ending the listing with Esc still counts as
// true.
bool ListReport(platform::Console& console, const std::string& path, int lineCount) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  int columns = kListingColumns, rows = 26;
  ListingSize(console, columns, rows);
  console.Resize(columns, rows);
  console.Sleep(300);
  console.SetColor(14, 1);
  console.Clear();
  // Two rows are kept for the blank row and the prompt that ShowListingPage adds: 26 rows hold 24
  // lines, with the prompt on row 26.
  const int perScreen = std::max(1, rows - 2);
  // Left and Right move the window by half its width, kept across pages.
  const int step = std::max(10, columns / 2 / 10 * 10);
  // At full width this is 0, which switches sideways scrolling off. With 100 columns it is 80 and
  // the step is 50, so Right goes from 0 to 50 and then 80.
  const int lastOffset = std::max(kListingColumns - columns, 0);
  int offset = 0;
  std::vector<std::string> page;
  std::string line;
  int shown = 0;
  // One line is read ahead so that the loop knows whether more follow and can show the last,
  // partly filled page. A count of 0 lists nothing.
  bool more = static_cast<bool>(std::getline(in, line)) && lineCount > 0;
  while (more) {
    // The file is opened in binary mode, so a carriage return before the newline would otherwise
    // reach the screen.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    page.push_back(platform::Utf8ToCp437(line));
    ++shown;
    // The count is tested before getline, so no line beyond lineCount is read.
    more = shown < lineCount && static_cast<bool>(std::getline(in, line));
    if (static_cast<int>(page.size()) >= perScreen || !more) {
      std::string key;
      // Left and Right redraw the same page at a new offset; other keys leave the loop and go on
      // to the next page or end the listing.
      for (;;) {
        ShowListingPage(console, page, offset, columns);
        try {
          key = console.WaitKey();
        } catch (const platform::ScriptExhausted&) {
          key = "\x1b";  // nobody to read the rest
        }
        // Arrow keys come as two characters, the first a NUL. The explicit length 2 is needed
        // because a plain literal would end at the NUL.
        if (lastOffset > 0 && key == std::string("\0K", 2)) {
          offset = std::max(offset - step, 0);
        } else if (lastOffset > 0 && key == std::string("\0M", 2)) {
          offset = std::min(offset + step, lastOffset);
        } else {
          break;
        }
      }
      // Leaves without clearing, so the last page stays on screen; AskDisplayPaths clears the
      // screen itself for that reason.
      if (key == "\x1b") break;
      console.Clear();
      page.clear();
    }
  }
  console.SetColor(14, 1);
  return true;
}

// Closes a run: it writes the approach list, lists the main report and resets the event count. The
// count must be reset after the listing, because it sets how many lines are shown.
void FinishSearchRun(platform::Console& console, const ReportContext& c, SearchRunFlags& flags) {
  const SearchSettings& s = *c.settings;
  if (!c.reportsStarted) {
    // The old reports of an earlier run are not this run's: nothing to list,
    // but the reason, which the run's screens have drawn over since.
    flags.eventCount = 0;
    // A run without a terminal has nobody to read the screen, so the reason also goes to stderr.
    if (!console.backend().HasInput()) std::fprintf(stderr, "travo: %s\n", c.startFault.c_str());
    console.SetColor(14, 1);
    console.Clear();
    console.PrintAt(10, 3, c.startFault, 12, 1);
    console.PrintAt(12, 3, "The reports of this search were not written; the old ones are kept.", 14, 1);
    console.PrintAt(14, 3, " Press a key to continue ", 14, 1);
    try {
      console.WaitKey();
    } catch (const platform::ScriptExhausted&) {
      // an unattended run goes on without the key
    }
    return;
  }
  if (PairSearchOn(s)) {
    // A failure here is shown on the screen but does not stop the listing, since the main report
    // is a separate file.
    try {
      WriteApproachList(c, flags);
    } catch (const RunError& e) {
      console.PrintAt(3, 14, platform::Utf8ToCp437(FormatErrorWithReason(e, "FinishSearchRun", e.line())), 12, 1);
    }
  }
  ListReport(console, PathOf(c, MainReportName(s)), ListingLineCount(s, flags.eventCount));
  flags.eventCount = 0;
}

// Returns true when the paths were shown or the picture was written. With a picture name the map
// goes to a file and the user is told where; otherwise the viewer opens it on the display.
bool AskDisplayPaths(platform::Console& console, int off,
                     const std::function<int(const std::string& picture)>& runViewer,
                     const std::string& picture, const std::string& pathsNote) {
  // On a screen of its own: the listing may have been left at a full page.
  console.SetColor(14, 1);
  console.Clear();
  console.PrintAt(10, off + 25, "Display Paths (Y or N) ?  ", 14, 1);
  if (!pathsNote.empty())
    console.PrintAt(12, off + 5, platform::Utf8ToCp437(pathsNote), 11, 1);
  std::string key;
  try {
    // An unattended run that has no key left counts as a No.
    key = console.WaitKey();
  } catch (const platform::ScriptExhausted&) {
    return false;
  }
  if (key != "Y" && key != "y") return false;
  if (!picture.empty()) {
    // No window can show the map: it goes into a picture, and the screen says where.
    std::error_code ec;
    // The old picture goes first, so that the existence test below cannot mistake a picture from
    // an earlier run for this one. An error in removing it is ignored.
    std::filesystem::remove(picture, ec);
    // Without a viewer the status is -1, which ends in the failure message.
    const int status = runViewer ? runViewer(picture) : -1;
    const std::filesystem::path where = std::filesystem::absolute(picture, ec);
    // Exit status 0 alone is not enough; the file must be there as well.
    const bool written = status == 0 && std::filesystem::exists(picture, ec);
    std::vector<std::string> lines;
    if (written) {
      lines.push_back("No display to show the paths: the map is written to");
      lines.push_back("  " + where.string());
      if (!console.DumpDir().empty()) {
        const std::filesystem::path copy = std::filesystem::path(console.DumpDir()) / where.filename();
        // The copy for the dump directory is an extra: if it fails, its line is left out and the
        // result is still a success.
        std::filesystem::copy_file(picture, copy, std::filesystem::copy_options::overwrite_existing, ec);
        if (!ec) lines.push_back("and to " + std::filesystem::absolute(copy, ec).string());
      }
    } else {
      lines.push_back("No display to show the paths, and the map could not be written to");
      lines.push_back("  " + where.string() + " (travo-paths exit status " + std::to_string(status) + ")");
    }
    // Yellow (14) for success, red (12) for failure. At most three lines are made, so they end
    // above the key prompt on row 18.
    for (size_t k = 0; k < lines.size(); ++k)
      console.PrintAt(14 + static_cast<int>(k), off + 5, platform::Utf8ToCp437(lines[k]), written ? 14 : 12, 1);
    console.PrintAt(18, off + 5, "Press a key to continue", 14, 1);
    try {
      console.WaitKey();
    } catch (const platform::ScriptExhausted&) {
    }
    console.Clear();
    return written;
  }
  // The viewer's status is not looked at in this branch; true is returned whatever it was.
  if (runViewer) runViewer("");
  console.Sleep(200);
  console.SetTitle("TRAVO11.00");
  return true;
}

// Makes the list that Body looks up by index, so positions must match the body set: 0 to bodyCount
// + 1, hence the size of bodyCount + 2. Entries beyond the names keep their defaults, and the
// uncertainty fields are not filled here.
std::vector<BodyIdentity> BodyIdentitiesFromSet(const BodySet& b) {
  std::vector<BodyIdentity> out(static_cast<size_t>(std::max(b.bodyCount, 0)) + 2);
  for (int i = 0; i <= b.bodyCount + 1 && static_cast<size_t>(i) < b.name.size(); ++i) {
    BodyIdentity& id = out[i];
    id.name = b.name[i];
    id.radius = b.radius[i];
    // Indexes above majorCount up to bodyCount are the minor bodies. For those a positive ngScale
    // takes the place of bodyNumber as the catalogue number; the last entry, bodyCount + 1, is
    // outside the range.
    const bool minor = i > b.majorCount && i <= b.bodyCount;
    id.catalogueNumber = minor && b.ngScale[i] > 0 ? b.ngScale[i] : b.bodyNumber[i];
  }
  return out;
}

// ---------------------------------------------------------------- run screen

std::vector<BannerLine> SearchBanner(const SearchSettings& s, int n, const std::vector<std::string>& names,
                                     bool ecliptic, int off) {
  std::vector<BannerLine> lines;
  // Gives an empty text for an index outside the list, so a missing name shortens the line instead
  // of reading past the end.
  auto nameOf = [&](int i) {
    return i >= 0 && i < static_cast<int>(names.size()) ? names[i] : std::string();
  };
  // Without a pair search there is one line for the extremes search, or an empty banner when that
  // is off too.
  if (!PairSearchOn(s)) {
    if (!s.extremaOn) return lines;
    std::string what = s.zeroMode ? "Zero " : "Max. and Min. ";
    if (s.stationaryMode)
      what += ecliptic ? "Longitudes " : "Right Ascens. ";
    else
      what += ecliptic ? "Latitudes " : "Declinations ";
    lines.push_back({18, off + (s.zeroMode ? 15 : 20), "Looking for " + what});
    return lines;
  }
  const bool distance = s.distanceLimit != 0;
  std::string kind = "Approaches";
  if (!distance) kind = s.longitudeMode ? (ecliptic ? "Longit.Conj." : "R.A. Conjun.") : "Angul. Conj.";
  lines.push_back({17, off + 25, "Looking for Close " + kind});

  std::string between = "between ";
  // The order of the tests matters: star mode comes first, then the Moon against the rest, then a
  // selected body, and otherwise the whole list. The body count shown is n for distances and n - 1
  // for angles, except for the Moon, which shows n - 2.
  if (s.starMode) {
    between += "Stars & ";
    between += s.moonMode ? "  Moon " : FormatMask("* * #", distance ? n : n - 1) + " bodies";
  } else if (s.moonMode && !s.eclipseMode && s.secondBody < 0) {
    between += std::string(" Moon ") + " &" + FormatMask("* * #", n - 2);
  } else if (s.selectedBody >= 0) {
    between += Trim(nameOf(s.selectedBody)) + " & ";
    if (s.eclipseMode)
      between += "  Sun";
    else if (s.secondBody >= 0)
      between += Trim(nameOf(s.secondBody));
    else
      between += FormatMask("* * #", distance ? n : n - 1);
  } else {
    between += "all the " + FormatMask("* * #", distance ? n : n - 1) + " bodies";
  }
  lines.push_back({18, off + 25, between});

  double limit;
  std::string unit;
  if (distance) {
    // The limit is shown without its sign and a thousand times larger in kilometres: 5 gives 5000
    // km.
    limit = std::fabs(1000.0 * s.distanceLimit);
    unit = " km";
  } else {
    // The limit counts thousandths of a degree, each 3.6 arcseconds, so 1000 gives 3600". The star
    // limit is used when no angle limit is set.
    limit = 3.6 * std::fabs(static_cast<double>(s.angleLimit != 0 ? s.angleLimit : s.starAngleLimit));
    unit = "\"";
  }
  if (s.moonMode) limit += 371;
  lines.push_back({19, off + 25, "within distance <" + FormatMask("* * * * ", limit) + unit});
  // Two labels on the same row, 16 columns apart, leaving room between them for a running figure.
  lines.push_back({20, off + 25, "checks:"});
  lines.push_back({20, off + 41, "found:"});
  return lines;
}

// Waits for a key and then blanks the message with as many spaces as it has characters.
void ReportBodyOverflow(platform::Console& console) {
  const std::string text = "WARNING! : TOO MANY BODIES OVERFLOW MEMORY ALLOCATION!";
  console.PrintAt(3, 14, text);
  console.WaitKey();
  console.PrintAt(3, 14, std::string(text.size(), ' '));
}

}  // namespace travo::search
