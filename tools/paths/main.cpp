// travo-paths: shows the ground paths of eclipses, occultations and transits
// ("*.OCC" files written by travo's conjunction searches) on a world map.
//
//   travo-paths [--png FILE] [--map PICTURE] [files...]
//
// Without files, every *.OCC of the current directory. With --png the
// picture is written to FILE; otherwise it is shown in a window until a key,
// a click or the window's close button. A file that cannot be read as a path file is skipped with a
// message naming it.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "path_file.h"
#include "path_map.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

// The viewer has no text screen: its console only gathers the window's keys
// and clicks. A person is at the window, so the window may open (a headless
// backend means an unattended run, which never opens one).
struct WindowInputBackend : travo::platform::Backend {
  bool HasInput() const override { return true; }
};

int Usage() {
  std::fprintf(stderr, "usage: travo-paths [--png FILE] [--map PICTURE] [files...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace travo;
  std::string png, map;
  std::vector<std::string> names;
  bool options = true;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--png" || a == "--map")) {
      if (k + 1 >= argc) return Usage();
      (a == "--png" ? png : map) = argv[++k];
    } else if (options && (a == "--help" || a == "-h")) {
      std::printf("usage: travo-paths [--png FILE] [--map PICTURE] [files...]\n"
                  "Draws the ground paths of the *.OCC files (default: those of the current directory)\n"
                  "on the world map, in a window or, with --png, into a PNG picture.\n");
      return 0;
    } else if (options && a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "travo-paths: unknown option %s\n", a.c_str());
      return Usage();
    } else {
      names.push_back(a);
    }
  }
  if (names.empty()) names = platform::ListFiles(".", "*.OCC");

  std::vector<paths::PathFile> files;
  for (const std::string& name : names) {
    paths::PathFile f;
    std::string error;
    if (paths::ReadPathFile(name, f, error)) {
      files.push_back(f);
    } else {
      std::fprintf(stderr, "travo-paths: skipped %s\n", error.c_str());
    }
  }
  int tracks = 0;
  for (const paths::PathFile& f : files) tracks += static_cast<int>(f.tracks.size());
  if (names.empty()) std::fprintf(stderr, "travo-paths: no *.OCC file here\n");

  if (map.empty()) map = paths::FindWorldMap(platform::ExecutablePath());
  int mapWidth = 0, mapHeight = 0;
  if (map.empty()) {
    std::fprintf(stderr, "travo-paths: no IMG/WMAPSM.PNG found; the graticule alone is drawn\n");
  } else if (!platform::Canvas::BitmapSize(map, mapWidth, mapHeight)) {
    std::fprintf(stderr, "travo-paths: cannot read the map %s; the graticule alone is drawn\n", map.c_str());
    map.clear();
  }
  paths::MapLayout layout;
  const int height = paths::PictureHeight(layout, tracks);

  if (!png.empty()) {
    platform::Canvas canvas(layout.width, height);
    paths::DrawPaths(canvas, layout, files, map);
    if (!canvas.SavePng(png)) {
      std::fprintf(stderr, "travo-paths: cannot write %s\n", png.c_str());
      return 1;
    }
    std::printf("travo-paths: %d path(s) from %zu file(s) drawn to %s\n", tracks, files.size(), png.c_str());
    return 0;
  }

  // A window that fits the desktop: the map shrinks (keeping 2:1) when the
  // picture would be taller or wider than the screen.
  int windowHeight = height;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool display = (x11 && *x11) || (wayland && *wayland);
  const bool sdl = display && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (sdl) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 400 && mode.h > 300) {
      const double scale = std::min({1.0, (mode.w - 40.0) / layout.width, (mode.h - 80.0) / height});
      if (scale < 1) {
        const int legend = height - layout.mapHeight;
        layout.mapHeight = std::max(100, static_cast<int>((mode.h - 80 - legend) < layout.mapHeight * scale
                                                              ? mode.h - 80 - legend
                                                              : layout.mapHeight * scale));
        layout.width = 2 * layout.mapHeight;
        windowHeight = paths::PictureHeight(layout, tracks);
      }
    }
  }
  platform::Console console(std::make_unique<WindowInputBackend>());
  platform::Window window(console, layout.width, windowHeight, "Travo paths");
  paths::DrawPaths(window.canvas(), layout, files, map);
  if (!window.OnScreen()) {
    std::fprintf(stderr, "travo-paths: no display for a window; use --png FILE\n");
    return 1;
  }
  window.Present();
  platform::System& system = platform::RealSystem();
  for (;;) {
    // The window's close button: the platform window passes keys and
    // clicks on but not the request to quit, so look for it first.
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) break;
    window.PumpEvents(console);
    platform::InputEvent event;
    if (console.PollEvent(event) && event.kind != platform::InputEvent::Kind::Move) break;
    system.SleepMilliseconds(20);
  }
  if (sdl) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return 0;
}
