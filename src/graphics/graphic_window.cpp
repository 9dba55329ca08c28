/*
 * Opens the graphics window beside the console menu and later restores the text screen. Opening
 * sizes the console, derives the picture size from the desktop, creates the window and then fits
 * the view's extents to the size the window reports. The settings live in GraphicView, which
 * outlasts the window, so both functions adjust it in place and zoom and centre carry over.
 */
#include "graphics/graphic_window.h"

#include <algorithm>
#include <cmath>

#include "graphics/graphic_common.h"
#include "graphics/graphic_draw.h"
#include "reduce/ephemeris_screen.h"

namespace travo::graphics {

using platform::Console;

int GraphicMenuColumn(const GraphicView& view) { return view.gfxColumns + 2; }

void PictureSize(const GraphicView& v, int desktopW, int desktopH, int& W, int& H) {
  const bool plain = !v.orbitView && !v.polarView && !v.horizontalView;
  // Rounds half the size and doubles it, with 2 as the floor: 691 gives 345.5, then 346, then 692.
  auto even = [](double x) { return std::max(2, 2 * static_cast<int>(std::lround(x / 2))); };
  if (desktopW <= 0 || desktopH <= 0) {
    W = kDefaultPictureWidth;
    H = kDefaultPictureHeight;
  } else if (v.fullScreen) {
    W = even(desktopW);
    H = even(desktopH);
    return;
  } else {
    H = even(0.8 * desktopH);
    W = even(std::min(1.6 * H, 0.95 * desktopW));
    // Matters when the desktop's width was the limit: 1000 x 1000 gives H = 800 and W = 950, so H
    // drops to 594 to stay near 16:10.
    H = std::min(H, even(W / 1.6));
  }
  if (plain && !v.fullScreen) H = even(W / 2.0);
}

int OpenGraphicsWindow(Console& console, GraphicModel& m) {
  GraphicView& v = m.view;
  m.window.reset();
  int largeCols = 160, largeRows = 50;
  console.LargestSize(largeCols, largeRows);
  const bool plain = !v.orbitView && !v.polarView && !v.horizontalView;
  int consoleCols, consoleRows;
  if (!v.fullScreen) {
    console.SetTitle("TRAVO11.00");
    // With 50 rows available r is 41: the console gets 42 rows, the area 40 rows (25 in the plain
    // view) and 86 columns, and 24 more columns make the console 110 wide. The columns come from
    // consoleRows, not gfxRows, so the plain view's reduction leaves the width alone.
    const int r = std::max(std::min(largeRows - 2, 41), 12);
    consoleRows = r + 1;
    v.gfxRows = r - 1;
    if (plain) v.gfxRows = static_cast<int>(std::lround(v.gfxRows * 26.0 / 41));
    v.gfxColumns = static_cast<int>(std::lround((consoleRows - 2) * 88.0 / 41));
    v.gfxColumns = std::max(std::min(v.gfxColumns, largeCols - 24), 20);
    consoleCols = v.gfxColumns + 24;
  } else {
    console.SetTitle("TRAVO11.00:     Press F to exit Full Screen");
    v.gfxColumns = largeCols;
    v.gfxRows = largeRows - 1;  // the status line stays on the last row
    consoleCols = largeCols;
    consoleRows = largeRows;
  }
  console.SetColor(14, 1);
  console.Resize(consoleCols, consoleRows);
  console.Clear();
  m.consoleColumns = console.Width();
  m.consoleRows = console.Height();
  int desktopW = 0, desktopH = 0;
  // A failed query counts as 0 x 0, which selects the default picture size.
  if (!platform::Window::DesktopSize(console, desktopW, desktopH)) desktopW = desktopH = 0;
  int pictureW, pictureH;
  PictureSize(v, desktopW, desktopH, pictureW, pictureH);
  // A sky view that showed its whole sky keeps showing it in the new shape.
  const bool wholeSky = !v.orbitView && v.width > 0 && v.height > 0 &&
                        v.viewHalfHeight >= WholeSkyHalfHeight(v, v.width, v.height) * (1 - 1e-9);
  m.window = platform::Window::OpenGraphicsArea(console, 1, 1, v.gfxColumns, v.gfxRows, pictureW,
                                                pictureH);
  // Overwrites the old size, so wholeSky has to be worked out before this point.
  v.width = m.window->Width();
  v.height = m.window->Height();
  // One pixel scale in x and y: the half-width follows the picture's shape.
  if (!v.orbitView) {
    const double whole = WholeSkyHalfHeight(v, v.width, v.height);
    v.viewHalfHeight = wholeSky ? whole : std::min(v.viewHalfHeight, whole);
  }
  FitExtents(v);
  platform::Canvas& canvas = m.window->canvas();
  canvas.BackgroundColor(v.blackAndWhite ? kWhite : kWindowBackground);
  canvas.BrushColor(0);
  canvas.Clear();
  canvas.Font("Arial", PictureFontPixels(v.width, v.height));
  canvas.FontColor(v.blackAndWhite ? kBlack : kMagenta);
  v.traceJoin = false;
  return v.gfxColumns + 2;
}

void LeaveGraphicView(GraphicContext& c) {
  GraphicModel& m = c.model;
  GraphicView& v = m.view;
  m.window.reset();
  v.traceMode = kTraceOff;
  v.traceJoin = false;
  v.continuousMotion = false;
  if (v.fullScreen) {
    v.fullScreen = false;
    c.console.SetTitle("TRAVO11.00");
    if (!v.orbitView && !v.polarView && !v.horizontalView) {
      // Leaving the full-screen plain view narrows the field by sqrt 2, so pi / 2 becomes about
      // 1.11. The half-width and then the zoom level are derived from the new half-height, hence
      // the order; width and height still hold the closed window's size.
      v.viewHalfHeight = std::min(v.viewHalfHeight / kSqrt2, kPiD / 2);
      FitExtents(v);
      RecomputeZoom(v);
    }
  }
  int cols = 99, rows = 26;
  c.console.LargestSize(cols, rows);
  c.console.SetColor(14, 1);
  c.console.Resize(99, std::max(reduce::EphemerisConsoleRows(c.bodies.bodyCount, std::max(rows, 26)), 26));
  c.console.Clear();
}

}  // namespace travo::graphics
