// The ephemeris tables: the frame header, the time block, and one row per
// body in the rectangular, equatorial, ecliptic or horizontal layout, with
// magnitudes, phases and the times of rising, transit and setting.
//
// The tables are built as a Page of coloured text runs (CP437 text), which
// PaintPage draws into the console grid and PageLines turns into plain text
// lines (UTF-8) for files, so the screen and the file output share one
// layout. Rows and columns count from 1.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/real.h"
#include "core/session_state.h"
#include "frame/epoch_frame.h"
#include "frame/sidereal_time.h"
#include "reduce/apparent.h"
#include "reduce/ephemeris_options.h"
#include "timescale/delta_t.h"

namespace travo::platform {
class Console;
}

namespace travo::reduce {

// Console colours used by the tables.
enum TableColour : int {
  kBlack = 0, kBlue = 1, kGreen = 2, kRed = 4, kBrown = 6, kLightGrey = 7, kDarkGrey = 8,
  kLightGreen = 10, kLightCyan = 11, kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15,
};
constexpr char kDegreeSign = static_cast<char>(248);  // CP437
using frame::kSiderealRate;
constexpr double kHorizonRefraction = 0.00989;        // rad, at the horizon

struct TextRun {
  int row = 1, col = 1;
  std::string text;  // CP437, or UTF-8 when utf8
  int fg = kYellow, bg = kBlue;
  bool utf8 = false;  // a user's text (a site's name): each character shown as itself
};

struct Page {
  std::vector<TextRun> runs;
  void Add(int row, int col, std::string text, int fg, int bg) {
    runs.push_back({row, col, std::move(text), fg, bg});
  }
  void AddUtf8(int row, int col, std::string text, int fg, int bg) {
    runs.push_back({row, col, std::move(text), fg, bg, true});
  }
  // The text of one row as it would appear on a blank screen (CP437), the
  // later runs over the earlier ones; trailing blanks removed.
  std::string RowText(int row) const;
  int LastRow() const;
};

// Rows of minor bodies (beyond the major bodies or the Moon) take their colours
// and their click behaviour from this.
inline bool IsMinorBody(int body, int majorCount, int moonIndex) {
  return body > majorCount || body > moonIndex;
}
inline bool IsMinorBody(int body, const BodySet& b) {
  return IsMinorBody(body, b.majorCount, b.moonIndex);
}
// A body's name in its 9-character table column (blank-padded, cut).
std::string TableName(const BodySet& b, int body);
// Catalogue number ("######") or the trimmed designation of a minor body,
// shown when its name is clicked.
std::string MinorBodyLabel(const BodySet& b, int body);

void PaintPage(platform::Console& console, const Page& page);
// Rows first..last of the page as UTF-8 lines (trailing blanks removed).
std::vector<std::string> PageLines(const Page& page, int firstRow, int lastRow);

// The five texts of the frame header, reused by the file output.
struct HeaderTexts {
  std::string centre, layout, frame, equinox, corrections;
};

// Everything the tables read. The references must outlive the call.
struct TableContext {
  TableContext(const SessionState& s, const BodySet& b, const EphemerisOptions& o,
               const DisplayState& d, ObserverGlobals& obs, const frame::EpochFrame& f,
               const timescale::DeltaTSettings& dt)
      : state(s), bodies(b), options(o), display(d), observer(obs), frame(f), deltaT(dt) {}
  const SessionState& state;
  const BodySet& bodies;
  const EphemerisOptions& options;
  const DisplayState& display;
  ObserverGlobals& observer;         // rise/transit/set trials move it and restore it
  const frame::EpochFrame& frame;    // the integration frame (equation of the equinoxes)
  const timescale::DeltaTSettings& deltaT;
  bool searchRunning = false;
  int consoleRows = 26;
  int consoleWidth = 99;
  std::string stateFileName;         // loaded state file ("" for a data set); shown without extension
  std::string unitName = "day ";     // unitNames[timeUnit]
  double unitsPerDay = 1;            // unitsPerDay[timeUnit]
  std::array<std::string, 7> dayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // Per body, optional (empty: no comets): comet flag (non-zero) and slope K.
  std::vector<int> cometFlag;
  std::vector<double> cometSlope;
  // The last integration leg: wall-clock seconds and length in days, and
  // whether the user stopped it.
  double legSeconds = 0;
  double legDays = 0;
  bool legStopped = false;
};

// The status line of the last leg, "   12 d jumped in 0.2s": the span in the
// screen's time unit (unitLetter, unitsPerDay) while it fits in five digits,
// else in years, else in thousands of years; the time in seconds up to two
// minutes, then in minutes (the span in years), then in hours. A stopped leg
// says so.
std::string LegStatus(double legDays, double unitsPerDay, const std::string& unitLetter,
                      double legSeconds, bool stopped);

// Rows 1 to 4: what the coordinates are.
HeaderTexts DrawFrameHeader(const TableContext& context, Page& page);

// The time block (rows 1 to 3 from column 55), the table (header row 5,
// bodies from row 6) and the status line after it.
void DrawEphemerisPage(const TableContext& context, Page& page);

// The rows of the equatorial, ecliptic or horizontal table from row 6;
// returns the row after the last one.
int DrawAngularTable(const TableContext& context, Page& page);

// The screen form: clears rows 1 .. console height - 1 to yellow on blue up
// to the menu column (console width - 24; the whole width for rows 1 to 3),
// draws the header and the page into the console and returns the header
// texts.
HeaderTexts DrawEphemerisTables(platform::Console& console, const TableContext& context);

// The local-time offset of the tables in days: the site's nearest whole hour
// in horizontal mode, else 0.
double ZoneOffsetDays(const SessionState& state, const EphemerisOptions& options);

// Illuminated fraction k, magnitude m (at most 99.9) and elongation E
// (degrees, positive east of the Sun) of a body seen from the centre entry.
// Positions in Gm, in one equatorial frame. observerOffset is used only in
// satellite mode (the Earth's shadow).
struct MagnitudePhase {
  double fraction = 1, magnitude = 0, elongation = 0;
};
MagnitudePhase MagnitudeAndPhase(int body, const double bodyPos[3], const double centrePos[3],
                                 const double sunPos[3], double absoluteMagnitude,
                                 double slope, bool comet, double au, bool satelliteMode,
                                 const Real observerOffset[3]);

// Rise, transit and set as "HH:MM" local time, five blanks when there is none.
struct RiseSetTimes {
  std::string rise = "     ", transit = "     ", set = "     ";
};

// Everything the tables show of one body, for the screen and the file
// output alike.
struct BodyRow {
  int body = 0;
  bool shown = true;
  bool minorRow = false;       // after the Moon or after the last major body
  bool geocentricRow = false;  // the Moon and, in satellite mode, the minor bodies
  double p[3] = {0, 0, 0};     // position relative to the centre (or the Earth's entry), Gm
  double v[3] = {0, 0, 0};     // velocity, Gm/day
  // Rectangular layout: x, y, z, r and vx, vy, vz, vr in the row's units
  // (AU and Gm/day; Gm and km/s with decimal units and for geocentric rows),
  // with the row's masks.
  double positionValues[4] = {0, 0, 0, 0};
  double velocityValues[4] = {0, 0, 0, 0};
  const char* positionMask = " ####.#########";
  const char* velocityMask = " ####.#########";
  // Angular layouts: right ascension (or longitude) and declination (or
  // latitude), radians; rates in arcseconds per hour, or degrees per hour
  // when either exceeds 1000"/h.
  double ra = 0, dec = 0, rateRa = 0, rateDec = 0;
  bool degreesPerHour = false;
  // The texts are made for the angular layouts only (empty when orthogonal).
  std::string firstText, secondText;  // the angle fields as shown
  std::string distanceText;           // the true-distance field with its mask
  bool distanceInGm = false;          // the distance is given in Gm
  // Horizontal layout.
  double azimuth = 0, altitude = 0;  // radians, azimuth from the south, 0..2 pi
  MagnitudePhase phase;
  RiseSetTimes times;
  int rowColour = kLightGrey;  // colour of the phase/magnitude/times block
};

// The bodies the table lists, in order: 0..min(bodyCount, consoleRows - 9)
// less the centre.
std::vector<int> ListedBodies(const TableContext& context);
// One body's row. withRiseSet runs the rise/transit/set search (horizontal
// layout); sunAltitude (radians) picks the colour of the horizontal block.
BodyRow ComputeBodyRow(const TableContext& context, int body, bool withRiseSet,
                       double sunAltitude = 0);
// The altitude of the Sun (body 0) from the centre entry, radians.
double SunAltitude(const TableContext& context);

// One event search. event 1 rise, -1 set, 0 transit; t (TT) and deltaT in
// days; geocentric position (Gm) and velocity (Gm/day) of the body in the
// equator of date; lst the local sidereal time at t; angle (in/out) the
// sidereal angle from t to the event; limbRefraction the term L (days times
// sin H0). Moves the observer globals (the caller restores them). Returns
// the event time as "HH:MM" local time.
std::string RiseTransitSet(int event, double t, double deltaT, double tanLatitude,
                           double siderealRate, const double geoPos[3], const double geoVel[3],
                           double lst, double& angle, double limbRefraction,
                           const TableContext& context);

// The three times of a body of topocentric right ascension ra, declination
// dec and hour angle h (radians): rise, transit, set as "HH:MM" or five
// blanks for a body that does not rise or set. Restores the observer globals
// for the epoch afterwards.
RiseSetTimes RiseTransitSetTimes(const TableContext& context, int body, double ra, double dec,
                                 double hourAngle, double distance, const double geoPos[3],
                                 const double geoVel[3]);

}  // namespace travo::reduce
