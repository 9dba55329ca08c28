// The long-term precession table (PRECDAT.BIN): precession quantities at
// whole Julian millennia t = k, k = -1002..1001, all in arcseconds.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace travo::frame {

struct PrecessionTable {
  // Arrays are indexed -1023..1022 through Index(k); outside the records
  // (-1002..1001) the values stay 0.
  static constexpr int kLowIndex = -1023, kHighIndex = 1022;
  static constexpr int kFirstRecord = -1002, kLastRecord = 1001;
  static constexpr int kRecordCount = kLastRecord - kFirstRecord + 1;  // 2004
  static constexpr int kRecordBytes = 10;
  static constexpr int kFileBytes = kRecordCount * kRecordBytes;       // 20040
  static constexpr int kSize = kHighIndex - kLowIndex + 1;
  static constexpr int Index(int k) { return k - kLowIndex; }

  // eps_A - 83938.46"
  std::array<int32_t, kSize> obliquityResidual{};
  // p_A - 3600 (2.60645 + 14.01311 t)"
  std::array<int32_t, kSize> precessionResidual{};
  // pi_A: inclination of the ecliptic of date on the J2000 ecliptic
  std::array<int32_t, kSize> piA{};
  // Pi_A: longitude on the J2000 ecliptic of the node of the ecliptic of date
  std::array<int32_t, kSize> bigPiA{};

  // Sets record k (a test fixture or a computed table); k outside the records is ignored.
  void Set(int k, int32_t obliquity, int32_t precession, int32_t inclination, int32_t node);
};

// Reads PRECDAT.BIN: 2004 little-endian records (int16 obliquity residual,
// int16 precession residual, int16 pi_A, int32 Pi_A). A missing file is
// RunError 53; a file shorter than 20040 bytes reads past its end (RunError 62).
PrecessionTable LoadPrecessionTable(const std::string& path);

}  // namespace travo::frame
