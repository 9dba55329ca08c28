// Reading the long-term precession table.
#include "frame/precession_table.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "core/errors.h"

namespace travo::frame {

// Stores one record. Index(k) adds 1023, so k = -1002 lands in slot 21 and k = 0 in slot 1023.
void PrecessionTable::Set(int k, int32_t obliquity, int32_t precession, int32_t inclination,
                          int32_t node) {
  if (k < kFirstRecord || k > kLastRecord) return;
  const int i = Index(k);
  obliquityResidual[i] = obliquity;
  precessionResidual[i] = precession;
  piA[i] = inclination;
  bigPiA[i] = node;
}

namespace {

// The cast through int16_t restores the sign before widening: bytes FE FF give 65534, then -2.
int32_t Int16At(const unsigned char* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// Each byte is widened to uint32_t before the shift, since a byte of 128 or more shifted by 24
// would overflow a signed int.
int32_t Int32At(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

PrecessionTable LoadPrecessionTable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) TRAVO_FAIL(kErrFileNotFound, path);
  std::vector<unsigned char> bytes(PrecessionTable::kFileBytes);
  in.read(reinterpret_cast<char*>(bytes.data()), PrecessionTable::kFileBytes);
  // gcount tells how much really arrived; bytes beyond kFileBytes are not read, so a longer file
  // passes.
  if (in.gcount() < PrecessionTable::kFileBytes) TRAVO_FAIL(kErrInputPastEnd, path);

  PrecessionTable table;
  const unsigned char* p = bytes.data();
  for (int k = PrecessionTable::kFirstRecord; k <= PrecessionTable::kLastRecord; ++k) {
    // Records follow each other in ascending k, so the one for k = 0 starts at byte 10020.
    table.Set(k, Int16At(p), Int16At(p + 2), Int16At(p + 4), Int32At(p + 6));
    p += PrecessionTable::kRecordBytes;
  }
  return table;
}

}  // namespace travo::frame
