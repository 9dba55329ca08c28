// The follow-up work of the pair searches: impacts found by the spatial
// detector, the ground track of an eclipse, occultation or transit found by
// the angular or star detector (traced point by point with FindSpot and
// written to "*.OCC" path files), and multiple conjunctions.
//
// Eclipse, occultation and transit are one geometry here: a nearer body n in
// front of a farther body f (the Sun, a planet) or of a star, as seen from the
// Earth. The shadow axis runs from f through n; where it meets the Earth
// ellipsoid is the central line of the path.
//
// Frames and units: positions in Gm, in the integration frame (the true
// equator and equinox of the frame epoch), so that the Greenwich apparent
// sidereal time (mean sidereal time plus the equation of the equinoxes)
// turns them into Earth-fixed longitudes. Times: JD2000 (days from
// JD 2451545.0), TT unless said UT. Angles on the interfaces in degrees
// unless said radians; longitudes east positive, -180..180; latitudes
// geodetic on the ellipsoid a = 6378.14 km, e^2 = 0.006694378.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/time_origins.h"
#include "search/angular_detector.h"
#include "search/reports.h"
#include "search/search_types.h"

namespace travo::search {

// ---------------------------------------------------------------- constants

inline constexpr double kEarthEquatorialRadius = 0.00637814;   // Gm
inline constexpr double kEarthEccentricitySquared = 0.006694378;
inline constexpr double kGeodeticFactor = 1.006739495;         // 1 / (1 - e^2)
inline constexpr double kEarthRotation = 6.3003881;            // rad/day, sidereal

// Earth radius (Gm) at geocentric latitude phi (radians): the series
// a (0.9983271 + 0.0016764 cos 2 phi_g - 0.0000035 cos 4 phi_g) in the
// geodetic latitude phi_g of that point (tan phi_g = tan phi / (1 - e^2)).
double EarthRadiusAt(double geocentricLatitude);

// Greenwich apparent sidereal time (radians, 0..2 pi) at ut (JD2000 UT):
// the mean sidereal time (reduce::SiderealTime, with deltaT = TT - UT in
// days) plus the equation of the equinoxes (radians, from the epoch frame; 0
// leaves the mean time).
double GreenwichSiderealTime(double ut, double equationOfEquinoxes, double deltaT = 0);

// Geodetic longitude and latitude (degrees) of a geocentric point (any
// length unit) at the sidereal time gast (radians): the latitude from
// tan phi = tan phi' / (1 - e^2), exact for points on the ellipsoid.
void GeodeticFromGeocentric(const double p[3], double gast, double* longitude, double* latitude);

// ---------------------------------------------------------------- impacts

// What the impact search reads besides the snapshot.
struct ImpactInputs {
  const std::vector<double>* radius = nullptr;  // Gm, slots 0..N of the snapshot
  int earthIndex = 3;
  double equationOfEquinoxes = 0;  // radians, of the integration frame
  // Delta-T (days) at a TT epoch; none: 0 (UT taken as TT).
  std::function<double(double tt)> deltaTDays;
};

// The contact of bodies i and j inside the last step of the snapshot,
// bracketed by fraction upper (1 when the distance at the step end is below
// the sum of radii, else the fraction of the minimum). Bisection on quintic
// Hermite interpolation for |r| = R_i + R_j, r the position of j relative to
// i; when i is the Earth the contact is found again on the ellipsoid (the
// radius at the last contact's geocentric latitude, repeated until that
// latitude settles, at most 6 times) and the event carries
// the geodetic longitude and latitude of the point below j. Arrival azimuth
// (degrees from north through east, 0..360; 0 unless i is the Earth) and
// altitude (degrees above the local horizon) are those of the direction the
// body comes from, with the velocity taken relative to the rotating ground.
// The speed is |v| in km/s. Returns false when the bracket holds no contact
// (non-finite states or the pair already apart at the upper bracket).
bool FindImpact(const StepSnapshot& snapshot, int i, int j, double upper,
                const ImpactInputs& inputs, ImpactEvent* event, double* fraction = nullptr);

// FindImpact and then the "IMPACT.DAT" line through WriteImpact. This is the
// spatial detector's ImpactHandler body (once per body j and run is the
// detector's business). Returns true when a line was written.
bool RunImpactSearch(const ReportContext& context, const StepSnapshot& snapshot, int i, int j,
                     double upper, const ImpactInputs& inputs);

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
  DaysJ2000Tt time = 0;     // JD2000 TT of the event (not + 0.5)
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

// ---------------------------------------------------------------- multiple conjunctions

// Memory of the groups written in one run, so that the same grouping found
// again from another of its pairs is not written twice: the times (hours) of
// least spread and the members (body numbers in ascending order, a star as
// its negative index minus 1), room for N * 8 + 8192 entries (the oldest is
// overwritten when full).
struct MultipleConjunctionMemory {
  std::vector<double> hours;
  std::vector<std::vector<int>> members;
  size_t capacity = 8192;
  size_t next = 0;
  void Reset(int bodyCount);
  // The same members with a time of least spread within 1 hour: one event
  // (its time converges to a second from whichever pair found it).
  bool Seen(double hours, const std::vector<int>& members) const;
  void Remember(double hours, const std::vector<int>& members);
};

// The least spread of a group: the time (TT, JD2000) at which the largest
// pairwise separation of its members is smallest, found in a bracket of
// +-1.5 integration steps around the triggering conjunction: the spread at 25
// instants, then golden-section search around the best one down to 1e-6 day
// (0.09 s). settled is false when the least value lies on the bracket's edge
// (the true least spread is outside it).
struct LeastSpread {
  double time = 0;
  double maxSine = 0;   // largest pairwise separation, sine
  double maxDeg = 0;    // the same, degrees
  double meanDeg = 0;   // mean pairwise separation, degrees
  bool settled = false;
};
// direction(member, tt, u): unit vector of member 0..count-1 at tt.
LeastSpread FindLeastSpread(const std::function<void(int member, double tt, double u[3])>& direction,
                            int count, double tt, double step);

// Direction (unit vector, observer-centric, light time applied) of body k at
// a TT epoch; for star searches the star index is asked through starDirection.
using DirectionAt = std::function<void(int body, double tt, double u[3])>;

// A provider from the step snapshot: the body seen from the centre body (plus
// the site offset at tt, Gm, when one is given), the body retarded by the
// light time (two passes) when lightTime is on.
DirectionAt SnapshotDirections(const StepSnapshot& snapshot, int centre, bool lightTime,
                               double lightSpeed,
                               std::function<void(double tt, double p[3])> siteOffset = nullptr);

struct MultipleInputs {
  const ReportContext* report = nullptr;   // settings, names, centre, topocentric, directory
  const SearchRunFlags* flags = nullptr;   // in-candidate marks
  const std::vector<char>* hidden = nullptr;
  DirectionAt direction;
  // Star searches: the unit direction of star index s.
  std::function<void(int star, double u[3])> starDirection;
  // Magnitude of body k at a TT epoch; below -99.95 = unknown (left out).
  std::function<double(int body, double tt)> magnitude;
  std::function<double(double tt)> deltaTDays;  // topocentric: the line's time is UT
  double step = 1;      // days, the integration step (the time moves by less than 12 steps)
  double thetaPrime = 0;  // radians, the search limit
  int sunIndex = 0;
  int bodyCount = 0;
};

// The group around the recorded conjunction of i and j at time tt (TT): every
// other in-candidate, visible, non-centre body k whose separations from i and
// j both have sines below F sin(theta') + 0.01 (F = 1.5 when sin theta' <=
// 0.5, else 1.28) on i's side of the sky. With m extra members and M =
// multipleMinimum: nothing when m < M, the whole group when m = M, every
// combination of M..m extra members when m > M (at most kMaxCombinations).
// Each candidate group is moved in time to its least spread (FindLeastSpread).
// It is written to MULTCNJ.DAT when its largest separation is below
// sin(theta'), its least spread lies inside the bracket searched (not on its
// edge: then it is a grouping found from a conjunction nearer to it) and the
// memory has no group of the same members within 1 hour. Dmed is the mean
// pairwise separation, Dmax the largest (degrees). Returns the lines written.
inline constexpr int kMaxCombinations = 4096;
int CollectMultipleConjunction(const MultipleInputs& inputs, int i, int j, double tt,
                               MultipleConjunctionMemory& memory);

}  // namespace travo::search
