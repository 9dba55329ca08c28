/*
 * Turns the catalogue's 26-byte records into parallel arrays of unit vectors and packed integers,
 * then answers questions about a single loaded slot. SizeStarCatalogue allocates the arrays, and
 * ParseMagnitudeEntry, ReadRegionFilter and ReadSelection supply the filters that LoadStars
 * applies record by record. The display and direction functions below only read the filled
 * StarCatalogue and trust the slot number they are given. Two conventions tie the code together: a
 * negative catalogue number marks a deep-sky object, and starCode packs the name, spectral and
 * designation indices into one int32. ConstellationNumber also needs ReadConstellationLabels to
 * have run, otherwise it finds no match.
 */
#include "catalog/stars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalog/star_records.h"
#include "core/errors.h"
#include "core/file_system.h"
#include "core/math_helpers.h"
#include "core/text.h"

namespace travo::catalog {

namespace {

// A component of a unit vector is at most 1 in size, so the scaled value stays within 2000000000
// and fits an int32.
constexpr double kUnitScale = 2e9;  // in-memory integer unit vectors

// The vector starts with one empty text, so record k of the file lands at index k and index 0
// means "none". An incomplete record at the end of the file is dropped.
std::vector<std::string> ReadTextRecords(const std::string& path) {
  std::vector<std::string> out{std::string()};
  std::ifstream in(path, std::ios::binary);
  if (!in) return out;  // no names: every index reads as "none"
  char buf[kStarTextBytes];
  while (in.read(buf, kStarTextBytes)) out.emplace_back(buf, kStarTextBytes);
  return out;
}

// Leading number of a text, as the classic Val reads it: blanks skipped, then
// an optional sign, digits and a decimal point; no number reads as 0.
double LeadingNumber(const std::string& text, size_t* used = nullptr) {
  size_t k = 0;
  while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
  // The pointer reaches into text's own buffer, so it is valid only while text lives and is
  // unchanged.
  const char* begin = text.c_str() + k;
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  if (end == begin) {
    if (used) *used = 0;
    return 0;
  }
  if (used) *used = k + static_cast<size_t>(end - begin);
  // A value that overflows, such as "1e999", comes back as 0 although used counts its characters;
  // ParseMagnitudeEntry relies on that to tell it from a typed 0.
  return std::isfinite(v) ? v : 0;
}

// Allocates slots + 1 entries because slot 0 is reserved and stars start at 1. The assign calls
// wipe what the arrays held, slot 0 included.
void ResizeArrays(StarCatalogue& c, int slots) {
  c.slots = slots;
  const size_t n = static_cast<size_t>(slots) + 1;
  for (auto* v : {&c.xi, &c.yi, &c.zi, &c.ordinal, &c.catalogueNumber, &c.motion1, &c.motion2,
                  &c.motion3, &c.magnitudeCode, &c.errorCode, &c.starCode})
    v->assign(n, 0);
  // The double arrays need a loop of their own, since a braced list of pointers must have a single
  // element type.
  for (auto* v : {&c.x, &c.y, &c.z}) v->assign(n, 0.0);
}

}  // namespace

// Only reserves room for the texts; LoadStars reads them. Ten slots are spare: a file of 260 bytes
// gives 10 + 10 = 20.
void SizeStarCatalogue(const std::string& binDir, StarCatalogue& catalogue) {
  const int64_t starBytes = std::max<int64_t>(0, FileSize(JoinPath(binDir, "STARS3D.BIN")));
  ResizeArrays(catalogue, static_cast<int>(starBytes / kStarRecordBytes + 10));
  const int64_t nameBytes = std::max<int64_t>(0, FileSize(JoinPath(binDir, "STNAMS3D.BIN")));
  const int64_t desBytes = std::max<int64_t>(0, FileSize(JoinPath(binDir, "STDES3D.BIN")));
  catalogue.names.assign(1, std::string());
  catalogue.names.reserve(static_cast<size_t>(nameBytes / kStarTextBytes) + 1);
  catalogue.designations.assign(1, std::string());
  catalogue.designations.reserve(static_cast<size_t>(desBytes / kStarTextBytes) + 1);
  catalogue.count = 0;
}

StarRequest ParseMagnitudeEntry(const std::string& line, int catalogueLimit) {
  StarRequest r;
  const double value = LeadingNumber(line);
  // "6.5" gives 260 fortieths.
  long code = std::lround(40.0 * value);
  // lround has no usable result for a number beyond the range of long, so huge input is replaced
  // by a value that keeps its sign and still meets the clamps below.
  if (std::fabs(value) > 1e6) code = value > 0 ? 1000000 : -1000000;
  // The zero test must come before the minimum, or an empty answer would become 4 instead of 280.
  // The catalogue limit comes last and therefore also cuts the default.
  if (code == 0) code = kDefaultLimitCode;
  if (code < kMinLimitCode) code = kMinLimitCode;
  if (code > catalogueLimit) code = catalogueLimit;
  r.limitCode = static_cast<int>(code);
  // The value part, before any "/" switch: text that is no number, or a
  // number beyond the range, is replaced, and the note says by what.
  std::string typed = line.substr(0, line.find('/'));
  // For text of blanks only, find_first_not_of returns npos; the min turns that into the full
  // length, so everything is erased.
  typed.erase(0, std::min(typed.find_first_not_of(" \t"), typed.size()));
  while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t')) typed.pop_back();
  size_t used = 0;
  LeadingNumber(typed, &used);
  // strtod also reads "nan", "inf" and hexadecimal: none is a magnitude.
  if (typed.substr(0, used).find_first_of("nNiIxX") != std::string::npos) used = 0;
  char taken[32];
  std::snprintf(taken, sizeof taken, "%.1f", r.limitCode / 40.0);
  std::string shown = typed.size() > 12 ? typed.substr(0, 11) + "~" : typed;
  // LeadingNumber has already turned an infinite value into 0, so the text is converted again here
  // to recognise overflow.
  if (!typed.empty() && (used == 0 || !std::isfinite(std::strtod(typed.c_str(), nullptr))))
    r.note = "'" + shown + "' is no magnitude: " + taken + " taken";
  else if (!typed.empty() && code != std::lround(40.0 * value) && value != 0)
    r.note = "Max magnitude " + std::string(taken) + " taken: '" + shown + "' is beyond 0.1-" +
             [&] {
               // Converts fortieths to a magnitude rounded to one decimal: 285 / 4 = 71.25,
               // rounded to 71, shows as 7.1.
               char l[16];
               std::snprintf(l, sizeof l, "%.1f", std::round(catalogueLimit / 4.0) / 10.0);
               return std::string(l);
             }();
  const std::string u = Upper(line);
  r.regionFilter = u.find("/F") != std::string::npos;
  r.deepSkyOnly = u.find("/N") != std::string::npos;
  r.selection = u.find("/S") != std::string::npos;
  return r;
}

RegionFilter ReadRegionFilter(const std::string& path) {
  std::ifstream in(path);
  if (!in) TRAVO_FAIL(kErrFileNotFound, path);
  std::string line1, line2;
  if (!std::getline(in, line1) || !std::getline(in, line2))
    TRAVO_FAIL(kErrInputPastEnd, path + ": two lines expected");
  RegionFilter f;
  if (!LastTwoNumbers(line1, f.raCentre, f.raHalfWidth) ||
      !LastTwoNumbers(line2, f.decCentre, f.decHalfWidth))
    TRAVO_FAIL(kErrInputPastEnd, path + ": two numbers expected on each line");
  return f;
}

// Both bounds are inclusive, and a negative half-width counts as its absolute value. With the
// centre at 23 h, a star at 1 h differs by 22, which becomes 24 - 22 = 2 h.
bool InsideRegion(const RegionFilter& f, double raHours, double decDeg) {
  double d = std::fmod(std::fabs(raHours - f.raCentre), 24.0);
  if (d > 12) d = 24 - d;  // the shorter way round
  if (d > std::fabs(f.raHalfWidth)) return false;
  return decDeg >= f.decCentre - std::fabs(f.decHalfWidth) &&
         decDeg <= f.decCentre + std::fabs(f.decHalfWidth);
}

// A missing file gives an empty list, with which LoadStars selects nothing. A blank line ends the
// list just as a 0 does.
std::vector<int32_t> ReadSelection(const std::string& path) {
  std::vector<int32_t> out;
  std::ifstream in(path);
  std::string line;
  while (in && std::getline(in, line)) {
    const double v = LeadingNumber(line);
    // The upper bound has to be tested before the cast, because converting a double outside the
    // int32 range is undefined.
    if (v < 1 || v > 2147483647.0) break;  // 0 (or no number) ends the list
    out.push_back(static_cast<int32_t>(v));
  }
  // LoadStars looks ordinals up by binary search, which requires ascending order; the file itself
  // may list them in any order.
  std::sort(out.begin(), out.end());
  return out;
}

int ReadCatalogueLimit(const std::string& binDir) {
  const std::string path = JoinPath(binDir, "STARS3D.BIN");
  std::ifstream in(path, std::ios::binary);
  if (!in) TRAVO_FAIL(kErrFileNotFound, path);
  uint8_t rec[kStarRecordBytes];
  int largest = 0;
  for (int k = 0; k < kLimitProbeRecords && in.read(reinterpret_cast<char*>(rec), kStarRecordBytes); ++k) {
    const StarRecord r = DecodeStarRecord(rec);
    if (r.polarDistance == 0) break;
    largest = std::max(largest, r.magnitudeCode);
  }
  // Removes the offset of the file code, so a largest code of 311 gives 280, magnitude 7.0. The
  // result is on the same scale as StarRequest::limitCode.
  return std::max(0, largest - kMagnitudeOffset);
}

void ReadConstellationLabels(const std::string& cfgDir, StarCatalogue& catalogue) {
  // Every label slot exists even when the file is short or missing; those left over stay empty and
  // cannot equal a three-character label.
  catalogue.constellations.assign(kConstellationLabels + 1, std::string());
  std::ifstream in(JoinPath(cfgDir, "COSTLAB.DAT"), std::ios::binary);
  char buf[3];
  for (int k = 1; k <= kConstellationLabels && in.read(buf, 3); ++k)
    catalogue.constellations[k].assign(buf, 3);
}

void LoadStars(const StarLoadInput& input, StarCatalogue& c) {
  const std::string path = JoinPath(input.binDir, "STARS3D.BIN");
  std::ifstream in(path, std::ios::binary);
  // The check comes before any change to the catalogue, so a missing file leaves the previous load
  // intact.
  if (!in) TRAVO_FAIL(kErrFileNotFound, path);
  c.names = ReadTextRecords(JoinPath(input.binDir, "STNAMS3D.BIN"));
  c.designations = ReadTextRecords(JoinPath(input.binDir, "STDES3D.BIN"));
  const int64_t bytes = std::max<int64_t>(0, FileSize(path));
  const int needed = static_cast<int>(bytes / kStarRecordBytes + 10);
  // Resizing discards the arrays' contents, which is harmless only here, before the first star is
  // stored.
  if (c.slots < needed) ResizeArrays(c, needed);  // the file grew since start-up
  c.limitCode = input.request.limitCode;
  c.count = 0;

  constexpr int kBlock = 32;  // records per read
  std::vector<uint8_t> block(static_cast<size_t>(kBlock) * kStarRecordBytes);
  int32_t ordinal = 0;
  bool done = false;
  while (!done) {
    in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
    // The last read is usually short and sets the stream's fail state, but gcount still tells how
    // many whole records arrived. The next read then yields 0 and ends the loop.
    const int records = static_cast<int>(in.gcount() / kStarRecordBytes);
    if (records == 0) break;
    for (int k = 0; k < records; ++k) {
      const StarRecord r = DecodeStarRecord(&block[static_cast<size_t>(k) * kStarRecordBytes]);
      // Counted before any filter, so the ordinal remains the record's position in the file, which
      // the selection list and "Library #" both use.
      ++ordinal;
      if (r.polarDistance == 0) {
        done = true;
        break;
      }
      if (r.magnitudeCode - kMagnitudeOffset > input.request.limitCode) continue;
      if (input.request.deepSkyOnly && r.polarDistance > 0) continue;
      if (input.selected &&
          !std::binary_search(input.selected->begin(), input.selected->end(), ordinal))
        continue;
      const double ra = static_cast<double>(r.alpha) * kAngleUnit;
      const double p = std::fabs(static_cast<double>(r.polarDistance)) * kAngleUnit;
      if (input.region && !InsideRegion(*input.region, ra * 12 / kPiD, p * 180 / kPiD - 90))
        continue;
      // The slots come from the file size, so this stops the load only if the file yields more
      // records than were measured.
      if (c.count >= c.slots) {
        done = true;
        break;
      }
      const int j = ++c.count;
      // p is declination + 90 degrees, so sin(p) equals cos(dec) and -cos(p) equals sin(dec). At p
      // = 90 degrees the star lies on the equator and z is 0.
      c.x[j] = std::cos(ra) * std::sin(p);
      c.y[j] = std::sin(ra) * std::sin(p);
      c.z[j] = -std::cos(p);
      c.xi[j] = static_cast<int32_t>(std::lround(c.x[j] * kUnitScale));
      c.yi[j] = static_cast<int32_t>(std::lround(c.y[j] * kUnitScale));
      c.zi[j] = static_cast<int32_t>(std::lround(c.z[j] * kUnitScale));
      c.ordinal[j] = ordinal;
      // The deep-sky flag moves from the sign of the polar distance, which is not kept, to the
      // sign of the catalogue number.
      c.catalogueNumber[j] = r.polarDistance < 0 ? -r.catalogueNumber : r.catalogueNumber;
      c.motion1[j] = r.motion[0];
      c.motion2[j] = r.motion[1];
      c.motion3[j] = r.motion[2];
      // File codes end at 511, so adding 1024 cannot disturb them, and DisplayedMagnitude removes
      // the flag with a modulo.
      c.magnitudeCode[j] = r.magnitudeCode + (r.jFlag ? 1024 : 0);
      c.errorCode[j] = r.errorCode;
      // An index past the name or designation file reads as "none".
      const int name = r.nameIndex < static_cast<int>(c.names.size()) ? r.nameIndex : 0;
      const int des =
          r.designationIndex < static_cast<int>(c.designations.size()) ? r.designationIndex : 0;
      // The largest sum, 1023 * 2097152 + 127 * 8192 + 8191 = 2146435071, still fits an int32.
      // Widening any of the three fields would overflow it or mix the parts.
      c.starCode[j] = name * 2097152 + r.spectralIndex * 8192 + des;
    }
  }
}

// Code 231 gives (231 - 31) * 0.025 = 5.0 for a star and 7.0 for a deep-sky object.
double DisplayedMagnitude(int32_t magnitudeCode, int32_t catalogueNumber) {
  double m = ((magnitudeCode % 1024) - kMagnitudeOffset) * 0.025;
  if (catalogueNumber < 0) m += 2;
  if (m < -0.7) return -1.4;
  if (m < -0.5) return -0.8;
  return m;
}

std::string SpectralCode(int index) {
  static const char letters[] = "0OBAFGKM";
  // The tens digit picks the letter and the units digit follows it: 25 gives "B5". Indices outside
  // 10..79 must stop here, since 80 would read past the last letter.
  if (index < 10 || index > 79) return "00";
  return std::string(1, letters[index / 10]) + static_cast<char>('0' + index % 10);
}

// These three undo the packing in LoadStars: 6660103 splits into name 3, spectral index 45 and
// designation 7.
int SpectralIndexOf(int32_t starCode) { return (starCode % 2097152) / 8192; }
int NameIndexOf(int32_t starCode) { return starCode / 2097152; }
int DesignationIndexOf(int32_t starCode) { return starCode % 8192; }

std::string DistanceText(int32_t parallax, int32_t catalogueNumber) {
  if (catalogueNumber < 0 || parallax <= 0) return "n.a.";
  // The distance in parsecs is 1 over the parallax in arcseconds, so a field of 100 (10 mas) gives
  // 100.00 pc.
  const double parsecs = 10000.0 / parallax;  // parallax in 0.1 mas
  // From this value on, two-decimal rounding would print 10000.00, which no longer fits the
  // seven-character field.
  if (parsecs >= 9999.995) return "n.a.";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%7.2f pc", parsecs);
  return buf;
}

std::vector<std::string> StarInfoLines(const StarCatalogue& c, int j) {
  std::vector<std::string> lines;
  const int des = DesignationIndexOf(c.starCode[j]);
  const int name = NameIndexOf(c.starCode[j]);
  lines.push_back(des < static_cast<int>(c.designations.size()) ? c.designations[des] : "");
  lines.push_back(name < static_cast<int>(c.names.size()) ? c.names[name] : "");
  lines.push_back("Library #: " + std::to_string(c.ordinal[j]));
  char buf[32];
  std::snprintf(buf, sizeof buf, "m = %4.1f  ", DisplayedMagnitude(c.magnitudeCode[j], c.catalogueNumber[j]));
  lines.push_back(buf);
  // A deep-sky object therefore gets five lines and a star six, so a caller cannot rely on a fixed
  // position for the distance.
  if (c.catalogueNumber[j] >= 0) lines.push_back("Sp.Type: " + SpectralCode(SpectralIndexOf(c.starCode[j])));
  lines.push_back("Distance= " + DistanceText(c.motion3[j], c.catalogueNumber[j]));
  return lines;
}

void StarDirection(const StarCatalogue& c, int j, double& ra, double& dec) {
  ra = std::atan2(c.y[j], c.x[j]);
  // atan2 returns -pi to pi; negative angles are moved up by a full turn.
  if (ra < 0) ra += 2 * kPiD;
  // Rounding can leave z slightly beyond 1, for which asin would return NaN.
  dec = std::asin(std::clamp(c.z[j], -1.0, 1.0));
}

void StarDirectionAt(const StarCatalogue& c, int j, double years, double out[3]) {
  out[0] = c.x[j];
  out[1] = c.y[j];
  out[2] = c.z[j];
  if (c.catalogueNumber[j] < 0 || years == 0) return;
  // Motions in 0.1 mas/yr; the one in right ascension already times cos(dec).
  const double toRad = 1e-4 / 3600 * kPiD / 180;
  const double muA = c.motion1[j] * toRad, muD = c.motion2[j] * toRad;
  const double rho = std::hypot(out[0], out[1]);
  // East and north unit vectors at the star.
  double east[3] = {0, 0, 0}, north[3] = {0, 0, 1};
  // Close to a pole rho vanishes and the divisions would fail. The default vectors then apply, and
  // the star practically keeps its direction.
  if (rho > 1e-12) {
    east[0] = -out[1] / rho;
    east[1] = out[0] / rho;
    north[0] = -out[2] * out[0] / rho;
    north[1] = -out[2] * out[1] / rho;
    north[2] = rho;
  }
  // Uniform straight-line space motion without radial velocity: the tangent
  // vector grows linearly, so the angle from the start is atan(mu t).
  double len2 = 0;
  for (int k = 0; k < 3; ++k) {
    out[k] += (muA * east[k] + muD * north[k]) * years;
    len2 += out[k] * out[k];
  }
  // The step is perpendicular to the unit start vector, so the length is sqrt(1 + (mu t)^2), and
  // dividing by it restores a unit vector.
  const double len = std::sqrt(len2);
  for (int k = 0; k < 3; ++k) out[k] /= len;
}

int ConstellationNumber(const StarCatalogue& c, int j) {
  const int des = DesignationIndexOf(c.starCode[j]);
  if (des == 0 || des >= static_cast<int>(c.designations.size())) return 0;
  const std::string& d = c.designations[des];
  if (d.size() < 3) return 0;
  // The comparison is exact, so case and blanks count. Designation records are 16 characters long,
  // which puts the label in the last three of them.
  const std::string label = d.substr(d.size() - 3);
  for (size_t k = 1; k < c.constellations.size(); ++k)
    if (c.constellations[k] == label) return static_cast<int>(k);
  return 0;
}

// motion3 holds a star's parallax but a deep-sky object's size, so the sign of the catalogue
// number must be checked before the field is read as either.
int32_t NebulaSizeCode(const StarCatalogue& c, int j) {
  return c.catalogueNumber[j] < 0 ? c.motion3[j] : 0;
}

}  // namespace travo::catalog
