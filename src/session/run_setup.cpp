#include "session/run_setup.h"

#include <algorithm>
#include <cmath>

#include "engine/run.h"
#include "files/data_set.h"
#include "files/kepler.h"
#include "platform/console.h"
#include "session/session.h"

namespace travo::session {

void UseDataSetKind(Session& session, int kind) {
  platform::Console& console = *session.console;
  SessionState& state = session.state;
  if (session.scannedKind != kind) {
    console.SetColor(14, 1);
    console.Clear();
    console.PrintAt(10, 30, "Scanning Library ... ");
    console.Refresh();
    const files::DataSetScan scan = files::ScanDataSet(state, kind);
    session.scannedKind = kind;
    session.firstYear = scan.firstYear;
    session.lastYear = scan.lastYear;
  }
  state.dataSetKind = kind;
  SetAstronomicalUnit(state);
  SetKindDefaults(state, kind);
  session.bodies.majorCount = state.majorCount;
  session.bodies.moonIndex = state.moonIndex;
  session.bodies.earthIndex = state.earthIndex;
}

void SetKindDefaults(SessionState& state, int kind) {
  state.majorCount = 13;
  state.moonIndex = 10;
  state.earthIndex = 3;
  state.planetsOnly = kOff;
  switch (kind) {
    case 2:
    case 4:
      state.majorCount = 9;
      state.moonIndex = state.bodyCapacity;  // no Moon apart from the planets
      state.planetsOnly = kOn;
      break;
    case 5:
      state.majorCount = 9;
      state.moonIndex = 9;
      break;
    case 6:
      state.majorCount = 6;
      state.moonIndex = 6;
      state.earthIndex = 2;
      break;
    default:
      break;
  }
  state.checkpointInterval = engine::CheckpointInterval(state, false);
  state.centreIndex = state.earthIndex;
}

InitialStep ChooseInitialStep(const InitialStepInputs& in) {
  InitialStep r;
  const int atLeast7 = std::max(in.orderIndex, 7);
  if (in.fullStateFile) {
    r.step = in.fileStep;
    r.runOrder = atLeast7;
    return r;
  }
  r.step = 3;
  r.runOrder = in.orderIndex;
  if (in.planetsOnly) {
    r.step = 6;
    r.runOrder = atLeast7;
  }
  if (in.libraryStart) {
    r.step = 2;
    r.runOrder = atLeast7;
  }
  if (in.stepHalvings > 0) {
    r.step = 2.0 / std::ldexp(1.0, in.stepHalvings - 1);
    r.runOrder = atLeast7;
  }
  return r;
}

int ChooseRunOrder(const SessionState& s) {
  const int atLeast7 = std::max(s.orderIndex, 7);
  if (s.adaptiveStep || s.fullStateFile) return atLeast7;
  const Real a = s.ownMajorBodies ? 360 : (s.stepHalvings > 0 ? 8 : 1);
  const Real h = s.stepSize;
  if (h > 3) return atLeast7;
  if (h == 3) return s.orderIndex;
  if (h > 1 / a) return 7;
  if (h > 0.5L / a) return 6;
  if (h > 0.25L / a) return 5;
  if (h > 0.125L / a) return 4;
  if (h > 0.0625L / a) return 3;
  if (h > 0.015625L / a) return 2;
  return 1;
}

StepSplit SplitInterval(double interval, Real stepSize) {
  StepSplit split;
  const Real i = std::fabs(interval);
  split.steps = static_cast<long>(floorl(i / stepSize));
  split.remainder = static_cast<double>(i - split.steps * stepSize);
  return split;
}

void NegateVelocities(BodySet& b) {
  for (int i = 0; i <= b.bodyCount; ++i) {
    b.vx[i] = -b.vx[i];
    b.vy[i] = -b.vy[i];
    b.vz[i] = -b.vz[i];
  }
}

// Jump step 13, for geocentric orbits: the step from the lowest perigee,
// 23000 q^1.5 days (q in AU), at most 1 day, in 1/2048 day.
void ChooseSatelliteStep(Session& session) {
  SessionState& s = session.state;
  const BodySet& b = session.bodies;
  const files::StateCopies& c = session.run.copies;
  Real m = 1;
  for (int i = b.majorCount + 1; i <= b.bodyCount; ++i) {
    if (c.vx[i] == 0 && c.vy[i] == 0 && c.vz[i] == 0) break;
    files::StateVector sv;
    sv.x = c.x[i], sv.y = c.y[i], sv.z = c.z[i];
    sv.vx = c.vx[i], sv.vy = c.vy[i], sv.vz = c.vz[i];
    files::KeplerContext ctx;
    ctx.centralConstant = files::GeocentricConstant();
    ctx.AU = s.AU;
    const files::OsculatingElements el = files::StateToElements(files::ElementPlane::kEquator, 0, sv, ctx);
    m = std::min(m, 23000 * powl(el.q, 1.5L));
  }
  // A perigee below the Earth's surface would give a step of 0: never below
  // 1/2048 day (42 s).
  s.nominalStep = std::max(std::floor(static_cast<double>(m) * 2048), 1.0) / 2048;
}

}  // namespace travo::session
