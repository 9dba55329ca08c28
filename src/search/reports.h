// Search reports: the plain-text files every search writes in the working
// directory while the run goes on, their settings, title and header lines,
// the record line of each close approach, conjunction, impact and extreme,
// the list of approached bodies and the listing of the main report at the
// end of a run.
//
// Every record is appended by opening the file, writing one line and closing
// it again, so a run broken off leaves complete lines. Lines end in "\n";
// files are UTF-8 (the degree sign is U+00B0); the listing shows them in the
// console's code page.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalog/stars.h"
#include "core/body_set.h"
#include "core/errors.h"
#include "core/time_origins.h"
#include "platform/console.h"
#include "search/search_types.h"

namespace travo::search {

// Report file names.
inline constexpr const char* kMinDistFile = "MINDIST.DAT";
inline constexpr const char* kWarningFile = "WARNING.DAT";
inline constexpr const char* kImpactFile = "IMPACT.DAT";
inline constexpr const char* kEclipsesFile = "ECLIPSES.DAT";
inline constexpr const char* kSelOccFile = "SELOCC.DAT";
inline constexpr const char* kTopoEclFile = "TOPOCECL.DAT";
inline constexpr const char* kMultipleFile = "MULTCNJ.DAT";
inline constexpr const char* kZeroLatFile = "ZEROLAT.DAT";
inline constexpr const char* kMaxMinLatFile = "MAXMILAT.DAT";
inline constexpr const char* kMaxMinLonFile = "MAXMILON.DAT";
inline constexpr const char* kApproachListFile = "CLOSAPP.LST";

// What the reports say about one body.
struct BodyIdentity {
  double catalogueNumber = 0;  // a fractional part marks a comet
  std::string name;            // up to 9 characters
  double radius = 0;           // Gm
  double sigma0 = 0;           // position uncertainty at the uncertainty epoch, km
  double sigmaPerYear = 0;     // its growth, km per year
  double uncertaintyEpoch = 0;  // JD2000
};

// Everything the report writers read besides the event.
struct ReportContext {
  std::string dir;  // working directory, "" = the current one
  const SearchSettings* settings = nullptr;
  const std::vector<BodyIdentity>* bodies = nullptr;  // 0..N (N + 1 with the origin pseudo-body)
  const catalog::StarCatalogue* stars = nullptr;      // star searches and the custom direction
  int bodyCount = 0;
  int earthIndex = 3;
  int moonIndex = 10;
  int centreIndex = 3;  // the ephemeris centre (the observer)
  // Ephemeris toggles.
  bool topocentric = false;
  bool ecliptic = false;
  bool localTime = false;    // time of the site's zone (horizontal toggle)
  bool lightTime = true;
  bool aberration = true;
  bool nutation = true;
  bool precession = true;    // equinox of date (off: J2000)
  double refEquinoxYear = 0;  // fixed equinox year; 0 = of date
  bool adaptiveStep = false;
  double obliquity = 0.40909280422232897;  // radians, equator -> ecliptic of the report's equinox
  double AU = 149.597870691;               // Gm
  // Observing site (topocentric titles, local time).
  double siteLatitude = 0;   // radians
  double siteLongitude = 0;  // radians, east positive
  std::string siteName;
  // Refers a heliocentric vector of a distance event (integration frame) to
  // the report's equinox, for the event time (JD2000); used when the
  // equinox-of-date toggle is off and neither the extremes search nor the
  // custom direction is in use. None: the vectors are taken as they are.
  std::function<void(double v[3], DaysJ2000Tt epoch)> referToEquinox;
  // Where write errors are shown; none in tests.
  platform::Console* console = nullptr;
  // False when the run's reports could not be started: no record is then
  // appended to an old report of an earlier run, and the end of the run
  // shows startFault (the error line with its cause) instead of the listing.
  bool reportsStarted = true;
  std::string startFault;
};

// The identities of bodies 0..N from the body set: names, radii, and the
// catalogue number (a minor body's fourth non-gravitational value when it is
// positive: the asteroid number, or a comet's fractional scale; the body
// number otherwise). The position uncertainties are left 0 for the asteroid
// library to fill.
std::vector<BodyIdentity> BodyIdentitiesFromSet(const BodySet& bodies);

// ---------------------------------------------------------------- lines

// "Ref. Equinox: 2000.0; Nutation: ON; Aberration: ON; Light Time: ON": the
// corrections the search applies. The extremes search applies the
// aberration its toggle asks for; the pair searches apply it only with the
// light time (apparent directions of both, the stars' too), so with light
// time off their line says "Aberration: not applied" while the toggle is on.
std::string SettingsLine(const ReportContext& context, bool aberrationApplied = true);
// The extremes report's column header.
std::string ExtremesHeader(const ReportContext& context);
std::string DistanceHeader();
std::string ImpactHeader();
std::string AngleHeader(const ReportContext& context, bool starSearch);
std::string MultipleConjunctionHeader(const ReportContext& context);
// The main report's title for the search in the settings.
std::string ReportTitle(const ReportContext& context);
// The limit theta' of an angle or star search in degrees (positive; the Moon
// modes add 0.0018 rad for the Moon's parallax).
double AngleLimitDegrees(const SearchSettings& settings);

// Duration (seconds) of a passage seen from the observer's centre, from the
// first to the last contact of the two disks: 2 sqrt(C^2 - Dm^2) / w, with C
// the contact separation (the sum of the apparent semi-diameters, degrees),
// Dm the least separation (degrees) and w the angular speed (degrees per
// second). 0 when the disks do not touch from there (or w is not positive).
double ContactDuration(double separation, double contact, double angularSpeed);

// "#1"/"#2": a comet by its body number + "C ", others by catalogue number.
std::string BodyIdentifier(const BodyIdentity& body, int bodyNumber);
// Date and time of an event time (JD2000 + 0.5): "  2000/01/01 12:00:00".
std::string EventDateTime(const ReportContext& context, double time);

std::string DistanceLine(const ReportContext& context, const DistanceEvent& event);
// The eclipse flag (separation below the eclipse limit) and, topocentric,
// whether the apparent disks overlap, are returned through the pointers.
std::string AngleLine(const ReportContext& context, const AngularEvent& event,
                      bool* eclipse = nullptr, bool* overlap = nullptr);
std::string ImpactLine(const ReportContext& context, const ImpactEvent& event);
std::string ExtremesLine(const ReportContext& context, const ExtremesEvent& event);
// "  " + id1 + name1 + " / " + id2 + name2.
std::string ContactSummary(const ReportContext& context, int64_t pairKey, bool starSearch);

// ---------------------------------------------------------------- files

// The file `name` in the report directory `dir` ("" = the working directory).
std::string ReportPath(const std::string& dir, const std::string& name);
// One record: opens the file for appending (never through a symbolic link),
// writes the line and a newline, closes it. Throws RunError naming the file
// and the cause when it cannot be written.
void AppendReportLine(const std::string& path, const std::string& line);

// The main report of the search: MINDIST.DAT or the file of the extremes mode.
std::string MainReportName(const SearchSettings& settings);

// The report of the extremes search's mode: ZEROLAT.DAT, MAXMILON.DAT or MAXMILAT.DAT.
std::string ExtremesReportName(const SearchSettings& settings);
// The reports a search of these settings empties at its start or replaces at
// its end (CLOSAPP.LST), by name.
std::vector<std::string> ReportsToEmpty(const SearchSettings& settings, bool topocentric,
                                       bool lunarEclipses);

// Start of a run with a search: replaces the files of the search with their
// settings, title and header lines, all together (a failure leaves every old
// report as it was), then deletes every *.OCC. Throws RunError naming the
// report and the cause ("MINDIST.DAT: disk full", "WARNING.DAT: a link (not
// followed)") when a file cannot be written.
void StartReports(const ReportContext& context);

// The report writer: formats the event, appends it to MINDIST.DAT and the
// copies it belongs in. On a write error the message "Error n is in
// WriteContact" / "in line L" is shown (with a console), the record is
// abandoned, and false is returned. line and summary receive the texts.
bool WriteContact(const ReportContext& context, const DistanceEvent& event,
                  std::string* line = nullptr, std::string* summary = nullptr);
bool WriteContact(const ReportContext& context, const AngularEvent& event,
                  std::string* line = nullptr, std::string* summary = nullptr);
bool WriteImpact(const ReportContext& context, const ImpactEvent& event);
// "Error n is in WriteContact" / "in line L" at rows 3-4 until a key (with a
// console), then the rows cleared: a report line that could not be written.
void ShowWriteError(const ReportContext& context, const RunError& error);
bool WriteExtremes(const ReportContext& context, const ExtremesEvent& event);

// End of a pair search: CLOSAPP.LST with one line per approached body 1..N.
void WriteApproachList(const ReportContext& context, const SearchRunFlags& flags);

// Lines the end-of-run listing shows: the events plus the header lines.
int ListingLineCount(const SearchSettings& settings, int eventCount);

// The end-of-run listing: widens the console to 180 columns, lists up to
// lineCount lines of the report a screen (rows - 2 lines) at a time with
// " Press a key to continue, Esc to terminate output ... " below; Esc ends
// it. False when the report cannot be read.
bool ListReport(platform::Console& console, const std::string& path, int lineCount);

// The whole end of a search run: the approach list (pair searches) and the
// listing of the main report; the event counter is then reset. A run whose
// reports could not be started shows why instead (and on stderr without a
// terminal) until a key.
void FinishSearchRun(platform::Console& console, const ReportContext& context, SearchRunFlags& flags);

// After an angle or star search centred on the Earth that wrote occultation
// paths: "Display Paths (Y or N) ?  " at row 10, column off + 25; on Y runs
// the path viewer (runViewer), pauses 200 ms and sets the console title back.
// True when the viewer was run. Without a display (picture not ""), the
// viewer is to write the map into that picture instead (runViewer gets its
// name), a copy goes into the --dump directory, and the screen says where
// both are and waits for a key. pathsNote (how many path files were written,
// and where) stands under the question.
bool AskDisplayPaths(platform::Console& console, int off,
                     const std::function<int(const std::string& picture)>& runViewer,
                     const std::string& picture = "", const std::string& pathsNote = "");

// ---------------------------------------------------------------- run screen

struct BannerLine {
  int row;
  int column;  // absolute column
  std::string text;
};
// The search banner of a jump (rows 17..20 for pair searches, row 18 for the
// extremes search); off = (console width - 81) \ 2.
std::vector<BannerLine> SearchBanner(const SearchSettings& settings, int bodyCount,
                                     const std::vector<std::string>& names, bool ecliptic,
                                     int off);

// "WARNING! : TOO MANY BODIES OVERFLOW MEMORY ALLOCATION!" at row 3, column
// 14; waits for a key, then blanks the 54 characters it covered (shown by the
// candidate-pair builders of the pair searches when their room is full).
void ReportBodyOverflow(platform::Console& console);

}  // namespace travo::search
