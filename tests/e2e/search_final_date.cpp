// The final date of a search is a date in the screen's time scale (UT with
// Delta-T on): the run reports events up to that instant and none after it,
// although it integrates whole steps that reach past it.
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "travo_run.h"

namespace {

using e2e::TravoRun;

// The Jupiter-Saturn conjunction rows of MINDIST.DAT (date in the third word).
std::vector<std::string> ConjunctionRows(const TravoRun& run) {
  std::vector<std::string> rows;
  for (const std::string& l : e2e::Lines(e2e::ReadText(run.cwd / "MINDIST.DAT"))) {
    std::istringstream in(l);
    std::string a, b, date;
    if (in >> a >> b >> date && date.size() == 10 && date[4] == '/') rows.push_back(l);
  }
  return rows;
}

// DE421 from start with a 1-day step, Delta-T Auto (D, A), the Jupiter-Saturn
// angular search within 1 degree, to the final date.
void RunSearch(TravoRun& run, const std::string& start, const std::string& final) {
  e2e::Start(run, "{Enter}{Enter}1" + start + "{Enter}1{Enter}DAYA5/6{Enter}1{Enter}" + final +
                      "{Enter}{Wait 4000}{Enter}{Enter}{Esc}{Esc}");
}

// A date entry "YYYY,MM,DD.dddddddd" for a JD (UT).
std::string DateEntry(double jdUT) {
  int y = 0, m = 0, d = 0;
  double hours = 0;
  swe_revjul(jdUT, SE_GREG_CAL, &y, &m, &d, &hours);
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%.8f", y, m, d + hours / 24);
  return text;
}

TEST(SearchFinalDate, StopsAtTheFinalInstantInUt) {
  // The event time (TT) from a run that ends well after it.
  TravoRun whole = e2e::MakeRun("final-whole", true);
  RunSearch(whole, "2020.1101", "2021.0101");
  ASSERT_EQ(whole.status, 0) << whole.stderrText;
  const std::vector<std::string> rows = ConjunctionRows(whole);
  ASSERT_EQ(rows.size(), 1u);
  std::istringstream in(rows[0]);
  std::string a, b, date, time, jd2000;
  in >> a >> b >> date >> time >> jd2000;
  ASSERT_EQ(date, "2020/12/21");
  const double jdTT = std::atof(jd2000.c_str()) + 2451545.0;
  swe_set_ephe_path(const_cast<char*>("/usr/share/libswe/ephe"));
  char err[AS_MAXCH] = "";
  const double jdUT = jdTT - swe_deltat_ex(jdTT, SEFLG_SWIEPH, err);

  // Final dates 30 s (UT) either side of the event, forwards and backwards.
  // Taken as TT, the date 30 s after the event in UT would lie 39 s before it.
  struct Case {
    const char* start;
    double offsetSeconds;
    bool reported;
  } cases[] = {
      {"2020.1101", +30, true},
      {"2020.1101", -30, false},
      {"2021.0201", -30, true},
      {"2021.0201", +30, false},
  };
  for (const Case& c : cases) {
    TravoRun run = e2e::MakeRun(std::string("final-") + c.start + std::to_string(c.offsetSeconds > 0), true);
    RunSearch(run, c.start, DateEntry(jdUT + c.offsetSeconds / 86400));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(ConjunctionRows(run).size(), c.reported ? 1u : 0u)
        << c.start << " " << c.offsetSeconds << " " << DateEntry(jdUT + c.offsetSeconds / 86400);
  }
}

}  // namespace
