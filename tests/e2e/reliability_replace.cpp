// Every file a session replaces goes through a temporary and a rename: when
// the temporary cannot be written the user's old file stays as it was (and
// the session says so and goes on); when it can, the file is replaced whole
// and no temporary is left behind.
#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "travo_run.h"

namespace {

namespace fs = e2e::fs;

// The files a session started from the demo minor-body file writes in the
// current directory: the FINAL files of the jump and the energy log.
const std::vector<std::string> kReplaced = {"FINAL.SLX", "FINAL.SLE", "FINEL.DAT",
                                            "FINAL.SLF", "FINAL.ELE", "FINAL.SET", "ENERMOM.LOG"};
// Menu item 6 with DEMO.SLX (its default), a 1-day step, back, quit.
constexpr const char* kKeys = "{Enter}{Enter}6{Enter}1{Enter}{Esc}{Esc}";

e2e::TravoRun DemoRun(const std::string& name) {
  e2e::TravoRun run = e2e::MakeRun(name, true);
  fs::copy_file(fs::path(TRAVO_BUILD_DIR) / "DEMO.SLX", run.cwd / "DEMO.SLX");
  for (const std::string& f : kReplaced) e2e::WriteText(run.cwd / f, "the user's old " + f + "\n");
  return run;
}

TEST(ReliabilityReplace, AFailedWriteKeepsTheOldFiles) {
  e2e::TravoRun run = DemoRun("replace-blocked");
  // A folder the session may read but not write in: no temporary can be
  // made. Root may write anywhere, so then the session runs as nobody.
  const bool root = ::geteuid() == 0;
  fs::create_directories(run.dump);
  fs::permissions(run.dump, fs::perms::all);
  fs::permissions(run.cwd, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  e2e::Start(run, kKeys, {}, true, 30, [root] {
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(125);
  });
  fs::permissions(run.cwd, fs::perms::owner_all, fs::perm_options::add);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  for (const std::string& f : kReplaced)
    EXPECT_EQ(e2e::ReadText(run.cwd / f), "the user's old " + f + "\n") << f;
  EXPECT_GT(run.FindLast("Error is in WriteFile 70"), 0);
  // The session went on to its ephemeris all the same.
  EXPECT_GT(run.Find("TT:  2022/08/09"), 0);
}

TEST(ReliabilityReplace, ASuccessfulWriteReplacesWholeFilesAndLeavesNoTemporary) {
  e2e::TravoRun run = DemoRun("replace-ok");
  e2e::Start(run, kKeys);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  for (const std::string& f : kReplaced) {
    const std::string text = e2e::ReadText(run.cwd / f);
    EXPECT_EQ(text.find("the user's old"), std::string::npos) << f;
    ASSERT_FALSE(text.empty()) << f;
    EXPECT_EQ(text.back(), '\n') << f;
  }
  EXPECT_NE(e2e::ReadText(run.cwd / "FINAL.SLX").find("Juno"), std::string::npos);
  for (const auto& entry : fs::directory_iterator(run.cwd))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// A FINAL.SLX of another save than the set's (a kill between two renames
// leaves one): the session started from it says so on its first screen.
TEST(ReliabilityReplace, AResumeFromAMixedFinalSetSaysSo) {
  e2e::TravoRun run = DemoRun("replace-mixed");
  e2e::Start(run, kKeys);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  e2e::WriteText(run.cwd / "FINAL.SLX", e2e::ReadText(run.cwd / "DEMO.SLX"));
  e2e::TravoRun again = e2e::MakeRun("replace-mixed-again", true);
  again.cwd = run.cwd;
  e2e::Start(again, "{Enter}{Enter}6FINAL.SLX{Enter}1{Enter}{Esc}{Esc}");
  ASSERT_EQ(again.status, 0) << again.stderrText;
  EXPECT_GT(again.Find("FINAL.SLX is not of the last whole FINAL save (FINAL.SET): read alone"), 0);
}

}  // namespace
