// File output ("F") never destroys the files of an earlier run: the real
// program is killed with SIGKILL in the middle of a long run, stopped by the
// file-size limit (RLIMIT_FSIZE) and, where a private tmpfs can be mounted
// (a user namespace; skipped elsewhere), by a disk that fills up. The old
// .OUT files and OUTPUT.LOG stay byte for byte; the screen names the cause;
// the next run replaces the stale temporaries of the killed one without
// following a link planted at a temporary's name.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "travo_run.h"

namespace {

using e2e::TravoRun;
namespace fs = e2e::fs;

// Data set 1 from 2024 March 15, one-day output step.
const std::string kStart = "{Enter}{Enter}12024.0315{Enter}1{Enter}";
// A short run of three records with the date column, then quit.
const std::string kShortRun = kStart + "FY3{Enter}D{Wait 1000}{Esc}{Esc}";

std::vector<std::string> OutputNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n == "OUTPUT.LOG" || (n.size() > 4 && n.compare(n.size() - 4, 4, ".OUT") == 0))
      names.push_back(n);
  }
  return names;
}

std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> t;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".tmp") != std::string::npos)
      t.push_back(e.path().filename().string());
  return t;
}

std::string OldText(const std::string& name) { return "the user's old " + name + "\n"; }

// A first run makes the 13 body files and the log; then each holds a text
// of the user's that must survive.
std::vector<std::string> PlantOldFiles(TravoRun& run) {
  e2e::Start(run, kShortRun);
  EXPECT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::string> names = OutputNames(run.cwd);
  EXPECT_EQ(names.size(), 14u);
  for (const std::string& n : names) e2e::WriteText(run.cwd / n, OldText(n));
  fs::remove_all(run.dump);
  return names;
}

void ExpectOldFiles(const TravoRun& run, const std::vector<std::string>& names) {
  for (const std::string& n : names) EXPECT_EQ(e2e::ReadText(run.cwd / n), OldText(n)) << n;
}

// Starts argv in run.cwd (travo's environment) after `prepare` ran in the
// child; returns the pid.
pid_t Spawn(const TravoRun& run, std::vector<std::string> args,
            const std::function<void()>& prepare = {}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(run.cwd.c_str()) != 0) ::_exit(126);
    std::freopen("/dev/null", "r", stdin);
    std::freopen((run.root / "stderr.txt").c_str(), "w", stderr);
    ::setenv("TRAVO11DIR", run.prog.c_str(), 1);
    if (prepare) prepare();
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

std::vector<std::string> TravoArgs(const TravoRun& run, const std::string& keys) {
  return {TRAVO_BIN, "--headless", "--dump", run.dump.string(), "--keys-text", keys};
}

// Waits for the child; kills it after `seconds`. Its exit status, or -1.
int Wait(pid_t pid, int seconds) {
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (::waitpid(pid, &wstatus, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

TEST(ReliabilityOutput, AKilledRunLeavesTheOldFilesAndItsTemporariesAreReplacedSafely) {
  TravoRun run = e2e::MakeRun("output-kill", true);
  const std::vector<std::string> names = PlantOldFiles(run);
  ASSERT_FALSE(names.empty());

  // A million records, killed while they are being written.
  const pid_t pid = Spawn(run, TravoArgs(run, kStart + "FY1000000{Enter}D"));
  // The writer's temporary of MARS.OUT: "MARS.OUT.<pid>.<n>.tmp".
  const std::string mine = "MARS.OUT." + std::to_string(pid) + ".";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool writing = false;
  while (!writing && std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(run.cwd, ec)) {
      const std::string n = e.path().filename().string();
      if (n.rfind(mine, 0) == 0 && fs::file_size(e.path(), ec) > 20000) writing = true;
    }
    if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  int wstatus = 0;
  const bool stillRunning = ::waitpid(pid, &wstatus, WNOHANG) == 0;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &wstatus, 0);
  ASSERT_TRUE(writing) << "the run never wrote its records: " << e2e::ReadText(run.root / "stderr.txt");
  ASSERT_TRUE(stillRunning) << "the run ended before it was killed";
  ExpectOldFiles(run, names);
  ASSERT_FALSE(Temporaries(run.cwd).empty());  // the killed run's, left behind

  // The killed run's temporary of SUN.OUT is now a link to a file outside
  // the directory, and so is the name older versions used.
  const fs::path victim = run.root / "victim.txt";
  e2e::WriteText(victim, "not the program's file\n");
  for (const std::string& t : Temporaries(run.cwd)) {
    if (t.rfind("SUN.OUT.", 0) != 0) continue;
    fs::remove(run.cwd / t);
    fs::create_symlink(victim, run.cwd / t);
  }
  fs::create_symlink(victim, run.cwd / "SUN.OUT.tmp");

  e2e::Start(run, kShortRun);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_EQ(e2e::ReadText(victim), "not the program's file\n");
  for (const std::string& n : names) {
    const std::string text = e2e::ReadText(run.cwd / n);
    EXPECT_EQ(text.find("the user's old"), std::string::npos) << n;
    EXPECT_FALSE(fs::is_symlink(run.cwd / n)) << n;
  }
  // Three header lines and three records.
  const std::vector<std::string> sun = e2e::Lines(e2e::ReadText(run.cwd / "SUN.OUT"));
  ASSERT_EQ(sun.size(), 6u);
  EXPECT_EQ(sun[3].substr(0, 22), "  2024/03/15  00:00:00");
  EXPECT_TRUE(Temporaries(run.cwd).empty());
}

// The file-size limit stops the writes with EFBIG (SIGXFSZ ignored, as the
// shell's ulimit leaves it for a program that handles the error).
TEST(ReliabilityOutput, TheFileSizeLimitKeepsTheOldFilesAndSaysSo) {
  TravoRun run = e2e::MakeRun("output-fsize", true);
  const std::vector<std::string> names = PlantOldFiles(run);
  const pid_t pid = Spawn(run, TravoArgs(run, kStart + "FY100000{Enter}D{Wait 5000}{Esc}{Esc}"), [] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &lim);
  });
  ASSERT_EQ(Wait(pid, 60), 0) << e2e::ReadText(run.root / "stderr.txt");
  ExpectOldFiles(run, names);
  EXPECT_TRUE(Temporaries(run.cwd).empty());
  const int shown = run.FindLast("(size limit): old files kept");
  ASSERT_GT(shown, 0);
  EXPECT_NE(e2e::ReadText(run.ScreenPath(shown, ".txt")).find("ERROR 61 is in DrawEphemerisPage"), std::string::npos);
}

// A real full disk: a 256 KB tmpfs in a private mount namespace holds the
// working directory. Skipped where no user namespace can mount one.
TEST(ReliabilityOutput, AFullDiskKeepsTheOldFilesAndSaysTheDiskIsFull) {
  TravoRun run = e2e::MakeRun("output-full", true);
  const std::vector<std::string> names = PlantOldFiles(run);
  const fs::path mnt = run.root / "mnt";
  fs::create_directories(mnt);
  // Mount, copy the user's files in, run, copy everything back out.
  const std::string script =
      "mount -t tmpfs -o size=256k tmpfs \"$1\" 2>/dev/null || exit 99\n"
      "cp -a \"$2\"/. \"$1\"/ || exit 98\n"
      "cd \"$1\" || exit 97\n"
      "\"$3\" --headless --dump \"$4\" --keys-text \"$5\"\n"
      "rc=$?\n"
      "rm -rf \"$2\"/* && cp -a \"$1\"/. \"$2\"/\n"
      "exit $rc\n";
  const pid_t pid = Spawn(run, {"unshare", "-Urm", "sh", "-c", script, "sh", mnt.string(),
                                run.cwd.string(), TRAVO_BIN, run.dump.string(),
                                kStart + "FY100000{Enter}D{Wait 5000}{Esc}{Esc}"});
  const int status = Wait(pid, 60);
  if (status == 99 || status == 127) GTEST_SKIP() << "no private tmpfs here (user namespaces off)";
  ASSERT_EQ(status, 0) << e2e::ReadText(run.root / "stderr.txt");
  ExpectOldFiles(run, names);
  EXPECT_TRUE(Temporaries(run.cwd).empty());
  const int shown = run.FindLast("(disk full): old files kept");
  ASSERT_GT(shown, 0);
  EXPECT_NE(e2e::ReadText(run.ScreenPath(shown, ".txt")).find("ERROR 61 is in DrawEphemerisPage"), std::string::npos);
}

// Scripted runs whose screen dumps cannot be written: beyond the file-size
// limit (the signal left at its default: the program itself turns it into
// an error) and on a full disk. The run says why on stderr and exits 1; the
// files of the session in its folder are whole, old or new, and no
// temporary is left.
namespace dumps {

void ExpectWholeFiles(const TravoRun& run, const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    const std::string text = e2e::ReadText(run.cwd / n);
    if (text == OldText(n)) continue;
    ASSERT_FALSE(text.empty()) << n;
    EXPECT_EQ(text.back(), '\n') << n;
  }
  EXPECT_TRUE(Temporaries(run.cwd).empty());
}

TEST(ReliabilityOutput, ADumpBeyondTheFileSizeLimitEndsTheRunWithItsReason) {
  TravoRun run = e2e::MakeRun("dump-fsize", true);
  const std::vector<std::string> names = PlantOldFiles(run);
  const pid_t pid = Spawn(run, TravoArgs(run, kShortRun), [] {
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit lim{1500, 1500};  // less than one screen
    ::setrlimit(RLIMIT_FSIZE, &lim);
  });
  EXPECT_EQ(Wait(pid, 60), 1);
  const std::string err = e2e::ReadText(run.root / "stderr.txt");
  EXPECT_NE(err.find("cannot write the screen dump " + run.dump.string() + "/screen-0001.txt: size limit"),
            std::string::npos) << err;
  EXPECT_NE(err.find("the session stopped, its files are as they were"), std::string::npos) << err;
  EXPECT_EQ(err.find("terminate called"), std::string::npos) << err;
  ExpectOldFiles(run, names);
  EXPECT_TRUE(Temporaries(run.cwd).empty());
}

TEST(ReliabilityOutput, ADumpToAFullDiskEndsTheRunWithItsReason) {
  TravoRun run = e2e::MakeRun("dump-full", true);
  const std::vector<std::string> names = PlantOldFiles(run);
  const fs::path mnt = run.root / "mnt";
  fs::create_directories(mnt);
  // The dumps go to a 96 KB tmpfs: the first screen and its picture fit, a
  // few screens later (in the middle of the session) it is full.
  const std::string script =
      "mount -t tmpfs -o size=96k tmpfs \"$1\" 2>/dev/null || exit 99\n"
      "\"$2\" --headless --dump \"$1\" --keys-text \"$3\"\n";
  const pid_t pid = Spawn(run, {"unshare", "-Urm", "sh", "-c", script, "sh", mnt.string(), TRAVO_BIN,
                                kStart + "FY3{Enter}D{Wait 1000}" + std::string(40, 'W') + "{Esc}{Esc}"});
  const int status = Wait(pid, 60);
  if (status == 99 || status == 127) GTEST_SKIP() << "no private tmpfs here (user namespaces off)";
  EXPECT_EQ(status, 1);
  const std::string err = e2e::ReadText(run.root / "stderr.txt");
  EXPECT_NE(err.find("cannot write the screen dump " + mnt.string() + "/"), std::string::npos) << err;
  EXPECT_NE(err.find(": disk full; the session stopped, its files are as they were"), std::string::npos) << err;
  EXPECT_EQ(err.find("-0001."), std::string::npos) << "full at the first screen already: " << err;
  EXPECT_EQ(err.find("terminate called"), std::string::npos) << err;
  ExpectWholeFiles(run, names);
}

}  // namespace dumps

}  // namespace
