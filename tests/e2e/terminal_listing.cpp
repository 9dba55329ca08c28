// The real program on a pseudo-terminal of a given size (the terminal
// backend, driven by a key script, its screens dumped): a search listing (180
// columns) in a terminal narrower than that is shown 160 columns at a time,
// says which columns it shows, and Left/Right scroll to the rest; in a
// terminal whose locale writes a decimal comma, typed numbers keep their
// meaning.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pty_child.h"
#include "travo_on_pty.h"
#include "travo_run.h"

namespace {

using e2e::TravoRun;

class TravoOnSizedPty : public pty_test::PtyChild {
 public:
  // lang, locpath: the child's LANG and LOCPATH (nullptr: the test's own).
  TravoOnSizedPty(const TravoRun& run, int columns, int rows, const std::string& keys,
                  const char* lang = nullptr, const char* locpath = nullptr) {
    struct winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
      if (::chdir(run.cwd.c_str()) != 0) ::_exit(126);
      ::setenv("TERM", "xterm-256color", 1);
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
      ::setenv("TRAVO11DIR", TRAVO_BUILD_DIR, 1);
      ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      if (lang) {
        ::setenv("LANG", lang, 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_NUMERIC");
      }
      if (locpath) ::setenv("LOCPATH", locpath, 1);
      std::vector<std::string> args = {TRAVO_BIN, "--dump", run.dump.string(), "--keys-text", keys};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(TRAVO_BIN, argv.data());
      ::_exit(127);
    }
    Adopt(pid, master);
  }
};

TEST(TerminalListing, ScrollsSidewaysInATerminalNarrowerThanTheListing) {
  TravoRun run = e2e::MakeRun("narrow-listing", true);
  // The Moon-Sun search over 2024 April 1..15 finds the eclipse of April 8;
  // its listing: Right, Right (at the end), Left, then Esc.
  TravoOnSizedPty pty(run, 160, 50,
                      "{Enter}{Enter}12024.0401{Enter}1{Enter}YE1{Enter}2024.0415{Enter}{Wait 3000}"
                      "{Right}{Right}{Left}{Esc}N{Esc}{Esc}");
  ASSERT_NE(pty.Wait(std::chrono::seconds(120)), -1) << pty.Output().substr(0, 400);
  const int first = run.Find("Left/Right: columns 1-160 of 180");
  ASSERT_GT(first, 0);
  const e2e::Screen s = run.Dump(first);
  EXPECT_EQ(s.Columns(), 160);
  EXPECT_EQ(s.At(1, 1, 16), "  Conditions of ");
  const int right = run.Find("Left/Right: columns 21-180 of 180", first + 1);
  ASSERT_GT(right, first);
  // The same lines from column 21: the report's first line, shifted.
  const std::string report = e2e::ReadText(run.cwd / "ECLIPSES.DAT");
  const std::string firstLine = report.substr(0, report.find('\n'));
  ASSERT_GT(firstLine.size(), 20u);
  EXPECT_EQ(run.Dump(right).At(1, 1, 40), firstLine.substr(20, 40));
  // A second Right stays at the end; Left goes back to the start.
  EXPECT_GT(run.Find("Left/Right: columns 21-180 of 180", right + 1), right);
  EXPECT_GT(run.Find("Left/Right: columns 1-160 of 180", right + 1), right);
  // No "enlarge the terminal" notice was needed for the listing.
  EXPECT_EQ(pty.Output().find("Screen 180x"), std::string::npos);
}

// A German locale (decimal comma), compiled with localedef into a folder of
// the test's own: the dates, the step and a fixed Delta-T typed with points
// read as they do in the C locale.
TEST(TerminalListing, TypedNumbersKeepTheirMeaningInADecimalCommaLocale) {
  TravoRun run = e2e::MakeRun("decimal-comma", true);
  const e2e::fs::path locales = run.root / "locales";
  if (!e2e::GenerateLocale(locales, "de_DE.UTF-8"))
    GTEST_SKIP() << "localedef or the de_DE source (package locales) is missing";
  const struct {
    const char* keys;
    const char* header;  // in the ephemeris header
  } cases[] = {
      {"2024.0315{Enter}0.12{Enter}", "Step= 0.50000d"},
      {"2024.0315{Enter}0.12{Enter}", "JD:  2460384.5000000"},
      {"2024-03-15T12:30{Enter}{Enter}", "JD:  2460385.0208333"},
      {"2024,3,15.5{Enter}{Enter}", "JD:  2460385.0000000"},
      {"2024.0315{Enter}{Enter}DF90.5{Enter}", "UT:  2024/03/14: 23:58:29.50"},
  };
  for (const auto& c : cases) {
    e2e::fs::remove_all(run.dump);
    TravoOnSizedPty pty(run, 120, 40, std::string("{Enter}{Enter}1") + c.keys + "{Esc}{Esc}", "de_DE.UTF-8",
                        locales.c_str());
    ASSERT_NE(pty.Wait(std::chrono::seconds(60)), -1) << c.keys;
    const int shown = run.FindLast("JD:");
    ASSERT_GT(shown, 0) << c.keys;
    EXPECT_NE(e2e::ReadText(run.ScreenPath(shown, ".txt")).find(c.header), std::string::npos)
        << c.keys << ": " << run.Dump(shown).Row(1) << " / " << run.Dump(shown).Row(2);
  }
}

}  // namespace
