// The Delta-T mode dialog of the ephemeris screen on a headless console.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/errors.h"
#include "delta_t_files.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/key_script.h"
#include "reduce/delta_t_menu.h"

using travo::timescale::DeltaTMode;

using namespace travo::timescale;
using namespace travo::reduce;
namespace fs = std::filesystem;

namespace {

using delta_t_files::ReadAll;
using delta_t_files::TempDir;

// The dialog on a headless console, driven by a key script.
class DeltaTDialog : public ::testing::Test {
 protected:
  static constexpr int kTop = 14, kLeft = 76;
  void SetUp() override {
    dir = TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    cfg = dir.string() + "/";
    console = std::make_unique<travo::platform::Console>(travo::platform::MakeHeadlessBackend());
    console->Resize(99, 35);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Runs the dialog with the keys; a script that runs out leaves the screen as it was.
  bool Run(const std::string& keys) {
    console->SetScript(travo::platform::ParseKeyScript(keys, false));
    try {
      DeltaTMenu(*console, settings, cfg, kTop, kLeft);
    } catch (const travo::platform::ScriptExhausted&) {
      return false;
    }
    return true;
  }
  std::string Panel(int r) { return console->RowText(kTop + r).substr(kLeft - 1, kDeltaTPanelWidth); }

  fs::path dir;
  std::string cfg;
  std::unique_ptr<travo::platform::Console> console;
  DeltaTSettings settings;
};

TEST_F(DeltaTDialog, ShowsTheMenuInThePanel) {
  console->ShowCursor(true);
  EXPECT_FALSE(Run(""));
  EXPECT_EQ(Panel(0), "Select Mode       ");
  EXPECT_EQ(Panel(1), std::string(18, ' '));
  EXPECT_EQ(Panel(2), " A   Auto         ");
  EXPECT_EQ(Panel(3), " F   Fixed        ");
  EXPECT_EQ(Panel(4), " C   Custom       ");
  EXPECT_EQ(Panel(5), "Esc  Off          ");
  EXPECT_TRUE(console->CursorVisible());  // restored when the dialog is left
  // Which model Auto follows, and how to choose the other.
  EXPECT_EQ(Panel(7), "Auto=SMH 2016     ");
  EXPECT_EQ(Panel(8), "(travo with       ");
  EXPECT_EQ(Panel(9), " --deltat-poly:   ");
  EXPECT_EQ(Panel(10), " polynomials)     ");
  SetDeltaTAutoModel(DeltaTAutoModel::kPolynomials);
  EXPECT_FALSE(Run(""));
  SetDeltaTAutoModel(DeltaTAutoModel::kReconstruction);
  EXPECT_EQ(Panel(7), "Auto=polynomials  ");
  EXPECT_EQ(Panel(8), "(travo without    ");
  EXPECT_EQ(Panel(10), " SMH 2016)        ");
}

TEST_F(DeltaTDialog, ModesByKeyAndClick) {
  struct Case {
    const char* keys;
    int mode;
    double a;
  } cases[] = {
      {"a", 1, 7},
      {"F65.5{Enter}", 2, 65.5},
      {"f{Enter}", 2, 0},      // empty line: 0
      // A fixed value that is no number, or beyond +-1000000 s, is refused and asked again.
      {"Fabc{Enter}12{Enter}", 2, 12},
      {"F1e300{Enter}5{Enter}", 2, 5},
      {"F-99999999{Enter}{Enter}", 2, 0},
      {"Fnan{Enter}inf{Enter}0x10{Enter}12s{Enter}-1000000{Enter}", 2, -1000000},
      {"F1000000{Enter}", 2, 1000000},
      {"F 1.5e2 {Enter}", 2, 150},
      {"{Esc}", 0, 7},
      {"x{Click 16,80}", 1, 7},         // row of " A   Auto"
      {"{Click 17,80}-2{Enter}", 2, -2},  // row of " F   Fixed"
      {"{Click 19,80}", 0, 7},           // row of "Esc  Off"
      {"{Click 17,10}a", 1, 7},          // a click outside the panel is ignored
  };
  for (const auto& c : cases) {
    settings = DeltaTSettings{DeltaTMode::kAuto, 7, 0, 0};
    console->ShowCursor(true);
    console->MouseOn(false);
    ASSERT_TRUE(Run(c.keys)) << c.keys;
    EXPECT_EQ(static_cast<int>(settings.mode), c.mode) << c.keys;
    EXPECT_DOUBLE_EQ(settings.a, c.a) << c.keys;
    // Cursor and mouse back as they were.
    EXPECT_TRUE(console->CursorVisible()) << c.keys;
    EXPECT_FALSE(console->MouseEnabled()) << c.keys;
  }
}

TEST_F(DeltaTDialog, AFixedValueOutOfRangeIsRefusedWithTheRange) {
  EXPECT_FALSE(Run("F1e300{Enter}"));
  EXPECT_EQ(Panel(0), "Enter Delta-T     ");
  EXPECT_EQ(Panel(2), "(s, +-1000000)    ");
  EXPECT_EQ(Panel(4), "'1e300'           ");
  EXPECT_EQ(Panel(5), "refused: Delta-T  ");
  EXPECT_EQ(Panel(6), "is -1000000 to    ");
  EXPECT_EQ(Panel(7), "1000000 seconds   ");
  EXPECT_EQ(Panel(1), std::string(18, ' '));  // the entry is cleared for the next one
  EXPECT_FALSE(Run("Fa-very-long-entry-text{Enter}"));
  EXPECT_EQ(Panel(4), "'a-very-long-'    ");  // the field takes 12 characters
}

TEST_F(DeltaTDialog, CustomShowsStoredValuesAndRewritesTheFile) {
  std::ofstream(cfg + "DELTAT.COF") << "60\n0.5\n0.01\n";
  EXPECT_FALSE(Run("C"));
  EXPECT_EQ(Panel(0), "D=A+B*T+C*T^2     ");
  EXPECT_EQ(Panel(1), "T=y from J2000    ");
  EXPECT_EQ(Panel(2), "Enter A, B, C     ");
  EXPECT_EQ(Panel(4), "A=    60.0000     ");
  EXPECT_EQ(Panel(5), "Enter = accept    ");

  settings = DeltaTSettings{};
  ASSERT_TRUE(Run("C{Enter}1.5{Enter}{Enter}"));
  EXPECT_EQ(settings.mode, DeltaTMode::kCustom);
  EXPECT_DOUBLE_EQ(settings.a, 60);
  EXPECT_DOUBLE_EQ(settings.b, 1.5);
  EXPECT_DOUBLE_EQ(settings.c, 0.01);
  EXPECT_EQ(Panel(7), "B=  0.5000000     ");  // the value before the entry
  EXPECT_EQ(Panel(10), "C= 0.010000000    ");
  EXPECT_EQ(ReadAll(cfg + "DELTAT.COF"), "60\n1.5\n0.01\n");
}

TEST_F(DeltaTDialog, CustomWithoutFileReportsAndKeepsTheMode) {
  settings = DeltaTSettings{DeltaTMode::kOff, 5, 6, 7};
  ASSERT_TRUE(Run("C"));
  EXPECT_EQ(settings.mode, DeltaTMode::kOff);
  EXPECT_DOUBLE_EQ(settings.a, 5);
  const std::string text = Panel(0) + " " + Panel(1) + " " + Panel(2);
  EXPECT_NE(text.find("ERROR 53 is in"), std::string::npos) << text;
  EXPECT_NE(text.find("DeltaTMenu at"), std::string::npos) << text;
  EXPECT_NE(text.find("line"), std::string::npos) << text;
  // The reason after it, wrapped at blanks; of the path its end, the file's name.
  std::string all;
  for (int r = 0; r < kDeltaTPanelRows; ++r) all += Panel(r) + "|";
  EXPECT_NE(all.find("|File not found:   |"), std::string::npos) << all;
  EXPECT_NE(all.find("/DELTAT.COF"), std::string::npos) << all;
  EXPECT_FALSE(fs::exists(cfg + "DELTAT.COF"));
}

}  // namespace
