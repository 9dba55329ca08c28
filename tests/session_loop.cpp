// The run-order rule and the split of an interval into whole steps.
#include <gtest/gtest.h>

#include "session/session_loop.h"

namespace {

using travo::session::ChooseRunOrder;
using travo::SessionState;

TEST(RunOrder, FollowsTheStepSize) {
  struct Case {
    double step;
    int orderIndex, halvings;
    bool adaptive, fullFile, ownMajor;
    int expected;
  };
  const Case cases[] = {
      {3, 6, 0, false, false, false, 6},      // the nominal 3-day step keeps the chosen row
      {3, 8, 0, false, false, false, 8},
      {6, 6, 0, false, false, false, 7},      // longer steps: at least 7
      {6, 8, 0, false, false, false, 8},
      {2, 6, 0, false, false, false, 7},      // above 1 day
      {1, 6, 0, false, false, false, 6},      // (0.5, 1]
      {0.5, 6, 0, false, false, false, 5},
      {0.25, 6, 0, false, false, false, 4},
      {0.125, 6, 0, false, false, false, 3},
      {0.0625, 6, 0, false, false, false, 2},
      {0.015625, 6, 0, false, false, false, 1},
      {0.2, 6, 1, false, false, false, 7},    // halved steps: thresholds / 8
      {0.001, 6, 0, false, false, true, 5},   // geocentric orbits: thresholds / 360
      {0.1, 6, 0, true, false, false, 7},     // adaptive: at least 7
      {0.1, 8, 0, false, true, false, 8},     // full N-body file: at least 7
  };
  for (const Case& c : cases) {
    SessionState s;
    s.stepSize = c.step;
    s.orderIndex = c.orderIndex;
    s.stepHalvings = c.halvings;
    s.adaptiveStep = c.adaptive ? travo::kOn : travo::kOff;
    s.fullStateFile = c.fullFile ? travo::kOn : travo::kOff;
    s.ownMajorBodies = c.ownMajor ? travo::kOn : travo::kOff;
    EXPECT_EQ(ChooseRunOrder(s), c.expected) << "step " << c.step;
  }
}

TEST(RunOrder, IntervalSplitsIntoWholeStepsAndARemainder) {
  struct Case {
    double interval, step;
    long steps;
    double remainder;
  };
  for (const Case& c : {Case{10, 3, 3, 1}, Case{-10, 3, 3, 1}, Case{9, 3, 3, 0}, Case{2, 3, 0, 2},
                        Case{0, 3, 0, 0}, Case{36523, 3, 12174, 1}}) {
    const travo::session::StepSplit split = travo::session::SplitInterval(c.interval, c.step);
    EXPECT_EQ(split.steps, c.steps) << c.interval;
    EXPECT_NEAR(split.remainder, c.remainder, 1e-12) << c.interval;
  }
}

}  // namespace
