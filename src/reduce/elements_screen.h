// The osculating-elements screen: e, i, omega and the node of every body at
// the current epoch, followed by (a, M0), (q, JD - Tp), (T0, M0) or the
// rectangular state, in the ecliptic, the equator or the mean plane of the
// major bodies, referred to J2000 or to the mean equinox of date. The same
// columns go to OSCEL.DAT (the dump) and to the element files of the file
// output.
//
// Inputs are heliocentric states (Gm, km/s) on the J2000 equator, or on the
// mean equator of the reference epoch when elementsOfDate is on; the Moon
// and the satellites of a satellite session are geocentric.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/session_state.h"
#include "core/time_origins.h"
#include "files/kepler.h"
#include "frame/epoch_frame.h"
#include "frame/precession_table.h"
#include "reduce/ephemeris_options.h"
#include "reduce/ephemeris_tables.h"

namespace travo::platform {
class Console;
}

namespace travo::reduce {

// Settings of the screen, kept for the session and reset at each main-menu pass.
struct ElementsSettings {
  int elementPair = 0;         // 0 (a, M0), 1 (q, JD - Tp), 2 (T0, M0), 3 rectangular (R, V)
  int elementsPlane = 0;       // -1 equator, 0 ecliptic, 1 mean plane
  bool elementsOfDate = false;  // false: J2000; true: mean equinox of date (or of the reference year)
  bool dumpPending = false;    // the next drawing writes OSCEL.DAT
};

constexpr double kRectangularObliquityDeg = 23.4392794925;  // J2000 ecliptic of the (R, V) pair
constexpr int kFileConsoleRows = 1024;  // row limit of the file output (bodies up to 1015)

// The states the screen works on, prepared from the body set.
struct ElementsScene {
  int bodyCount = 0;
  int majorCount = 13;
  DaysJ2000Tt epoch = 0;
  double AU = 149.597870691;    // Gm
  std::vector<double> x, y, z, vx, vy, vz;  // Gm and km/s, relative to the central body
  std::vector<double> massRatio;            // mu - 1: body mass over central mass (0 minor)
  std::vector<double> centralConstant;      // k' of the body's orbit
  std::vector<char> geocentric;             // a/q in 1000 km and T0 in days
  // Ecliptic of the elements: the mean obliquity of the reference epoch when
  // elementsOfDate is on, else the fixed J2000 values.
  double cosEps = 1, sinEps = 0;
  // Rows of the rotation from the equatorial input to the mean plane
  // (x' towards the plane's ascending node on the ecliptic, z' along the
  // major bodies' total angular momentum).
  double meanPlane[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  bool elementsOfDate = false;
  double refEquinoxYear = 0;
};

// Builds the scene from the integration state: Sun-relative (the Moon and
// satellites Earth-relative) copies in km/s, back to J2000 and, with
// elementsOfDate, forward to the mean equator of refEquinoxJD (when a
// reference year is set) or of the epoch. The integration frame is not touched.
void PrepareElementsScene(const SessionState& state, const BodySet& bodies,
                          const frame::EpochFrame& integrationFrame,
                          const frame::PrecessionTable& precession,
                          const EphemerisOptions& options, const ElementsSettings& settings,
                          ElementsScene& scene);

// The mean-plane rows for the scene's states: the total angular momentum of
// bodies 0..majorCount about their barycentre (masses in 10^24 kg; the Moon
// made heliocentric through the Earth), seen in the scene's ecliptic.
void ComputeMeanPlane(ElementsScene& scene, const std::vector<Real>& mass, int earthIndex,
                      int moonIndex);

// One body's elements and state in the chosen plane.
struct ElementRow {
  int body = 0;
  bool geocentric = false;
  files::OsculatingElements el;
  double r[3] = {0, 0, 0};  // Gm, in the plane of the settings
  double v[3] = {0, 0, 0};  // km/s
};
ElementRow ComputeElementRow(const ElementsScene& scene, const ElementsSettings& settings, int body);

// Where the columns go: the screen, the element records of the file output
// and OSCEL.DAT differ only in their masks.
enum class ElementStyle { Screen, Record, Dump };

// The element columns of one row after the name (ending in a space), as
// shown on the screen and written to the files.
std::string ElementColumns(const ElementRow& row, const ElementsScene& scene,
                           const ElementsSettings& settings, ElementStyle style);
// The same columns appended to out.
void AppendElementColumns(std::string& out, const ElementRow& row, const ElementsScene& scene,
                          const ElementsSettings& settings, ElementStyle style);

// The column header after "Body            " (screen) for the element pair.
std::string ElementsColumnHeader(int elementPair);
// " Equator. Osculating Elements (J2000.0) at JD 2451545.000000  ".
std::string ElementsTitle(const ElementsScene& scene, const ElementsSettings& settings);

// What the screen needs besides the scene.
struct ElementsScreenContext {
  const BodySet& bodies;
  const EphemerisOptions& options;  // bodyShown, backStep
  int consoleRows = 26;
  double stepInUnits = 1;           // stepScale * tabStep
  std::string unitName = "day ";
};

// Draws the screen into a page: the title, the time block, the column header,
// bodies 1..min(N, console rows - 9) from row 5, the key help and the prompt
// on the last row. Returns the row of the key help (5 + the bodies listed).
int DrawElementsScreen(const ElementsScene& scene, const ElementsSettings& settings,
                       const ElementsScreenContext& context, Page& page);

// OSCEL.DAT: bodies 1..N, catalogue number, name and the columns of the
// settings, replacing the file through a temporary. Returns "" or the error text.
std::string WriteOscelDat(const std::string& path, const ElementsScene& scene,
                          const ElementsSettings& settings, const BodySet& bodies);

// A click translated into the key under it (keyHelpRow as returned by the
// drawing; lastRow the console's last row): '&', 'B', 'Q', 'F', 'M', 'D', ' ',
// kLeaveKey for the "Any Other Key" half of the prompt, '\0' for none.
constexpr char kLeaveKey = '\x1b';
char ElementsClickKey(int row, int col, int keyHelpRow, int lastRow);

// What a key does to the screen's settings.
enum class ElementsAction {
  Advance,     // Space: next output step
  Redraw,      // &, Q, D, M: same epoch again
  BackStep,    // B: backStep toggled, next step with the direction reversed
  FileOutput,  // F: the file-output set-up
  Leave,       // any other key: back to the ephemeris tables
};
ElementsAction ApplyElementsKey(char key, ElementsSettings& settings, EphemerisOptions& options);

}  // namespace travo::reduce
