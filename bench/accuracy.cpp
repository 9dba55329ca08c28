// Accuracy of the integration against the Swiss Ephemeris (JPL DE431).
//
// Kind 1 (DE421 constants) from 2000-01-01: 100 years forward and 100 years
// backward; kind 3 (DE406 constants) from 1000-01-01: 1000 years forward
// (or fewer with --years N). Ten comparisons along each run, at orders 14,
// 16 and 18 (--orders 6,7,8), 3-day steps with the integration frame refreshed
// every 30 days as in a session. Heliocentric position errors in km for the
// planets and asteroids, geocentric error in km and arcseconds for the Moon.
//
// The initial state is fitted to the ephemeris positions over +-100 days (--arc)
// (the compressed ephemeris' instantaneous velocities carry km-level ripples
// that alone drift by hundreds of km a year); --raw takes it as given.
//
// Usage: bench_accuracy [--years N] [--orders 6,7,8] [--only 1|3] [--no-full-model] [--raw] [--arc DAYS]
//                      [--jd3 JD] [--kind3 K]  (start and constants of the second series)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/engine_bodies.h"
#include "engine/run.h"
#include "frame/epoch_frame.h"

using namespace travo;
using namespace travo::engine;
using namespace travo::testing;

namespace {

bool gFit = true;   // fit the initial state (else take the ephemeris' state)
double gArc = 100;  // days either side of the start

struct Session {
  BodySet b;
  SessionState s;
  DynamicalOptions o;
  Engine e;
  frame::EpochFrame frame;
  frame::ForceCoefficients coefficients;
  frame::PrecessionTable table;  // |t| < 11 millennia: the polynomials only
  RunHooks hooks;
  EngineCounters counters;
  double epoch = 0;  // JD2000
  int kind = 1;

  Session(double jdTT, int dataSetKind, int direction, bool fullModel, bool fit) {
    b.Allocate(64);
    BindEngine(e, b, s, o, 1);
    o.fullModel = fullModel ? kOn : kOff;
    kind = dataSetKind;
    s.direction = direction;
    LoadFullSet(e, jdTT, dataSetKind);  // J2000 state, velocities x direction x step
    epoch = jdTT - 2451545.0;
    frame::InitEpochFrame(frame);
    FillForceCoefficients(coefficients, dataSetKind, 0);
    e.frame = &frame;
    e.forceCoefficients = &coefficients;
    e.precession = &table;
    if (fit) {
      // Fit in the frame of the start epoch, where the model's terms belong.
      EnterIntegrationFrame(e, epoch, dataSetKind);
      e.model.massLossTerm = o.solarMassLoss != 0 ? -2.5e-16 * epoch : 0;  // as the run sets it
      FitInitialStateToEphemeris(e, jdTT, gArc, 3, &frame);
      frame::RotateToJ2000(frame, b.bodyCount, b.x, b.y, b.z);
      frame::RotateToJ2000(frame, b.bodyCount, b.vx, b.vy, b.vz);
    }
    EnterIntegrationFrame(e, epoch + direction * s.checkpointInterval, dataSetKind);
  }

  void Run(double days, int k) {
    RunArgs a;
    a.runOrder = k;
    a.dataSetKind = kind;
    a.stepCount = static_cast<long>(std::floor(days / static_cast<double>(s.stepSize) + 1e-9));
    a.remainder = days - a.stepCount * static_cast<double>(s.stepSize);
    a.epoch = epoch;
    s.orderIndex = k;
    Integrate(e, a, hooks, counters);
    epoch = a.epoch;
    // Back to the nominal step after a remainder.
    if (s.stepSize != 3) {
      s.previousStepSize = s.stepSize;
      s.stepSize = 3;
      RescaleStepVelocities(e, b.bodyCount);
    }
  }

  // Errors against the Swiss Ephemeris at the current epoch: km per body, and
  // the Moon's geocentric angle in arcseconds.
  void Compare(std::vector<double>& km, double& moonArcsec) {
    const int n = b.bodyCount;
    std::vector<Real> x(b.x.begin(), b.x.begin() + n + 1), y(b.y.begin(), b.y.begin() + n + 1),
        z(b.z.begin(), b.z.begin() + n + 1);
    frame::RotateToJ2000(frame, n, x, y, z);
    km.assign(n + 1, 0);
    for (int i = 1; i <= n; ++i) {
      double p[3], v[3];
      SweState(kFullSet[i].sweId, epoch + 2451545.0, p, v);
      double q[3];
      if (i == b.moonIndex) {
        q[0] = static_cast<double>(x[i]), q[1] = static_cast<double>(y[i]), q[2] = static_cast<double>(z[i]);
      } else {
        q[0] = static_cast<double>(x[i] - x[0]), q[1] = static_cast<double>(y[i] - y[0]),
        q[2] = static_cast<double>(z[i] - z[0]);
      }
      const double d = std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                                 (q[2] - p[2]) * (q[2] - p[2]));
      km[i] = d * 1e6;
      if (i == b.moonIndex) {
        const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        moonArcsec = d / r * 206264.806;
      }
    }
  }
};

void Header() {
  std::printf("%10s", "years");
  for (int i = 1; i <= 13; ++i) std::printf(" %9.9s", kFullSet[i].name);
  std::printf(" %9s\n", "Moon\"");
}


void Series(const char* title, double jdTT, int kind, int direction, double years, int k,
            bool fullModel) {
  std::printf("\n%s, order %d (row %d), %s model, %s\n", title, 2 * k + 2, k,
              fullModel ? "full" : "Newtonian",
              gFit ? "initial state fitted to the ephemeris" : "initial state as the ephemeris gives it");
  if (gFit) std::printf("(fit arc +-%.0f days)\n", gArc);
  Header();
  Session sess(jdTT, kind, direction, fullModel, gFit);
  const double span = years * 365.25;
  for (int c = 1; c <= 10; ++c) {
    sess.Run(span / 10, k);
    std::vector<double> km;
    double arc = 0;
    sess.Compare(km, arc);
    std::printf("%10.1f", direction * years * c / 10);
    for (int i = 1; i <= 13; ++i) std::printf(" %9.3f", km[i]);
    std::printf(" %9.5f\n", arc);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  double years3 = 1000;
  std::vector<int> orders = {6, 7, 8};
  int only = 0;
  double jd3 = 2086307.5;  // 1000-01-01 (Julian calendar)
  int kind3 = 3;
  bool fullModel = true;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--years") && i + 1 < argc) years3 = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--no-full-model")) fullModel = false;
    else if (!std::strcmp(argv[i], "--raw")) gFit = false;
    else if (!std::strcmp(argv[i], "--jd3") && i + 1 < argc) jd3 = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--kind3") && i + 1 < argc) kind3 = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--arc") && i + 1 < argc) gArc = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--orders") && i + 1 < argc) {
      orders.clear();
      for (char* p = std::strtok(argv[++i], ","); p; p = std::strtok(nullptr, ",")) orders.push_back(std::atoi(p));
    }
  }
  std::printf("Position errors against the Swiss Ephemeris (DE431): heliocentric km, Moon geocentric km and arcsec\n");
  for (int k : orders) {
    if (only == 0 || only == 1) {
      Series("Kind 1 from 2000-01-01, forward", 2451544.5, 1, +1, 100, k, fullModel);
      Series("Kind 1 from 2000-01-01, backward", 2451544.5, 1, -1, 100, k, fullModel);
    }
    if (only == 0 || only == 3)
      Series(jd3 == 2086307.5 && kind3 == 3 ? "Kind 3 from 1000-01-01 (Julian), forward"
                                            : "Second series (--jd3/--kind3), forward",
             jd3, kind3, +1, years3, k, fullModel);
  }
  return 0;
}
