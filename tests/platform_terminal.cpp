// The terminal backend driven through a pseudo-terminal: what it draws, the
// keys it reads, and the terminal modes it leaves behind on every way out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "pty_child.h"
#include "platform/console.h"

using namespace travo::platform;

namespace {

enum class Ending { Normal, Exception, Terminate, Interrupt, Crash };

// The child: draws a framed 20 x 5 screen, reports each key it reads on the
// pipe as hex, and ends the way the test asks once it has read "q".
[[noreturn]] void Child(int report, Ending ending, int columns, int rows) {
  ::setenv("TERM", "xterm-256color", 1);
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  int status = 0;
  try {
    Console c(MakeTerminalBackend());
    c.SetColor(14, 1);
    c.Resize(columns, rows);
    c.PutCode(1, 1, 201);
    c.PutCode(1, 2, 205);
    c.PutCode(1, 3, 187);
    c.PrintAt(3, 2, "12\xF8" "30'");
    c.MouseOn(true);
    for (;;) {
      const InputEvent e = c.WaitEvent();
      std::string line;
      if (e.kind == InputEvent::Kind::Key) {
        for (unsigned char ch : e.key) {
          char hex[4];
          std::snprintf(hex, sizeof hex, "%02X", ch);
          line += hex;
        }
      } else {
        line = "C" + std::to_string(static_cast<int>(e.kind)) + ":" + std::to_string(e.row) +
               "," + std::to_string(e.col);
      }
      line += "\n";
      if (::write(report, line.data(), line.size()) < 0) break;
      if (e.key == "q") {
        if (ending == Ending::Exception) throw std::runtime_error("fault");
        if (ending == Ending::Terminate) ::raise(SIGTERM);
        if (ending == Ending::Interrupt) ::raise(SIGINT);
        if (ending == Ending::Crash) ::raise(SIGSEGV);
        break;
      }
    }
  } catch (const std::exception&) {
    status = 3;  // the Console (and the terminal) were cleaned up on the way here
  }
  ::_exit(status);
}

class Pty : public pty_test::PtyChild {
 public:
  explicit Pty(Ending ending, int columns = 20, int rows = 5) {
    int report[2];
    EXPECT_EQ(::pipe(report), 0);
    struct winsize size{};
    size.ws_row = 10;
    size.ws_col = 40;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
      ::close(report[0]);
      Child(report[1], ending, columns, rows);
    }
    ::close(report[1]);
    report_ = report[0];
    Adopt(pid, master);
    ::fcntl(report_, F_SETFL, O_NONBLOCK);
  }
  ~Pty() { ::close(report_); }

  // The next line the child reported.
  std::string Report() {
    for (int i = 0; i < 200; ++i) {
      char buf[256];
      const ssize_t n = ::read(report_, buf, sizeof buf);
      if (n > 0) reports_.append(buf, static_cast<size_t>(n));
      const size_t nl = reports_.find('\n');
      if (nl != std::string::npos) {
        std::string line = reports_.substr(0, nl);
        reports_.erase(0, nl + 1);
        return line;
      }
      Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(none)";
  }

 private:
  int report_ = -1;
  std::string reports_;
};

void ExpectRestored(const Pty& pty) {
  const termios t = pty.Modes();
  EXPECT_TRUE(t.c_lflag & ECHO);
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ISIG);
  EXPECT_TRUE(t.c_iflag & ICRNL);
  // Left the alternate screen and switched mouse reporting off.
  const std::string& out = pty.Output();
  EXPECT_NE(out.rfind("\033[?1049l"), std::string::npos);
  EXPECT_NE(out.rfind("\033[?1000l"), std::string::npos);
}

}  // namespace

TEST(Terminal, DrawsCp437AsUnicodeAndReadsKeysAndClicks) {
  Pty pty(Ending::Normal);
  ASSERT_TRUE(pty.WaitOutput("\u2554\u2550\u2557")) << pty.Output();
  EXPECT_TRUE(pty.WaitOutput("12\u00B030'"));
  // While reading, the terminal is in no-echo, non-canonical mode.
  EXPECT_FALSE(pty.Modes().c_lflag & (ECHO | ICANON));

  struct {
    const char* bytes;
    const char* report;
  } keys[] = {
      {"a", "61"},          {"\r", "0D"},          {"\x7f", "08"},     {"\t", "09"},
      {"\033OA", "0048"},   {"\033OB", "0050"},    {"\033OD", "004B"}, {"\033OC", "004D"},
      {"\033[5~", "0049"},  {"\033[6~", "0051"},   {"\033OH", "0047"}, {"\033OF", "004F"},
      {"\033[1~", "0047"},  {"\033[4~", "004F"},   {"\033[2~", "0052"}, {"\033[3~", "0053"},
      {"\033OP", "003B"},   {"\033[21~", "0044"},  {"\033[24~", "0086"},
      {"\303\251", "C3A9"},   // typed characters arrive as their UTF-8 bytes,
      {"\305\201", "C581"},   // also those code page 437 has not
  };
  for (const auto& k : keys) {
    pty.Send(k.bytes);
    EXPECT_EQ(pty.Report(), k.report) << "sent " << testing::PrintToString(std::string(k.bytes));
  }
  // Esc alone arrives at once, not held for a following sequence.
  pty.Send("\033");
  EXPECT_EQ(pty.Report(), "1B");
  // xterm SGR mouse: press and release of the left button at column 7, row 3.
  pty.Send("\033[<0;7;3M\033[<0;7;3m");
  EXPECT_EQ(pty.Report(), "C1:3,7");
  pty.Send("\033[<2;4;2M\033[<2;4;2m");
  EXPECT_EQ(pty.Report(), "C2:2,4");
  pty.Send("q");
  EXPECT_EQ(pty.Report(), "71");
  const int status = pty.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectRestored(pty);
}

class TerminalEnding : public testing::TestWithParam<Ending> {};

TEST_P(TerminalEnding, RestoresTheTerminal) {
  Pty pty(GetParam());
  ASSERT_TRUE(pty.WaitOutput("\u2554"));
  pty.Send("q");
  EXPECT_EQ(pty.Report(), "71");
  const int status = pty.Wait();
  switch (GetParam()) {
    case Ending::Exception:
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 3);
      break;
    case Ending::Terminate:
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGTERM);
      break;
    case Ending::Interrupt:
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGINT);
      break;
    case Ending::Crash:
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGSEGV);
      break;
    case Ending::Normal:
      break;
  }
  ExpectRestored(pty);
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalEnding,
                         testing::Values(Ending::Exception, Ending::Terminate, Ending::Interrupt,
                                         Ending::Crash));

TEST(Terminal, ASmallerTerminalShowsTheTopLeftAndANotice) {
  Pty pty(Ending::Normal, 81, 26);  // in a 40 x 10 terminal
  ASSERT_TRUE(pty.WaitOutput("Screen 81x26 > terminal 40x10")) << pty.Output();
  EXPECT_TRUE(pty.WaitOutput("\u2554\u2550"));
  pty.Send("q");
  EXPECT_EQ(pty.Report(), "71");
  EXPECT_TRUE(WIFEXITED(pty.Wait()));
}
