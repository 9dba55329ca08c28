// One body is one body: asteroids the data set integrates with their masses
// (Ceres, Pallas, Vesta) are not added a second time, whichever way they are
// asked for; and a body removed during a run (a collision) leaves the body
// that takes its slot with all of its own fields and colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "search_oracle.h"
#include "travo_run.h"

namespace {

using e2e::Screen;
using e2e::TravoRun;

// The title, the default star magnitude, DE421 at the date with a 1-day step.
const std::string kStart = "{Enter}{Enter}12024.0315{Enter}{Enter}";

// The names of the ephemeris table's body rows (columns 1..9 from row 6 down
// to the first row without a name), trimmed.
std::vector<std::string> TableNames(const Screen& s) {
  std::vector<std::string> names;
  for (int r = 6; r <= s.Rows(); ++r) {
    std::string n = s.At(r, 1, 9);
    if (n.find_first_not_of(' ') == std::string::npos) break;
    n.erase(n.find_last_not_of(' ') + 1);
    names.push_back(n);
  }
  return names;
}

int Count(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// Degrees of "13  6 43.378" (hours) or "+ 0  9 32.03" (degrees) as on screen.
double Sexagesimal(const std::string& text, double unit) {
  std::string t = text;
  const bool negative = t.find('-') != std::string::npos;
  std::replace(t.begin(), t.end(), '+', ' ');
  std::replace(t.begin(), t.end(), '-', ' ');
  double a = 0, b = 0, c = 0;
  std::sscanf(t.c_str(), "%lf %lf %lf", &a, &b, &c);
  const double v = (a + b / 60 + c / 3600) * unit;
  return negative ? -v : v;
}

// A copy of DEMO.SLX (Juno, Hygiea, Psyche, Eros, 67P) with Juno's entry
// made Ceres (catalogue number 1): a minor-body file that names a body the
// data set holds.
std::string DemoWithCeres() {
  std::vector<std::string> lines = e2e::Lines(e2e::ReadText(e2e::fs::path(TRAVO_BUILD_DIR) / "DEMO.SLX"));
  const size_t at = lines[1].find("Juno");
  lines[1].replace(at, 4, "Ceres");
  lines[4].replace(lines[4].size() - 1, 1, "1");  // the number 3 -> 1
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

TEST(SessionBodies, AsteroidsTheDataSetHoldsAreNotAddedAgain) {
  struct Case {
    const char* what;
    std::string keys;
    std::vector<std::string> added;  // the minor bodies expected after the data set's
    const char* notice;
  };
  const std::string ceresPallasVesta = "Ceres, Pallas and Vesta are already integrated with their masses";
  const std::string ceres = "Ceres is already integrated with its mass";
  const Case cases[] = {
      {"menu 8, a range", "{Enter}{Enter}81-4{Enter}0{Enter}{Enter}", {"Juno"}, ceresPallasVesta.c_str()},
      {"menu 8, by name", "{Enter}{Enter}8Ceres{Enter}3{Enter}0{Enter}{Enter}",
       {"Juno"}, ceres.c_str()},
      {"menu 8, FILTER.AST", "{Enter}{Enter}81-6/F{Enter}0{Enter}{Enter}",
       {"Juno", "Astraea", "Hebe"}, ceresPallasVesta.c_str()},
      {"+ in a session", kStart + "+1{Enter}3{Enter}0{Enter}", {"Juno"}, ceres.c_str()},
      {"+ of a held body only", kStart + "+Vesta{Enter}0{Enter}", {}, "Vesta is already integrated with its mass"},
      {"menu 6, a minor-body file", "{Enter}{Enter}6CERES.SLX{Enter}{Enter}",
       {"Hygiea", "Psyche", "Eros", "67P_C-G"}, ceres.c_str()},
  };
  // FILTER.AST is opened in the editor first: one that changes nothing.
  ::setenv("VISUAL", "true", 1);
  ::setenv("EDITOR", "true", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TravoRun run = e2e::MakeRun("held", true);
    e2e::WriteText(run.cwd / "CERES.SLX", DemoWithCeres());
    e2e::Start(run, c.keys + "{Esc}{Esc}", {}, true, 120);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const int table = run.FindLast("Press a Key to select Option");
    ASSERT_GT(table, 0);
    const Screen s = run.Dump(table);
    const std::vector<std::string> names = TableNames(s);
    for (const char* held : {"Ceres", "Pallas", "Vesta"}) EXPECT_EQ(Count(names, held), 1) << held;
    ASSERT_GE(names.size(), 13u);
    EXPECT_EQ(std::vector<std::string>(names.begin() + 13, names.end()), c.added);
    // Said once, on the first screen after the load.
    EXPECT_EQ(s.Row(s.Rows() - 1).substr(0, std::string(c.notice).size()), c.notice);
    EXPECT_EQ(run.Find(c.notice, table + 1), 0);
    // A session that was running stays at its date.
    if (c.keys.rfind(kStart, 0) == 0) {
      EXPECT_EQ(s.At(1, 60, 10), "2024/03/15");
    }
  }
}

// After a year the one Ceres is where the Swiss Ephemeris has it (a second,
// massless Ceres on top of the massive one was thrown 2.7 AU off), also with
// the adaptive step, which stalled on the coincident pair.
TEST(SessionBodies, TheDataSetsCeresAfterALibraryRangeMatchesTheReference) {
  for (const char* adaptive : {"", "V"}) {
    SCOPED_TRACE(*adaptive ? "adaptive step" : "fixed step");
    TravoRun run = e2e::MakeRun("held-year", true);
    e2e::Start(run, std::string("{Enter}{Enter}81-4{Enter}0{Enter}{Enter}") + adaptive +
                        "J2023.0809{Enter}{Esc}{Esc}",
               {}, true, 120);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const int table = run.FindLast("365 d jumped");
    ASSERT_GT(table, 0);
    const Screen s = run.Dump(table);
    const std::vector<std::string> names = TableNames(s);
    ASSERT_EQ(Count(names, "Ceres"), 1);
    const int row = 6 + static_cast<int>(std::find(names.begin(), names.end(), "Ceres") - names.begin());
    double ra = 0, dec = 0;
    oracle::Apparent(2460165.5, SE_CERES, ra, dec);  // 2023-08-09 0h TT
    EXPECT_NEAR(Sexagesimal(s.At(row, 12, 12), 15), ra, 2.0 / 3600) << s.Row(row);
    EXPECT_NEAR(Sexagesimal(s.At(row, 26, 14), 1), dec, 2.0 / 3600) << s.Row(row);
  }
}

// A body inside the Sun is deleted at the first step with collisions
// trapped; the last body, the comet 67P, takes its slot with its own comet
// mark (negative radius), non-gravitational scale and colour into the FINAL
// files.
TEST(SessionBodies, ABodyMovedIntoARemovedSlotKeepsItsOwnFields) {
  TravoRun run = e2e::MakeRun("removed", true);
  std::vector<std::string> lines = e2e::Lines(e2e::ReadText(e2e::fs::path(TRAVO_BUILD_DIR) / "DEMO.SLX"));
  ASSERT_EQ(lines.size(), 21u);
  lines[1].replace(lines[1].find("Juno"), 4, "Juno      255");  // colour codes after the names
  lines[17].replace(lines[17].find("67P/C-G"), 7, "67P/C-G   65280");
  lines[2] = " 3.0000000000000000E-01  0.0000000000000000E+00  0.0000000000000000E+00 ";  // in the Sun
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  e2e::WriteText(run.cwd / "HIT.SLX", text);
  e2e::Start(run, "{Enter}{Enter}XI{Esc}6HIT.SLX{Enter}{Enter} J2022.0815{Enter}{Esc}{Esc}", {}, true, 120);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::string> collis = e2e::Lines(e2e::ReadText(run.cwd / "COLLIS.LOG"));
  ASSERT_EQ(collis.size(), 2u);
  EXPECT_NE(collis[1].find("Sun       Juno"), std::string::npos) << collis[1];
  const std::vector<std::string> final = e2e::Lines(e2e::ReadText(run.cwd / "FINAL.SLX"));
  ASSERT_EQ(final.size(), 17u);  // four bodies left
  // 67P first, in Juno's slot: mass 13.1, radius -0.03125 (the comet mark),
  // its colour code, and its scale 0.1111 on the non-gravitational line.
  EXPECT_NE(final[1].find(" 1.3100000000000000E+01 -3.1250000000000000E-02"), std::string::npos) << final[1];
  EXPECT_NE(final[1].find("67P_C-G  65280"), std::string::npos) << final[1];
  EXPECT_NE(final[4].find(" 1.1110000000000000E-01"), std::string::npos) << final[4];
  EXPECT_NE(final[5].find("Hygiea"), std::string::npos);
  EXPECT_EQ(final[8].substr(final[8].size() - 3), " 10");
}

}  // namespace
