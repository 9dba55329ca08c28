// Precession and the epoch-frame rotations: against ERFA near J2000 and over
// the long-term span, the branch rules (the model, table, mean values) on a
// small synthetic table, and the properties of the rotations.
#include <gtest/gtest.h>

#include <erfa.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <unistd.h>

#include "core/errors.h"
#include "frame/epoch_frame.h"

using namespace travo;
using namespace travo::frame;
namespace fs = std::filesystem;

namespace {

constexpr double kArcsecPerRad = 206264.80624709636;
constexpr double kDaysPerMillennium = 365250;

const double kVectors[][3] = {
    {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.6, -0.48, 0.64}, {-0.3, 0.9, -0.3162277660168379}};

// Angle in arcseconds between (x, y, z) and m * v.
double AngleToMatrixImage(const double m[3][3], const double v[3], double x, double y, double z) {
  double w[3];
  for (int i = 0; i < 3; ++i) w[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  const double cx = y * w[2] - z * w[1], cy = z * w[0] - x * w[2], cz = x * w[1] - y * w[0];
  const double dot = x * w[0] + y * w[1] + z * w[2];
  return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot) * kArcsecPerRad;
}

// Worst angle over the test vectors between our rotation and m.
double WorstAngle(const EpochFrame& f, const double m[3][3], int stopAtEcliptic = 0) {
  double worst = 0;
  for (const auto& v : kVectors) {
    Real x = v[0], y = v[1], z = v[2];
    RotateToDate(f, 0, 0, &x, &y, &z, DatePlaneOf(stopAtEcliptic != 0));
    worst = std::max(worst, AngleToMatrixImage(m, v, double(x), double(y), double(z)));
  }
  return worst;
}

TEST(Precession, AgreesWithErfaNearJ2000) {
  // IAU 2006 precession (the bias-free part of eraBp06): J2000 mean equator to
  // the mean equator and equinox of date.
  PrecessionTable table;
  EpochFrame f;
  InitEpochFrame(f);
  double worst = 0;
  for (double year = 1400; year <= 2600; year += 50) {
    const double jd = (year - 2000) * 365.25;
    UpdateEpochRotation(jd, NutationModel::kMean, table, f);
    double rb[3][3], rp[3][3], rbp[3][3];
    eraBp06(2451545.0, jd, rb, rp, rbp);
    const double w = WorstAngle(f, rp);
    worst = std::max(worst, w);
    EXPECT_LT(w, 0.05) << year;
  }
  RecordProperty("worst_arcsec_1400_2600", std::to_string(worst));
}

TEST(Precession, IsErfasLongTermModelWithinTheMillennia) {
  // Within |t| < 11 millennia the frame is the long-term model of ERFA itself
  // (valid for +-200 000 years): only rounding between the two.
  PrecessionTable table;
  EpochFrame f;
  InitEpochFrame(f);
  for (double millennia : {-10.9, -8.0, -5.0, -3.0, -2.0, -1.0, -0.5, -1e-6, 1e-6, 0.3, 1.0, 2.0,
                           5.0, 8.0, 10.9}) {
    UpdateEpochRotation(millennia * kDaysPerMillennium, NutationModel::kMean, table, f);
    double rp[3][3];
    eraLtp(2000.0 + 1000.0 * millennia, rp);
    // eps0 of our frame is 0.000173" above the model's (84381.406"), at both
    // ends of the rotation: twice that at most.
    EXPECT_LT(WorstAngle(f, rp), 0.00035) << millennia;
  }
}

TEST(Precession, NearJ2000TheLongTermModelIsTheIau2006Theory) {
  // Over 1900-2100 the long-term model and the IAU 2006 precession agree to
  // under a milliarcsecond (the former polynomials of the frame were up to
  // 0.0045" from IAU 2006 and 0.0049" from the long-term model there).
  PrecessionTable table;
  EpochFrame f;
  InitEpochFrame(f);
  for (double year = 1900; year <= 2100; year += 12.5) {
    const double jd = (year - 2000) * 365.25;
    UpdateEpochRotation(jd, NutationModel::kMean, table, f);
    double rb[3][3], rp[3][3], rbp[3][3];
    eraBp06(2451545.0, jd, rb, rp, rbp);
    EXPECT_LT(WorstAngle(f, rp), 0.001) << year;
  }
}

TEST(Precession, NearJ2000MovesLittleFromTheFormerPolynomials) {
  // The frame took the classical polynomials in t (Julian millennia) within 11
  // millennia before it took the long-term model: over 1900-2100 the two
  // rotations part by under 0.005" (0.0049" at 1900), so a place computed
  // near J2000 moves by no more than that.
  auto horner = [](std::initializer_list<double> c, double t) {
    double v = 0;
    for (auto it = std::rbegin(c); it != std::rend(c); ++it) v = v * t + *it;
    return v;
  };
  PrecessionTable table;
  EpochFrame f;
  InitEpochFrame(f);
  double worst = 0;
  for (double year = 1900; year <= 2100; year += 2.5) {
    const double t = (year - 2000) / 1000;
    const double pA = horner({0, 50287.91959, 110.5414, 0.076, -0.235316, -0.0018055, 0.00017451,
                              1.3095e-5, 2.424e-7, -4.759e-8, -8.66e-10}, t) / kArcsecPerRad;
    const double bigPi = horner({3.052115282424, -0.04207794833, 7.436169e-5, 1.26e-7, -1.8103e-7,
                                 -3.54e-9, 1.9e-10, 7.521313e-12, -1.547021e-12, -2.69151e-15,
                                 6.6402e-16}, t);
    const double pi = horner({0, 0.00227850649, -1.62442e-5, -6.012e-7, 1.32115526e-9,
                              -5.4000441e-11, 2.4650839e-11, 2.50341e-13, -8.26287e-14, 7.3759e-17,
                              1.2147e-16}, t);
    const double eps = horner({84381.406173, -468.3396, -0.0175, 1.9989, -0.005138, -0.0024967,
                               -3.905e-5, 7.12e-7, 2.787e-7, 5.79e-9, 2.45e-10}, t) / kArcsecPerRad;
    // R1(-eps) R3(-(Pi + p)) R1(pi) R3(Pi) R1(eps0), applied right to left.
    double m[3][3];
    eraIr(m);
    eraRx(84381.406173 / kArcsecPerRad, m);
    eraRz(bigPi, m);
    eraRx(pi, m);
    eraRz(-(bigPi + pA), m);
    eraRx(-eps, m);
    UpdateEpochRotation((year - 2000) * 365.25, NutationModel::kMean, table, f);
    worst = std::max(worst, WorstAngle(f, m));
  }
  EXPECT_LT(worst, 0.005);
  EXPECT_GT(worst, 0.001);  // the model did change
  RecordProperty("worst_arcsec_1900_2100", std::to_string(worst));
}

TEST(Precession, TrueEquatorWithNutationAgreesWithErfa) {
  // Precession then the 1980 nutation matrix: R1(-(eps_A + deps)) R3(-dpsi) R1(eps_A).
  PrecessionTable table;
  EpochFrame f;
  InitEpochFrame(f);
  for (double year : {1900.0, 1987.27, 2000.0, 2024.5, 2150.0}) {
    const double jd = (year - 2000) * 365.25;
    UpdateEpochRotation(jd, NutationModel::kFullSeries, table, f);
    double rb[3][3], rp[3][3], rbp[3][3], rn[3][3], rnp[3][3], dpsi, deps;
    eraBp06(2451545.0, jd, rb, rp, rbp);
    eraNut80(2451545.0, jd, &dpsi, &deps);
    eraNumat(eraObl06(2451545.0, jd), dpsi, deps, rn);
    eraRxr(rn, rp, rnp);
    EXPECT_LT(WorstAngle(f, rnp), 0.05) << year;
    EXPECT_EQ(f.nutation, NutationModel::kFullSeries);
  }
}

TEST(Precession, J2000IsTheIdentity) {
  PrecessionTable table;
  EpochFrame f;
  InitEpochFrame(f);
  UpdateEpochRotation(0, NutationModel::kMean, table, f);
  const PrecessionAngles a = ComputePrecessionAngles(0, table);
  EXPECT_EQ(a.pA, 0);
  EXPECT_EQ(a.piA, 0);
  EXPECT_DOUBLE_EQ(double(a.bigPiA), 3.052115282424);
  EXPECT_DOUBLE_EQ(double(a.epsA * kArcsecPerRad), 84381.406173);
  const double eps0 = 84381.406173 / kArcsecPerRad;
  for (const auto& v : kVectors) {
    Real x = v[0], y = v[1], z = v[2];
    RotateToDate(f, 0, 0, &x, &y, &z, DatePlane::kEquator);
    EXPECT_NEAR(double(x), v[0], 1e-18);
    EXPECT_NEAR(double(y), v[1], 1e-18);
    EXPECT_NEAR(double(z), v[2], 1e-18);
    // Stopping at the ecliptic: the plain J2000 equator-to-ecliptic rotation R1(eps0).
    double ex = v[0], ey = v[1], ez = v[2];
    RotateToDate(f, 0, 0, &ex, &ey, &ez, DatePlane::kEcliptic);
    EXPECT_NEAR(ex, v[0], 1e-15);
    EXPECT_NEAR(ey, v[1] * std::cos(eps0) + v[2] * std::sin(eps0), 1e-15);
    EXPECT_NEAR(ez, v[2] * std::cos(eps0) - v[1] * std::sin(eps0), 1e-15);
  }
  // The Sun's pole is the J2000 vector.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(double(f.sunPole[i]), kSunPoleJ2000[i], 1e-15);
}

TEST(Precession, ToDateAndBackReturnsTheInput) {
  PrecessionTable table;
  for (int k = PrecessionTable::kFirstRecord; k <= PrecessionTable::kLastRecord; ++k)
    table.Set(k, 4000 + k, -200 + k % 7, 100 + k, 600000 + 11 * k);
  EpochFrame f;
  InitEpochFrame(f);
  for (double t : {-2000.0, -50.0, -3.7, 0.002, 1.0, 12.5, 999.9}) {
    for (int nutation : {0, 1, 2}) {
      UpdateEpochRotation(t * kDaysPerMillennium, NutationFromSwitches(nutation == 1,
                          nutation == 2), table, f);
      // A planet-sized position in Gm, kept in 80-bit.
      Real x[3] = {1234.567890123456789L, -0.001L, 778.5L};
      Real y[3] = {-987.654321098765432L, 0.002L, -12.25L};
      Real z[3] = {42.000000000000000123L, -0.0005L, 3.0L};
      const Real x0 = x[0], y0 = y[0], z0 = z[0];
      RotateToDate(f, 0, 2, x, y, z, DatePlane::kEquator);
      EXPECT_GT(fabsl(x[0] - x0) + fabsl(y[0] - y0), 1e-6L) << t;  // it did rotate
      RotateToJ2000(f, 2, x, y, z);
      // 80-bit round trip: far below what a double could hold (1e-13 Gm here).
      EXPECT_LT(double(fabsl(x[0] - x0)), 2e-15) << t;
      EXPECT_LT(double(fabsl(y[0] - y0)), 2e-15) << t;
      EXPECT_LT(double(fabsl(z[0] - z0)), 2e-15) << t;
      // The double variant agrees with the extended one to double precision.
      double dx = 1234.567890123456789, dy = -987.654321098765432, dz = 42.0;
      Real ex = dx, ey = dy, ez = dz;
      RotateToDate(f, 0, 0, &dx, &dy, &dz, DatePlane::kEquator);
      RotateToDate(f, 0, 0, &ex, &ey, &ez, DatePlane::kEquator);
      EXPECT_NEAR(dx, double(ex), 1e-12);
      EXPECT_NEAR(dy, double(ey), 1e-12);
      EXPECT_NEAR(dz, double(ez), 1e-12);
      RotateToJ2000(f, 0, &dx, &dy, &dz);
      EXPECT_NEAR(dx, 1234.567890123456789, 1e-11);
    }
  }
}

TEST(Precession, EclipticStopIsTheEquatorOfDateTurnedByEps) {
  PrecessionTable table;
  EpochFrame f;
  InitEpochFrame(f);
  UpdateEpochRotation(-123456.7, NutationModel::kFullSeries, table, f);
  for (const auto& v : kVectors) {
    Real ex = v[0], ey = v[1], ez = v[2], qx = v[0], qy = v[1], qz = v[2];
    RotateToDate(f, 0, 0, &ex, &ey, &ez, DatePlane::kEcliptic);
    RotateToDate(f, 0, 0, &qx, &qy, &qz, DatePlane::kEquator);
    // R1(eps) of the equatorial result.
    EXPECT_NEAR(double(ex), double(qx), 1e-17);
    EXPECT_NEAR(double(ey), double(qy * f.cosEps + qz * f.sinEps), 1e-17);
    EXPECT_NEAR(double(ez), double(qz * f.cosEps - qy * f.sinEps), 1e-17);
  }
}

TEST(Precession, SunPoleAndEquationOfTheEquinoxes) {
  PrecessionTable table;
  EpochFrame f;
  InitEpochFrame(f);
  const double jd = 8765.4;
  UpdateEpochRotation(jd, NutationModel::kMean, table, f);  // mean places
  double pole[3] = {kSunPoleJ2000[0], kSunPoleJ2000[1], kSunPoleJ2000[2]};
  RotateToDate(f, 0, 0, &pole[0], &pole[1], &pole[2], DatePlane::kEquator);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(double(f.sunPole[i]), pole[i], 1e-15);
  // The equation of the equinoxes is there even without nutation: the single term.
  const double T = jd / 36525;
  const double om = (125.0445222 - 1934.1362608 * T + 0.00207833 * T * T) * M_PI / 180;
  const double expected = -17.2 / kArcsecPerRad * std::sin(om) * double(f.cosEps);
  EXPECT_NE(f.eqEquinoxes, 0);
  EXPECT_NEAR(double(f.eqEquinoxes), expected, 1e-13);
  // The full series leaves it at the single term too.
  UpdateEpochRotation(jd, NutationModel::kFullSeries, table, f);
  EXPECT_NEAR(double(f.eqEquinoxes), -17.2 / kArcsecPerRad * std::sin(om) * double(f.cosEps), 1e-13);
  // And the single-term frame uses it as its nutation in longitude.
  UpdateEpochRotation(jd, NutationModel::kSingleTerm, table, f);
  EXPECT_EQ(f.nutation, NutationModel::kSingleTerm);
}

// A synthetic table whose values tell the record they came from.
PrecessionTable Fixture() {
  PrecessionTable t;
  for (int k = PrecessionTable::kFirstRecord; k <= PrecessionTable::kLastRecord; ++k)
    t.Set(k, 1000 + k, 10 * k, 2000 + k, 500000 + 3 * k);
  return t;
}

struct Expected {
  double pA, bigPiA, piA, epsA;  // arcseconds
};
Expected FromRecords(const PrecessionTable& table, double t, int k, double w) {
  auto v = [&](const std::array<int32_t, PrecessionTable::kSize>& a, int kk) {
    return double(a[PrecessionTable::Index(kk)]);
  };
  auto interp = [&](const std::array<int32_t, PrecessionTable::kSize>& a) {
    return w * v(a, k) + (1 - w) * v(a, k + 1);
  };
  return {3600 * (2.60645 + 14.01311 * t) + interp(table.precessionResidual),
          interp(table.bigPiA), interp(table.piA), 83938.46 + interp(table.obliquityResidual)};
}

TEST(PrecessionBranches, TableInterpolationAndLimits) {
  const PrecessionTable table = Fixture();
  struct Case {
    double t;
    int k;
    double w;
  } cases[] = {
      {11.0, 11, 1.0},        // |t| exactly 11: the table
      {-11.0, -11, 1.0},
      {-11.3, -12, 0.3},      // 0.3 of record -12, 0.7 of record -11
      {11.25, 11, 0.75},
      {500.5, 500, 0.5},
      {1001.0, 1001, 1.0},    // |t| exactly 1001: the table with w = 1
      {-1001.0, -1001, 1.0},
      {-1000.9, -1001, 0.9},
  };
  for (const auto& c : cases) {
    const PrecessionAngles a = ComputePrecessionAngles(c.t, table);
    const Expected e = FromRecords(table, c.t, c.k, c.w);
    EXPECT_NEAR(double(a.pA * kArcsecPerRad), e.pA, 1e-6) << c.t;
    EXPECT_NEAR(double(a.bigPiA * kArcsecPerRad), e.bigPiA, 1e-6) << c.t;
    EXPECT_NEAR(double(a.piA * kArcsecPerRad), e.piA, 1e-6) << c.t;
    EXPECT_NEAR(double(a.epsA * kArcsecPerRad), e.epsA, 1e-6) << c.t;
  }
  // t = -11.3 spelled out: pi_A = 0.3 (2000 - 12) + 0.7 (2000 - 11).
  EXPECT_NEAR(double(ComputePrecessionAngles(-11.3L, table).piA * kArcsecPerRad),
              0.3 * 1988 + 0.7 * 1989, 1e-9);

  // Just inside 11: the model, whatever the table holds.
  const PrecessionAngles inside = ComputePrecessionAngles(10.999L, table);
  const PrecessionAngles insideEmpty = ComputePrecessionAngles(10.999L, PrecessionTable{});
  EXPECT_EQ(inside.pA, insideEmpty.pA);
  EXPECT_EQ(inside.epsA, insideEmpty.epsA);
  // Just above 1001: the mean values.
  for (double t : {1001.0001, -1001.0001, 5000.0, -1e6}) {
    const PrecessionAngles a = ComputePrecessionAngles(t, table);
    EXPECT_NEAR(double(a.pA * 180 / M_PI), 2.60645 + 14.01311 * t, 1e-9 * std::fabs(t)) << t;
    EXPECT_NEAR(double(a.bigPiA * 180 / M_PI), -4, 1e-12) << t;
    EXPECT_NEAR(double(a.piA * 180 / M_PI), 0.12, 1e-12) << t;
    EXPECT_NEAR(double(a.epsA * 180 / M_PI), 23.31624, 1e-12) << t;
  }
}

fs::path TempFile(const std::string& name) {
  return fs::temp_directory_path() / ("travo_frame_" + name + "_" + std::to_string(::getpid()));
}

TEST(PrecessionFile, ReadsLittleEndianRecordsAndRejectsShortFiles) {
  const fs::path path = TempFile("PRECDAT.BIN");
  std::string bytes;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  for (int k = PrecessionTable::kFirstRecord; k <= PrecessionTable::kLastRecord; ++k) {
    put(static_cast<uint16_t>(static_cast<int16_t>(-k)), 2);
    put(static_cast<uint16_t>(static_cast<int16_t>(k * 30)), 2);
    put(static_cast<uint16_t>(static_cast<int16_t>(-32768 + (k & 1))), 2);
    put(static_cast<uint32_t>(-1296000 * 2 + k), 4);
  }
  ASSERT_EQ(bytes.size(), 20040u);
  std::ofstream(path, std::ios::binary) << bytes;
  const PrecessionTable t = LoadPrecessionTable(path.string());
  for (int k : {-1002, -11, 0, 1, 1001}) {
    const int i = PrecessionTable::Index(k);
    EXPECT_EQ(t.obliquityResidual[i], -k);
    EXPECT_EQ(t.precessionResidual[i], k * 30);
    EXPECT_EQ(t.piA[i], -32768 + (k & 1));
    EXPECT_EQ(t.bigPiA[i], -1296000 * 2 + k);
  }
  // Outside the records the arrays stay 0.
  for (int k : {-1023, -1003, 1002, 1022}) {
    const int i = PrecessionTable::Index(k);
    EXPECT_EQ(t.obliquityResidual[i] | t.precessionResidual[i] | t.piA[i] | t.bigPiA[i], 0) << k;
  }

  std::ofstream(path, std::ios::binary) << bytes.substr(0, 20039);
  try {
    LoadPrecessionTable(path.string());
    FAIL() << "a short file was accepted";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), kErrInputPastEnd);
  }
  fs::remove(path);
  try {
    LoadPrecessionTable(path.string());
    FAIL() << "a missing file was accepted";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), kErrFileNotFound);
  }
}

// The delivered table (built by travo-mkdata into the build directory's BIN/).
TEST(PrecessionFile, DeliveredTableJoinsTheLongTermModel) {
  const std::string path = std::string(TRAVO_BUILD_DIR) + "/BIN/PRECDAT.BIN";
  if (!fs::exists(path)) GTEST_SKIP() << path << " not built";
  const PrecessionTable table = LoadPrecessionTable(path);
  EpochFrame f;
  InitEpochFrame(f);
  // Across the hand-over from the model at |t| = 11 the rotation hardly jumps.
  for (double t : {11.0, -11.0}) {
    const double eps = 1e-9 * (t > 0 ? 1 : -1);
    EpochFrame a = f, b = f;
    UpdateEpochRotation((t - eps) * kDaysPerMillennium, NutationModel::kMean, table, a);
    UpdateEpochRotation(t * kDaysPerMillennium, NutationModel::kMean, table, b);
    double worst = 0;
    for (const auto& v : kVectors) {
      Real x1 = v[0], y1 = v[1], z1 = v[2], x2 = v[0], y2 = v[1], z2 = v[2];
      RotateToDate(a, 0, 0, &x1, &y1, &z1, DatePlane::kEquator);
      RotateToDate(b, 0, 0, &x2, &y2, &z2, DatePlane::kEquator);
      worst = std::max(worst, double(sqrtl((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2) +
                                           (z1 - z2) * (z1 - z2))) * kArcsecPerRad);
    }
    EXPECT_LT(worst, 1.5) << t;  // the table's 1" rounding
  }
  // Against the long-term model where it is valid. Linear interpolation between
  // millennia of the quadratic growth of p_A leaves up to about half a minute.
  for (double t : {-150.0, -60.5, -21.5, 21.5, 60.5, 150.0}) {
    UpdateEpochRotation(t * kDaysPerMillennium, NutationModel::kMean, table, f);
    double rp[3][3];
    eraLtp(2000.0 + 1000.0 * t, rp);
    const double w = WorstAngle(f, rp);
    EXPECT_LT(w, 60.0) << t;
    RecordProperty("delivered_vs_ltp_arcsec_at_" + std::to_string(int(t)), std::to_string(w));
  }
}

TEST(RotateStars, OnlyTheListedStarsTurn) {
  PrecessionTable table;
  EpochFrame f;
  InitEpochFrame(f);
  UpdateEpochRotation(36525 * 3, NutationModel::kMean, table, f);
  std::vector<double> x(6, 0.6), y(6, -0.48), z(6, 0.64);
  const std::vector<int32_t> selected = {4, 1};
  RotateStarsToDate(f, x, y, z, selected, DatePlane::kEquator);
  double rx = 0.6, ry = -0.48, rz = 0.64;
  RotateToDate(f, 0, 0, &rx, &ry, &rz, DatePlane::kEquator);
  for (int i = 0; i < 6; ++i) {
    const bool listed = i == 1 || i == 4;
    EXPECT_DOUBLE_EQ(x[i], listed ? rx : 0.6) << i;
    EXPECT_DOUBLE_EQ(y[i], listed ? ry : -0.48) << i;
    EXPECT_DOUBLE_EQ(z[i], listed ? rz : 0.64) << i;
  }
}

}  // namespace
