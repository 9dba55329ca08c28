// The date and output-step dialogs reached from menu item "1." (on a
// two-record fixture data set whose years are 1986..2068), and the
// "Extra Options" panel reached with "X".
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>

#include "travo_run.h"

namespace {

using e2e::TravoRun;
using e2e::Screen;

// The epoch and step the session reached, as the ephemeris header shows
// them: "JD:  2451544.5000000" and "Step=   1.000d" (rows 1 and 2 from column 55).
struct Reached {
  std::string jd;    // the Julian Day field, 7 decimals
  std::string step;  // the step field before its unit letter
  bool backStep = false;
};

Reached ReachedAfter(const std::string& keys, TravoRun& run, const std::string& choose = "1") {
  // The title's key, then the default limiting magnitude of the star catalogue.
  e2e::Start(run, "{Enter}{Enter}" + choose + keys + "{Esc}{Esc}");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  Reached r;
  const int n = run.FindLast("JD:");
  if (n == 0) return r;
  const Screen s = run.Dump(n);
  const std::string row1 = s.At(1, 55, 45), row2 = s.At(2, 55, 45);
  const size_t stepAt = row1.find("Step=");
  if (stepAt != std::string::npos) {
    std::string step = row1.substr(stepAt + 5);
    step = step.substr(step.find_first_not_of(' '));
    r.step = step.substr(0, step.find_first_not_of("0123456789.-"));
  }
  std::string jd = row2.substr(3);
  jd = jd.substr(jd.find_first_not_of(' '));
  r.jd = jd.substr(0, jd.find(' '));
  for (int row = 1; row <= 26; ++row)
    if (s.At(row, 76, 24).rfind("B   Back-step      On", 0) == 0) r.backStep = true;
  return r;
}

TEST(SessionDialogs, DatePromptAndStepPromptAtTheirCells) {
  TravoRun run = e2e::MakeRun("prompts");
  e2e::Start(run, "{Enter}12000.0101{Enter}1{Enter}{Esc}");
  const Screen date = run.Dump(3);
  EXPECT_EQ(date.At(9, 20, 37), "Input Date (YYYY,MM,DD or YYYY.MMDD) ");
  EXPECT_TRUE(date.Coloured(9, 20, 37, 14, 1));
  EXPECT_EQ(date.At(10, 23, 31), "or Julian Day (J#######.#####) ");
  EXPECT_TRUE(date.Coloured(10, 23, 15, 12, 1));
  EXPECT_TRUE(date.Coloured(10, 38, 1, 14, 1));
  EXPECT_TRUE(date.Coloured(10, 39, 15, 12, 1));
  EXPECT_EQ(date.At(11, 17, 44), "(press ENTER to get to current date & time) ");
  EXPECT_TRUE(date.Coloured(11, 17, 44, 14, 1));
  EXPECT_TRUE(date.Coloured(11, 61, 12, 15, 0));  // the input field
  EXPECT_EQ(date.At(12, 23, 34), "or ISO 8601 (YYYY-MM-DDThh:mm:ss) ");
  EXPECT_TRUE(date.Coloured(12, 23, 34, 12, 1));
  EXPECT_EQ(date.At(2, 14, 25), "#### BANNER LINE ONE ####");
  EXPECT_EQ(date.At(1, 1, 1), "╔");

  const Screen step = run.Dump(4);
  EXPECT_EQ(step.At(11, 61, 9), "2000.0101");  // the date as typed stays
  EXPECT_EQ(step.At(13, 24, 28), "Input Tab. Step (dd.hhmmss) ");
  EXPECT_EQ(step.At(14, 24, 28), "(press ENTER for 1 d step)  ");
  EXPECT_TRUE(step.Coloured(13, 24, 28, 14, 1));
  EXPECT_TRUE(step.Coloured(14, 52, 7, 15, 0));
}

// Each entry, typed into the real program, reaches the epoch and the step
// it stands for (the session jumps there and shows the ephemeris).
TEST(SessionDialogs, DateAndStepEntries) {
  struct Case {
    const char* date;
    const char* step;
    const char* jd;
    const char* shownStep;
    bool back;
  };
  const Case cases[] = {
      {"2000.0101", "0.0130", "2451544.5000000", "0.06250", false},
      {"2000,1", "", "2451544.5000000", "1.000", false},
      {"2000,0,0", "0", "2451544.5000000", "1.000", false},
      {"J2451545", "-1", "2451545.0000000", "1.000", true},
      // "/L": the data-set record itself (10-day records), no integration to the date.
      {"2010.0704/L", "1.000030", "2455385.5000000", "1.000", false},
      {"2011.123118", "0.000001", "2455926.6800000", "0.00001", false},
      {"  1999,12,31.75  ", "0.0001", "2451544.2500000", "0.00069", false},
      {"J2400000.25", "2.12", "2400000.2500000", "2.500", false},
      // ISO 8601, the time of day included; "/" for "-".
      {"2024-03-15", "", "2460384.5000000", "1.000", false},
      {"2024-03-15T12:30", "", "2460385.0208333", "1.000", false},
      {"2024-03-15 12:30:05", "", "2460385.0208912", "1.000", false},
      {"2024/03/15", "", "2460384.5000000", "1.000", false},
      {"2024-03-15T06:00Z/L", "", "2460385.5000000", "1.000", false},  // the nearest record
      // The existing form keeps its meaning: a fraction of the day after MMDD.
      {"2024.03151230", "", "2460384.6230000", "1.000", false},
  };
  for (const Case& c : cases) {
    TravoRun run = e2e::MakeRun("entries", true);
    const Reached r = ReachedAfter(std::string(c.date) + "{Enter}" + c.step + "{Enter}", run);
    EXPECT_EQ(r.jd, c.jd) << c.date << " / " << c.step;
    EXPECT_EQ(r.step, c.shownStep) << c.date << " / " << c.step;
    EXPECT_EQ(r.backStep, c.back) << c.date << " / " << c.step;
  }
}

// Every data-set item, by key or by a click on its row, scans its data set,
// asks the date and the step, and reaches the ephemeris of that date.
TEST(SessionDialogs, EveryDataSetItemAsksTheDateAndTheStep) {
  for (const char* choose : {"1", "2", "3", "4", "5", "{Click 10,40}", "{Click 11,32}",
                             "{Click 12,54}", "{Click 13,40}", "{Click 14,40}"}) {
    TravoRun run = e2e::MakeRun("kinds", true);
    const Reached r = ReachedAfter("2000,1{Enter}2{Enter}", run, choose);
    const int date = run.Find("Input Date (YYYY");
    ASSERT_GT(date, 0) << choose;
    EXPECT_EQ(run.Dump(date).At(9, 20, 10), "Input Date") << choose;
    EXPECT_EQ(run.Dump(date + 1).At(13, 24, 15), "Input Tab. Step") << choose;
    EXPECT_EQ(r.jd, "2451544.5000000") << choose;
    EXPECT_EQ(r.step, "2.000") << choose;
  }
}

TEST(SessionDialogs, ClickForNowAndClickForOneDay) {
  TravoRun run = e2e::MakeRun("now", true);
  const double before = static_cast<double>(std::time(nullptr)) / 86400.0 + 2440587.5;
  const Reached r = ReachedAfter("{Click 3,3}{Click 3,3}", run);
  ASSERT_FALSE(r.jd.empty());
  // "Now" is the current UT, to the second (shown as TT: Delta-T is off).
  EXPECT_NEAR(std::stod(r.jd), before, 0.001);
  EXPECT_EQ(r.step, "1.000");
}

TEST(SessionDialogs, YearOutsideTheDataSetAsksAgain) {
  TravoRun run = e2e::MakeRun("range", true);
  e2e::Start(run, "{Enter}{Enter}11800.0101{Enter} abc{Enter} 2000,1{Enter}{Enter}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int message = run.Find("Allowed Range is");
  ASSERT_GT(message, 0);
  const Screen s = run.Dump(message);
  // DE421 records from 1850 to 2150, widened by 14 years on each side.
  EXPECT_EQ(s.At(1, 1, 32), "  Allowed Range is  1835 to 2164");
  EXPECT_EQ(s.At(2, 1, 27), "  Press a key to continue  ");
  // "abc" is no date: refused, and the date asked again.
  EXPECT_GT(run.Find("ERROR 13 is in AskDate at line", message + 1), message);
  EXPECT_GT(run.Find("JD:  2451544.5000000"), message);
}

// A year or Julian Day outside the data set is refused with the range, and
// an impossible entry with its reason beside the error line; each asked again.
TEST(SessionDialogs, EntriesRefusedWithTheirReason) {
  const struct {
    const char* entry;
    const char* error;   // the error line, or the range message
    const char* reason;  // the line under it ("" for the range message)
  } cases[] = {
      {"J2390000.25", "  Allowed Range is  1835 to 2164", ""},  // 1831
      {"J2600000", "  Allowed Range is  1835 to 2164", ""},     // 2406
      {"-0584-05-28", "  Allowed Range is  1835 to 2164", ""},
      {"J", "ERROR 13 is in AskDate at line", "Not a Julian Day: 'J'. Type J and the day, as J2460385.0"},
      {"Jnan", "ERROR 13 is in AskDate at line", "Not a Julian Day: 'Jnan'."},
      {"Jabc", "ERROR 13 is in AskDate at line", "Not a Julian Day: 'Jabc'."},
      {"abc", "ERROR 13 is in AskDate at line",
       "Not a date: 'abc'. Use 2024.0315, 2024,3,15, 2024-03-15 or J2460385.0"},
      {"2024-02-30", "ERROR 13 is in AskDate at line", "No day 30 in '2024-02-30': that month has 29 days"},
      {"2024-03-15T12:75", "ERROR 13 is in AskDate at line", "No time '12:75'"},
      {"1e300", "ERROR 6 is in AskDate at line", "The number is too large for a date"},
  };
  for (const auto& c : cases) {
    TravoRun run = e2e::MakeRun("refused", true);
    const Reached r = ReachedAfter(std::string(c.entry) + "{Enter}x2000,1{Enter}{Enter}", run);
    const int shown = run.Find(c.error);
    ASSERT_GT(shown, 0) << c.entry;
    const Screen s = run.Dump(shown);
    if (*c.reason) {
      EXPECT_EQ(s.At(23, 3, static_cast<int>(std::string(c.error).size())), c.error) << c.entry;
      EXPECT_EQ(s.At(24, 3, static_cast<int>(std::string(c.reason).size())), c.reason) << c.entry;
      EXPECT_EQ(s.At(24, 81, 1), "║") << c.entry;  // the reason stays inside the frame
    } else {
      EXPECT_EQ(s.At(1, 1, 32), c.error) << c.entry;
    }
    EXPECT_EQ(r.jd, "2451544.5000000") << c.entry;  // asked again, then taken
  }
}

TEST(SessionDialogs, OverflowingEntriesAreReportedAndAskedAgain) {
  TravoRun run = e2e::MakeRun("overflow", true);
  e2e::Start(run, "{Enter}{Enter}11e300{Enter}{Enter}2000,1{Enter}1e999{Enter}{Enter}3{Enter}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int dateError = run.Find("ERROR 6 is in AskDate at line");
  ASSERT_GT(dateError, 0);
  EXPECT_TRUE(run.Dump(dateError).Coloured(23, 3, 29, 12, 1));
  const int stepError = run.Find("ERROR 6 is in AskTabStep at line");
  EXPECT_GT(stepError, dateError);
  EXPECT_EQ(run.Dump(stepError).At(24, 3, 46), "The step is beyond 10 000 years (3652500 days)");
  EXPECT_GT(run.Find("Step=   3.000d"), dateError);
}

// The J dialog: text that is no date is reported and asked again (no jump to
// year 0), and Esc leaves it without a jump.
TEST(SessionDialogs, JumpDialogRefusesTextAndEscCancels) {
  TravoRun run = e2e::MakeRun("jump-dialog", true);
  e2e::Start(run, "{Enter}{Enter}12024.0315{Enter}{Enter}Jabc{Enter} 2025.0101{Enter}J{Esc}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int refused = run.Find("ERROR 13 is in AskDate at line");
  ASSERT_GT(refused, 0);
  const int jumped = run.Find("TT:  2025/01/01", refused);
  ASSERT_GT(jumped, 0);
  // After J and Esc the same epoch is shown again, and FINAL.SLF still holds it.
  EXPECT_GT(run.Find("TT:  2025/01/01", jumped + 1), jumped);
  EXPECT_EQ(run.Find("TT:  0000/", 1), 0);
  EXPECT_NEAR(std::atof(e2e::ReadText(run.cwd / "FINAL.SLF").c_str()), 2460676.5, 1e-6);
}

// The search set-up's body entry: a name no body has is said and asked
// again; a name on either side of "/" is that body (the run's banner names
// the pair the search uses).
TEST(SessionDialogs, SearchBodyNamesAreTakenOrRefused) {
  TravoRun run = e2e::MakeRun("search-names", true);
  e2e::Start(run, "{Enter}{Enter}12024.0315{Enter}{Enter}YANOPE/3{Enter}VENUS/0{Enter}5{Enter}"
                  "2024.0401{Enter}{Esc}{Esc}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int refused = run.Find("No body named NOPE");
  ASSERT_GT(refused, 0);
  EXPECT_GT(run.Find("between Venus & Sun", refused), refused);
}

// /O with every body is said and the angle asked again (it was dropped).
TEST(SessionDialogs, AnOptionThatDoesNotApplyIsSaid) {
  TravoRun run = e2e::MakeRun("search-option", true);
  e2e::Start(run, "{Enter}{Enter}12024.0315{Enter}{Enter}YA-1{Enter}1/O{Enter}1/C{Enter}"
                  "2024.0401{Enter}{Esc}{Esc}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int said = run.Find("/O does not apply");
  ASSERT_GT(said, 0);
  EXPECT_GT(run.Find("Looking for Close R.A. Conjun.", said), said);
}

// The manual site of "G": a value that is no number or beyond its limits is
// refused with a word and asked again; Esc keeps the old site and says so.
// The build's data with a CFG/ of the run's own, where the site is written.
TravoRun RunWithOwnSettings(const std::string& name) {
  TravoRun run = e2e::MakeRun(name, false);
  const e2e::fs::path build = TRAVO_BUILD_DIR;
  e2e::fs::remove_all(run.prog);
  e2e::fs::create_directories(run.prog);
  for (const char* dir : {"BIN", "ASC", "IMG"}) e2e::fs::create_directory_symlink(build / dir, run.prog / dir);
  e2e::fs::copy(build / "CFG", run.prog / "CFG", e2e::fs::copy_options::recursive);
  return run;
}

TEST(SessionDialogs, ManualSiteValuesAreRefusedWithAWord) {
  TravoRun run = RunWithOwnSettings("manual-site");
  e2e::Start(run, "{Enter}{Enter}12000.0101{Enter}{Enter}GNM95{Enter}45{Enter}abc{Enter}10{Enter}1e30{Enter}"
                  "120{Enter}{Esc}{Esc}");
  const int lat = run.Find("Refused: 95");
  ASSERT_GT(lat, 0) << run.stderrText;
  EXPECT_NE(e2e::ReadText(run.ScreenPath(lat, ".txt")).find("Lat. is -90 to 90"), std::string::npos);
  const int lon = run.Find("No number: abc", lat);
  ASSERT_GT(lon, lat);
  EXPECT_NE(e2e::ReadText(run.ScreenPath(lon, ".txt")).find("Lon. is -360 to 360"), std::string::npos);
  const int h = run.Find("Refused: 1e30", lon);
  ASSERT_GT(h, lon);
  EXPECT_NE(e2e::ReadText(run.ScreenPath(h, ".txt")).find("h is +-100000000 m"), std::string::npos);
  std::istringstream site(e2e::ReadText(run.prog / "CFG/GEOLOC.CRD"));
  double siteLat = 0, siteLon = 0, height = 0;
  ASSERT_TRUE(site >> siteLat >> siteLon >> height);
  EXPECT_DOUBLE_EQ(siteLat, 45);
  EXPECT_DOUBLE_EQ(siteLon, 10);
  EXPECT_DOUBLE_EQ(height, 120);

  TravoRun kept = RunWithOwnSettings("manual-site-esc");
  const std::string before = e2e::ReadText(kept.prog / "CFG/GEOLOC.CRD");
  e2e::Start(kept, "{Enter}{Enter}12000.0101{Enter}{Enter}GNM95{Enter}{Esc}{Wait 10}{Esc}{Esc}");
  ASSERT_EQ(kept.status, 0) << kept.stderrText;
  EXPECT_GT(kept.Find("Refused: 95"), 0);
  EXPECT_EQ(e2e::ReadText(kept.prog / "CFG/GEOLOC.CRD"), before);
}

// Where a typed value is replaced by a default or a limit, the screen says
// so: the star magnitude on the menu, the record count under its prompt,
// the search limits on the final-date screen.
TEST(SessionDialogs, ReplacedValuesAreSaid) {
  const struct {
    const char* keys;      // after the title's key
    const char* after;     // the screen that says it holds this
    const char* said;
  } cases[] = {
      {"abc{Enter}", "Select Option", "'abc' is no magnitude: 7.0 taken"},
      {"12{Enter}", "Select Option", "Max magnitude 9.0 taken: '12' is beyond 0.1-9.0"},
      {"{Enter}12024.0315{Enter}{Enter}FY-5{Enter}", "Do you want Time",
       "100 records: '-5' is no count from 1 to 9999999"},
      {"{Enter}12024.0315{Enter}{Enter}FY1e12{Enter}", "Do you want Time",
       "100 records: '1e12' is no count from 1 to 9999999"},
      {"{Enter}12024.0315{Enter}{Enter}FYabc{Enter}", "Do you want Time",
       "100 records: 'abc' is no count from 1 to 9999999"},
      {"{Enter}12024.0315{Enter}{Enter}YA-1{Enter}100{Enter}", "Input Final Date",
       "Max angle 45\u00b0, the largest for this search: '100' asked"},
      {"{Enter}12024.0315{Enter}{Enter}YAVenus{Enter}100{Enter}", "Input Final Date",
       "Max angle 75\u00b0, the largest for this search: '100' asked"},
      {"{Enter}12024.0315{Enter}{Enter}YS-1{Enter}1e12{Enter}", "Input Final Date",
       "Dmax 9999999 (/1000 km), the largest for this search: '1E12' asked"},
  };
  for (const auto& c : cases) {
    TravoRun run = e2e::MakeRun("said", true);
    e2e::Start(run, std::string("{Enter}") + c.keys + "{Esc}{Esc}{Esc}{Esc}");
    const int shown = run.Find(c.said);
    ASSERT_GT(shown, 0) << c.keys << run.stderrText;
    EXPECT_NE(e2e::ReadText(run.ScreenPath(shown, ".txt")).find(c.after), std::string::npos) << c.keys;
  }
  // Values that are taken as typed say nothing.
  TravoRun quiet = e2e::MakeRun("said-quiet", true);
  e2e::Start(quiet, "{Enter}8{Enter}12024.0315{Enter}{Enter}YA-1{Enter}20{Enter}{Esc}{Esc}{Esc}");
  EXPECT_EQ(quiet.Find("taken"), 0);
  EXPECT_EQ(quiet.Find("the largest for this search"), 0);
  EXPECT_GT(quiet.Find("Input Final Date"), 0);
}

// An unknown body at the I and Y body prompts is said and asked again (it ran
// the search for every body); the banner names the body finally taken.
TEST(SessionDialogs, UnknownBodiesAtTheSearchPromptsAreRefused) {
  const struct {
    const char* keys;
    const char* banner;
  } cases[] = {
      {"ISzzz{Enter}99999{Enter}Märs{Enter}Mars{Enter}", "Looking for Max. and Min. Right Ascens."},
      {"YAzzz{Enter}99999{Enter}Märs{Enter}Venus{Enter}5{Enter}", "between Venus &"},
  };
  for (const auto& c : cases) {
    TravoRun run = e2e::MakeRun("unknown-bodies", true);
    e2e::Start(run, std::string("{Enter}{Enter}12024.0315{Enter}{Enter}") + c.keys +
                        "2024.0401{Enter}{Esc}{Esc}{Esc}{Esc}");
    ASSERT_EQ(run.status, 0) << c.keys << run.stderrText;
    const int a = run.Find("No body named ZZZ");
    ASSERT_GT(a, 0) << c.keys;
    const int b = run.Find("No body number 99999", a);
    ASSERT_GT(b, a) << c.keys;
    const int u = run.Find("No body named MäRS", b);
    ASSERT_GT(u, b) << c.keys;
    EXPECT_GT(run.Find(c.banner, u), u) << c.keys;
  }
}

// ---------------------------------------------------------------- options panel

struct PanelLine {
  const char* text;
  int colour;
};

void ExpectPanel(const Screen& s, const std::vector<PanelLine>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const int row = 9 + static_cast<int>(i);
    const int n = static_cast<int>(std::string(lines[i].text).size());
    EXPECT_EQ(s.At(row, 27, n), lines[i].text) << "row " << row;
    EXPECT_TRUE(s.Coloured(row, 27, n, lines[i].colour, 1)) << lines[i].text;
  }
}

TEST(SessionDialogs, OptionsPanelDefaultsAndCycling) {
  TravoRun run = e2e::MakeRun("panel");
  e2e::Start(run, "{Enter}XGGGFFFBCDEHI{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  ExpectPanel(run.Dump(3), {
                               {" A. Moon Tid. Accel: Default", 10},
                               {" B. Planet Perturb:  Locked", 10},
                               {" C. Minor B. Perturb:    Off", 10},
                               {" D. Relativ. Perturb:     On", 10},
                               {" E. Pure Newt.PointMass: Off", 10},
                               {" F. Solar Mass Loss: Default", 10},
                               {" G. Integ. Order: 14  Normal", 10},
                               {" H. Extended Precis: Pl.-Sun", 10},
                               {" I. Trap Collisions: Off", 10},
                               {" Esc.                 Accept ", 14},
                           });
  const PanelLine kG[] = {{" G. Integ. Order: 16  Medium", 12},
                          {" G. Integ. Order: 18    High", 11},
                          {" G. Integ. Order: 14  Normal", 10}};
  const PanelLine kF[] = {{" F. Solar Mass Loss: Ignored", 12},
                          {" F. Solar Mass Loss:  Forced", 11},
                          {" F. Solar Mass Loss: Default", 10}};
  for (int i = 0; i < 3; ++i) {
    const Screen g = run.Dump(4 + i);
    EXPECT_EQ(g.At(15, 27, 28), kG[i].text);
    EXPECT_TRUE(g.Coloured(15, 27, 28, kG[i].colour, 1));
    const Screen f = run.Dump(7 + i);
    EXPECT_EQ(f.At(14, 27, 28), kF[i].text);
    EXPECT_TRUE(f.Coloured(14, 27, 28, kF[i].colour, 1));
  }
  const Screen all = run.Dump(15);  // after B C D E H I
  ExpectPanel(all, {
                       {" A. Moon Tid. Accel: Default", 10},
                       {" B. Planet Perturb: Unlocked", 12},
                       {" C. Minor B. Perturb:     On", 12},
                       {" D. Relativ. Perturb:    Off", 12},
                       {" E. Pure Newt.PointMass:  On", 12},
                       {" F. Solar Mass Loss: Default", 10},
                       {" G. Integ. Order: 14  Normal", 10},
                       {" H. Extended Precis:  Full", 12},
                       {" I. Trap Collisions:  On", 12},
                   });
  EXPECT_EQ(e2e::ReadText(run.cwd / "COLLIS.LOG"), "     TJ2000          #1      #2   \n");
  EXPECT_EQ(e2e::ReadText(run.cwd / "EJECTED.LOG"), "     TJ2000          #\n");
}

TEST(SessionDialogs, OptionsPanelTidalValueAndClicks) {
  TravoRun run = e2e::MakeRun("tidal");
  // A by click with a negative value; G by click; a click outside the panel's
  // columns does nothing; a click on the Esc line accepts; "X" opens it again
  // and the value given is still there (the menu keeps it while it is shown).
  e2e::Start(run,
             "{Enter}X{Click 9,30}-25.9{Enter}{Click 15,40}{Click 15,60}{Click 18,30}"
             "XA{Enter}!{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int prompt = run.Find("Input val.(ENTER for Default)");
  ASSERT_GT(prompt, 0);
  const Screen p = run.Dump(prompt);
  EXPECT_EQ(p.At(19, 27, 29), "DE406 Def: 25.83 arcsecs/Cy^2");
  EXPECT_EQ(p.At(20, 27, 29), "DE421 Def: 25.85 arcsecs/Cy^2");
  EXPECT_EQ(p.At(21, 27, 29), "Input val.(ENTER for Default)");
  EXPECT_EQ(p.At(22, 27, 2), "? ");
  const Screen after = run.Dump(prompt + 1);
  EXPECT_EQ(after.At(9, 27, 27), " A. Moon Tid. Accel: 25.900");
  EXPECT_TRUE(after.Coloured(9, 27, 27, 12, 1));
  EXPECT_EQ(after.At(19, 27, 29), std::string(29, ' '));  // the prompt is cleared
  EXPECT_EQ(run.Dump(prompt + 2).At(15, 27, 28), " G. Integ. Order: 16  Medium");
  EXPECT_EQ(run.Dump(prompt + 3).At(15, 27, 28), " G. Integ. Order: 16  Medium");
  // Accepted: the menu again, then the panel opened again keeps the order.
  EXPECT_EQ(run.Dump(prompt + 4).At(20, 32, 20), "X.     Extra Options");
  const Screen again = run.Dump(prompt + 5);
  EXPECT_EQ(again.At(15, 27, 28), " G. Integ. Order: 16  Medium");
  EXPECT_EQ(again.At(9, 27, 27), " A. Moon Tid. Accel: 25.900");
  // A with an empty line restores the default.
  EXPECT_EQ(run.Dump(run.Find("Input val.", prompt + 5) + 1).At(9, 27, 28),
            " A. Moon Tid. Accel: Default");
}

}  // namespace
