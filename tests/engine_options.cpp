// The "Extra Options" panel: labels and colours, the cycles of F and G, the
// locked items, the tidal-acceleration input and the collision logs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "scripted_console.h"
#include "engine/collisions.h"
#include "engine/options_panel.h"
#include "platform/console.h"

using namespace travo;
using namespace travo::engine;

using scripted::ScriptedConsole;

namespace {

// Moves the test into its own scratch directory, since the log files are opened by bare name in
// the current directory. The process id and the test name keep parallel runs apart. The destructor
// goes back to the old directory first, because some platforms refuse to remove the current one.
struct InTempDir {
  std::filesystem::path old, dir;
  InTempDir() {
    old = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() /
          (std::string("travo_opt_") + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  ~InTempDir() {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
};

}  // namespace

TEST(Options, DefaultPanel) {
  auto con = ScriptedConsole("{Esc}");
  DynamicalOptions o;
  SessionState s;
  double tidal = 0;
  ShowDynamicalOptions(*con, o, s, tidal, 0, 3, 10);
  EXPECT_EQ(con->RowText(4).substr(9, 28), " A. Moon Tid. Accel: Default");
  EXPECT_EQ(con->RowText(8).substr(9, 28), " E. Pure Newt.PointMass: Off");
  EXPECT_EQ(con->RowText(10).substr(9, 28), " G. Integ. Order: 14  Normal");
  EXPECT_EQ(con->RowText(13).substr(9, 29), " Esc.                 Accept ");
  EXPECT_EQ(con->At(4, 10).fg, 10);
}

// The same options and order index are carried through all the presses, so the third press must
// restore the starting value. For G, the index maps to 7, 8 and then 6 again. The leading blanks
// in the texts belong to the value: they keep the right edge of the column fixed.
TEST(Options, CyclesReturnToTheStart) {
  DynamicalOptions o;
  int order = 0;
  const char* g[] = {"16  Medium", "18    High", "14  Normal"};
  const int rows[] = {7, 8, 6};
  for (int i = 0; i < 3; ++i) {
    ToggleOption('G', o, order, false);
    EXPECT_EQ(OptionValueText('G', o, order), g[i]);
    EXPECT_EQ(ConvertOrderChoice(order), rows[i]);
  }
  const char* f[] = {"Ignored", " Forced", "Default"};
  const int colours[] = {12, 11, 10};
  for (int i = 0; i < 3; ++i) {
    ToggleOption('F', o, order, false);
    EXPECT_EQ(OptionValueText('F', o, order), f[i]);
    EXPECT_EQ(OptionColour('F', o, order), colours[i]);
  }
}

// The only change in this call is the -1 where the other tests pass 0. It makes A, E and F dead
// keys, while C still works.
TEST(Options, LockedItemsDoNotChange) {
  auto con = ScriptedConsole("AEFC{Esc}");
  DynamicalOptions o;
  SessionState s;
  double tidal = 0;
  ShowDynamicalOptions(*con, o, s, tidal, -1, 3, 10);
  EXPECT_EQ(o.fullModel, kOn);
  EXPECT_EQ(o.solarMassLoss, -1);
  EXPECT_EQ(tidal, 0);
  EXPECT_EQ(o.minorBodiesAttract, kOn);  // C is not locked
  EXPECT_EQ(con->At(6, 10).fg, 12);      // and is redrawn as changed
}

TEST(Options, TidalInputTakesTheAbsoluteValue) {
  struct Case {
    const char* keys;
    double want;
  };
  const Case cases[] = {{"A-26.1{Enter}{Esc}", 26.1}, {"A25.9{Enter}A{Enter}{Esc}", 0},
                        {"A0{Enter}{Esc}", 0}};
  for (const Case& c : cases) {
    auto con = ScriptedConsole(c.keys);
    DynamicalOptions o;
    SessionState s;
    double tidal = 25;
    ShowDynamicalOptions(*con, o, s, tidal, 0, 3, 10);
    EXPECT_DOUBLE_EQ(tidal, c.want) << c.keys;
  }
}

TEST(Options, ClickOnAnItemActsAsItsKey) {
  // The second click also ends the panel, as no Esc key is scripted.
  auto con = ScriptedConsole("{Click 11,15}{Click 13,12}");  // row of H, then the Esc line
  DynamicalOptions o;
  SessionState s;
  double tidal = 0;
  ShowDynamicalOptions(*con, o, s, tidal, 0, 3, 10);
  EXPECT_EQ(o.extendedPairs, kOn);
}

TEST(Options, TrappingOnRestartsBothLogs) {
  InTempDir tmp;
  DynamicalOptions o;
  int order = 0;
  ToggleOption('I', o, order, false);
  { std::ofstream("COLLIS.LOG", std::ios::app) << "record\n"; }
  // The stream above is closed by its block, so the record is on disk before trapping is switched
  // again.
  ToggleOption('I', o, order, false);  // off
  ToggleOption('I', o, order, false);  // on again: emptied
  std::ifstream in("COLLIS.LOG");
  // The parentheses around the first iterator keep this line from being parsed as a function
  // declaration.
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, std::string(kCollisionLogHeader) + "\n");
  EXPECT_TRUE(std::filesystem::exists("EJECTED.LOG"));
}
