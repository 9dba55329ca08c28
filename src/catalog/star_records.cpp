/*
 * Packs a star record into its 26 bytes and unpacks it again, one byte at a time, so the result
 * depends neither on the host's byte order nor on struct padding. Encoding checks each field and
 * throws rather than store a value that would read back differently. Decoding checks nothing, so
 * its caller must watch for the end marker, a polar distance of 0.
 */
#include "catalog/star_records.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace travo::catalog {

namespace {

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xff);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xff);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 128 or more
  // would be shifted into the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Require(bool ok, const char* what) {
  if (!ok) throw std::out_of_range(std::string("star record field out of range: ") + what);
}

}  // namespace

int32_t DecodeMotion(int16_t v, uint8_t b) {
  // With v = -1 and b = 2 the value is -65536 - 1 = -65537. When v is 0 the sign is 0 too, and b
  // has no effect.
  const int32_t sign = v > 0 ? 1 : (v < 0 ? -1 : 0);
  return sign * 32768 * static_cast<int32_t>(b) + v;
}

int32_t EncodeMotion(int32_t value, int16_t& v, uint8_t& b) {
  if (value > kMaxMotion) value = kMaxMotion;
  // The negative side reaches one further, to -8388608, because v can be -32768; that value is
  // coded as v = -32768, b = 255.
  if (value < -kMaxMotion - 1) value = -kMaxMotion - 1;
  if (value > 0) {
    // 65536 is lowered to 65535, coded as b = 1, v = 32767.
    if (value % 32768 == 0) value -= 1;  // no exact code: see the header
    b = static_cast<uint8_t>(value / 32768);
    v = static_cast<int16_t>(value % 32768);
  } else if (value < 0) {
    // v in -32768..-1 and b = (|value| - |v|) / 32768; -32768 * k uses v = -32768.
    const int32_t m = -value;
    int32_t low = m % 32768;
    int32_t high = m / 32768;
    // For -65536 the split gives low 0 and high 2; borrowing one unit makes it v = -32768, b = 1,
    // which decodes exactly.
    if (low == 0) {
      low = 32768;
      high -= 1;
    }
    v = static_cast<int16_t>(-low);
    b = static_cast<uint8_t>(high);
  } else {
    v = 0;
    b = 0;
  }
  return DecodeMotion(v, b);
}

int MagnitudeCode(double magnitude) {
  // Magnitude 6.5 gives 31 + 260 = 291. The codes span magnitudes -0.775 to 12; values beyond are
  // clamped to the ends.
  long code = std::lround(kMagnitudeOffset + 40.0 * magnitude);
  if (code < 0) code = 0;
  if (code > kMaxMagnitudeCode) code = kMaxMagnitudeCode;
  return static_cast<int>(code);
}

std::string FixedText16(const std::string& text) {
  std::string out = text.substr(0, kStarTextBytes);
  out.resize(kStarTextBytes, ' ');
  return out;
}

void EncodeStarRecord(const StarRecord& r, uint8_t out[kStarRecordBytes]) {
  Require(r.alpha >= 0 && r.alpha < kAlphaFullCircle, "alpha");
  Require(r.polarDistance != 0, "polar distance 0 (end marker)");
  // The limit is pi in units of 2e-9 rad, the distance from the south pole to the north pole. The
  // sign is only a flag, so the absolute value is tested.
  Require(std::llabs(r.polarDistance) <= 1570796327LL, "polar distance");
  Require(r.catalogueNumber >= 0 && r.catalogueNumber <= kMaxCatalogueNumber, "number");
  Require(r.magnitudeCode >= 0 && r.magnitudeCode <= kMaxMagnitudeCode, "magnitude");
  Require(r.spectralIndex >= 0 && r.spectralIndex < 128, "spectral class");
  Require(r.errorCode >= 0 && r.errorCode <= kMaxErrorCode, "error code");
  Require(r.nameIndex >= 0 && r.nameIndex <= kMaxNameIndex, "name index");
  Require(r.designationIndex >= 0 && r.designationIndex <= kMaxDesignationIndex, "designation");

  // 3000000000 does not fit an int32 and is stored as -141592654. As alpha stays below the full
  // circle, a wrapped value is always negative and the decoder can tell it apart.
  const int64_t alphaStored = r.alpha > INT32_MAX ? r.alpha - kAlphaWrap : r.alpha;
  Put32(out + 0, static_cast<uint32_t>(static_cast<int32_t>(alphaStored)));
  Put32(out + 4, static_cast<uint32_t>(r.polarDistance));
  // 100000 is split into low 1696 and high 3. The low part stays below 32768, so the decoder's
  // signed read cannot turn it negative.
  Put16(out + 8, static_cast<uint16_t>(r.catalogueNumber % 32768));
  out[10] = static_cast<uint8_t>(r.catalogueNumber / 32768);
  for (int k = 0; k < 3; ++k) {
    int16_t v;
    uint8_t b;
    const int32_t back = EncodeMotion(r.motion[k], v, b);
    // EncodeMotion silently clamps or lowers what it cannot code; comparing with the value read
    // back turns that into an exception. Earlier bytes of `out` are already written by then.
    Require(back == r.motion[k], "motion (not exactly codable)");
    Put16(out + 11 + 3 * k, static_cast<uint16_t>(v));
    out[13 + 3 * k] = b;
  }
  Put16(out + 20, static_cast<uint16_t>(r.magnitudeCode + 512 * r.spectralIndex));
  // A J of 0 with the flag set would lose the flag: the builder never writes
  // a flagged record without a name, designation or error code, but guard it.
  const int64_t magnitudeJ = static_cast<int64_t>(r.errorCode) * 8388608LL +
                             static_cast<int64_t>(r.designationIndex) * 1024 + r.nameIndex;
  // The two indexes fill at most 8388607, just below the error code's unit, and with error code
  // 255 the sum is exactly INT32_MAX.
  Require(magnitudeJ <= INT32_MAX, "J field");
  Require(!(r.jFlag && magnitudeJ == 0), "J flag without content");
  const int32_t j = static_cast<int32_t>(r.jFlag ? -magnitudeJ : magnitudeJ);
  Put32(out + 22, static_cast<uint32_t>(j));
}

StarRecord DecodeStarRecord(const uint8_t in[kStarRecordBytes]) {
  StarRecord r;
  const int32_t alphaStored = static_cast<int32_t>(Get32(in + 0));
  r.alpha = alphaStored < 0 ? alphaStored + kAlphaWrap : alphaStored;
  r.polarDistance = static_cast<int32_t>(Get32(in + 4));
  r.catalogueNumber = static_cast<int32_t>(in[10]) * 32768 + static_cast<int16_t>(Get16(in + 8));
  for (int k = 0; k < 3; ++k)
    r.motion[k] = DecodeMotion(static_cast<int16_t>(Get16(in + 11 + 3 * k)), in[13 + 3 * k]);
  const uint16_t ms = Get16(in + 20);
  r.magnitudeCode = ms & 511;
  r.spectralIndex = ms / 512;
  const int32_t j = static_cast<int32_t>(Get32(in + 22));
  r.jFlag = j < 0;
  // Widened before negation, since the most negative int32 has no positive counterpart in 32 bits.
  const int64_t aj = j < 0 ? -static_cast<int64_t>(j) : j;
  // A |J| of 16782343 is 2 * 8388608 + 5 * 1024 + 7: error code 2, designation 5, name 7.
  r.errorCode = static_cast<int>(aj / 8388608);
  r.nameIndex = static_cast<int>((aj % 8388608) % 1024);
  r.designationIndex = static_cast<int>((aj % 8388608) / 1024);
  return r;
}

}  // namespace travo::catalog
