// A Moon-Sun search over eight years through the real program: one ground
// path file per central solar eclipse, numbered in time order, each crossing
// the central line where the Swiss Ephemeris puts it at the greatest
// eclipse; then the path viewer draws all of them into a picture.
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "eclipse_paths.h"
#include "travo_run.h"

namespace {

using e2e::TravoRun;
constexpr double kDeg = 180 / 3.14159265358979323846;

using e2e::CentralEclipse;
using e2e::PathSample;
using e2e::ReadPath;

std::vector<CentralEclipse> CentralEclipses(int fromYear, int toYear) {
  return e2e::CentralEclipses(swe_julday(fromYear, 1, 1, 0, SE_GREG_CAL), swe_julday(toYear, 1, 1, 0, SE_GREG_CAL));
}

TEST(SearchEclipseYears, OnePathFilePerCentralEclipseAndTheirPicture) {
  TravoRun run = e2e::MakeRun("eclipse-years", true);
  // DE421 at 2017-01-01, 1-day output step; Y, E = Moon-Sun within 1 degree;
  // jump to 2025-01-01; Esc ends the listing, N answers the path question.
  e2e::Start(run, "{Enter}{Enter}12017.0101{Enter}1{Enter}YE1{Enter}2025.0101{Enter}{Wait 4000}"
                  "{Esc}N{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_GT(run.Find("Display Paths (Y or N) ?"), 0);

  const std::vector<CentralEclipse> eclipses = CentralEclipses(2017, 2025);
  ASSERT_EQ(eclipses.size(), 12u);
  for (size_t n = 0; n < eclipses.size(); ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "SunMo%03zu.OCC", n);
    SCOPED_TRACE(name);
    const std::vector<PathSample> path = ReadPath(run.cwd / name);
    ASSERT_GT(path.size(), 20u);
    // The samples bracketing the greatest eclipse, interpolated to it.
    bool spans = false;
    for (size_t k = 1; k < path.size(); ++k) {
      const PathSample& a = path[k - 1];
      const PathSample& b = path[k];
      if (a.ut > eclipses[n].greatest || b.ut < eclipses[n].greatest || std::fabs(b.lon - a.lon) > 180) continue;
      const double f = (eclipses[n].greatest - a.ut) / (b.ut - a.ut);
      EXPECT_NEAR(a.lat + f * (b.lat - a.lat), eclipses[n].lat, 0.15);
      EXPECT_NEAR(a.lon + f * (b.lon - a.lon), eclipses[n].lon, 0.15 / std::cos(eclipses[n].lat / kDeg));
      spans = true;
    }
    EXPECT_TRUE(spans);
  }
  char next[16];
  std::snprintf(next, sizeof next, "SunMo%03zu.OCC", eclipses.size());
  EXPECT_FALSE(e2e::fs::exists(run.cwd / next));

  // The path viewer on every *.OCC of the run's directory.
  const std::string viewer = e2e::fs::path(TRAVO_BIN).parent_path() / "travo-paths";
  const std::string command = "cd '" + run.cwd.string() + "' && '" + viewer + "' --png paths.png 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) output += buf;
  EXPECT_EQ(pclose(p), 0) << output;
  EXPECT_NE(output.find("12 path(s) from 12 file(s)"), std::string::npos) << output;
  EXPECT_GT(e2e::fs::file_size(run.cwd / "paths.png"), 10000u);
}

// The Moon-Sun search angle the search panel advises: 1.6 degrees finds every
// solar eclipse of 2000-2030 the Swiss Ephemeris lists (the partial ones seen
// from the polar regions lie up to 1.42 degrees apart seen from the Earth's
// centre); 1 degree (a limit of 1.103 degrees on the centres) misses 10.
TEST(SearchEclipseYears, TheAngleThatFindsEveryEclipse) {
  char path[] = "/usr/share/libswe/ephe";
  swe_set_ephe_path(path);
  std::vector<double> listed;  // JD of greatest eclipse
  char err[256];
  const double end = swe_julday(2031, 1, 1, 0, SE_GREG_CAL);
  for (double t = swe_julday(2000, 1, 1, 0, SE_GREG_CAL);;) {
    double tret[10];
    const int32 kind = swe_sol_eclipse_when_glob(t, SEFLG_SWIEPH, 0, tret, 0, err);
    if (kind <= 0 || tret[0] > end) break;
    listed.push_back(tret[0]);
    t = tret[0] + 20;
  }
  swe_close();
  ASSERT_EQ(listed.size(), 70u);
  struct Case {
    const char* angle;
    const char* limit;  // as the report title gives it
    size_t missed;
  } cases[] = {{"1.6", "1.703", 0}, {"1", "1.103", 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    TravoRun run = e2e::MakeRun(std::string("eclipse-angle-") + c.angle, true);
    e2e::Start(run, std::string("{Enter}{Enter}12000.0101{Enter}1{Enter}YE") + c.angle +
                        "{Enter}2031.0101{Enter}{Wait 12000}{Esc}N{Esc}{Esc}");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const std::vector<std::string> lines = e2e::Lines(e2e::ReadText(run.cwd / "ECLIPSES.DAT"));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find(std::string("(within  ") + c.limit), std::string::npos) << lines[0];
    std::vector<double> found;  // JD (TT) of the least separation
    for (size_t k = 2; k < lines.size(); ++k) {
      std::istringstream words(lines[k]);
      std::string first, second, date, time;
      double jd2000 = 0;
      if (words >> first >> second >> date >> time >> jd2000) found.push_back(jd2000 + 2451545.0);
    }
    size_t missed = 0;
    for (double jd : listed) {
      bool hit = false;
      for (double f : found) hit = hit || std::fabs(f - jd) < 0.1;
      if (!hit) ++missed;
    }
    EXPECT_EQ(missed, c.missed);
    EXPECT_EQ(found.size(), listed.size() - c.missed);  // no other line
  }
}

}  // namespace
