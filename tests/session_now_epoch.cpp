// "Now" at a date prompt: the system clock keeps UT, and the epoch it gives
// is TT (Delta-T added), whatever the session's Delta-T mode.
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <string>

#include "session/dialogs.h"
#include "timescale/calendar.h"
#include "timescale/delta_t.h"

using travo::timescale::DeltaTMode;

using namespace travo;
using namespace travo::session;

namespace {

double SweDeltaTSeconds(double jdUT) {
  swe_set_ephe_path(const_cast<char*>("/usr/share/libswe/ephe"));
  char err[AS_MAXCH] = "";
  return swe_deltat_ex(jdUT, SEFLG_SWIEPH, err) * 86400;
}

class NowEpoch : public ::testing::Test {
 protected:
  void SetUp() override {
    timescale::LoadDeltaTTable(std::string(TRAVO_BUILD_DIR) + "/ASC/DELTAT.DAT");
  }
  void TearDown() override { timescale::ClearDeltaTTable(); }
};

TEST_F(NowEpoch, TheClocksUtBecomesTt) {
  // The clock's date and UT time of day as the dialog builds them:
  // 2024/04/08 (local), 18:17:16 UT.
  platform::LocalTime local{};
  local.year = 2024;
  local.month = 4;
  local.day = 8;
  local.hour = 20;
  local.minute = 17;
  local.second = 16.4;
  const DateEntry now = ParseDateEntry("", NowEntryText(local), NowTimeOffset(local, 2.0));
  ASSERT_TRUE(now.now);
  const double ut = EntryJD2000(now);
  EXPECT_NEAR((ut - std::floor(ut + 0.5) + 0.5) * 86400, 18 * 3600 + 17 * 60 + 16, 1e-3);
  const double oracle = SweDeltaTSeconds(ut + 2451545.0);
  EXPECT_NEAR(oracle, 69.1, 0.2);

  struct Case {
    int mode;
    double a;
    double expectedSeconds;  // TT - UT added
  } cases[] = {
      {0, 0, oracle},      // Delta-T off: the automatic model converts the clock
      {1, 0, oracle},      // Auto
      {2, 50.0, 50.0},     // Fixed: the user's value
  };
  for (const Case& c : cases) {
    timescale::DeltaTSettings s;
    s.mode = static_cast<timescale::DeltaTMode>(c.mode);
    s.a = c.a;
    EXPECT_NEAR((EntryEpochTT(now, s) - ut) * 86400, c.expectedSeconds, 0.1) << c.mode;
  }
}

TEST_F(NowEpoch, TypedDatesAreLeftToTheCaller) {
  const DateEntry typed = ParseDateEntry("2024.0408", "2000.0101", 0.25);
  ASSERT_FALSE(typed.now);
  timescale::DeltaTSettings off;
  EXPECT_EQ(EntryEpochTT(typed, off), EntryJD2000(typed));
  timescale::DeltaTSettings fixed;
  fixed.mode = DeltaTMode::kFixed;
  fixed.a = 50;
  EXPECT_EQ(EntryEpochTT(typed, fixed), EntryJD2000(typed));
  const DateEntry jd = ParseDateEntry("J2460409.5", "2000.0101", 0.25);
  EXPECT_EQ(EntryEpochTT(jd, off), 2460409.5 - 2451545.0);
}

}  // namespace
