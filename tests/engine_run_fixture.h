// A planetary set bound to an engine in its integration frame, its logs
// kept in memory.
#pragma once
#include <gtest/gtest.h>

#include "engine/run.h"
#include "engine_bodies.h"
#include "engine_log_recorder.h"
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
  log_recorder::LogRecorder logs;

  explicit Fixture(int capacity = 40, int threads = 1) {
    using namespace travo::testing;
    b.Allocate(capacity);
    BindEngine(e, b, s, o, threads);
    e.logs = logs.Sink();
    LoadFullSet(e, 2451545.0, 1);
    frame::InitEpochFrame(frame);
    FillForceCoefficients(coefficients, 1, 0);
    e.frame = &frame;
    e.forceCoefficients = &coefficients;
    e.precession = &table;
    // As the first jump does: the frame one interval ahead, state rotated into it.
    EnterIntegrationFrame(e, s.checkpointInterval, 1);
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
