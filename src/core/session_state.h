// Session-wide state, in parts by owner (below). Flags hold 0 / -1.
#pragma once
#include <string>

#include "core/data_set_kinds.h"
#include "core/real.h"
#include "core/time_origins.h"

namespace travo {

constexpr int kDefaultBodyCapacity = 8016;
// The Sun's radius, Gm (696 000 km): the one value for the data sets' Sun,
// transits, eclipses and the Earth's shadow. The eclipse convention of the
// Swiss Ephemeris; the IAU 2015 nominal photospheric radius is 695 700 km,
// 0.4" less at 1 AU.
inline constexpr double kSunRadius = 0.696;

// The session's state, split by owner. Each part has one writer (named with
// it); other code takes the part it reads, const. SessionState gathers the
// parts so the session can hand one object to code that needs several; the
// parts are base classes, so a field keeps its name (state.stepSize) and a
// SessionState converts to any part it holds.

// The integration step: set by the session's dialogs and the jump's set-up
// (engine/jump.h), changed by the engine's step-size control during a run.
struct StepState {
  DaysJ2000Tt epoch = 0;        // JD - 2451545.0, days of TT
  double nominalStep = 3;       // days; step the output runs start from
  Real stepSize = 3;            // days; current integration step (always positive)
  Real previousStepSize = 1;    // days; step before the last change
  int direction = 1;            // +1 forward, -1 backward
  int orderChoice = 0;          // "Integ. Order" option: 0, 1, 2 (-1 shown as 16)
  int orderIndex = 6;           // row of the extrapolation tables: 6, 7 or 8
  int runOrder = 6;             // order row used by the current run
  bool adaptiveStep = false;    // adaptive step-size control (toggle V), off at start-up
  double fullFileStep = 0;      // days; step read from the last full N-body file (0 none)
  double nominalStepBeforeAdaptive = 0;  // days; nominalStep kept while toggle V is on
  double checkpointInterval = 30;  // days between re-rotations and autosaves
  int stepHalvings = 0;         // letters X on the command line
};

// The output schedule: the step between output epochs and the length of a
// multi-record run. Set by the session and the output screens' dialogs.
struct OutputSchedule {
  double tabStep = 1;           // output step as entered, in timeUnit
  double stepScale = 1;         // scale factor on tabStep
  int timeUnit = 0;             // index into unitsPerDay / unitNames
  double outputStep = 1;        // days between output epochs
  int recordCount = 9999999;    // records of a file-output run
  double runSpan = 9999999;     // days of the current multi-record run
};

// What the loaded data set or file holds: set by the loaders (files/) and
// the jump's kind defaults; read by everyone else.
struct DataSetFacts {
  int dataSetKind = 0;          // 0 none, 1..5 data sets, 6 file with few major bodies
  int majorCount = 13;
  int moonIndex = 10;
  int earthIndex = 3;
  Flag planetsOnly = kOff;
  Flag fullStateFile = kOff;
  Flag ownMajorBodies = kOff;
  Flag satelliteMode = kOff;
};

// The body the places are computed for (with the ephemeris options'
// geocentric / planetocentric switches): chosen on the text screen and in
// the graphic view, reset by a load.
struct DisplayCentre {
  int centreIndex = 3;
};

// The session loop's flags: written by the session (the text screen's
// result included); the graphic view asks for changes through its result.
struct LoopFlags {
  bool advanceFlag = true;
  bool graphicsMode = false;  // the graphic view is the active screen
  bool elementsMode = false;  // the osculating-elements screen is
  bool returnToMenu = false;
  Flag reloadFromTemp = kOff;
  bool cometTemp = false;  // COMET.TMP holds the comet just chosen (only the dialog tests read it)
};

// Settings of the process: the command line and the clock, set at start-up.
struct ProcessSettings {
  int bodyCapacity = kDefaultBodyCapacity;
  int threadCount = 0;          // engine threads (--threads); 0: one per CPU the process may use
  double timeZoneHours = 0;     // local time minus UT, hours
  double clockScale = 0;        // milliseconds per time-stamp tick (measured at the title)
};

// Directories, each ending in '/', set at start-up. Files the session writes
// go to its working folder.
struct DataPaths {
  std::string programDir, binDir, ascDir, imgDir, cfgDir;
};

// The observing site (current), from GEOLOC.CRD; set by the session's site
// dialogs and the world map.
struct ObservingSite {
  double siteLatitude = 0;      // radians, north positive
  double siteLongitude = 0;     // radians, east positive
  double siteHeight = 0;        // Gm
  std::string siteName;
};

// Physical constants, set at start-up and by a load (AU depends on the
// data-set kind: SetAstronomicalUnit).
struct PhysicalConstants {
  // Lunar tidal acceleration deviation (value - default) / default; 0 when none given.
  double lunarTidalDeviation = 0;
  Real G = 0.0004980621312L;          // Gm^3 / (10^24 kg day^2)
  Real lightSpeed = 25902.06837L;     // Gm / day
  Real kmsToGmPerDay = 0.0864L;       // 1 km/s in Gm/day
  Real earthRadius = 0.006378137L;    // Gm, equatorial
  Real earthEccentricitySquared = 0.006694378L;
  Real AU = 149.597870691L;           // Gm; 149.5978706996 for kinds 1 and 2
  Real obliquityJ2000 = 84381.406173L;  // arcseconds
  Real sinObliquityJ2000 = 0;         // set at start-up
  Real cosObliquityJ2000 = 0;
};

struct SessionState : StepState,
                      OutputSchedule,
                      DataSetFacts,
                      DisplayCentre,
                      LoopFlags,
                      ProcessSettings,
                      DataPaths,
                      ObservingSite,
                      PhysicalConstants {};

// User settings (the site GEOLOC.CRD, the custom Delta-T DELTAT.COF). The
// user's own copies live in $XDG_CONFIG_HOME/travo/ (default
// ~/.config/travo/); "" when neither XDG_CONFIG_HOME nor HOME is set.
std::string UserConfigDir();
// Libraries the user imports (travo-mkdata writes BIN/ASTEREL2.BIN,
// MIBODIF2.BIN, COMETS.BIN there): $XDG_DATA_HOME/travo/ (default
// ~/.local/share/travo/); "" when neither XDG_DATA_HOME nor HOME is set.
std::string UserDataDir();
// The directory a library file is read from: the user's BIN/ when it holds
// the file, else binDir (the installed or program directory's BIN/).
std::string LibraryDir(const std::string& binDir, const std::string& fileName);
// Where a setting is read (forWriting false) or written: the user's copy
// when it exists; else the shipped file in cfgDir while that directory
// belongs to the user and is writable (a checkout, a program directory of
// one's own: DataFolderIsTheUsers); else the user's directory, created on first use (an installed
// package under /usr, root included).
std::string SettingPath(const std::string& cfgDir, const std::string& name, bool forWriting);
// Whether cfgDir ("" = the current directory) is owned by this process's
// user and writable by it, and is not an installed package's
// <prefix>/share/travo/CFG (which is nobody's, root's neither).
bool DataFolderIsTheUsers(const std::string& cfgDir);
// The rule above, given the facts (for tests): userDir "" means none.
std::string ChooseSettingPath(const std::string& cfgDir, const std::string& userDir,
                              const std::string& name, bool forWriting, bool userCopyExists,
                              bool cfgOwnWritable);

// Sets AU for the data-set kind: kinds 1 and 2 use the DE421 value.
inline void SetAstronomicalUnit(SessionState& s) {
  s.AU = IsDe421Kind(s.dataSetKind) ? 149.5978706996L : 149.597870691L;
}

// "Integ. Order" option -> row of the extrapolation tables (order 2 row + 2):
// 0 "14  Normal" -> 6, -1 "16  Medium" -> 7, 1 "18    High" -> 8. The row always
// matches the label the options panel shows.
inline int ConvertOrderChoice(int orderChoice) {
  return orderChoice == 0 ? 6 : (orderChoice == 1 ? 8 : 7);
}

}  // namespace travo
