// The integration run: remainders, frame checkpoints in both directions, the
// step change of the arguments, the observation points, bodies deleted at
// the step observer's request, autosave rules and the energy log.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/run.h"
#include "engine/worker_pool.h"
#include "engine/whole_set.h"
#include "engine_bodies.h"
#include "engine_run_fixture.h"
#include "frame/epoch_frame.h"

using namespace travo;
using namespace travo::engine;
using namespace travo::testing;

namespace {

using run_fixture::Fixture;

}  // namespace

TEST(Run, RemainderOnly) {
  struct Case {
    double remainder;
    Real step;
    unsigned long long steps;
  };
  const Case cases[] = {{5, 2.5L, 2}, {1.5, 1.5L, 1}, {2, 2, 1}};
  for (const Case& c : cases) {
    Fixture f;
    RunArgs a = f.Args(0, c.remainder);
    Integrate(f.e, a, f.hooks, f.counters);
    EXPECT_EQ(f.counters.totalSteps, c.steps) << c.remainder;
    EXPECT_EQ(f.s.stepSize, c.step) << c.remainder;
    EXPECT_GE(a.runOrder, 7);
    EXPECT_DOUBLE_EQ(a.epoch, c.remainder);
    EXPECT_EQ(a.remainder, 0);
  }
}

TEST(Run, FrameEpochFollowsTheDirection) {
  for (int dir : {1, -1}) {
    Fixture f;
    if (dir < 0) {
      // Turn round as the driver does: direction -1, velocities negated, frame behind.
      f.s.direction = -1;
      for (int i = 0; i <= f.b.bodyCount; ++i)
        f.b.vx[i] = -f.b.vx[i], f.b.vy[i] = -f.b.vy[i], f.b.vz[i] = -f.b.vz[i];
      frame::RotateToJ2000(f.frame, f.b.bodyCount, f.b.x, f.b.y, f.b.z);
      frame::RotateToJ2000(f.frame, f.b.bodyCount, f.b.vx, f.b.vy, f.b.vz);
      EnterIntegrationFrame(f.e, -30, 1);
    }
    RunArgs a = f.Args(40, 0);  // 120 days
    Integrate(f.e, a, f.hooks, f.counters);
    EXPECT_DOUBLE_EQ(a.epoch, dir * 120.0);
    // The frame epoch stays one interval ahead in the direction of the run:
    // re-based at t = 0 (to 30) and at 60 (to 90); no checkpoint follows the last step.
    EXPECT_DOUBLE_EQ(f.frame.epoch, dir * 90.0);
  }
}

TEST(Run, FrameRefreshKeepsTheOrbit) {
  // 360 days with a frame refresh every 30 days agrees with the same run in the
  // fixed J2000 frame (no refresh) to far better than the model's own accuracy.
  Fixture f, g;
  g.e.frame = nullptr;  // no refresh: integrate in J2000 with J2000 frame terms
  frame::RotateToJ2000(g.frame, g.b.bodyCount, g.b.x, g.b.y, g.b.z);
  frame::RotateToJ2000(g.frame, g.b.bodyCount, g.b.vx, g.b.vy, g.b.vz);
  f.o.fullModel = g.o.fullModel = false;  // frame-dependent terms off: only the rotations differ
  RunArgs a = f.Args(120, 0), c = g.Args(120, 0);
  Integrate(f.e, a, f.hooks, f.counters);
  Integrate(g.e, c, g.hooks, g.counters);
  frame::RotateToJ2000(f.frame, f.b.bodyCount, f.b.x, f.b.y, f.b.z);
  for (int i = 0; i <= f.b.bodyCount; ++i) {
    const Real d = sqrtl((f.b.x[i] - g.b.x[i]) * (f.b.x[i] - g.b.x[i]) +
                         (f.b.y[i] - g.b.y[i]) * (f.b.y[i] - g.b.y[i]) +
                         (f.b.z[i] - g.b.z[i]) * (f.b.z[i] - g.b.z[i]));
    EXPECT_LT(d, 1e-10L) << "body " << i;  // 0.1 m
  }
}

TEST(Run, StepChangeOfTheArguments) {
  // A run asked for 1-day steps (as a search involving the Moon asks) with a
  // 3-day step: three times as many steps, the row of the arguments, the
  // same span; adaptive control does not override that row.
  struct Case {
    Flag adaptive;
    int stepOrder;
  };
  for (const Case& c : {Case{kOff, 5}, Case{kOn, 6}}) {
    Fixture f;
    f.s.adaptiveStep = c.adaptive;
    int observed = 0;
    f.hooks.afterStep = [&](const StepReport& r, StepRequests&) {
      ++observed;
      if (c.adaptive == kOff) {
        EXPECT_EQ(r.hUsed, 1);
      }
    };
    RunArgs a = f.Args(4, 0);  // 4 x 3 days
    a.stepDays = 1;
    a.stepOrder = c.stepOrder;
    Integrate(f.e, a, f.hooks, f.counters);
    EXPECT_EQ(a.stepCount, 12);
    EXPECT_EQ(a.runOrder, c.stepOrder);
    EXPECT_EQ(f.s.stepSize, 1);
    EXPECT_EQ(f.s.previousStepSize, 3);
    EXPECT_GE(observed, 12);
    if (c.adaptive == kOff) {
      EXPECT_EQ(observed, 12);
    }
    EXPECT_NEAR(a.epoch, 12, 1e-12);
    EXPECT_FALSE(f.e.stepObserved);  // only while the observer's run lasts
  }
}

TEST(Run, ObservationPointsInOrder) {
  // begin before the step change, started after it, stepsDone after the full
  // steps and before the remainder, finished last.
  Fixture f;
  std::vector<std::string> seen;
  f.hooks.begin = [&](Engine&, const RunArgs& a) {
    seen.push_back("begin step " + std::to_string(static_cast<int>(f.s.stepSize)) + " count " +
                   std::to_string(a.stepCount));
  };
  f.hooks.started = [&](const RunProgress& p) {
    seen.push_back("started step " + std::to_string(static_cast<int>(p.stepDays)) + " count " +
                   std::to_string(p.stepCount));
  };
  f.hooks.afterStep = [&](const StepReport&, StepRequests&) { seen.push_back("step"); };
  f.hooks.stepsDone = [&](Engine&) {
    seen.push_back("stepsDone after " + std::to_string(f.counters.totalSteps));
  };
  f.hooks.finished = [&] { seen.push_back("finished after " + std::to_string(f.counters.totalSteps)); };
  RunArgs a = f.Args(1, 1.5);
  a.stepDays = 1;
  a.stepOrder = 5;
  Integrate(f.e, a, f.hooks, f.counters);
  const std::vector<std::string> expected = {"begin step 3 count 1", "started step 1 count 3", "step",
                                             "step", "step", "stepsDone after 3", "finished after 4"};
  EXPECT_EQ(seen, expected);  // the remainder's step is not observed
}

TEST(Run, StepObserverDeletesBodies) {
  // Asked after a step, minor bodies leave before the next full step, highest
  // slot first; repeats, major bodies and slots past the set are ignored; a
  // request after the last full step is dropped.
  struct Case {
    long steps;
    int askAt;  // observer call that asks
    int count;  // bodyCount after the run
  };
  for (const Case& c : {Case{3, 1, 16}, Case{3, 3, 18}}) {
    Fixture f;
    AddBelt(f.b, f.s, 5);  // minor bodies 14..18
    ASSERT_EQ(f.b.majorCount, 13);
    for (int k = 14; k <= 18; ++k) f.b.name[k] = "B" + std::to_string(k);
    std::vector<int> counts;
    std::vector<std::pair<int, int>> moved;
    int calls = 0;
    f.hooks.afterStep = [&](const StepReport&, StepRequests& q) {
      counts.push_back(f.b.bodyCount);
      if (++calls == c.askAt) q.deleteBodies = {15, 18, 15, 3, 40};
    };
    f.hooks.onBodyMoved = [&](int to, int from) { moved.emplace_back(to, from); };
    RunArgs a = f.Args(c.steps, 0);
    Integrate(f.e, a, f.hooks, f.counters);
    EXPECT_EQ(f.b.bodyCount, c.count) << c.askAt;
    EXPECT_EQ(f.b.majorCount, 13);
    if (c.count == 16) {
      // 18 shortens the set, then the last body (17) moves into 15.
      EXPECT_EQ(counts, (std::vector<int>{18, 16, 16}));
      EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{15, 17}}));
      EXPECT_EQ(f.b.name[15], "B17");
      EXPECT_EQ(f.b.name[16], "B16");
    } else {
      EXPECT_TRUE(moved.empty());
    }
  }
}

TEST(Run, FrameObserverAtEveryCheckpoint) {
  // The frame at epoch 3: with the state's 30-day interval the first
  // checkpoint comes at t = 33 unless the run re-bases the frame at its first
  // step; the run's own interval replaces the state's.
  struct Case {
    double refreshInterval;
    bool rebase;
    std::vector<double> epochs;
  };
  const Case cases[] = {{0, false, {33, 93}},
                        {0, true, {0, 60}},
                        {6, true, {0, 12, 24, 36, 48, 60, 72, 84, 96, 108}}};
  for (const Case& c : cases) {
    Fixture f;
    frame::RotateToJ2000(f.frame, f.b.bodyCount, f.b.x, f.b.y, f.b.z);
    frame::RotateToJ2000(f.frame, f.b.bodyCount, f.b.vx, f.b.vy, f.b.vz);
    EnterIntegrationFrame(f.e, 3, 1);
    std::vector<double> epochs;
    f.hooks.afterCheckpoint = [&](Engine& e, double t) {
      epochs.push_back(t);
      EXPECT_DOUBLE_EQ(e.frame->epoch, t + (c.refreshInterval > 0 ? c.refreshInterval : 30));
    };
    RunArgs a = f.Args(40, 0);  // 120 days
    a.refreshInterval = c.refreshInterval;
    a.rebaseFrame = c.rebase;
    Integrate(f.e, a, f.hooks, f.counters);
    EXPECT_EQ(epochs, c.epochs) << c.refreshInterval << " " << c.rebase;
  }
}

TEST(Run, NoAutosaveWhereTheRunForbidsIt) {
  for (bool allowed : {true, false}) {
    Fixture f;
    int saves = 0;
    f.hooks.autosave = [&](Engine&, double) { ++saves; };
    // The last autosave long ago.
    f.counters.lastAutosaveTime =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() -
        1000;
    RunArgs a = f.Args(30, 0);  // 90 days: checkpoints at 30, 60, 90
    a.autosave = allowed;
    Integrate(f.e, a, f.hooks, f.counters);
    EXPECT_EQ(saves, allowed ? 1 : 0);
    EXPECT_EQ(f.counters.autosaveCount, allowed ? 1 : 0);
    EXPECT_EQ(f.logs.Records(RunLog::kEnergyMomentum).size(), allowed ? 1u : 0u);
  }
}

// The energy/momentum log: its header when the owner starts it, then at each
// autosave the record of the state just saved (J2000, at the autosave's epoch).
TEST(Run, EnergyLogGetsARecordAtEachAutosave) {
  Fixture f;
  StartEnergyMomentumLog(f.e);
  std::vector<std::string> expected;
  f.hooks.autosave = [&](Engine& e, double t) { expected.push_back(EnergyMomentumLine(e, t)); };
  f.counters.lastAutosaveTime =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() -
      1000;
  RunArgs a = f.Args(30, 0);
  Integrate(f.e, a, f.hooks, f.counters);
  ASSERT_EQ(expected.size(), 1u);
  ASSERT_FALSE(f.logs.entries.empty());
  EXPECT_EQ(f.logs.entries.front(),
            (log_recorder::Entry{RunLog::kEnergyMomentum, true, kEnergyMomentumHeader}));
  EXPECT_EQ(f.logs.Records(RunLog::kEnergyMomentum), expected);
  EXPECT_EQ(f.logs.entries.size(), 2u);  // nothing in any other log
}

TEST(Run, EnergyMomentumLineLayout) {
  Fixture f;
  const std::string line = EnergyMomentumLine(f.e, 1234.5);
  EXPECT_EQ(line.size(), 15u + 1 + 11 + 2 + 19 + 2 + 19 + 3 * 16);
  EXPECT_EQ(line.substr(0, 15), "        1234.50");
  // The angular-momentum unit vector is mostly along +z of the equator (ecliptic pole).
  const AngularMomentum l = MajorAngularMomentum(f.b, f.s);
  EXPECT_NEAR(l.unit[2], std::cos(23.44 * M_PI / 180), 0.01);
  EXPECT_GT(l.length, 0);
}

TEST(Run, TenYearsTrackTheJplEphemeris) {
  // The whole model against the Swiss Ephemeris (DE431): from a state fitted
  // over +-400 days, ten years in the refreshed frame of date. Without the
  // relativistic term Mercury is off by ~800 km here, without the Earth-Moon
  // figure and tidal terms the Moon by ~50 km.
  Fixture f;
  frame::RotateToJ2000(f.frame, f.b.bodyCount, f.b.x, f.b.y, f.b.z);
  frame::RotateToJ2000(f.frame, f.b.bodyCount, f.b.vx, f.b.vy, f.b.vz);
  const double jd0 = 2451544.5;
  LoadFullSet(f.e, jd0, 1);
  EnterIntegrationFrame(f.e, jd0 - 2451545.0, 1);
  f.e.model.massLossTerm = -2.5e-16 * (jd0 - 2451545.0);
  FitInitialStateToEphemeris(f.e, jd0, 400, 3, &f.frame);
  frame::RotateToJ2000(f.frame, f.b.bodyCount, f.b.x, f.b.y, f.b.z);
  frame::RotateToJ2000(f.frame, f.b.bodyCount, f.b.vx, f.b.vy, f.b.vz);
  EnterIntegrationFrame(f.e, jd0 - 2451545.0 + 30, 1);
  RunArgs a = f.Args(1217, 1.5);  // 3652.5 days
  a.epoch = jd0 - 2451545.0;
  Integrate(f.e, a, f.hooks, f.counters);
  frame::RotateToJ2000(f.frame, f.b.bodyCount, f.b.x, f.b.y, f.b.z);
  struct Limit {
    int body;
    double km;
  };
  const Limit limits[] = {{1, 2}, {2, 2}, {3, 2}, {4, 5}, {5, 100}, {6, 100}, {10, 0.1}};
  for (const Limit& l : limits) {
    double p[3], v[3], q[3];
    SweState(kFullSet[l.body].sweId, jd0 + 3652.5, p, v);
    HelioPosition(f.b, l.body, q);
    const double km = 1e6 * std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                                      (q[2] - p[2]) * (q[2] - p[2]));
    EXPECT_LT(km, l.km) << kFullSet[l.body].name;
  }
}

TEST(Run, AdaptiveRemainderEndsOnTheEpoch) {
  // With the adaptive control the remainder steps may be split; the run still
  // ends exactly on the requested epoch.
  for (double remainder : {5.0, 1.5, 0.7}) {
    Fixture f;
    f.s.adaptiveStep = true;
    RunArgs a = f.Args(2, remainder);
    Integrate(f.e, a, f.hooks, f.counters);
    EXPECT_NEAR(a.epoch, 6 + remainder, 1e-12) << remainder;
    EXPECT_EQ(a.remainder, 0);
    EXPECT_GE(a.runOrder, 7);
  }
}

TEST(Run, ManyMinorBodiesSameRunOnAnyThreadCount) {
  // 100 days with frame refreshes (the state rotated body by body in ranges),
  // adaptive control and a remainder: the same bits whatever the thread count
  // and whether the minor bodies take their whole step apart or not.
  for (bool adaptive : {false, true}) {
    std::vector<Real> ref;
    double refEpoch = 0;
    for (int threads : {1, 2, 7, 15}) {
      for (bool whole : {true, false}) {
        if (threads != 1 && !whole) continue;
        Fixture f(1200, threads);
        f.e.minorWholeStep = whole;
        f.s.adaptiveStep = adaptive;
        AddBelt(f.b, f.s, 1100);
        RunArgs a = f.Args(33, 1.5);
        Integrate(f.e, a, f.hooks, f.counters);
        std::vector<Real> got;
        for (auto* v : {&f.b.x, &f.b.y, &f.b.z, &f.b.vx, &f.b.vy, &f.b.vz})
          got.insert(got.end(), v->begin(), v->begin() + f.b.bodyCount + 1);
        if (ref.empty()) {
          ref = got;
          refEpoch = a.epoch;
          EXPECT_NEAR(a.epoch, 100.5, 1e-9);
        } else {
          EXPECT_TRUE(got == ref) << threads << " threads, whole step " << whole
                                  << ", adaptive " << int(adaptive);
          EXPECT_EQ(a.epoch, refEpoch);
        }
      }
    }
  }
}

TEST(Run, CheckpointIntervalFromTheState) {
  struct Case {
    Flag planetsOnly, ownMajorBodies;
    bool topocentric;
    double days;
  } cases[] = {
      {kOff, kOff, false, 30}, {kOn, kOff, false, 360}, {kOff, kOff, true, 3},
      {kOn, kOff, true, 3},    {kOff, kOn, false, 0.5}, {kOff, kOn, true, 0.5},
  };
  for (const Case& c : cases) {
    SessionState s;
    s.planetsOnly = c.planetsOnly;
    s.ownMajorBodies = c.ownMajorBodies;
    EXPECT_EQ(CheckpointInterval(s, c.topocentric), c.days)
        << c.planetsOnly << " " << c.ownMajorBodies << " " << c.topocentric;
  }
}

// The default thread count is the CPUs the process may use (its affinity, as
// taskset sets it), not every core of the host.
TEST(Run, DefaultThreadsFollowTheAffinity) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  if (CPU_COUNT(&saved) < 2) GTEST_SKIP() << "one CPU allowed here: nothing to narrow";
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int narrowed = travo::engine::UsableCpuCount();
  travo::engine::WorkerPool pool(0);
  const int poolThreads = pool.ThreadCount();
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(narrowed, 1);
  EXPECT_EQ(poolThreads, 1);
  EXPECT_EQ(travo::engine::UsableCpuCount(), CPU_COUNT(&saved));
}
