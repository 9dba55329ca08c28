// Two sessions in one folder. The first holds the folder (an advisory lock
// the kernel drops when its process ends); a second one says so at once,
// names the holder, and writes nothing there until its user decides: Q
// leaves the folder, W waits for the other to end and then goes on with its
// own keys, G goes on beside it. Two file outputs side by side (G) both end
// without a fault, and the files on disk are whole. A killed holder leaves
// no claim behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "travo_run.h"

namespace {

namespace fs = e2e::fs;
using e2e::TravoRun;

const std::string kStart = "{Enter}{Enter}12024.0315{Enter}1{Enter}";
const std::string kHold = kStart + "{Wait 4000}{Esc}{Esc}";
// Long enough for the second session to start, ask and leave on a machine
// busy with the whole suite, so that its folder is looked at while the first
// still holds it.
const std::string kLongHold = kStart + "{Wait 12000}{Esc}{Esc}";

// A second run of the same test in the first's folder (own dump and stderr).
TravoRun Beside(const TravoRun& first, const std::string& name) {
  TravoRun run = e2e::MakeRun(name, true);
  run.cwd = first.cwd;
  return run;
}

// Waits until a session holds the folder; the holder's process id.
long WaitForHolder(const fs::path& dir) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = e2e::ReadText(dir / ".travo.lock");
    if (!text.empty() && text.back() == '\n') return std::stol(text);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReliabilityTwoSessions, ASecondSessionSaysSoAtOnceAndWritesNothingWhenItLeaves) {
  TravoRun first = e2e::MakeRun("two-first", true);
  // A folder named in UTF-8, shown as such.
  first.cwd = first.root / "Sternwarte Zürich";
  fs::create_directories(first.cwd);
  std::thread holder([&] { e2e::Start(first, kLongHold, {}, true, 60); });
  const long pid = WaitForHolder(first.cwd);
  ASSERT_GT(pid, 0);
  const std::vector<std::string> before = Names(first.cwd);

  TravoRun second = Beside(first, "two-second");
  e2e::Start(second, "Q" + kStart + "{Esc}{Esc}");
  const std::vector<std::string> after = Names(first.cwd);
  // The folder was looked at while the first still held it (else the first
  // session's own files would be in `after`).
  const bool stillHeld = WaitForHolder(first.cwd) == pid;
  holder.join();
  ASSERT_TRUE(stillHeld) << "the first session ended before the second had left";
  ASSERT_EQ(first.status, 0) << first.stderrText;
  EXPECT_EQ(second.status, 1);
  const std::string says = "Another session (process " + std::to_string(pid) + ") is writing in this folder.";
  EXPECT_NE(second.stderrText.find(says), std::string::npos) << second.stderrText;
  EXPECT_NE(second.stderrText.find("nothing was written"), std::string::npos) << second.stderrText;
  ASSERT_EQ(second.Dumps(), 1);  // the question, and nothing after it
  EXPECT_NE(e2e::ReadText(second.ScreenPath(1, ".txt")).find(says), std::string::npos);
  EXPECT_NE(e2e::ReadText(second.ScreenPath(1, ".txt")).find("Sternwarte Zürich"), std::string::npos);
  EXPECT_EQ(after, before);  // not a file of the second session in the folder
  // The first ended normally: its claim is gone.
  EXPECT_FALSE(fs::exists(first.cwd / ".travo.lock"));
}

TEST(ReliabilityTwoSessions, WaitingGoesOnOnceTheOtherEnds) {
  TravoRun first = e2e::MakeRun("two-wait-first", true);
  std::thread holder([&] { e2e::Start(first, kHold); });
  ASSERT_GT(WaitForHolder(first.cwd), 0);
  TravoRun second = Beside(first, "two-wait-second");
  e2e::Start(second, "W" + kStart + "{Esc}{Esc}", {}, true, 60);
  holder.join();
  ASSERT_EQ(first.status, 0) << first.stderrText;
  ASSERT_EQ(second.status, 0) << second.stderrText;
  // It ran its own keys to the ephemeris after the first had gone.
  EXPECT_GT(second.Find("TT:  2024/03/15"), 0);
  EXPECT_TRUE(fs::exists(first.cwd / "FINAL.SLF"));
}

// The audit's case: two file outputs in one folder at once (the second told
// to go on). Neither shows a fault, and every file is one run's whole file.
TEST(ReliabilityTwoSessions, TwoFileOutputsSideBySideBothEndWithoutAFault) {
  TravoRun first = e2e::MakeRun("two-output-first", true);
  // The Esc that leaves waits 5 s, which the 2000 records need under the
  // sanitizers on a busy machine (an Esc during the run would stop it short).
  const std::string output = kStart + "FY2000{Enter}D{Wait 5000}{Esc}{Esc}";
  std::thread a([&] { e2e::Start(first, output, {}, true, 120); });
  ASSERT_GT(WaitForHolder(first.cwd), 0);
  TravoRun second = Beside(first, "two-output-second");
  e2e::Start(second, "G" + output, {}, true, 120);
  a.join();
  for (const TravoRun* r : {&first, &second}) {
    ASSERT_EQ(r->status, 0) << r->stderrText;
    EXPECT_EQ(r->FindLast("ERROR"), 0) << e2e::ReadText(r->ScreenPath(r->FindLast("ERROR"), ".txt"));
  }
  const std::vector<std::string> sun = e2e::Lines(e2e::ReadText(first.cwd / "SUN.OUT"));
  EXPECT_EQ(sun.size(), 3u + 2000u);
  for (const std::string& n : Names(first.cwd)) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
}

TEST(ReliabilityTwoSessions, AKilledSessionLeavesNoClaim) {
  TravoRun first = e2e::MakeRun("two-killed", true);
  std::thread holder([&] { e2e::Start(first, kStart + "{Wait 20000}{Esc}{Esc}"); });
  const long pid = WaitForHolder(first.cwd);
  ASSERT_GT(pid, 0);
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  holder.join();
  ASSERT_TRUE(fs::exists(first.cwd / ".travo.lock"));  // the file stays, the lock went with the process
  TravoRun next = Beside(first, "two-killed-next");
  e2e::Start(next, kStart + "{Esc}{Esc}");
  ASSERT_EQ(next.status, 0) << next.stderrText;
  EXPECT_EQ(next.stderrText.find("Another session"), std::string::npos) << next.stderrText;
  EXPECT_GT(next.Find("TT:  2024/03/15"), 0);
}

}  // namespace
