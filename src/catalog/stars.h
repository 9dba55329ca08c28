// The star catalogue in memory: stars and deep-sky objects (negative catalogue
// numbers) loaded from BIN/STARS3D.BIN with their names (STNAMS3D.BIN) and
// designations (STDES3D.BIN), filtered by a limiting magnitude and the
// switches "/F" (region filter FILTER.STR, edited first), "/N" (deep-sky
// objects only) and "/S" (the ordinals listed in SelStar.dat).
//
// Directions are unit vectors in the ICRS (J2000 equator):
// (cos a cos d, sin a cos d, sin d). Slot 0 of every per-star array is the
// custom direction of the star-conjunction search; loaded stars are 1..count.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/session_state.h"

namespace travo::catalog {

constexpr int kDefaultLimitCode = 280;  // magnitude 7.0 in fortieths
constexpr int kMinLimitCode = 4;        // magnitude 0.1
constexpr int kLimitProbeRecords = 64;  // records read for the catalogue limit
constexpr int kConstellationLabels = 89;

struct StarCatalogue {
  int count = 0;          // loaded stars, slots 1..count
  int slots = 0;          // allocated star slots (vectors hold slots + 1 entries)
  int catalogueLimit = 0;  // L: faintest magnitude in the first records, fortieths
  int limitCode = 0;       // limit used by the last load, fortieths

  std::vector<int32_t> xi, yi, zi;     // unit vector x 2e9
  std::vector<double> x, y, z;         // unit vector, for the searches
  std::vector<int32_t> ordinal;        // record number in the file, from 1 ("Library #")
  std::vector<int32_t> catalogueNumber;  // HD number (stars) or NGC/IC code, negative for deep sky
  std::vector<int32_t> motion1, motion2, motion3;  // see star_records.h for the scales
  std::vector<int32_t> magnitudeCode;  // file code (31 + 40 m), + 1024 when the J flag is set
  std::vector<int32_t> errorCode;      // position-error code c: sigma = 2^(c/10) mas
  // name index * 2097152 + spectral index * 8192 + designation index
  std::vector<int32_t> starCode;

  std::vector<std::string> names;         // [0] = "", then the 16-character records
  std::vector<std::string> designations;  // [0] = "", then the 16-character records
  std::vector<std::string> constellations;  // COSTLAB.DAT labels, [1..89]; [0] = ""
};

// Start-up sizing: star slots = size of STARS3D.BIN \ 26 + 10, name and
// designation slots = file size \ 16. Missing files size as 0.
void SizeStarCatalogue(const std::string& binDir, StarCatalogue& catalogue);

// The request parsed from the magnitude prompt's answer.
struct StarRequest {
  int limitCode = kDefaultLimitCode;  // fortieths of a magnitude
  bool regionFilter = false;          // "/F"
  bool deepSkyOnly = false;           // "/N"
  bool selection = false;             // "/S"
  // What was taken instead of the typed value, in words ("" when the value
  // itself was taken, or the line was empty): "'abc' is no magnitude: 7.0 taken".
  std::string note;
};
// The answer "value[/F][/N][/S]": limit = round(40 value); 0 (or no number)
// gives 280, below 4 gives 4, above the catalogue limit gives the limit.
StarRequest ParseMagnitudeEntry(const std::string& line, int catalogueLimit);

// The region of FILTER.STR: right ascension centre and half-width in hours,
// declination centre and half-width in degrees.
struct RegionFilter {
  double raCentre = 12, raHalfWidth = 12;
  double decCentre = 0, decHalfWidth = 90;
};
// Reads FILTER.STR: each of the two lines is a label followed by two numbers
// (the last two numbers of the line count). Throws RunError 53 when the file
// is missing and 62 when a line or a number is missing.
RegionFilter ReadRegionFilter(const std::string& path);
// raHours in [0, 24), decDeg in [-90, 90].
bool InsideRegion(const RegionFilter& filter, double raHours, double decDeg);

// SelStar.dat: ordinals, one per line, up to a 0 or the end; sorted.
std::vector<int32_t> ReadSelection(const std::string& path);

// Everything the load needs besides the request; the switches' files.
struct StarLoadInput {
  std::string binDir;               // STARS3D.BIN, STNAMS3D.BIN, STDES3D.BIN
  StarRequest request;
  const RegionFilter* region = nullptr;          // "/F" applied when set
  const std::vector<int32_t>* selected = nullptr;  // "/S" applied when set
};
// The loading loop without the console: reads the names, designations and
// stars. Throws RunError 53 when STARS3D.BIN is missing.
void LoadStars(const StarLoadInput& input, StarCatalogue& catalogue);
// The catalogue limit L from the first 64 records (fortieths of a magnitude);
// throws RunError 53 when the file is missing.
int ReadCatalogueLimit(const std::string& binDir);
// COSTLAB.DAT: 89 three-character labels into catalogue.constellations [1..89].
void ReadConstellationLabels(const std::string& cfgDir, StarCatalogue& catalogue);

// Star information (sky view).
// Displayed magnitude: ((code mod 1024) - 31) * 0.025, + 2 for deep-sky
// objects; below -0.7 shown as -1.4, below -0.5 as -0.8.
double DisplayedMagnitude(int32_t magnitudeCode, int32_t catalogueNumber);
// Two-character spectral code of an index 0..79 ("00", "O0".."M9").
std::string SpectralCode(int index);
int SpectralIndexOf(int32_t starCode);
int NameIndexOf(int32_t starCode);
int DesignationIndexOf(int32_t starCode);
// Distance from the parallax (motion 3, 0.1 mas): "####.## pc", or "n.a."
// for a deep-sky object, a parallax of 0 or less, or beyond the mask.
std::string DistanceText(int32_t parallax, int32_t catalogueNumber);
// The panel's lines: designation, name, "Library #: n", "m = ##.#  ",
// "Sp.Type: xx" (stars only), "Distance= ...".
std::vector<std::string> StarInfoLines(const StarCatalogue& catalogue, int star);
// Right ascension (radians, 0..2 pi) and declination (radians) of a star.
void StarDirection(const StarCatalogue& catalogue, int star, double& ra, double& dec);
// The star's direction (unit vector, ICRS) after `years` Julian years from
// J2000 of its proper motion (motions 1 and 2): uniform motion in a straight
// line without radial velocity (parallax and radial velocity ignored);
// deep-sky objects do not move.
void StarDirectionAt(const StarCatalogue& catalogue, int star, double years, double out[3]);
// Number 1..89 of the constellation in COSTLAB.DAT whose label is the last
// three characters of the star's designation; 0 when it has none.
int ConstellationNumber(const StarCatalogue& catalogue, int star);
// Deep-sky size (major axis) in units of 10 arcseconds; 0 for a star.
int32_t NebulaSizeCode(const StarCatalogue& catalogue, int star);

}  // namespace travo::catalog
