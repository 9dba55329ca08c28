// The comet library: one comet found by designation or name in COMETS.BIN
// and written as the element file COMET.TMP for the session to load.
//
// COMETS.BIN: 100-byte records, no header, little-endian:
//   0  9  designation, blank-padded ("1P", "C/1995 O1"; a leading number is
//         the periodic-comet number)
//   9 23  name (when the designation is longer than 9 characters the name
//         field starts with the whole designation)
//  32  4  int32: JD of the elements + 0.5 (a whole number: epochs are 0h TT)
//  36  2  int16: absolute magnitude x 100 (9999 = not given)
//  38  2  int16: magnitude slope x 100
//  40 48  six float64, ecliptic and equinox J2000: e, i, omega, Omega
//         (degrees), q (AU), time of perihelion Tp (JD)
//  88 12  three float32: the non-gravitational parameters A1, A2, A3
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalog/asteroids.h"  // Trim, WriteTextAtomically
#include "core/body_set.h"
#include "core/real.h"
#include "core/session_state.h"

namespace travo::catalog {

constexpr int kCometRecordBytes = 100;
constexpr int kCometDesignationLength = 9;
constexpr int kCometNameLength = 23;
constexpr int kCometShortNameLength = 11;
constexpr int kCometUnknownMagnitude = 9999;   // H x 100 when not given
inline constexpr const char* kCometLibraryFile = "COMETS.BIN";
inline constexpr const char* kCometPrompt = " Comet ? ";

struct CometRecord {
  std::string designation;   // 9 characters, blank-padded
  std::string name;          // 23 characters, blank-padded
  int32_t epoch = 0;         // JD + 0.5
  int16_t h100 = kCometUnknownMagnitude;
  int16_t slope100 = 0;
  double e = 0, i = 0, argPerihelion = 0, node = 0, q = 0, tp = 0;
  std::array<float, 3> nonGrav{};
};

std::string EncodeCometRecord(const CometRecord& r);
CometRecord DecodeCometRecord(const uint8_t* bytes);
// Splits a full designation such as "C/1995 O1 (Hale-Bopp)" or "1P/Halley"
// into the two text fields of a record.
void SetCometNames(const std::string& designation, const std::string& name, CometRecord& r);

struct CometLibrary {
  std::vector<uint8_t> bytes;
  int recordCount = 0;
  CometRecord Record(int k) const;   // 1..recordCount
};
// RunError 53 when COMETS.BIN is missing from binDir.
CometLibrary LoadCometLibrary(const std::string& binDir);

// The search of an entry: the record number (1..), 0 when not found.
int FindComet(const CometLibrary& lib, const std::string& entry);

// COMET.TMP for a record (element file: the epoch is negative).
std::string CometTmpText(const CometRecord& r);
// The first 11 characters of the name, trimmed.
std::string CometShortName(const CometRecord& r);

// The comet just read from COMET.TMP (or the DAT.TMP made from it), body
// `index`, takes its short name ("Halley") as its body name in place of its
// designation ("1P"): cut to the 9 characters of a body name, "/" as "_" as
// in every name read from a file. An empty short name (a comet without a
// name) leaves the designation; `shortName` is cleared, it names one read.
void NameLibraryComet(BodySet& bodies, int index, std::string& shortName);

}  // namespace travo::catalog
