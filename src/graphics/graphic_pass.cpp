#include "graphics/graphic_pass.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "core/errors.h"
#include "frame/ecliptic_rotation.h"
#include "core/session_state.h"
#include "graphics/graphic_view.h"
#include "platform/system.h"
#include "reduce/ephemeris_tables.h"

namespace travo::graphics {

namespace {

// A vector of the integration frame (true equator of the frame epoch) in the
// display frame, as the reduction turns the output copies.
std::array<double, 3> ToDisplayFrame(const GraphicPassContext& c, const Real v[3]) {
  const reduce::EphemerisOptions& o = c.controls.options;
  double x[1] = {static_cast<double>(v[0])}, y[1] = {static_cast<double>(v[1])},
         z[1] = {static_cast<double>(v[2])};
  frame::RotateToJ2000(c.frame, 0, x, y, z);
  if (o.ecliptic || o.precession) {
    double ref = 0;
    if (o.precession) ref = o.refEquinoxYear == 0 ? c.controls.state.epoch : o.refEquinoxJD;
    frame::EpochFrame f = c.frame;
    frame::UpdateEpochRotation(
        ref, o.nutation ? frame::NutationModel::kFullSeries : frame::NutationModel::kMean,
        c.precession, f);
    frame::RotateToDate(f, 0, 0, x, y, z, frame::DatePlaneOf(o.ecliptic));
  }
  return {x[0], y[0], z[0]};
}

// Keeps the view in step with the switches the text screen may have changed.
void SyncWithOptions(GraphicPassContext& c) {
  GraphicModel& m = c.controls.model;
  GraphicView& v = m.view;
  const reduce::EphemerisOptions& o = c.controls.options;
  const bool orbit = o.orthogonal;
  bool reopen = false;
  if (orbit != v.orbitView) {
    SetOrbitView(v, orbit);
    reopen = true;
  }
  const bool horizontal = o.horizontal && !orbit;
  if (horizontal != v.horizontalView) {
    v.horizontalView = horizontal;
    v.viewRotated = false;
    v.viewReset = true;
    reopen = true;
  }
  if (!horizontal && v.gridMode == kGridHor && !o.topocentric) v.gridMode = kGridOff;
  // A jump's screens bring the console back to the session size: the
  // graphics window is then laid out again.
  const platform::Console& console = c.controls.console;
  if (console.Width() != m.consoleColumns || console.Height() != m.consoleRows) reopen = true;
  if (reopen || !m.window) OpenGraphicsWindow(c.controls.console, m);
  FitExtents(v);
  RecomputeZoom(v);
}

// Star directions for the drawn part of the sorted list (ICRS, with proper
// motion unless it is switched off); the reduction then applies aberration and
// the rotation to the display frame.
// Star slots 0 .. n - 1 in the display-frame arrays.
void EnsureSlots(GraphicModel& m, size_t n) {
  if (m.starX.size() >= n) return;
  m.starX.resize(n);
  m.starY.resize(n);
  m.starZ.resize(n);
}

bool FiguresShown(const GraphicView& v) {
  return !v.orbitView && (v.constellationLines || v.constellationNames || v.constellationBounds);
}
bool MilkyWayShown(const GraphicView& v) { return !v.orbitView && v.milkyWay && !v.blackAndWhite; }

// The star slots after the catalogue's hold the constellations' points, so
// that the reduction brings them to the picture's epoch exactly as the stars.
void PrepareFigures(GraphicPassContext& c) {
  GraphicModel& m = c.controls.model;
  m.figureSlot0 = 0;
  m.basisSlot0 = 0;
  const int first = c.controls.stars.count + 1;
  if (MilkyWayShown(m.view)) {
    // The J2000 axes, whose images in the display frame turn the Milky Way's
    // picture (J2000 right ascension and declination) into the view.
    EnsureSlots(m, static_cast<size_t>(first + 3));
    for (int k = 0; k < 3; ++k) {
      const size_t i = static_cast<size_t>(first + k);
      m.starX[i] = k == 0, m.starY[i] = k == 1, m.starZ[i] = k == 2;
      m.selectedStars.push_back(first + k);
    }
    m.basisSlot0 = first;
  }
  if (!FiguresShown(m.view)) return;
  if (!m.figuresLoaded) {
    m.figures = ReadSkyFigures(platform::JoinPath(c.controls.state.ascDir, "CONSTEL.DAT"));
    m.figuresLoaded = true;
  }
  const int n = m.figures.Count();
  if (n == 0) return;
  const int firstFigure = first + (m.basisSlot0 ? 3 : 0);
  EnsureSlots(m, static_cast<size_t>(firstFigure + n));
  const double years = m.view.properMotionOff ? 0 : c.controls.state.epoch / 365.25;
  for (int k = 0; k < n; ++k) {
    const std::array<double, 3> u = m.figures.DirectionAt(k, years);
    const size_t i = static_cast<size_t>(firstFigure + k);
    m.starX[i] = u[0], m.starY[i] = u[1], m.starZ[i] = u[2];
    m.selectedStars.push_back(firstFigure + k);
  }
  m.figureSlot0 = firstFigure;
}

// The catalogue's stars bright enough to be drawn, with proper motion.
void SelectCatalogueStars(GraphicPassContext& c) {
  GraphicModel& m = c.controls.model;
  GraphicView& v = m.view;
  const catalog::StarCatalogue& cat = c.controls.stars;
  if (m.levels.builtFor != cat.count || m.levels.builtLimit != cat.limitCode) {
    BuildStarLevels(cat.magnitudeCode, cat.count, m.levels);
    m.levels.builtFor = cat.count;
    m.levels.builtLimit = cat.limitCode;
  }
  m.firstStar = FirstStarDrawn(m.levels, v);
  EnsureSlots(m, static_cast<size_t>(cat.count) + 1);
  const double years = c.controls.state.epoch / 365.25;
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
}

// The directions the reduction brings to the picture's epoch: the
// catalogue's stars when they are shown, then the extra slots.
void PrepareStars(GraphicPassContext& c, reduce::StarVectors& sv, bool catalogueStars) {
  GraphicModel& m = c.controls.model;
  m.selectedStars.clear();
  if (catalogueStars) SelectCatalogueStars(c);
  PrepareFigures(c);
  sv.x = m.starX.data();
  sv.y = m.starY.data();
  sv.z = m.starZ.data();
  sv.selected = m.selectedStars.data();
  sv.count = static_cast<int>(m.selectedStars.size());
}

// The osculating orbits of the orbit view at the displayed epoch, from the
// display copies (internal velocities: displacement per step times the
// direction of integration).
void OrbitLinesOf(GraphicPassContext& c, const BodyPositions& in, const std::vector<double>& vx,
                  const std::vector<double>& vy, const std::vector<double>& vz,
                  const double (*axes)[3]) {
  GraphicModel& m = c.controls.model;
  const SessionState& s = c.controls.state;
  const BodySet& b = c.controls.bodies;
  const int n = in.last + 1;
  // Example: with a step of 0.5 and direction -1 the factor is -2, so a displacement of 0.01 per
  // step becomes a velocity of -0.02.
  const double perDay = s.direction / static_cast<double>(s.stepSize);
  std::vector<double> ux(n), uy(n), uz(n), mass(n);
  std::vector<bool> shown(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) {
    ux[j] = vx[j] * perDay, uy[j] = vy[j] * perDay, uz[j] = vz[j] * perDay;
    // A body beyond the end of the mass table counts as massless.
    mass[j] = j < static_cast<int>(b.mass.size()) ? static_cast<double>(b.mass[j]) : 0;
    shown[static_cast<size_t>(j)] = c.controls.options.Shown(j);
  }
  OsculatingOrbits(m.view, in, ux.data(), uy.data(), uz.data(), mass.data(), static_cast<double>(s.G),
                   b.earthIndex, b.moonIndex, axes, &shown, m.orbitLines);
}

// 1. The reduction of the displayed epoch, with the stars when they are
// shown (returned: whether they are).
bool ReduceForPass(GraphicPassContext& c) {
  GraphicContext& g = c.controls;
  const bool sky = !g.model.view.orbitView;
  reduce::StarVectors sv;
  const bool stars = sky && g.model.view.showStars && g.stars.count > 0;
  const bool figures = FiguresShown(g.model.view) || MilkyWayShown(g.model.view);
  g.model.figureSlot0 = 0;  // set again by PrepareStars when the layers are on
  g.model.basisSlot0 = 0;
  if (stars || figures) PrepareStars(c, sv, stars);
  reduce::ReductionContext rc{g.state, g.bodies, c.frame, c.precession, g.options, g.deltaT,
                              c.observer, c.display};
  if ((stars || figures) && sv.count > 0) rc.stars = &sv;
  reduce::ReduceForDisplay(rc);
  return stars;
}

// 2..4. The time-scale label, the zenith and the pole of the horizontal grid.
void SetLabelAndZenith(GraphicPassContext& c) {
  GraphicModel& m = c.controls.model;
  GraphicView& v = m.view;
  const bool sky = !v.orbitView;
  m.timeLabel = timescale::DeltaTOn(c.controls.deltaT) ? " UT" : " TT";
  if (v.horizontalView) m.timeLabel = " LT";
  if (c.controls.options.topocentric) {
    const std::array<double, 3> zen = ToDisplayFrame(c, c.observer.offset);
    const double len = std::sqrt(zen[0] * zen[0] + zen[1] * zen[1] + zen[2] * zen[2]);
    if (len > 0) v.zenithDirection = {zen[0] / len, zen[1] / len, zen[2] / len};
  }
  if (v.gridMode == kGridHor && sky) {
    if (v.horizontalView)
      v.gridReference = v.viewRotated ? v.savedHorizontalView : std::array<double, 3>{0, 0, 1};
    else {
      v.gridReference = v.zenithDirection;
      m.timeLabel = " UT";
    }
  }
}

// 5..7. The view's centre: the horizontal view keeps its azimuth and
// altitude, a followed body stays in the middle, and a reset goes back to
// the default centre.
void PlaceViewCentre(GraphicPassContext& c, int centre, int last) {
  GraphicView& v = c.controls.model.view;
  const reduce::DisplayState& d = c.display;
  const bool sky = !v.orbitView;
  // The order sets the priority: a followed body replaces the horizontal centre, and a reset
  // outside the horizontal view replaces both.
  if (v.horizontalView)
    v.viewCentre = v.viewRotated ? FromHorizontalFrame(v.zenithDirection, v.savedHorizontalView)
                                 : v.zenithDirection;
  if (v.followBody && sky && v.followedBody >= 0 && v.followedBody <= last) {
    const int f = v.followedBody;
    // The direction is taken from the centre body. If the followed body is the centre itself the
    // length is 0 and the view centre stays as it was.
    const double dx = d.x[f] - d.x[centre], dy = d.y[f] - d.y[centre], dz = d.z[f] - d.z[centre];
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (len > 0) v.viewCentre = {dx / len, dy / len, dz / len};
  }
  // The request holds for one pass. In the horizontal view it is only cleared, since the centre
  // was already set above.
  if (v.viewReset) {
    if (!v.horizontalView) v.viewCentre = DefaultViewCentre(v);
    v.viewReset = false;
  }
}

// The sky view's picture coordinates: bodies, stars and the grid.
void SkyPicture(GraphicPassContext& c, const BodyPositions& in, bool stars) {
  GraphicModel& m = c.controls.model;
  GraphicView& v = m.view;
  SkyCoordinates(v, in, m.bodies);
  const ProjectionFrame pf = MakeProjectionFrame(v);
  if (stars)
    StarCoordinates(pf, m.levels, m.firstStar, m.starX.data(), m.starY.data(), m.starZ.data(),
                    m.starPicture);
  if (v.gridMode != kGridOff) {
    RotateGridNet(m.net, c.controls.options.ecliptic, v.gridMode,
                  static_cast<double>(c.frame.cosEps), static_cast<double>(c.frame.sinEps));
    GridCoordinates(pf, v.gridMode, v.zenithDirection, m.net);
  }
}

// The orbit view on the mean plane of the bodies 0..last.
void MeanPlanePicture(GraphicPassContext& c, BodyPositions in) {
  GraphicModel& m = c.controls.model;
  GraphicView& v = m.view;
  const reduce::DisplayState& d = c.display;
  const int last = in.last;
  std::vector<double> x(d.x.begin(), d.x.begin() + last + 1), y(d.y.begin(), d.y.begin() + last + 1),
      z(d.z.begin(), d.z.begin() + last + 1), vx(d.vx.begin(), d.vx.begin() + last + 1),
      vy(d.vy.begin(), d.vy.begin() + last + 1), vz(d.vz.begin(), d.vz.begin() + last + 1);
  if (c.controls.options.ecliptic) {
    // Back from ecliptic to equatorial axes.
    const double ce = static_cast<double>(c.frame.cosEps), se = static_cast<double>(c.frame.sinEps);
    for (int j = 0; j <= last; ++j) {
      frame::EclipticToEquator(ce, se, y[j], z[j]);
      frame::EclipticToEquator(ce, se, vy[j], vz[j]);
    }
  }
  double axes[3][3];
  MeanPlaneAxes(c.controls.bodies.mass, c.controls.state.direction, x, y, z, vx, vy, vz, last, axes);
  in.x = x.data(), in.y = y.data(), in.z = z.data();
  OrbitCoordinates(v, in, axes, m.bodies);
  if (v.orbitLines) OrbitLinesOf(c, in, vx, vy, vz, axes);
}

// 8. The picture coordinates of the view.
void PictureCoordinates(GraphicPassContext& c, int centre, int last, bool stars) {
  GraphicModel& m = c.controls.model;
  GraphicView& v = m.view;
  const reduce::DisplayState& d = c.display;
  BodyPositions in;
  in.x = d.x.data();
  in.y = d.y.data();
  in.z = d.z.data();
  in.radius = c.controls.bodies.radius.data();
  in.last = last;
  in.centre = centre;
  if (!v.orbitView) {
    SkyPicture(c, in, stars);
  } else if (v.meanPlane) {
    MeanPlanePicture(c, in);
  } else {
    OrbitCoordinates(v, in, nullptr, m.bodies);
    if (v.orbitLines) OrbitLinesOf(c, in, d.vx, d.vy, d.vz, nullptr);
  }
}

// The picture itself, into the graphics window's canvas.
void DrawPicture(GraphicPassContext& c, int centre, int last) {
  GraphicContext& g = c.controls;
  GraphicModel& m = g.model;
  if (m.recentrePending || !m.window) return;
  DrawInput di;
  di.view = &m.view;
  di.bodies = &m.bodies;
  di.lastBody = last;
  di.centre = centre;
  di.bodyColours = &g.bodyColours;
  di.bodyNames = &g.bodies.name;
  di.options = &g.options;
  di.stars = &g.stars;
  di.levels = &m.levels;
  di.starPicture = &m.starPicture;
  di.firstStar = m.firstStar;
  di.net = &m.net;
  di.palette = c.palette;
  di.dateText = m.dateText;
  di.imageDir = g.state.imgDir;
  di.markRequest = m.markRequest;
  di.AU = static_cast<double>(g.state.AU);
  di.random = c.random;
  if (m.view.orbitView && m.view.orbitLines) di.orbits = &m.orbitLines;
  // Magnitudes as the body panel shows them, for the order of the names.
  const reduce::DisplayState& d = c.display;
  std::vector<double> magnitudes(static_cast<size_t>(last) + 1, 99.9);
  if (!m.view.orbitView && m.view.planetNames) {
    const double centrePos[3] = {d.x[centre], d.y[centre], d.z[centre]};
    const double sunPos[3] = {d.x[0], d.y[0], d.z[0]};
    for (int j = 0; j <= last; ++j) {
      if (j == centre) continue;
      const double bodyPos[3] = {d.x[j], d.y[j], d.z[j]};
      const double h = j < static_cast<int>(g.bodies.magnitudeParameter.size())
                           ? g.bodies.magnitudeParameter[j] : 0;
      magnitudes[static_cast<size_t>(j)] =
          reduce::MagnitudeAndPhase(j, bodyPos, centrePos, sunPos, h, 0, false,
                                    static_cast<double>(g.state.AU),
                                    g.state.satelliteMode != kOff, c.observer.offset)
              .magnitude;
    }
  }
  di.magnitudes = &magnitudes;
  di.moonIndex = g.bodies.moonIndex;
  di.majorCount = g.bodies.majorCount;
  if (!m.deepSkyLoaded) {
    m.deepSky = ReadDeepSkyShapes(platform::JoinPath(g.state.ascDir, "DEEPSKY.DAT"));
    m.deepSkyLoaded = true;
  }
  di.deepSky = &m.deepSky;
  if (m.view.starColoursOn) {
    if (!m.starBvLoaded) {
      std::ifstream in(platform::JoinPath(g.state.binDir, "STARBV.BIN"), std::ios::binary);
      m.starBv.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      m.starBvLoaded = true;
    }
    if (!m.starBv.empty()) di.starBv = &m.starBv;
  }
  if (m.figureSlot0 > 0 && FiguresShown(m.view)) {
    di.figures = &m.figures;
    di.figureSlot0 = m.figureSlot0;
  }
  if (m.basisSlot0 > 0 && MilkyWayShown(m.view)) {
    if (!m.milkyWayLoaded) {
      m.milkyWay = ReadSkyTexture(platform::JoinPath(g.state.imgDir, "MILKYWAY.PNG"));
      m.milkyWayLoaded = true;
    }
    // Rows of the display -> J2000 turn: the images of the J2000 axes.
    for (int k = 0; k < 3; ++k) {
      const size_t i = static_cast<size_t>(m.basisSlot0 + k);
      di.toJ2000[k] = {m.starX[i], m.starY[i], m.starZ[i]};
    }
    di.milkyWay = &m.milkyWay;
  }
  di.starX = m.starX.data(), di.starY = m.starY.data(), di.starZ = m.starZ.data();
  if (g.options.ecliptic) {
    // The equator's pole in ecliptic axes.
    di.celestialPole = {0, static_cast<double>(c.frame.sinEps), static_cast<double>(c.frame.cosEps)};
  }
  GraphicOut(m.window->canvas(), di, m.counters);
}

void ShowTrappedError(platform::Console& console, const RunError& e, const char* routine) {
  console.PrintAt(console.Height() - 1, 1,
                  "ERROR " + std::to_string(e.number()) + " in " + routine + "  " + PlainReason(e), 12, 1);
}

}  // namespace

// Finds the plane from the total angular momentum about the centre of mass. The rows of axes are
// the unit vectors x', y' and z' in the input frame, with z' along the angular momentum. The input
// must be on equatorial axes, because x' is laid along the node on the xy plane.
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
  // Without mass the sums stay 0, and the angular momentum below is 0 as well.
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
  // No plane is defined, for instance with a single body, which lies at its own centre of mass.
  // The unit matrix then keeps the input axes.
  if (n <= 0) {
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) axes[i][k] = i == k;
    return;
  }
  // In a backward run the velocities, and with them L, point the opposite way; dividing by a
  // negative length turns z' back.
  if (direction < 0) n = -n;  // velocities are per signed step
  const double zA[3] = {L[0] / n, L[1] / n, L[2] / n};
  // x' towards the ascending node on the equator: z x z'.
  double xA[3] = {-zA[1], zA[0], 0};
  const double e = std::sqrt(xA[0] * xA[0] + xA[1] * xA[1]);
  // Example: z' = (0, -0.6, 0.8) gives (0.6, 0, 0), scaled to (1, 0, 0), and y' = (0, 0.8, 0.6).
  // If z' is along the pole there is no node, and the x axis is taken instead of dividing by
  // almost 0.
  if (e > 1e-12) xA[0] /= e, xA[1] /= e;
  else xA[0] = 1, xA[1] = 0;
  const double yA[3] = {zA[1] * xA[2] - zA[2] * xA[1], zA[2] * xA[0] - zA[0] * xA[2],
                        zA[0] * xA[1] - zA[1] * xA[0]};
  for (int k = 0; k < 3; ++k) axes[0][k] = xA[k], axes[1][k] = yA[k], axes[2][k] = zA[k];
}

void DrawGraphicPass(GraphicPassContext& c) {
  GraphicContext& g = c.controls;
  GraphicModel& m = g.model;
  SyncWithOptions(c);
  // The net is built on the first pass and reused; SkyPicture only turns and projects it.
  if (m.net.mx.empty()) BuildGridNet(m.net);
  const bool stars = ReduceForPass(c);
  SetLabelAndZenith(c);
  const int centre = reduce::CentreBody(g.state, g.bodies, g.options);
  // Kept in the model for the mouse code, which does not follow the centre body.
  m.centre = centre;
  // Last index to draw: with bodyCount 12, a lastIndex of 9 gives 9, and a negative one falls back
  // to 12.
  const int last = std::min(g.bodies.bodyCount, c.display.lastIndex >= 0 ? c.display.lastIndex
                                                                          : g.bodies.bodyCount);
  PlaceViewCentre(c, centre, last);
  // Coordinates and drawing are trapped separately, so the message names the stage that failed.
  // The reduction above runs outside both traps.
  TrapFaults([&] { PictureCoordinates(c, centre, last, stars); },
             [&](const RunError& e) { ShowTrappedError(g.console, e, "GraphicCoord"); });
  TrapFaults([&] { DrawPicture(c, centre, last); },
             [&](const RunError& e) { ShowTrappedError(g.console, e, "GraphicOut"); });
  if (!m.view.fullScreen) DrawStatusLine(g);
}

}  // namespace travo::graphics
