// The real program's word for entries it cannot use at the start: a file
// name refused by "6." / "7." comes back to the menu with the reason (Esc
// stays silent), and clones asked for from a library without uncertainties
// say so in the asteroid dialog.
#include <gtest/gtest.h>

#include "travo_run.h"

namespace {

using e2e::Screen;
using e2e::TravoRun;

// The last dump of the main menu (0 when none).
int LastMenu(const TravoRun& run) { return run.FindLast("Select Option"); }

TEST(SessionFileMessages, RefusedFileNamesComeBackToTheMenuWithTheReason) {
  const std::string rules = "File names are 6 to 12 characters, without a path: ";
  struct Case {
    const char* keys;
    std::string notice;  // "" : the menu's notice row stays blank
  };
  const Case cases[] = {
      {"6{Enter}", "File not found: DEMO.SLX"},  // the default name, no such file here
      {"6NOPE{Enter}", "File not found: NOPE.SLX"},
      {"7NOPE{Enter}", "File not found: NOPE.SLF"},
      {"7NOPE.SLX{Enter}", "File not found: NOPE.SLX"},
      {"6../ETC/PASSWD{Enter}", rules + "../ETC/PASSWD"},
      {"6A{Enter}", rules + "A.SLX"},
      {"6ABCDEFGHIJ{Enter}", rules + "ABCDEFGHIJ.SLX"},
      {"6{Backspace}{Enter}", "No file name given"},
      {"6{Esc}", ""},
      {"7NOPE{Esc}", ""},
      // UTF-8 names: every character is kept and counts once in the rule.
      {"6ÉTÉ{Enter}", "File not found: ÉTÉ.SLX"},
      {"6ŁÓDŹ12345{Enter}", rules + "ŁÓDŹ12345.SLX"},
  };
  for (const Case& c : cases) {
    TravoRun run = e2e::MakeRun("filemsg");
    e2e::Start(run, std::string("{Enter}") + c.keys + "{Esc}");
    ASSERT_EQ(run.status, 0) << c.keys << run.stderrText;
    const int menu = LastMenu(run);
    ASSERT_GT(menu, 2) << c.keys << ": no menu after the dialog";
    // The dialog was shown before the menu came back.
    EXPECT_GT(run.Find(" Data File Name ? "), 2) << c.keys;
    const Screen s = run.Dump(menu);
    const std::string blank(76, ' ');
    if (c.notice.empty()) {
      EXPECT_EQ(s.At(24, 3, 76), blank) << c.keys;
    } else {
      const int n = static_cast<int>(e2e::DecodeUtf8(c.notice).size());
      EXPECT_EQ(s.At(24, 3, n), c.notice) << c.keys;
      EXPECT_TRUE(s.Coloured(24, 3, n, 12, 1)) << c.keys;
      EXPECT_EQ(s.At(24, 3 + n, 76 - n), blank.substr(0, static_cast<size_t>(76 - n))) << c.keys;
    }
    // Nothing was started, nothing written.
    EXPECT_TRUE(e2e::fs::is_empty(run.cwd)) << c.keys;
  }
}

// A state file whose name has letters beyond ASCII is listed, narrowed and
// started by its name typed as UTF-8.
TEST(SessionFileMessages, AFileNamedInUtf8IsListedAndStarted) {
  TravoRun run = e2e::MakeRun("fileutf8", true);
  e2e::fs::copy_file(e2e::fs::path(TRAVO_BUILD_DIR) / "DEMO.SLX", run.cwd / "ÉTÉ001.SLX");
  e2e::Start(run, "{Enter}{Enter}6ÉT{Wait 1}É001{Enter}1{Enter}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int dialog = run.Find(" Data File Name ? ÉT");
  ASSERT_GT(dialog, 0) << "the typed name is not echoed";
  // The list shows the name as itself, highlighted as the one Enter takes.
  const Screen d = run.Dump(dialog);
  EXPECT_EQ(d.At(4, 67, 12), "ÉTÉ001.SLX  ");
  EXPECT_TRUE(d.Coloured(4, 67, 10, 14, 1));
  // The file was read: the session runs at its epoch with its bodies.
  EXPECT_GT(run.Find("2022/08/09"), dialog);
  EXPECT_NE(e2e::ReadText(run.cwd / "FINAL.SLX").find("Juno"), std::string::npos);
}

// The built library (its records) with the default build's empty
// uncertainty file: "433/C5" takes Eros alone and says why.
TEST(SessionFileMessages, ClonesFromALibraryWithoutUncertaintiesSayHowToImportThem) {
  TravoRun run = e2e::MakeRun("noclones");
  const e2e::fs::path built = e2e::fs::path(TRAVO_BUILD_DIR) / "BIN" / "ASTEREL2.BIN";
  ASSERT_TRUE(e2e::fs::exists(built)) << built;
  e2e::fs::copy_file(built, run.prog / "BIN" / "ASTEREL2.BIN");
  e2e::WriteText(run.prog / "BIN" / "MIBODIF2.BIN", "");
  // The script ends at the dialog's next prompt: the screen after the entry.
  e2e::Start(run, "{Enter}8433/C5{Enter}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const Screen s = run.Last();
  const std::string message =
      "No clones: the library has no uncertainties (travo-mkdata --astorb astorb.dat)";
  int row = 0;
  for (int r = 1; r <= s.Rows(); ++r)
    if (s.Row(r).find(message) != std::string::npos) row = r;
  ASSERT_GT(row, 1) << "no message on the last screen";
  EXPECT_NE(s.Row(row - 1).find(" 1 Bodies selected "), std::string::npos) << s.Row(row - 1);
}

// An error line keeps its words and has the reason under it on the menu:
// an autosave text without its binary, and a site file that cannot be read.
TEST(SessionFileMessages, ErrorLinesComeWithTheirReason) {
  {
    TravoRun first = e2e::MakeRun("finstat-first", true);
    e2e::Start(first, "{Enter}{Enter}12024.0315{Enter}{Enter}{Esc}{Esc}");
    ASSERT_EQ(first.status, 0) << first.stderrText;
    TravoRun run = e2e::MakeRun("finstat-alone", true);
    e2e::WriteText(run.cwd / "FINSTAT.SLF", e2e::ReadText(first.cwd / "FINAL.SLF"));
    std::string erase;
    for (int i = 0; i < 12; ++i) erase += "{Backspace}";
    e2e::Start(run, "{Enter}{Enter}7" + erase + "FINSTAT{Enter}1{Enter}{Esc}");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const int menu = run.Find("Error in ReadFile 53");
    ASSERT_GT(menu, 0);
    const Screen s = run.Dump(menu);
    EXPECT_EQ(s.At(24, 3, 20), "Error in ReadFile 53");
    EXPECT_EQ(s.At(25, 3, 55), "FINSTAT.BIN is missing: the pair was not saved together");
    EXPECT_TRUE(s.Coloured(25, 3, 55, 12, 1));
  }
  {
    TravoRun run = e2e::MakeRun("site-unreadable");
    e2e::WriteText(run.prog / "CFG/GEOLOC.CRD", " 95.0  0.0  0.0\nNowhere\n");
    e2e::Start(run, "{Enter}{Esc}");
    const int menu = run.Find("ERROR 5 is in ReadSessionSite at line");
    ASSERT_GT(menu, 0) << run.stderrText;
    EXPECT_NE(run.Dump(menu).Row(25).find("The latitude is beyond +-90 degrees in "), std::string::npos)
        << run.Dump(menu).Row(25);
  }
}

}  // namespace
