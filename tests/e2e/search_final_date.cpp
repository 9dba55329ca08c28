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

// The screens after a search tell one time scale: the Delta-T the search
// switched on for itself goes off before the first table is drawn (TT, and
// the panel's "Off"), the user's own stays on (UT, "Aut"); the next step
// says the same.
TEST(SearchFinalDate, TheScreensAfterTheSearchAgreeWithTheirPanel) {
  struct Case {
    const char* what;
    const char* deltaTKeys;
    const char* label;  // of the time at row 1
    const char* panel;  // the Delta-T line's status
  };
  const Case cases[] = {
      {"Delta-T switched on by the search", "", "TT:", "Off"},
      {"the user's Delta-T", "DA", "UT:", "Aut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TravoRun run = e2e::MakeRun("final-status", true);
    e2e::Start(run, std::string("{Enter}{Enter}12024.0315{Enter}1{Enter}") + c.deltaTKeys +
                        "YA5/6{Enter}1{Enter}2024.0601{Enter}{Wait 4000}{Enter}{Enter} {Esc}{Esc}");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const int listing = run.Find("Conditions of minimum geocentric angular distance");
    ASSERT_GT(listing, 0);
    const int first = run.Find("Press a Key to select Option", listing);
    ASSERT_GT(first, 0);
    for (int n : {first, first + 1}) {
      const e2e::Screen s = run.Dump(n);
      EXPECT_EQ(s.At(1, 55, 3), c.label) << s.Row(1);
      const bool deltaTShown = s.Row(3).find("DeltaT =") != std::string::npos;
      EXPECT_EQ(deltaTShown, std::string(c.panel) != "Off") << s.Row(3);
      bool panelFound = false;
      for (int r = 1; r <= s.Rows(); ++r) {
        const size_t at = s.Row(r).find("D   Delta-T        ");
        if (at == std::string::npos) continue;
        panelFound = true;
        EXPECT_EQ(s.Row(r).substr(at + 19, 3), c.panel) << s.Row(r);
      }
      EXPECT_TRUE(panelFound);
    }
    // The step after the first screen: one day later in the same scale.
    EXPECT_EQ(run.Dump(first).At(1, 60, 10), "2024/06/0" + std::string(c.label[0] == 'T' ? "4" : "3"));
    EXPECT_EQ(run.Dump(first + 1).At(1, 60, 10), "2024/06/0" + std::string(c.label[0] == 'T' ? "5" : "4"));
  }
}
