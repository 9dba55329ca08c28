// The asteroid and comet libraries: the readers of the element sources
// (kstars-data's JPL small-body files, the MPC's MPCORB.DAT and CometEls.txt,
// Lowell's astorb.dat) and the step that brings elements at their own epochs
// to the library's single epoch by numerical integration.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "catalog/asteroids.h"
#include "catalog/comets.h"

namespace mkdata {

// One asteroid as a source gives it: numbered (src.number > 0) or unnumbered
// (src.number 0, packed provisional designation in `designation`).
struct MinorPlanet {
  travo::catalog::AsteroidSource src;  // elements at epochJD (ecliptic J2000)
  std::string designation;             // packed, unnumbered bodies only
  long sourceLine = 0;                 // line of the source file, for messages
  double epochJD = 0;                  // TT
  // One-sigma uncertainties of the six stored fields (e, i, omega, Omega,
  // fraction of a, M) in the stored units; only where the source gives them.
  bool hasSigmas = false;
  std::array<double, 6> sigma{};
  // astorb.dat: current ephemeris uncertainty (arcsec), its rate (arcsec/day)
  // and its date (JD); < 0 when not given.
  double ceuArcsec = -1, ceuRate = 0, ceuDateJD = 0;
  // MPCORB.DAT: the uncertainty parameter U (0..9), -1 when not given.
  int mpcU = -1;
};

// The lines of an imported file that were left out, each with its reason.
// With `strict` the first one stops the import (std::runtime_error
// "FILE:LINE: reason"); otherwise they are counted and listed.
struct ImportLog {
  bool strict = false;
  struct Entry {
    std::string file;  // the path as given
    long line = 0;
    std::string reason;
  };
  std::vector<Entry> skipped;
  void Skip(const std::string& file, long line, const std::string& reason);
  // "FILE:LINE: reason" lines.
  std::string Text() const;
};

// JSON of kstars-data (fields named in the file itself). Numbered asteroids only.
std::vector<MinorPlanet> ReadKstarsAsteroids(const std::string& path);
// MPCORB.DAT (header up to a line of dashes, then one fixed-column line per
// object, numbered or provisional), astorb.dat (fixed columns; unnumbered
// objects carry their designation in the name column). Either may be
// gzip-compressed (read through zlib). Bad lines go to the log; a file none of
// whose first lines is an orbit is refused as no catalogue of that kind.
std::vector<MinorPlanet> ReadMpcorb(const std::string& path, ImportLog& log);
std::vector<MinorPlanet> ReadAstorb(const std::string& path, ImportLog& log);

// kstars-data's comets.dat and the MPC's CometEls.txt (gzip accepted).
std::vector<travo::catalog::CometRecord> ReadKstarsComets(const std::string& path);
std::vector<travo::catalog::CometRecord> ReadCometEls(const std::string& path, ImportLog& log);

// MPC packed forms: "K2555" -> JD 2460800.5 (0h TT), 0 when malformed;
// "00001" -> 1, "A0001" -> 100001, "~0000" -> 620000; -1 when not a number.
double UnpackMpcEpoch(const std::string& packed);
int UnpackMpcNumber(const std::string& packed);
// Gregorian calendar date (day with fraction) -> JD.
double JulianDay(int year, int month, double day);

// Elements at other epochs brought to epochJD by integrating each group of
// equal epochs as massless bodies among the Sun, planets, Moon, Ceres, Pallas
// and Vesta of the Swiss Ephemeris (the program's own integrator and force
// model). Returns the number of asteroids moved.
struct EpochReport {
  int moved = 0;
  int groups = 0;
  double days = 0;      // total days integrated over all groups
  double seconds = 0;   // wall-clock cost
};
EpochReport BringToEpoch(std::vector<MinorPlanet>& list, double epochJD, const std::string& ephePath);

// The uncertainty fields derived from a source's columns (see asteroids.cpp);
// needs the Earth's position for the geocentric distance of the CEU: the
// reference must be open (OpenReference(ephePath)).
void DeriveUncertainties(MinorPlanet& p, double libraryEpochJD, const std::string& ephePath);

}  // namespace mkdata
