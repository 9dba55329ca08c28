// Printed times are rounded to their last unit with the carry made: the rise,
// transit and set columns never read "07:60", and the event reports and the
// file output's log give the second nearest to the instant (not the second
// it falls in).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "travo_run.h"

namespace {

using e2e::Screen;
using e2e::TravoRun;

// The row of a body on a dumped screen (0 when it is not there).
int RowOf(const Screen& s, const std::string& name) {
  for (int r = 1; r <= s.Rows(); ++r)
    if (s.At(r, 1, static_cast<int>(name.size()) + 1) == name + " ") return r;
  return 0;
}

struct RiseSetCase {
  const char* date;    // typed at the date prompt
  const char* body;
  int column;          // 0 rise, 1 transit, 2 set
  const char* shown;   // the time that read hh:60 before the carry
};

class RiseTransitSet : public testing::TestWithParam<RiseSetCase> {};

// At Greenwich (the data's site), DE421, the topocentric horizontal screen.
TEST_P(RiseTransitSet, MinutesCarryIntoTheHour) {
  const RiseSetCase& c = GetParam();
  TravoRun run = e2e::MakeRun(std::string("rise-") + c.date + "-" + c.body, true);
  e2e::Start(run, std::string("{Enter}{Enter}1") + c.date + "{Enter}{Enter}Z{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int n = run.FindLast("Rise  Trans.  Set");
  ASSERT_GT(n, 0);
  const Screen s = run.Dump(n);
  const int header = RowOf(s, "Body");
  ASSERT_GT(header, 0);
  // The first column of the rise times: one left of "Rise" (cells, from 1).
  const size_t rise = s.text[static_cast<size_t>(header - 1)].find(U"Rise");
  ASSERT_NE(rise, std::u32string::npos);
  const int col = static_cast<int>(rise);
  // Every body's three times are times of day.
  static const std::regex clock("([01][0-9]|2[0-3]):[0-5][0-9]");
  for (int r = header + 1; r <= s.Rows(); ++r) {
    const std::string row = s.Row(r);
    if (row.find_first_not_of(' ') != 0 || row.rfind("   ", 0) == 0) continue;
    for (int k = 0; k < 3; ++k) {
      const std::string cell = s.At(r, col + 7 * k, 5);
      if (cell == "     " || cell.find('-') != std::string::npos) continue;  // never rises or sets
      EXPECT_TRUE(std::regex_match(cell, clock)) << "row " << r << " \"" << cell << "\"\n" << row;
    }
  }
  const int row = RowOf(s, c.body);
  ASSERT_GT(row, 0);
  EXPECT_EQ(s.At(row, col + 7 * c.column, 5), c.shown) << s.Row(row);
}

// The cases of the report: 07:60 for the rise of Uranus on 2024 March 15,
// 01:60 for its set on 2024 February 1.
INSTANTIATE_TEST_SUITE_P(Reported, RiseTransitSet,
                         testing::Values(RiseSetCase{"2024.0315", "Uranus", 0, "08:00"},
                                         RiseSetCase{"2024.0201", "Uranus", 2, "02:00"}),
                         [](const testing::TestParamInfo<RiseSetCase>& info) {
                           std::string n = std::string(info.param.body) + info.param.date;
                           for (char& ch : n)
                             if (ch == '.') ch = '_';
                           return n;
                         });

// Seconds of the day of a printed "hh:mm:ss".
double SecondsOfDay(const std::string& hms) {
  int h = 0, m = 0, sec = 0;
  if (std::sscanf(hms.c_str(), "%d:%d:%d", &h, &m, &sec) != 3) return -1;
  return h * 3600.0 + m * 60.0 + sec;
}

// The transit of Venus of 2012 June 6, an angular conjunction of Venus and
// the Sun within 0.5 degree, least at JD2000 4539.56300 (01:30:43.2 TT, to
// 0.43 s): the report printed 01:30:42, the second the instant fell in.
TEST(ReportTimes, TheTransitOfVenusIsPrintedToTheNearestSecond) {
  TravoRun run = e2e::MakeRun("report-seconds", true);
  e2e::Start(run, "{Enter}{Enter}12012.0601{Enter}{Enter}YA2/0{Enter}0.5{Enter}2012.0615{Enter}", {}, true, 120);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  int found = 0;
  for (const char* report : {"MINDIST.DAT", "ECLIPSES.DAT"})
    for (const std::string& line : e2e::Lines(e2e::ReadText(run.cwd / report))) {
      std::istringstream in(line);
      std::string a, b, date, time, jd2000;
      if (!(in >> a >> b >> date >> time >> jd2000) || date != "2012/06/06") continue;
      ++found;
      EXPECT_EQ(time, "01:30:43") << report << "\n" << line;
      // The JD2000 column, to 1e-5 day (0.43 s either way), and the time
      // rounded to the second (0.5 s) are within 0.94 s of each other; the
      // cut second was 1.2 s from it.
      const double jd = std::atof(jd2000.c_str()) + 0.5;
      const double columnSeconds = (jd - std::floor(jd)) * 86400;
      EXPECT_LT(std::fabs(SecondsOfDay(time) - columnSeconds), 0.5 + 0.433) << report << "\n" << line;
    }
  EXPECT_EQ(found, 2) << e2e::ReadText(run.cwd / "MINDIST.DAT");
}

// The file output's log gives each record's time to the second: with
// Delta-T on, 2024 March 15.0 TT is 23:58:50.92 UT (the screen's centiseconds),
// 23:58:51 in OUTPUT.LOG (it printed 23:58:50).
TEST(ReportTimes, TheOutputLogIsPrintedToTheNearestSecond) {
  TravoRun run = e2e::MakeRun("output-log-seconds", true);
  e2e::Start(run, "{Enter}{Enter}12024.0315{Enter}1{Enter}DAFY3{Enter}J{Wait 3000}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_GT(run.Find("UT:  2024/03/14: 23:58:50.92"), 0);
  int dates = 0;
  for (const std::string& line : e2e::Lines(e2e::ReadText(run.cwd / "OUTPUT.LOG"))) {
    if (line.rfind("Date:", 0) != 0) continue;
    static const char* const kWant[] = {"Date:  2024/03/14   UT:   23:58:51", "Date:  2024/03/15   UT:   23:58:51",
                                        "Date:  2024/03/16   UT:   23:58:51"};
    if (dates < 3) {
      EXPECT_EQ(line, kWant[dates]);
    }
    ++dates;
  }
  EXPECT_EQ(dates, 3) << e2e::ReadText(run.cwd / "OUTPUT.LOG");
}

}  // namespace
