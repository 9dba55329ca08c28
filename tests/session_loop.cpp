// The jumps and steps that are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/backend.h"
#include "platform/console.h"
#include "engine/vector_pairs.h"
#include "session/driver.h"
#include "session/session.h"
#include "session/session_loop.h"

namespace {

using travo::SessionState;

}  // namespace

// A jump or an output step that no run could finish (a date that is no
// number or a million years away, a step beyond ten thousand years) runs
// nothing, leaves the state and the FINAL files as they were, and says why.

TEST(RefusedRuns, JumpsAndStepsNoRunCouldFinish) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("travo-refused-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  {
    travo::platform::Console console(travo::platform::MakeHeadlessBackend());
    travo::session::Session s;
    s.console = &console;
    travo::session::SetDirectories(s.state, std::string(TRAVO_BUILD_DIR) + "/");
    travo::session::AllocateSessionArrays(s);
    travo::session::LoadStartUpTables(s);
    s.loadEpoch = 8840;  // 2024 March 15
    travo::session::UseDataSetKind(s, 1);
    travo::session::LoadDataSetAndJump(s, 1);
    const double epoch = s.state.epoch;
    const auto x = s.bodies.x[3];
    const auto finalFile = fs::last_write_time("FINAL.SLF");
    for (double interval : {std::nan(""), HUGE_VAL, -HUGE_VAL, 0x1p99, 4e8}) {
      travo::session::JumpToEpoch(s, interval);
      EXPECT_EQ(s.state.epoch, epoch) << interval;
      EXPECT_EQ(s.bodies.x[3], x) << interval;
      EXPECT_NE(s.run.jumpNotice.find("Jump refused"), std::string::npos) << interval;
    }
    s.state.stepScale = 1e300;
    travo::session::AdvanceOutputStep(s);
    EXPECT_EQ(s.state.epoch, epoch);
    EXPECT_NE(s.run.jumpNotice.find("Step refused"), std::string::npos);
    EXPECT_EQ(fs::last_write_time("FINAL.SLF"), finalFile);
    // A sound jump still runs, and clears the notice.
    s.state.stepScale = 1;
    travo::session::JumpToEpoch(s, 10);
    EXPECT_NEAR(s.state.epoch, epoch + 10, 1e-9);
    EXPECT_TRUE(s.run.jumpNotice.empty());
  }
  fs::current_path(old);
  fs::remove_all(dir);
}

namespace {

// A session of DE421 loaded at 2024 March 15 in a private directory.
struct LoadedSession {
  std::filesystem::path dir, old;
  travo::platform::Console console{travo::platform::MakeHeadlessBackend()};
  travo::session::Session s;
  explicit LoadedSession(const char* name, int kind = 1) {
    dir = std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    s.console = &console;
    travo::session::SetDirectories(s.state, std::string(TRAVO_BUILD_DIR) + "/");
    travo::session::AllocateSessionArrays(s);
    travo::session::LoadStartUpTables(s);
    s.loadEpoch = 8840;
    travo::session::UseDataSetKind(s, kind);
    travo::session::LoadDataSetAndJump(s, kind);
  }
  ~LoadedSession() {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
};

}  // namespace

// The frame checkpoints of jumps and output steps: 3 days while places are
// topocentric (T on, geocentric), whether T was pressed before the jump or
// between steps; 30 days again when it is off; 360 for a planets-only set.
TEST(CheckpointInterval, ThreeDaysWhilePlacesAreTopocentric) {
  LoadedSession l("travo-checkpoint-");
  travo::session::Session& s = l.s;
  EXPECT_EQ(s.state.checkpointInterval, 30);
  s.run.ephemeris.topocentric = true;
  travo::session::JumpToEpoch(s, 40);
  EXPECT_EQ(s.state.checkpointInterval, 3);
  // The frame epoch is kept at most one interval ahead of the epoch reached.
  EXPECT_LE(std::fabs(s.run.frame.epoch - s.state.epoch), 3.0 + 1e-9);
  s.state.tabStep = 10;
  travo::session::AdvanceOutputStep(s);
  EXPECT_EQ(s.state.checkpointInterval, 3);
  EXPECT_LE(std::fabs(s.run.frame.epoch - s.state.epoch), 3.0 + 1e-9);
  // Heliocentric places are not seen from the site.
  s.run.ephemeris.geocentric = false;
  travo::session::AdvanceOutputStep(s);
  EXPECT_EQ(s.state.checkpointInterval, 30);
  s.run.ephemeris.geocentric = true;
  s.run.ephemeris.topocentric = false;
  travo::session::JumpToEpoch(s, 100);
  EXPECT_EQ(s.state.checkpointInterval, 30);
  EXPECT_LE(std::fabs(s.run.frame.epoch - s.state.epoch), 30.0 + 1e-9);
}

TEST(CheckpointInterval, PlanetsOnlySetsAndTheirTopocentricPlaces) {
  LoadedSession l("travo-checkpoint-planets-", 2);
  travo::session::Session& s = l.s;
  EXPECT_EQ(s.state.checkpointInterval, 360);
  s.run.ephemeris.topocentric = true;
  travo::session::JumpToEpoch(s, 20);
  EXPECT_EQ(s.state.checkpointInterval, 3);
}

// The 100-year jump of the DE421 set from 2000 January 1 writes the same
// FINAL.SLF, byte for byte, whether the pair sums run on the vector unit or
// in the scalar loops: every sum is added in the same order either way.
TEST(VectorUnit, CenturyJumpWritesTheScalarPathsFinalFile) {
  if (!travo::engine::CpuHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  namespace fs = std::filesystem;
  const fs::path old = fs::current_path();
  std::string finals[2];
  for (int scalar = 0; scalar < 2; ++scalar) {
    const fs::path dir = fs::temp_directory_path() /
                         ("travo-vector-" + std::to_string(::getpid()) + "-" + std::to_string(scalar));
    fs::create_directories(dir);
    fs::current_path(dir);
    {
      travo::platform::Console console(travo::platform::MakeHeadlessBackend());
      travo::session::Session s;
      s.console = &console;
      travo::session::SetDirectories(s.state, std::string(TRAVO_BUILD_DIR) + "/");
      travo::session::AllocateSessionArrays(s);
      travo::session::LoadStartUpTables(s);
      s.loadEpoch = 0;  // 2000 January 1.0 (TT), the jump's start
      travo::session::UseDataSetKind(s, 1);
      travo::session::LoadDataSetAndJump(s, 1);
      ASSERT_TRUE(s.run.engine.vectorUnit);
      s.run.engine.vectorUnit = scalar == 0;
      const double start = s.state.epoch;
      travo::session::JumpToEpoch(s, 36525);
      EXPECT_NEAR(s.state.epoch, start + 36525, 1e-6);
      std::ifstream in("FINAL.SLF", std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      finals[scalar] = text.str();
    }
    fs::current_path(old);
    fs::remove_all(dir);
  }
  ASSERT_GT(finals[0].size(), 3000u);
  EXPECT_TRUE(finals[0] == finals[1]) << "the vector path's FINAL.SLF differs from the scalar path's";
}
