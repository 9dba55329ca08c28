// File output and the elements screen through the real program: a run of
// records written to the .OUT files and OUTPUT.LOG holds exactly what the
// screens show at the same epochs when the session is stepped by hand; the
// elements screen's files likewise; Esc, Esc stops a long run with complete
// lines; answer N writes nothing; M dumps OSCEL.DAT.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "travo_run.h"

namespace {

using e2e::Screen;
using e2e::TravoRun;
namespace fs = std::filesystem;

const std::string kStart = "{Enter}{Enter}12024.0315{Enter}1{Enter}";

std::vector<std::string> Tokens(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string t; in >> t;) {
    // The screen puts the unit marker right after the Moon's distance.
    if (t.size() > 2 && t.compare(t.size() - 2, 2, "Gm") == 0) t.resize(t.size() - 2);
    out.push_back(t);
  }
  return out;
}

// The row of a body on a dumped screen (0 when it is not there).
int RowOf(const Screen& s, const std::string& name) {
  for (int r = 1; r <= s.Rows(); ++r)
    if (s.At(r, 1, static_cast<int>(name.size()) + 1) == name + " ") return r;
  return 0;
}

// Every token of the record after its time column stands, in order, at the
// start of the body's row on the screen.
void ExpectRecordOnScreen(const std::string& record, const Screen& s, const std::string& name,
                          int firstCol) {
  const int row = RowOf(s, name);
  ASSERT_GT(row, 0) << name;
  std::vector<std::string> rec = Tokens(record);
  ASSERT_FALSE(rec.empty());
  rec.erase(rec.begin());  // the JD
  const std::vector<std::string> scr = Tokens(s.At(row, firstCol, s.Columns() - firstCol));
  ASSERT_GE(scr.size(), rec.size()) << s.Row(row);
  for (size_t k = 0; k < rec.size(); ++k)
    EXPECT_EQ(rec[k], scr[k]) << name << " token " << k << "\nrecord: " << record
                              << "\nscreen: " << s.Row(row);
}

TEST(OutputFiles, RecordsHoldWhatTheScreenShowsAtTheSameEpochs) {
  TravoRun files = e2e::MakeRun("output-files", true);
  e2e::Start(files, kStart + "FY3{Enter}J{Wait 4000}{Esc}{Esc}");
  ASSERT_EQ(files.status, 0) << files.stderrText;
  // The run ends with the screen rebuilt at the epoch after the last record.
  EXPECT_NE(files.FindLast("TT:  2024/03/18"), 0);

  TravoRun steps = e2e::MakeRun("output-steps", true);
  e2e::Start(steps, kStart + "  {Esc}{Esc}");
  ASSERT_EQ(steps.status, 0) << steps.stderrText;

  const char* dates[] = {"2024/03/15", "2024/03/16", "2024/03/17"};
  for (const char* body : {"Sun", "Mars", "Moon", "Ceres"}) {
    std::string upper = body;
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    const std::vector<std::string> lines = e2e::Lines(e2e::ReadText(files.cwd / (upper + ".OUT")));
    ASSERT_EQ(lines.size(), 6u) << body;
    EXPECT_EQ(lines[2], "Time is  TT");
    for (int k = 0; k < 3; ++k) {
      const int n = steps.Find(std::string("TT:  ") + dates[k]);
      ASSERT_GT(n, 0) << dates[k];
      ExpectRecordOnScreen(lines[3 + k], steps.Dump(n), body, 10);
      EXPECT_EQ(lines[3 + k].substr(0, 15), " " + std::to_string(2460384 + k) + ".500000");
    }
  }
  EXPECT_FALSE(fs::exists(files.cwd / "EARTH.OUT"));  // the centre
  const std::string log = e2e::ReadText(files.cwd / "OUTPUT.LOG");
  EXPECT_NE(log.find("Date:  2024/03/17   TT:   00:00:00"), std::string::npos);
  EXPECT_EQ(log.find("Date:  2024/03/18"), std::string::npos);
}

TEST(OutputFiles, ElementFilesHoldTheElementsScreenRows) {
  TravoRun files = e2e::MakeRun("output-elements", true);
  e2e::Start(files, kStart + "X&FY2{Enter}Y{Wait 4000}{Esc}{Esc}{Esc}");
  ASSERT_EQ(files.status, 0) << files.stderrText;
  // Back on the elements screen at the epoch reached.
  EXPECT_NE(files.FindLast("Osculating Elements (J2000.0) at JD 2460386.500000"), 0);
  EXPECT_FALSE(fs::exists(files.cwd / "OUTPUT.LOG"));

  TravoRun steps = e2e::MakeRun("output-elements-steps", true);
  e2e::Start(steps, kStart + "X& {Esc}{Esc}{Esc}");
  ASSERT_EQ(steps.status, 0) << steps.stderrText;
  for (const char* body : {"Mars", "Moon", "Vesta"}) {
    std::string upper = body;
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    const std::vector<std::string> lines = e2e::Lines(e2e::ReadText(files.cwd / (upper + ".OUT")));
    ASSERT_EQ(lines.size(), 5u) << body;
    EXPECT_EQ(lines[0], "       Osculating Elements of " + upper.substr(0, 1) +
                            std::string(body).substr(1) + std::string(9 - std::string(body).size(), ' '));
    EXPECT_EQ(lines[2].substr(0, 12), "        Jy  ");
    for (int k = 0; k < 2; ++k) {
      const std::string jd = k == 0 ? "2460384.500000" : "2460385.500000";
      const int n = steps.FindLast("(J2000.0) at JD " + jd);  // after &
      ASSERT_GT(n, 0) << jd;
      ExpectRecordOnScreen(lines[3 + k], steps.Dump(n), body, 10);
    }
  }
}

TEST(OutputFiles, FiveThousandRecordsWithoutTheLog) {
  TravoRun run = e2e::MakeRun("output-5000", true);
  e2e::Start(run, kStart + "FY5000{Enter}Y{Wait 6000}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::string> mars = e2e::Lines(e2e::ReadText(run.cwd / "MARS.OUT"));
  ASSERT_EQ(mars.size(), 3u + 5000u);
  EXPECT_FALSE(fs::exists(run.cwd / "OUTPUT.LOG"));
  // Jy of the last record: 2024 March 15 + 4999 days.
  EXPECT_NEAR(std::atof(mars.back().c_str()), (2460384.5 + 4999 - 2451545.0) / 365.25, 1e-6);
  EXPECT_NE(run.FindLast("TT:  2037/11/22"), 0);  // the epoch after the last record
}

TEST(OutputFiles, EscTwiceStopsALongRunWithCompleteLines) {
  TravoRun run = e2e::MakeRun("output-esc", true);
  e2e::Start(run, kStart + "FM100000{Enter}D{Esc}{Esc}{Wait 2000}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::string mars = e2e::ReadText(run.cwd / "MARS.OUT");
  const std::vector<std::string> lines = e2e::Lines(mars);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_LT(lines.size(), 100u);  // stopped long before 100000 records
  EXPECT_EQ(mars.back(), '\n');
  EXPECT_EQ(lines[3].substr(0, 22), "  2024/03/15  00:00:00");
  // Answer M: the data set's bodies (its three asteroids are major bodies here), no log.
  EXPECT_TRUE(fs::exists(run.cwd / "CERES.OUT"));
  EXPECT_FALSE(fs::exists(run.cwd / "OUTPUT.LOG"));
  // Back on the ephemeris screen.
  EXPECT_NE(run.FindLast("Press a Key to select Option"), 0);
}

TEST(OutputFiles, AnswerNWritesNothingAndMDumpsTheElements) {
  TravoRun run = e2e::MakeRun("output-cancel", true);
  e2e::Start(run, kStart + "FN XM{Esc}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  for (const auto& entry : fs::directory_iterator(run.cwd))
    EXPECT_NE(entry.path().extension(), ".OUT") << entry.path();
  const std::vector<std::string> oscel = e2e::Lines(e2e::ReadText(run.cwd / "OSCEL.DAT"));
  ASSERT_GE(oscel.size(), 13u);
  EXPECT_EQ(oscel[0].substr(0, 18), "     -1  Mercury  ");
  // The dump is of the epoch after the space bar.
  EXPECT_NE(run.Find("at JD 2460385.500000"), 0);
}

// Clicks on the elements screen: a minor body's name shows its number, a
// right click on a major body's name takes it out of the perturbers, the
// key help and the prompt act as their keys.
TEST(OutputFiles, ElementsScreenClicks) {
  TravoRun run = e2e::MakeRun("output-clicks", true);
  std::filesystem::copy_file(std::filesystem::path(TRAVO_BUILD_DIR) / "DEMO.SLX",
                             run.cwd / "DEMO.SLX");
  // Juno (number 3) is body 14 on row 18, Mars body 4 on row 8; the key
  // help starts on row 23 of the 35-row screen.
  e2e::Start(run, "{Enter}{Enter}6{Enter}1{Enter}X{Click 18,3}{RightClick 8,2}{Click 23,10}"
                  "{Click 35,10}{Click 35,50}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int label = run.Find("     3     0.2");
  ASSERT_GT(label, 0);
  EXPECT_EQ(run.Dump(label).At(18, 1, 6), "     3");
  const Screen excluded = run.Dump(label + 1);
  EXPECT_EQ(excluded.At(8, 1, 4), "Mars");
  EXPECT_EQ(excluded.Bg(8, 1), 0);
  // "&": the (q, JD - Tp) pair, then the space half of the prompt: the next day.
  const Screen pair = run.Dump(label + 2);
  EXPECT_NE(pair.Row(4).find("q             JD-Tp"), std::string::npos) << pair.Row(4);
  EXPECT_NE(run.Dump(label + 3).Row(1).find("at JD 2459801.500000"), std::string::npos);
  // The other half leaves the screen for the ephemeris tables.
  EXPECT_NE(run.Dump(label + 4).Row(1).find("Geocentric    Angular"), std::string::npos);
}

// A satellite session: the geocentric orbit comes back on the elements
// screen in thousands of km and days, on the equator as it was built.
TEST(OutputFiles, SatelliteElementsInThousandsOfKmAndDays) {
  TravoRun run = e2e::MakeRun("output-satellite", true);
  const double gm = 398600.4418, r = 26560.0;  // km^3/s^2, km
  const double v = std::sqrt(gm / r), inc = 55 * M_PI / 180;
  char text[512];
  std::snprintf(text, sizeof text,
                " %.16E\n 0.0 0.0 0.0 0.0  GPS-Test\n %.16E 0 0\n 0 %.16E %.16E\n 0 0 0 0\n",
                2460384.5 + 90000000, r * 1e-6, v * std::cos(inc), v * std::sin(inc));
  e2e::WriteText(run.cwd / "SAT.SLX", text);
  std::string erase;
  for (int i = 0; i < 12; ++i) erase += "{Backspace}";
  e2e::Start(run, "{Enter}{Enter}6" + erase + "SAT{Enter}0.01{Enter}XQ&&{Esc}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int n = run.FindLast(" Equator.  Osculating Elements");
  ASSERT_GT(n, 0);
  const Screen s = run.Dump(n);
  EXPECT_NE(s.Row(4).find("T0           M0"), std::string::npos) << s.Row(4);
  const int row = RowOf(s, "GPS-Test");
  ASSERT_GT(row, 0);
  EXPECT_EQ(s.Bg(row, 1), 2);  // a geocentric row
  std::istringstream in(s.At(row, 10, 90));
  double e, i, w, node, period, M;
  in >> e >> i >> w >> node >> period >> M;
  EXPECT_LT(e, 1e-6);
  EXPECT_NEAR(i, 55, 1e-6);
  EXPECT_NEAR(std::remainder(w + M, 360.0), 0, 1e-5);  // at the ascending node
  EXPECT_NEAR(period, 2 * M_PI * std::sqrt(r * r * r / gm) / 86400, 1e-5);
  // The (a, M0) pair before: a in thousands of km.
  const Screen a = run.Dump(n - 2);
  std::istringstream ina(a.At(RowOf(a, "GPS-Test"), 10, 90));
  double semi;
  ina >> e >> i >> w >> node >> semi;
  EXPECT_NEAR(semi, 26.56, 1e-5);
}

}  // namespace
