// The screen of an integration run: the Esc, Esc stop of a search run's
// progress display, and a key other than Esc going on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/run.h"
#include "engine_bodies.h"
#include "frame/epoch_frame.h"
#include "platform/console.h"
#include "session/run_screen.h"

using namespace travo;
using namespace travo::engine;
using namespace travo::testing;
using travo::session::RunScreen;

namespace {

// A planetary set bound to an engine in its integration frame, run in a
// scratch directory (the run writes its logs there).
struct Fixture {
  BodySet b;
  SessionState s;
  DynamicalOptions o;
  Engine e;
  frame::EpochFrame frame;
  frame::ForceCoefficients coefficients;
  frame::PrecessionTable table;
  RunHooks hooks;
  EngineCounters counters;
  std::filesystem::path dir, old;

  Fixture() {
    b.Allocate(40);
    BindEngine(e, b, s, o, 1);
    old = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() /
          (std::string("travo_run_screen_") + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    LoadFullSet(e, 2451545.0, 1);
    frame::InitEpochFrame(frame);
    FillForceCoefficients(coefficients, 1, 0);
    e.frame = &frame;
    e.forceCoefficients = &coefficients;
    e.precession = &table;
    EnterIntegrationFrame(e, s.checkpointInterval, 1);
  }
  ~Fixture() {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
  RunArgs Args(long steps, double remainder) {
    RunArgs a;
    a.runOrder = s.orderIndex;
    a.dataSetKind = 1;
    a.stepCount = steps;
    a.remainder = remainder;
    a.epoch = 0;
    return a;
  }
};

std::unique_ptr<platform::Console> ScriptedConsole(const char* keys) {
  platform::ConsoleOptions options;
  options.headless = true;
  options.keysText = keys;
  auto console = platform::MakeConsole(options);
  console->Resize(81, 26);
  return console;
}

}  // namespace

TEST(RunScreen, EscEscStopsASearchRun) {
  Fixture f;
  auto console = ScriptedConsole("{Esc}{Esc}");
  RunScreen screen(*console, f.b);
  f.e.searchActive = true;
  screen.Install(f.hooks, f.e.searchActive);
  RunArgs a = f.Args(100, 5);
  Integrate(f.e, a, f.hooks, f.counters);
  // The display is updated every round(100/55 + 1) = 3 steps: the stop comes
  // before step 3, after two steps of 3 days, and the remainder is dropped.
  EXPECT_DOUBLE_EQ(a.epoch, 6);
  EXPECT_EQ(a.remainder, 0);
  EXPECT_EQ(f.counters.totalSteps, 2u);
  EXPECT_NE(console->RowText(22).find("Press Esc again"), std::string::npos);
}

TEST(RunScreen, OtherKeyAfterEscContinues) {
  Fixture f;
  auto console = ScriptedConsole("{Esc}x");
  RunScreen screen(*console, f.b);
  f.e.searchActive = true;
  screen.Install(f.hooks, f.e.searchActive);
  RunArgs a = f.Args(10, 0);
  Integrate(f.e, a, f.hooks, f.counters);
  EXPECT_DOUBLE_EQ(a.epoch, 30);
  EXPECT_EQ(console->RowText(22).find("Press Esc again"), std::string::npos);
}
