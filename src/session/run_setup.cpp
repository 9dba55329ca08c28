#include "session/run_setup.h"

#include <algorithm>
#include <cmath>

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
  engine::SetKindDefaults(state, kind);
  session.bodies.majorCount = state.majorCount;
  session.bodies.moonIndex = state.moonIndex;
  session.bodies.earthIndex = state.earthIndex;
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
