// Session-wide settings. Owned by the session driver; the other subsystems
// read them and the output screens change the toggles. Flags hold 0 / -1.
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

struct SessionState {
  // Epoch and steps.
  DaysJ2000Tt epoch = 0;        // JD - 2451545.0, days of TT
  double nominalStep = 3;       // days; step the output runs start from
  Real stepSize = 3;            // days; current integration step (always positive)
  Real previousStepSize = 1;    // days; step before the last change
  int direction = 1;            // +1 forward, -1 backward
  double tabStep = 1;           // output step as entered, in timeUnit
  double stepScale = 1;         // scale factor on tabStep
  int timeUnit = 0;             // index into unitsPerDay / unitNames
  double outputStep = 1;        // days between output epochs
  int recordCount = 9999999;    // records of a file-output run
  double runSpan = 9999999;     // days of the current multi-record run
  int orderChoice = 0;          // "Integ. Order" option: 0, 1, 2 (-1 shown as 16)
  int orderIndex = 6;           // row of the extrapolation tables: 6, 7 or 8
  int runOrder = 6;             // order row used by the current run
  bool adaptiveStep = false;    // adaptive step-size control (toggle V), off at start-up
  double fullFileStep = 0;      // days; step read from the last full N-body file (0 none)
  double nominalStepBeforeAdaptive = 0;  // days; nominalStep kept while toggle V is on

  // Data set and body indices.
  int dataSetKind = 0;          // 0 none, 1..5 data sets, 6 file with few major bodies
  int majorCount = 13;
  int moonIndex = 10;
  int earthIndex = 3;
  int centreIndex = 3;
  Flag planetsOnly = kOff;
  Flag fullStateFile = kOff;
  Flag ownMajorBodies = kOff;
  Flag satelliteMode = kOff;

  // Session loop.
  bool advanceFlag = true;
  bool graphicsMode = false;  // the graphic view is the active screen
  bool elementsMode = false;  // the osculating-elements screen is
  bool returnToMenu = false;
  Flag reloadFromTemp = kOff;
  bool cometTemp = false;  // COMET.TMP holds the comet just chosen (only the dialog tests read it)
  double checkpointInterval = 30;  // days between re-rotations and autosaves

  // Command line.
  int stepHalvings = 0;
  int bodyCapacity = kDefaultBodyCapacity;
  int threadCount = 0;          // engine threads (--threads); 0: one per CPU the process may use

  double timeZoneHours = 0;     // local time minus UT, hours
  double clockScale = 0;        // milliseconds per time-stamp tick (measured at the title)

  // Directories, each ending in '/'. Files the session writes go to the current directory.
  std::string programDir, binDir, ascDir, imgDir, cfgDir;

  // Observing site (current), from GEOLOC.CRD.
  double siteLatitude = 0;      // radians, north positive
  double siteLongitude = 0;     // radians, east positive
  double siteHeight = 0;        // Gm
  std::string siteName;

  // Lunar tidal acceleration deviation (value - default) / default; 0 when none given.
  double lunarTidalDeviation = 0;

  // Physical constants (set at start-up; AU depends on the data-set kind).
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
