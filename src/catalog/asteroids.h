// The asteroid library: numbered asteroids with their elements at one epoch,
// physical data and orbit uncertainties, selected by number, name, range or
// list file and written as the element file AST.TMP for the session to load.
//
// ASTEREL2.BIN (little-endian): float64 epoch of all elements (JD; its
// absolute value counts), int16 c (MIBODIF2.BIN covers 4c asteroids when
// c >= 0, 4 (65535 - c) when c < 0), then one 40-byte record per asteroid
// number n >= 1 at byte 10 + 40 (n - 1) (0-based):
//   0  9  name, blank-padded (all blank: no asteroid of that number)
//   9  1  H x 10 (unsigned)
//  10  2  int16 w: class w / 8192 (0 dark, 1 stony, 2 metallic, 3 albedo
//         unknown), diameter |w mod 8192| / 4 km
//  12  4  e x 2e9
//  16  4  inclination x 1e7 (degrees; stored in (-180, 180], +360 when negative)
//  20  4  argument of perihelion x 1e7
//  24  4  longitude of the node x 1e7
//  28  2  integer part of a (AU)
//  30  4  fraction of a x 2e9
//  34  4  mean anomaly at the epoch x 1e7
//  38  1  u: position-uncertainty growth 2^(u/10) km per year
//  39  1  s: position uncertainty 2^(s/10) km at the epoch
// (u = s = kUnknownUncertaintyCode when no source gives them.)
//
// MIBODIF2.BIN: record n at byte 13 n: a byte (1 = the record holds
// uncertainties) and six int16, the one-sigma uncertainties of e, the three
// angles, the fraction of a and the mean anomaly in the stored units above.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/real.h"
#include "core/session_state.h"
#include "core/time_origins.h"

namespace travo::catalog {

constexpr int kAsteroidHeaderBytes = 10;
constexpr int kAsteroidRecordBytes = 40;
constexpr int kUncertaintyRecordBytes = 13;
constexpr int kAsteroidNameLength = 9;
constexpr int kCoverageRecordLimit = 23999;
// Not given by the source: 2^23 = 8 388 608 km (per year), i.e. "unknown",
// never a small error; the largest value the AST.TMP mask "#######.#" holds.
constexpr uint8_t kUnknownUncertaintyCode = 230;
constexpr double kEccentricityScale = 2e9;
constexpr double kAngleScale = 1e7;
constexpr double kAxisFractionScale = 2e9;
constexpr double kDiameterLimitKm = 8191.0 / 4.0;
inline constexpr const char* kAsteroidLibraryFile = "ASTEREL2.BIN";
inline constexpr const char* kUncertaintyFile = "MIBODIF2.BIN";
inline constexpr const char* kAsteroidPrompt =
    "Enter Asteroid Name, Number, Range or .LST FileName (0 to end): ";

// One 40-byte record, fields as stored.
struct AsteroidRecord {
  std::string name;        // 9 characters, blank-padded
  uint8_t h10 = 0;
  int16_t sizeWord = 0;
  int32_t ecc = 0;
  int32_t angle1 = 0;      // inclination
  int32_t angle2 = 0;      // argument of perihelion
  int32_t angle3 = 0;      // longitude of the node
  int16_t axisInt = 0;
  int32_t axisFrac = 0;
  int32_t angle4 = 0;      // mean anomaly
  uint8_t growthCode = kUnknownUncertaintyCode;  // u
  uint8_t sigmaCode = kUnknownUncertaintyCode;   // s
};

// Elements in degrees and AU (ecliptic and equinox J2000).
struct AsteroidElements {
  double e = 0, i = 0, argPerihelion = 0, node = 0, a = 0, meanAnomaly = 0;
};

// Physical and orbital data a builder has for one asteroid.
struct AsteroidSource {
  int number = 0;
  std::string name;             // cut to 9 characters
  double H = 0;
  double diameterKm = 0;        // 0 = unknown (then estimated from H)
  double albedo = -1;           // < 0 = unknown
  AsteroidElements elements;
  double sigmaKm = -1;          // position uncertainty at the epoch, < 0 unknown
  double growthKmPerYear = -1;  // its growth, < 0 unknown
};

// Uncertainty record: the six sigmas in stored units.
struct UncertaintyRecord {
  uint8_t flag = 0;
  std::array<int16_t, 6> sigma{};
};

// Replaces path with content through path + ".tmp" and a rename; RunError 70
// when either fails (the old file stays).
void WriteTextAtomically(const std::string& path, const std::string& content);

// ---------------------------------------------------------------- layout

std::string EncodeAsteroidRecord(const AsteroidRecord& r);
AsteroidRecord DecodeAsteroidRecord(const uint8_t* bytes);
AsteroidElements DecodeElements(const AsteroidRecord& r);
// Rounded to the stored units; angles brought to (-180, 180].
void EncodeElements(const AsteroidElements& el, AsteroidRecord& r);
// Class from the geometric albedo p: p < 0.10 dark (0), p >= 0.10 stony (1),
// unknown albedo 3. Metallic (2) needs a spectral type, which the sources lack.
int ClassFromAlbedo(double albedo);
// Diameter from H and the albedo (1329 km / sqrt(p) 10^(-H/5)); p = 0.14 when unknown.
double DiameterFromMagnitude(double H, double albedo);
// Code b with 2^(b/10) nearest to value (>= 1; 0..229), kUnknownUncertaintyCode when value < 0.
uint8_t UncertaintyCode(double value);
double UncertaintyValue(uint8_t code);
// A full record from a builder's data.
AsteroidRecord MakeAsteroidRecord(const AsteroidSource& src);

// Header word c for a covered count (rounded up to what the word can say).
int16_t CoverageWord(int covered);
int CoveredFromWord(int16_t c);

// Whole files. records[n - 1] is asteroid n (blank names for missing numbers).
std::string EncodeAsteroidLibrary(double epochJD, const std::vector<AsteroidRecord>& records,
                                  int covered);
// uncertainties[n] is asteroid n (index 0 unused).
std::string EncodeUncertaintyFile(const std::vector<UncertaintyRecord>& uncertainties);

// ---------------------------------------------------------------- library

struct AsteroidLibrary {
  double epochJD = 0;          // |stored epoch|
  int16_t coverageWord = 0;
  int recordCount = 0;
  int coveredCount = 0;        // asteroids with uncertainty records that are present
  std::vector<uint8_t> records;
  std::vector<uint8_t> uncertainty;

  AsteroidRecord Record(int number) const;   // 1..recordCount
  bool Present(int number) const;            // in range with a non-blank name
  // A record of an unnumbered body: its name field holds the packed
  // provisional designation (see designations.h); such records follow the
  // numbered ones, and a plain number or a range never selects them.
  bool Provisional(int number) const;
  // False beyond the covered range or when the record carries no sigmas.
  bool Uncertainty(int number, UncertaintyRecord& out) const;
  // The library epoch as JD2000 (the uncertainty epoch of the report writer).
  double UncertaintyEpoch() const { return epochJD - kJulianDayJ2000; }
};

// Reads ASTEREL2.BIN and MIBODIF2.BIN from binDir. RunError 53 when
// ASTEREL2.BIN is missing, 62 when it is shorter than its header. A missing
// MIBODIF2.BIN covers nothing.
AsteroidLibrary LoadAsteroidLibrary(const std::string& binDir);

// Physical data of an asteroid.
double DensityForClass(int cls);                  // g/cm^3
double AsteroidMass(int number, int cls, double diameterKm);  // 10^24 kg
inline double AsteroidRadiusGm(double diameterKm) { return diameterKm * 1e-6 / 2; }

// ---------------------------------------------------------------- random

// A seed from the time of day: milliseconds since midnight, plus 1.
long long TimeOfDaySeed(int hour, int minute, double second);

// Lagged multiplicative generator x(n+1) = (271828183 x(n) + 314159269 x(n-1))
// mod 2147483647 behind a 97-entry shuffle table; Gaussian deviates by the
// polar method.
class LibraryRandom {
 public:
  // seed >= 1 (TimeOfDaySeed gives one from the clock).
  explicit LibraryRandom(long long seed) { Seed(seed); }
  void Seed(long long seed);
  double Uniform();                 // in (0, 1)
  double Gauss(double sigma);

 private:
  long long Next();
  long long x0_ = 1, x1_ = 1;
  std::array<long long, 98> table_{};
  long long y_ = 0;
  bool haveSpare_ = false;
  double spare_ = 0;  // unit deviate kept from the last pair
};

// ---------------------------------------------------------------- selection

// One parsed answer of the prompt.
struct AsteroidEntry {
  enum class Kind { End, Number, Range, ListFile, Name };
  Kind kind = Kind::End;
  std::string text;        // the entry (upper-cased, trimmed, switches removed)
  int first = 0, last = 0; // Number / Range
  int clones = 0;          // 0: none; else at least 3
  int cloneMode = 0;       // /C 0 (spread x 1), /K -1 (x 2), /L 1 (mirrored)
  bool filter = false;     // "/F"
};
AsteroidEntry ParseAsteroidEntry(const std::string& line);
// The factor m of the clone deviates for a clone mode: 1 -> -1, 2 -> 1, -1 -> 2, else 1.
int CloneFactor(int cloneMode);

// FILTER.AST: eight lines, each a label and a lower and an upper bound (the
// last two numbers of the line count): a (AU), e, i (deg), H, diameter (km),
// perihelion q (AU), aphelion Q (AU), asteroid number.
// The bounds of the number line may also be provisional designations
// ("2022 OA", "K22O00A"): bodies are ordered numbered first (by number), then
// unnumbered (by packed designation, which is by year and half-month). A
// numeric upper bound of 1e9 or more bounds nothing, so the template passes
// the unnumbered bodies too.
struct AsteroidFilter {
  std::array<double, 8> lower{}, upper{};
  std::string lowerDesignation, upperDesignation;  // packed; empty: the number bounds
};
AsteroidFilter DefaultAsteroidFilter();
std::string AsteroidFilterText(const AsteroidFilter& f);
// RunError 53 when missing, 62 when a line or a number is missing.
AsteroidFilter ReadAsteroidFilter(const std::string& path);
// number: the record's; r.name a packed designation for an unnumbered body.
bool PassesFilter(const AsteroidFilter& f, int number, const AsteroidRecord& r);

// One asteroid (or clone) to be written.
struct SelectedAsteroid {
  int number = 0;                // the record (for an unnumbered body not its number)
  bool provisional = false;      // unnumbered: written with number 0 and its designation
  int clone = 0;                 // 0 = no clones asked; 1 = the nominal orbit
  AsteroidRecord record;         // as stored (the nominal orbit)
  bool hasElements = false;      // clones: their own elements below
  AsteroidElements elements;
};

// Spread S of the clone deviates: with the factor 2 of the formula each
// clone then lies about one sigma from the nominal orbit.
constexpr double kCloneSpread = 0.5;
// Clones 1..count of an asteroid (clone 1 nominal); just the nominal orbit
// (clone 0) when clones == 0 or the asteroid has no uncertainties.
std::vector<SelectedAsteroid> MakeClones(const AsteroidLibrary& lib, int number, int clones,
                                         int factor, LibraryRandom& random);

// AST.TMP and FOUNDAST.LST contents.
std::string AstTmpText(const AsteroidLibrary& lib, const std::vector<SelectedAsteroid>& list);
std::string FoundListText(const std::vector<SelectedAsteroid>& list);

// Numbered asteroids that planetary data sets integrate as bodies of their
// own, with their masses, and the name the data set gives each.
struct DataSetAsteroid {
  int number;
  const char* name;
};
inline constexpr DataSetAsteroid kDataSetAsteroids[] = {
    {1, "Ceres"}, {2, "Pallas"}, {4, "Vesta"}, {134340, "Pluto"}};

// The slot 1..majorCount holding asteroid `number` as a body of the data set
// (found by its name), 0 when the set does not hold it.
int DataSetSlotOf(const BodySet& b, int number);

// Minor bodies in slots first..first+count-1 (catalogue number in bodyNumber)
// that the major bodies already hold: a second copy, massless on top of the
// massive one, would only be thrown about by it. They are taken out, the later
// bodies moved down in their order (`moved(to, from)` after each move lets the
// caller move its own per-body records). Returns the number left; `held` gets
// the name of each held body met, once.
int DropHeldAsteroids(BodySet& b, int first, int count, std::vector<std::string>& held,
                      const std::function<void(int to, int from)>& moved = {});

}  // namespace travo::catalog
