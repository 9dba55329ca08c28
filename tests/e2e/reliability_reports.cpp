// The reports of a search in the user's world: a symbolic link planted at a
// report's name is refused and named (its target outside the folder is not
// touched), and a disk that is full when the search starts keeps every old
// report; either way the end of the run shows why instead of the listing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "travo_run.h"

namespace {

namespace fs = e2e::fs;
using e2e::TravoRun;

// DE421 from 2020 November 1; Y, angular, Jupiter/Saturn within 1 degree;
// Y to the overwrite warning; to 2021 January 1; keys for the end.
const std::string kSearch =
    "{Enter}{Enter}12020.1101{Enter}1{Enter}YA5/6{Enter}1{Enter}Y2021.0101{Enter}{Wait 4000}"
    "{Enter}{Enter}{Esc}{Esc}";
const std::vector<std::string> kReports = {"MINDIST.DAT", "WARNING.DAT", "ECLIPSES.DAT"};

TEST(ReliabilityReports, ALinkAtAReportIsRefusedAndNamed) {
  TravoRun run = e2e::MakeRun("reports-link", true);
  const fs::path victim = run.root / "victim.txt";
  e2e::WriteText(victim, "not the program's file\n");
  e2e::WriteText(run.cwd / "MINDIST.DAT", "the user's old report\n");
  fs::create_symlink(victim, run.cwd / "WARNING.DAT");
  e2e::Start(run, kSearch);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_EQ(e2e::ReadText(victim), "not the program's file\n");
  EXPECT_TRUE(fs::is_symlink(run.cwd / "WARNING.DAT"));
  EXPECT_EQ(e2e::ReadText(run.cwd / "MINDIST.DAT"), "the user's old report\n");
  const std::string why = "(WARNING.DAT: a link (not followed))";
  EXPECT_NE(run.stderrText.find(why), std::string::npos) << run.stderrText;
  const int shown = run.Find(why);
  ASSERT_GT(shown, 0);
  EXPECT_NE(e2e::ReadText(run.ScreenPath(shown, ".txt")).find("ERROR 70 is in StartReports"), std::string::npos);
}

// A 256 KB tmpfs in a private mount namespace holds the folder, filled up
// before the run; skipped where no user namespace can mount one.
TEST(ReliabilityReports, AFullDiskKeepsTheOldReportsAndSaysSo) {
  TravoRun run = e2e::MakeRun("reports-full", true);
  for (const std::string& n : kReports) e2e::WriteText(run.cwd / n, "the user's old " + n + "\n");
  const fs::path mnt = run.root / "mnt";
  fs::create_directories(mnt);
  const std::string script =
      "mount -t tmpfs -o size=256k tmpfs \"$1\" 2>/dev/null || exit 99\n"
      "cp -a \"$2\"/. \"$1\"/ && cd \"$1\" || exit 98\n"
      "dd if=/dev/zero of=filler bs=4k 2>/dev/null\n"
      "\"$3\" --headless --dump \"$4\" --keys-text \"$5\" 2>\"$6\"\n"
      "rc=$?\n"
      "rm -f filler; rm -rf \"$2\"/* && cp -a \"$1\"/. \"$2\"/\n"
      "exit $rc\n";
  const fs::path err = run.root / "stderr-inside.txt";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("TRAVO11DIR", run.prog.c_str(), 1);
    ::execlp("unshare", "unshare", "-Urm", "sh", "-c", script.c_str(), "sh", mnt.c_str(), run.cwd.c_str(),
             TRAVO_BIN, run.dump.c_str(), kSearch.c_str(), err.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int wstatus = 0;
  ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
  const int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  if (status == 99 || status == 127) GTEST_SKIP() << "no private tmpfs here (user namespaces off)";
  const std::string stderrText = e2e::ReadText(err);
  ASSERT_EQ(status, 0) << stderrText;
  for (const std::string& n : kReports) EXPECT_EQ(e2e::ReadText(run.cwd / n), "the user's old " + n + "\n") << n;
  for (const auto& e : fs::directory_iterator(run.cwd))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  EXPECT_NE(stderrText.find("ERROR 61 is in StartReports"), std::string::npos) << stderrText;
  EXPECT_NE(stderrText.find(": disk full)"), std::string::npos) << stderrText;
  EXPECT_GT(run.Find("The reports of this search were not written; the old ones are kept."), 0);
}

}  // namespace
