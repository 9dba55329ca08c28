// The graphic view's speed.
//
//  1. A full sky picture at 1600 x 1000 pixels: every star of the catalogue to
//     magnitude 9 (brightness raised so that all are drawn), the equatorial
//     grid and 1000 bodies at random places: picture coordinates and drawing,
//     mean of 20 pictures. Then the whole pass of the session for the same
//     picture with the 13 bodies of DE421 (reduction, star directions with
//     proper motion and aberration, coordinates, drawing, status line), and
//     that pass again with the constellations, the Milky Way and B-V colours.
//  2. Continuous motion: 1-day output steps of the 13-body set, each followed
//     by the picture of the default window (688 x 400): frames per second over
//     300 frames, without and with the stars to magnitude 7.
//
// Usage: bench_graphics [BUILD_DIR] [PNG_FILE]   (BUILD_DIR holds BIN/ ASC/ CFG/;
//        PNG_FILE, when given, receives the full sky picture of item 1)
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "bench_args.h"
#include "core/time_origins.h"
#include "graphics/graphic_controls.h"
#include "graphics/graphic_draw.h"
#include "platform/backend.h"
#include "session/driver.h"
#include "session/graphic_hooks.h"
#include "session/session_loop.h"

using namespace travo;

namespace {

template <typename F>
double MeanMilliseconds(int n, F&& f) {
  f();  // warm-up
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / n;
}

void LoadStarsTo(session::Session& s, const std::string& dir, double magnitude) {
  catalog::StarCatalogue sizing;
  catalog::SizeStarCatalogue(dir + "/BIN/", sizing);
  s.stars = sizing;
  catalog::StarLoadInput input;
  input.binDir = dir + "/BIN/";
  input.request.limitCode = static_cast<int>(magnitude * 40 + 0.5);
  catalog::LoadStars(input, s.stars);
}

}  // namespace

constexpr char kUsage[] =
    "usage: bench_graphics [BUILD_DIR] [PNG_FILE]\n"
    "The graphic view's speed: ms per full-sky picture (1600 x 1000, stars to magnitude 9)\n"
    "and frames per second of continuous motion. BUILD_DIR holds BIN/ ASC/ CFG/ (default:\n"
    "the current directory); PNG_FILE, when given, receives the full-sky picture.\n";

int main(int argc, char** argv) {
  bench::CheckArgs(argc, argv, kUsage, true);
  const std::string dir = std::filesystem::absolute(argc > 1 ? argv[1] : ".").string();
  // The jumps write their FINAL files to the current directory: a scratch one.
  char pattern[] = "/tmp/travo-bench-graphics-XXXXXX";
  const char* work = ::mkdtemp(pattern);
  if (work == nullptr || ::chdir(work) != 0) return 1;
  platform::Console console(platform::MakeHeadlessBackend());
  session::Session s;
  s.console = &console;
  session::SetDirectories(s.state, dir + "/");
  session::AllocateSessionArrays(s);
  session::LoadStartUpTables(s);
  LoadStarsTo(s, dir, 9.0);
  std::printf("stars loaded to magnitude 9: %d\n", s.stars.count);

  // ---------------------------------------------------------------- 1.
  graphics::GraphicModel& m = s.graphic.model;
  graphics::GraphicView& v = m.view;
  m.window = std::make_unique<platform::Window>(console, 1600, 1000);
  v.width = 1600;
  v.height = 1000;
  v.showStars = true;
  v.gridMode = graphics::kGridEqu;
  v.brightness = 16;
  graphics::RecomputeZoom(v);
  graphics::BuildGridNet(m.net);
  graphics::BuildStarLevels(s.stars.magnitudeCode, s.stars.count, m.levels);
  m.levels.builtFor = s.stars.count;
  m.levels.builtLimit = s.stars.limitCode;
  m.firstStar = graphics::FirstStarDrawn(m.levels, v);
  std::printf("stars drawn: %d (from sorted position %d)\n", m.levels.count - m.firstStar + 1,
              m.firstStar);

  const int n = 1000;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1), r(0.5, 5000);
  std::vector<double> x(n + 1), y(n + 1), z(n + 1), radius(n + 1, 0.003), stx, sty, stz;
  for (int j = 1; j <= n; ++j) {
    double a, b, c, l;
    do {
      a = u(rng), b = u(rng), c = u(rng);
      l = std::sqrt(a * a + b * b + c * c);
    } while (l > 1 || l < 1e-3);
    const double d = r(rng);
    x[j] = a / l * d, y[j] = b / l * d, z[j] = c / l * d;
  }
  x[0] = 100, y[0] = 50, z[0] = 0;  // a Sun beside the centre, for the phases
  radius[0] = 0.696;
  // The centre is an extra point at the origin.
  x.push_back(0), y.push_back(0), z.push_back(0), radius.push_back(0.006);
  std::vector<int> colours(static_cast<size_t>(n) + 2, platform::Rgb(220, 200, 120));
  std::vector<std::string> names(static_cast<size_t>(n) + 2, "Body     ");
  graphics::BodyPositions in{x.data(), y.data(), z.data(), radius.data(), n + 1, n + 1};
  m.starX = s.stars.x, m.starY = s.stars.y, m.starZ = s.stars.z;
  graphics::DrawInput di;
  di.view = &v;
  di.bodies = &m.bodies;
  di.lastBody = n + 1;
  di.centre = n + 1;
  di.bodyColours = &colours;
  di.bodyNames = &names;
  di.stars = &s.stars;
  di.levels = &m.levels;
  di.starPicture = &m.starPicture;
  di.firstStar = m.firstStar;
  di.net = &m.net;
  di.palette.star = &s.tables.starColours;
  di.palette.nebula = &s.tables.nebulaColours;
  di.random = &s.random;
  double coordMs = 0, drawMs = 0;
  const int pictures = 20;
  for (int k = 0; k <= pictures; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    graphics::SkyCoordinates(v, in, m.bodies);
    const graphics::ProjectionFrame pf = graphics::MakeProjectionFrame(v);
    graphics::StarCoordinates(pf, m.levels, m.firstStar, m.starX.data(), m.starY.data(),
                              m.starZ.data(), m.starPicture);
    graphics::GridCoordinates(pf, v.gridMode, v.zenithDirection, m.net);
    const auto t1 = std::chrono::steady_clock::now();
    graphics::GraphicOut(m.window->canvas(), di, m.counters);
    const auto t2 = std::chrono::steady_clock::now();
    if (k == 0) continue;  // warm-up
    coordMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    drawMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  coordMs /= pictures;
  drawMs /= pictures;
  std::printf("full sky 1600x1000, %d stars, grid, %d bodies: coordinates %.2f ms + drawing %.2f ms"
              " = %.2f ms per picture (goal < 30 ms)\n",
              m.levels.count - m.firstStar + 1, n, coordMs, drawMs, coordMs + drawMs);
  if (argc > 2) m.window->canvas().SavePng(argv[2]);

  // The session's whole pass for the same picture, 13 bodies of DE421.
  s.loadEpoch = 2460384.5 - kJulianDayRecordOrigin;
  s.startAtRecord = kOff;
  s.backStep = false;
  session::UseDataSetKind(s, 1);
  s.state.tabStep = 1;
  session::LoadDataSetAndJump(s, 1);
  s.state.graphicsMode = true;
  const double pass = MeanMilliseconds(20, [&] { session::DrawGraphicView(s); });
  std::printf("session pass at 1600x1000 (reduction, %zu star directions, coordinates, drawing):"
              " %.2f ms\n", m.selectedStars.size(), pass);
  // The same pass as a planetarium: constellation figures, names and
  // boundaries, the Milky Way behind them and the stars in their B-V colours;
  // then each layer alone.
  auto layers = [&](bool figures, bool milkyWay, bool colours) {
    v.constellationLines = v.constellationNames = v.constellationBounds = figures;
    v.milkyWay = milkyWay;
    v.starColoursOn = colours;
    return MeanMilliseconds(20, [&] { session::DrawGraphicView(s); });
  };
  const double planetarium = layers(true, true, true);
  const size_t directions = m.selectedStars.size();
  const double figuresOnly = layers(true, false, false), milkyWayOnly = layers(false, true, false),
               coloursOnly = layers(false, false, true);
  layers(false, false, false);
  std::printf("the same pass with the constellations (figures, names, boundaries), the Milky Way"
              " and B-V colours: %.2f ms (%zu directions); the constellations alone %.2f ms, the"
              " Milky Way alone %.2f ms, B-V colours alone %.2f ms\n",
              planetarium, directions, figuresOnly, milkyWayOnly, coloursOnly);

  // ---------------------------------------------------------------- 2.
  for (bool stars : {false, true}) {
    m.window.reset();
    v = graphics::GraphicView{};
    v.continuousMotion = true;
    v.showStars = stars;
    graphics::OpenGraphicsWindow(console, m);
    if (stars) {
      LoadStarsTo(s, dir, 7.0);
      m.levels.builtFor = -1;
    }
    const int frames = 300;
    const double startEpoch = s.state.epoch;
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < frames; ++k) {
      session::AdvanceOutputStep(s);
      session::DrawGraphicView(s);
      m.window->Present();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("continuous motion, 1-day steps, 13 bodies, %dx%d%s: %.0f frames per second"
                " (goal >= 20); %.1f days integrated\n",
                v.width, v.height, stars ? ", stars to magnitude 7" : "", frames / seconds,
                s.state.epoch - startEpoch);
  }
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  return 0;
}
