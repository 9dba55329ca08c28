// Saved-state files on small fixtures: every reading rule (the 90000000
// marker, the negative-mass end marker, radius flags, colour codes in names,
// non-gravitational scaling, FINSTAT.BIN's 80-bit values), the bad-input
// cases, the FINAL files read back, the element-file conversion, the autosave,
// the atomic replacement and the data-file selection.
#include <gtest/gtest.h>

#include <map>

#include <swephexp.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/session_state.h"
#include "engine/engine.h"
#include "files/kepler.h"
#include "core/safe_write.h"
#include "files/saved_state.h"
#include "frame/epoch_frame.h"
#include "frame/precession_table.h"
#include "saved_state_fixture.h"

namespace fs = std::filesystem;
using namespace travo;
using namespace travo::files;

namespace {

constexpr int kCapacity = 600;

using saved_state_fixture::kTwoAsteroids;

class SavedState : public saved_state_fixture::ScratchDirTest {
 protected:
  SavedState() : ScratchDirTest("travo_ss_") {}
  void SetUp() override {
    ScratchDirTest::SetUp();
    s.dataSetKind = 3;
    s.majorCount = 2;
    s.earthIndex = 2;
    s.moonIndex = 10;
    s.bodyCapacity = kCapacity;
    b.Allocate(kCapacity);
    b.majorCount = 2;
  }

  std::string Slurp(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
  }
  ReadFileResult Read(const std::string& name) { return ReadFile(s, b, Path(name), colours); }

  // Output copies of bodies 0..n as the set holds them (the reader's units).
  StateCopies Copies(int n) const {
    StateCopies c;
    c.Resize(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
      c.x[i] = static_cast<double>(b.x[i]), c.y[i] = static_cast<double>(b.y[i]);
      c.z[i] = static_cast<double>(b.z[i]), c.vx[i] = static_cast<double>(b.vx[i]);
      c.vy[i] = static_cast<double>(b.vy[i]), c.vz[i] = static_cast<double>(b.vz[i]);
    }
    return c;
  }
  WriteContext Context(bool coloursInNames = false) const {
    WriteContext w;
    w.state = &s;
    w.bodies = &b;
    w.bodyColours = &colours;
    w.coloursInNames = coloursInNames;
    w.directory = dir.string();
    return w;
  }

  SessionState s;
  BodySet b;
  std::vector<int> colours;
};


}  // namespace

// ---------------------------------------------------------------- reading

TEST_F(SavedState, MinorBodyFileFollowsTheMajorBodies) {
  Write("A.SLX", kTwoAsteroids);
  const ReadFileResult r = Read("A.SLX");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(r.firstIndex, 3);
  EXPECT_EQ(b.bodyCount, 4);
  EXPECT_DOUBLE_EQ(r.loadEpoch, 0.0);
  EXPECT_EQ(b.name[3], "Juno     ");
  EXPECT_EQ(static_cast<double>(b.x[3]), 300.1);
  EXPECT_EQ(static_cast<double>(b.vz[4]), 2.25);  // km/s, as read
  EXPECT_EQ(static_cast<double>(b.mass[4]), 0.00002);
  EXPECT_EQ(b.magnitudeParameter[4], 4.5);
  // Solar term 0 is computed from the orbit into both arrays; others kept.
  const double expected = engine::SolarTermFromOrbit(300.1, -120.5, 20.25, 5.5 * 0.0864,
                                                     16.25 * 0.0864, -1.125 * 0.0864, s);
  EXPECT_NE(expected, 0);
  EXPECT_EQ(b.solarTermCorrection[3], expected);
  EXPECT_EQ(b.solarTermCorrectionBase[3], expected);
  EXPECT_EQ(b.solarTermCorrectionBase[4], 1.5e-9);
  EXPECT_EQ(s.majorCount, 2);
}

// A file with more bodies than the set has room for: the ones that fit are
// read, and the warning says how many were left out and which command tail
// makes room (the capacity + 1 on the command line).
TEST_F(SavedState, AFileLargerThanTheCapacitySaysHowManyWereLeftOut) {
  std::string text = "2451545.5\n";
  const int bodies = kCapacity + 40;
  for (int k = 0; k < bodies; ++k)
    text += "0 0.0005 5.1 0  Rock" + std::to_string(k) + "\n300.1 -120.5 20.25\n5.5 16.25 -1.125\n0 0 0 3\n";
  Write("BIG.SLX", text + "-1\n");
  const ReadFileResult r = Read("BIG.SLX");
  ASSERT_TRUE(r.ok) << r.message;
  const int kept = kCapacity - 3 - 2;  // slots 3 .. capacity - 3
  EXPECT_EQ(r.count, kept);
  EXPECT_EQ(r.leftOut, bodies - kept);
  EXPECT_EQ(r.warning, std::to_string(bodies - kept) + " bodies of BIG.SLX left out: no room beyond " +
                           std::to_string(kCapacity) + " bodies; start travo with a larger capacity (travo " +
                           std::to_string(kCapacity + bodies - kept + 1) + ")");
  // A file that fits says nothing.
  Write("A.SLX", kTwoAsteroids);
  const ReadFileResult fits = Read("A.SLX");
  EXPECT_EQ(fits.leftOut, 0);
  EXPECT_EQ(fits.warning, "");
}

TEST_F(SavedState, OwnMajorBodiesMarker) {
  Write("G.SLX",
        "92451545.0\n"
        "2.5 0.00001 0 1e-9  SAT1\n"
        "7 0 0\n0 7.5 0\n"
        "0.002 0.5 0.25 0\n");
  s.bodyCapacity = 8016;
  const ReadFileResult r = Read("G.SLX");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_TRUE(r.ownMajorBodies);
  EXPECT_EQ(s.ownMajorBodies, kOn);
  EXPECT_EQ(s.satelliteMode, kOn);
  EXPECT_EQ(s.bodyCapacity, 500);
  EXPECT_DOUBLE_EQ(r.loadEpoch, -0.5);
  EXPECT_EQ(b.mass[3], 0);  // geocentric minor bodies are massless
  EXPECT_EQ(b.fileMass[3], 2.5);
  // The coefficients are kept as they stand and drag does not mark the body.
  EXPECT_EQ(b.ngA1[3], 0.002);
  EXPECT_EQ(b.ngA2[3], 0.5);
  EXPECT_EQ(b.nonGravFlag[3], 0);
}

TEST_F(SavedState, NegativeMassEndsTheListAndCountsMajorBodies) {
  std::string t = "2451545.5\n";
  for (int k = 1; k <= 5; ++k)
    t += "1 0 0 1e-9  B" + std::to_string(k) + "\n" + std::to_string(100 + k) + " 0 0\n0 30 0\n0 0 0 0\n";
  t += "-3\n1 0 0 1e-9  NOTREAD\n1 1 1\n1 1 1\n0 0 0 0\n";
  Write("M.SLX", t);
  const ReadFileResult r = Read("M.SLX");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.count, 5);
  EXPECT_TRUE(r.endMarker);
  EXPECT_EQ(s.majorCount, 2 + 3);
  EXPECT_EQ(b.majorCount, 5);
  EXPECT_EQ(b.bodyCount, 7);
  EXPECT_EQ(b.name[8], "");
}

TEST_F(SavedState, ColourCodesAndNames) {
  Write("C.SLX",
        "2451545.5\n"
        "0 0 0 1e-9  ABCDEFGHI999999\n1 2 3\n4 5 6\n0 0 0 0\n"
        "0 0 0 1e-9  Eros      3\n1 2 3\n4 5 6\n0 0 0 0\n"
        "0 0 0 1e-9  C/2020 F3   050100\n1 2 3\n4 5 6\n0 0 0 0\n");
  const ReadFileResult r = Read("C.SLX");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_TRUE(r.coloursInNames);
  EXPECT_EQ(b.name[3], "ABCDEFGHI");
  EXPECT_EQ(colours[3], 255 + 256 * 255 + 65536 * 255);
  EXPECT_EQ(b.name[4], "Eros     ");
  EXPECT_EQ(colours[4], 0);  // 3 is not above 5: no colour
  EXPECT_EQ(b.name[5], "C_2020 F3");
  // 050100: red 0, green round(2.575758 * 1) = 3, blue round(2.575758 * 5) = 13.
  EXPECT_EQ(colours[5], 3 * 256 + 13 * 65536);
  EXPECT_EQ(CodeFromColour(colours[3]), 999999);
}

struct NonGravCase {
  const char* label;
  const char* radius;
  const char* line;  // A1 A2 A3 s
  double mass;
  double a1, a2, a3;
  int flag;
  double massAfter;
};
class NonGrav : public SavedState, public ::testing::WithParamInterface<NonGravCase> {};

TEST_P(NonGrav, ScalingAndFlags) {
  const NonGravCase c = GetParam();
  const double au = static_cast<double>(s.AU);
  Write("N.SLX", std::string("2451545.5\n") + std::to_string(c.mass) + " " + c.radius +
                     " 5 1e-9  BODY\n1 2 3\n4 5 6\n" + c.line + "\n");
  const ReadFileResult r = Read("N.SLX");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_NEAR(b.ngA1[3], c.a1 * au, 1e-12 * au) << c.label;
  EXPECT_NEAR(b.ngA2[3], c.a2 * au, 1e-12 * au) << c.label;
  EXPECT_NEAR(b.ngA3[3], c.a3 * au, 1e-12 * au) << c.label;
  EXPECT_EQ(b.nonGravFlag[3], c.flag) << c.label;
  EXPECT_EQ(r.nonGravPresent, c.flag != 0) << c.label;
  EXPECT_EQ(static_cast<double>(b.mass[3]), c.massAfter) << c.label;
  EXPECT_EQ(b.radius[3], 0.03125) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, NonGrav,
    ::testing::Values(
        // Body number s >= 1: A1 x 0, A2 and A3 x 1 (here divided by AU for the check).
        NonGravCase{"numbered", "0.03125", "7 149.597870691 299.195741382 433", 0.5, 0, 1, 2, 0,
                    0.5},
        // Scale s < 1: every coefficient x s AU; A1 marks the body, which loses its mass.
        NonGravCase{"comet", "0.03125", "2 4 -8 0.1111", 0.5, 0.2222, 0.4444, -0.8888, kOn, 0},
        // The radius flag alone marks it; a flagged body heavier than 1 gets mass 0.
        NonGravCase{"radius flag", "-0.03125", "0 0 0 0.1111", 5.5, 0, 0, 0, kOn, 0},
        NonGravCase{"plain", "0.03125", "0 0 0 0", 0.25, 0, 0, 0, 0, 0.25}),
    [](const auto& info) {
      std::string n = info.param.label;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST_F(SavedState, RadiusFlagIsKeptAndTheMagnitudeUsed) {
  Write("R.SLX", "2451545.5\n5.5 -0.03125 10 1e-9  COMET\n1 2 3\n4 5 6\n0 0 0 0.1111\n");
  Read("R.SLX");
  EXPECT_EQ(b.radiusFlag[3], kOn);
  EXPECT_EQ(b.radius[3], 0.03125);
}

TEST_F(SavedState, FullFileFindsEarthAndMoon) {
  s.fullStateFile = kOn;
  Write("F.SLF",
        "2451545.0\n3\n"
        "1989100 0.7 0 0  SUN\n0 0 0\n0 0 0\n"
        "5.97 0.0064 0 1e-9  EARTH\n-27 144 62\n-29.8 -5 -2.2\n"
        "0.0735 0.0017 0 1e-9  MOON\n0.3 0.1 0.05\n-0.3 0.9 0.4\n"
        "0 0 0 1e-9  Eros\n100 -200 30\n10 5 1\n");
  const ReadFileResult r = Read("F.SLF");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.count, 4);
  EXPECT_EQ(r.step, 3);
  EXPECT_EQ(b.bodyCount, 3);
  EXPECT_EQ(s.earthIndex, 1);
  EXPECT_EQ(s.moonIndex, 2);
  EXPECT_EQ(s.planetsOnly, kOff);
  EXPECT_EQ(s.majorCount, 3);  // no end marker: count - 1
  EXPECT_FALSE(r.heliocentricOutput);
  EXPECT_EQ(static_cast<double>(b.mass[0]), 1989100);
}

TEST_F(SavedState, FullFileWithoutEarthAndWithAnEndMarker) {
  s.fullStateFile = kOn;
  s.centreIndex = 3;
  Write("F.SLF",
        "2451545.0\n6\n"
        "1989100 0.7 0 0  SUN\n0 0 0\n0 0 0\n"
        "1898 0.07 0 1e-9  JUPITER\n700 200 10\n-4 12 5\n"
        "0 0 0 1e-9  TROJAN\n-400 600 1\n-10 -6 -2\n"
        "-2\n");
  const ReadFileResult r = Read("F.SLF");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_TRUE(r.heliocentricOutput);
  EXPECT_EQ(s.earthIndex, 0);
  EXPECT_EQ(s.centreIndex, 0);
  EXPECT_EQ(s.majorCount, 1);  // marker 2: k - 1
  EXPECT_EQ(s.planetsOnly, kOn);
  EXPECT_EQ(s.moonIndex, s.bodyCapacity);
}

// FINSTAT.BIN's layout: each value as 10 bytes of an 80-bit number.
template <size_t N>
std::string ExtendedBytes(const Real (&values)[N]) {
  std::string bin;
  for (Real v : values) {
    unsigned char bytes[16] = {};
    std::memcpy(bytes, &v, sizeof v);
    bin.append(reinterpret_cast<const char*>(bytes), 10);
  }
  return bin;
}

TEST_F(SavedState, FinstatBinaryReplacesTheTextValuesBitForBit) {
  s.fullStateFile = kOn;
  Write("FINSTAT.SLF",
        "2451545.0\n3\n"
        "1989100 0.7 0 0  SUN\n0 0 0\n0 0 0\n"
        "5.97 0.0064 0 1e-9  EARTH\n"
        "-9.0000000000000000 20.571428571428571 5.6363636363636364\n"
        "-2.2923076923076923 -0.29411764705882353 0.33333333333333333\n");
  // The same numbers to 80 bits: values no double (and no 17-digit text) can hold.
  const Real values[12] = {0,       0,       0,       0, 0, 0,
                           -27.0L / 3, 144.0L / 7, 62.0L / 11, -29.8L / 13, -5.0L / 17, 1.0L / 3};
  Write("FINSTAT.BIN", ExtendedBytes(values));
  const ReadFileResult r = Read("FINSTAT.SLF");
  ASSERT_TRUE(r.ok) << r.message;
  const Real* got[6] = {&b.x[1], &b.y[1], &b.z[1], &b.vx[1], &b.vy[1], &b.vz[1]};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(std::memcmp(got[k], &values[6 + k], 10), 0) << k;

  fs::remove(dir / "FINSTAT.BIN");
  const int major = s.majorCount, earth = s.earthIndex, count = b.bodyCount;
  const ReadFileResult missing = Read("FINSTAT.SLF");
  // Nothing could be read: the session keeps its set and indices.
  EXPECT_EQ(s.majorCount, major);
  EXPECT_EQ(s.earthIndex, earth);
  EXPECT_EQ(b.bodyCount, count);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.errorNumber, 53);
  EXPECT_EQ(missing.message, "Error in ReadFile 53");
  EXPECT_EQ(missing.count, 0);
}

// A pair cut between its two renames: FINSTAT.BIN of another save. The text
// file's own values are used, never states of another epoch.
TEST_F(SavedState, FinstatBinaryOfAnotherSaveIsNotUsed) {
  s.fullStateFile = kOn;
  Write("FINSTAT.SLF",
        "2451545.0\n3\n"
        "1989100 0.7 0 0  SUN\n0 0 0\n0 0 0\n"
        "5.97 0.0064 0 1e-9  EARTH\n-27 144 62\n-29.8 -5 -2.2\n");
  // The Earth 300 s of motion further on (about 9000 km), the Sun moved too.
  const Real values[12] = {1e-6L, 2e-6L, 0, 1e-8L, 0, 0, -27.009L, 143.998L, 62, -29.8L, -5, -2.2L};
  Write("FINSTAT.BIN", ExtendedBytes(values));
  const ReadFileResult r = Read("FINSTAT.SLF");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(b.x[0], 0);
  EXPECT_EQ(b.x[1], -27);
  EXPECT_EQ(b.y[1], 144);
  EXPECT_EQ(b.vx[1], -29.8L);
}

// ------------------------------------------------------------- bad input

struct BadCase {
  const char* label;
  std::string text;
  int error;
  int kept;  // complete entries kept
};
class BadInput : public SavedState, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInput, StopsAtTheBadNumberAndKeepsWhatWasRead) {
  const BadCase c = GetParam();
  if (c.error != 53) Write("BAD.SLX", c.text);
  b.bodyCount = 2;  // the major bodies of a session
  const ReadFileResult r = ReadFile(s, b, Path("BAD.SLX"), colours);
  EXPECT_FALSE(r.ok) << c.label;
  EXPECT_EQ(r.errorNumber, c.error) << c.label;
  EXPECT_EQ(r.message, "Error in ReadFile " + std::to_string(c.error)) << c.label;
  EXPECT_EQ(r.count, c.kept) << c.label;
  EXPECT_EQ(b.bodyCount, 2 + c.kept) << c.label;
  if (c.kept > 0) {
    EXPECT_EQ(static_cast<double>(b.x[3]), 300.1) << c.label;
  }
  // The half-read entry leaves no trace in the next slot.
  EXPECT_EQ(b.name[3 + c.kept], "") << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadInput,
    ::testing::Values(
        BadCase{"missing file", "", 53, 0},
        BadCase{"truncated in the state",
                std::string(kTwoAsteroids).substr(0, std::string(kTwoAsteroids).find("-7.5")), 62,
                1},
        BadCase{"truncated in the non_grav line",
                std::string(kTwoAsteroids).substr(0, std::string(kTwoAsteroids).rfind("7 10")), 62,
                1},
        BadCase{"hand edited number",
                "2451545.5\n0 0.0005 5.1 0  Juno\n300.1 -120.5 20.25\n5.5 16.25 -1.125\n0 0 0 3\n"
                "0 0 0 0  Bad\n1.2x3 0 0\n0 0 0\n0 0 0 0\n",
                13, 1},
        BadCase{"nan in a velocity",
                "2451545.5\n0 0 0 0  Nan\n1 2 3\nnan 0 0\n0 0 0 0\n", 13, 0},
        BadCase{"bad epoch", "J2000\n0 0 0 0  X\n1 2 3\n4 5 6\n0 0 0 0\n", 13, 0}),
    [](const auto& info) {
      std::string n = info.param.label;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST_F(SavedState, NamesTheSelectionRefuses) {
  Write("DEMO.SLX", kTwoAsteroids);
  Write("lower.slx", kTwoAsteroids);
  const std::string d = dir.string();
  // The refusal says which rule refused the answer; "" when it was accepted.
  const std::string rules = "File names are 6 to 12 characters, without a path: ";
  struct {
    const char* answer;
    const char* result;
    std::string refusal;
  } cases[] = {
      {"DEMO.SLX", "DEMO.SLX", ""},
      {"DEMO", "DEMO.SLX", ""},
      {" DEMO ", "DEMO.SLX", ""},
      {"LOWER", "lower.slx", ""},
      {"NOSUCH.SLX", "", "File not found: NOSUCH.SLX"},
      {"NOSUCH", "", "File not found: NOSUCH.SLX"},
      {"A.SLX", "", rules + "A.SLX"},
      {"A", "", rules + "A.SLX"},
      {"ABCDEFGHI.SLX", "", rules + "ABCDEFGHI.SLX"},
      {"../DEMO.SLX", "", rules + "../DEMO.SLX"},
      {"sub/DEMO.SLX", "", rules + "sub/DEMO.SLX"},
      {"..SLX1", "", rules + "..SLX1"},
      {"C:\\DEMO.SLX", "", rules + "C:\\DEMO.SLX"},
      {"DE\tMO", "", rules + "DE?MO"},  // a control character is not echoed
      {"", "", "No file name given"},
      {"   ", "", "No file name given"},
  };
  for (const auto& c : cases) {
    std::string refusal = "stale";
    EXPECT_EQ(AcceptDataFileName(c.answer, false, d, &refusal), c.result) << c.answer;
    EXPECT_EQ(refusal, c.refusal) << c.answer;
    EXPECT_EQ(AcceptDataFileName(c.answer, false, d), c.result) << c.answer;  // without the out-parameter
  }
  std::string refusal;
  EXPECT_EQ(AcceptDataFileName("DEMO", true, d, &refusal), "");  // DEMO.SLF does not exist
  EXPECT_EQ(refusal, "File not found: DEMO.SLF");
  EXPECT_FALSE(IsPlainFileName("a/b"));
  EXPECT_TRUE(IsPlainFileName("FINAL.SLX"));
}

// ---------------------------------------------------------------- writing

namespace {
// Two major bodies (a planet and the Earth) then the asteroids and a comet.
const char* kSession =
    "2460000.5\n"
    "0 0.0005 5.1 0  Juno      999999\n"
    "300.1 -120.5 20.25\n5.5 16.25 -1.125\n0 1.5e-3 2.5e-2 3\n"
    "5.5 -0.03125 10 0  67P/C-G   050100\n"
    "180.5 -20.75 30.125\n-12.5 21.25 3.75\n1.5e-9 -3e-10 2e-11 0.1111\n";
}  // namespace

TEST_F(SavedState, FinalFilesReadBackWithEveryRule) {
  Write("S.SLX", kSession);
  ASSERT_TRUE(Read("S.SLX").ok);
  // Major bodies for the full files.
  b.name[0] = "Sun      ", b.mass[0] = kSolarMass;
  b.name[1] = "Venus    ", b.mass[1] = 4.8675, b.x[1] = 80, b.y[1] = 60, b.vx[1] = -20, b.vy[1] = 26.7;
  b.name[2] = "Earth    ", b.mass[2] = 5.9722, b.x[2] = -100, b.y[2] = 110, b.vx[2] = -22, b.vy[2] = -20;
  const int n = b.bodyCount;
  const WriteFileResult w = WriteFinalFiles(Context(true), n, 8454.5 + 0.5, 3, Copies(n));
  ASSERT_TRUE(w.ok) << w.message;
  EXPECT_EQ(w.written.size(), 6u);  // FINAL.SLX, .SLE, FINEL.DAT, FINAL.SLF, .ELE and FINAL.SET

  // FINAL.SLX with a fresh set: the same bodies, bit for bit.
  SessionState s2 = s;
  BodySet b2;
  b2.Allocate(kCapacity);
  std::vector<int> c2;
  const ReadFileResult r = ReadFile(s2, b2, Path("FINAL.SLX"), c2);
  ASSERT_TRUE(r.ok) << r.message;
  ASSERT_EQ(r.count, 2);
  EXPECT_DOUBLE_EQ(r.loadEpoch, 8454.5);
  for (int i = 3; i <= 4; ++i) {
    EXPECT_EQ(b2.name[i], b.name[i]);
    EXPECT_EQ(c2[i], colours[i]);
    EXPECT_EQ(static_cast<double>(b2.x[i]), static_cast<double>(b.x[i]));
    EXPECT_EQ(static_cast<double>(b2.vz[i]), static_cast<double>(b.vz[i]));
    EXPECT_EQ(b2.radiusFlag[i], b.radiusFlag[i]);
    EXPECT_EQ(static_cast<double>(b2.mass[i]), static_cast<double>(b.mass[i]));
    EXPECT_EQ(b2.fileMass[i], b.fileMass[i]);
    EXPECT_EQ(b2.nonGravFlag[i], b.nonGravFlag[i]);
    EXPECT_NEAR(b2.ngA1[i], b.ngA1[i], 1e-15 * std::fabs(b.ngA1[i]));
    EXPECT_NEAR(b2.ngA2[i], b.ngA2[i], 1e-15 * std::fabs(b.ngA2[i]));
    EXPECT_NEAR(b2.ngA3[i], b.ngA3[i], 1e-15 * std::fabs(b.ngA3[i]));
    EXPECT_EQ(b2.solarTermCorrectionBase[i], b.solarTermCorrectionBase[i]);
  }
  EXPECT_EQ(b2.bodyNumber[3], 3);

  // FINAL.SLF as a full file: bodies 0..n, the step, the Earth found by name.
  SessionState s3 = s;
  s3.fullStateFile = kOn;
  BodySet b3;
  b3.Allocate(kCapacity);
  std::vector<int> c3;
  const ReadFileResult f = ReadFile(s3, b3, Path("FINAL.SLF"), c3);
  ASSERT_TRUE(f.ok) << f.message;
  EXPECT_EQ(f.count, n + 1);
  EXPECT_EQ(f.step, 3);
  EXPECT_EQ(s3.earthIndex, 2);
  for (int i = 0; i <= n; ++i) EXPECT_EQ(static_cast<double>(b3.y[i]), static_cast<double>(b.y[i]));

  // FINEL.DAT: the epoch, the heading and one row per minor body.
  std::istringstream finel(Slurp("FINEL.DAT"));
  std::string line;
  std::getline(finel, line);
  EXPECT_NEAR(std::stod(line), 2460000.0, 1e-6);
  std::getline(finel, line);
  EXPECT_EQ(line, "   N         e           i            w          Node           a            M");
  std::getline(finel, line);
  EXPECT_EQ(line.substr(0, 7), "    3  ");
  std::getline(finel, line);
  EXPECT_EQ(line.substr(0, 7), "    4  ");
}

TEST_F(SavedState, ElementFilesConvertBackToTheSameState) {
  Write("S.SLX", kSession);
  ASSERT_TRUE(Read("S.SLX").ok);
  b.name[0] = "Sun      ", b.mass[0] = kSolarMass;
  b.name[1] = "Venus    ", b.mass[1] = 4.8675, b.x[1] = 80, b.y[1] = 60, b.vx[1] = -20, b.vy[1] = 26.7;
  b.name[2] = "Earth    ", b.mass[2] = 5.9722, b.x[2] = -100, b.y[2] = 110, b.vx[2] = -22, b.vy[2] = -20;
  const int n = b.bodyCount;
  ASSERT_TRUE(WriteFinalFiles(Context(true), n, 8455, 3, Copies(n)).ok);

  // FINAL.SLE -> DAT.TMP -> ReadFile: the masks keep 8 decimals of the
  // elements, about 1e-9 of the distance.
  const ConvertResult c = ConvertElementFile(s, false, Path("FINAL.SLE"), Path("DAT.TMP"));
  ASSERT_TRUE(c.ok) << c.message;
  EXPECT_EQ(c.count, 2);
  SessionState s2 = s;
  BodySet b2;
  b2.Allocate(kCapacity);
  std::vector<int> c2;
  ASSERT_TRUE(ReadFile(s2, b2, Path("DAT.TMP"), c2).ok);
  for (int i = 3; i <= 4; ++i) {
    const double r = std::hypot(static_cast<double>(b.x[i]), static_cast<double>(b.y[i]));
    EXPECT_NEAR(static_cast<double>(b2.x[i]), static_cast<double>(b.x[i]), 1e-8 * r) << i;
    EXPECT_NEAR(static_cast<double>(b2.z[i]), static_cast<double>(b.z[i]), 1e-8 * r) << i;
    EXPECT_NEAR(static_cast<double>(b2.vy[i]), static_cast<double>(b.vy[i]), 1e-7) << i;
    EXPECT_EQ(b2.name[i], b.name[i]);
    EXPECT_EQ(b2.radiusFlag[i], b.radiusFlag[i]);
    EXPECT_NEAR(b2.ngA1[i], b.ngA1[i], 1e-6 * std::fabs(b.ngA1[i]));
  }

  // FINAL.ELE (full): the central body's line, then every body's elements.
  const ConvertResult e = ConvertElementFile(s, true, Path("FINAL.ELE"), Path("DAT.TMP"));
  ASSERT_TRUE(e.ok) << e.message;
  EXPECT_EQ(e.count, n);
  SessionState s3 = s;
  s3.fullStateFile = kOn;
  BodySet b3;
  b3.Allocate(kCapacity);
  std::vector<int> c3;
  const ReadFileResult f = ReadFile(s3, b3, Path("DAT.TMP"), c3);
  ASSERT_TRUE(f.ok) << f.message;
  EXPECT_EQ(f.count, n + 1);
  EXPECT_EQ(f.step, 3);
  for (int i = 1; i <= n; ++i) {
    const double r = std::hypot(static_cast<double>(b.x[i]), static_cast<double>(b.y[i]));
    EXPECT_NEAR(static_cast<double>(b3.x[i]), static_cast<double>(b.x[i]), 1e-8 * r) << i;
    EXPECT_NEAR(static_cast<double>(b3.vx[i]), static_cast<double>(b.vx[i]), 1e-7) << i;
  }
}

TEST_F(SavedState, ConvertsALibraryElementFile) {
  // AST.TMP as the asteroid library writes it (Juno, JPL elements of MJD 59800).
  Write("AST.TMP",
        "-2459800.5\n"
        " 0.000026700 0.00012330 5.1 0  Juno      \n"
        ".256775023053242 12.992225866813 247.8039388757044\n"
        "169.8459410858143 2.670422183695509 306.6224068399492  0  0\n"
        "0 25.0 12.0 3\n"
        " 0.000000000 0.00000100 15.0 0  Closer   \n"
        "0.9 5 10\n20 2.0 45  0  0\n0 0 0 4\n");
  const ConvertResult c = ConvertElementFile(s, false, Path("AST.TMP"), Path("DAT.TMP"));
  ASSERT_TRUE(c.ok) << c.message;
  EXPECT_EQ(c.count, 2);
  EXPECT_TRUE(c.perihelionBelowQuarter);  // q = 0.2 AU
  EXPECT_FALSE(c.perihelionBelowEighth);
  KeplerContext ctx;
  ctx.AU = s.AU;
  OrbitalElements el;
  el.e = 0.256775023053242L, el.i = 12.992225866813L, el.argPerihelion = 247.8039388757044L;
  el.node = 169.8459410858143L, el.a = 2.670422183695509L, el.meanAnomaly = 306.6224068399492L;
  el.epoch = 2459800.5L;
  const StateVector sv = ElementsToState(el, ctx);
  ASSERT_TRUE(Read("DAT.TMP").ok);
  EXPECT_NEAR(static_cast<double>(b.x[3]), static_cast<double>(sv.x), 1e-12);
  EXPECT_NEAR(static_cast<double>(b.vz[3]), static_cast<double>(sv.vz), 1e-14);
  EXPECT_EQ(b.bodyNumber[3], 3);
  EXPECT_EQ(b.ngA2[3], 25.0);
  // The library epoch arrives as loadEpoch = JD - 2451545.5.
  EXPECT_DOUBLE_EQ(Read("DAT.TMP").loadEpoch, 8255.0);
}

TEST_F(SavedState, GeocentricElementFileInThousandsOfKm) {
  // a = 42164.17 thousand km... of a geostationary orbit: 42.164 thousand km is 1 unit here.
  Write("GEO.SLE",
        "-92460000.5\n"
        "0 0.00001 0 0  GEOSAT\n"
        "0 0 0\n0 42.16417 90 0 0\n"
        "0 0 0 0\n");
  const ConvertResult c = ConvertElementFile(s, false, Path("GEO.SLE"), Path("DAT.TMP"));
  ASSERT_TRUE(c.ok) << c.message;
  EXPECT_TRUE(c.ownMajorBodies);
  EXPECT_FALSE(c.perihelionBelowQuarter);  // geocentric files raise no flag
  s.bodyCapacity = 8016;
  const ReadFileResult r = Read("DAT.TMP");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_TRUE(r.ownMajorBodies);  // the marker reaches the reader
  EXPECT_EQ(s.bodyCapacity, 500);
  // 42164 km from the Earth at 3.0747 km/s.
  EXPECT_NEAR(static_cast<double>(sqrtl(b.x[3] * b.x[3] + b.y[3] * b.y[3] + b.z[3] * b.z[3])),
              0.04216417, 1e-10);
  EXPECT_NEAR(static_cast<double>(sqrtl(b.vx[3] * b.vx[3] + b.vy[3] * b.vy[3] + b.vz[3] * b.vz[3])),
              3.0747, 2e-3);
}

// --------------------------------------------------------------- autosave

TEST_F(SavedState, AutosaveKeepsEighty_bitStatesAndCopiesEveryTwentyFourth) {
  s.fullStateFile = kOff;
  s.stepSize = 3;
  s.nominalStep = 3;
  s.direction = -1;
  s.moonIndex = 2;
  b.bodyCount = 3;
  b.majorCount = 2;
  b.moonIndex = 2;
  const char* names[] = {"SUN", "EARTH", "MOON", "Ceres"};
  for (int i = 0; i <= 3; ++i) {
    b.name[i] = names[i];
    b.mass[i] = i == 0 ? kSolarMass : 1;
    b.x[i] = 1.0L / (i + 3) + i * 100, b.y[i] = -2.0L / (i + 7), b.z[i] = 0.1L * i;
    b.vx[i] = 0.3L / (i + 11), b.vy[i] = -0.7L / (i + 13), b.vz[i] = 0.01L * i;
  }
  Autosave a;
  a.counter = 23;
  const WriteFileResult w = WriteAutosave(Context(), a, 100.5);
  ASSERT_TRUE(w.ok) << w.message;
  EXPECT_EQ(a.counter, 24);
  EXPECT_TRUE(fs::exists(dir / "FINAL001.SLF"));
  EXPECT_EQ(Slurp("FINAL001.SLF"), Slurp("FINSTAT.SLF"));
  // Four bodies of six 10-byte values, then the 16-byte stamp trailer.
  EXPECT_EQ(fs::file_size(dir / "FINSTAT.BIN"), 4u * 60u + 16u);

  SessionState s2 = s;
  s2.fullStateFile = kOn;
  BodySet b2;
  b2.Allocate(kCapacity);
  std::vector<int> c2;
  const ReadFileResult r = ReadFile(s2, b2, Path("FINSTAT.SLF"), c2);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.count, 4);
  EXPECT_DOUBLE_EQ(r.loadEpoch, 100.0);
  const Real perStep = -3 * s.kmsToGmPerDay;
  // Sun-relative except the Moon (kept geocentric); velocities in km/s, 80-bit exact.
  EXPECT_EQ(b2.x[3], b.x[3] - b.x[0]);
  EXPECT_EQ(b2.x[2], b.x[2]);
  EXPECT_EQ(b2.vy[3], (b.vy[3] - b.vy[0]) / perStep);
  EXPECT_EQ(b2.vz[2], b.vz[2] / perStep);

  // The hook: not before 300 s, never during a search.
  Autosave timed;
  timed.lastSaveSeconds = 1000;
  const WriteContext ctx = Context();
  double now = 1200;
  AutosaveHook hook = MakeAutosaveHook(ctx, timed, [&] { return now; });
  EXPECT_FALSE(hook(100.5, false));
  now = 1301;
  EXPECT_FALSE(hook(100.5, true));
  EXPECT_TRUE(hook(100.5, false));
  EXPECT_EQ(timed.counter, 1);
  EXPECT_FALSE(hook(100.5, false));
}

// A kill between the renames of two saves leaves files of both: FINAL.SET,
// renamed last, still names the older save, so the newer FINAL.SLX is said
// to be of another save while the older files are not; a file left from a
// save before (or one edited by hand) is said too; no FINAL.SET (files of an
// older version) says nothing.
TEST_F(SavedState, AFinalFileOfAnotherSaveIsSaid) {
  Write("S.SLX", kSession);
  ASSERT_TRUE(Read("S.SLX").ok);
  const int n = b.bodyCount;
  ASSERT_TRUE(WriteFinalFiles(Context(), n, 8455, 3, Copies(n)).ok);
  const char* const kSet[] = {"FINAL.SLX", "FINAL.SLE", "FINEL.DAT", "FINAL.SLF", "FINAL.ELE"};
  for (const char* f : kSet) EXPECT_EQ(FinalSetWarning((dir / f).string()), "") << f;
  std::map<std::string, std::string> first;
  for (const char* f : kSet) first[f] = Slurp(f);
  first["FINAL.SET"] = Slurp("FINAL.SET");
  // The second save got as far as renaming FINAL.SLX.
  ASSERT_TRUE(WriteFinalFiles(Context(), n, 8465, 3, Copies(n)).ok);
  for (const auto& [f, text] : first)
    if (f != "FINAL.SLX") Write(f, text);
  ASSERT_NE(Slurp("FINAL.SLX"), first["FINAL.SLX"]);
  const std::string said = FinalSetWarning((dir / "FINAL.SLX").string());
  EXPECT_NE(said.find("FINAL.SLX is not of the last whole FINAL save (FINAL.SET): read alone"), std::string::npos) << said;
  EXPECT_EQ(FinalSetWarning((dir / "FINAL.SLF").string()), "");
  EXPECT_EQ(FinalSetWarning((dir / "FINAL.SLE").string()), "");
  // A hand-edited FINAL.SLF; then no FINAL.SET at all.
  Write("FINAL.SLF", first["FINAL.SLF"] + " ");
  EXPECT_NE(FinalSetWarning((dir / "FINAL.SLF").string()), "");
  fs::remove(dir / "FINAL.SET");
  EXPECT_EQ(FinalSetWarning((dir / "FINAL.SLX").string()), "");
  EXPECT_EQ(FinalSetWarning((dir / "S.SLX").string()), "");  // not of the set
}

TEST_F(SavedState, AFailedWriteLeavesTheOldFile) {
  Write("S.SLX", kSession);
  ASSERT_TRUE(Read("S.SLX").ok);
  Write("FINAL.SLF", "old state\n");
  Write("FINSTAT.SLF", "old autosave\n");
  // No temporary can be made for FINAL.SLF (permission denied): the write
  // cannot happen.
  RefuseTemporaryForTesting("FINAL.SLF", EACCES);
  const int n = b.bodyCount;
  const WriteFileResult w = WriteFinalFiles(Context(), n, 8455, 3, Copies(n));
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.message, "Error is in WriteFile 70");
  EXPECT_EQ(Slurp("FINAL.SLF"), "old state\n");
  // The FINAL files are one save's set: none of them was replaced.
  EXPECT_FALSE(fs::exists(dir / "FINAL.SLX"));
  EXPECT_FALSE(fs::exists(dir / "FINAL.SET"));
  RefuseTemporaryForTesting("FINSTAT.BIN", EACCES);
  Autosave a;
  EXPECT_FALSE(WriteAutosave(Context(), a, 8455).ok);
  RefuseTemporaryForTesting("", 0);
  EXPECT_EQ(Slurp("FINSTAT.SLF"), "old autosave\n");
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  EXPECT_EQ(a.counter, 0);
}

// ------------------------------------------------------- output copies

TEST_F(SavedState, OutputCopiesComeBackToJ2000InKmPerSecond) {
  // A state in J2000 (Gm, km/s), put into the run's form: barycentric-like
  // offset, velocities per step backwards, rotated to the equator of 2030.
  s.stepSize = 2;
  s.direction = -1;
  b.bodyCount = 3;
  b.majorCount = 2;
  b.moonIndex = 2;
  const double X[4][6] = {{0.5, -0.25, 0.125, 0.01, 0.02, -0.03},
                          {-100, 110, 47, -22, -20, -8.5},
                          {0.3, 0.1, 0.05, -0.3, 0.9, 0.4},  // the Moon, geocentric
                          {300.1, -120.5, 20.25, 5.5, 16.25, -1.125}};
  const Real perStep = s.stepSize * s.kmsToGmPerDay * s.direction;
  for (int i = 0; i <= 3; ++i) {
    const double o = (i == 0 || i == 2) ? 0 : 1;  // the Sun's offset, not for the Moon
    b.x[i] = X[i][0] + o * X[0][0], b.y[i] = X[i][1] + o * X[0][1], b.z[i] = X[i][2] + o * X[0][2];
    b.vx[i] = (X[i][3] + o * X[0][3]) * perStep;
    b.vy[i] = (X[i][4] + o * X[0][4]) * perStep;
    b.vz[i] = (X[i][5] + o * X[0][5]) * perStep;
  }
  frame::EpochFrame f;
  frame::InitEpochFrame(f);
  frame::UpdateEpochRotation(30 * 365.25, frame::NutationModel::kSingleTerm, frame::PrecessionTable{}, f);
  frame::RotateToDate(f, 0, 3, b.x, b.y, b.z, frame::DatePlane::kEquator);
  frame::RotateToDate(f, 0, 3, b.vx, b.vy, b.vz, frame::DatePlane::kEquator);

  StateCopies c;
  BuildOutputCopies(s, b, &f, c);
  for (int k = 0; k < 6; ++k) {
    const std::vector<double>* v[6] = {&c.x, &c.y, &c.z, &c.vx, &c.vy, &c.vz};
    EXPECT_EQ((*v[k])[0], 0);
    for (int i = 1; i <= 3; ++i)
      EXPECT_NEAR((*v[k])[i], X[i][k], 1e-12 * (1 + std::fabs(X[i][k])))
          << i << " " << k;
  }
}

TEST_F(SavedState, ElementsOfDateInAnElementFile) {
  // A negative mass: the elements are referred to the equinox of the date that follows.
  Write("D.SLE",
        "-2459800.5\n"
        "-0 0.0001 5 0 -36525  OLDEQX\n"
        "0.1 10 20\n30 2.5 40 0 0\n0 0 0 7\n");
  const ConvertResult c = ConvertElementFile(s, false, Path("D.SLE"), Path("DAT.TMP"));
  ASSERT_TRUE(c.ok) << c.message;
  ASSERT_TRUE(Read("DAT.TMP").ok);
  EXPECT_EQ(b.name[3], "OLDEQX   ");
  KeplerContext ctx;
  ctx.AU = s.AU;
  OrbitalElements el;
  el.e = 0.1, el.i = 10, el.argPerihelion = 20, el.node = 30, el.a = 2.5, el.meanAnomaly = 40;
  el.epoch = 2459800.5L;
  el.ofDate = true;
  el.equinoxEpoch = -36525;
  const StateVector sv = ElementsToState(el, ctx);
  EXPECT_NEAR(static_cast<double>(b.x[3]), static_cast<double>(sv.x), 1e-12);
  EXPECT_NEAR(static_cast<double>(b.z[3]), static_cast<double>(sv.z), 1e-12);
  el.ofDate = false;
  // A century of precession moves the orbit by about 1.4 degrees: 7 Gm at 2.5 AU.
  EXPECT_GT(std::fabs(static_cast<double>(ElementsToState(el, ctx).x - sv.x)), 1.0);
}

// ---------------------------------------------------------------- DEMO.SLX

TEST_F(SavedState, DemoFileFromTheDataBuilderLoads) {
  const fs::path builder = fs::path(TRAVO_BUILD_DIR) / "travo-mkdata";
  if (!fs::exists(builder)) GTEST_SKIP() << "travo-mkdata is not built";
  const std::string cmd =
      "'" + builder.string() + "' --out '" + dir.string() + "' --only demo > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const ReadFileResult r = Read("DEMO.SLX");
  ASSERT_TRUE(r.ok) << r.message;
  ASSERT_EQ(r.count, 5);
  EXPECT_DOUBLE_EQ(r.loadEpoch, 2459800.5 - 2451545.5);
  const char* names[] = {"Juno     ", "Hygiea   ", "Psyche   ", "Eros     ", "67P_C-G  "};
  const int numbers[] = {3, 10, 16, 433};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(b.name[3 + k], names[k]);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(b.bodyNumber[3 + k], numbers[k]);
    EXPECT_EQ(b.nonGravFlag[3 + k], 0);
  }
  // The comet: radius flag, non-gravitational mark, massless.
  EXPECT_EQ(b.radiusFlag[7], kOn);
  EXPECT_EQ(b.nonGravFlag[7], kOn);
  EXPECT_EQ(b.mass[7], 0);
  EXPECT_TRUE(r.nonGravPresent);
  for (int k = 3; k <= 7; ++k) EXPECT_LT(b.solarTermCorrectionBase[k], 0);  // bound orbits

  // Juno against the Swiss Ephemeris asteroid file at the file's epoch.
  swe_set_ephe_path(const_cast<char*>("/usr/share/libswe/ephe"));
  double xx[6];
  char serr[256];
  const int32 flags = SEFLG_SWIEPH | SEFLG_HELCTR | SEFLG_XYZ | SEFLG_EQUATORIAL | SEFLG_J2000 |
                      SEFLG_NONUT | SEFLG_TRUEPOS | SEFLG_NOABERR | SEFLG_NOGDEFL | SEFLG_ICRS;
  const int32 ret = swe_calc(2459800.5, SE_JUNO, flags, xx, serr);
  ASSERT_TRUE(ret >= 0 && (ret & SEFLG_SWIEPH)) << serr;
  const double au = static_cast<double>(s.AU);
  const double d = std::hypot(static_cast<double>(b.x[3]) - xx[0] * au,
                              static_cast<double>(b.y[3]) - xx[1] * au,
                              static_cast<double>(b.z[3]) - xx[2] * au);
  EXPECT_LT(d, 1e-3);  // Gm: under 1000 km at 2.2 AU
}

TEST_F(SavedState, GeocentricFinalElementsComeBackThroughTheConversion) {
  // A satellite file: marker epoch, geocentric states in Gm and km/s.
  Write("SAT.SLX",
        "92460000.5\n"
        "0 0.00001 0 1e-9  LEO\n0.0068 0.0003 0.0001\n0.2 7.6 1.1\n0.002 0 0 0\n"
        "0 0.00001 0 1e-9  GEO\n0.042 -0.003 0.0002\n0.22 3.07 0.01\n0 0 0 0\n");
  s.bodyCapacity = 8016;
  ASSERT_TRUE(Read("SAT.SLX").ok);
  ASSERT_EQ(s.ownMajorBodies, kOn);
  const int n = b.bodyCount;
  b.name[1] = "Venus    ", b.x[1] = 80, b.vy[1] = 30;
  b.name[2] = "Earth    ", b.x[2] = -100, b.vy[2] = -29;
  ASSERT_TRUE(WriteFinalFiles(Context(), n, 9000, 0.5, Copies(n)).ok);
  // The element file carries the marker and distances in thousands of km.
  const std::string sle = Slurp("FINAL.SLE");
  EXPECT_EQ(sle.substr(0, 23), "-9.2460545000000000E+07");  // JD 2460545 + marker
  const ConvertResult c = ConvertElementFile(s, false, Path("FINAL.SLE"), Path("DAT.TMP"));
  ASSERT_TRUE(c.ok) << c.message;
  EXPECT_TRUE(c.ownMajorBodies);
  SessionState s2 = s;
  BodySet b2;
  b2.Allocate(kCapacity);
  std::vector<int> c2;
  const ReadFileResult r = ReadFile(s2, b2, Path("DAT.TMP"), c2);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_TRUE(r.ownMajorBodies);
  EXPECT_DOUBLE_EQ(r.loadEpoch, 9000 - 0.5);
  for (int i = 3; i <= 4; ++i) {
    const double rr = std::hypot(static_cast<double>(b.x[i]), static_cast<double>(b.y[i]));
    EXPECT_NEAR(static_cast<double>(b2.x[i]), static_cast<double>(b.x[i]), 1e-7 * rr) << i;
    EXPECT_NEAR(static_cast<double>(b2.vy[i]), static_cast<double>(b.vy[i]), 1e-6) << i;
  }
  // Drag coefficient of a geocentric file: kept as it stands both ways.
  EXPECT_EQ(b2.ngA1[3], 0.002);
}
