// The screen of an integration run: the Esc, Esc stop of a search run's
// progress display, a key other than Esc going on, and the pair-search
// counters read from their owner.
#include <gtest/gtest.h>

#include "core/errors.h"
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "engine/run.h"
#include "engine_bodies.h"
#include "engine_run_fixture.h"
#include "frame/epoch_frame.h"
#include "platform/console.h"
#include "search/search_types.h"
#include "session/run_screen.h"

using namespace travo;
using namespace travo::engine;
using namespace travo::testing;
using travo::session::RunScreen;

namespace {

using run_fixture::Fixture;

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
  screen.Install(f.hooks, true);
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
  screen.Install(f.hooks, true);
  RunArgs a = f.Args(10, 0);
  Integrate(f.e, a, f.hooks, f.counters);
  EXPECT_DOUBLE_EQ(a.epoch, 30);
  EXPECT_EQ(console->RowText(22).find("Press Esc again"), std::string::npos);
}

TEST(RunScreen, PairCountersComeFromTheirOwner) {
  // Row 20 shows what the counters' source says at each update, with the
  // masks "########" (column 32) and "######" (column 47); nothing without a
  // source, or for a source without a pair search.
  struct Case {
    bool source;
    long pairs, events;
    const char* row;  // columns 32..52
  };
  const Case cases[] = {{true, 1234, 56, "    1234           56"},
                        {true, -1, -1, "                     "},
                        {false, 0, 0, "                     "}};
  for (const Case& c : cases) {
    Fixture f;
    auto console = ScriptedConsole("");
    RunScreen screen(*console, f.b);
    long pairs = -1, events = -1;
    int steps = 0;
    f.hooks.afterStep = [&](const StepReport&, StepRequests&) {
      // The counters move with the steps; the screen shows them at its update.
      ++steps;
      pairs = c.pairs < 0 ? -1 : c.pairs - 3 + steps;
      events = c.events < 0 ? -1 : c.events - 3 + steps;
    };
    std::function<search::PairCounts()> source;
    if (c.source) source = [&] { return search::PairCounts{pairs, events}; };
    screen.Install(f.hooks, true, source);
    RunArgs a = f.Args(4, 0);  // updates every round(4/55 + 1) = 1 step
    Integrate(f.e, a, f.hooks, f.counters);
    // The last update comes before step 4, after three steps.
    EXPECT_EQ(console->RowText(20).substr(31, 21), c.row) << c.pairs;
  }
}

// A run's trapped error: the classic line and, beside it, what it means.
TEST(RunScreen, ATrappedErrorSaysWhatItMeans) {
  Fixture f;
  auto console = ScriptedConsole("x");
  RunScreen screen(*console, f.b);
  screen.Install(f.hooks, false);
  ASSERT_TRUE(f.hooks.failed);
  f.hooks.failed(travo::kErrOverflow);
  EXPECT_EQ(console->RowText(22).substr(1, 46), "Error 6 is in Integrate  A number is too large");
}
