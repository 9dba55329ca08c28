// The real program on a pseudo-terminal takes a file name typed in any
// script: the characters appear on the prompt line as typed and the name
// reaches the file system as their UTF-8 bytes. The asteroid dialog's ".LST"
// entry names a list of asteroids in the current directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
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

using e2e::TravoOnPty;  // here under the locale each case names

bool WaitForFile(const fs::path& p) {
  for (int i = 0; i < 2000 && !fs::exists(p); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return fs::exists(p);
}

class TerminalFileName : public testing::TestWithParam<const char*> {};

// Under a UTF-8 locale and under the plain C locale (the program reads and
// draws UTF-8 all the same).
TEST_P(TerminalFileName, NonAsciiListFileNameIsShownAndOpened) {
  e2e::TravoRun run = e2e::MakeRun(std::string("pty-utf8-") + GetParam(), true);
  // Ł and Ź are not in code page 437, Ó neither: all three used to be dropped.
  const std::string listName = "\u0141\u00D3D\u0179.LST";
  e2e::WriteText(run.cwd / listName, "433\n1\n");
  TravoOnPty pty(run.cwd, GetParam());
  ASSERT_TRUE(pty.WaitOutput("Press a key")) << pty.Output();
  pty.Send("\r");
  ASSERT_TRUE(pty.WaitOutput("Magnitude"));
  pty.Send("\r");
  ASSERT_TRUE(pty.WaitOutput("Asteroid Library"));
  pty.Send("8");
  ASSERT_TRUE(pty.WaitOutput("(0 to end):"));
  // Each character typed is echoed as itself on the prompt line.
  for (const char* ch : {"\u0141", "\u00D3", "D", "\u0179", ".", "L", "S", "T"}) {
    const size_t at = pty.Output().size();
    pty.Send(ch);
    EXPECT_TRUE(pty.WaitOutput(ch, at, std::chrono::seconds(5)))
        << "not echoed: " << ch << "\n" << pty.Output().substr(at);
  }
  const size_t at = pty.Output().size();
  pty.Send("\r");
  // The list was opened by that name: both of its asteroids were selected.
  ASSERT_TRUE(pty.WaitOutput("2 Bodies selected", at)) << pty.Output().substr(at);
  pty.Send("\r");  // an empty entry ends the dialog: the selection is written
  ASSERT_TRUE(WaitForFile(run.cwd / "FOUNDAST.LST"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string found = e2e::ReadText(run.cwd / "FOUNDAST.LST");
  EXPECT_NE(found.find("433 Eros"), std::string::npos) << found;
  EXPECT_NE(found.find("1 Ceres"), std::string::npos) << found;
  ::kill(pty.Pid(), SIGTERM);
  EXPECT_NE(pty.Wait(), -1);
}

INSTANTIATE_TEST_SUITE_P(Locales, TerminalFileName, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param[1] == '.' ? "Utf8" : "Plain");
                         });

}  // namespace
