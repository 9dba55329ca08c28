// A small star catalogue written to a scratch directory: the records, their
// encoding, and the list of ordinals a loaded catalogue holds.
#pragma once
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch_files.h"
#include "catalog/star_records.h"
#include "catalog/stars.h"

namespace star_fixture {

inline constexpr double kPi = 3.14159265358979323846;

// A record at right ascension raH hours, declination decDeg; deepSky flips the
// sign of the polar-distance field.
inline travo::catalog::StarRecord Star(double raH, double decDeg, double magnitude, int number,
                                       bool deepSky = false) {
  using namespace travo::catalog;
  StarRecord r;
  r.alpha = std::llround(raH * kPi / 12 / kAngleUnit) % kAlphaFullCircle;
  r.polarDistance = static_cast<int32_t>(std::llround((decDeg + 90) * kPi / 180 / kAngleUnit));
  if (deepSky) r.polarDistance = -r.polarDistance;
  r.catalogueNumber = number;
  r.magnitudeCode = MagnitudeCode(deepSky ? magnitude - 2 : magnitude);
  r.errorCode = 30;
  return r;
}

inline std::string Encode(const std::vector<travo::catalog::StarRecord>& records) {
  using namespace travo::catalog;
  std::string bytes;
  for (const auto& r : records) {
    uint8_t buf[kStarRecordBytes];
    EncodeStarRecord(r, buf);
    bytes.append(reinterpret_cast<const char*>(buf), kStarRecordBytes);
  }
  return bytes;
}

// The fixture catalogue: seven entries, an end marker, and one record after it.
struct Fixture {
  scratch::TempDir dir;
  Fixture() {
    using namespace travo::catalog;
    namespace fs = std::filesystem;
    using scratch::WriteWholeFile;
    std::vector<StarRecord> r = {
        Star(6.7521, -16.716, -1.44, 48915),   // 1 Sirius-like, designation 1, name 1
        Star(2.5303, 89.264, 1.97, 8890),      // 2 Polaris-like, name 2
        Star(23.95, 10.0, 6.5, 1000),          // 3 just west of 0h
        Star(0.05, 12.0, 8.9, 2000),           // 4 just east of 0h, faint
        Star(0.7123, 41.269, 4.4, 224, true),  // 5 M31-like deep-sky object
        Star(12.0, -60.0, 5.0, 3000),          // 6
        Star(18.0, 30.0, 7.2, 4000),           // 7 fainter than the default limit
    };
    r[0].designationIndex = 1;
    r[0].nameIndex = 1;
    r[0].spectralIndex = 30;  // A0
    r[0].motion[0] = -5460;
    r[0].motion[1] = -12231;
    r[0].motion[2] = 3792;
    r[0].jFlag = true;
    r[1].nameIndex = 2;
    r[1].designationIndex = 2;
    r[1].spectralIndex = 47;  // F7
    r[4].designationIndex = 3;
    r[4].nameIndex = 3;
    r[4].motion[2] = 1067;  // 177.8' in units of 10"
    std::string bytes = Encode(r);
    bytes += std::string(kStarRecordBytes, '\0');  // end marker
    bytes += Encode({Star(1.0, 1.0, 1.0, 5000)});  // never read
    fs::create_directories(dir.path / "BIN");
    fs::create_directories(dir.path / "CFG");
    WriteWholeFile(dir.path / "BIN/STARS3D.BIN", bytes);
    WriteWholeFile(dir.path / "BIN/STNAMS3D.BIN", FixedText16("Sirius") + FixedText16("Polaris") +
                                                 FixedText16("Andromeda Gal."));
    WriteWholeFile(dir.path / "BIN/STDES3D.BIN",
              FixedText16("      alp    CMa") + FixedText16("      alp    UMi") + FixedText16("M31"));
    std::string labels = "AndAntApsAqr";
    labels.resize(89 * 3, 'x');
    WriteWholeFile(dir.path / "CFG/COSTLAB.DAT", labels);
  }
  std::string bin() const { return (dir.path / "BIN").string() + "/"; }
  std::string cfg() const { return (dir.path / "CFG").string() + "/"; }
};

inline std::vector<int> Ordinals(const travo::catalog::StarCatalogue& c) {
  std::vector<int> out;
  for (int j = 1; j <= c.count; ++j) out.push_back(c.ordinal[j]);
  return out;
}

}  // namespace star_fixture
