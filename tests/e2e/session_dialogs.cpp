// The date and output-step dialogs reached from menu item "1." (on a
// two-record fixture data set whose years are 1986..2068), and the
// "Extra Options" panel reached with "X".
#include <gtest/gtest.h>

#include <ctime>

#include "travo_run.h"

namespace {

using e2e::TravoRun;
using e2e::Screen;

const std::string kNotice = "Not available yet: jump to JD ";

// The requested start as the menu notice shows it.
std::string NoticeAfter(const std::string& keys, TravoRun& run) {
  e2e::Start(run, "{Enter}1" + keys + "{Esc}");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  const Screen menu = run.Dump(run.Dumps() - 1);
  const std::string row = menu.At(24, 3, 76);
  const size_t end = row.find_last_not_of(' ');
  return end == std::string::npos ? "" : row.substr(0, end + 1);
}

TEST(SessionDialogs, DatePromptAndStepPromptAtTheirCells) {
  TravoRun run = e2e::MakeRun("prompts");
  e2e::Start(run, "{Enter}12000.0101{Enter}1{Enter}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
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
  EXPECT_EQ(date.At(2, 14, 25), "#### BANNER LINE ONE ####");
  EXPECT_EQ(date.At(1, 1, 1), "╔");

  const Screen step = run.Dump(4);
  EXPECT_EQ(step.At(11, 61, 9), "2000.0101");  // the date as typed stays
  EXPECT_EQ(step.At(13, 24, 28), "Input Tab. Step (dd.hhmmss) ");
  EXPECT_EQ(step.At(14, 24, 28), "(press ENTER for 1 d step)  ");
  EXPECT_TRUE(step.Coloured(13, 24, 28, 14, 1));
  EXPECT_TRUE(step.Coloured(14, 52, 7, 15, 0));
}

TEST(SessionDialogs, DateAndStepEntries) {
  struct Case {
    const char* date;
    const char* step;
    const char* notice;
  };
  const Case cases[] = {
      {"2000.0101", "0.0130", "2451544.50000, step 0.062500 d"},
      {"2000,1", "", "2451544.50000, step 1.000000 d"},
      {"2000,0,0", "0", "2451544.50000, step 1.000000 d"},
      {"J2451545", "-1", "2451545.00000, step 1.000000 d back"},
      {"2010.0704/L", "1.000030", "2455381.50000 /L, step 1.000347 d"},
      {"2011.123118", "0.000001", "2455926.68000, step 0.000012 d"},
      {"  1999,12,31.75  ", "0.0001", "2451544.25000, step 0.000694 d"},
      {"J-100000", "2.12", "-100000.00000, step 2.500000 d"},  // a Julian Day is not range-checked
  };
  for (const Case& c : cases) {
    TravoRun run = e2e::MakeRun("entries");
    const std::string notice =
        NoticeAfter(std::string(c.date) + "{Enter}" + c.step + "{Enter}", run);
    EXPECT_EQ(notice, kNotice + c.notice) << c.date << " / " << c.step;
  }
}

// Every data-set item, by key or by a click on its row, scans its data set
// and asks the date and the step.
TEST(SessionDialogs, EveryDataSetItemAsksTheDateAndTheStep) {
  for (const char* choose : {"1", "2", "3", "4", "5", "{Click 10,40}", "{Click 11,32}",
                             "{Click 12,54}", "{Click 13,40}", "{Click 14,40}"}) {
    TravoRun run = e2e::MakeRun("kinds");
    e2e::Start(run, std::string("{Enter}") + choose + "2000,1{Enter}2{Enter}{Esc}");
    ASSERT_EQ(run.status, 0) << choose << run.stderrText;
    EXPECT_EQ(run.Dump(3).At(9, 20, 10), "Input Date") << choose;
    EXPECT_EQ(run.Dump(4).At(13, 24, 15), "Input Tab. Step") << choose;
    EXPECT_EQ(run.Dump(5).At(24, 3, 60), kNotice + "2451544.50000, step 2.000000 d") << choose;
  }
}

TEST(SessionDialogs, ClickForNowAndClickForOneDay) {
  TravoRun run = e2e::MakeRun("now");
  const double before = static_cast<double>(std::time(nullptr)) / 86400.0 + 2440587.5;
  const std::string notice = NoticeAfter("{Click 3,3}{Click 3,3}", run);
  ASSERT_EQ(notice.substr(0, kNotice.size()), kNotice);
  const double jd = std::stod(notice.substr(kNotice.size()));
  // "Now" is the current UT, to the second (the program's loadEpoch is JD - 0.5
  // from the date; the notice shows it back as a Julian Day).
  EXPECT_NEAR(jd, before, 0.001);
  EXPECT_NE(notice.find("step 1.000000 d"), std::string::npos);
}

TEST(SessionDialogs, YearOutsideTheDataSetAsksAgain) {
  TravoRun run = e2e::MakeRun("range");
  e2e::Start(run, "{Enter}11900.0101{Enter} abc{Enter} 2000,1{Enter}{Enter}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int message = run.Find("Allowed Range is");
  ASSERT_GT(message, 0);
  const Screen s = run.Dump(message);
  EXPECT_EQ(s.At(1, 1, 32), "  Allowed Range is  1986 to 2068");
  EXPECT_EQ(s.At(2, 1, 27), "  Press a key to continue  ");
  // "abc" has the value 0: year 0 is outside too.
  EXPECT_GT(run.Find("Allowed Range is", message + 1), message);
  EXPECT_EQ(run.Dump(run.Dumps() - 1).At(24, 3, static_cast<int>(kNotice.size()) + 13),
            kNotice + "2451544.50000");
}

TEST(SessionDialogs, OverflowingEntriesAreReportedAndAskedAgain) {
  TravoRun run = e2e::MakeRun("overflow");
  e2e::Start(run, "{Enter}11e300{Enter}{Enter}2000,1{Enter}1e999{Enter}{Enter}3{Enter}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int dateError = run.Find("ERROR 6 is in AskDate at line");
  ASSERT_GT(dateError, 0);
  EXPECT_TRUE(run.Dump(dateError).Coloured(23, 3, 29, 12, 1));
  EXPECT_GT(run.Find("ERROR 6 is in AskTabStep at line"), dateError);
  EXPECT_EQ(run.Dump(run.Dumps() - 1).At(24, 3, 60), kNotice + "2451544.50000, step 3.000000 d");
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
