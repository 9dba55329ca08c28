// Planetary data sets: the initial conditions of the Sun, the planets, the Moon
// and (in the full sets) a few massive minor planets at a series of epochs.
//
// Each kind 1..6 has three files: a binary state file in binDir, a parameter
// file and a colour file in ascDir.
//
// State file (little-endian): int16 n (bodies per record, the Sun not stored),
// then records of 4 + 36 n bytes: int32 E (JD = E + 2451545.5) and per body six
// components X, Y, Z, VX, VY, VZ of 6 bytes each: int16 w, uint32 f; the value
// is (w + f / 2^32) / s with s the body's position or velocity scale.
// Positions: heliocentric, equatorial J2000, Gm. Velocities: km/s (the session
// converts them to Gm per step on the first jump).
//
// Kinds 1 and 3 store the Moon last (file position n) although it lives at body
// index 10: file positions 1..9 go to indices 1..9, 10..n-1 to indices 11..n.
// Other kinds: file position j is body index j; kinds 5 and 6 have the Moon last.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/real.h"
#include "core/session_state.h"
#include "core/time_origins.h"

namespace travo::files {

constexpr int kDataSetKinds = 6;

struct DataSetFiles {
  std::string stateFile;      // in binDir
  std::string parameterFile;  // in ascDir
  std::string colourFile;     // in ascDir
};

// File names of kind 1..6; throws RunError 5 (illegal function call) otherwise.
DataSetFiles DataSetFileNames(int kind);

// Body index of the body stored at file position j (1..n) of a kind.
int DataSetBodyIndex(int kind, int filePosition, int n);

// What scanning a data set yields. epochs[i] is E of record i + 1, in file order.
struct DataSetScan {
  int recordCount = 0;
  int firstYear = 0;   // floor(Emin / 365.25 + 1986): first record's year - 14
  int lastYear = 0;    // floor(Emax / 365.25 + 2014): last record's year + 14
  std::vector<int32_t> epochs;
};

// Reads the epoch table of the kind's state file in s.binDir. Missing file:
// RunError 53; a file shorter than its body count: RunError 62; n outside
// 1..s.bodyCapacity: RunError 9. Only complete records are counted.
DataSetScan ScanDataSet(const SessionState& s, int kind);

// Index of the record LoadDataSet takes for a target epoch: an equal E at once,
// else the smallest |target - E|, the earlier record winning a tie. -1 when empty.
int ChooseDataSetRecord(const std::vector<int32_t>& epochs, RecordDays target);

struct DataSetLoad {
  int bodyCount = 0;            // n: bodies 1..n were filled
  double remainingInterval = 0; // loadEpoch (as asked) - E of the record, days, signed
};

// Loads the record nearest to loadEpoch (days from JD 2451545.5) into bodies:
// position (Gm), velocity in vx, vy, vz (km/s, not yet per step), mass, radius,
// solarTermCorrection, magnitudeParameter, name (9 characters, blank-padded),
// bodyFlag reset; the Sun (body 0) is set to zero. bodyColours 0..n are replaced
// from the colour file (RGB = r + 256 g + 65536 b, components clamped to 0..255;
// the vector grows when shorter).
//
// When s.lunarTidalDeviation != 0 (a user tidal acceleration) the record nearest
// to E = 0 is taken whatever was asked. loadEpoch becomes E of the record; when
// startAtRecord is set the remaining interval is 0 and the flag is cleared.
// Kinds 5 and 6 set moonIndex = n (in s and in bodies).
// Missing files: RunError 53; short files: RunError 62; n above the body
// capacity: RunError 9.
DataSetLoad LoadDataSet(SessionState& s, int kind, RecordDays& loadEpoch,
                        const std::vector<int32_t>& epochs, BodySet& bodies,
                        std::vector<int>& bodyColours, bool& startAtRecord);

}  // namespace travo::files
