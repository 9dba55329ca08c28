// The automatic Delta-T with the table of observed values the data builder
// writes (ASC/DELTAT.DAT): against the Swiss Ephemeris and IERS/USNO values,
// its joins to the built-in model, the loader's faults.
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/errors.h"
#include "timescale/delta_t.h"

using travo::timescale::DeltaTMode;

using namespace travo::timescale;
namespace fs = std::filesystem;

namespace {

const std::string kTable = std::string(TRAVO_BUILD_DIR) + "/ASC/DELTAT.DAT";

double EpochOfYear(double y) { return (y - 2000) * 365.25; }

double AutoSecondsAtEpoch(double epoch) {
  DeltaTSettings s;
  s.mode = DeltaTMode::kAuto;
  return DeltaT(epoch, s) * 86400;
}

// TT - UT1 from the Swiss Ephemeris, with DE431's tidal acceleration.
double SweSeconds(double year) {
  static bool opened = false;
  if (!opened) {
    swe_set_ephe_path(const_cast<char*>("/usr/share/libswe/ephe"));
    opened = true;
  }
  char err[AS_MAXCH] = "";
  return swe_deltat_ex(2451545.0 + EpochOfYear(year), SEFLG_SWIEPH, err) * 86400;
}

class ObservedDeltaT : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kTable)) << kTable << " missing: build the data target";
    LoadDeltaTTable(kTable);
  }
  void TearDown() override { ClearDeltaTTable(); }
};

TEST_F(ObservedDeltaT, FollowsTheSwissEphemerisWhereTheTableIsPure) {
  const DeltaTTableSpan span = LoadedDeltaTTableSpan();
  EXPECT_LE(span.first, kDeltaTReconstructionStart);
  EXPECT_GE(span.last - kDeltaTJoinAfter, 2025.999);
  // Every ~11 days from -720 to the end of 2025, off the nodes too.
  double worstAncient = 0, worstOld = 0, worstModern = 0;
  for (double y = -720; y <= 2026; y += 0.0301) {
    const double d = std::fabs(AutoSecondsAtEpoch(EpochOfYear(y)) - SweSeconds(y));
    double& worst = y < 1600 ? worstAncient : y < 1973 ? worstOld : worstModern;
    worst = std::max(worst, d);
  }
  EXPECT_LT(worstAncient, 1.0);
  EXPECT_LT(worstOld, 1.0);
  EXPECT_LT(worstModern, 0.1);
  // The interpolation between quarter-year nodes is far better than that
  // (before 1600 Delta-T runs at up to 19 s a year and bends by 0.1 s within
  // a quarter year where the reconstruction's spline is stiffest).
  EXPECT_LT(worstAncient, 0.15);
  EXPECT_LT(worstOld, 0.01);
  EXPECT_LT(worstModern, 0.005);
  RecordProperty("worst_seconds_before_1600", std::to_string(worstAncient));
}

TEST_F(ObservedDeltaT, ReconstructionAtTellingYears) {
  // The years the polynomials got wrong (1504: 194 s, 1000: 1574 s, -584:
  // 18 467 s), against the library's reconstruction, within a second.
  struct Case {
    double year, seconds;  // the reconstruction (Stephenson, Morrison & Hohenkerk 2016)
  } cases[] = {{-720, 0}, {-719.5, 0}, {-583.6, 18099.7}, {-500, 0}, {0, 0}, {500, 0}, {1000, 1463.4},
               {1504.17, 282.6}, {1550, 0}, {1589.9, 0}, {1620, 0}, {1700, 0}};
  for (const Case& c : cases) {
    const double auto_ = AutoSecondsAtEpoch(EpochOfYear(c.year));
    EXPECT_NEAR(auto_, SweSeconds(c.year), 1.0) << c.year;
    if (c.seconds != 0) EXPECT_NEAR(auto_, c.seconds, 1.0) << c.year;
  }
}

TEST_F(ObservedDeltaT, LongTermParabolaBeforeTheReconstruction) {
  // Before -720 the library gives the reconstruction's long-term parabola,
  // -320 + 32.5 u^2, carried to the data sets' tidal acceleration and moved to
  // meet the reconstruction at -720. Beyond the few years where our rate joins
  // the table's, Auto follows it within a second back to -5000; inside the
  // join within a few seconds.
  double worstFar = 0, worstJoin = 0;
  for (double y = -5000; y < kDeltaTReconstructionStart; y += 0.77) {
    const double d = std::fabs(DeltaTAutoSeconds(y) - SweSeconds(y));
    double& worst = y < kDeltaTReconstructionStart - kDeltaTParabolaJoin ? worstFar : worstJoin;
    worst = std::max(worst, d);
  }
  EXPECT_LT(worstFar, 1.0);
  EXPECT_LT(worstJoin, 5.0);
  // The shape is the parabola's: its second difference is 2 * 32.5 s per
  // century squared (less 0.09 s for the tidal term), whatever the offset.
  const double y = -3000, h = 100;
  const double second = DeltaTAutoSeconds(y + h) - 2 * DeltaTAutoSeconds(y) + DeltaTAutoSeconds(y - h);
  EXPECT_NEAR(second, 65 - 2 * 0.91072 * 0.05, 1e-6);
}

TEST_F(ObservedDeltaT, PolynomialsWhenTheUserChoosesThem) {
  SetDeltaTAutoModel(DeltaTAutoModel::kPolynomials);
  for (double y : {-3000.0, -584.0, 0.0, 1000.0, 1504.0, 1700.0, 1990.0, 2024.0, 2100.0})
    EXPECT_EQ(DeltaTAutoSeconds(y), DeltaTModelSeconds(y)) << y;
  EXPECT_NEAR(AutoSecondsAtEpoch(EpochOfYear(1000)), 1574.2, 0.01);
  SetDeltaTAutoModel(DeltaTAutoModel::kReconstruction);
  EXPECT_NEAR(AutoSecondsAtEpoch(EpochOfYear(1000)), 1463.4, 1.0);
}

TEST_F(ObservedDeltaT, MatchesPublishedValues) {
  // USNO's TT - UT1 (from IERS UT1 - UTC) on the first of the month, 0h UT.
  struct Case {
    int year, month;
    double seconds;
  } cases[] = {
      {1973, 2, 43.4724}, {1980, 1, 50.5387}, {1990, 1, 56.8553}, {2000, 1, 63.8285},
      {2010, 1, 66.0699}, {2017, 1, 68.5927}, {2020, 1, 69.3612},
  };
  for (const Case& c : cases) {
    const double jdUT = swe_julday(c.year, c.month, 1, 0, SE_GREG_CAL);
    const double epoch = jdUT - 2451545.0 + c.seconds / 86400;  // TT
    EXPECT_NEAR(AutoSecondsAtEpoch(epoch), c.seconds, 0.1) << c.year << "/" << c.month;
  }
  // The complaint: 74.0 s for 2024 from the polynomial, about 69.2 s observed.
  EXPECT_NEAR(AutoSecondsAtEpoch(EpochOfYear(2024)), 69.2, 0.15);
  EXPECT_NEAR(DeltaTModelSeconds(2024), 74.0, 0.2);
}

TEST_F(ObservedDeltaT, UnchangedAfterTheTable) {
  const DeltaTTableSpan span = LoadedDeltaTTableSpan();
  for (double y : {span.last, span.last + 0.5, 2100.0, 2149.6, 3000.0}) {
    EXPECT_EQ(DeltaTAutoSeconds(y), DeltaTModelSeconds(y)) << y;
    EXPECT_NEAR(AutoSecondsAtEpoch(EpochOfYear(y)), DeltaTModelSeconds(y), 1e-9) << y;
  }
  // Forgetting the table gives the built-in model everywhere.
  ClearDeltaTTable();
  for (double y : {-3000.0, 1000.0, 2024.0}) EXPECT_EQ(DeltaTAutoSeconds(y), DeltaTModelSeconds(y));
}

TEST_F(ObservedDeltaT, NoJumpInValueOrRateAtTheJoins) {
  const DeltaTTableSpan span = LoadedDeltaTTableSpan();
  const double h = 1e-3;  // years
  for (double s : {span.first - kDeltaTParabolaJoin, span.first, span.last - kDeltaTJoinAfter,
                   span.last}) {
    const double before = DeltaTAutoSeconds(s - h), at = DeltaTAutoSeconds(s),
                 after = DeltaTAutoSeconds(s + h);
    EXPECT_LT(std::fabs(after - before), 0.05) << s;  // rates are below 20 s/yr
    const double rateBefore = (at - before) / h, rateAfter = (after - at) / h;
    EXPECT_NEAR(rateBefore, rateAfter, 0.01) << s;  // s/yr
  }
  // Nowhere from -1000 to the table's end does Delta-T step (the built-in
  // model's segments by rounded year meet with steps, 1599.5 among them).
  double worst = 0;
  for (double y = -1000; y < span.last; y += 0.01)
    worst = std::max(worst, std::fabs(DeltaTAutoSeconds(y + 0.01) - DeltaTAutoSeconds(y)));
  EXPECT_LT(worst, 0.25);  // 0.01 yr at most 25 s/yr
}

TEST_F(ObservedDeltaT, FixedAndCustomIgnoreTheTable) {
  DeltaTSettings fixed;
  fixed.mode = DeltaTMode::kFixed;
  fixed.a = 65.5;
  DeltaTSettings custom;
  custom.mode = DeltaTMode::kCustom;
  custom.a = 62.92;
  custom.b = 0.32217;
  custom.c = 0.005589;
  for (double y : {1700.0, 1990.0, 2024.0}) {
    const double e = EpochOfYear(y), t = e / 365.25;
    EXPECT_DOUBLE_EQ(DeltaT(e, fixed), 65.5 / 86400) << y;
    EXPECT_DOUBLE_EQ(DeltaT(e, custom), (62.92 + 0.32217 * t + 0.005589 * t * t) / 86400) << y;
  }
}

TEST(ObservedDeltaTFile, MissingOrMalformedKeepsThePreviousTable) {
  const fs::path dir = fs::temp_directory_path() / ("travo_dt_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream((dir / name).string(), std::ios::binary) << text;
    return (dir / name).string();
  };
  // A table of 100 years at 1-year steps, Delta-T = 100 s everywhere, CRLF lines.
  std::string flat = "# test\r\n";
  for (int y = 1900; y <= 2000; ++y) flat += std::to_string(y) + " 100\r\n";
  LoadDeltaTTable(write("flat.dat", flat));
  EXPECT_EQ(LoadedDeltaTTableSpan().first, 1900);
  EXPECT_EQ(LoadedDeltaTTableSpan().last, 2000);
  EXPECT_DOUBLE_EQ(DeltaTAutoSeconds(1950), 100);
  // Halfway through the first join, weights 1/2.
  EXPECT_DOUBLE_EQ(DeltaTAutoSeconds(1920), (100 + DeltaTModelSeconds(1920)) / 2);

  struct Case {
    const char* text;
    int error;
  } cases[] = {
      {"", travo::kErrInputPastEnd},                             // no nodes
      {"1900 1\n1901 x\n", travo::kErrInputPastEnd},             // not a number
      {"1900 1\n1901 2 3\n", travo::kErrInputPastEnd},           // a third word
      {"1900 1\n1901 2\n1903 3\n", travo::kErrInputPastEnd},     // uneven steps
      {"1901 1\n1900 2\n", travo::kErrInputPastEnd},             // decreasing
      {"1900 1\n1910 2\n", travo::kErrInputPastEnd},             // shorter than the joins
  };
  for (const Case& c : cases) {
    try {
      LoadDeltaTTable(write("bad.dat", c.text));
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const travo::RunError& e) {
      EXPECT_EQ(e.number(), c.error) << c.text;
    }
  }
  try {
    LoadDeltaTTable((dir / "none.dat").string());
    ADD_FAILURE() << "missing file accepted";
  } catch (const travo::RunError& e) {
    EXPECT_EQ(e.number(), travo::kErrFileNotFound);
  }
  EXPECT_DOUBLE_EQ(DeltaTAutoSeconds(1950), 100);  // the flat table is still in use
  ClearDeltaTTable();
  fs::remove_all(dir);
}

}  // namespace
