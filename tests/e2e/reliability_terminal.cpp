// The real program on a pseudo-terminal gives the terminal back after
// SIGINT, SIGTERM and a crash signal on each kind of screen: the title, the main menu, the ephemeris screen and a long integration run.
// Restored means: echo, canonical input, signals and CR translation on again,
// the alternate screen left and mouse reporting off.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "pty_child.h"
#include "travo_on_pty.h"
#include "travo_run.h"

namespace {

namespace fs = e2e::fs;

using e2e::TravoOnPty;

// Under the sanitizer build the program's own handler must see SIGSEGV.
constexpr char kAsanOptions[] = "handle_segv=0:detect_leaks=0";

enum class Screen { Title, Menu, Ephemeris, Run };

struct Case {
  Screen screen;
  int signal;
};

std::string Name(const testing::TestParamInfo<Case>& info) {
  const char* screens[] = {"Title", "Menu", "Ephemeris", "Run"};
  const char* sig = info.param.signal == SIGINT ? "Int" : info.param.signal == SIGTERM ? "Term" : "Segv";
  return std::string(screens[static_cast<int>(info.param.screen)]) + sig;
}

class TerminalRestored : public testing::TestWithParam<Case> {};

TEST_P(TerminalRestored, AfterTheSignal) {
  const Case c = GetParam();
  e2e::TravoRun run = e2e::MakeRun("pty-" + Name({c, 0}), true);
  TravoOnPty pty(run.cwd, nullptr, kAsanOptions);
  // The terminal is taken: the alternate screen, then the title.
  ASSERT_TRUE(pty.WaitOutput("\033[?1049h")) << pty.Output();
  ASSERT_TRUE(pty.WaitOutput("Press a key")) << pty.Output();
  if (c.screen != Screen::Title) {
    pty.Send("\r");
    ASSERT_TRUE(pty.WaitOutput("Magnitude"));
    pty.Send("\r");
    ASSERT_TRUE(pty.WaitOutput("DE421"));
  }
  if (c.screen == Screen::Ephemeris || c.screen == Screen::Run) {
    pty.Send("1");
    const size_t at = pty.Output().size();
    pty.Send("2024.0315\r");
    ASSERT_TRUE(pty.WaitOutput("Step", at));
    const size_t table = pty.Output().size();
    pty.Send("1\r");
    ASSERT_TRUE(pty.WaitOutput("Equinox", table));
  }
  if (c.screen == Screen::Run) {
    // DE421 ends in 2150; from 2024 forward to 2149 is a run of seconds.
    const size_t at = pty.Output().size();
    pty.Send("J2149.1201\r");
    ASSERT_TRUE(pty.WaitOutput("y/s:", at));
  }
  ::kill(pty.Pid(), c.signal);
  const int status = pty.Wait();
  ASSERT_NE(status, -1) << "travo did not end after signal " << c.signal;
  // It ends by the same signal once the terminal is given back.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
      << "status " << status;

  const termios t = pty.Modes();
  EXPECT_TRUE(t.c_lflag & ECHO);
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ISIG);
  EXPECT_TRUE(t.c_iflag & ICRNL);
  const std::string& out = pty.Output();
  const size_t entered = out.rfind("\033[?1049h");
  const size_t left = out.rfind("\033[?1049l");
  ASSERT_NE(left, std::string::npos) << "the alternate screen was not left";
  EXPECT_GT(left, entered);
  EXPECT_NE(out.rfind("\033[?1000l"), std::string::npos) << "mouse reporting left on";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, TerminalRestored,
    testing::Values(Case{Screen::Title, SIGINT}, Case{Screen::Title, SIGTERM},
                    Case{Screen::Title, SIGSEGV}, Case{Screen::Menu, SIGINT},
                    Case{Screen::Menu, SIGTERM}, Case{Screen::Menu, SIGSEGV},
                    Case{Screen::Ephemeris, SIGINT}, Case{Screen::Ephemeris, SIGTERM},
                    Case{Screen::Ephemeris, SIGSEGV}, Case{Screen::Run, SIGINT},
                    Case{Screen::Run, SIGTERM}, Case{Screen::Run, SIGSEGV}),
    Name);

}  // namespace
