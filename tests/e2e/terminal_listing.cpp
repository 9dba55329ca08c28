// A search listing (180 columns) in a terminal narrower than that: the real
// program on a 160 x 50 pseudo-terminal (the terminal backend, driven by a
// key script, its screens dumped) shows the listing 160 columns at a time,
// says which columns it shows, and Left/Right scroll to the rest.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pty_child.h"
#include "travo_run.h"

namespace {

using e2e::TravoRun;

class TravoOnSizedPty : public pty_test::PtyChild {
 public:
  TravoOnSizedPty(const TravoRun& run, int columns, int rows, const std::string& keys) {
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

}  // namespace
