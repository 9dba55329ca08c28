// The asteroid library: record layout and header rules, the random
// generator and the clones, the prompt's entries, AST.TMP read back by the
// element-file converter, the dialog through a scripted console, and the
// library built by travo-mkdata (kstars-data plus the MPCORB.DAT and
// astorb.dat importers) checked against the Swiss Ephemeris' asteroids.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scratch_files.h"
#include "asteroid_library.h"
#include "catalog/asteroids.h"
#include "core/errors.h"
#include "core/text.h"
#include "engine/engine.h"
#include "engine_bodies.h"
#include "files/kepler.h"
#include "files/saved_state.h"
#include "files/state_text.h"

namespace fs = std::filesystem;
using namespace travo;
using namespace travo::catalog;

using scratch::ReadWholeFile;
using scratch::TempDir;
using scratch::WriteWholeFile;


namespace {




using asteroid_library::Source;
using asteroid_library::WriteLibrary;

}  // namespace

// ---------------------------------------------------------------- layout

TEST(AsteroidRecordLayout, FieldsSitAtTheirOffsets) {
  AsteroidSource s = Source(7, "Iris", {0.2295797, 5.5173557, 145.3772393, 259.5163427, 2.3868952, 101.0671304});
  s.H = 5.62;
  s.diameterKm = 199.83;
  s.albedo = 0.2766;
  s.sigmaKm = 40;
  s.growthKmPerYear = 3;
  const std::string bytes = EncodeAsteroidRecord(MakeAsteroidRecord(s));
  ASSERT_EQ(bytes.size(), 40u);
  auto u8 = [&](int at) { return static_cast<uint8_t>(bytes[at]); };
  auto i16 = [&](int at) { return static_cast<int16_t>(u8(at) | (u8(at + 1) << 8)); };
  auto i32 = [&](int at) {
    return static_cast<int32_t>(u8(at) | (u8(at + 1) << 8) | (u8(at + 2) << 16) |
                                (static_cast<uint32_t>(u8(at + 3)) << 24));
  };
  EXPECT_EQ(bytes.substr(0, 9), "Iris     ");
  EXPECT_EQ(u8(9), 56);                        // H 5.62 -> 56
  EXPECT_EQ(i16(10) / 8192, 1);                // albedo 0.28: stony
  EXPECT_EQ(std::abs(i16(10) % 8192), 799);    // 199.83 km x 4, rounded
  EXPECT_EQ(i32(12), 459159400);               // e x 2e9
  EXPECT_EQ(i32(16), 55173557);                // inclination x 1e7
  EXPECT_EQ(i32(20), 1453772393);              // argument of perihelion
  EXPECT_EQ(i32(24), -1004836573);             // 259.516... stored as -100.48...
  EXPECT_EQ(i16(28), 2);
  EXPECT_EQ(i32(30), 773790400);               // 0.3868952 x 2e9
  EXPECT_EQ(i32(34), 1010671304);
  EXPECT_EQ(u8(38), 16);                       // 3 km/yr -> 10 log2 3 = 15.8
  EXPECT_EQ(u8(39), 53);                       // 40 km -> 53.2
  const AsteroidElements el = DecodeElements(DecodeAsteroidRecord(reinterpret_cast<const uint8_t*>(bytes.data())));
  EXPECT_NEAR(el.node, 259.5163427, 1e-7);     // +360 when negative
  EXPECT_NEAR(el.a, 2.3868952, 1e-9);
  EXPECT_NEAR(el.e, 0.2295797, 1e-9);
}

TEST(AsteroidRecordLayout, ClassDiameterAndUnknowns) {
  struct Case {
    double albedo, diameter, H;
    int cls;
    double wantDiameter;
  };
  const Case cases[] = {
      {0.05, 100, 8, 0, 100},                                    // dark
      {0.25, 100, 8, 1, 100},                                    // stony
      {-1, 0, 10, 3, 1329.0 / std::sqrt(0.14) * 0.01},           // neither known: from H, p = 0.14
      {0.5, 0, 15, 1, 1329.0 / std::sqrt(0.5) * 0.001},          // from H with the albedo
      {0.1, 2400, 0, 1, 8191.0 / 4},                             // beyond the field: the largest
  };
  for (const Case& c : cases) {
    AsteroidSource s = Source(10, "X", {0.1, 1, 1, 1, 2, 1});
    s.albedo = c.albedo;
    s.diameterKm = c.diameter;
    s.H = c.H;
    const AsteroidRecord r = MakeAsteroidRecord(s);
    EXPECT_EQ(r.sizeWord / 8192, c.cls) << c.albedo;
    EXPECT_NEAR(std::abs(r.sizeWord % 8192) / 4.0, c.wantDiameter, 0.13) << c.albedo;
    EXPECT_EQ(r.growthCode, kUnknownUncertaintyCode);
    EXPECT_EQ(r.sigmaCode, kUnknownUncertaintyCode);
  }
  AsteroidSource pluto = Source(134340, "Pluto", {0.25, 17, 113, 110, 39.4, 25});
  pluto.H = -0.44;
  EXPECT_EQ(MakeAsteroidRecord(pluto).h10, 0);  // the unsigned byte cannot go below 0
}

TEST(AsteroidRecordLayout, CoverageWordBothSigns) {
  struct Case {
    int covered;
    int16_t word;
    int back;
  };
  const Case cases[] = {{0, 0, 0}, {5, 2, 8}, {131068, 32767, 131068}, {262144, -1, 262144},
                        {300000, 65535 - 75000, 300000}, {393212, -32768, 393212}};
  for (const Case& c : cases) {
    EXPECT_EQ(CoverageWord(c.covered), c.word) << c.covered;
    EXPECT_EQ(CoveredFromWord(c.word), c.back) << c.covered;
  }
}

TEST(AsteroidRecordLayout, PhysicalData) {
  EXPECT_DOUBLE_EQ(AsteroidMass(1, 3, 939.4), 0.000934875);
  EXPECT_DOUBLE_EQ(AsteroidMass(2, 1, 513), 0.00019891);
  EXPECT_DOUBLE_EQ(AsteroidMass(4, 1, 525.4), 0.00025858);
  // 100 km stony: 2.4 g/cm^3 x 5.24e-13 x 1e6 = 1.2576e-6 (10^24 kg) = 1.26e18 kg.
  EXPECT_NEAR(AsteroidMass(7, 1, 100), 1.2576e-6, 1e-15);
  EXPECT_DOUBLE_EQ(DensityForClass(0), 1.8);
  EXPECT_DOUBLE_EQ(DensityForClass(2), 5.0);
  EXPECT_DOUBLE_EQ(DensityForClass(3), 2.0);
  EXPECT_DOUBLE_EQ(AsteroidRadiusGm(200), 1e-4);
}

// ---------------------------------------------------------------- library

TEST(AsteroidLibraryFile, RecordCountAndCoverageRules) {
  struct Case {
    int records, covered, sigmaUpTo;
    int want;
  };
  const Case cases[] = {
      {40, 8, 8, 8},      // as the header says
      {40, 400, 40, 40},  // beyond the records: the record count
      {40, 24, 12, 12},   // the uncertainty file is shorter than claimed: never read past it
      {40, 0, 0, 0},      // no uncertainties at all
  };
  for (const Case& c : cases) {
    TempDir d;
    std::vector<int> sig;
    for (int n = 1; n <= c.sigmaUpTo; ++n) sig.push_back(n);
    WriteLibrary(d, c.records, {1, 2, 3}, sig, c.covered);
    const AsteroidLibrary lib = LoadAsteroidLibrary(d.str() + "BIN/");
    EXPECT_EQ(lib.recordCount, c.records);
    EXPECT_EQ(lib.coveredCount, c.want) << c.covered;
    EXPECT_DOUBLE_EQ(lib.epochJD, 2459800.5);
    EXPECT_DOUBLE_EQ(lib.UncertaintyEpoch(), 2459800.5 - 2451545.0);
  }
}

TEST(AsteroidLibraryFile, MissingAndShortFiles) {
  TempDir d;
  try {
    LoadAsteroidLibrary(d.str());
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), kErrFileNotFound);
  }
  WriteWholeFile(d.path / kAsteroidLibraryFile, std::string(6, '\0'));
  try {
    LoadAsteroidLibrary(d.str());
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), kErrInputPastEnd);
  }
  // A library without MIBODIF2.BIN: records but nothing covered.
  fs::remove(d.path / kAsteroidLibraryFile);
  WriteLibrary(d, 5, {2}, {}, 0);
  fs::remove(d.path / "BIN" / kUncertaintyFile);
  const AsteroidLibrary lib = LoadAsteroidLibrary(d.str() + "BIN");
  EXPECT_EQ(lib.coveredCount, 0);
  EXPECT_TRUE(lib.Present(2));
  EXPECT_FALSE(lib.Present(1));   // blank name: not in the library
  EXPECT_FALSE(lib.Present(6));   // beyond the records
  EXPECT_FALSE(lib.Present(0));
}

// ---------------------------------------------------------------- random

TEST(LibraryRandomGenerator, UniformAndRepeatable) {
  LibraryRandom a(12345), b(12345), c(54321);
  double sum = 0, sumSq = 0;
  bool differs = false;
  const int n = 200000;
  for (int k = 0; k < n; ++k) {
    const double u = a.Uniform();
    ASSERT_GT(u, 0.0);
    ASSERT_LT(u, 1.0);
    EXPECT_EQ(u, b.Uniform());
    differs = differs || u != c.Uniform();
    sum += u;
    sumSq += u * u;
  }
  EXPECT_TRUE(differs);
  EXPECT_NEAR(sum / n, 0.5, 0.003);
  EXPECT_NEAR(sumSq / n - (sum / n) * (sum / n), 1.0 / 12, 0.002);
}

// The first outputs for seed 12345, computed apart from the program (with
// exact integers) from the generator's rule: x(n+1) = (271828183 x(n) +
// 314159269 x(n-1)) mod 2147483647 from x(-1) = seed, x(0) = seed \ 7 + 12345,
// 20 values discarded, a 97-entry shuffle table filled, then each output picks
// entry floor(97 y / 2147483647) + 1 by the previous output y.
TEST(LibraryRandomGenerator, FirstOutputsOfAFixedSeed) {
  LibraryRandom r(12345);
  const double expected[] = {0.8624038420908171, 0.838731338194912,  0.3680492757670811,
                             0.5778817835160912, 0.5641591933389004, 0.4322261863538186};
  for (double e : expected) EXPECT_DOUBLE_EQ(r.Uniform(), e);
}

TEST(LibraryRandomGenerator, GaussianKeepsEachCallsSigma) {
  // The clones alternate sigma S and S/8; the deviate kept from a pair must
  // take the sigma of the call that returns it.
  LibraryRandom r(777);
  const int n = 100000;
  double big = 0, small = 0, mean = 0;
  for (int k = 0; k < n; ++k) {
    const double g1 = r.Gauss(1.0), g2 = r.Gauss(0.125);
    big += g1 * g1;
    small += g2 * g2;
    mean += g1;
  }
  EXPECT_NEAR(std::sqrt(big / n), 1.0, 0.01);
  EXPECT_NEAR(std::sqrt(small / n), 0.125, 0.00125);
  EXPECT_NEAR(mean / n, 0.0, 0.01);
}

// ---------------------------------------------------------------- entries

TEST(AsteroidEntries, ParsedAsThePromptSays) {
  using K = AsteroidEntry::Kind;
  struct Case {
    const char* line;
    K kind;
    std::string text;
    int first, last, clones, mode;
    bool filter;
  };
  const Case cases[] = {
      {"", K::End, "", 0, 0, 0, 0, false},
      {" 0 ", K::End, "0", 0, 0, 0, 0, false},
      {"433", K::Number, "433", 433, 433, 0, 0, false},
      {" ceres ", K::Name, "CERES", 0, 0, 0, 0, false},
      {"10-20", K::Range, "10-20", 10, 20, 0, 0, false},
      {"20 - 10/f", K::Range, "20 - 10", 10, 20, 0, 0, true},
      {"neos.lst", K::ListFile, "NEOS.LST", 0, 0, 0, 0, false},
      {"433/C 10", K::Number, "433", 433, 433, 10, 0, false},
      {"eros /k 2", K::Name, "EROS", 0, 0, 3, -1, false},   // at least 3
      {"1-5/L 4/F", K::Range, "1-5", 1, 5, 4, 1, true},
      {"1999 AB-1", K::Name, "1999 AB-1", 0, 0, 0, 0, false},  // not two numbers
  };
  for (const Case& c : cases) {
    const AsteroidEntry e = ParseAsteroidEntry(c.line);
    EXPECT_EQ(e.kind, c.kind) << c.line;
    EXPECT_EQ(e.text, c.text) << c.line;
    EXPECT_EQ(e.first, c.first) << c.line;
    EXPECT_EQ(e.last, c.last) << c.line;
    EXPECT_EQ(e.clones, c.clones) << c.line;
    EXPECT_EQ(e.cloneMode, c.mode) << c.line;
    EXPECT_EQ(e.filter, c.filter) << c.line;
  }
  EXPECT_EQ(CloneFactor(1), -1);
  EXPECT_EQ(CloneFactor(2), 1);
  EXPECT_EQ(CloneFactor(-1), 2);
  EXPECT_EQ(CloneFactor(0), 1);
}

TEST(AsteroidFilterFile, ReadAndApplied) {
  TempDir d;
  const fs::path p = d.path / "FILTER.AST";
  AsteroidFilter f = DefaultAsteroidFilter();
  f.lower[0] = 2.2;  // a from 2.2 AU
  f.upper[3] = 8.0;  // H up to 8
  WriteWholeFile(p, AsteroidFilterText(f));
  const AsteroidFilter g = ReadAsteroidFilter(p.string());
  EXPECT_DOUBLE_EQ(g.lower[0], 2.2);
  EXPECT_DOUBLE_EQ(g.upper[3], 8.0);
  AsteroidSource s = Source(5, "Astraea", {0.19, 5.37, 358.8, 141.6, 2.5775, 208.6});
  s.H = 7.0;
  EXPECT_TRUE(PassesFilter(g, 5, MakeAsteroidRecord(s)));
  s.H = 9.0;
  EXPECT_FALSE(PassesFilter(g, 5, MakeAsteroidRecord(s)));
  s.H = 7.0;
  s.elements.a = 1.9;
  EXPECT_FALSE(PassesFilter(g, 5, MakeAsteroidRecord(s)));
  WriteWholeFile(p, "a 1 2\ne 0 1\n");
  EXPECT_THROW(ReadAsteroidFilter(p.string()), RunError);
  EXPECT_THROW(ReadAsteroidFilter((d.path / "none").string()), RunError);
}

// ---------------------------------------------------------------- clones

TEST(AsteroidClones, SpreadFollowsTheUncertainties) {
  TempDir d;
  WriteLibrary(d, 10, {3, 5, 9}, {3, 5}, 8, 1000);
  const AsteroidLibrary lib = LoadAsteroidLibrary(d.str() + "BIN");
  LibraryRandom r(99);
  // Not covered: just the nominal orbit, without a clone number.
  auto none = MakeClones(lib, 9, 10, 1, r);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].clone, 0);
  auto list = MakeClones(lib, 3, 2000, 1, r);
  ASSERT_EQ(list.size(), 2000u);
  EXPECT_EQ(list[0].clone, 1);
  EXPECT_FALSE(list[0].hasElements);
  const AsteroidElements nominal = DecodeElements(list[0].record);
  double sumE = 0, sumSqE = 0, sumSqM = 0;
  for (size_t k = 1; k < list.size(); ++k) {
    ASSERT_TRUE(list[k].hasElements);
    EXPECT_EQ(list[k].clone, static_cast<int>(k + 1));
    const double de = (list[k].elements.e - nominal.e) * kEccentricityScale;
    double dm = list[k].elements.meanAnomaly - nominal.meanAnomaly;
    dm = std::remainder(dm, 360.0) * kAngleScale;
    sumE += de;
    sumSqE += de * de;
    sumSqM += dm * dm;
  }
  // Each field moves by 2 m u (g0 + gk): sd = 2 x 1000 x S sqrt(1 + 1/64).
  const double want = 2 * 1000 * kCloneSpread * std::sqrt(1 + 1.0 / 64);
  const double n = list.size() - 1;
  EXPECT_NEAR(std::sqrt(sumSqE / n), want, want * 0.05);
  EXPECT_NEAR(std::sqrt(sumSqM / n), want, want * 0.05);
  EXPECT_NEAR(sumE / n, 0, want * 0.1);
  // Factor 2 doubles the spread.
  auto wide = MakeClones(lib, 5, 2000, 2, r);
  const AsteroidElements nom5 = DecodeElements(wide[0].record);
  double sq = 0;
  for (size_t k = 1; k < wide.size(); ++k) {
    const double dx = (wide[k].elements.a - nom5.a) * kAxisFractionScale;
    sq += dx * dx;
  }
  EXPECT_NEAR(std::sqrt(sq / n), 2 * want, 2 * want * 0.05);
}

// ---------------------------------------------------------------- AST.TMP

TEST(AstTmpFile, ReadBackByTheElementConverter) {
  TempDir d;
  WriteLibrary(d, 12, {1, 11}, {11}, 12);
  const AsteroidLibrary lib = LoadAsteroidLibrary(d.str() + "BIN");
  LibraryRandom r(5);
  std::vector<SelectedAsteroid> list = MakeClones(lib, 1, 0, 1, r);
  auto clones = MakeClones(lib, 11, 3, 1, r);
  list.insert(list.end(), clones.begin(), clones.end());
  const std::string text = AstTmpText(lib, list);
  std::istringstream lines(text);
  std::string first, param;
  std::getline(lines, first);
  EXPECT_EQ(first, "-2459800.500000");
  std::getline(lines, param);
  // mass "##.######### ", radius "#.######## ", H "###.# ", "0  ", name, " ".
  EXPECT_EQ(param, " 0.000934875 0.00006025   7.5 0  Rock1     ");
  const fs::path tmp = d.path / "AST.TMP";
  WriteWholeFile(tmp, text);
  SessionState s;
  const files::ConvertResult res =
      files::ConvertElementFile(s, false, tmp.string(), (d.path / "DAT.TMP").string());
  ASSERT_TRUE(res.ok) << res.message;
  EXPECT_EQ(res.count, 4);
  // The state file: the epoch, then per body the parameter line, the state and A1 A2 A3 s.
  files::StateTextReader in = files::StateTextReader::FromFile((d.path / "DAT.TMP").string());
  EXPECT_DOUBLE_EQ(static_cast<double>(in.ReadNumber()), 2459800.5);
  const AsteroidElements el = DecodeElements(lib.Record(1));
  files::OrbitalElements oe;
  oe.e = el.e, oe.i = el.i, oe.argPerihelion = el.argPerihelion, oe.node = el.node, oe.a = el.a;
  oe.meanAnomaly = el.meanAnomaly;
  oe.epoch = 2459800.5;
  files::KeplerContext kc;
  kc.AU = s.AU;
  const files::StateVector want = files::ElementsToState(oe, kc);
  for (int k = 0; k < 4; ++k) in.ReadNumber();
  EXPECT_EQ(in.ReadName().substr(0, 9), "Rock1    ");
  EXPECT_NEAR(static_cast<double>(in.ReadNumber()), static_cast<double>(want.x), 1e-6);
  EXPECT_NEAR(static_cast<double>(in.ReadNumber()), static_cast<double>(want.y), 1e-6);
  EXPECT_NEAR(static_cast<double>(in.ReadNumber()), static_cast<double>(want.z), 1e-6);
  for (int k = 0; k < 3; ++k) in.ReadNumber();
  EXPECT_EQ(in.ReadNumber(), 0);  // A1
  // Unknown uncertainties: 2^23 km per year and km.
  EXPECT_DOUBLE_EQ(static_cast<double>(in.ReadNumber()), 8388608.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(in.ReadNumber()), 8388608.0);
  EXPECT_EQ(in.ReadNumber(), 1);  // the asteroid number
  // FOUNDAST.LST: one line per asteroid.
  EXPECT_EQ(FoundListText(list), "     1 Rock1    \n    11 Rock11   \n");
}

// ---------------------------------------------------------------- built library

namespace {

// Heliocentric equatorial J2000 position (Gm) of library record n.
void LibraryPosition(const AsteroidLibrary& lib, int n, double p[3]) {
  const AsteroidElements el = DecodeElements(lib.Record(n));
  files::OrbitalElements oe;
  oe.e = el.e, oe.i = el.i, oe.argPerihelion = el.argPerihelion, oe.node = el.node, oe.a = el.a;
  oe.meanAnomaly = el.meanAnomaly;
  oe.epoch = lib.epochJD;
  files::KeplerContext kc;
  kc.AU = 149.597870691L;
  const files::StateVector s = files::ElementsToState(oe, kc);
  p[0] = static_cast<double>(s.x), p[1] = static_cast<double>(s.y), p[2] = static_cast<double>(s.z);
}

double DistanceKm(const double a[3], const double b[3]) {
  return 1e6 * std::sqrt(std::pow(a[0] - b[0], 2) + std::pow(a[1] - b[1], 2) + std::pow(a[2] - b[2], 2));
}

// Heliocentric positions (Gm) of a massless body started at jd from p (Gm)
// and v (Gm/day) among the data-set bodies of the Swiss Ephemeris, at the
// sample days -arc, -arc + 10, ..., +arc.
std::vector<double> TrackMassless(double jd, const double p[3], const double v[3], int arc) {
  std::vector<double> out;
  for (int sign : {-1, +1}) {
    BodySet b;
    SessionState s;
    DynamicalOptions o;
    engine::Engine e;
    b.Allocate(20);
    engine::BindEngine(e, b, s, o, 1);
    s.stepSize = s.previousStepSize = 1;
    s.direction = sign;
    travo::testing::LoadFullSet(e, jd, 1);
    const int j = 14;
    b.bodyCount = j;
    b.x[j] = b.x[0] + p[0], b.y[j] = b.y[0] + p[1], b.z[j] = b.z[0] + p[2];
    b.vx[j] = b.vx[0] + v[0] * sign, b.vy[j] = b.vy[0] + v[1] * sign, b.vz[j] = b.vz[0] + v[2] * sign;
    b.mass[j] = 0;
    engine::RescaleStepVelocities(e, j);
    for (int d = 1; d <= arc; ++d) {
      engine::IntegrateStep(e, 6);
      if (d % 10 != 0) continue;
      out.push_back(static_cast<double>(b.x[j] - b.x[0]));
      out.push_back(static_cast<double>(b.y[j] - b.y[0]));
      out.push_back(static_cast<double>(b.z[j] - b.z[0]));
    }
  }
  return out;
}

// The Swiss Ephemeris' asteroid velocities come from its compression and
// carry decades poorly; the velocity at jd is fitted instead to its positions
// over +-arc days (the position at jd is kept).
void FittedState(int swe, double jd, double p[3], double v[3]) {
  const int arc = 300;
  travo::testing::SweState(swe, jd, p, v);
  std::vector<double> ref;
  for (int sign : {-1, +1})
    for (int d = 10; d <= arc; d += 10) {
      double q[3], w[3];
      travo::testing::SweState(swe, jd + sign * d, q, w);
      ref.insert(ref.end(), q, q + 3);
    }
  for (int iteration = 0; iteration < 3; ++iteration) {
    const std::vector<double> base = TrackMassless(jd, p, v, arc);
    const double dv = 1e-6;  // Gm/day
    std::vector<double> cols[3];
    for (int k = 0; k < 3; ++k) {
      double w[3] = {v[0], v[1], v[2]};
      w[k] += dv;
      cols[k] = TrackMassless(jd, p, w, arc);
    }
    double n[3][3] = {}, r[3] = {};
    for (size_t m = 0; m < base.size(); ++m) {
      double g[3];
      for (int k = 0; k < 3; ++k) g[k] = (cols[k][m] - base[m]) / dv;
      const double res = ref[m] - base[m];
      for (int a = 0; a < 3; ++a) {
        r[a] += g[a] * res;
        for (int c = 0; c < 3; ++c) n[a][c] += g[a] * g[c];
      }
    }
    // 3 x 3 normal equations by Cramer's rule.
    auto det = [](double m[3][3]) {
      return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
             m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d0 = det(n);
    for (int k = 0; k < 3; ++k) {
      double m[3][3];
      for (int a = 0; a < 3; ++a)
        for (int c = 0; c < 3; ++c) m[a][c] = c == k ? r[a] : n[a][c];
      v[k] += det(m) / d0;
    }
  }
}

// astorb.dat line of an asteroid at 0h TT of a date (jd, "yyyymmdd") from the
// Swiss Ephemeris' state (fitted when `fit`); twoBodyErrorKm: the miss of the
// same elements carried to the library epoch by two-body motion.
std::string AstorbLineFromReference(int number, const char* name, int swe, double jd, const char* date,
                                    double& twoBodyErrorKm, bool fit = false) {
  double p[3], v[3];
  if (fit) FittedState(swe, jd, p, v);
  else travo::testing::SweState(swe, jd, p, v);
  files::StateVector s;
  s.x = p[0], s.y = p[1], s.z = p[2];
  s.vx = v[0] / 0.0864, s.vy = v[1] / 0.0864, s.vz = v[2] / 0.0864;
  files::KeplerContext kc;
  kc.AU = travo::testing::kAuGm;
  const files::OsculatingElements el = files::StateToElements(files::ElementPlane::kEclipticJ2000, 0, s, kc);
  char line[400];
  std::snprintf(line, sizeof line,
                "%6d %-18s %-15s %5.2f %5.2f %4s %5s %4s %4d %4d %4d %4d %4d %4d %5d %4d %8s "
                "%10.6f %10.6f %10.6f %9.6f %10.8f %13.8f %8s %7.2f %8.2f %8s",
                number, name, "E. Bowell", 5.33, 0.32, "", "", "", 0, 0, 0, 0, 0, 0, 70000, 6000,
                date, (double)el.meanAnomaly, (double)el.argPerihelion, (double)el.node,
                (double)el.i, (double)el.e, (double)el.a, "19991201", 0.05, 0.01, "20000101");
  // The same elements carried to 2022 by two-body motion, for comparison.
  files::OrbitalElements oe;
  oe.e = el.e, oe.i = el.i, oe.argPerihelion = el.argPerihelion, oe.node = el.node, oe.a = el.a;
  oe.meanAnomaly = fmodl(el.meanAnomaly + el.n * (2459800.5 - jd), 360);
  oe.epoch = 2459800.5;
  files::KeplerContext k2;
  k2.AU = 149.597870691L;
  const files::StateVector two = files::ElementsToState(oe, k2);
  double q[3], w[3];
  travo::testing::SweState(swe, 2459800.5, q, w);
  const double tp[3] = {(double)two.x, (double)two.y, (double)two.z};
  twoBodyErrorKm = DistanceKm(tp, q);
  return line;
}

}  // namespace

TEST(BuiltAsteroidLibrary, KstarsAndImportsAgainstTheSwissEphemeris) {
  TempDir d;
  double twoBodyErrorKm = 0, pallasTwoBody = 0, chironTwoBody = 0;
  // Juno at 2000 and Pallas at 2010: one run, which takes Pallas in on the way.
  WriteWholeFile(d.path / "astorb.dat",
             AstorbLineFromReference(3, "Juno", SE_JUNO, 2451544.5, "20000101", twoBodyErrorKm, true) + "\n" +
                 AstorbLineFromReference(2, "Pallas", SE_PALLAS, 2455197.5, "20100101", pallasTwoBody) + "\n" +
                 // Chiron at 2025: the run backward from the latest epoch.
                 AstorbLineFromReference(2060, "Chiron", SE_CHIRON, 2460676.5, "20250101", chironTwoBody, true) + "\n" +
                                        ReadWholeFile(fs::path(TRAVO_SOURCE_DIR) / "tests/fixtures/libraries/astorb.dat"));
  const std::string cmd = std::string(TRAVO_BUILD_DIR) + "/travo-mkdata --only asteroids --out " + d.str() +
                          " --mpcorb " + TRAVO_SOURCE_DIR + "/tests/fixtures/libraries/MPCORB.DAT" +
                          " --astorb " + (d.path / "astorb.dat").string() + " > " + d.str() + "log.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadWholeFile(d.path / "log.txt");
  const AsteroidLibrary lib = LoadAsteroidLibrary(d.str() + "BIN");
  EXPECT_DOUBLE_EQ(lib.epochJD, 2459800.5);  // kstars-data's common epoch
  EXPECT_GE(lib.recordCount, 617103);

  // Elements vs the Swiss Ephemeris' asteroid files. Those carried to 2022
  // also measure the builder's integration against the reference (measured:
  // Juno from 2000 as a massless body 614 km, Chiron from 2025 backward 50 km,
  // both from velocities fitted over +-300 days; Pallas from 2010 in its own
  // data-set slot, from the reference's own velocity, 1 900 km; two-body
  // motion misses by millions of km).
  struct Case {
    int number, swe;
    double toleranceKm;
    const char* source;
  };
  const Case cases[] = {
      {1, SE_CERES, 3000, "kstars-data, at the epoch"},
      {4, SE_VESTA, 3000, "kstars-data, at the epoch"},
      {2, SE_PALLAS, 4000, "astorb.dat at 2010, integrated 12.6 years"},
      {3, SE_JUNO, 2000, "astorb.dat at 2000 (fitted), integrated 22.6 years"},
      {2060, SE_CHIRON, 300, "astorb.dat at 2025 (fitted), integrated 2.4 years back"},
  };
  for (const Case& c : cases) {
    double p[3], q[3], v[3];
    LibraryPosition(lib, c.number, p);
    travo::testing::SweState(c.swe, lib.epochJD, q, v);
    EXPECT_LT(DistanceKm(p, q), c.toleranceKm) << c.number << " " << c.source;
  }
  // Two-body motion over the same 22.6 years misses by far more.
  EXPECT_GT(twoBodyErrorKm, 1000 * 2000.0) << twoBodyErrorKm;
  EXPECT_GT(pallasTwoBody, 50 * 4000.0) << pallasTwoBody;
  EXPECT_GT(chironTwoBody, 10 * 300.0) << chironTwoBody;

  // MPCORB.DAT: numbers (packed "z3858" = 613858) and names; unnumbered skipped.
  ASSERT_TRUE(lib.Present(613858));
  EXPECT_EQ(lib.Record(613858).name, "2007 TA41");
  EXPECT_EQ(lib.Record(433).name, "Eros     ");
  // astorb.dat replaced Eros after MPCORB.DAT, bringing its uncertainty.
  UncertaintyRecord u;
  ASSERT_TRUE(lib.Uncertainty(433, u));
  EXPECT_EQ(u.flag, 1);
  EXPECT_EQ(u.sigma[0], 0);  // e, i, omega, Omega: not in the source
  EXPECT_EQ(u.sigma[3], 0);
  EXPECT_GT(u.sigma[5], 0);  // along the orbit, from the CEU
  EXPECT_GT(u.sigma[4], 0);  // a, from the CEU's growth
  EXPECT_TRUE(lib.Uncertainty(3, u));
  EXPECT_FALSE(lib.Uncertainty(5, u));  // kstars-data gives none
  // CEU 0.02" at the epoch: sigma in km = 0.02" x the Earth distance (0.2 .. 3 AU for Eros).
  const double sigmaKm = UncertaintyValue(lib.Record(433).sigmaCode);
  EXPECT_GT(sigmaKm, 0.02 / 206265 * 0.2 * 1.496e8 * 0.93);
  EXPECT_LT(sigmaKm, 0.02 / 206265 * 3.0 * 1.496e8 * 1.07);
  // MPCORB's U = 3 of 613858: the growth bound 86.5" per decade along a 73 AU orbit.
  const double runoffKm = 86.5 / 206264.8 / 10 * 73.2176 * 1.495978707e8;
  EXPECT_NEAR(UncertaintyValue(lib.Record(613858).growthCode), runoffKm, 0.04 * runoffKm);
  EXPECT_EQ(lib.Record(613858).sigmaCode, kUnknownUncertaintyCode);
  EXPECT_FALSE(lib.Present(617102));
}

namespace {

// MPCORB.DAT lines of the fixture without its header, and one line changed.
std::string FixtureObjects() {
  std::istringstream fixture(ReadWholeFile(fs::path(TRAVO_SOURCE_DIR) / "tests/fixtures/libraries/MPCORB.DAT"));
  std::string line, objects;
  bool body = false;
  while (std::getline(fixture, line)) {
    if (body) objects += line + "\n";
    if (line.rfind("-----", 0) == 0) body = true;
  }
  return objects;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

int BuildLibrary(const TempDir& d, const std::string& args) {
  const std::string cmd = std::string(TRAVO_BUILD_DIR) + "/travo-mkdata --only asteroids --out " + d.str() + " " +
                          args + " > " + d.str() + "log.txt 2>&1";
  return std::system(cmd.c_str());
}

// The library record of an unnumbered body (its packed designation), 0 when none.
int RecordOfDesignation(const AsteroidLibrary& lib, const std::string& packed) {
  for (int n = lib.recordCount; n >= 1; --n) {
    if (!lib.Provisional(n)) return 0;  // the unnumbered records come last
    if (travo::Trim(lib.Record(n).name) == packed) return n;
  }
  return 0;
}

}  // namespace

TEST(BuiltAsteroidLibrary, MpcorbWithoutHeaderAndBadLines) {
  TempDir d;
  // The objects alone, as the MPC's extracts come.
  const std::string objects = FixtureObjects();
  WriteWholeFile(d.path / "objects.dat", objects);
  auto build = [&](const std::string& file) {
    const std::string cmd = std::string(TRAVO_BUILD_DIR) + "/travo-mkdata --only asteroids --out " + d.str() +
                            " --mpcorb " + file + " > " + d.str() + "log.txt 2>&1";
    return std::system(cmd.c_str());
  };
  ASSERT_EQ(build((d.path / "objects.dat").string()), 0) << ReadWholeFile(d.path / "log.txt");
  const AsteroidLibrary lib = LoadAsteroidLibrary(d.str() + "BIN");
  EXPECT_EQ(lib.Record(1036).name, "Ganymed  ");
  // U = 0: under 1" per decade along a 2.67 AU orbit, 193 km per year.
  const double runoffKm = 1.0 / 206264.8 / 10 * 2.6659416 * 1.495978707e8;
  EXPECT_NEAR(UncertaintyValue(lib.Record(1036).growthCode), runoffKm, 0.04 * runoffKm);
  // A damaged number: with --strict the build stops at it, naming the file
  // and the line; the old library stays.
  std::string bad = objects;
  bad.replace(bad.find("0.2227328"), 9, "0.22x7328");
  WriteWholeFile(d.path / "bad.dat", bad);
  const std::string badPath = (d.path / "bad.dat").string();
  const std::string strict = std::string(TRAVO_BUILD_DIR) + "/travo-mkdata --only asteroids --strict --out " +
                             d.str() + " --mpcorb " + badPath + " > " + d.str() + "log.txt 2>&1";
  EXPECT_NE(std::system(strict.c_str()), 0);
  EXPECT_NE(ReadWholeFile(d.path / "log.txt").find(badPath + ":1: bad eccentricity '0.22x7328'"), std::string::npos)
      << ReadWholeFile(d.path / "log.txt");
  EXPECT_EQ(LoadAsteroidLibrary(d.str() + "BIN").Record(1036).name, "Ganymed  ");
}

// The asteroids a data set integrates with their masses, by the names its
// parameter file gives them: a full set holds Ceres, Pallas, Vesta and Pluto,
// the set without minor planets none of them, a planets-only set Pluto. Library copies of them are left out in order, the others kept.
TEST(DataSetAsteroids, HeldCopiesAreLeftOutInOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> majors;  // slots 1.. of the data set
    std::vector<int> added;           // catalogue numbers read after them
    std::vector<int> kept;
    std::vector<std::string> held;
  };
  const std::vector<std::string> full = {"Mercury", "Venus", "Earth", "Mars", "Jupiter", "Saturn",
                                         "Uranus", "Neptune", "Pluto", "Moon", "Ceres", "Pallas",
                                         "Vesta"};
  const std::vector<std::string> noMinor = {"Mercury", "Venus",  "Earth",   "Mars", "Jupiter",
                                            "Saturn",  "Uranus", "Neptune", "Moon"};
  const std::vector<std::string> planets = {"Mercury", "Venus",  "EMB",     "Mars", "Jupiter",
                                            "Saturn",  "Uranus", "Neptune", "Pluto"};
  const Case cases[] = {
      {"full set", full, {1, 2, 3, 4, 5, 134340}, {3, 5}, {"Ceres", "Pallas", "Vesta", "Pluto"}},
      {"clones of Ceres", full, {1, 1, 1, 10}, {10}, {"Ceres"}},
      {"no minor planets", noMinor, {1, 134340, 4}, {1, 134340, 4}, {}},
      {"planets only", planets, {134340, 2}, {2}, {"Pluto"}},
      {"comets and unnumbered bodies", full, {0, 0}, {0, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    travo::BodySet b;
    b.Allocate(40);
    b.majorCount = static_cast<int>(c.majors.size());
    for (int i = 1; i <= b.majorCount; ++i) {
      b.name[i] = c.majors[i - 1];
      b.name[i].resize(9, ' ');
      b.bodyNumber[i] = -i;
    }
    const int first = b.majorCount + 1;
    for (size_t k = 0; k < c.added.size(); ++k) {
      b.bodyNumber[first + k] = c.added[k];
      b.x[first + k] = static_cast<travo::Real>(k);  // which entry it was
    }
    std::vector<std::string> held;
    std::vector<std::pair<int, int>> moves;
    const int kept = travo::catalog::DropHeldAsteroids(
        b, first, static_cast<int>(c.added.size()), held,
        [&](int to, int from) { moves.push_back({to, from}); });
    ASSERT_EQ(kept, static_cast<int>(c.kept.size()));
    for (int k = 0; k < kept; ++k) {
      EXPECT_EQ(b.bodyNumber[first + k], c.kept[k]) << k;
      const int entry = static_cast<int>(b.x[first + k]);
      EXPECT_EQ(c.added[entry], c.kept[k]);
    }
    EXPECT_EQ(held, c.held);
    for (const auto& [to, from] : moves) EXPECT_LT(to, from);
  }
}

// The unnumbered bodies of both sources are imported under their packed
// designations, after every numbered record; a numbered body keeps its number.
TEST(BuiltAsteroidLibrary, UnnumberedBodiesAreImported) {
  TempDir d;
  // astorb.dat: an unnumbered line carries its designation in the name column.
  std::string astorb = ReadWholeFile(fs::path(TRAVO_SOURCE_DIR) / "tests/fixtures/libraries/astorb.dat");
  const std::string ganymed = astorb.substr(astorb.find("  1036 Ganymed"));
  std::string unnumbered = ganymed.substr(0, ganymed.find('\n'));
  unnumbered.replace(0, 25, "       2022 OU15         ");
  WriteWholeFile(d.path / "astorb.dat", astorb + unnumbered + "\n");
  ASSERT_EQ(BuildLibrary(d, "--mpcorb " + std::string(TRAVO_SOURCE_DIR) +
                                "/tests/fixtures/libraries/MPCORB.DAT --astorb " + (d.path / "astorb.dat").string()),
            0)
      << ReadWholeFile(d.path / "log.txt");
  const AsteroidLibrary lib = LoadAsteroidLibrary(d.str() + "BIN");
  const int la = RecordOfDesignation(lib, "J27L00A");   // MPCORB's 1927 LA
  const int ou = RecordOfDesignation(lib, "K22O15U");   // astorb's 2022 OU15
  ASSERT_GT(la, 617103);
  ASSERT_GT(ou, 617103);
  EXPECT_NE(la, ou);
  EXPECT_NEAR(DecodeElements(lib.Record(la)).a, 3.3440715, 1e-6);
  EXPECT_NEAR(DecodeElements(lib.Record(ou)).e, DecodeElements(lib.Record(1036)).e, 1e-9);
  EXPECT_FALSE(lib.Provisional(1036));
  EXPECT_TRUE(lib.Present(613858));
  EXPECT_NE(ReadWholeFile(d.path / "log.txt").find("2 unnumbered"), std::string::npos)
      << ReadWholeFile(d.path / "log.txt");
}

// Bad lines are skipped, listed (file:line: reason) in BIN/ASTEREL2.LOG and
// counted; a number given twice by one file is reported and its first line
// kept; gzip files are read as they are distributed; a file that is no
// catalogue of its kind is refused with a word and nothing is written.
TEST(BuiltAsteroidLibrary, ImportsSayWhatTheyLeftOut) {
  TempDir d;
  std::string objects = FixtureObjects();
  objects = Replaced(objects, "0.2227328", "0.22x7328");  // Eros, line 1
  // Ganymed twice: the second copy with another eccentricity.
  const std::string ganymed = objects.substr(objects.find("01036"), objects.find('\n', objects.find("01036")) -
                                                                           objects.find("01036") + 1);
  objects += Replaced(ganymed, "0.5331021", "0.1111111");
  WriteWholeFile(d.path / "MPCORB.DAT", objects);
  ASSERT_EQ(std::system(("gzip -c " + (d.path / "MPCORB.DAT").string() + " > " + (d.path / "MPCORB.DAT.gz").string())
                            .c_str()),
            0);
  const std::string gz = (d.path / "MPCORB.DAT.gz").string();
  ASSERT_EQ(BuildLibrary(d, "--mpcorb " + gz), 0) << ReadWholeFile(d.path / "log.txt");
  const std::string out = ReadWholeFile(d.path / "log.txt");
  EXPECT_NE(out.find("skipped 2 bad or repeated line(s)"), std::string::npos) << out;
  const std::string log = ReadWholeFile(d.path / "BIN/ASTEREL2.LOG");
  EXPECT_NE(log.find(gz + ":1: bad eccentricity '0.22x7328'"), std::string::npos) << log;
  EXPECT_NE(log.find(gz + ":5: number 1036 again (first on line 2); this line left out"), std::string::npos) << log;
  const AsteroidLibrary lib = LoadAsteroidLibrary(d.str() + "BIN");
  EXPECT_NEAR(DecodeElements(lib.Record(1036)).e, 0.5331021, 1e-7);  // the first line's
  EXPECT_TRUE(lib.Present(433));  // from kstars-data, the bad MPCORB line left out
  EXPECT_GT(RecordOfDesignation(lib, "J27L00A"), 0);

  // Not a catalogue: refused, the library just built stays.
  const auto before = fs::last_write_time(d.path / "BIN/ASTEREL2.BIN");
  struct Case {
    const char* option;
    std::string file;
    const char* word;
  };
  const std::string json = "/usr/share/kstars/asteroids.dat";
  const Case cases[] = {
      {"--mpcorb", json, "not an MPCORB.DAT catalogue"},
      {"--astorb", (d.path / "MPCORB.DAT").string(), "not an astorb.dat catalogue"},
      {"--mpcorb", (d.path / "empty.dat").string(), "not an MPCORB.DAT catalogue (no orbit in it)"},
      {"--mpcorb", (d.path / "cut.gz").string(), "unexpected end of file"},
  };
  WriteWholeFile(d.path / "empty.dat", "");
  WriteWholeFile(d.path / "cut.gz", ReadWholeFile(d.path / "MPCORB.DAT.gz").substr(0, 120));
  for (const Case& c : cases) {
    EXPECT_NE(BuildLibrary(d, std::string(c.option) + " " + c.file), 0) << c.file;
    const std::string said = ReadWholeFile(d.path / "log.txt");
    EXPECT_NE(said.find(c.file + ": "), std::string::npos) << said;
    EXPECT_NE(said.find(c.word), std::string::npos) << said;
    EXPECT_EQ(fs::last_write_time(d.path / "BIN/ASTEREL2.BIN"), before) << c.file;
  }
}
