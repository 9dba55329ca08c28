// Enter at the date prompt starts the session now: the clock keeps UT, so the
// epoch shown in TT (Delta-T off) is the clock's time plus Delta-T.
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "e2e/travo_run.h"

namespace {

using e2e::Screen;
using e2e::TravoRun;

double WallClock() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

TEST(SessionNow, StartsAtTheClocksUtConvertedToTt) {
  TravoRun run = e2e::MakeRun("now", true);
  const double before = WallClock();
  e2e::Start(run, "{Enter}{Enter}1{Enter}{Enter}{Esc}{Esc}");
  const double after = WallClock();
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int n = run.Find("TT:  ");
  ASSERT_GT(n, 0);
  const std::string text = e2e::ReadText(run.ScreenPath(n, ".txt"));
  const size_t at = text.find("TT:  ");
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double s = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + at, "TT: %d/%d/%d: %d:%d:%lf", &y, &mo, &d, &h, &mi, &s), 6)
      << text.substr(at, 40);
  const double jdTT = swe_julday(y, mo, d, h + mi / 60.0 + s / 3600.0, SE_GREG_CAL);
  const double unixTT = (jdTT - 2440587.5) * 86400;
  swe_set_ephe_path(const_cast<char*>("/usr/share/libswe/ephe"));
  char err[AS_MAXCH] = "";
  const double deltaT = swe_deltat_ex(2440587.5 + before / 86400, SEFLG_SWIEPH, err) * 86400;
  // The dialog takes whole seconds of the clock. Past 2026 the automatic mode
  // leaves the observed table for the long-term model (seconds apart).
  const double tolerance = y <= 2026 ? 0.2 : 15;
  EXPECT_GE(unixTT - deltaT, std::floor(before) - tolerance) << text.substr(at, 40);
  EXPECT_LE(unixTT - deltaT, after + tolerance) << text.substr(at, 40);
}

}  // namespace
