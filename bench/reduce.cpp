// Times the reduction for display and the ephemeris page.
// Usage: bench_reduce   (no arguments)
// ReduceForDisplay (light-time, aberration, topocentric observer, rotation
// to the true equator of date) for 1000 and 8000 bodies, to show the cost
// per body and that it stays linear; then the page of a 26-row console in
// the equatorial and the horizontal layout (the latter with the rise,
// transit and set searches of every row).
#include <chrono>
#include <cmath>
#include <cstdio>

#include "bench_args.h"
#include "core/body_set.h"
#include "core/session_state.h"
#include "frame/epoch_frame.h"
#include "reduce/apparent.h"
#include "reduce/ephemeris_options.h"
#include "reduce/ephemeris_tables.h"

using Clock = std::chrono::steady_clock;
using namespace travo;

namespace {

struct Setup {
  SessionState state;
  BodySet bodies;
  frame::EpochFrame frame;
  frame::PrecessionTable table;
  reduce::EphemerisOptions options;
  timescale::DeltaTSettings deltaT;
  reduce::ObserverGlobals observer;
  reduce::DisplayState display;

  explicit Setup(int n) {
    state.epoch = 9000.25;
    state.stepSize = 3;
    state.siteLatitude = 0.8;
    state.siteLongitude = 0.2;
    bodies.Allocate(n + 1);
    bodies.bodyCount = n;
    bodies.majorCount = 13;
    // Bodies on circular orbits of assorted radii and phases (Gm, Gm per step).
    for (int i = 0; i <= n; ++i) {
      const Real r = i == 0 ? 0.5L : 50 + 7.3L * (i % 97) + 0.01L * i;
      const Real phase = 0.61803398875L * i;
      const Real speed = i == 0 ? 0 : sqrtl(990.9L / r) * state.stepSize;
      bodies.x[i] = r * cosl(phase);
      bodies.y[i] = r * sinl(phase);
      bodies.z[i] = 0.02L * r * sinl(3 * phase);
      bodies.vx[i] = -speed * sinl(phase);
      bodies.vy[i] = speed * cosl(phase);
      bodies.name[i] = "BODY" + std::to_string(i);
    }
    bodies.x[bodies.moonIndex] = 0.384;  // the Moon, relative to the Earth
    bodies.y[bodies.moonIndex] = 0;
    bodies.vy[bodies.moonIndex] = 0.0885 * state.stepSize;
    reduce::ResetEphemerisOptions(options, bodies.bodyCapacity);
    options.topocentric = true;
    deltaT.mode = timescale::DeltaTMode::kAuto;
    display.Allocate(bodies.bodyCapacity);
    frame::InitEpochFrame(frame);
    frame::UpdateEpochRotation(state.epoch + 3, frame::NutationModel::kSingleTerm, table, frame);
  }
  reduce::ReductionContext Context() {
    return {state, bodies, frame, table, options, deltaT, observer, display, false, nullptr};
  }
};

template <class F>
double MicrosecondsPerCall(int calls, F f) {
  f();  // first call sizes the work arrays
  const auto t0 = Clock::now();
  for (int k = 0; k < calls; ++k) f();
  const auto t1 = Clock::now();
  return std::chrono::duration<double, std::micro>(t1 - t0).count() / calls;
}

}  // namespace

constexpr char kUsage[] =
    "usage: bench_reduce\n"
    "Cost of ReduceForDisplay for 1000 and 8000 bodies (per call, per body) and of a 26-row\n"
    "ephemeris page, equatorial and horizontal (with rise/transit/set). Takes no arguments.\n";

int main(int argc, char** argv) {
  bench::CheckArgs(argc, argv, kUsage, true);
  for (int n : {1000, 8000}) {
    Setup s(n);
    auto ctx = s.Context();
    const double us = MicrosecondsPerCall(200, [&] { reduce::ReduceForDisplay(ctx); });
    std::printf("ReduceForDisplay, %5d bodies: %9.1f us per call, %6.1f ns per body\n", n, us,
                us * 1000 / (n + 2));
  }
  Setup s(8000);
  auto ctx = s.Context();
  reduce::ReduceForDisplay(ctx);
  for (bool horizontal : {false, true}) {
    s.options.horizontal = horizontal;
    reduce::TableContext t{s.state, s.bodies, s.options, s.display, s.observer, s.frame, s.deltaT};
    t.consoleRows = 26;
    const double us = MicrosecondsPerCall(200, [&] {
      reduce::Page page;
      reduce::DrawFrameHeader(t, page);
      reduce::DrawEphemerisPage(t, page);
    });
    std::printf("ephemeris page, 26 rows, %s: %9.1f us per page\n",
                horizontal ? "horizontal with rise/transit/set" : "equatorial", us);
  }
  return 0;
}
