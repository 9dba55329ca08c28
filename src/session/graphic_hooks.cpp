#include "session/graphic_hooks.h"

#include <cmath>

#include "catalog/sites.h"
#include "core/errors.h"
#include "core/session_state.h"
#include "graphics/graphic_draw.h"
#include "graphics/world_map.h"
#include "reduce/ephemeris_screen.h"
#include "session/dialogs.h"
#include "session/session.h"

namespace travo::session {

namespace {

using graphics::GraphicModel;
using graphics::GraphicView;

constexpr double kPiD = graphics::kPiD;

graphics::GraphicContext MakeContext(Session& session) {
  SessionRun& run = session.run;
  graphics::GraphicContext c{*session.console, session.state, session.bodies, run.ephemeris,
                             run.deltaT, session.stars, run.display, run.frame, run.observer,
                             session.bodyColours, session.graphic.model, {}, {}, {}, nullptr, ""};
  c.unitNames = session.tables.unitNames;
  c.unitsPerDay = session.tables.unitsPerDay;
  c.dayNames = session.tables.dayNames;
  c.colourCube = &session.tables.colourCube;
  return c;
}

// A vector of the integration frame (true equator of the frame epoch) in the
// display frame, as the reduction turns the output copies.
std::array<double, 3> ToDisplayFrame(Session& session, const Real v[3]) {
  SessionRun& run = session.run;
  const reduce::EphemerisOptions& o = run.ephemeris;
  double x[1] = {static_cast<double>(v[0])}, y[1] = {static_cast<double>(v[1])},
         z[1] = {static_cast<double>(v[2])};
  frame::RotateToJ2000(run.frame, 0, x, y, z);
  if (o.ecliptic != kOff || o.precession != kOff) {
    double ref = 0;
    if (o.precession != kOff) ref = o.refEquinoxYear == 0 ? session.state.epoch : o.refEquinoxJD;
    frame::EpochFrame f = run.frame;
    frame::UpdateEpochRotation(ref, 0, o.nutation != kOff ? 1 : 0, session.tables.precession, f);
    frame::RotateToDate(f, 0, 0, x, y, z, o.ecliptic != kOff ? 1 : 0);
  }
  return {x[0], y[0], z[0]};
}

// Keeps the view in step with the switches the text screen may have changed.
void SyncWithOptions(Session& session) {
  GraphicModel& m = session.graphic.model;
  GraphicView& v = m.view;
  const reduce::EphemerisOptions& o = session.run.ephemeris;
  const bool orbit = o.orthogonal != kOff;
  bool reopen = false;
  if (orbit != v.orbitView) {
    graphics::SetOrbitView(v, orbit);
    reopen = true;
  }
  const bool horizontal = o.horizontal != kOff && !orbit;
  if (horizontal != v.horizontalView) {
    v.horizontalView = horizontal;
    v.viewRotated = false;
    v.viewReset = true;
    reopen = true;
  }
  if (!horizontal && v.gridMode == graphics::kGridHor && o.topocentric == kOff)
    v.gridMode = graphics::kGridOff;
  // A jump's screens bring the console back to the session size: the
  // graphics window is then laid out again.
  const platform::Console& console = *session.console;
  if (console.Width() != m.consoleColumns || console.Height() != m.consoleRows) reopen = true;
  if (reopen || !m.window) graphics::OpenGraphicsWindow(*session.console, m);
  graphics::FitExtents(v);
  graphics::RecomputeZoom(v);
}

// Star directions for the drawn part of the sorted list (ICRS, with proper
// motion unless it is switched off); the reduction then applies aberration and
// the rotation to the display frame.
void PrepareStars(Session& session, reduce::StarVectors& sv) {
  GraphicModel& m = session.graphic.model;
  GraphicView& v = m.view;
  const catalog::StarCatalogue& cat = session.stars;
  if (m.levels.builtFor != cat.count || m.levels.builtLimit != cat.limitCode) {
    graphics::BuildStarLevels(cat.magnitudeCode, cat.count, m.levels);
    m.levels.builtFor = cat.count;
    m.levels.builtLimit = cat.limitCode;
  }
  m.firstStar = graphics::FirstStarDrawn(m.levels, v);
  const size_t slots = static_cast<size_t>(cat.count) + 1;
  if (m.starX.size() < slots) {
    m.starX.resize(slots);
    m.starY.resize(slots);
    m.starZ.resize(slots);
  }
  m.selectedStars.clear();
  const double years = session.state.epoch / 365.25;
  for (int pos = std::max(m.firstStar, 1); pos <= m.levels.count; ++pos) {
    const int i = m.levels.sorted[static_cast<size_t>(pos)];
    if (v.properMotionOff) {
      m.starX[i] = cat.x[i], m.starY[i] = cat.y[i], m.starZ[i] = cat.z[i];
    } else {
      double u[3];
      catalog::StarDirectionAt(cat, i, years, u);
      m.starX[i] = u[0], m.starY[i] = u[1], m.starZ[i] = u[2];
    }
    m.selectedStars.push_back(i);
  }
  sv.x = m.starX.data();
  sv.y = m.starY.data();
  sv.z = m.starZ.data();
  sv.selected = m.selectedStars.data();
  sv.count = static_cast<int>(m.selectedStars.size());
}

// The osculating orbits of the orbit view at the displayed epoch, from the
// display copies (internal velocities: displacement per step times the
// direction of integration).
void OrbitLinesOf(Session& session, const graphics::BodyPositions& in,
                  const std::vector<double>& vx, const std::vector<double>& vy,
                  const std::vector<double>& vz, const double (*axes)[3]) {
  GraphicModel& m = session.graphic.model;
  const SessionState& s = session.state;
  const int n = in.last + 1;
  const double perDay = s.direction / static_cast<double>(s.stepSize);
  std::vector<double> ux(n), uy(n), uz(n), mass(n);
  std::vector<bool> shown(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) {
    ux[j] = vx[j] * perDay, uy[j] = vy[j] * perDay, uz[j] = vz[j] * perDay;
    mass[j] = j < static_cast<int>(session.bodies.mass.size())
                  ? static_cast<double>(session.bodies.mass[j]) : 0;
    shown[static_cast<size_t>(j)] = session.run.ephemeris.Shown(j);
  }
  graphics::OsculatingOrbits(m.view, in, ux.data(), uy.data(), uz.data(), mass.data(),
                             static_cast<double>(s.G), session.bodies.earthIndex,
                             session.bodies.moonIndex, axes, &shown, m.orbitLines);
}

}  // namespace

void MeanPlaneAxes(const std::vector<Real>& mass, int direction, const std::vector<double>& x,
                   const std::vector<double>& y, const std::vector<double>& z,
                   const std::vector<double>& vx, const std::vector<double>& vy,
                   const std::vector<double>& vz, int last, double axes[3][3]) {
  double M = 0, R[3] = {0, 0, 0}, V[3] = {0, 0, 0};
  for (int j = 0; j <= last; ++j) {
    const double mj = j < static_cast<int>(mass.size()) ? static_cast<double>(mass[j]) : 0;
    M += mj;
    R[0] += mj * x[j], R[1] += mj * y[j], R[2] += mj * z[j];
    V[0] += mj * vx[j], V[1] += mj * vy[j], V[2] += mj * vz[j];
  }
  if (M > 0)
    for (int k = 0; k < 3; ++k) R[k] /= M, V[k] /= M;
  double L[3] = {0, 0, 0};
  for (int j = 0; j <= last; ++j) {
    const double mj = j < static_cast<int>(mass.size()) ? static_cast<double>(mass[j]) : 0;
    const double r[3] = {x[j] - R[0], y[j] - R[1], z[j] - R[2]};
    const double v[3] = {vx[j] - V[0], vy[j] - V[1], vz[j] - V[2]};
    L[0] += mj * (r[1] * v[2] - r[2] * v[1]);
    L[1] += mj * (r[2] * v[0] - r[0] * v[2]);
    L[2] += mj * (r[0] * v[1] - r[1] * v[0]);
  }
  double n = std::sqrt(L[0] * L[0] + L[1] * L[1] + L[2] * L[2]);
  if (n <= 0) {
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) axes[i][k] = i == k;
    return;
  }
  if (direction < 0) n = -n;  // velocities are per signed step
  const double zA[3] = {L[0] / n, L[1] / n, L[2] / n};
  // x' towards the ascending node on the equator: z x z'.
  double xA[3] = {-zA[1], zA[0], 0};
  const double e = std::sqrt(xA[0] * xA[0] + xA[1] * xA[1]);
  if (e > 1e-12) xA[0] /= e, xA[1] /= e;
  else xA[0] = 1, xA[1] = 0;
  const double yA[3] = {zA[1] * xA[2] - zA[2] * xA[1], zA[2] * xA[0] - zA[0] * xA[2],
                        zA[0] * xA[1] - zA[1] * xA[0]};
  for (int k = 0; k < 3; ++k) axes[0][k] = xA[k], axes[1][k] = yA[k], axes[2][k] = zA[k];
}

void DrawGraphicView(Session& session) {
  platform::Console& console = *session.console;
  SessionState& s = session.state;
  SessionRun& run = session.run;
  GraphicModel& m = session.graphic.model;
  GraphicView& v = m.view;
  const reduce::EphemerisOptions& o = run.ephemeris;
  SyncWithOptions(session);
  const bool sky = !v.orbitView;
  if (m.net.mx.empty()) graphics::BuildGridNet(m.net);

  // 1. The reduction, with the stars when they are shown.
  reduce::StarVectors sv;
  const bool stars = sky && v.showStars && session.stars.count > 0;
  if (stars) PrepareStars(session, sv);
  reduce::ReductionContext rc{s, session.bodies, run.frame, session.tables.precession,
                              run.ephemeris, run.deltaT, run.observer, run.display};
  if (stars) rc.stars = &sv;
  reduce::ReduceForDisplay(rc);

  // 2. Time-scale label.
  m.timeLabel = run.deltaT.mode == 0 ? " TT" : " UT";
  if (v.horizontalView) m.timeLabel = " LT";
  // 3. The zenith.
  if (o.topocentric != kOff) {
    const std::array<double, 3> zen = ToDisplayFrame(session, run.observer.offset);
    const double len = std::sqrt(zen[0] * zen[0] + zen[1] * zen[1] + zen[2] * zen[2]);
    if (len > 0) v.zenithDirection = {zen[0] / len, zen[1] / len, zen[2] / len};
  }
  // 4. The pole of the horizontal grid.
  if (v.gridMode == graphics::kGridHor && sky) {
    if (v.horizontalView)
      v.gridReference = v.viewRotated ? v.savedHorizontalView : std::array<double, 3>{0, 0, 1};
    else {
      v.gridReference = v.zenithDirection;
      m.timeLabel = " UT";
    }
  }
  const int centre = reduce::CentreBody(s, session.bodies, o);
  m.centre = centre;
  const reduce::DisplayState& d = run.display;
  // 5. The horizontal view keeps its azimuth and altitude.
  if (v.horizontalView)
    v.viewCentre = v.viewRotated
                       ? graphics::FromHorizontalFrame(v.zenithDirection, v.savedHorizontalView)
                       : v.zenithDirection;
  // 6. A followed body.
  const int last = std::min(session.bodies.bodyCount, d.lastIndex >= 0 ? d.lastIndex : session.bodies.bodyCount);
  if (v.followBody && sky && v.followedBody >= 0 && v.followedBody <= last) {
    const int f = v.followedBody;
    const double dx = d.x[f] - d.x[centre], dy = d.y[f] - d.y[centre], dz = d.z[f] - d.z[centre];
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (len > 0) v.viewCentre = {dx / len, dy / len, dz / len};
  }
  // 7. Back to the default centre.
  if (v.viewReset) {
    if (!v.horizontalView) v.viewCentre = graphics::DefaultViewCentre(v);
    v.viewReset = false;
  }

  // 8. Picture coordinates, the picture and the status line.
  try {
    graphics::BodyPositions in;
    in.x = d.x.data();
    in.y = d.y.data();
    in.z = d.z.data();
    in.radius = session.bodies.radius.data();
    in.last = last;
    in.centre = centre;
    if (sky) {
      graphics::SkyCoordinates(v, in, m.bodies);
      const graphics::ProjectionFrame pf = graphics::MakeProjectionFrame(v);
      if (stars)
        graphics::StarCoordinates(pf, m.levels, m.firstStar, m.starX.data(), m.starY.data(),
                                  m.starZ.data(), m.starPicture);
      if (v.gridMode != graphics::kGridOff) {
        graphics::RotateGridNet(m.net, o.ecliptic != kOff, v.gridMode,
                                static_cast<double>(run.frame.cosEps),
                                static_cast<double>(run.frame.sinEps));
        graphics::GridCoordinates(pf, v.gridMode, v.zenithDirection, m.net);
      }
    } else if (v.meanPlane) {
      std::vector<double> x(d.x.begin(), d.x.begin() + last + 1), y(d.y.begin(), d.y.begin() + last + 1),
          z(d.z.begin(), d.z.begin() + last + 1), vx(d.vx.begin(), d.vx.begin() + last + 1),
          vy(d.vy.begin(), d.vy.begin() + last + 1), vz(d.vz.begin(), d.vz.begin() + last + 1);
      if (o.ecliptic != kOff) {
        // Back from ecliptic to equatorial axes.
        const double ce = static_cast<double>(run.frame.cosEps), se = static_cast<double>(run.frame.sinEps);
        for (int j = 0; j <= last; ++j) {
          const double yy = y[j], zz = z[j], vyy = vy[j], vzz = vz[j];
          y[j] = yy * ce - zz * se, z[j] = zz * ce + yy * se;
          vy[j] = vyy * ce - vzz * se, vz[j] = vzz * ce + vyy * se;
        }
      }
      double axes[3][3];
      MeanPlaneAxes(session.bodies.mass, session.state.direction, x, y, z, vx, vy, vz, last, axes);
      in.x = x.data(), in.y = y.data(), in.z = z.data();
      graphics::OrbitCoordinates(v, in, axes, m.bodies);
      if (v.orbitLines) OrbitLinesOf(session, in, vx, vy, vz, axes);
    } else {
      graphics::OrbitCoordinates(v, in, nullptr, m.bodies);
      if (v.orbitLines) OrbitLinesOf(session, in, d.vx, d.vy, d.vz, nullptr);
    }
  } catch (const RunError& e) {
    console.PrintAt(console.Height() - 1, 1,
                    "ERROR " + std::to_string(e.number()) + " in GraphicCoord", 12, 1);
  }
  try {
    if (!m.recentrePending && m.window) {
      graphics::DrawInput di;
      di.view = &v;
      di.bodies = &m.bodies;
      di.lastBody = last;
      di.centre = centre;
      di.bodyColours = &session.bodyColours;
      di.bodyNames = &session.bodies.name;
      di.options = &o;
      di.stars = &session.stars;
      di.levels = &m.levels;
      di.starPicture = &m.starPicture;
      di.firstStar = m.firstStar;
      di.net = &m.net;
      di.palette.star = &session.tables.starColours;
      di.palette.nebula = &session.tables.nebulaColours;
      di.dateText = m.dateText;
      di.imageDir = s.imgDir;
      di.markRequest = m.markRequest;
      di.AU = static_cast<double>(s.AU);
      di.random = &session.random;
      if (!sky && v.orbitLines) di.orbits = &m.orbitLines;
      graphics::GraphicOut(m.window->canvas(), di, m.counters);
    }
  } catch (const RunError& e) {
    console.PrintAt(console.Height() - 1, 1,
                    "ERROR " + std::to_string(e.number()) + " in GraphicOut", 12, 1);
  }
  graphics::GraphicContext c = MakeContext(session);
  if (!v.fullScreen) graphics::DrawStatusLine(c);
}

std::string OpenGraphicView(Session& session, reduce::EphemerisResult& result) {
  SessionState& s = session.state;
  if (session.bodies.bodyCount > s.bodyCapacity) return "";
  GraphicModel& m = session.graphic.model;
  s.graphicsMode = kOn;
  s.advanceFlag = kOff;
  result.advance = false;
  // The orthogonal switch may have been set on the text screen: the orbit view
  // then starts from its own field, not from the sky's radians.
  const bool orbit = session.run.ephemeris.orthogonal != kOff;
  if (orbit != m.view.orbitView) graphics::SetOrbitView(m.view, orbit);
  m.view.horizontalView = session.run.ephemeris.horizontal != kOff && !m.view.orbitView;
  if (m.net.mx.empty()) graphics::BuildGridNet(m.net);
  graphics::OpenGraphicsWindow(*session.console, m);
  graphics::RecomputeZoom(m.view);
  return "";
}

reduce::EphemerisResult ShowGraphicView(Session& session, const std::string& notice) {
  platform::Console& console = *session.console;
  SessionState& s = session.state;
  reduce::EphemerisResult result;
  DrawGraphicView(session);
  if (!notice.empty() && console.Height() > 1) console.PrintAt(console.Height() - 1, 1, notice, 12, 1);
  graphics::GraphicContext c = MakeContext(session);
  const graphics::GraphicResult r = graphics::GraphicToggles(c);
  result.reverseDirection = r.reverseDirection;
  result.jumpRequest = r.jumpRequest;
  result.advance = r.advance;
  switch (r.command) {
    case graphics::GraphicCommand::Advance:
      result.command = reduce::EphemerisCommand::Advance;
      s.advanceFlag = kOn;
      break;
    case graphics::GraphicCommand::Jump:
      result.command = reduce::EphemerisCommand::Jump;
      s.advanceFlag = kOn;
      break;
    case graphics::GraphicCommand::AskScaleFactor: {
      s.stepScale = AskScaleFactor(console, graphics::GraphicMenuColumn(c.model.view));
      s.outputStep = reduce::OutputStep(s, session.tables.unitsPerDay);
      s.advanceFlag = kOff;
      break;
    }
    case graphics::GraphicCommand::WorldMap: {
      catalog::Site site{s.siteLatitude, s.siteLongitude, s.siteHeight, s.siteName};
      c.model.window.reset();  // the map opens a window of its own
      const graphics::PickResult picked =
          graphics::PickLocation(console, s.imgDir, session.geoPlaces, site);
      if (picked.siteSet) {
        s.siteLatitude = site.latitude;
        s.siteLongitude = site.longitude;
        s.siteName = site.name;
        try {
          catalog::WriteSite(SettingPath(s.cfgDir, "GEOLOC.CRD", true), site);
        } catch (const RunError&) {
          // The site holds for this session even when the file cannot be written.
        }
      }
      graphics::OpenGraphicsWindow(console, c.model);
      s.advanceFlag = kOff;
      break;
    }
    case graphics::GraphicCommand::Leave:
      s.advanceFlag = kOff;
      break;
    case graphics::GraphicCommand::Redraw:
      if (!r.advance) s.advanceFlag = kOff;
      break;
  }
  return result;
}

void ApplyTextScreenRequests(Session& session, const reduce::EphemerisResult& result) {
  GraphicView& v = session.graphic.model.view;
  if (result.graphicStarsOff) v.showStars = false;
  if (result.graphicPreset == reduce::GraphicPreset::MainMenu) {
    v.viewHalfHeight = graphics::WholeSkyHalfHeight(v, v.width, v.height);
    v.viewHalfWidth = v.viewHalfHeight * v.width / std::max(v.height, 1);
    v.baseHalfHeight = kPiD / 2;
    v.zoomLevel = 0;
    v.gfxRows = 26;
    v.orbitView = false;
    v.viewReset = true;
  }
}

}  // namespace travo::session
