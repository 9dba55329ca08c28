// The "Extra Options" panel on a headless console: labels and colours,
// cycling, the locked argument, clicks and the collision logs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/session_state.h"
#include "platform/backend.h"
#include "platform/key_script.h"
#include "session/options_panel.h"

namespace travo::session {
namespace {

using platform::Console;

// Console rows and columns count from 1, and row kTop is the one above item A. Item i sits on row
// kTop + 1 + i, so G, item 6, is on row 10.
constexpr int kTop = 3, kLeft = 40;

// The options, order choice and tidal value outlive a run, while the console is new each time. A
// second Run on the same Panel therefore starts from the settings the first one left, which the
// log test relies on.
struct Panel {
  std::unique_ptr<Console> console;
  DynamicalOptions options;
  int orderChoice = 0;
  double tidal = 0;

  void Run(const std::string& keys, int locked = 0) {
    console = std::make_unique<Console>(platform::MakeHeadlessBackend());
    console->Resize(81, 26);
    console->SetScript(platform::ParseKeyScript(keys, false));
    ShowDynamicalOptions(*console, options, orderChoice, tidal, locked, kTop, kLeft);
  }
  // RowText gives a string indexed from 0, hence kLeft - 1 for the 1-based column.
  std::string Line(int item) const {
    return console->RowText(kTop + 1 + item).substr(kLeft - 1, kOptionsPanelWidth);
  }
};

// Binary mode keeps line ends as written, so the headers compare byte for byte. A file that cannot
// be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(OptionsPanelTest, DefaultLines) {
  const DynamicalOptions defaults;
  const struct {
    const char* text;
    int colour;
  } expected[] = {
      {" A. Moon Tid. Accel: Default", 10}, {" B. Planet Perturb:  Locked", 10},
      {" C. Minor B. Perturb:    Off", 10}, {" D. Relativ. Perturb:     On", 10},
      {" E. Pure Newt.PointMass: Off", 10}, {" F. Solar Mass Loss: Default", 10},
      {" G. Integ. Order: 14  Normal", 10}, {" H. Extended Precis: Pl.-Sun", 10},
      {" I. Trap Collisions: Off", 10},     {" Esc.                 Accept ", 14},
  };
  for (int i = 0; i < 10; ++i) {
    const OptionLine line = OptionsPanelLine(i, defaults, 0, 0);
    EXPECT_EQ(line.text, expected[i].text);
    EXPECT_EQ(line.colour, expected[i].colour) << expected[i].text;
  }
}

TEST(OptionsPanelTest, TidalValueMask) {
  EXPECT_EQ(TidalValueText(0), "Default");
  EXPECT_EQ(TidalValueText(25.85), "25.850");
  EXPECT_EQ(TidalValueText(5), " 5.000");
  EXPECT_EQ(TidalValueText(123.4), "%123.400");  // does not fit the mask
}

// The order shown is always the order run: 2 x orderIndex + 2.
TEST(OptionsPanelTest, OrderLabelMatchesTheOrderRun) {
  for (int choice : {0, -1, 1}) {
    const std::string text = OptionsPanelLine(6, {}, choice, 0).text;
    const int shown = std::stoi(text.substr(std::string(" G. Integ. Order: ").size(), 2));
    EXPECT_EQ(shown, 2 * ConvertOrderChoice(choice) + 2) << text;
  }
  // Fixed values as well, since the loop alone would pass if label and conversion shifted
  // together: choices 0, -1 and 1 give orders 14, 16 and 18.
  EXPECT_EQ(ConvertOrderChoice(0), 6);
  EXPECT_EQ(ConvertOrderChoice(-1), 7);
  EXPECT_EQ(ConvertOrderChoice(1), 8);
}

// G steps the order 0, -1, 1 and back to 0; F steps the mass loss -1, 0, 1 and back to -1. The
// last two scripts hold no Esc and end on a key that names no item, yet the call must return with
// every key consumed.
TEST(OptionsPanelTest, CyclingKeys) {
  const struct {
    const char* keys;
    int order;
    int massLoss;
  } cases[] = {
      {"G{Esc}", -1, -1}, {"GG{Esc}", 1, -1}, {"GGG{Esc}", 0, -1}, {"g{Esc}", -1, -1},
      {"F{Esc}", 0, 0},   {"FF!", 0, 1},      {"FFFX", 0, -1},
  };
  for (const auto& c : cases) {
    Panel p;
    p.Run(c.keys);
    EXPECT_EQ(p.orderChoice, c.order) << c.keys;
    EXPECT_EQ(p.options.solarMassLoss, c.massLoss) << c.keys;
    EXPECT_TRUE(p.console->ScriptFinished()) << c.keys;
  }
}

TEST(OptionsPanelTest, SwitchesInvertAndColoursShowTheChange) {
  Panel p;
  p.Run("BCDEH{Esc}");
  EXPECT_TRUE(p.options.planetPerturbLock);
  EXPECT_TRUE(p.options.minorBodiesAttract);
  EXPECT_FALSE(p.options.minorRelativity);
  EXPECT_FALSE(p.options.fullModel);
  EXPECT_TRUE(p.options.extendedPairs);
  // This label runs opposite to its field: fullModel false reads as "On".
  EXPECT_EQ(p.Line(4), " E. Pure Newt.PointMass:  On ");
  // E is item 4, so its row is kTop + 5; colour 12 marks a changed setting, 10 an untouched one.
  EXPECT_EQ(p.console->At(kTop + 5, kLeft).fg, 12);
  EXPECT_EQ(p.console->At(kTop + 1, kLeft).fg, 10);  // A untouched
}

TEST(OptionsPanelTest, TidalValueIsStoredAsItsMagnitude) {
  const struct {
    const char* keys;
    double value;
  } cases[] = {{"A-25.9{Enter}{Esc}", 25.9}, {"A25.83{Enter}{Esc}", 25.83},
               {"A25{Enter}A{Enter}{Esc}", 0}, {"A0{Enter}{Esc}", 0}, {"Axyz{Enter}{Esc}", 0}};
  for (const auto& c : cases) {
    Panel p;
    // Starting from 3 shows that the zero results were really stored: an empty entry, 0 and text
    // that is no number each reset the value.
    p.tidal = 3;
    p.Run(c.keys);
    EXPECT_DOUBLE_EQ(p.tidal, c.value) << c.keys;
  }
}

TEST(OptionsPanelTest, OverflowingTidalValueIsReportedAndKeepsTheOldValue) {
  Panel p;
  p.tidal = 25.85;
  // The second Enter answers the error report. G then has to reach the panel, which shows that it
  // is still open.
  p.Run("A1e999{Enter}{Enter}G{Esc}");
  EXPECT_DOUBLE_EQ(p.tidal, 25.85);
  EXPECT_EQ(p.orderChoice, -1);
  EXPECT_TRUE(p.console->ScriptFinished());
}

// With the lock set, A, E and F change nothing while G and B still act. Had A opened its prompt,
// the following letters would have gone into the entry and the order would not have moved.
TEST(OptionsPanelTest, LockedKeepsTheModelButRedraws) {
  Panel p;
  p.tidal = 25.85;
  p.Run("AEFGB{Esc}", 1);  // no tidal prompt is shown: the script has no answer for it
  EXPECT_DOUBLE_EQ(p.tidal, 25.85);
  EXPECT_TRUE(p.options.fullModel);
  EXPECT_EQ(p.options.solarMassLoss, -1);
  EXPECT_EQ(p.orderChoice, -1);              // G is not locked
  EXPECT_TRUE(p.options.planetPerturbLock);
  EXPECT_EQ(p.Line(0), " A. Moon Tid. Accel: 25.850  ");
  EXPECT_TRUE(p.console->ScriptFinished());
}

// Clicks are given as row, column. Row 6 is C and row 13 the Esc line; column 68 is the last of
// the panel's 29 columns, and column 39 lies just outside it.
TEST(OptionsPanelTest, ClicksActAsTheirKeys) {
  Panel p;
  // G (row top+7), a click left of the panel (ignored), I off again is not
  // asked here: C, then the Esc line.
  p.Run("{Click 10,41}{Click 10,39}{Click 6,68}{Click 13,50}");
  // One step only: had the click at column 39 counted as G too, the choice would be 1.
  EXPECT_EQ(p.orderChoice, -1);
  EXPECT_TRUE(p.options.minorBodiesAttract);
  EXPECT_TRUE(p.console->ScriptFinished());
}

// The logs are opened by bare name in the current directory, so each test moves to a directory of
// its own, named by process id.
class LogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("travo_logs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Leave the directory before it is removed, so that later tests have a valid current
    // directory.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, old_;
};

TEST_F(LogsTest, TrapOnCreatesBothLogsAndOffOnEmptiesThem) {
  Panel p;
  p.Run("I{Esc}");
  EXPECT_TRUE(p.options.trapCollisions);
  EXPECT_EQ(ReadFile("COLLIS.LOG"), "     TJ2000          #1      #2   \n");
  EXPECT_EQ(ReadFile("EJECTED.LOG"), "     TJ2000          #\n");
  {
    // The temporary stream closes at the end of the statement, so the record is on disk before the
    // next run.
    std::ofstream("COLLIS.LOG", std::ios::app) << "  1234.000       1      2   Sun       Mercury\n";
    std::ofstream("EJECTED.LOG", std::ios::app) << "record\n";
  }
  p.Run("I{Esc}");  // off: the logs stay as they are
  EXPECT_FALSE(p.options.trapCollisions);
  EXPECT_NE(ReadFile("COLLIS.LOG").find("Mercury"), std::string::npos);
  p.Run("I{Esc}");  // on again: emptied to their headers
  EXPECT_EQ(ReadFile("COLLIS.LOG"), "     TJ2000          #1      #2   \n");
  EXPECT_EQ(ReadFile("EJECTED.LOG"), "     TJ2000          #\n");
}

TEST_F(LogsTest, UnwritableLogIsReportedAndThePanelStaysOpen) {
  std::filesystem::create_directories("COLLIS.LOG");  // a directory where the log should go
  Panel p;
  p.Run("I{Enter}G{Esc}");
  EXPECT_EQ(p.orderChoice, -1);  // the panel went on after the error
  EXPECT_TRUE(p.console->ScriptFinished());
  EXPECT_TRUE(std::filesystem::is_directory("COLLIS.LOG"));
}

}  // namespace
}  // namespace travo::session
