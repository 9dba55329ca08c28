/*
 * Loads a body set from a binary file of fixed-size state records and two text files, one of body
 * parameters and one of colours. ScanDataSet lists the epochs of the records, ChooseDataSetRecord
 * picks the one nearest a target, and LoadDataSet decodes that record into the bodies. The chosen
 * list index is also the record's place in the file, so LoadDataSet must be given the epochs of a
 * scan of the same kind, in file order. Input that is missing, short or out of range ends in
 * TRAVO_FAIL.
 */
#include "files/data_set.h"

#include <cmath>
#include <cstring>
#include <fstream>

#include "core/data_set_kinds.h"
#include "core/errors.h"
#include "files/free_format.h"

namespace travo::files {

namespace {

constexpr int kBlockBytes = 36;       // six components of 6 bytes
constexpr int kEpochBytes = 4;
constexpr long double kTwoTo32 = 4294967296.0L;

// With 10 bodies a record takes 4 + 36 * 10 = 364 bytes.
int RecordBytes(int n) { return kEpochBytes + kBlockBytes * n; }

// Little-endian whatever the host's byte order; the last cast restores the sign, so FF FF reads as
// -1.
int16_t ReadInt16(const unsigned char* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
uint32_t ReadUInt32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t ReadInt32(const unsigned char* p) { return static_cast<int32_t>(ReadUInt32(p)); }

// One component: w + f / 2^32, f read as unsigned so a set top bit stays a fraction.
Real DecodeComponent(const unsigned char* p, Real scale) {
  // The fraction adds upward even to a negative whole part: -1.5 is held as w = -2 and f = 2^31,
  // giving -2 + 0.5 before the scaling.
  const Real whole = ReadInt16(p);
  const Real fraction = static_cast<Real>(ReadUInt32(p + 2)) / kTwoTo32;
  return (whole + fraction) / scale;
}

std::ifstream OpenExisting(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) TRAVO_FAIL(kErrFileNotFound, "file not found: " + path);
  return in;
}

// Leaves the stream just after the 2-byte count, at the first record. The count is signed, so one
// with its top bit set reads as negative and is refused.
int ReadBodyCount(std::ifstream& in, const std::string& path, int capacity) {
  unsigned char b[2];
  if (!in.read(reinterpret_cast<char*>(b), 2)) TRAVO_FAIL(kErrInputPastEnd, "input past end: " + path);
  const int n = ReadInt16(b);
  if (n < 1 || n > capacity) TRAVO_FAIL(kErrSubscriptOutOfRange, "body count out of range: " + path);
  return n;
}

// Keeps a channel within one byte, so that the packed colour cannot carry into its neighbour: -3
// gives 0, 300 gives 255.
int ClampColour(double v) {
  long c = std::lround(v);
  return c < 0 ? 0 : (c > 255 ? 255 : static_cast<int>(c));
}

std::string NineCharacterName(const std::string& line) {
  std::string name = line.substr(0, 9);
  name.resize(9, ' ');
  return name;
}

}  // namespace

DataSetFiles DataSetFileNames(int kind) {
  switch (kind) {
    case 1: return {"PL421F.BIN", "PL421.DAT", "PLCOL.DAT"};
    case 2: return {"PL421O.BIN", "PL421O.DAT", "PLCOL.DAT"};
    case 3: return {"PL406FN.BIN", "PL406D.DAT", "PLCOL.DAT"};
    case 4: return {"PL406ON.BIN", "PL406O.DAT", "PLCOL.DAT"};
    case 5: return {"PL406SHF.BIN", "PL406SHD.DAT", "PLSHCOL.DAT"};
    case 6: return {"PLXSH.BIN", "PLXSHD.DAT", "PLXSHCOL.DAT"};
    default: TRAVO_FAIL(kErrIllegalFunctionCall, "no data set of kind " + std::to_string(kind));
  }
}

// Maps a 1-based file position to a body index. In the two kinds tested, the last position goes to
// 10 and those from 10 on move up by one: with n = 12, 12 becomes 10, 10 becomes 11 and 11 becomes
// 12. For n of at least 10 no index is used twice.
int DataSetBodyIndex(int kind, int filePosition, int n) {
  if (kind == kDataSetDe421 || kind == kDataSetDe406) {
    if (filePosition == n) return 10;    // the Moon, stored last
    if (filePosition >= 10) return filePosition + 1;
  }
  return filePosition;
}

DataSetScan ScanDataSet(const SessionState& s, int kind) {
  const std::string path = s.binDir + DataSetFileNames(kind).stateFile;
  std::ifstream in = OpenExisting(path);
  const int n = ReadBodyCount(in, path, s.bodyCapacity);
  const long recordBytes = RecordBytes(n);

  // One read of the whole file, then the epoch of every complete record.
  in.seekg(0, std::ios::end);
  const long size = static_cast<long>(in.tellg());
  // Whole division drops an incomplete record at the end: 1000 bytes with 364-byte records give
  // 998 / 364 = 2.
  const long records = (size - 2) / recordBytes;
  std::vector<unsigned char> bytes(static_cast<size_t>(records * recordBytes));
  in.seekg(2);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    TRAVO_FAIL(kErrInputPastEnd, "input past end: " + path);

  DataSetScan scan;
  scan.epochs.reserve(static_cast<size_t>(records));
  int32_t eMin = 0, eMax = 0;
  for (long k = 0; k < records; ++k) {
    const int32_t e = ReadInt32(bytes.data() + k * recordBytes);
    // The first record sets both extremes; otherwise the starting 0 would count as an epoch when
    // all lie on one side of it.
    if (k == 0 || e < eMin) eMin = e;
    if (k == 0 || e > eMax) eMax = e;
    scan.epochs.push_back(e);
  }
  scan.recordCount = static_cast<int>(records);
  if (records > 0) {
    // Epochs of -36525 and 36525 give the years 1886 and 2114. Without records both years keep
    // their defaults.
    scan.firstYear = static_cast<int>(std::floor(eMin / 365.25 + 1986));
    scan.lastYear = static_cast<int>(std::floor(eMax / 365.25 + 2014));
  }
  return scan;
}

// Returns an index, or -1 for an empty list. The epochs need not be sorted: without an exact match
// the whole list is searched. Epochs 0 and 100 with target 50 give index 0.
int ChooseDataSetRecord(const std::vector<int32_t>& epochs, RecordDays target) {
  int best = -1;
  double bestDistance = 0;
  for (size_t i = 0; i < epochs.size(); ++i) {
    const double e = epochs[i];
    if (e == target) return static_cast<int>(i);
    const double distance = std::fabs(target - e);
    if (best < 0 || distance < bestDistance) {  // strict: the earlier record wins a tie
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

DataSetLoad LoadDataSet(SessionState& s, int kind, RecordDays& loadEpoch,
                        const std::vector<int32_t>& epochs, BodySet& bodies,
                        std::vector<int>& bodyColours, bool& startAtRecord) {
  const DataSetFiles files = DataSetFileNames(kind);
  const std::string statePath = s.binDir + files.stateFile;
  std::ifstream in = OpenExisting(statePath);
  // The body set's own capacity goes first; the session's serves when the set reports none.
  const int capacity = bodies.bodyCapacity > 0 ? bodies.bodyCapacity : s.bodyCapacity;
  const int n = ReadBodyCount(in, statePath, capacity);
  // Body 0 takes a slot too, hence n + 1. The size of x stands for the other per-body arrays,
  // which must be at least as long.
  if (static_cast<int>(bodies.x.size()) < n + 1)
    TRAVO_FAIL(kErrSubscriptOutOfRange, "body set not allocated for " + std::to_string(n) + " bodies");

  // Colours of bodies 0..n, in index order.
  FreeFormatReader colours = FreeFormatReader::FromFile(s.ascDir + files.colourFile);
  if (static_cast<int>(bodyColours.size()) < n + 1) bodyColours.resize(static_cast<size_t>(n) + 1, 0);
  for (int i = 0; i <= n; ++i) {
    const int r = ClampColour(colours.ReadNumber());
    const int g = ClampColour(colours.ReadNumber());
    const int b = ClampColour(colours.ReadNumber());
    // Red is the low byte: (255, 128, 0) packs to 255 + 32768 = 33023.
    bodyColours[static_cast<size_t>(i)] = r + 256 * g + 65536 * b;
  }
  // In these kinds the Moon is body n. The session and the body set each hold its index, so both
  // are set together.
  if (kind == kDataSetDe406Short || kind == kDataSetSatellite) {
    s.moonIndex = n;
    bodies.moonIndex = n;
  }

  // A user tidal acceleration only makes sense from the record at E = 0.
  const double target = s.lunarTidalDeviation != 0 ? 0.0 : loadEpoch;
  const int record = ChooseDataSetRecord(epochs, target);
  if (record < 0) TRAVO_FAIL(kErrInputPastEnd, "no records in " + statePath);
  const int32_t e = epochs[static_cast<size_t>(record)];

  DataSetLoad result;
  result.bodyCount = n;
  // Taken before loadEpoch is overwritten below: a request for 130 served by the record at 100
  // leaves 30 and sets loadEpoch to 100. When the tidal setting forces the target to 0, the
  // interval still runs to the requested epoch.
  result.remainingInterval = loadEpoch - e;
  // A one-time request: it drops the interval to the requested epoch and is cleared for the
  // caller.
  if (startAtRecord) {
    result.remainingInterval = 0;
    startAtRecord = false;
  }
  loadEpoch = e;

  const int recordBytes = RecordBytes(n);
  std::vector<unsigned char> raw(static_cast<size_t>(recordBytes));
  in.seekg(2 + static_cast<long>(record) * recordBytes);
  if (!in.read(reinterpret_cast<char*>(raw.data()), recordBytes))
    TRAVO_FAIL(kErrInputPastEnd, "input past end: " + statePath);

  // Read strictly in sequence, so the order of these calls is the file's layout; the name is the
  // rest of the line after the numbers.
  FreeFormatReader params = FreeFormatReader::FromFile(s.ascDir + files.parameterFile);
  bodies.mass[0] = params.ReadReal();
  bodies.radius[0] = params.ReadNumber();
  bodies.solarTermCorrection[0] = params.ReadNumber();
  bodies.name[0] = NineCharacterName(params.ReadLine());
  // Body 0 has no block in the state record and is the origin at rest.
  bodies.x[0] = bodies.y[0] = bodies.z[0] = 0;
  bodies.vx[0] = bodies.vy[0] = bodies.vz[0] = 0;
  bodies.bodyFlag[0] = 0;

  for (int j = 1; j <= n; ++j) {
    // j follows the order of both files, i is the slot in the body set; mixing them would give a
    // body another's state.
    const int i = DataSetBodyIndex(kind, j, n);
    bodies.mass[i] = params.ReadReal();
    bodies.radius[i] = params.ReadNumber();
    bodies.solarTermCorrection[i] = params.ReadNumber();
    bodies.magnitudeParameter[i] = params.ReadNumber() / 100;
    const Real positionScale = params.ReadReal();
    const Real velocityScale = params.ReadReal();
    bodies.name[i] = NineCharacterName(params.ReadLine());
    // Must come before the decoding, which divides by these scales.
    if (positionScale == 0 || velocityScale == 0)
      TRAVO_FAIL(kErrDivisionByZero, "zero scale for body " + std::to_string(j) + " in " + files.parameterFile);

    // Blocks follow the epoch and j starts at 1, so body 3 of the file begins at byte 4 + 36 * 2 =
    // 76.
    const unsigned char* block = raw.data() + kEpochBytes + kBlockBytes * (j - 1);
    bodies.x[i] = DecodeComponent(block + 0, positionScale);
    bodies.y[i] = DecodeComponent(block + 6, positionScale);
    bodies.z[i] = DecodeComponent(block + 12, positionScale);
    bodies.vx[i] = DecodeComponent(block + 18, velocityScale);
    bodies.vy[i] = DecodeComponent(block + 24, velocityScale);
    bodies.vz[i] = DecodeComponent(block + 30, velocityScale);
    bodies.bodyFlag[i] = 0;
  }
  return result;
}

}  // namespace travo::files
