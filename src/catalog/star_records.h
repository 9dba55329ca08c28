// The binary records of the star catalogue, shared by the data builder (which
// writes them) and the program (which reads them). Little-endian throughout.
//
// STARS3D.BIN, 26 bytes per record:
//   0  int32  right ascension, units of 2e-9 rad; values past INT32_MAX are
//             stored as (alpha - 3141592654), i.e. negative
//   4  int32  south polar distance (declination + 90 deg), units of 2e-9 rad;
//             the sign is a flag: negative marks a deep-sky object
//   8  int16  catalogue number, low part;  10 uint8 high part
//             (number = high * 32768 + low)
//  11  3 x (int16 v, uint8 b) motions, value = sign(v) * 32768 * b + v
//  20  uint16 low 9 bits magnitude code (magnitude = (code - 31) / 40),
//             value div 512 = spectral-code index (0..79)
//  22  int32  J: sign = flag; |J| div 8388608 = position-error code c
//             (sigma = 2^(c/10) mas); (|J| mod 8388608) mod 1024 = name index,
//             (|J| mod 8388608) div 1024 = designation index
// A record whose polar-distance field is 0 ends the data.
//
// STNAMS3D.BIN and STDES3D.BIN: 16-character text records; record k (k >= 1)
// starts at byte 16 (k - 1); index 0 means "none".
//
// Motion fields as this catalogue fills them (the format leaves the scales to
// us): stars carry proper motion in right ascension (times cos dec) and in
// declination in units of 0.1 mas/yr, and the parallax in 0.1 mas; deep-sky
// objects carry no motion, and motion 3 holds their size (major axis) in units
// of 10 arcseconds. Positions are ICRS at epoch J2000.
#pragma once
#include <cstdint>
#include <string>

namespace travo::catalog {

constexpr int kStarRecordBytes = 26;
constexpr int kStarTextBytes = 16;
constexpr int64_t kAlphaFullCircle = 3141592654LL;  // 2 pi in units of 2e-9 rad
constexpr int64_t kAlphaWrap = 3141592654LL;        // added to a negative stored alpha
constexpr double kAngleUnit = 2e-9;                 // radians per unit
constexpr int kMagnitudeOffset = 31;                // code = 31 + 40 * magnitude
constexpr int kMaxMagnitudeCode = 511;
constexpr int kMaxNameIndex = 1023;
constexpr int kMaxDesignationIndex = 8191;
constexpr int kMaxErrorCode = 255;
constexpr int32_t kMaxMotion = 255 * 32768 + 32767;  // largest codable |motion|
constexpr int32_t kMaxCatalogueNumber = 255 * 32768 + 32767;

// One record, decoded into plain fields.
struct StarRecord {
  int64_t alpha = 0;          // right ascension, 0 .. kAlphaFullCircle - 1 (units 2e-9 rad)
  int32_t polarDistance = 0;  // signed south polar distance field (units 2e-9 rad)
  int32_t catalogueNumber = 0;  // 0 .. kMaxCatalogueNumber, as stored (unsigned)
  int32_t motion[3] = {0, 0, 0};
  int magnitudeCode = 0;      // 0..511, magnitude = (code - 31) / 40
  int spectralIndex = 0;      // 0..127 (the spectral-code table has 0..79)
  bool jFlag = false;         // sign flag of the J field
  int errorCode = 0;          // 0..255
  int nameIndex = 0;          // 0..1023
  int designationIndex = 0;   // 0..8191
};

// Encodes into 26 bytes. Throws std::out_of_range when a field does not fit
// the layout (the builder must not write a record that reads back differently).
void EncodeStarRecord(const StarRecord& record, uint8_t out[kStarRecordBytes]);
StarRecord DecodeStarRecord(const uint8_t in[kStarRecordBytes]);

// The int16 + byte coding of one motion: value = sign(v) * 32768 * b + v.
// A positive multiple of 32768 has no exact code (v would be 0 and lose the
// high part): it is written one unit smaller. Returns the value that reads back.
int32_t EncodeMotion(int32_t value, int16_t& v, uint8_t& b);
int32_t DecodeMotion(int16_t v, uint8_t b);

// Magnitude code of a magnitude, clamped to 0..511.
int MagnitudeCode(double magnitude);

// A text padded or cut to 16 characters.
std::string FixedText16(const std::string& text);

}  // namespace travo::catalog
