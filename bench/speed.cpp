// Speed of the integration engine.
//
// - years of integration per wall-clock second for data-set kinds 1, 2 and 3
//   at orders 14, 16 and 18, adaptive step off and on (a run as the session
//   makes it: frame refresh every 30 days, 360 for kind 2);
// - kind 1 with 1000 and 8000 massless asteroids on 1 core and on all cores;
// - the time of one force evaluation of the 13-body set, and the cost of a
//   year against (force evaluations per year x that time);
// - peak memory (resident set).
//
// Usage: bench_speed [--years N] [--threads N] [--asteroids N (that case only)]
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "../tests/engine_bodies.h"
#include "engine/run.h"
#include "frame/epoch_frame.h"

using namespace travo;
using namespace travo::engine;
using namespace travo::testing;

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Session {
  BodySet b;
  SessionState s;
  DynamicalOptions o;
  Engine e;
  frame::EpochFrame frame;
  frame::ForceCoefficients coefficients;
  frame::PrecessionTable table;
  RunHooks hooks;
  EngineCounters counters;
  int kind;

  Session(int dataSetKind, int asteroids, int threads) : kind(dataSetKind) {
    b.Allocate(std::max(8016, asteroids + 20));
    BindEngine(e, b, s, o, threads);
    const bool planetsOnly = dataSetKind == 2;
    s.stepSize = planetsOnly ? 6 : 3;
    s.previousStepSize = s.stepSize;
    // Kind 2 is planets only: Sun and Mercury..Pluto (the Earth standing for the
    // Earth-Moon barycentre, with the Moon's mass added), no Moon, no asteroids.
    LoadFullSet(e, 2451544.5, dataSetKind == 2 ? 1 : dataSetKind, planetsOnly ? 10 : 14);
    if (planetsOnly) {
      b.mass[3] += MassFromGm(kFullSet[10].gm, s);
      s.checkpointInterval = 360;
      s.dataSetKind = 2;
    }
    AddAsteroids(asteroids);
    frame::InitEpochFrame(frame);
    FillForceCoefficients(coefficients, dataSetKind, 0);
    e.frame = &frame;
    e.forceCoefficients = &coefficients;
    e.precession = &table;
    EnterIntegrationFrame(e, s.checkpointInterval, dataSetKind);
  }

  void AddAsteroids(int count) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> u(0, 1);
    const double gm = static_cast<double>(s.G * b.mass[0]);
    for (int k = 0; k < count; ++k) {
      const int i = ++b.bodyCount;
      const double a = 330 + 200 * u(rng), ecc = 0.2 * u(rng), inc = 0.3 * u(rng);
      const double node = 6.283 * u(rng), M = 6.283 * u(rng);
      // Start at perihelion-ish radius with the vis-viva speed, inclined.
      const double r = a * (1 - ecc), v = std::sqrt(gm * (2 / r - 1 / a));
      const double cx = std::cos(M + node), sx = std::sin(M + node);
      b.x[i] = b.x[0] + r * cx;
      b.y[i] = b.y[0] + r * sx * std::cos(inc);
      b.z[i] = b.z[0] + r * sx * std::sin(inc);
      b.vx[i] = b.vx[0] + (-v * sx) * s.stepSize;
      b.vy[i] = b.vy[0] + (v * cx * std::cos(inc)) * s.stepSize;
      b.vz[i] = b.vz[0] + (v * cx * std::sin(inc)) * s.stepSize;
      b.mass[i] = 0;
      b.name[i] = "Asteroid";
    }
  }

  // Integrates `years` with row k; returns wall-clock seconds.
  double Run(double years, int k) {
    RunArgs a;
    s.orderIndex = k;
    a.runOrder = k;
    a.dataSetKind = kind;
    a.stepCount = static_cast<long>(years * 365.25 / static_cast<double>(s.stepSize));
    a.epoch = 0;
    const double t0 = Now();
    Integrate(e, a, hooks, counters);
    return Now() - t0;
  }
};

double ForceEvaluationSeconds(int threads, int calls = 200000) {
  Session sess(1, 0, threads);
  Engine& e = sess.e;
  const int n = sess.b.bodyCount;
  std::vector<Real> ax(n + 2), ay(n + 2), az(n + 2);
  const double t0 = Now();
  for (int i = 0; i < calls; ++i)
    ComputeAccelerations(e, n, 9, sess.b.x.data(), sess.b.y.data(), sess.b.z.data(), ax.data(),
                         ay.data(), az.data());
  return (Now() - t0) / calls;
}

long PeakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  double years = 50;
  int cores = static_cast<int>(std::thread::hardware_concurrency());
  int onlyAsteroids = 0;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--years") && i + 1 < argc) years = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) cores = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--asteroids") && i + 1 < argc) onlyAsteroids = std::atoi(argv[++i]);
  }
  if (onlyAsteroids > 0) {  // one case only: kind 1 with that many asteroids on --threads
    Session sess(1, onlyAsteroids, cores);
    const double sec = sess.Run(years, 6);
    std::printf("%d asteroids, %d threads: %.4f years/s\n", onlyAsteroids, cores, years / sec);
    return 0;
  }
  std::printf("Engine speed (%d hardware threads)\n\n", static_cast<int>(std::thread::hardware_concurrency()));

  const double tEval = ForceEvaluationSeconds(1);
  std::printf("One force evaluation, 13-body set (kind 1), full model: %.3f us\n\n", tEval * 1e6);

  std::printf("%-6s %-6s %-9s %12s %12s %14s\n", "kind", "order", "adaptive", "years/s", "s/year",
              "cost/ideal");
  for (int kind : {1, 2, 3}) {
    for (int k : {6, 7, 8}) {
      for (bool adaptive : {false, true}) {
        // Best of three (the machine may be shared), the evaluation timed alongside.
        double sec = 1e300, tEvalHere = 1e300;
        unsigned long long steps = 0;
        for (int rep = 0; rep < 3; ++rep) {
          Session sess(kind, 0, 1);
          sess.s.adaptiveStep = adaptive ? kOn : kOff;
          sec = std::min(sec, sess.Run(years, k));
          steps = sess.counters.totalSteps;
          if (kind == 1) tEvalHere = std::min(tEvalHere, ForceEvaluationSeconds(1, 20000));
        }
        const int kUsed = adaptive ? std::max(k, 7) : k;
        int evals = 1;
        for (int j = 0; j <= kUsed; ++j) evals += kStepNumbers[j];
        // Steps actually taken (adaptive control may split or join them).
        const double stepsPerYear = static_cast<double>(steps) / years;
        const double ideal = stepsPerYear * evals * tEvalHere;
        const double perYear = sec / years;
        std::printf("%-6d %-6d %-9s %12.2f %12.5f %14.3f%s\n", kind, 2 * k + 2, adaptive ? "on" : "off",
                    years / sec, perYear, kind == 1 ? perYear / ideal : 0.0,
                    adaptive && kUsed != k ? "  (row 7 forced)" : "");
        std::fflush(stdout);
      }
    }
  }
  std::printf("\n(best of three runs; cost/ideal: seconds per year over steps per year x\n"
              " evaluations per step x one 13-body evaluation timed alongside; kind 1 only)\n\n");

  std::printf("%-10s %-8s %12s %12s %10s\n", "asteroids", "threads", "years/s", "s/year", "speed-up");
  for (int count : {1000, 8000}) {
    const double y = count >= 8000 ? years / 10 : years / 5;
    double single = 0;
    for (int threads : {1, cores}) {
      double sec = 1e300;
      for (int rep = 0; rep < 2; ++rep) {
        Session sess(1, count, threads);
        sec = std::min(sec, sess.Run(y, 6));
      }
      if (threads == 1) single = sec;
      std::printf("%-10d %-8d %12.3f %12.4f %10.2f\n", count, threads, y / sec, sec / y,
                  single / sec);
      std::fflush(stdout);
    }
  }
  std::printf("\nPeak resident memory: %.1f MB\n", PeakKilobytes() / 1024.0);
  return 0;
}
