#include "files/saved_state.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/data_set_kinds.h"
#include "core/errors.h"
#include "core/text.h"
#include "core/utf8.h"
#include "core/file_system.h"
#include "core/safe_write.h"
#include "core/time_origins.h"
#include "engine/engine.h"
#include "files/state_text.h"
#include "frame/epoch_frame.h"

namespace travo::files {

namespace {

std::string BaseName(const std::string& path) {
  const size_t p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string DirectoryOf(const std::string& path) {
  const size_t p = path.find_last_of('/');
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

// 9-character body name, blank-padded.
std::string BodyName9(const std::string& name) { return FitWidth(name, 9); }

// The numbers of the files: 17 significant digits, enough for any double.
std::string Num(Real v) { return FormatExponent(v, 16); }

// One element field: the fixed mask "###.######## ", or "##.######^^^^  " for
// the small (and the very large) quantities.
std::string ElementField(Real v) {
  const Real a = fabsl(v);
  if (v != 0 && (a < 0.1L || a >= 1e6L)) return FormatExponent(v, 6) + "  ";
  return FormatFixed(v, 3, 8) + " ";
}

void ReadExtended(std::ifstream& bin, Real& v) {
  unsigned char bytes[16] = {};
  bin.read(reinterpret_cast<char*>(bytes), 10);
  if (bin.gcount() != 10) TRAVO_FAIL(kErrInputPastEnd, "FINSTAT.BIN ends early");
  Real r = 0;
  std::memcpy(&r, bytes, 10);
  v = r;
}

void PutExtended(std::string& out, Real v) {
  unsigned char bytes[16] = {};
  std::memcpy(bytes, &v, sizeof(Real) < 16 ? sizeof(Real) : 16);
  out.append(reinterpret_cast<const char*>(bytes), 10);
}

bool IsFinstatName(const std::string& path) { return Upper(BaseName(path)) == "FINSTAT.SLF"; }

// The autosave pair's common stamp. FINSTAT.SLF carries it after an end
// marker that says what the file says without one (all bodies read count as
// before), so readers that stop at the marker never see it; FINSTAT.BIN
// carries it in a trailer after the body records, which readers of the
// records alone never reach. A pair whose stamps differ (or of which only one
// has a stamp) is of two different saves.
constexpr char kStampMagic[8] = {'T', 'R', 'V', 'S', 'T', 'A', 'M', 'P'};
constexpr size_t kStampTrailerBytes = 16;
constexpr uint64_t kStampMask = (uint64_t{1} << 52) - 1;  // exact in any double

uint64_t NewStamp() {
  static std::atomic<uint64_t> counter{0};
  uint64_t z = static_cast<uint64_t>(
                   std::chrono::system_clock::now().time_since_epoch().count()) +
               0x9E3779B97F4A7C15ull * (counter.fetch_add(1) + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return (z & kStampMask) | 1;
}

void PutStampTrailer(std::string& bin, uint64_t stamp) {
  bin.append(kStampMagic, sizeof kStampMagic);
  for (int k = 0; k < 8; ++k) bin.push_back(static_cast<char>((stamp >> (8 * k)) & 0xFF));
}

// The stamp of FINSTAT.BIN's trailer, 0 when it has none (a file of an
// older writer). The stream's position is kept.
uint64_t ReadStampTrailer(std::ifstream& bin) {
  const std::streampos here = bin.tellg();
  bin.seekg(0, std::ios::end);
  const std::streamoff size = bin.tellg();
  uint64_t stamp = 0;
  if (size >= static_cast<std::streamoff>(kStampTrailerBytes) &&
      (size - static_cast<std::streamoff>(kStampTrailerBytes)) % 60 == 0) {
    bin.seekg(size - static_cast<std::streamoff>(kStampTrailerBytes));
    unsigned char t[kStampTrailerBytes] = {};
    bin.read(reinterpret_cast<char*>(t), kStampTrailerBytes);
    if (bin.gcount() == static_cast<std::streamsize>(kStampTrailerBytes) &&
        std::memcmp(t, kStampMagic, sizeof kStampMagic) == 0)
      for (int k = 0; k < 8; ++k) stamp |= static_cast<uint64_t>(t[8 + k]) << (8 * k);
  }
  bin.clear();
  bin.seekg(here);
  return stamp;
}

// Limits beyond which a saved state is damage, not a body set: about 5000
// solar masses, 10^10 Gm (some 1000 light years) from the Sun, faster than
// light; epochs are JDs below the own-major-bodies marker (some 240000
// years) and steps below 10^6 days.
constexpr Real kMaxMass = 1e10L;          // 10^24 kg
constexpr Real kMaxDistance = 1e10L;      // Gm
constexpr Real kMaxSpeed = 299792.458L;   // km/s
constexpr Real kMaxStep = 1e6L;           // days
constexpr Real kMaxRadius = 1e6L;         // Gm

void RequirePlausible(bool ok, const std::string& what) {
  if (!ok) TRAVO_FAIL(kErrOverflow, what);
}

bool PlausibleState(const Real (&st)[6]) {
  for (int k = 0; k < 6; ++k) {
    const Real limit = k < 3 ? kMaxDistance : kMaxSpeed;
    if (!std::isfinite(st[k]) || fabsl(st[k]) > limit) return false;
  }
  return true;
}

// Bodies the set holds relative to the Earth.
bool StoredGeocentric(const SessionState& s, const BodySet& b, int i) {
  return i == b.moonIndex || ((s.ownMajorBodies || s.satelliteMode) && i > b.majorCount);
}

}  // namespace

bool IsPlainFileName(const std::string& name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
  if (name.find("..") != std::string::npos) return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32) return false;
  return true;
}

int ColourFromCode(double code) {
  // Only the last six digits (three percent pairs) count; reducing first keeps
  // a huge or infinite code from overflowing the conversion.
  const long long v = std::isfinite(code) ? static_cast<long long>(std::fmod(code, 1e6)) : 0;
  auto part = [&](long long divisor) {
    return static_cast<int>(std::lround(kColourPercentScale * static_cast<double>((v / divisor) % 100)));
  };
  return part(1) + 256 * part(100) + 65536 * part(10000);
}

long long CodeFromColour(int rgb) {
  auto pct = [](int c) { return static_cast<long long>(std::lround((c & 255) / kColourPercentScale)); };
  return pct(rgb) + 100 * pct(rgb >> 8) + 10000 * pct(rgb >> 16);
}

// ====================================================================== ReadFile

namespace {

// What the steps of ReadFile hand on to each other.
struct ReadPass {
  bool fullFile = false;    // a full N-body file (not a minor-body file, not a reload)
  bool opened = false;      // the file (and FINSTAT.BIN when needed) could be opened
  bool foundEarth = false;
  bool geocentric = false;  // the epoch carried the own-major-bodies marker
  int index = 0;            // the slot the next entry goes to
  // FINSTAT.BIN: its values for the entries read, in order, and the stamps.
  bool useBin = false;
  bool binConsistent = true;
  std::ifstream bin;
  std::vector<std::array<Real, 6>> binValues;
  uint64_t binStamp = 0, slfStamp = 0;
  bool reachedEnd = false;  // the text was read to its end or its end marker
};

// One entry of the file as read, before it is stored.
struct EntryFields {
  Real mass = 0;
  Real radius = 0;
  bool radiusFlag = false;
  Real magnitude = 0;
  Real solarTerm = 0;
  std::string rawName;
  Real st[6] = {0, 0, 0, 0, 0, 0};
  Real ng[4] = {0, 0, 0, 0};
};

// Opens FINSTAT.BIN beside FINSTAT.SLF (when that is the file) and reads the
// epoch and, for a full file, the step. Returns the last slot entries may fill.
int ReadFileHeader(StateTextReader& in, const std::string& path, ReadPass& p, SessionState& s,
                   const BodySet& b, ReadFileResult& res) {
  p.useBin = IsFinstatName(path);
  if (p.useBin) {
    p.bin.open(DirectoryOf(path) + "FINSTAT.BIN", std::ios::binary);
    if (!p.bin)
      TRAVO_FAIL(kErrFileNotFound, "FINSTAT.BIN is missing: the pair was not saved together");
    p.binStamp = ReadStampTrailer(p.bin);
  }
  p.opened = true;
  Real jd = in.ReadNumber();
  if (jd > kOwnMajorBodiesMarker) {
    jd -= kOwnMajorBodiesMarker;
    res.ownMajorBodies = p.geocentric = true;
    s.ownMajorBodies = kOn;
    s.satelliteMode = kOn;
    if (!p.fullFile) s.bodyCapacity = std::min(s.bodyCapacity, kOwnMajorBodiesCapacity);
  }
  RequirePlausible(fabsl(jd) < kOwnMajorBodiesMarker, "epoch out of range");
  res.loadEpoch = static_cast<double>(jd - kJulianDayJ2000 - kCalendarShift);

  int last;
  if (p.fullFile) {
    last = s.bodyCapacity;
    s.majorCount = 0;
    s.planetsOnly = kOn;
    const Real step = in.ReadNumber();
    RequirePlausible(fabsl(step) <= kMaxStep, "step out of range");
    res.step = static_cast<double>(step);
  } else {
    last = s.bodyCapacity - 3;
  }
  // Never past the arrays the body set was given.
  return std::min(last, b.bodyCapacity);
}

// The end marker (a negative mass): its count, and FINSTAT.SLF's stamp after it.
void ReadEndMarker(StateTextReader& in, Real mass, ReadPass& p, ReadFileResult& res) {
  res.endMarker = true;
  RequirePlausible(-mass <= 1e9L, "end marker out of range");
  res.markerCount = static_cast<int>(std::llround(static_cast<double>(-mass)));
  p.reachedEnd = true;
  if (p.useBin && !in.AtEnd()) {
    try {
      const Real v = in.ReadNumber();
      if (v >= 1 && v <= static_cast<Real>(kStampMask)) p.slfStamp = static_cast<uint64_t>(v);
    } catch (const RunError&) {
      p.slfStamp = 0;  // not a stamp: the pair counts as unstamped
    }
  }
}

// The rest of an entry after its mass (f.mass), with FINSTAT.BIN's values
// for it. False when the file ends after the name (a name without its state).
bool ReadEntryFields(StateTextReader& in, ReadPass& p, EntryFields& f) {
  RequirePlausible(f.mass <= kMaxMass, "mass out of range");
  f.radius = in.ReadNumber();
  RequirePlausible(fabsl(f.radius) <= kMaxRadius, "radius out of range");
  f.radiusFlag = f.radius < 0;
  f.radius = fabsl(f.radius);
  f.magnitude = in.ReadNumber();
  f.solarTerm = in.ReadNumber();
  f.rawName = in.ReadName();
  if (in.AtEnd()) return false;
  for (Real& v : f.st) v = in.ReadNumber();
  RequirePlausible(PlausibleState(f.st), "state out of range");
  if (p.useBin) {
    // The 80-bit values stand in for the text's only when they are the
    // same numbers (and, below, the pair's stamps agree): a pair cut
    // between its two renames (a kill at that moment) holds values of
    // another epoch, and the text file alone is then the consistent save.
    std::array<Real, 6> extended{};
    for (Real& v : extended) ReadExtended(p.bin, v);
    bool same = p.binConsistent;
    for (int k = 0; k < 6 && same; ++k)
      same = std::isfinite(extended[k]) &&
             fabsl(extended[k] - f.st[k]) <= 1e-13L * fabsl(f.st[k]) + 1e-30L;
    if (same)
      p.binValues.push_back(extended);
    else
      p.binConsistent = false;
  }
  if (!p.fullFile)
    for (Real& v : f.ng) v = in.ReadNumber();
  return true;
}

// Stores a complete entry in slot i: state, mass, name (and its colour code),
// the solar term, and the full file's indices or the minor body's forces.
void StoreEntry(EntryFields& f, int i, ReadPass& p, SessionState& s, BodySet& b,
                std::vector<int>& bodyColours, ReadFileResult& res) {
  const Real(&st)[6] = f.st;
  std::string& rawName = f.rawName;
  const bool fullFile = p.fullFile, geocentric = p.geocentric, radiusFlag = f.radiusFlag;
  b.x[i] = st[0], b.y[i] = st[1], b.z[i] = st[2];
  b.vx[i] = st[3], b.vy[i] = st[4], b.vz[i] = st[5];
  b.mass[i] = f.mass;
  b.fileMass[i] = static_cast<double>(f.mass);
  b.radius[i] = static_cast<double>(f.radius);
  b.radiusFlag[i] = radiusFlag ? kOn : kOff;
  b.magnitudeParameter[i] = static_cast<double>(f.magnitude);
  b.bodyFlag[i] = 0;
  std::replace(rawName.begin(), rawName.end(), '/', '_');
  b.name[i] = BodyName9(rawName);
  if (rawName.size() > 9) {
    const double code = LeadingValue(rawName.substr(9));
    if (code > 5) {
      bodyColours[i] = ColourFromCode(code);
      res.coloursInNames = true;
    }
  }
  Real solarTerm = f.solarTerm;
  if (solarTerm == 0 && i != 0) {
    const double k = static_cast<double>(s.kmsToGmPerDay);
    solarTerm = engine::SolarTermFromOrbit(
        static_cast<double>(st[0]), static_cast<double>(st[1]), static_cast<double>(st[2]),
        static_cast<double>(st[3]) * k, static_cast<double>(st[4]) * k,
        static_cast<double>(st[5]) * k, s);
  }
  b.solarTermCorrection[i] = b.solarTermCorrectionBase[i] = static_cast<double>(solarTerm);

  b.nonGravFlag[i] = 0;
  b.ngA1[i] = b.ngA2[i] = b.ngA3[i] = 0;
  b.ngScale[i] = 0;
  // A full file carries no catalogue numbers: its bodies are known by
  // their index, as the bodies of a data set are (-i).
  b.bodyNumber[i] = fullFile ? -i : 0;
  if (fullFile) {
    const std::string key = Trim(Upper(b.name[i]));
    if (key == "EARTH" || key == "EMB") {
      s.earthIndex = i;
      s.majorCount = i;
      p.foundEarth = true;
    } else if (key == "MOON") {
      s.moonIndex = i;
      s.planetsOnly = kOff;
    }
  } else {
    Real a1 = f.ng[0], a2 = f.ng[1], a3 = f.ng[2];
    const Real scale = f.ng[3];
    b.ngScale[i] = static_cast<double>(scale);
    if (scale >= 1) {
      a1 = 0;  // asteroids: A2, A3 carry the orbit's uncertainty figures
      b.bodyNumber[i] = static_cast<int>(std::llround(static_cast<double>(scale)));
    } else if (!geocentric) {
      a1 *= scale * s.AU, a2 *= scale * s.AU, a3 *= scale * s.AU;
    }
    b.ngA1[i] = static_cast<double>(a1);
    b.ngA2[i] = static_cast<double>(a2);
    b.ngA3[i] = static_cast<double>(a3);
    if ((a1 != 0 && !geocentric) || radiusFlag) {
      b.nonGravFlag[i] = kOn;
      res.nonGravPresent = true;
    }
    if (b.nonGravFlag[i] || geocentric) b.mass[i] = 0;
  }
}

// FINSTAT.BIN's 80-bit states replace the text's when the pair belongs together.
void UseFinstatValues(const ReadPass& p, BodySet& b, ReadFileResult& res) {
  // Stamps decide when the text was read through; otherwise (an old pair,
  // or a reading cut short) the agreement of the values alone.
  const bool stampsKnown = p.reachedEnd && (p.slfStamp != 0 || p.binStamp != 0);
  const bool stampsAgree = !stampsKnown || p.slfStamp == p.binStamp;
  if (stampsAgree && p.binConsistent) {
    for (int k = 0; k < res.count && k < static_cast<int>(p.binValues.size()); ++k) {
      const int i = res.firstIndex + k;
      const std::array<Real, 6>& v = p.binValues[static_cast<size_t>(k)];
      b.x[i] = v[0], b.y[i] = v[1], b.z[i] = v[2];
      b.vx[i] = v[3], b.vy[i] = v[4], b.vz[i] = v[5];
    }
  } else {
    res.binaryMismatch = true;
    res.warning = kFinstatMismatchText;
  }
}

// The index rules after the entries: the body count, the Earth of a full
// file (or the Sun as centre without one), the Moon, the major bodies.
void ApplyIndexRules(const ReadPass& p, SessionState& s, BodySet& b, ReadFileResult& res) {
  // Bodies 0..N of a full file, or the minor bodies after the first index.
  b.bodyCount = std::max(0, res.firstIndex + res.count - 1);
  if (p.fullFile && !p.foundEarth) {
    s.earthIndex = 0;
    s.centreIndex = 0;
    res.heliocentricOutput = true;
  }
  if (s.planetsOnly) s.moonIndex = s.bodyCapacity;
  if (res.endMarker) {
    const int k = std::min(res.markerCount, res.count);
    res.markerCount = k;
    if (p.fullFile)
      s.majorCount = std::max(0, std::min(k - 1, res.count - 1));
    else
      s.majorCount += k;
  } else if (p.fullFile) {
    s.majorCount = p.geocentric ? s.moonIndex : std::max(0, res.count - 1);
  }
  b.majorCount = s.majorCount;
  b.earthIndex = s.earthIndex;
  b.moonIndex = s.moonIndex;
}

// The file holds more entries than the body set has room for: counts the
// complete ones left (up to an end marker) and says how to make room. A
// damaged entry among them ends the count, not the reading.
void CountLeftOut(StateTextReader& in, ReadPass& p, const SessionState& s, const std::string& path,
                  ReadFileResult& res) {
  const bool useBin = p.useBin;
  p.useBin = false;  // FINSTAT.BIN's values of the stored entries are read already
  try {
    while (!in.AtEnd()) {
      EntryFields f;
      f.mass = in.ReadNumber();
      if (f.mass < 0 || !ReadEntryFields(in, p, f)) break;
      ++res.leftOut;
    }
  } catch (const RunError&) {
  }
  p.useBin = useBin;
  const size_t slash = path.find_last_of('/');
  const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
  if (res.leftOut == 0) return;
  std::string text = std::to_string(res.leftOut) + " bodies of " + fileName + " left out: ";
  if (p.geocentric && !p.fullFile)
    text += "a file of geocentric orbits holds at most " + std::to_string(kOwnMajorBodiesCapacity) + " bodies";
  else
    text += "no room beyond " + std::to_string(s.bodyCapacity) + " bodies; start travo with a larger capacity (travo " +
            std::to_string(s.bodyCapacity + res.leftOut + 1) + ")";
  res.warning = res.warning.empty() ? text : res.warning + "; " + text;
}

}  // namespace

ReadFileResult ReadFile(SessionState& s, BodySet& b, const std::string& path,
                        std::vector<int>& bodyColours) {
  ReadFileResult res;
  ReadPass p;
  p.fullFile = s.fullStateFile && !s.reloadFromTemp;
  // A file that cannot be opened changes nothing: the session keeps its set.
  const SessionState before = s;
  const int countBefore = b.bodyCount;
  p.index = p.fullFile ? 0 : (s.reloadFromTemp ? b.bodyCount + 1 : s.majorCount + 1);
  res.firstIndex = p.index;
  s.planetsOnly = IsPlanetsOnlyKind(s.dataSetKind) ? kOn : kOff;
  if (bodyColours.size() < b.x.size()) bodyColours.resize(b.x.size(), 0);

  try {
    StateTextReader in = StateTextReader::FromFile(path);
    const int last = ReadFileHeader(in, path, p, s, b, res);
    while (p.index <= last && !in.AtEnd()) {
      EntryFields f;
      f.mass = in.ReadNumber();
      if (f.mass < 0) {
        ReadEndMarker(in, f.mass, p, res);
        break;
      }
      if (!ReadEntryFields(in, p, f)) break;  // a name without its state
      // The entry is complete: store it.
      StoreEntry(f, p.index, p, s, b, bodyColours, res);
      ++res.count;
      ++p.index;
    }
    if (in.AtEnd()) p.reachedEnd = true;
    else if (p.index > last && !res.endMarker) CountLeftOut(in, p, s, path, res);
  } catch (const RunError& e) {
    res.ok = false;
    res.errorNumber = e.number();
    res.errorLine = e.line();
    res.message = std::string(kReadFileErrorText) + " " + std::to_string(e.number());
    res.reason = PlainReason(e);
    if (e.number() == kErrTypeMismatch || e.number() == kErrOverflow) res.badField = e.what();
    if (!p.opened) {
      s = before;
      b.bodyCount = countBefore;
      return res;
    }
  }

  if (p.useBin && p.opened) UseFinstatValues(p, b, res);
  ApplyIndexRules(p, s, b, res);
  return res;
}

// ===================================================================== writing

void WriteFileAtomically(const std::string& path, const std::string& content) {
  int error = 0;
  if (!ReplaceFile(path, content, &error))
    TRAVO_FAIL(WriteErrorNumber(error), "cannot replace " + path + ": " + DescribeWriteError(error));
}

namespace {

// States in 80-bit for the writers (the doubles of the output copies or the
// run's own state).
struct Rows {
  std::vector<Real> x, y, z, vx, vy, vz;
  StateVector At(int i) const {
    StateVector s;
    s.x = x[i], s.y = y[i], s.z = z[i], s.vx = vx[i], s.vy = vy[i], s.vz = vz[i];
    return s;
  }
};

Rows RowsFromCopies(const StateCopies& c, int n) {
  Rows r;
  for (auto* v : {&r.x, &r.y, &r.z, &r.vx, &r.vy, &r.vz}) v->assign(n + 1, 0.0L);
  for (int i = 0; i <= n && i < static_cast<int>(c.x.size()); ++i) {
    r.x[i] = c.x[i], r.y[i] = c.y[i], r.z[i] = c.z[i];
    r.vx[i] = c.vx[i], r.vy[i] = c.vy[i], r.vz[i] = c.vz[i];
  }
  return r;
}

// The mass a file gets: the one read from a file when the reading rules
// zeroed it (comets carry their magnitude there), else the working mass.
Real MassOut(const BodySet& b, int i) {
  if (b.mass[i] == 0 && b.fileMass[i] != 0) return b.fileMass[i];
  return b.mass[i];
}

std::string ParameterLine(const WriteContext& w, int i) {
  const BodySet& b = *w.bodies;
  const Real radius = b.radiusFlag[i] ? -static_cast<Real>(b.radius[i]) : b.radius[i];
  std::string line = Num(MassOut(b, i)) + " " + Num(radius) + " " +
                     Num(b.magnitudeParameter[i]) + " " + Num(b.solarTermCorrectionBase[i]) + "  ";
  std::string name = BodyName9(b.name[i]);
  if (w.coloursInNames && w.bodyColours != nullptr && i < static_cast<int>(w.bodyColours->size()))
    name += std::to_string(CodeFromColour((*w.bodyColours)[i]));
  else
    name = Trim(name).empty() ? std::string() : name.substr(0, name.find_last_not_of(' ') + 1);
  return line + name + "\n";
}

std::string StateLines(const Rows& r, int i) {
  return Num(r.x[i]) + " " + Num(r.y[i]) + " " + Num(r.z[i]) + " \n" + Num(r.vx[i]) + " " +
         Num(r.vy[i]) + " " + Num(r.vz[i]) + " \n";
}

std::string NonGravLine(const WriteContext& w, int i) {
  const BodySet& b = *w.bodies;
  const SessionState& s = *w.state;
  const Real scale = b.ngScale[i];
  Real a1 = b.ngA1[i], a2 = b.ngA2[i], a3 = b.ngA3[i];
  if (scale >= 1) {
    a1 = 0;
  } else if (!s.ownMajorBodies && scale != 0) {
    a1 /= scale * s.AU, a2 /= scale * s.AU, a3 /= scale * s.AU;
  }
  std::string last = (scale >= 1 && scale == floorl(scale))
                         ? std::to_string(static_cast<long long>(scale))
                         : Num(scale);
  return Num(a1) + " " + Num(a2) + " " + Num(a3) + " " + last + "\n";
}

Real FileJD(const SessionState& s, double epoch) {
  return static_cast<Real>(epoch) + kJulianDayJ2000 + (s.ownMajorBodies ? kOwnMajorBodiesMarker : 0);
}

// The full N-body state file (FINAL.SLF, FINSTAT.SLF).
std::string FullStateText(const WriteContext& w, int n, double epoch, double step, const Rows& r) {
  std::string t = Num(FileJD(*w.state, epoch)) + "\n" + Num(step) + "\n";
  for (int i = 0; i <= n; ++i) t += ParameterLine(w, i) + StateLines(r, i);
  return t;
}

// Every value a state file would carry is a finite number.
bool FiniteRows(const Rows& r, const BodySet& b, int n) {
  for (int i = 0; i <= n; ++i) {
    for (Real v : {r.x[i], r.y[i], r.z[i], r.vx[i], r.vy[i], r.vz[i], b.mass[i]})
      if (!std::isfinite(v)) return false;
    if (!std::isfinite(b.radius[i]) || !std::isfinite(b.magnitudeParameter[i]) ||
        !std::isfinite(b.solarTermCorrectionBase[i]))
      return false;
  }
  return true;
}

void RefuseNonFinite(WriteFileResult& res) {
  res.ok = false;
  res.errorNumber = kErrOverflow;
  res.message = std::string(kWriteFileErrorText) + " " + std::to_string(kErrOverflow);
  res.reason = "The state holds a number that is not finite: nothing was written";
}

// FNV-1a of a file's bytes, as 16 hex digits: enough to tell one save's file
// from another's (not a defence against a forger).
std::string ContentHash(std::string_view content) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : content) h = (h ^ c) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// The FINAL files of one save, replaced as a set: every file is written to a
// temporary first and only then are they renamed, FINAL.SET last. FINAL.SET
// names each file of the save with its size and hash, so that a reader can
// tell a file of a save that a kill cut short between two renames.
void PutFinalSet(WriteFileResult& res, const std::string& dir,
                 const std::vector<std::pair<std::string, std::string>>& set) {
  // The hashes are the set's stamp: two saves of the same state give the
  // same FINAL.SET, as they give the same files.
  std::string manifest = "FINAL set\n";
  for (const auto& [name, content] : set)
    manifest += name + " " + std::to_string(content.size()) + " " + ContentHash(content) + "\n";
  ReplacementSet files;
  for (const auto& [name, content] : set) files.Add(JoinPath(dir, name), content);
  files.Add(JoinPath(dir, kFinalSetName), manifest);
  if (files.Commit()) {
    for (const auto& entry : set) res.written.push_back(entry.first);
    res.written.push_back(kFinalSetName);
    return;
  }
  const int number = WriteErrorNumber(files.error());
  res.ok = false;
  res.errorNumber = number;
  res.message = std::string(kWriteFileErrorText) + " " + std::to_string(number);
  std::string failed = files.failedTarget();
  if (failed.rfind(dir, 0) == 0) failed = BaseName(failed);
  res.reason = PlainReason(number, failed + ": " + DescribeWriteError(files.error()));
}

void Put(WriteFileResult& res, const std::string& dir, const std::string& name,
         const std::string& content) {
  try {
    WriteFileAtomically(JoinPath(dir, name), content);
    res.written.push_back(name);
  } catch (const RunError& e) {
    if (res.ok) {
      res.ok = false;
      res.errorNumber = e.number();
      res.message = std::string(kWriteFileErrorText) + " " + std::to_string(e.number());
      res.reason = PlainReason(e);
    }
  }
}

}  // namespace

std::string MinorStateFileText(const WriteContext& w, int n, double epoch,
                               const StateCopies& copies) {
  n = std::min(n, static_cast<int>(copies.x.size()) - 1);
  const Rows r = RowsFromCopies(copies, n);
  std::string t = Num(FileJD(*w.state, epoch)) + "\n";
  for (int i = w.state->majorCount + 1; i <= n; ++i)
    t += ParameterLine(w, i) + StateLines(r, i) + NonGravLine(w, i);
  return t;
}

WriteFileResult WriteFinalFiles(const WriteContext& w, int n, double epoch, double step,
                                const StateCopies& copies) {
  WriteFileResult res;
  const SessionState& s = *w.state;
  const BodySet& b = *w.bodies;
  n = std::min(n, static_cast<int>(copies.x.size()) - 1);
  const Rows r = RowsFromCopies(copies, n);
  if (!FiniteRows(r, b, n) || !std::isfinite(epoch) || !std::isfinite(step)) {
    RefuseNonFinite(res);  // a state gone bad is not saved over a good one
    return res;
  }
  const Real jd = FileJD(s, epoch);
  const Real fileEpoch = static_cast<Real>(epoch) + kJulianDayJ2000;
  const bool geocentric = s.ownMajorBodies != 0;
  std::vector<std::pair<std::string, std::string>> set;  // name, content
  // Distances of geocentric element files are in thousands of km.
  const Real distanceUnit = geocentric ? s.AU * 1000 : 1;

  if (n > s.majorCount) {
    const std::string slx = MinorStateFileText(w, n, epoch, copies);
    std::string sle = Num(-jd) + "\n";
    std::string finel = FormatFixed(jd, 7, 5) + "\n" +
                        "   N         e           i            w          Node           a"
                        "            M\n";
    KeplerContext ctx;
    ctx.AU = s.AU;
    ctx.centralConstant = geocentric ? GeocentricConstant()
                                     : (s.fullStateFile ? FullStateConstant(b.mass[0])
                                                        : HeliocentricConstant());
    for (int i = s.majorCount + 1; i <= n; ++i) {
      const OsculatingElements el =
          StateToElements(ElementPlane::kEclipticJ2000, 0, r.At(i), ctx);
      const std::string par = ParameterLine(w, i);
      const std::string ng = NonGravLine(w, i);
      sle += par + ElementField(el.e) + ElementField(el.i) + ElementField(el.argPerihelion) +
             "\n" + ElementField(el.node) + ElementField(el.a * distanceUnit) +
             ElementField(el.meanAnomaly) + ElementField(el.q * distanceUnit) +
             FormatFixed(fileEpoch + el.tpOffset, 7, 8) + "\n" + ng;
      finel += FormatInteger(i, 5) + "  " + ElementField(el.e) + ElementField(el.i) +
               ElementField(el.argPerihelion) + ElementField(el.node) +
               ElementField(el.a * distanceUnit) + ElementField(el.meanAnomaly) + "\n";
    }
    set.push_back({"FINAL.SLX", slx});
    set.push_back({"FINAL.SLE", sle});
    set.push_back({"FINEL.DAT", finel});
  }

  set.push_back({"FINAL.SLF", FullStateText(w, n, epoch, step, r)});

  // FINAL.ELE: the central body's line (-step, mass, radius, magnitude,
  // solar term, name), its state, then each body's elements about it (the
  // Moon about the Earth), as the element-file conversion reads them back.
  const Real centralMass = MassOut(b, 0);
  std::string ele = Num(-jd) + "\n";
  {
    std::string par = ParameterLine(w, 0);
    ele += Num(-step) + " " + par + StateLines(r, 0);
  }
  Real earthMass = 0;
  for (int i = 1; i <= n; ++i) {
    const Real mass = MassOut(b, i);
    const std::string key = Trim(Upper(b.name[i]));
    if (key == "EARTH" || key == "TERRA") earthMass = mass;
    KeplerContext ctx;
    ctx.AU = s.AU;
    Real m;
    if (key == "MOON" || key == "LUNA") {
      m = earthMass > 0 ? mass / earthMass : 0;
      ctx.centralConstant = GeocentricConstant();
    } else {
      m = centralMass > 0 ? mass / centralMass : 0;
      ctx.centralConstant =
          centralMass > 0 ? FullStateConstant(centralMass) : HeliocentricConstant();
    }
    const OsculatingElements el = StateToElements(ElementPlane::kEclipticJ2000, m, r.At(i), ctx);
    ele += ParameterLine(w, i) + ElementField(el.e) + ElementField(el.i) +
           ElementField(el.argPerihelion) + "\n" + ElementField(el.node) + ElementField(el.a) +
           ElementField(el.meanAnomaly) + "\n";
  }
  set.push_back({"FINAL.ELE", ele});
  PutFinalSet(res, w.directory, set);
  return res;
}

std::string FinalSetWarning(const std::string& path) {
  const std::string name = Upper(BaseName(path));
  if (name.rfind("FINAL.", 0) != 0 && name != "FINEL.DAT") return "";
  std::ifstream manifest(DirectoryOf(path) + kFinalSetName);
  if (!manifest) return "";  // saved before the set was stamped, or never saved
  std::string line, stamp;
  std::getline(manifest, stamp);
  while (std::getline(manifest, line)) {
    std::istringstream fields(line);
    std::string listed, hash;
    size_t size = 0;
    if (!(fields >> listed >> size >> hash) || listed != name) continue;
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content.size() == size && ContentHash(content) == hash) return "";
    break;
  }
  return name + " is not of the last whole FINAL save (" + kFinalSetName + "): read alone";
}

void BuildOutputCopies(const SessionState& s, const BodySet& b, const frame::EpochFrame* frame,
                       StateCopies& copies) {
  const int n = b.bodyCount;
  if (copies.x.size() < static_cast<size_t>(n) + 1) copies.Resize(static_cast<size_t>(n) + 1);
  const Real perStep = s.stepSize * s.kmsToGmPerDay * static_cast<Real>(s.direction);
  copies.x[0] = copies.y[0] = copies.z[0] = copies.vx[0] = copies.vy[0] = copies.vz[0] = 0;
  for (int i = 1; i <= n; ++i) {
    const bool geo = StoredGeocentric(s, b, i);
    const Real ox = geo ? 0 : b.x[0], oy = geo ? 0 : b.y[0], oz = geo ? 0 : b.z[0];
    const Real ovx = geo ? 0 : b.vx[0], ovy = geo ? 0 : b.vy[0], ovz = geo ? 0 : b.vz[0];
    copies.x[i] = static_cast<double>(b.x[i] - ox);
    copies.y[i] = static_cast<double>(b.y[i] - oy);
    copies.z[i] = static_cast<double>(b.z[i] - oz);
    copies.vx[i] = static_cast<double>((b.vx[i] - ovx) / perStep);
    copies.vy[i] = static_cast<double>((b.vy[i] - ovy) / perStep);
    copies.vz[i] = static_cast<double>((b.vz[i] - ovz) / perStep);
  }
  if (frame != nullptr) {
    frame::RotateToJ2000(*frame, n, copies.x.data(), copies.y.data(), copies.z.data());
    frame::RotateToJ2000(*frame, n, copies.vx.data(), copies.vy.data(), copies.vz.data());
  }
}

// ==================================================================== autosave

WriteFileResult WriteAutosave(const WriteContext& w, Autosave& a, double epoch) {
  WriteFileResult res;
  const SessionState& s = *w.state;
  const BodySet& b = *w.bodies;
  const int n = b.bodyCount;
  // True velocity = stepVelocity / (direction stepSize), in km/s; the Moon and
  // geocentric satellites stay relative to the Earth as the set holds them.
  const Real perStep = static_cast<Real>(s.direction) * s.stepSize * s.kmsToGmPerDay;
  Rows r;
  for (auto* v : {&r.x, &r.y, &r.z, &r.vx, &r.vy, &r.vz}) v->assign(n + 1, 0.0L);
  std::string bin;
  for (int i = 0; i <= n; ++i) {
    const bool geo = i != 0 && StoredGeocentric(s, b, i);
    // The Sun's own row comes out zero; geocentric bodies keep their Earth-relative values.
    const Real f = geo ? 0 : 1;
    r.x[i] = b.x[i] - f * b.x[0];
    r.y[i] = b.y[i] - f * b.y[0];
    r.z[i] = b.z[i] - f * b.z[0];
    r.vx[i] = (b.vx[i] - f * b.vx[0]) / perStep;
    r.vy[i] = (b.vy[i] - f * b.vy[0]) / perStep;
    r.vz[i] = (b.vz[i] - f * b.vz[0]) / perStep;
    for (Real v : {r.x[i], r.y[i], r.z[i], r.vx[i], r.vy[i], r.vz[i]}) PutExtended(bin, v);
  }
  const double step = s.nominalStep > 0 ? s.nominalStep : static_cast<double>(s.stepSize);
  if (!FiniteRows(r, b, n) || !std::isfinite(epoch) || !std::isfinite(step)) {
    RefuseNonFinite(res);
    return res;
  }
  std::string text = FullStateText(w, n, epoch, step, r);
  // The stamp follows an end marker that keeps the reading as it is without
  // one: n + 1 bodies, all counted as read; a geocentric file (which counts
  // up to the Moon) carries the Moon's index + 1, or no stamp when the
  // Moon is not among its bodies.
  const bool geocentric = s.ownMajorBodies != 0;
  const bool moonListed = b.moonIndex >= 1 && b.moonIndex <= n &&
                          Trim(Upper(b.name[b.moonIndex])) == "MOON";
  if (!geocentric || moonListed) {
    const uint64_t stamp = NewStamp();
    const int marker = geocentric ? b.moonIndex + 1 : n + 1;
    text += "-" + std::to_string(marker) + " " + std::to_string(stamp) + "\n";
    PutStampTrailer(bin, stamp);
  }
  // Both temporaries first, then the two renames: the pair is replaced
  // together, and a kill between the renames leaves a pair whose stamps
  // differ, which the reader recognises.
  const std::string slf = JoinPath(w.directory, "FINSTAT.SLF");
  const std::string binPath = JoinPath(w.directory, "FINSTAT.BIN");
  FileReplacement binOut(binPath), slfOut(slf);
  const bool ok = binOut.Write(bin) && slfOut.Write(text) && binOut.Commit() && slfOut.Commit();
  if (!ok) {
    const int error = binOut.error() != 0 ? binOut.error() : slfOut.error();
    res.ok = false;
    res.errorNumber = WriteErrorNumber(error);
    res.message = std::string(kWriteFileErrorText) + " " + std::to_string(res.errorNumber);
    res.reason = PlainReason(res.errorNumber, "FINSTAT.BIN, FINSTAT.SLF: " + DescribeWriteError(error));
    return res;
  }
  res.written = {"FINSTAT.BIN", "FINSTAT.SLF"};
  ++a.counter;
  if (a.counter % 24 == 0 && a.counter < 24000) {
    char name[32];
    std::snprintf(name, sizeof name, "FINAL%03d.SLF", a.counter / 24);
    Put(res, w.directory, name, text);
  }
  return res;
}

bool AutosaveIfDue(const WriteContext& w, Autosave& a, double nowSeconds, bool searchActive,
                   double epoch, WriteFileResult* result) {
  if (searchActive || nowSeconds - a.lastSaveSeconds <= a.intervalSeconds) return false;
  a.lastSaveSeconds = nowSeconds;
  WriteFileResult r = WriteAutosave(w, a, epoch);
  if (result != nullptr) *result = r;
  return r.ok;
}

AutosaveHook MakeAutosaveHook(const WriteContext& w, Autosave& a, std::function<double()> clock) {
  return [&w, &a, clock](double epoch, bool searchActive) {
    return AutosaveIfDue(w, a, clock(), searchActive, epoch);
  };
}

// =================================================================== selection

namespace {
// A name for a one-line message: control characters would move the cursor.
std::string Printable(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return out;
}
}  // namespace

std::string AcceptDataFileName(const std::string& answer, bool fullFiles,
                               const std::string& directory, std::string* refusal) {
  auto refuse = [&](const std::string& why) {
    if (refusal != nullptr) *refusal = why;
    return std::string();
  };
  if (refusal != nullptr) refusal->clear();
  std::string name = Trim(answer);
  if (name.empty()) return refuse("No file name given");
  const std::string nameRules = "File names are 6 to 12 characters, without a path: ";
  if (!IsPlainFileName(name)) return refuse(nameRules + Printable(name));
  if (name.find('.') == std::string::npos) name += fullFiles ? ".SLF" : ".SLX";
  const size_t length = CharacterCount(name);  // a UTF-8 name counts its characters
  if (length > 12 || length < 6) return refuse(nameRules + Printable(name));
  std::string path = JoinPath(directory, name);
  if (!FileExists(path)) {
    // Names are typed upper-cased; the file may be stored in another case.
    std::string match;
    for (const std::string& f : ListFiles(directory, name))
      if (Upper(f) == Upper(name)) match = f;
    if (match.empty()) return refuse("File not found: " + Printable(name));
    name = match;
    path = JoinPath(directory, name);
  }
  std::ifstream probe(path, std::ios::binary);  // opened once to prove it can be read
  if (!probe) return refuse("File cannot be read: " + Printable(name));
  return name;
}

}  // namespace travo::files
