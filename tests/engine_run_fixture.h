// A planetary set bound to an engine in its integration frame, run in a
// scratch directory named after the test (the run writes its logs there).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/run.h"
#include "engine_bodies.h"
#include "frame/epoch_frame.h"

namespace run_fixture {

using namespace travo;
using namespace travo::engine;

struct Fixture {
  BodySet b;
  SessionState s;
  DynamicalOptions o;
  Engine e;
  frame::EpochFrame frame;
  engine::ForceCoefficients coefficients;
  frame::PrecessionTable table;
  RunHooks hooks;
  EngineCounters counters;
  std::filesystem::path dir, old;

  explicit Fixture(int capacity = 40, int threads = 1) {
    using namespace travo::testing;
    b.Allocate(capacity);
    BindEngine(e, b, s, o, threads);
    old = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() /
          (std::string("travo_run_") + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    LoadFullSet(e, 2451545.0, 1);
    frame::InitEpochFrame(frame);
    FillForceCoefficients(coefficients, 1, 0);
    e.frame = &frame;
    e.forceCoefficients = &coefficients;
    e.precession = &table;
    // As the first jump does: the frame one interval ahead, state rotated into it.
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

}  // namespace run_fixture
