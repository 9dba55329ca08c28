/*
 * Turns orbital data into fixed-size binary records and back, and turns a user's asteroid choice
 * into text for the session. A builder makes records with MakeAsteroidRecord and serialises them
 * with the two whole-file encoders; LoadAsteroidLibrary reads the bytes back, and records are
 * decoded only on request. A prompt answer goes through ParseAsteroidEntry, optionally
 * PassesFilter, and MakeClones, whose results AstTmpText and FoundListText print. The library
 * object holds raw bytes and counts that its accessors check before indexing. Clones draw from a
 * LibraryRandom whose state advances with each call, so the order of draws determines the orbits.
 */
#include "catalog/asteroids.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "catalog/designations.h"
#include "core/errors.h"
#include "core/safe_write.h"
#include "core/text.h"
#include "files/saved_state.h"

namespace travo::catalog {

namespace {

// This is 2^31 - 1, a prime. Two products of a state below it and the multipliers in Next sum to
// about 1.26e18, so the arithmetic stays inside a signed 64-bit integer.
constexpr long long kModulus = 2147483647;

// An empty directory yields the bare name, which resolves against the current directory; a
// trailing slash is not doubled.
std::string PathIn(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Shifting instead of copying memory keeps the written order little-endian on any host. Only the
// low bytes are taken, so a sign-extended value does no harm.
void PutLE(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
uint64_t GetLE(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

// Out-of-range values saturate, because casting a double that does not fit is undefined behaviour.
// Halves follow the current rounding mode, by default to even.
int32_t RoundToInt32(double v) {
  const double r = std::nearbyint(v);
  if (r > 2147483647.0) return 2147483647;
  if (r < -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(r);
}

// Angle in degrees to the stored range (-180, 180] (360e7 does not fit an int32).
int32_t EncodeAngle(double deg) {
  // fmod keeps the sign of its argument, so a lies between -360 and 360 and one turn either way is
  // enough. For example 270 becomes -90 and is stored as -900000000, while 180 stays and is stored
  // as 1800000000.
  double a = std::fmod(deg, 360.0);
  if (a > 180.0) a -= 360.0;
  if (a <= -180.0) a += 360.0;
  return RoundToInt32(a * kAngleScale);
}
// Takes a double rather than an int32 so that MakeClones can pass shifted, fractional stored
// values. Only a negative angle gets a turn added: -900000000 gives 270.
double DecodeAngle(double stored) {
  const double a = stored / kAngleScale;
  return a < 0 ? a + 360.0 : a;
}

}  // namespace

void WriteTextAtomically(const std::string& path, const std::string& content) {
  int error = 0;
  if (!ReplaceFile(path, content, &error)) TRAVO_FAIL(WriteErrorNumber(error), path);
}

// ---------------------------------------------------------------- layout

std::string EncodeAsteroidRecord(const AsteroidRecord& r) {
  // Cutting and then padding the name fixes it at 9 bytes. With the 31 bytes that follow, the
  // record is 40 bytes long, which the offset arithmetic of the readers relies on.
  std::string out = r.name.substr(0, kAsteroidNameLength);
  out.resize(kAsteroidNameLength, ' ');
  out.push_back(static_cast<char>(r.h10));
  PutLE(out, static_cast<uint16_t>(r.sizeWord), 2);
  PutLE(out, static_cast<uint32_t>(r.ecc), 4);
  PutLE(out, static_cast<uint32_t>(r.angle1), 4);
  PutLE(out, static_cast<uint32_t>(r.angle2), 4);
  PutLE(out, static_cast<uint32_t>(r.angle3), 4);
  PutLE(out, static_cast<uint16_t>(r.axisInt), 2);
  PutLE(out, static_cast<uint32_t>(r.axisFrac), 4);
  PutLE(out, static_cast<uint32_t>(r.angle4), 4);
  out.push_back(static_cast<char>(r.growthCode));
  out.push_back(static_cast<char>(r.sigmaCode));
  return out;
}

// The caller must supply 40 readable bytes; there is no length check here. The offsets must stay
// in step with the order of writes in EncodeAsteroidRecord, and the signed casts restore negative
// values that GetLE returns as plain bits.
AsteroidRecord DecodeAsteroidRecord(const uint8_t* p) {
  AsteroidRecord r;
  r.name.assign(reinterpret_cast<const char*>(p), kAsteroidNameLength);
  r.h10 = p[9];
  r.sizeWord = static_cast<int16_t>(GetLE(p + 10, 2));
  r.ecc = static_cast<int32_t>(GetLE(p + 12, 4));
  r.angle1 = static_cast<int32_t>(GetLE(p + 16, 4));
  r.angle2 = static_cast<int32_t>(GetLE(p + 20, 4));
  r.angle3 = static_cast<int32_t>(GetLE(p + 24, 4));
  r.axisInt = static_cast<int16_t>(GetLE(p + 28, 2));
  r.axisFrac = static_cast<int32_t>(GetLE(p + 30, 4));
  r.angle4 = static_cast<int32_t>(GetLE(p + 34, 4));
  r.growthCode = p[38];
  r.sigmaCode = p[39];
  return r;
}

AsteroidElements DecodeElements(const AsteroidRecord& r) {
  AsteroidElements el;
  el.e = r.ecc / kEccentricityScale;
  el.i = DecodeAngle(r.angle1);
  el.argPerihelion = DecodeAngle(r.angle2);
  el.node = DecodeAngle(r.angle3);
  el.a = r.axisInt + r.axisFrac / kAxisFractionScale;
  el.meanAnomaly = DecodeAngle(r.angle4);
  return el;
}

void EncodeElements(const AsteroidElements& el, AsteroidRecord& r) {
  r.ecc = RoundToInt32(el.e * kEccentricityScale);
  r.angle1 = EncodeAngle(el.i);
  r.angle2 = EncodeAngle(el.argPerihelion);
  r.angle3 = EncodeAngle(el.node);
  // floor, unlike truncation, keeps the fraction non-negative even for a negative a: 2.75 splits
  // into 2 and 1500000000, and -1.25 into -2 and 1500000000. DecodeElements simply adds the two
  // parts.
  double whole = std::floor(el.a);
  int32_t frac = RoundToInt32((el.a - whole) * kAxisFractionScale);
  // A fraction just below 1 can round to the full scale. For a = 2.9999999999 the fraction rounds
  // to 2000000000, so the carry stores 3 and 0.
  if (frac >= static_cast<int32_t>(kAxisFractionScale)) {  // rounded up to the next AU
    whole += 1;
    frac -= static_cast<int32_t>(kAxisFractionScale);
  }
  r.axisInt = static_cast<int16_t>(std::clamp(whole, -32768.0, 32767.0));
  r.axisFrac = frac;
  r.angle4 = EncodeAngle(el.meanAnomaly);
}

// An albedo of exactly 0 counts as known and dark here, although DiameterFromMagnitude replaces it
// with its default. The value 0.10 itself is stony.
int ClassFromAlbedo(double albedo) {
  if (albedo < 0) return 3;
  return albedo < 0.10 ? 0 : 1;
}

// With H = 15 and no albedo, 1329 / sqrt(0.14) is about 3552, and the factor 10^-3 brings it to
// about 3.55 km.
double DiameterFromMagnitude(double H, double albedo) {
  const double p = albedo > 0 ? albedo : 0.14;
  return 1329.0 / std::sqrt(p) * std::pow(10.0, -H / 5.0);
}

// Infinity and NaN count as unknown, like negative values. Results from 0 to 1 share code 0, and
// the cap at 229 keeps a huge but known value distinct from the unknown code. A value of 100 gives
// 10 log2(100) = 66.4, so code 66, which reads back as about 97.
uint8_t UncertaintyCode(double value) {
  if (value < 0 || !std::isfinite(value)) return kUnknownUncertaintyCode;
  if (value <= 1) return 0;
  const double code = std::nearbyint(10.0 * std::log2(value));
  return static_cast<uint8_t>(std::min(code, kUnknownUncertaintyCode - 1.0));
}

double UncertaintyValue(uint8_t code) { return std::pow(2.0, code / 10.0); }

AsteroidRecord MakeAsteroidRecord(const AsteroidSource& src) {
  AsteroidRecord r;
  r.name = src.name.substr(0, kAsteroidNameLength);
  r.name.resize(kAsteroidNameLength, ' ');
  // H below 0 (the largest trans-Neptunian bodies) does not fit the unsigned byte.
  r.h10 = static_cast<uint8_t>(std::clamp(std::nearbyint(src.H * 10.0), 0.0, 255.0));
  // The class takes the multiples of 8192 in the size word and the diameter in quarter kilometres
  // takes the remainder. A stony body of 100 km is 8192 + 400 = 8592.
  const int cls = ClassFromAlbedo(src.albedo);
  double d = src.diameterKm > 0 ? src.diameterKm : DiameterFromMagnitude(src.H, src.albedo);
  // Without this limit a large diameter would spill into the class. At the limit the remainder is
  // 8191, and with class 3 the word is 32767, the largest int16.
  d = std::min(d, kDiameterLimitKm);
  r.sizeWord = static_cast<int16_t>(cls * 8192 + static_cast<int>(std::nearbyint(d * 4.0)));
  EncodeElements(src.elements, r);
  r.growthCode = UncertaintyCode(src.growthKmPerYear);
  r.sigmaCode = UncertaintyCode(src.sigmaKm);
  return r;
}

// The word counts in fours, so 10 covered asteroids become 3 quarters and read back as 12. Quarter
// counts from 32768 to 65535 cannot be expressed and are raised to 65536, stored as -1.
// LoadAsteroidLibrary later limits the rounded-up count to the records present.
int16_t CoverageWord(int covered) {
  const int quarters = (covered + 3) / 4;
  if (quarters <= 32767) return static_cast<int16_t>(quarters);
  // c < 0 says 4 (65535 - c): quarters 65536 .. 98303.
  const int q = std::clamp(quarters, 65536, 98303);
  return static_cast<int16_t>(65535 - q);
}

// A word of -1 means 4 * 65536 = 262144 asteroids, so the negative words continue far above the
// largest non-negative one, 131068.
int CoveredFromWord(int16_t c) { return c >= 0 ? 4 * c : 4 * (65535 - c); }

std::string EncodeAsteroidLibrary(double epochJD, const std::vector<AsteroidRecord>& records,
                                  int covered) {
  std::string out;
  out.reserve(kAsteroidHeaderBytes + records.size() * kAsteroidRecordBytes);
  uint64_t bits;
  // Copies the bit pattern of the double, so that PutLE can write it in a fixed byte order.
  std::memcpy(&bits, &epochJD, 8);
  PutLE(out, bits, 8);
  PutLE(out, static_cast<uint16_t>(CoverageWord(covered)), 2);
  for (const auto& r : records) out += EncodeAsteroidRecord(r);
  return out;
}

std::string EncodeUncertaintyFile(const std::vector<UncertaintyRecord>& u) {
  std::string out;
  out.reserve(u.size() * kUncertaintyRecordBytes);
  // Element 0 is written too, although no asteroid uses it: it holds the place that puts asteroid
  // n at byte 13 n.
  for (const auto& r : u) {
    out.push_back(static_cast<char>(r.flag));
    for (int16_t s : r.sigma) PutLE(out, static_cast<uint16_t>(s), 2);
  }
  return out;
}

// ---------------------------------------------------------------- library

AsteroidRecord AsteroidLibrary::Record(int number) const {
  // Unlike Present and Provisional, which answer false, a number out of range is an error here,
  // raised before the pointer is formed.
  if (number < 1 || number > recordCount) TRAVO_FAIL(kErrSubscriptOutOfRange, "asteroid number");
  return DecodeAsteroidRecord(records.data() + static_cast<size_t>(number - 1) * kAsteroidRecordBytes);
}

bool AsteroidLibrary::Present(int number) const {
  if (number < 1 || number > recordCount) return false;
  const uint8_t* p = records.data() + static_cast<size_t>(number - 1) * kAsteroidRecordBytes;
  // Zero bytes count as blank along with spaces, so a record filled with either one marks a
  // missing number.
  for (int i = 0; i < kAsteroidNameLength; ++i)
    if (p[i] != ' ' && p[i] != 0) return true;
  return false;
}

bool AsteroidLibrary::Provisional(int number) const {
  if (number < 1 || number > recordCount) return false;
  const char* p =
      reinterpret_cast<const char*>(records.data() + static_cast<size_t>(number - 1) * kAsteroidRecordBytes);
  return IsPackedDesignation(std::string(p, kAsteroidNameLength));
}

bool AsteroidLibrary::Uncertainty(int number, UncertaintyRecord& out) const {
  if (number < 1 || number > coveredCount) return false;
  // There is no minus one here, in contrast to the element records, because this file starts with
  // an unused record 0.
  const size_t at = static_cast<size_t>(number) * kUncertaintyRecordBytes;
  if (at + kUncertaintyRecordBytes > uncertainty.size()) return false;
  const uint8_t* p = uncertainty.data() + at;
  out.flag = p[0];
  bool any = false;
  for (int k = 0; k < 6; ++k) {
    out.sigma[k] = static_cast<int16_t>(GetLE(p + 1 + 2 * k, 2));
    // Six zero sigmas count as no uncertainty, since clones made from them would all equal the
    // nominal orbit. The flag is handed on but does not decide the result, and out has been
    // overwritten even when this returns false.
    any = any || out.sigma[k] != 0;
  }
  return any;
}

namespace {
// Reads bytes [offset, end) of a file in one call; found = false when it cannot be opened.
std::vector<uint8_t> ReadFrom(const std::string& path, size_t offset, bool& found) {
  // Opening at the end lets tellg give the size, so the buffer is allocated once.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  found = static_cast<bool>(in);
  if (!found) return {};
  const std::streamoff size = in.tellg();
  // A file that ends at or before the offset gives an empty result with found still true, which
  // lets the caller tell a short file from a missing one.
  if (size <= static_cast<std::streamoff>(offset)) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(size) - offset);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Keeps only the bytes actually read, so that counts derived from the size never include unread
  // filler.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}
}  // namespace

AsteroidLibrary LoadAsteroidLibrary(const std::string& binDir) {
  AsteroidLibrary lib;
  bool found = false;
  const std::string path = PathIn(binDir, kAsteroidLibraryFile);
  std::vector<uint8_t> header = ReadFrom(path, 0, found);
  if (!found) TRAVO_FAIL(kErrFileNotFound, kAsteroidLibraryFile);
  if (header.size() < static_cast<size_t>(kAsteroidHeaderBytes))
    TRAVO_FAIL(kErrInputPastEnd, kAsteroidLibraryFile);
  double epoch;
  std::memcpy(&epoch, header.data(), 8);
  // The sign of the stored epoch is dropped here; AstTmpText writes its own minus sign.
  lib.epochJD = std::fabs(epoch);
  lib.coverageWord = static_cast<int16_t>(GetLE(header.data() + 8, 2));
  // The records are the same bytes after the header: move them, do not copy.
  header.erase(header.begin(), header.begin() + kAsteroidHeaderBytes);
  lib.records = std::move(header);
  lib.recordCount = static_cast<int>(lib.records.size() / kAsteroidRecordBytes);
  // Drops a partial record at the end of the file, so the buffer holds whole records and a number
  // up to recordCount can be indexed.
  lib.records.resize(static_cast<size_t>(lib.recordCount) * kAsteroidRecordBytes);
  int covered = CoveredFromWord(lib.coverageWord);
  // A claim that reaches the record count or the limit means the whole library. A word of 6000
  // says 24000, which is past 23999, so it covers even a library with more records than that.
  if (covered >= lib.recordCount || covered >= kCoverageRecordLimit) covered = lib.recordCount;
  lib.uncertainty = ReadFrom(PathIn(binDir, kUncertaintyFile), 0, found);
  // Never read past the uncertainty file, whatever the header claims.
  const int present = static_cast<int>(lib.uncertainty.size() / kUncertaintyRecordBytes) - 1;
  lib.coveredCount = std::max(0, std::min(covered, present));
  return lib;
}

double DensityForClass(int cls) {
  switch (cls) {
    case 0: return 1.8;
    case 1: return 2.4;
    case 2: return 5.0;
    default: return 2.0;
  }
}

// The constant is pi / 6 times the conversion from g/cm^3 and km^3 to 10^24 kg. A stony body 10 km
// across gets 2.4 * 5.24e-13 * 1000, about 1.26e-9. Asteroids 1, 2 and 4 have fixed masses that
// ignore class and diameter.
double AsteroidMass(int number, int cls, double diameterKm) {
  switch (number) {
    case 1: return 0.000934875;
    case 2: return 0.00019891;
    case 4: return 0.00025858;
    default: return DensityForClass(cls) * 5.24e-13 * diameterKm * diameterKm * diameterKm;
  }
}

// ---------------------------------------------------------------- random

long long LibraryRandom::Next() {
  long long x;
  // Zero is rejected so that Uniform never returns 0. The state still moves on when that happens,
  // and as the modulus is prime the following value cannot be zero again.
  do {
    x = (271828183LL * x1_ + 314159269LL * x0_) % kModulus;
    x0_ = x1_;
    x1_ = x;
  } while (x == 0);
  return x;
}

// 01:02:03.5 is 3723.5 seconds and gives 3723501. The added 1 keeps midnight from producing a seed
// of 0.
long long TimeOfDaySeed(int hour, int minute, double second) {
  return static_cast<long long>(((hour * 60 + minute) * 60 + second) * 1000.0) + 1;
}

// The generator needs a non-zero state, hence the two replacements. The first 20 values are
// discarded, then slots 1 to 97 of the table are filled; slot 0 is not used. Clearing the spare
// deviate makes the same seed repeat the same sequence even when the object was already in use.
void LibraryRandom::Seed(long long seed) {
  x0_ = seed % kModulus;
  x1_ = (seed / 7 + 12345) % kModulus;
  if (x0_ == 0) x0_ = 1;
  if (x1_ == 0) x1_ = 1;
  for (int i = 0; i < 20; ++i) Next();
  for (int j = 1; j <= 97; ++j) table_[j] = Next();
  y_ = Next();
  haveSpare_ = false;
}

double LibraryRandom::Uniform() {
  // The previous output picks the slot. As y_ lies between 1 and kModulus - 1, the product stays
  // below 97 and j within 1 to 97. The chosen entry becomes the new output and is refilled from
  // Next.
  const int j = static_cast<int>(97.0 * static_cast<double>(y_) / kModulus) + 1;
  y_ = table_[j];
  table_[j] = Next();
  return static_cast<double>(y_) / kModulus;
}

double LibraryRandom::Gauss(double sigma) {
  // The kept deviate is scaled by this call's sigma: callers alternate sigmas.
  if (haveSpare_) {
    haveSpare_ = false;
    return sigma * spare_;
  }
  double p, q, s;
  // Keeps only points inside the unit circle. The centre is excluded as well, because the
  // logarithm and the division by s fail at 0. About 79 percent of the pairs are accepted.
  do {
    p = 2 * Uniform() - 1;
    q = 2 * Uniform() - 1;
    s = p * p + q * q;
  } while (s <= 0 || s >= 1);
  const double f = std::sqrt(-2 * std::log(s) / s);
  // One accepted pair yields two independent deviates. This one is stored without sigma and
  // returned by the next call, which then draws nothing from Uniform.
  spare_ = p * f;
  haveSpare_ = true;
  return sigma * q * f;
}

// ---------------------------------------------------------------- selection

namespace {
bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}
int ToNumber(const std::string& s) {
  // Nine digits at most fit an int, so stoi cannot throw. Signs, blanks and empty text give -1,
  // which callers read as not a number.
  if (!AllDigits(s) || s.size() > 9) return -1;
  return std::stoi(s);
}
}  // namespace

// Strips the switches from the end inwards and then classifies the remainder, so the order of the
// tests matters. "433 /c5 /f" first loses /F, then yields 5 clones and the text "433". The filter
// switch is recognised only as the last thing on the line.
AsteroidEntry ParseAsteroidEntry(const std::string& line) {
  AsteroidEntry entry;
  std::string t = Trim(Upper(line));
  if (t.size() >= 2 && t.compare(t.size() - 2, 2, "/F") == 0) {
    entry.filter = true;
    t = Trim(t.substr(0, t.size() - 2));
  }
  for (const char* sw : {"/C", "/K", "/L"}) {
    const size_t at = t.find(sw);
    if (at == std::string::npos) continue;
    const std::string count = Trim(t.substr(at + 2));
    // Saturating: a count too long for an int is no overflow.
    const long n = std::strtol(count.c_str(), nullptr, 10);
    // A missing or unreadable count comes out of strtol as 0 and is raised to 3, the smallest set,
    // as is any lower number.
    entry.clones = static_cast<int>(std::clamp<long>(n, 3, std::numeric_limits<int>::max()));
    entry.cloneMode = sw[1] == 'C' ? 0 : (sw[1] == 'K' ? -1 : 1);
    t = Trim(t.substr(0, at));
    break;
  }
  entry.text = t;
  if (t.empty() || t == "0") return entry;  // End
  if (t.size() > 4 && t.compare(t.size() - 4, 4, ".LST") == 0) {
    entry.kind = AsteroidEntry::Kind::ListFile;
    return entry;
  }
  const size_t dash = t.find('-');
  // Reversed bounds are swapped, so "20-10" is the range 10 to 20. If either side is not a
  // positive number, the entry falls through and ends up as a name, which keeps hyphenated names
  // usable.
  if (dash != std::string::npos) {
    const int a = ToNumber(Trim(t.substr(0, dash)));
    const int b = ToNumber(Trim(t.substr(dash + 1)));
    if (a > 0 && b > 0) {
      entry.kind = AsteroidEntry::Kind::Range;
      entry.first = std::min(a, b);
      entry.last = std::max(a, b);
      return entry;
    }
  }
  const int n = ToNumber(t);
  if (n >= 0) {
    entry.kind = AsteroidEntry::Kind::Number;
    entry.first = entry.last = n;
    return entry;
  }
  entry.kind = AsteroidEntry::Kind::Name;
  return entry;
}

int CloneFactor(int cloneMode) {
  switch (cloneMode) {
    case 1: return -1;
    case 2: return 1;
    case -1: return 2;
    default: return 1;
  }
}

AsteroidFilter DefaultAsteroidFilter() {
  AsteroidFilter f;
  f.lower = {0, 0, 0, -10, 0, 0, 0, 1};
  f.upper = {10000, 10, 180, 40, 10000, 10000, 1e9, 1e9};
  return f;
}

namespace {
// The position in this table is the index into lower and upper. It must match the order of the
// values in PassesFilter, with the number line last.
const char* const kFilterLabels[8] = {
    "Semi-major axis a (AU)    min, max:", "Eccentricity e            min, max:",
    "Inclination i (deg)       min, max:", "Abs. magnitude H          min, max:",
    "Diameter (km)             min, max:", "Perihelion q (AU)         min, max:",
    "Aphelion Q (AU)           min, max:", "Asteroid number           min, max:"};
}

std::string AsteroidFilterText(const AsteroidFilter& f) {
  std::string out;
  char buf[160];
  for (int k = 0; k < 8; ++k) {
    std::snprintf(buf, sizeof buf, "%s %12.6g %12.6g\n", kFilterLabels[k], f.lower[k], f.upper[k]);
    out += buf;
  }
  return out;
}

namespace {
// The last bounds of a line: its numbers and designations ("2022 OU15" is one
// bound of two words), in order.
std::vector<std::string> FilterBounds(const std::string& line) {
  std::vector<std::string> words, bounds;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  for (size_t k = 0; k < words.size(); ++k) {
    // The pair is tried before the single word; otherwise the year in "2022 OU15" would be taken
    // as a number of its own.
    if (k + 1 < words.size() && !PackDesignation(words[k] + " " + words[k + 1]).empty()) {
      bounds.push_back(words[k] + " " + words[k + 1]);
      ++k;
      continue;
    }
    char* end = nullptr;
    // A word counts as a number only if strtod consumes all of it, which leaves out label words
    // such as "min," and "max:".
    std::strtod(words[k].c_str(), &end);
    if ((end != words[k].c_str() && *end == '\0') || !PackDesignation(words[k]).empty())
      bounds.push_back(words[k]);
  }
  return bounds;
}
}  // namespace

AsteroidFilter ReadAsteroidFilter(const std::string& path) {
  std::ifstream in(path);
  if (!in) TRAVO_FAIL(kErrFileNotFound, path);
  AsteroidFilter f;
  std::string line;
  for (int k = 0; k < 8; ++k) {
    if (!std::getline(in, line)) TRAVO_FAIL(kErrInputPastEnd, path);
    if (k == 7) {
      // The number line: each bound a number or a provisional designation.
      std::vector<std::string> bounds = FilterBounds(line);
      if (bounds.size() < 2) TRAVO_FAIL(kErrInputPastEnd, path);
      // Taking the last two bounds lets the label in front contain anything, even a number.
      const std::string lo = bounds[bounds.size() - 2], hi = bounds.back();
      f.lowerDesignation = PackDesignation(lo);
      f.upperDesignation = PackDesignation(hi);
      // When a designation is given the numeric bound is set to 0, and PassesNumberLine then does
      // not consult it.
      f.lower[k] = f.lowerDesignation.empty() ? std::strtod(lo.c_str(), nullptr) : 0;
      f.upper[k] = f.upperDesignation.empty() ? std::strtod(hi.c_str(), nullptr) : 0;
      continue;
    }
    // The last two numbers of the line count (labels may hold digits).
    if (!LastTwoNumbers(line, f.lower[k], f.upper[k])) TRAVO_FAIL(kErrInputPastEnd, path);
  }
  return f;
}

namespace {
// The number line: numbered bodies first by number, then unnumbered ones by
// packed designation; a numeric upper bound of 1e9 or more bounds nothing.
bool PassesNumberLine(const AsteroidFilter& f, int number, const std::string& packed) {
  constexpr double kNoUpperBound = 1e9;
  // For a numbered body, a designation as lower bound excludes it, since unnumbered bodies sort
  // later, and a designation as upper bound never does. With bounds 1000 and "2022 OU15", number
  // 999 fails and 1000 passes.
  if (packed.empty()) {
    if (!f.lowerDesignation.empty()) return false;
    return number >= f.lower[7] && (!f.upperDesignation.empty() || number <= f.upper[7]);
  }
  // For an unnumbered body a numeric lower bound is met in any case, so only the upper bound and a
  // lower designation can exclude it.
  if (!f.lowerDesignation.empty() && packed < f.lowerDesignation) return false;
  if (!f.upperDesignation.empty()) return packed <= f.upperDesignation;
  return f.upper[7] >= kNoUpperBound;
}
}  // namespace

bool PassesFilter(const AsteroidFilter& f, int number, const AsteroidRecord& r) {
  const AsteroidElements el = DecodeElements(r);
  // The remainder undoes the packing of MakeAsteroidRecord: 8592 leaves 400 quarters, or 100 km.
  const double diameter = std::abs(r.sizeWord % 8192) / 4.0;
  const double values[7] = {el.a,       el.e,       el.i,       r.h10 / 10.0, diameter,
                            el.a * (1 - el.e), el.a * (1 + el.e)};
  for (int k = 0; k < 7; ++k)
    if (values[k] < f.lower[k] || values[k] > f.upper[k]) return false;
  // The blank padding is removed so that the string comparison with the packed bounds is between
  // equal forms.
  const std::string packed = IsPackedDesignation(r.name) ? Trim(r.name) : std::string();
  return PassesNumberLine(f, number, packed);
}

std::vector<SelectedAsteroid> MakeClones(const AsteroidLibrary& lib, int number, int clones,
                                         int factor, LibraryRandom& random) {
  std::vector<SelectedAsteroid> out;
  SelectedAsteroid nominal;
  nominal.number = number;
  nominal.record = lib.Record(number);
  nominal.provisional = IsPackedDesignation(nominal.record.name);
  UncertaintyRecord u;
  // Without clones to make or sigmas to use, the nominal orbit is returned alone with clone number
  // 0, and no random numbers are drawn.
  if (clones <= 0 || !lib.Uncertainty(number, u)) {
    out.push_back(nominal);
    return out;
  }
  nominal.clone = 1;
  out.push_back(nominal);
  const AsteroidRecord& r = nominal.record;
  for (int c = 2; c <= clones; ++c) {
    // One deviate is shared by the six elements, and each gets a further one of an eighth of the
    // spread. The elements of a clone therefore shift mostly together, in proportion to their
    // sigmas, instead of scattering independently.
    const double g0 = random.Gauss(kCloneSpread);
    double g[6];
    for (double& gk : g) gk = random.Gauss(kCloneSpread / 8);
    // With factor 1, a sigma of 40 and g0 + g[k] = 0.5, the stored value moves by 40 units, one
    // sigma. A factor of -1 mirrors the shift and 2 doubles it.
    auto field = [&](int k, double stored) { return stored + 2.0 * factor * u.sigma[k] * (g0 + g[k]); };
    SelectedAsteroid clone = nominal;
    clone.clone = c;
    AsteroidElements el;
    // A nearly circular orbit could be shifted to a negative eccentricity, so it is held at 0.
    el.e = std::max(0.0, field(0, r.ecc) / kEccentricityScale);
    el.i = DecodeAngle(field(1, r.angle1));
    el.argPerihelion = DecodeAngle(field(2, r.angle2));
    el.node = DecodeAngle(field(3, r.angle3));
    // The shifted fraction may fall below 0 or pass the scale; no carry is needed because the sum
    // is formed in floating point and not stored back in the record.
    el.a = r.axisInt + field(4, r.axisFrac) / kAxisFractionScale;
    el.meanAnomaly = DecodeAngle(field(5, r.angle4));
    clone.elements = el;
    clone.hasElements = true;
    out.push_back(clone);
  }
  return out;
}

namespace {
// The 9-character name a body carries in the session: the record's name, or
// an unnumbered body's readable designation.
std::string SessionName(const SelectedAsteroid& s) {
  if (!s.provisional) return s.record.name;
  std::string label = DesignationLabel(s.record.name);
  label.resize(kAsteroidNameLength, ' ');
  return label;
}
}  // namespace

// Writes one epoch line and then four lines per body. Clones share the nominal record's mass,
// radius, magnitude and uncertainties and differ only in their elements and clone number.
std::string AstTmpText(const AsteroidLibrary& lib, const std::vector<SelectedAsteroid>& list) {
  std::string out;
  char buf[256];
  std::snprintf(buf, sizeof buf, "%.6f\n", -lib.epochJD);
  out += buf;
  for (const auto& s : list) {
    const AsteroidRecord& r = s.record;
    const int cls = r.sizeWord / 8192;
    const double diameter = std::abs(r.sizeWord % 8192) / 4.0;
    const AsteroidElements el = s.hasElements ? s.elements : DecodeElements(r);
    // An unnumbered body is written with 0, because its position in the library is not a catalogue
    // number. This also keeps it from matching the fixed masses in AsteroidMass.
    const int number = s.provisional ? 0 : s.number;
    std::snprintf(buf, sizeof buf, "%12.9f %10.8f %5.1f 0  ", AsteroidMass(number, cls, diameter),
                  AsteroidRadiusGm(diameter), r.h10 / 10.0);
    out += buf;
    out += SessionName(s) + " " + (s.clone > 0 ? std::to_string(s.clone) : std::string()) + "\n";
    std::snprintf(buf, sizeof buf, "%.10f %.7f %.7f\n", el.e, el.i, el.argPerihelion);
    out += buf;
    std::snprintf(buf, sizeof buf, "%.7f %.10f %.7f  0  0\n", el.node, el.a, el.meanAnomaly);
    out += buf;
    std::snprintf(buf, sizeof buf, "0 %9.1f %9.1f  %d\n", UncertaintyValue(r.growthCode),
                  UncertaintyValue(r.sigmaCode), number);
    out += buf;
  }
  return out;
}

std::string FoundListText(const std::vector<SelectedAsteroid>& list) {
  std::string out;
  char buf[64];
  for (const auto& s : list) {
    // Clone 0 and clone 1 both stand for the nominal orbit, so either one gives the asteroid its
    // line.
    if (s.clone > 1) continue;  // one line per asteroid
    std::snprintf(buf, sizeof buf, "%6d ", s.provisional ? 0 : s.number);
    out += buf + SessionName(s) + "\n";
  }
  return out;
}

// Looks up the data set's name for the number, then compares it with the major bodies, ignoring
// case and trailing blanks. Slots with a positive bodyNumber are passed over, so a body carrying a
// catalogue number is not mistaken for one of the set's own.
int DataSetSlotOf(const BodySet& b, int number) {
  const char* name = nullptr;
  for (const DataSetAsteroid& a : kDataSetAsteroids)
    if (a.number == number) name = a.name;
  if (name == nullptr) return 0;
  const auto same = [name](const std::string& held) {
    size_t end = held.find_last_not_of(' ');
    const std::string trimmed = end == std::string::npos ? "" : held.substr(0, end + 1);
    return strcasecmp(trimmed.c_str(), name) == 0;
  };
  // Bounds the search by the name array as well as by majorCount; an empty array gives -1 and the
  // loop does not run.
  const int last = std::min(b.majorCount, static_cast<int>(b.name.size()) - 1);
  for (int i = 1; i <= last; ++i)
    if (b.bodyNumber[i] <= 0 && same(b.name[i])) return i;
  return 0;
}

// Compacts the slots in place. If the second of four bodies is held, the third and fourth move
// down one slot each and 3 is returned. The caller must use that result, as the slots after the
// kept bodies still contain old data.
int DropHeldAsteroids(BodySet& b, int first, int count, std::vector<std::string>& held,
                      const std::function<void(int to, int from)>& moved) {
  int kept = 0;
  for (int k = 0; k < count; ++k) {
    const int from = first + k;
    const int number = b.bodyNumber[from];
    const int slot = number > 0 ? DataSetSlotOf(b, number) : 0;
    if (slot != 0) {
      const std::string name = b.name[slot].substr(0, b.name[slot].find_last_not_of(' ') + 1);
      // Several entries can share one number, as clones do, so the name is added only if it is not
      // yet in the list.
      if (std::find(held.begin(), held.end(), name) == held.end()) held.push_back(name);
      continue;
    }
    // The target is never above the source, so going upwards a copy overwrites only slots that
    // have already been handled.
    const int to = first + kept++;
    if (to != from) {
      b.CopyBody(to, from);
      if (moved) moved(to, from);
    }
  }
  return kept;
}

}  // namespace travo::catalog
