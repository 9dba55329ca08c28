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

using namespace travo::timescale;
namespace fs = std::filesystem;

namespace {

const std::string kTable = std::string(TRAVO_BUILD_DIR) + "/ASC/DELTAT.DAT";

double EpochOfYear(double y) { return (y - 2000) * 365.25; }

double AutoSecondsAtEpoch(double epoch) {
  DeltaTSettings s;
  s.mode = 1;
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
  EXPECT_LE(span.first + kDeltaTJoinBefore, 1600);
  EXPECT_GE(span.last - kDeltaTJoinAfter, 2025.999);
  // Every ~11 days from 1600 to the end of 2025, off the nodes too.
  double worstOld = 0, worstModern = 0;
  for (double y = 1600; y <= 2026; y += 0.0301) {
    const double d = std::fabs(AutoSecondsAtEpoch(EpochOfYear(y)) - SweSeconds(y));
    (y < 1973 ? worstOld : worstModern) = std::max(y < 1973 ? worstOld : worstModern, d);
  }
  EXPECT_LT(worstOld, 1.0);
  EXPECT_LT(worstModern, 0.1);
  // The interpolation between quarter-year nodes is far better than that.
  EXPECT_LT(worstOld, 0.01);
  EXPECT_LT(worstModern, 0.005);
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

TEST_F(ObservedDeltaT, UnchangedOutsideTheTable) {
  const DeltaTTableSpan span = LoadedDeltaTTableSpan();
  for (double y : {-3000.0, 0.0, 1000.0, span.first - 10, span.first, span.last, span.last + 0.5,
                   2100.0, 2149.6, 3000.0}) {
    EXPECT_EQ(DeltaTAutoSeconds(y), DeltaTModelSeconds(y)) << y;
    EXPECT_NEAR(AutoSecondsAtEpoch(EpochOfYear(y)), DeltaTModelSeconds(y), 1e-9) << y;
  }
  // Forgetting the table gives the built-in model everywhere.
  ClearDeltaTTable();
  EXPECT_EQ(DeltaTAutoSeconds(2024), DeltaTModelSeconds(2024));
}

TEST_F(ObservedDeltaT, NoJumpInValueOrRateAtTheJoins) {
  const DeltaTTableSpan span = LoadedDeltaTTableSpan();
  const double h = 1e-3;  // years
  for (double s : {span.first, span.first + kDeltaTJoinBefore, span.last - kDeltaTJoinAfter,
                   span.last}) {
    const double before = DeltaTAutoSeconds(s - h), at = DeltaTAutoSeconds(s),
                 after = DeltaTAutoSeconds(s + h);
    EXPECT_LT(std::fabs(after - before), 0.01) << s;  // rates are below 5 s/yr
    const double rateBefore = (at - before) / h, rateAfter = (after - at) / h;
    EXPECT_NEAR(rateBefore, rateAfter, 0.01) << s;  // s/yr
  }
  // Nowhere in the span does Delta-T step (the built-in model's segments by
  // rounded year meet with steps, 1599.5 among them, inside the pure table).
  double worst = 0;
  for (double y = span.first; y < span.last; y += 0.01)
    worst = std::max(worst, std::fabs(DeltaTAutoSeconds(y + 0.01) - DeltaTAutoSeconds(y)));
  EXPECT_LT(worst, 0.05);  // 0.01 yr at most 5 s/yr
}

TEST_F(ObservedDeltaT, FixedAndCustomIgnoreTheTable) {
  DeltaTSettings fixed;
  fixed.mode = 2;
  fixed.a = 65.5;
  DeltaTSettings custom;
  custom.mode = 3;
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
