// Small faults of the real program, each from the keys that showed it: a
// library comet is listed by its name, a session resumed from FINAL.SLF
// reports its bodies by number, the inaccurate mark keeps the body number,
// and panels, prompts and overlays leave nothing of what was under them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "report_reader.h"
#include "search_oracle.h"
#include "travo_run.h"

namespace {

using e2e::Screen;
using e2e::TravoRun;

constexpr double kJd2000Field = 2451545.0;  // report JD2000 column + this = JD (TT)
// The title, the default star magnitude, DE421 at the date with a 1-day step.
const std::string kStart = "{Enter}{Enter}12024.0315{Enter}{Enter}";

using e2e::ReportLines;
using e2e::Tokens;

// The lines of a report that record an event (a date in the third field).
std::vector<std::string> EventLines(const TravoRun& run, const char* name) {
  std::vector<std::string> out;
  for (const std::string& l : ReportLines(run, name)) {
    const std::vector<std::string> t = Tokens(l);
    if (t.size() > 4 && t[2].size() == 10 && t[2][4] == '/') out.push_back(l);
  }
  return out;
}

// The names of the ephemeris table's body rows (columns 1..9 from row 6 down
// to the first row without a name).
std::vector<std::string> TableNames(const Screen& s) {
  std::vector<std::string> names;
  for (int r = 6; r <= s.Rows(); ++r) {
    const std::string n = s.At(r, 1, 9);
    if (n.find_first_not_of(' ') == std::string::npos) break;
    names.push_back(n);
  }
  return names;
}

// A comet added from the library, from the main menu or with "*", is listed
// by its short name, also when it was asked for by its designation, and
// the FINAL files carry that name.
TEST(SessionLeftovers, ALibraryCometIsListedByItsShortName) {
  struct Case {
    const char* what;
    std::string keys;
    const char* finalFile;
  };
  const Case cases[] = {
      {"menu 9", "{Enter}{Enter}91P{Enter}{Enter}", "FINAL.SLX"},
      {"key *", kStart + "*1P{Enter}", "FINAL.SLX"},
  };
  for (const Case& c : cases) {
    TravoRun run = e2e::MakeRun("comet-name", true);
    e2e::Start(run, c.keys);
    ASSERT_EQ(run.status, 0) << c.what << run.stderrText;
    const int table = run.FindLast("Equinox");
    ASSERT_GT(table, 0) << c.what;
    const std::vector<std::string> names = TableNames(run.Dump(table));
    ASSERT_FALSE(names.empty()) << c.what;
    EXPECT_EQ(names.back(), "Halley   ") << c.what;
    for (const std::string& n : names) EXPECT_NE(n, "1P       ") << c.what;
    const std::string final = e2e::ReadText(run.cwd / c.finalFile);
    EXPECT_NE(final.find("  Halley"), std::string::npos) << c.what << "\n" << final;
  }
}

// FINAL.SLF of a DE421 session at 2024-03-01, made by the program itself.
void WriteFinalSlf(TravoRun& run) {
  e2e::Start(run, "{Enter}{Enter}12024.0301{Enter}1{Enter}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  ASSERT_TRUE(e2e::fs::exists(run.cwd / "FINAL.SLF"));
}

// Resumed from FINAL.SLF ("7."), the bodies are numbered as in the session
// that wrote it: Venus is -2 and the Sun 0 in the report and the approach
// list. The event is the superior conjunction of 2024 June 4, checked
// against the Swiss Ephemeris.
TEST(SessionLeftovers, AResumedSessionReportsItsBodiesByNumber) {
  TravoRun run = e2e::MakeRun("resume-ids", true);
  WriteFinalSlf(run);
  e2e::Start(run, "{Enter}{Enter}7{Enter}1{Enter}YA2/0{Enter}5{Enter}2024.0701{Enter}{Wait 4000}"
                  "{Enter}{Enter}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::string> events = EventLines(run, "MINDIST.DAT");
  ASSERT_EQ(events.size(), 1u) << e2e::ReadText(run.cwd / "MINDIST.DAT");
  const std::vector<std::string> t = Tokens(events[0]);
  EXPECT_EQ(t[0], "-2");
  EXPECT_EQ(t[1], "0");
  EXPECT_EQ(t[2], "2024/06/04");
  EXPECT_EQ(e2e::ReadText(run.cwd / "CLOSAPP.LST"), "   -2  Venus    \n");

  const double jd = std::atof(t[4].c_str()) + kJd2000Field;
  auto sep = [](double tt) {
    double v[3], s[3];
    oracle::Geocentric(tt, SE_VENUS, true, v);
    oracle::Geocentric(tt, SE_SUN, true, s);
    return oracle::Separation(v, s);
  };
  const double tMin = oracle::Minimize(sep, jd - 1, jd + 1);
  EXPECT_LT(std::fabs(jd - tMin) * 86400, 120) << "JD " << jd << " oracle " << tMin;
  EXPECT_LT(std::fabs(std::atof(t[5].c_str()) - sep(tMin)) * 3600, 1) << t[5];
}

// With the step of the resumed file raised to 16 days the interpolation
// over a step is too coarse for Mercury: its conjunctions are marked
// inaccurate. The mark has its own column after the first number, whose
// digits stay; WARNING.DAT has the line without it.
TEST(SessionLeftovers, TheInaccurateMarkKeepsTheBodyNumber) {
  TravoRun run = e2e::MakeRun("inaccurate", true);
  WriteFinalSlf(run);
  std::vector<std::string> lines = e2e::Lines(e2e::ReadText(run.cwd / "FINAL.SLF"));
  ASSERT_GT(lines.size(), 2u);
  lines[1] = " 1.6000000000000000E+01";  // the step, days
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  e2e::WriteText(run.cwd / "FINAL.SLF", text);
  e2e::Start(run, "{Enter}{Enter}7{Enter}1{Enter}YA1/0{Enter}5{Enter}2024.0901{Enter}{Wait 4000}"
                  "{Enter}{Enter}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::string> events = EventLines(run, "MINDIST.DAT");
  ASSERT_FALSE(events.empty());
  int marked = 0;
  for (const std::string& l : events) {
    ASSERT_GT(l.size(), 14u);
    EXPECT_EQ(l.substr(0, 6), "    -1") << l;
    EXPECT_EQ(l.substr(7, 7), "     0 ") << l;
    if (l[6] == '*') ++marked;
    else EXPECT_EQ(l[6], ' ') << l;
  }
  ASSERT_GT(marked, 0) << "no event was marked inaccurate";
  const std::vector<std::string> warnings = ReportLines(run, "WARNING.DAT");
  ASSERT_EQ(warnings.size(), 1u + static_cast<size_t>(marked));
  for (size_t k = 1; k < warnings.size(); ++k) EXPECT_EQ(warnings[k].substr(0, 14), "    -1      0 ");
}

// ---------------------------------------------------------------- screens

// The cells of a screen from column `from` to its right edge on rows first..last.
std::string Cells(const Screen& s, int first, int last, int from) {
  std::string out;
  for (int r = first; r <= last; ++r) out += s.At(r, from, s.Columns() - from + 1) + "|";
  return out;
}

std::string Blanks(int first, int last, int width) {
  std::string out;
  for (int r = first; r <= last; ++r) out += std::string(static_cast<size_t>(width), ' ') + "|";
  return out;
}

struct ScreenCase {
  const char* what;
  std::string keys;
  const char* needle;  // the last dump holding it is checked
  std::function<void(const Screen&, const TravoRun&)> check;
};

void CheckScreens(const std::vector<ScreenCase>& cases) {
  for (const ScreenCase& c : cases) {
    TravoRun run = e2e::MakeRun("leftovers", true);
    e2e::Start(run, c.keys, {}, true, 60);
    ASSERT_EQ(run.status, 0) << c.what << run.stderrText;
    const int n = run.FindLast(c.needle);
    ASSERT_GT(n, 0) << c.what << ": no screen with " << c.needle;
    SCOPED_TRACE(c.what);
    c.check(run.Dump(n), run);
  }
}

TEST(SessionLeftovers, PanelsAndPromptsCoverWhatWasUnderThem) {
  CheckScreens({
      // The Y and I panels blank the menu's status column to its end.
      {"Y panel", kStart + "YA2/0{Enter}", "Max Angle",
       [](const Screen& s, const TravoRun&) {
         EXPECT_EQ(s.Columns(), 99);
         EXPECT_EQ(Cells(s, 19, 29, 95), Blanks(19, 29, 5));
       }},
      {"I panel", kStart + "I", "M = MinMax",
       [](const Screen& s, const TravoRun&) {
         EXPECT_EQ(Cells(s, 19, 29, 95), Blanks(19, 29, 5));
       }},
      // The asteroid prompt stays inside the menu's frame.
      {"asteroid prompt", "{Enter}{Enter}8", "Enter Asteroid",
       [](const Screen& s, const TravoRun&) {
         int row = 0;
         for (int r = 1; r <= s.Rows(); ++r)
           if (s.Row(r).find("Enter Asteroid") != std::string::npos) row = r;
         ASSERT_GT(row, 0);
         EXPECT_EQ(s.At(row, 1, 1), "\u2551");
         EXPECT_EQ(s.At(row, 2, 64), "Enter Asteroid Name, Number, Range or .LST FileName (0 to end): ");
         EXPECT_EQ(s.At(row, 81, 1), "\u2551");
       }},
      // Each correction status of the graphic menu under its label.
      {"graphic menu", kStart + "W", "Prec. Nut. Aber. LTime",
       [](const Screen& s, const TravoRun&) {
         int row = 0;
         for (int r = 1; r <= s.Rows(); ++r)
           if (s.Row(r).find(" Prec. Nut. Aber. LTime ") != std::string::npos) row = r;
         ASSERT_GT(row, 0);
         ASSERT_LT(row, s.Rows());
         const std::string labels = s.Row(row), statuses = s.Row(row + 1);
         const size_t at = labels.find(" Prec. Nut. Aber. LTime ");
         EXPECT_EQ(statuses.substr(at, 24), " Date  On   On    On    ") << statuses;
       }},
      // Back at the menu, 99 columns wide, the banner's overlays sit on its
      // letters exactly as on the 81-column title.
      {"banner at 99 columns", kStart + "{Esc}", "Select Option",
       [](const Screen& s, const TravoRun& run) {
         EXPECT_EQ(s.Columns(), 99);
         const Screen title = run.Dump(1);
         ASSERT_EQ(title.Columns(), 81);
         for (int r = 2; r <= 5; ++r) EXPECT_EQ(s.At(r, 2, 79), title.At(r, 2, 79)) << "row " << r;
       }},
  });
}

// After an eclipse search whose listing was left with Esc, the question for
// the path viewer stands on a screen of its own.
TEST(SessionLeftovers, ThePathQuestionIsNotWrittenOverTheListing) {
  TravoRun run = e2e::MakeRun("paths-question", true);
  e2e::Start(run, "{Enter}{Enter}12024.0301{Enter}1{Enter}YE1{Enter}2024.0501{Enter}{Wait 4000}"
                  "{Esc}N{Esc}{Esc}",
             {}, true, 120);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int n = run.Find("Display Paths (Y or N) ?");
  ASSERT_GT(n, 0);
  const Screen s = run.Dump(n);
  for (int r = 1; r <= s.Rows(); ++r) {
    std::string row = s.Row(r);
    if (r == 10) {
      const size_t at = row.find("Display Paths (Y or N) ?  ");
      ASSERT_NE(at, std::string::npos);
      row.replace(at, 26, std::string(26, ' '));
    }
    if (r == 12) {  // under the question: how many path files there are, and where
      const size_t at = row.find("1 path file was written to ");
      ASSERT_NE(at, std::string::npos) << row;
      row.replace(at, row.size() - at, std::string(row.size() - at, ' '));
    }
    EXPECT_EQ(row.find_first_not_of(' '), std::string::npos) << "row " << r << ": " << row;
  }
}

}  // namespace
