// A close-approach survey split into shards (tools/survey/travo-survey): each
// shard an ordinary headless run in its own folder, dispatched by GNU parallel
// or a Slurm job array, merged into the reports of one run over all bodies.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "travo_run.h"

namespace {

namespace fs = e2e::fs;
using e2e::TravoRun;

const std::string kSurvey = std::string(TRAVO_SOURCE_DIR) + "/tools/survey/travo-survey";
const char* const kReports[] = {"MINDIST.DAT", "WARNING.DAT", "IMPACT.DAT", "CLOSAPP.LST"};

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sixty asteroids of the built library (5 to 64) as a minor-body state file,
// the one run over all of them (Earth against every body, every minimum of
// distance within 10^10 km over 2022 August to 2025: about 140 approaches,
// a good share of them in one step with another), and the survey set-up.
struct Survey {
  TravoRun run = e2e::MakeRun("survey", true);
  fs::path dir = run.root / "survey";

  Survey() {
    e2e::Start(run, "{Enter}{Enter}85-64{Enter}{Enter}{Enter}{Enter}");
    EXPECT_EQ(run.status, 0) << run.stderrText;
    fs::rename(run.cwd / "FINAL.SLX", run.root / "CATALOG.SLX");
    fs::create_directories(run.root / "one");
    fs::copy_file(run.root / "CATALOG.SLX", run.root / "one" / "BODIES.SLX");
    e2e::WriteText(run.root / "survey.conf",
                   "bodies = CATALOG.SLX\nshards = 4\nsearch = YS3{Enter}9999999{Enter}\n"
                   "final = 2025.0101\nthreads = 1\ntravo = " + std::string(TRAVO_BIN) + "\n");
    // The one run: the keys a shard runs, on all the bodies.
    EXPECT_EQ(Shell(kSurvey + " split '" + dir.string() + "' '" + (run.root / "survey.conf").string() +
                    "' > /dev/null"),
              0);
    const std::string keys = e2e::ReadText(dir / "shard-000" / "keys.txt");
    EXPECT_EQ(Shell("cd '" + (run.root / "one").string() + "' && TRAVO11DIR='" TRAVO_BUILD_DIR "' '" TRAVO_BIN
                    "' --threads 1 --headless --keys-text '" + keys.substr(0, keys.size() - 1) +
                    "' > log 2>&1"),
              0);
  }

  std::string Env() const { return "TRAVO11DIR='" TRAVO_BUILD_DIR "' "; }

  void ExpectMergedAsOneRun(const fs::path& merged) const {
    for (const char* name : kReports) {
      const std::string one = e2e::ReadText(run.root / "one" / name);
      EXPECT_FALSE(one.empty()) << name;
      EXPECT_EQ(e2e::ReadText(merged / name), one) << name;
    }
    // The test means something: approaches of several shards' bodies, and
    // within one step out of time order (a merge by time would fail).
    const std::vector<std::string> lines = e2e::Lines(e2e::ReadText(run.root / "one" / "MINDIST.DAT"));
    EXPECT_GT(lines.size(), 100u);
    int backwards = 0;
    double last = -1e30;
    for (size_t k = 2; k < lines.size(); ++k) {
      double jd2000 = 0;
      char id1[16], id2[16], date[16], time[16];
      if (std::sscanf(lines[k].c_str(), "%15s %15s %15s %15s %lf", id1, id2, date, time, &jd2000) != 5) continue;
      if (jd2000 < last) ++backwards;
      last = jd2000;
    }
    EXPECT_GT(backwards, 3);
  }
};

TEST(SurveyShards, FourShardsUnderGnuParallelMergeIntoTheOneRunAndAKilledShardRunsAgainAlone) {
  if (Shell("command -v parallel > /dev/null") != 0) GTEST_SKIP() << "no GNU parallel (apt-get install parallel)";
  Survey s;
  ASSERT_EQ(Shell(s.Env() + kSurvey + " parallel '" + s.dir.string() + "' -j 4 > '" +
                  (s.run.root / "parallel.log").string() + "' 2>&1"),
            0)
      << e2e::ReadText(s.run.root / "parallel.log");
  ASSERT_EQ(Shell(kSurvey + " merge '" + s.dir.string() + "' '" + (s.run.root / "merged").string() + "' > /dev/null"), 0);
  s.ExpectMergedAsOneRun(s.run.root / "merged");

  // Shard 2 killed at the end of its run (SIGKILL: no DONE, a cut report):
  // the next dispatch runs it alone, the finished shards are skipped, and the
  // merge is the one run's again.
  const fs::path shard2 = s.dir / "shard-002";
  fs::remove(shard2 / "DONE");
  const std::string cut = e2e::ReadText(shard2 / "MINDIST.DAT");
  e2e::WriteText(shard2 / "MINDIST.DAT", cut.substr(0, cut.size() / 2));
  const fs::path killer = s.run.root / "killed-travo";
  e2e::WriteText(killer, "#!/bin/sh\n'" TRAVO_BIN "' \"$@\"\nkill -9 $$\n");
  fs::permissions(killer, fs::perms::owner_all);
  std::string conf = e2e::ReadText(s.dir / "survey.conf");
  e2e::WriteText(s.dir / "survey.conf", conf + "travo = " + killer.string() + "\n");
  EXPECT_NE(Shell(s.Env() + kSurvey + " run '" + s.dir.string() + "' 2 > /dev/null 2>&1"), 0);
  EXPECT_FALSE(fs::exists(shard2 / "DONE"));
  EXPECT_NE(Shell(kSurvey + " merge '" + s.dir.string() + "' '" + (s.run.root / "m2").string() + "' 2> /dev/null"), 0)
      << "an unfinished shard must stop the merge";

  e2e::WriteText(s.dir / "survey.conf", conf);
  const auto before = fs::last_write_time(s.dir / "shard-001" / "MINDIST.DAT");
  const std::string again = (s.run.root / "again.log").string();
  ASSERT_EQ(Shell(s.Env() + kSurvey + " parallel '" + s.dir.string() + "' -j 4 > '" + again + "' 2>&1"), 0)
      << e2e::ReadText(again);
  const std::string log = e2e::ReadText(again);
  EXPECT_NE(log.find("shard-002: finished"), std::string::npos) << log;
  EXPECT_EQ(log.find("shard-001"), std::string::npos) << "a finished shard ran again: " << log;
  EXPECT_EQ(fs::last_write_time(s.dir / "shard-001" / "MINDIST.DAT"), before);
  ASSERT_EQ(Shell(kSurvey + " merge '" + s.dir.string() + "' '" + (s.run.root / "merged2").string() + "' > /dev/null"), 0);
  s.ExpectMergedAsOneRun(s.run.root / "merged2");
}

// The same shards as a Slurm job array on a single-node Slurm of the test's
// own (munged, slurmctld, slurmd on a private configuration; skipped where
// the daemons cannot start).
TEST(SurveyShards, ASlurmJobArrayRunsTheSameShards) {
  if (Shell("command -v sbatch > /dev/null") != 0) GTEST_SKIP() << "no Slurm (apt-get install slurm-wlm munge)";
  Survey s;
  const std::string log = (s.run.root / "slurm.log").string();
  const int status = Shell(s.Env() + "'" TRAVO_SOURCE_DIR "/scripts/slurm-single-node' " + kSurvey + " slurm '" +
                           s.dir.string() + "' > '" + log + "' 2>&1");
  if (status == 77) GTEST_SKIP() << e2e::ReadText(log);
  ASSERT_EQ(status, 0) << e2e::ReadText(log);
  ASSERT_EQ(Shell(kSurvey + " merge '" + s.dir.string() + "' '" + (s.run.root / "merged").string() + "' > /dev/null"), 0);
  s.ExpectMergedAsOneRun(s.run.root / "merged");
}

}  // namespace
