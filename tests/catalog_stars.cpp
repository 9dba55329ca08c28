// The star catalogue: record layout, the loading loop and its switches, the
// magnitude prompt with a stand-in editor, and the catalogue built from
// kstars-data checked against published star positions.
#include <erfa.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_files.h"
#include "star_fixture.h"
#include "catalog/star_records.h"
#include "catalog/stars.h"
#include "core/errors.h"

namespace fs = std::filesystem;
using namespace travo;
using namespace travo::catalog;

using scratch::ReadWholeFile;
using scratch::TempDir;
using scratch::WriteWholeFile;


namespace {

using star_fixture::Encode;
using star_fixture::Fixture;
using star_fixture::kPi;
using star_fixture::Ordinals;
using star_fixture::Star;

}  // namespace

// ---------------------------------------------------------------- layout

TEST(StarRecordLayout, FieldsSitAtTheirOffsets) {
  // Each value is picked to fill its field or spill out of a 16-bit word, so a wrong width, sign
  // or offset shows up below. The numbers above 32767 are split into a signed low word and a byte
  // counting units of 32768.
  StarRecord r;
  r.alpha = 3000000000LL;  // beyond INT32_MAX: stored as alpha - 3141592654
  r.polarDistance = -123456789;
  r.catalogueNumber = 100000;  // 3 * 32768 + 1696
  r.motion[0] = 70000;         // 2 * 32768 + 4464
  r.motion[1] = -70000;
  r.motion[2] = 12;
  r.magnitudeCode = 311;
  r.spectralIndex = 65;
  r.jFlag = true;
  r.errorCode = 7;
  r.nameIndex = 1023;
  r.designationIndex = 8191;
  uint8_t b[kStarRecordBytes];
  EncodeStarRecord(r, b);
  // Reads the bytes in little-endian order whatever the host's own order is. The top byte is
  // widened to unsigned first because shifting a byte of 128 or more by 24 would run into the sign
  // bit of int.
  auto i32 = [&](int o) { return static_cast<int32_t>(b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) |
                                                      (static_cast<uint32_t>(b[o + 3]) << 24)); };
  auto i16 = [&](int o) { return static_cast<int16_t>(b[o] | (b[o + 1] << 8)); };
  EXPECT_EQ(i32(0), static_cast<int32_t>(3000000000LL - 3141592654LL));
  EXPECT_EQ(i32(4), -123456789);
  EXPECT_EQ(i16(8), 1696);
  EXPECT_EQ(b[10], 3);
  EXPECT_EQ(i16(11), 4464);
  EXPECT_EQ(b[13], 2);
  // The low word carries the sign for the whole number and the byte holds only a count: -4464 with
  // 2 reads back as -4464 - 2 * 32768 = -70000.
  EXPECT_EQ(i16(14), -4464);
  EXPECT_EQ(b[16], 2);
  EXPECT_EQ(i16(17), 12);
  EXPECT_EQ(b[19], 0);
  // The magnitude code takes the low 9 bits and the spectral index the bits above. The sum here is
  // 33591, past the largest int16, hence the comparison as unsigned.
  EXPECT_EQ(static_cast<uint16_t>(i16(20)), 311 + 512 * 65);
  // Name index in the low 10 bits, designation index in the next 13, error code from 8388608 =
  // 2^23 upwards. The minus sign is what carries jFlag, so both indices here are at their largest
  // value without touching a neighbour.
  EXPECT_EQ(i32(22), -(7 * 8388608 + 8191 * 1024 + 1023));

  const StarRecord back = DecodeStarRecord(b);
  EXPECT_EQ(back.alpha, r.alpha);
  EXPECT_EQ(back.polarDistance, r.polarDistance);
  EXPECT_EQ(back.catalogueNumber, r.catalogueNumber);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(back.motion[k], r.motion[k]);
  EXPECT_EQ(back.magnitudeCode, 311);
  EXPECT_EQ(back.spectralIndex, 65);
  EXPECT_TRUE(back.jFlag);
  EXPECT_EQ(back.errorCode, 7);
  EXPECT_EQ(back.nameIndex, 1023);
  EXPECT_EQ(back.designationIndex, 8191);
}

// Since the low word alone holds the sign, a negative multiple of 32768 can be written with -32768
// there (-65536 is -32768 with 1), while a positive one would need a low word of 0, which has no
// sign to give.
TEST(StarRecordLayout, MotionCodingRoundTrips) {
  struct Case {
    int32_t value, readsBack;
  } cases[] = {
      {0, 0}, {1, 1}, {-1, -1}, {32767, 32767}, {-32768, -32768}, {-65536, -65536},
      {32769, 32769}, {-98304, -98304}, {kMaxMotion, kMaxMotion},
      // A positive multiple of 32768 has no exact code; it is written one unit smaller.
      {32768, 32767}, {65536, 65535},
  };
  for (const auto& c : cases) {
    int16_t v;
    uint8_t b;
    // EncodeMotion returns the value that decoding will give, not the one passed in, so a caller
    // can see that 32768 became 32767.
    EXPECT_EQ(EncodeMotion(c.value, v, b), c.readsBack) << c.value;
    EXPECT_EQ(DecodeMotion(v, b), c.readsBack) << c.value;
  }
}

// EncodeStarRecord is stricter than EncodeMotion: where the latter settles for the nearest code,
// the record encoder throws. A polar distance of 0 is refused because the loader would take the
// record for the end of the catalogue, and name index 1024 because it needs an eleventh bit.
TEST(StarRecordLayout, RefusesFieldsThatWouldReadBackDifferently) {
  uint8_t b[kStarRecordBytes];
  StarRecord ok = Star(1, 1, 1, 1);
  EXPECT_NO_THROW(EncodeStarRecord(ok, b));
  StarRecord endMarker = ok;
  endMarker.polarDistance = 0;
  EXPECT_THROW(EncodeStarRecord(endMarker, b), std::out_of_range);
  StarRecord name = ok;
  name.nameIndex = 1024;
  EXPECT_THROW(EncodeStarRecord(name, b), std::out_of_range);
  StarRecord motion = ok;
  motion.motion[1] = 32768;
  EXPECT_THROW(EncodeStarRecord(motion, b), std::out_of_range);
}

// ---------------------------------------------------------------- loading

TEST(StarLoading, MagnitudeLimitOrdinalsAndEndMarker) {
  Fixture f;
  StarCatalogue c;
  // The slot count comes from the size of the file, so it also covers the end marker and the
  // record behind it. Sizing precedes loading in all these tests.
  SizeStarCatalogue(f.bin(), c);
  EXPECT_EQ(c.slots, 9 + 10);  // 9 records of 26 bytes + 10
  StarLoadInput in;
  in.binDir = f.bin();
  in.request.limitCode = kDefaultLimitCode;  // magnitude 7.0
  LoadStars(in, c);
  // Record 4 (8.9) and 7 (7.2) are too faint; the record after the end marker is never read.
  EXPECT_EQ(Ordinals(c), (std::vector<int>{1, 2, 3, 5, 6}));
  // Loaded stars are numbered from 1 without gaps, whatever was left out. Record 4 is too faint
  // here, so index 4 holds record 5, the deep-sky object.
  EXPECT_EQ(c.catalogueNumber[1], 48915);
  EXPECT_EQ(c.catalogueNumber[4], -224);  // deep-sky objects carry the sign of the field
  EXPECT_EQ(c.magnitudeCode[1], 0 + 1024);  // clamped code with the J flag in bit 10
  // The spectral index 30 (A0) sits in units of 8192 between the two text indices;
  // SpectralIndexOf, NameIndexOf and DesignationIndexOf take this code apart again.
  EXPECT_EQ(c.starCode[1], 1 * 2097152 + 30 * 8192 + 1);
  // Motions are in units of 0.1 mas a year, so this is -546 mas. The third field of a star is its
  // parallax in the same unit, 379.2 mas.
  EXPECT_EQ(c.motion1[1], -5460);
  EXPECT_EQ(c.motion3[1], 3792);
  // Unit vector of the first star against its right ascension and declination.
  const double ra = 6.7521 * kPi / 12, dec = -16.716 * kPi / 180;
  EXPECT_NEAR(c.x[1], std::cos(ra) * std::cos(dec), 1e-8);
  EXPECT_NEAR(c.y[1], std::sin(ra) * std::cos(dec), 1e-8);
  EXPECT_NEAR(c.z[1], std::sin(dec), 1e-8);
  // The scale of 2e9 keeps a component between -1 and 1 inside 32 bits, whose limit is about
  // 2.147e9.
  EXPECT_EQ(c.zi[1], std::lround(c.z[1] * 2e9));

  // Limits count fortieths of a magnitude, so 9.0 is 360 and lets in records 4 and 7. The same
  // catalogue is loaded again: each load replaces the previous result, as the single star left by
  // the next one shows.
  in.request.limitCode = 40 * 9;
  LoadStars(in, c);
  EXPECT_EQ(Ordinals(c), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  in.request.limitCode = kMinLimitCode;  // 0.1: only the stars brighter than that
  LoadStars(in, c);
  EXPECT_EQ(Ordinals(c), (std::vector<int>{1}));
}

// The limit of 400 (magnitude 10.0) lets every fixture record through, so what is missing from a
// list was removed by the switch under test. Each switch is reset before the next is set, or their
// effects would combine.
TEST(StarLoading, SwitchesSelectDeepSkySelectionAndRegion) {
  Fixture f;
  StarCatalogue c;
  SizeStarCatalogue(f.bin(), c);
  StarLoadInput in;
  in.binDir = f.bin();
  in.request.limitCode = 400;

  in.request.deepSkyOnly = true;
  LoadStars(in, c);
  EXPECT_EQ(Ordinals(c), (std::vector<int>{5}));
  in.request.deepSkyOnly = false;

  const std::vector<int32_t> selected = {2, 6, 7};
  in.selected = &selected;
  LoadStars(in, c);
  EXPECT_EQ(Ordinals(c), (std::vector<int>{2, 6, 7}));
  in.selected = nullptr;

  // Centre 0h, half-width 1h: the region wraps round 0h; declination 0 +- 45.
  RegionFilter region{0.0, 1.0, 0.0, 45.0};
  in.region = &region;
  LoadStars(in, c);
  EXPECT_EQ(Ordinals(c), (std::vector<int>{3, 4, 5}));
}

TEST(StarLoading, MissingCatalogueIsFileNotFound) {
  TempDir d;
  StarCatalogue c;
  // Sizing a catalogue that does not exist is no error and leaves just the 10 spare slots; it is
  // LoadStars that reports the missing file.
  SizeStarCatalogue(d.str(), c);
  EXPECT_EQ(c.slots, 10);
  StarLoadInput in;
  in.binDir = d.str();
  try {
    LoadStars(in, c);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), kErrFileNotFound);
  }
}

TEST(StarLoading, CatalogueLimitComesFromTheFirst64Records) {
  TempDir d;
  std::vector<StarRecord> r;
  // One star of 6.0 among 3.0s: the limit is the faintest magnitude found, 6.0 * 40 = 240. Were
  // record 65 read too, its 9.5 would give 380.
  for (int k = 0; k < 64; ++k) r.push_back(Star(k * 0.1, 0, k == 10 ? 6.0 : 3.0, k + 1));
  r.push_back(Star(7.0, 0, 9.5, 99));  // record 65: not looked at
  WriteWholeFile(d.path / "STARS3D.BIN", Encode(r));
  EXPECT_EQ(ReadCatalogueLimit(d.str()), 240);
}

TEST(MagnitudeEntry, ValuesAndSwitches) {
  struct Case {
    const char* line;
    int limit;
    bool f, n, s;
    const char* note;  // what the screen says was taken instead
  } cases[] = {
      {"", 280, false, false, false, ""},        // empty: 7.0, as the prompt offers
      {"0.05", 4, false, false, false, "Max magnitude 0.1 taken: '0.05' is beyond 0.1-9.0"},
      {"8.5/N", 340, false, true, false, ""},
      {"12", 360, false, false, false, "Max magnitude 9.0 taken: '12' is beyond 0.1-9.0"},
      {"/f/s", 280, true, false, true, ""},      // switches alone, lower case
      {"6 /S /F", 240, true, false, true, ""},
      {"abc", 280, false, false, false, "'abc' is no magnitude: 7.0 taken"},
      {"nan", 280, false, false, false, "'nan' is no magnitude: 7.0 taken"},
      {"abc/F", 280, true, false, false, "'abc' is no magnitude: 7.0 taken"},
      {"0", 280, false, false, false, ""},       // 0 asks for the default
      {"-3", 4, false, false, false, "Max magnitude 0.1 taken: '-3' is beyond 0.1-9.0"},
      {"1e300", 360, false, false, false, "Max magnitude 9.0 taken: '1e300' is beyond 0.1-9.0"},
  };
  for (const auto& c : cases) {
    // The second argument, 360, is magnitude 9.0, the ceiling to which "12" and "1e300" are cut.
    // Low entries are raised to code 4 (0.1), except that 0 means the default of 280. Switches
    // count even when the number before them is unreadable.
    const StarRequest r = ParseMagnitudeEntry(c.line, 360);
    EXPECT_EQ(r.note, c.note) << c.line;
    EXPECT_EQ(r.limitCode, c.limit) << c.line;
    EXPECT_EQ(r.regionFilter, c.f) << c.line;
    EXPECT_EQ(r.deepSkyOnly, c.n) << c.line;
    EXPECT_EQ(r.selection, c.s) << c.line;
  }
}

TEST(RegionFilterFile, ReadsLabelsAndNumbersAndRejectsBadLines) {
  TempDir d;
  // The 2000 inside the label must not be taken for the centre, and both kinds of line ending are
  // accepted.
  WriteWholeFile(d.path / "good", "RA (h) 2000 centre, half-width:  23.5  2\r\nDec (deg):  -10 5.5\n");
  const RegionFilter f = ReadRegionFilter((d.path / "good").string());
  EXPECT_DOUBLE_EQ(f.raCentre, 23.5);
  EXPECT_DOUBLE_EQ(f.raHalfWidth, 2);
  EXPECT_DOUBLE_EQ(f.decCentre, -10);
  EXPECT_DOUBLE_EQ(f.decHalfWidth, 5.5);
  // Right ascension is in hours and wraps at 24: from 23.5 to 1.4 is 1.9 h, within 2, while 1.6 is
  // 2.1 h away. Declination runs from -15.5 to -4.5, so -15.6 is just outside.
  EXPECT_TRUE(InsideRegion(f, 1.4, -12));   // 1.9 h the short way round
  EXPECT_FALSE(InsideRegion(f, 1.6, -12));
  EXPECT_FALSE(InsideRegion(f, 23.5, -15.6));

  // A missing second line and words in place of numbers give the same error; only a missing file
  // has its own.
  const struct {
    const char* text;
    int error;
  } bad[] = {{"RA 1 2\n", kErrInputPastEnd}, {"RA one two\nDec 1 2\n", kErrInputPastEnd}};
  for (const auto& b : bad) {
    WriteWholeFile(d.path / "bad", b.text);
    try {
      ReadRegionFilter((d.path / "bad").string());
      ADD_FAILURE() << b.text;
    } catch (const RunError& e) {
      EXPECT_EQ(e.number(), b.error);
    }
  }
  try {
    ReadRegionFilter((d.path / "missing").string());
    ADD_FAILURE();
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), kErrFileNotFound);
  }
}

TEST(SelectionFile, SortedAndEndsAtZero) {
  TempDir d;
  // Entries after the 0 are ignored, so 99 does not appear. A missing selection file gives an
  // empty list, unlike a missing region file, which throws.
  WriteWholeFile(d.path / "SelStar.dat", "17\n3\r\n250\n0\n99\n");
  EXPECT_EQ(ReadSelection((d.path / "SelStar.dat").string()), (std::vector<int32_t>{3, 17, 250}));
  EXPECT_TRUE(ReadSelection((d.path / "none").string()).empty());
}

// ---------------------------------------------------------------- star information

TEST(StarInformation, MagnitudeSpectrumAndDistance) {
  // Codes are whole fortieths: 2.36 * 40 = 94.4 is kept as 94 and shown as 2.35. A negative
  // catalogue number marks a deep-sky object, whose code is stored 2 magnitudes lower and raised
  // again for display.
  struct Case {
    int code, number;
    double shown;
  } cases[] = {
      {MagnitudeCode(-1.44), 1, -1.4},  // Sirius: clamped, shown as -1.4
      {MagnitudeCode(-0.62), 1, -0.8},  // Canopus
      {MagnitudeCode(0.03), 1, 0.025},
      {MagnitudeCode(2.36) + 1024, 1, 2.35},  // the J flag does not change the magnitude
      {MagnitudeCode(4.36 - 2), -224, 4.35},  // deep sky: +2
  };
  for (const auto& c : cases)
    EXPECT_NEAR(DisplayedMagnitude(c.code, c.number), c.shown, 1e-9) << c.code;
  // The tens give the class and the units the subclass, from 10 for O0 to 79 for M9, so 30 is A0.
  EXPECT_EQ(SpectralCode(0), "00");
  EXPECT_EQ(SpectralCode(10), "O0");
  EXPECT_EQ(SpectralCode(30), "A0");
  EXPECT_EQ(SpectralCode(79), "M9");
  // Parsecs are 10000 divided by the parallax in 0.1 mas: 10000 / 3792 = 2.64. A parallax of 0
  // gives no distance, nor does a deep-sky object, where 1067 is a size.
  EXPECT_EQ(DistanceText(3792, 48915), "   2.64 pc");
  EXPECT_EQ(DistanceText(0, 1), "n.a.");
  EXPECT_EQ(DistanceText(1067, -224), "n.a.");

  Fixture f;
  StarCatalogue c;
  SizeStarCatalogue(f.bin(), c);
  StarLoadInput in;
  in.binDir = f.bin();
  // With nothing filtered out, an index equals the record's ordinal, which is why M31 is at 5 here
  // and at 4 under the default limit.
  in.request.limitCode = 400;
  LoadStars(in, c);
  EXPECT_EQ(StarInfoLines(c, 1),
            (std::vector<std::string>{"      alp    CMa", "Sirius          ", "Library #: 1",
                                      "m = -1.4  ", "Sp.Type: A0", "Distance=    2.64 pc"}));
  const auto nebula = StarInfoLines(c, 5);  // no Sp.Type for deep sky
  EXPECT_EQ(nebula, (std::vector<std::string>{"M31             ", "Andromeda Gal.  ", "Library #: 5",
                                              "m =  4.4  ", "Distance= n.a."}));
  EXPECT_EQ(NebulaSizeCode(c, 5), 1067);
  EXPECT_EQ(NebulaSizeCode(c, 1), 0);
}

TEST(ProperMotion, DirectionAfterYearsAgreesWithErfa) {
  // Groombridge 1830 (7" a year) and a star close to the pole, 100 and -2000 years.
  const struct {
    double raDeg, decDeg, pmRaCosDec, pmDec;  // mas/yr
  } cases[] = {{178.244875, 37.718667, 4003.7, -5813.0}, {10.0, 89.9, 300.0, -150.0},
               {250.0, -45.0, -20.0, 35.0}};
  for (const auto& k : cases) {
    StarCatalogue c;
    c.count = 1;
    const double ra = k.raDeg * kPi / 180, dec = k.decDeg * kPi / 180;
    // Element 0 is a filler, because stars are counted from 1.
    c.x = {0, std::cos(ra) * std::cos(dec)};
    c.y = {0, std::sin(ra) * std::cos(dec)};
    c.z = {0, std::sin(dec)};
    c.catalogueNumber = {0, 1};
    c.motion1 = {0, static_cast<int32_t>(std::lround(k.pmRaCosDec * 10))};
    c.motion2 = {0, static_cast<int32_t>(std::lround(k.pmDec * 10))};
    for (double years : {100.0, -2000.0}) {
      double u[3];
      StarDirectionAt(c, 1, years, u);
      double ra2, dec2, pmr2, pmd2, px2, rv2;
      // ERFA expects the change of right ascension itself, whereas motion1 already includes
      // cos(dec), hence the division in the call. At declination 89.9 it turns 300 mas into about
      // 172000.
      const double masToRad = kPi / 180 / 3.6e6;
      // A parallax of 0.1" keeps ERFA's light-time term (which grows with the
      // distance) below 1 mas; status 1 would only say the parallax was raised.
      const int status = eraPmsafe(ra, dec, k.pmRaCosDec * masToRad / std::cos(dec),
                                   k.pmDec * masToRad, 0.1, 0, 2451545.0, 0,
                                   2451545.0 + 365.25 * years, 0, &ra2, &dec2, &pmr2, &pmd2, &px2, &rv2);
      ASSERT_TRUE(status == 0 || status == 1) << status;
      const double e[3] = {std::cos(ra2) * std::cos(dec2), std::sin(ra2) * std::cos(dec2), std::sin(dec2)};
      // Rounding can push the product of two nearly equal unit vectors above 1, where acos gives
      // NaN and the comparison fails. Next to 1, one step of a double is about 3 mas of angle, so
      // the 5 mas bound can hardly be tightened with this formula.
      const double sep = std::acos(std::min(1.0, u[0] * e[0] + u[1] * e[1] + u[2] * e[2]));
      EXPECT_LT(sep * 206264.806, 0.005) << k.raDeg << " " << years;  // 5 mas
    }
  }
  // Deep-sky objects stay put.
  StarCatalogue c;
  c.x = {0, 1};
  c.y = {0, 0};
  c.z = {0, 0};
  c.catalogueNumber = {0, -224};
  // At 100 mas a year, 500 years would move the object by 50", so the exact comparisons below hold
  // only if its motion is ignored.
  c.motion1 = {0, 1000};
  c.motion2 = {0, 1000};
  double u[3];
  StarDirectionAt(c, 1, 500, u);
  EXPECT_EQ(u[0], 1);
  EXPECT_EQ(u[1], 0);
}

// ---------------------------------------------------------------- the built catalogue

namespace {
const std::string kBuilt = std::string(TRAVO_BUILD_DIR) + "/";

// Index of the first loaded star whose designation or name contains text.
int FindStar(const StarCatalogue& c, const std::string& text) {
  // Index 0 is never a star, which lets 0 stand for "not found". The first match in catalogue
  // order wins, so the text must be specific: "M31 " includes the blank that ends the number.
  for (int j = 1; j <= c.count; ++j) {
    const std::string& d = c.designations[DesignationIndexOf(c.starCode[j])];
    const std::string& n = c.names[NameIndexOf(c.starCode[j])];
    if (d.find(text) != std::string::npos || n.find(text) != std::string::npos) return j;
  }
  return 0;
}

// Spherical law of cosines, with angles and result in radians; the callers multiply by 206264.8 to
// get arcseconds.
double Separation(double ra1, double dec1, double ra2, double dec2) {
  return std::acos(std::sin(dec1) * std::sin(dec2) + std::cos(dec1) * std::cos(dec2) * std::cos(ra1 - ra2));
}
}  // namespace

// Loads the complete built catalogue for the tests below, and skips them when the data has not
// been built. GoogleTest creates a new fixture object for each test, so every one starts from a
// freshly loaded catalogue that it may change freely.
class BuiltCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kBuilt + "BIN/STARS3D.BIN"))
      GTEST_SKIP() << "data not built: run travo-mkdata --out " << kBuilt;
    SizeStarCatalogue(kBuilt + "BIN/", c);
    StarLoadInput in;
    in.binDir = kBuilt + "BIN/";
    // Taking the limit from the file itself, not the default of 7.0, is what brings in the faint
    // stars that the counts depend on.
    in.request.limitCode = ReadCatalogueLimit(in.binDir);
    LoadStars(in, c);
    ReadConstellationLabels(kBuilt + "CFG/", c);
  }
  StarCatalogue c;
};

TEST_F(BuiltCatalogue, EveryStarToMagnitudeNine) {
  EXPECT_EQ(ReadCatalogueLimit(kBuilt + "BIN/"), 360);
  int stars = 0, deepSky = 0, messier = 0;
  for (int j = 1; j <= c.count; ++j) {
    if (c.catalogueNumber[j] < 0) {
      ++deepSky;
      const std::string& d = c.designations[DesignationIndexOf(c.starCode[j])];
      // The digit keeps out other designations beginning with M. An empty designation fails on
      // d[0] already, so d[1] is not read.
      if (d[0] == 'M' && d[1] >= '1' && d[1] <= '9') ++messier;
    } else {
      ++stars;
    }
  }
  EXPECT_GT(stars, 120000);
  EXPECT_EQ(messier, 110);
  EXPECT_GT(deepSky, 500);
  EXPECT_EQ(c.constellations[1], "And");
  EXPECT_EQ(c.constellations[89], "Vul");
}

TEST_F(BuiltCatalogue, KnownStarsAgainstPublishedPositions) {
  // ICRS J2000 positions (Hipparcos, as published), HD numbers and V magnitudes.
  struct Known {
    const char* text;
    double raDeg, decDeg;
    int hd;
    double shownMagnitude;
    const char* spectral;
  } known[] = {
      {"Sirius", 101.28715533, -16.71611586, 48915, -1.4, "A0"},
      {"Polaris", 37.95456067, 89.26410897, 8890, 1.975, "F7"},
      {"Vega", 279.23473479, 38.78368896, 172167, 0.025, "A0"},
      {"Betelgeuse", 88.79293899, 7.40706399, 39801, 0.45, "M2"},
  };
  for (const auto& k : known) {
    const int j = FindStar(c, k.text);
    ASSERT_GT(j, 0) << k.text;
    double ra, dec;
    StarDirection(c, j, ra, dec);
    EXPECT_LT(Separation(ra, dec, k.raDeg * kPi / 180, k.decDeg * kPi / 180) * 206264.8, 0.3) << k.text;
    EXPECT_EQ(c.catalogueNumber[j], k.hd) << k.text;
    // Half a step of 1/40 magnitude is 0.0125, so this tolerance allows for rounding to the
    // nearest code but not for a neighbouring one.
    EXPECT_NEAR(DisplayedMagnitude(c.magnitudeCode[j], c.catalogueNumber[j]), k.shownMagnitude, 0.013)
        << k.text;
    EXPECT_EQ(SpectralCode(SpectralIndexOf(c.starCode[j])), k.spectral) << k.text;
  }
  // The loop above has already asserted that Polaris is found, so this index is valid.
  const int polaris = FindStar(c, "Polaris");
  EXPECT_EQ(c.designations[DesignationIndexOf(c.starCode[polaris])], "      alp    UMi");
  EXPECT_EQ(c.constellations[ConstellationNumber(c, polaris)], "UMi");
  // Constellation labels count from 1; 0 means that the object has none in its designation.
  EXPECT_EQ(ConstellationNumber(c, FindStar(c, "M31 ")), 0);
}

TEST_F(BuiltCatalogue, MessierObjectsWithSizeAndName) {
  const int m31 = FindStar(c, "M31 ");
  ASSERT_GT(m31, 0);
  EXPECT_EQ(c.catalogueNumber[m31], -224);  // NGC 224
  EXPECT_EQ(c.names[NameIndexOf(c.starCode[m31])], "Andromeda Galaxy");
  EXPECT_NEAR(NebulaSizeCode(c, m31), 177.83 * 6, 1);  // 177.8' in units of 10"
  double ra, dec;
  StarDirection(c, m31, ra, dec);
  // M31 nucleus: 00h 42m 44.3s, +41 16' 09" (J2000).
  EXPECT_LT(Separation(ra, dec, (0 + 42 / 60.0 + 44.3 / 3600) * 15 * kPi / 180,
                       (41 + 16 / 60.0 + 9 / 3600.0) * kPi / 180) * 206264.8, 10);
  const int m42 = FindStar(c, "M42 ");
  ASSERT_GT(m42, 0);
  EXPECT_NE(c.names[NameIndexOf(c.starCode[m42])].find("Orion"), std::string::npos);
  EXPECT_EQ(c.catalogueNumber[m42], -1976);
  EXPECT_GT(NebulaSizeCode(c, m42), 300);  // about 1 degree across
  // M45, the Pleiades, has no NGC number: 20000 + its Messier number. Centre
  // near Alcyone, 03h 47m, +24 07' (J2000), well over a degree across.
  const int m45 = FindStar(c, "M45 ");
  ASSERT_GT(m45, 0);
  EXPECT_EQ(c.catalogueNumber[m45], -20045);
  // The bound of 1800" is half a degree, loose because the reference centre is given only to the
  // minute and the cluster is wide.
  StarDirection(c, m45, ra, dec);
  EXPECT_LT(Separation(ra, dec, (3 + 47 / 60.0) * 15 * kPi / 180, (24 + 7 / 60.0) * kPi / 180) *
                206264.8, 1800);
  // 360 units of 10" are exactly one degree.
  EXPECT_GT(NebulaSizeCode(c, m45), 360);
}
