// Ground paths of eclipses, occultations and transits and the path viewer
// (frames and units: search/eclipse.h).
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/time_origins.h"
#include "frame/geodesy.h"
#include "search/angular_detector.h"
#include "search/reports.h"
#include "search/search_types.h"

namespace travo::search {

// ---------------------------------------------------------------- FindSpot

// One instant of an eclipse, occultation or transit.
struct SpotInput {
  double ut = 0;            // JD2000 UT
  double nearer[3] = {0, 0, 0};   // geocentric position of the nearer body n, Gm
  double farther[3] = {0, 0, 0};  // geocentric position of the farther body f, Gm;
                                  // for a star its unit direction
  bool farIsStar = false;
  double nearRadius = 0;    // Gm
  double farRadius = 0;     // Gm (0 for a star)
  double nearSigma = 0;     // position uncertainty of n at the event, km
  double farSigma = 0;      // of f, km; for a star its direction error in radians
  double equationOfEquinoxes = 0;  // radians
  double deltaT = 0;               // TT - UT at ut, days (for the sidereal time)
};

// The spot: where the shadow axis meets the Earth ellipsoid, and the widths
// of the path there, all in km:
//   L  = distance from n to the spot along the axis, D = |f - n| (bodies);
//   r_u = R_n - L (R_f - R_n) / D   umbral radius in the plane normal to the
//         axis (negative: antumbra, the near disk smaller than the far one,
//         an annular eclipse or a transit); for a star r_u = R_n;
//   Wmin  = 2 r_u, the full width of the umbra (antumbra, with its sign) in
//           that plane: the narrowest the path can be;
//   HWmin = |r_u|, the least half-width of the shadow on the ground;
//   HWmax = |r_u| / sin(alt), the greatest half-width on the ground, along
//           the azimuth of f, where the shadow cone falls obliquely (alt the
//           altitude of f at the spot, at least 1 degree in the division);
//   HWerr = sqrt((s_n (D + L) / D)^2 + (s_f L / D)^2) / sin(alt), how far
//           the central line may lie off on the ground from the position
//           uncertainties s_n, s_f of the two bodies (a star: s_f L / D is
//           its direction error times L);
// and the azimuth (degrees from north through east, 0..360) and altitude
// (degrees) of f at the spot in the local horizon of the geodetic vertical.
struct Spot {
  bool hit = false;  // false: the axis misses the Earth (the other fields 0)
  double longitude = 0, latitude = 0;  // degrees
  double azimuth = 0, altitude = 0;    // degrees
  double wMin = 0, hwMin = 0, hwMax = 0, hwErr = 0;  // km
  double geocentric[3] = {0, 0, 0};    // the spot, Gm, in the input frame
};

// The line through n along the unit vector from n towards f (for a star the
// star direction) meets x^2 + y^2 + z^2 / (1 - e^2) = a^2; the intersection
// nearer to n (the side of the Earth turned to n) is the spot. Longitude from
// the Greenwich apparent sidereal time at ut.
Spot FindSpot(const SpotInput& input);

// ---------------------------------------------------------------- path tracing

// Path-file state of a session: the counter of the "SunMo###.OCC" files
// (0..999, wrapping) and whether a path file was written in the current run
// (the end-of-run question "Display Paths (Y or N) ?" is asked only then).
struct PathFileState {
  int counter = 0;
  bool written = false;
  std::set<std::string> files;  // the path files written in the run (sorted names)
  // Start of a run with a pair search (the *.OCC files themselves are
  // deleted by StartReports).
  void StartRun() {
    counter = 0;
    written = false;
    files.clear();
  }
};

// "77 path files were written to /home/ann/obs: Moon_S116658.OCC ... Moon_S98567.OCC":
// how many path files a run wrote and where (dir "" = the current directory).
std::string PathFilesNote(const PathFileState& state, const std::string& dir);

inline constexpr const char* kPathColumnHeader =
    "    Date       UT       long     lat    azim   alt    Wmin   HWmin   HWmax   HWerr";

// The path file of an event: "SunMo" + counter "000" + ".OCC" for a Moon-Sun
// event (a Moon-Sun search, or the Moon and the Sun found by any search; the
// counter advances when an event's file is started, so the numbers have no
// gaps, and 999 wraps to 0); otherwise the pair's
// name: up to 8 letters and digits of body 1's name, "_", and up to 8 of body
// 2's name or, in star searches, "S" + the star's catalogue number ("I" + its
// index when it has none); a body whose name has no letter or digit is "B" +
// its number. Every other character is dropped, so the name is always a safe
// plain file name (no path separators, no leading dot, no blanks). Events of
// one pair share its file; each event starts with its own header line.
std::string PairPathFileName(const ReportContext& context, int first, int second, bool star);
std::string MoonSunPathFileName(int counter);

// Geocentric position (Gm, integration frame) of body `body` at a TT epoch,
// retarded by the light time to the Earth's centre when the search uses
// light time. Star searches never ask for the star.
using GeocentricPosition = std::function<void(int body, double tt, double p[3])>;

// A provider from the step snapshot: quintic Hermite interpolation of the
// body and of the Earth over the step (and a few hours beyond it): the body
// at tt - |p| / c (iterated twice) and the Earth at tt, both in the
// snapshot's Sun-centred frame, as the angular detector takes them. Neither
// body carries aberration, so the pair's geometry is that of the event.
GeocentricPosition SnapshotPositions(const StepSnapshot& snapshot, int earthIndex, bool lightTime,
                                     double lightSpeed);

// The angular event that starts a path.
struct EclipseEvent {
  DaysJ2000Tt epoch = 0;    // JD2000 TT of the event (not + 0.5, unlike the detectors' times)
  double separation = 0;    // Dm, degrees (geocentric)
  double angularSpeed = 0;  // omega, degrees per second
  int first = 0;            // body i
  int second = 0;           // body j, or the star's index in star searches
  bool star = false;
  double starDirection[3] = {0, 0, 0};  // unit vector, integration frame (star searches)
  std::string eventLine;    // the report line of the event (for SELOCC.DAT)
  std::string summary;      // the event summary of WriteContact
};

struct PathInputs {
  const ReportContext* report = nullptr;  // settings, names, radii, sigmas, site, directory
  GeocentricPosition position;
  std::function<double(double tt)> deltaTDays;  // none: 0
  double equationOfEquinoxes = 0;  // radians
  int sunIndex = 0;
  bool satelliteMode = false;
  platform::Console* console = nullptr;  // where write errors are shown; none in tests
};

// What a traced path gave.
struct PathResult {
  bool axisHitsEarth = false;   // S'^2 > Dm^2
  int samples = 0;              // instants tried
  int kept = 0;                 // lines written to the path file
  bool selectedOccultation = false;  // topocentric: the event went to SELOCC.DAT
  std::string fileName;         // "" when nothing was written
  double intervalMinutes = 0;   // sample spacing
};

// Ground track of an event whose eclipse flag is set (called by the session
// wiring after WriteContact when the centre is the Earth, no custom direction
// is used and longitudeMode is off):
//  1. S' = (180/pi) R_E |d_f - d_n| / (d_f d_n) (a star: R_E / d_n), degrees;
//     nothing when S'^2 <= Dm^2 (topocentric: Dm and omega are the site's, so
//     Dm is taken 0 and omega is the geocentric rate of the pair);
//  2. half crossing time T = sqrt(S'^2 - Dm^2) / (86400 omega) days, crossing
//     length C = 2880 T minutes;
//  3. base count B = 400 topocentric, 100 otherwise; the first k of 1, 2, 3,
//     4, 6, 12, 15, 30, 60, then k <- 2 (k - 1), with q = floor(C k / B) > 0
//     gives the interval q / k minutes and n = round(C k / q + 1); samples at
//     whole multiples of the interval in UT from n intervals before to n
//     after the event;
//  4. each sample: FindSpot on the positions at its TT; on a hit, in
//     topocentric mode, kept only within geoWindow degrees of the site (in
//     latitude, and in longitude times cos(site latitude)) and, unless
//     satellite mode or a Moon search that is not a star search, only while
//     the Sun stands at or below -0.1 in sine of altitude at the spot;
//  5. kept samples go to the event's path file (header line first) and set
//     state.written; with any kept sample in topocentric mode the event line
//     is appended to SELOCC.DAT.
// Write errors show "Error n is in FindSpot" with a console and end the path.
PathResult TracePath(const PathInputs& inputs, const EclipseEvent& event, PathFileState& state);

// Whether a written angular or star event gets a ground path: its report
// line's eclipse flag is set (separation below the eclipse limit), the
// ephemeris centre is the Earth, no custom direction is in use and
// longitudeMode is off.
bool WantsPath(const ReportContext& context, const AngularEvent& written);

// The path request of an event the angular or star detector found: the TT
// time, separation and speed from found, the report line and summary that
// WriteContact returned, and in star searches the star's direction from the
// run's star arrays (integration frame; slot = found.second).
EclipseEvent EclipseEventFrom(const AngularFound& found, bool star, const std::string& line,
                              const std::string& summary, const std::vector<double>* starX = nullptr,
                              const std::vector<double>* starY = nullptr,
                              const std::vector<double>* starZ = nullptr);

// One sample line and the header line of a path file.
std::string PathSampleLine(double ut, const Spot& spot);
std::string PathHeaderLine(const std::string& summary, double deltaTSeconds);

// ---------------------------------------------------------------- path viewer

// Starts the path viewer "travo-paths" (found beside the running program,
// else on PATH) on the "*.OCC" files of directory dir, each file one
// argument, no shell; waits for it. Returns its exit status, -1 when it could
// not be started, and does not start it when there is no path file.
// With a png name the viewer writes the map into that picture instead of a
// window (for a run without a display).
int RunPathViewer(const std::string& dir = "", platform::Console* console = nullptr,
                  const std::string& png = "");

// The viewer's command line (program and file arguments) for the path files
// of dir: what RunPathViewer runs.
std::vector<std::string> PathViewerCommand(const std::string& dir, const std::string& png = "");

}  // namespace travo::search
